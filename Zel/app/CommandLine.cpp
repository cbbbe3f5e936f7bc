#include "app/CommandLine.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/BatchLog.h"
#include "app/MacroList.h"
#include "app/ScriptEngine.h"
#include "app/ZelDoc.h"
#include "formats/ExportOptions.h"
#include "formats/FormatRegistry.h"
#include "platform/SafeFile.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"
#include "platform/FilePath.h"

namespace {

// "/" stands for "-" in an option, but an argument that names a path is
// never an option: "/tiles/b.gen" is not "/t", whatever follows it. A path
// of one folder level ("/data") names a path when something is there.
bool NamesPath(const std::string &a)
{
    if (a.empty() || a[0] != '/')
        return false;
    if (a.find('/', 1) != std::string::npos)
        return true;
    struct stat st;
    return a.size() > 2 && ::stat(a.c_str(), &st) == 0;
}

} // namespace

CommandLineOptions ParseCommandLine(const std::vector<std::string> &args)
{
    CommandLineOptions o;
    for (size_t i = 0; i < args.size(); i++) {
        const std::string &a = args[i];
        if (a.size() < 2 || (a[0] != '-' && a[0] != '/') || NamesPath(a))
            continue;
        auto value = [&]() { return i + 1 < args.size() ? args[++i] : std::string(); };
        switch (a[1]) {
        case 'i':
        case 'I':
        case 'r':
        case 'R':
            o.imagePath = value();
            break;
        case 'o':
        case 'O':
        case 'v': // lower case only
            o.outputPath = value();
            break;
        case 's':
        case 'S':
            o.scriptPath = value();
            break;
        case 'l':
        case 'L':
            o.logPath = value();
            break;
        case 't':
        case 'T': {
            double seconds = 0.0;
            if (ParseDouble(value(), &seconds) && seconds >= 0.0)
                o.timeBudget = seconds;
            break;
        }
        case 'b':
        case 'B':
            o.boundary = true;
            break;
        case 'c':
        case 'C':
            o.boundary = false;
            break;
        default:
            break;
        }
    }
    return o;
}

namespace {

const char *const kOutOfMemoryReason =
    "Out of memory: the machine could not give the memory the command asked for; the run stopped there.";

std::string BudgetSpentReason(const CommandLineOptions &o)
{
    return FormatC("Stopped: the run took longer than its time budget of %g seconds (-t).", o.timeBudget);
}

int RunImageFile(const CommandLineOptions &o, const QuietUiServices &quiet, CBatchLog &log);

// The script run: the script's lines on one document, opened from the
// image (or project) first when one was named. Every line is logged; a
// failed line does not stop the run but fails it.
int RunScriptFile(const CommandLineOptions &o, const QuietUiServices &quiet, CBatchLog &log)
{
    auto doc = std::make_unique<CZelDoc>();
    doc->SetQuiet(true);
    if (!o.imagePath.empty() && !doc->OnOpenDocument(o.imagePath.c_str())) {
        NoteWhyUnreadable(o.imagePath);
        log.Failure(FormatC("Failed to open image %s.\n", o.imagePath.c_str()));
        return 1;
    }
    CMacroList script;
    if (script.ReadFile(o.scriptPath.c_str()) == 0) {
        log.Reason(script.WhyNotRead());
        log.Failure("Error reading script file.\n");
        return 1;
    }
    bool stopped = false, budgetNoted = false;
    size_t reported = 0;
    int failed = 0;
    try {
        failed = RunScript(
            *doc, script.Lines(),
            [&](const std::string &line, BOOL ok) {
                reported++;
                if (!ok && quiet.BudgetSpent() && !budgetNoted) {
                    log.Reason(BudgetSpentReason(o));
                    budgetNoted = true;
                }
                if (ok)
                    log.Success(FormatC("%s completed successfully.\n", line.c_str()));
                else
                    log.Failure(FormatC("Failed doing %s.\n", line.c_str()));
            },
            &stopped);
    } catch (const std::bad_alloc &) {
        // The command under way is the first one not reported; the document
        // it left half changed goes with the run.
        std::string line;
        for (const std::string &l : script.Lines())
            if (!IsScriptComment(l) && reported-- == 0) {
                line = l;
                break;
            }
        log.Reason(kOutOfMemoryReason);
        log.Failure(FormatC("Failed doing %s.\n", ScriptLineForLog(line).c_str()));
        return 1;
    }
    // The budget ran out between two lines: the rest of the script is not
    // run, and the run has not done what it was asked.
    if (stopped && !budgetNoted)
        log.Reason(BudgetSpentReason(o));
    return failed > 0 || stopped ? 1 : 0;
}

} // namespace

int RunCommandLine(const std::vector<std::string> &args)
{
    const CommandLineOptions o = ParseCommandLine(args);

    // Nothing in a batch run waits for a person: messages go to stderr,
    // questions take their default answers.
    QuietUiServices quiet;
    quiet.SetTimeBudget(o.timeBudget);
    ScopedUi scope(quiet);
    // Appended to the file named by "-l"; without one the lines go to stderr.
    CBatchLog log;
    if (o.logPath.empty()) {
        log.ToStderr();
    } else if (!log.Open(o.logPath, "ab")) {
        const std::string why = FileErrorText(errno);
        std::fprintf(stderr, "zel: cannot open the log file %s: %s The run goes on without it.\n",
                     o.logPath.c_str(), why.c_str());
    } else {
        // Lines appended to the scan or the script would damage what the
        // run reads: the run does not start. Opening for appending changed
        // nothing yet.
        const std::pair<std::string, const char *> inputs[] = {{o.imagePath, "input image"},
                                                               {o.scriptPath, "script"}};
        for (const auto &input : inputs) {
            if (!input.first.empty() && log.IsFile(input.first)) {
                log.Close();
                std::fprintf(stderr,
                             "zel: the log file %s is the %s %s; nothing is written to it and the run does not "
                             "start. Choose another log file.\n",
                             o.logPath.c_str(), input.second, input.first.c_str());
                return 2;
            }
        }
    }
    log.Hear(quiet);
    // No output of the run replaces the files it reads or its own log.
    const ScopedWriteProtection logGuard(o.logPath, "the log");
    const ScopedWriteProtection scriptGuard(o.scriptPath, "the script");

    try {
        if (!o.scriptPath.empty())
            return RunScriptFile(o, quiet, log);
        return RunImageFile(o, quiet, log);
    } catch (const std::bad_alloc &) {
        log.Reason(kOutOfMemoryReason);
        log.Failure("Failed: out of memory.\n");
        return 1;
    }
}

namespace {

// The image run: the image vectorized and its lines written as GEN text.
int RunImageFile(const CommandLineOptions &o, const QuietUiServices &quiet, CBatchLog &log)
{
    if (o.imagePath.empty() || o.outputPath.empty()) {
        log.Line("Error: missing input/output files\n");
        return 2;
    }
    // Writing the lines over the scan would destroy it.
    if (IsSameFile(o.imagePath, o.outputPath)) {
        log.Line(FormatC("Error: the output file %s is the input image; choose another output file.\n",
                         o.outputPath.c_str()));
        return 2;
    }

    // The output's extension chooses among the formats of batch lines; a
    // name of another format (another vector format, a world file, a
    // project, an image) is refused before anything is read, rather than
    // written as GEN text under that name over what may be there.
    const CVectorWriter *writer = VectorFormats().WriterForPath(o.outputPath);
    const bool named = !CFilePath(o.outputPath).Extension().empty();
    if ((writer && !writer->WritesBatchLines()) || (!writer && named)) {
        const std::vector<const CVectorWriter *> batch = BatchLineWriters();
        std::string formats;
        for (size_t i = 0; i < batch.size(); i++)
            formats += (i == 0 ? "" : i + 1 == batch.size() ? " or " : ", ") + FormatWord(*batch[i]);
        const std::string what = writer ? FormatWord(*writer) + " files"
                                        : "files named " + CFilePath(o.outputPath).Extension();
        log.Line(FormatC("Error: -o does not write %s (%s); it writes %s lines, chosen by the output's "
                         "extension (GEN for a name without one).\n",
                         what.c_str(), o.outputPath.c_str(), formats.c_str()));
        return 2;
    }
    const int format = writer ? writer->Id() : kExportGen;

    const ScopedWriteProtection imageGuard(o.imagePath, "the input image");
    auto doc = std::make_unique<CZelDoc>();
    doc->SetQuiet(true);
    if (!doc->OnOpenDocument(o.imagePath.c_str())) {
        NoteWhyUnreadable(o.imagePath);
        log.Failure(FormatC("Failed to open image %s.\n", o.imagePath.c_str()));
        return 1;
    }
    if (!doc->Raster().Image().IsGrey() && !doc->Raster().Image().IsBilevel()) {
        log.Line(FormatC("Image %s is not greyscale or bi-level; only such images are vectorized in batch runs.\n",
                         o.imagePath.c_str()));
        return 1;
    }
    // A stopped vectorization (the budget spent) is no success either.
    VectorizeParams params; // the whole workspace, no training rectangle, threshold or regions
    params.mode = o.boundary ? TraceMode::Outline : TraceMode::CentreLine;
    if (doc->Vectorize(params) != VectorizeResult::Done) {
        if (quiet.BudgetSpent())
            log.Reason(BudgetSpentReason(o));
        log.Failure(FormatC("Failed doing vectorization of %s.\n", o.imagePath.c_str()));
        return 1;
    }
    if (!doc->ExportVector(o.outputPath.c_str(), format, CVectorExport::BatchLines(FALSE))) {
        log.Failure(FormatC("Failed to write %s.\n", o.outputPath.c_str()));
        return 1;
    }
    return 0;
}

} // namespace
