#include "app/BatchRun.h"

#include <locale.h>
#include <sys/stat.h>

#include <ctime>
#include <memory>
#include <new>

#include "app/ScriptEngine.h"
#include "app/ZelDoc.h"
#include "formats/ExportOptions.h"
#include "formats/FormatRegistry.h"
#include "platform/FilePath.h"
#include "platform/RunInputs.h"
#include "platform/SafeFile.h"
#include "platform/TextFile.h"
#include "vectorize/VectorizeStages.h"
#include "platform/AsciiText.h"

namespace {

// The local time as strftime writes it in the C locale, so that the log
// reads the same whatever the person's locale.
std::string FormatNow(const char *format)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[256] = "";
    locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (c) {
        strftime_l(text, sizeof text, format, &local, c);
        freelocale(c);
    } else {
        std::strftime(text, sizeof text, format, &local);
    }
    return text;
}

enum class CompanionLoader { ControlPoints, WorldFile, Kml, Table };

struct Companion {
    const char *extension;
    CompanionLoader loader;
};

// A control-point file is the most precise record and a raster table the
// least particular to this program; the world files lie between.
const Companion kCompanions[] = {
    {"cpt", CompanionLoader::ControlPoints}, {"tfw", CompanionLoader::WorldFile}, {"jgw", CompanionLoader::WorldFile},
    {"bpw", CompanionLoader::WorldFile},     {"wld", CompanionLoader::WorldFile}, {"kml", CompanionLoader::Kml},
    {"tab", CompanionLoader::Table},
};

} // namespace

CBatchRun::CBatchRun(const CBatchJob &job, CBatchRunObserver *observer)
    : m_job(job), m_observer(observer ? observer : &m_noObserver)
{
}

CBatchRun::~CBatchRun() = default;

namespace {

// The writer of a job's output type: the registry's batch writer of that
// choice; GEN for any other type but the project.
const CVectorWriter &OutputWriter(int outputType)
{
    const CVectorWriter *writer = BatchLineWriter(outputType);
    return writer ? *writer : GenWriter();
}

} // namespace

std::string CBatchRun::OutputPath(const std::string &imagePath, int outputType)
{
    // The writer's format word; the project's own extension.
    const std::string extension = outputType == BATCH_OUT_PROJECT ? "PRJ" : FormatWord(OutputWriter(outputType));
    CFilePath path(imagePath);
    path.SetExtension(extension.c_str());
    return path.GetFullPath();
}

std::string CBatchRun::ResolveLogPath(const std::string &logName, const std::vector<std::string> &images)
{
    const std::string name = logName.empty() ? std::string("batch.log") : logName;
    if (name[0] == '/' || images.empty())
        return name;
    const std::string folder = CFilePath(images.front()).GetDriveDir();
    return folder.empty() ? name : CFilePath(folder.c_str(), name.c_str()).GetFullPath();
}

bool CBatchRun::IsGeoreferenced(const CZelDoc &doc)
{
    return doc.Georef().ControlPoints().GetCount() > 2 || doc.Georef().WorldFile().m_type != 0;
}

BOOL CBatchRun::LoadGeoreferenceCompanion(CZelDoc &doc, const std::string &imagePath)
{
    for (const Companion &c : kCompanions) {
        for (const std::string &ext : {std::string(c.extension), AsciiUpper(c.extension)}) {
            CFilePath candidate(imagePath);
            candidate.SetExtension(ext.c_str());
            if (!candidate.Exists())
                continue;
            const std::string file = candidate.GetFullPath();
            BOOL loaded = FALSE;
            switch (c.loader) {
            case CompanionLoader::ControlPoints:
                loaded = doc.Georef().LoadFile(GeorefFileKind::ControlPoints, file.c_str());
                break;
            case CompanionLoader::WorldFile:
                loaded = doc.Georef().LoadFile(GeorefFileKind::WorldFile, file.c_str());
                break;
            case CompanionLoader::Kml: loaded = doc.Georef().LoadFile(GeorefFileKind::Kml, file.c_str()); break;
            case CompanionLoader::Table: loaded = doc.Georef().LoadFile(GeorefFileKind::Table, file.c_str()); break;
            }
            if (!loaded)
                NoteWhyUnreadable(file);
            return loaded;
        }
    }
    return FALSE;
}

void CBatchRun::LogTime(const char *before, const char *format)
{
    Log(before + FormatNow(format));
}

int CBatchRun::Run()
{
    UiServices &outer = Ui();
    const int n = static_cast<int>(m_job.images.size());

    m_logPath = ResolveLogPath(m_job.logName, m_job.images);
    bool logOverImage = false;
    for (const std::string &image : m_job.images)
        logOverImage = logOverImage || IsSameFile(m_logPath, image);
    // A log named like one of the images would empty that image.
    if (logOverImage || !m_log.Open(m_logPath, "wb"))
        std::fprintf(stderr, "zel: cannot create the batch log %s; the run goes on without it.\n", m_logPath.c_str());
    // No export or script line of the run writes over its log.
    const ScopedWriteProtection logGuard(logOverImage ? std::string() : m_logPath, "the log");

    LogTime("", "%c");
    Log(FormatC("\nTotal number of files to be vectorized: %d\n", n));
    m_cad = m_job.sourceType.find("Map") == std::string::npos;
    m_successes = 0;
    m_stopped = false;

    {
        CBatchUiServices quiet(outer);
        ScopedUi scope(quiet);
        // What the documents would have shown says why a step failed.
        m_log.Hear(quiet.Quiet());
        // The run's documents are never shown: the main window's layer box
        // and recent files stay with the windows' documents.
        CDocumentHooks &hooks = CZelDoc::Hooks();
        const CDocumentHooks saved = hooks;
        hooks.updateLayerBox = nullptr;
        hooks.addRecentFile = nullptr;
        m_observer->ShowProgressText("Currently processing...");
        try {
            if (n == 0) {
                RunScriptOnly();
            } else {
                for (int row = 0; row < n; row++) {
                    if (m_observer->StopRequested()) {
                        Log("\nStopped before " + m_job.images[static_cast<size_t>(row)] + "\n");
                        m_stopped = true;
                        break;
                    }
                    if (!ProcessImage(row))
                        break;
                }
            }
        } catch (const std::bad_alloc &) {
            // Whatever document was in hand has been freed on the way here.
            outer.Message("Out of memory.", MsgIcon::Warning);
        }
        hooks.updateLayerBox = saved.updateLayerBox;
        hooks.addRecentFile = saved.addRecentFile;
    }
    m_log.Close();
    return m_successes;
}

void CBatchRun::RunScriptOnly()
{
    auto doc = std::make_unique<CZelDoc>();
    doc->SetQuiet(true);
    bool stopped = false;
    RunScript(
        *doc, m_job.script,
        [this](const std::string &line, BOOL ok) {
            const std::string text = FormatC(ok ? "%s completed successfully.\n" : "Failed doing %s.\n", line.c_str());
            if (ok)
                m_log.Success(text);
            else
                m_log.Failure(text);
        },
        &stopped);
    m_stopped = stopped;
}

bool CBatchRun::ProcessImage(int row)
{
    const std::string &image = m_job.images[static_cast<size_t>(row)];
    m_observer->ImageStarted(row);
    // What the script reads as its data the export does not replace either.
    const ScopedRunInputs inputs;
    auto doc = std::make_unique<CZelDoc>();
    LogTime("\n", "%c");
    Log("\nStart vectorizing " + image);
    doc->SetQuiet(true);
    if (!doc->OnOpenDocument(image.c_str())) {
        NoteWhyUnreadable(image);
        m_log.Failure("\nCan not open or process " + image);
        return true;
    }
    if (!m_job.script.empty()) {
        bool stopped = false;
        RunScript(
            *doc, m_job.script,
            [this, &image](const std::string &line, BOOL ok) {
                const std::string text = FormatC(ok ? "%s on %s completed successfully.\n" : "Failed doing %s on %s\n",
                                                 line.c_str(), image.c_str());
                if (ok)
                    m_log.Success(text);
                else
                    m_log.Failure(text);
            },
            &stopped);
        // Esc between two lines: the person wants the run to end, and the
        // half-processed image is not exported.
        if (stopped) {
            Log("\nStopped while processing " + image + "\n");
            m_stopped = true;
            return false;
        }
    } else {
        if (!doc->Raster().Image().IsGrey() && !doc->Raster().Image().IsBilevel() &&
            !doc->Raster().Image().IsPalette()) {
            Log("\nThe image type is not supported for batch vectorization: " + image);
            return true;
        }
        VectorizeParams params; // the whole workspace, no training rectangle, threshold or regions
        params.mode = m_job.method == 1 ? TraceMode::Outline : TraceMode::CentreLine;
        params.source = m_cad ? ImageSource::CadDrawing : ImageSource::Map;
        const VectorizeResult done = doc->Vectorize(params);
        // Esc during the vectorization: the person wants the run to end,
        // and nothing failed.
        if (done == VectorizeResult::Cancelled) {
            Log("\nStopped while vectorizing " + image + "\n");
            m_stopped = true;
            return false;
        }
        if (done != VectorizeResult::Done) {
            m_log.Failure("\nError vectorizing " + image);
            return true;
        }
    }
    if (ExportImage(*doc, image))
        m_successes++;
    return true;
}

bool CBatchRun::ExportImage(CZelDoc &doc, const std::string &image)
{
    const std::string output = OutputPath(image, m_job.outputType);
    bool georeferenced = IsGeoreferenced(doc);
    // A georeference file beside the image that could not be read when it
    // was opened, or that cannot place it: the image is not exported in
    // pixels as if they were map coordinates.
    const auto unplaced = [&]() {
        return m_job.outputType != BATCH_OUT_PROJECT && !doc.Georef().GeoreferenceFailure().empty() &&
               !GeoreferencePlacesSheet(doc.Georef());
    };
    if (unplaced()) {
        m_log.Failure("\n" + doc.Georef().GeoreferenceFailure() + " Nothing is saved to " + output);
        return false;
    }
    if (!georeferenced) {
        ForgetFileError();
        georeferenced = LoadGeoreferenceCompanion(doc, image) != FALSE;
        if (georeferenced && unplaced()) {
            m_log.Failure("\n" + doc.Georef().GeoreferenceFailure() + " Nothing is saved to " + output);
            return false;
        }
        // A companion that could not be read is no licence to export in
        // pixels: why, under the export's own line.
        const std::string unread = LastFileError();
        if (!georeferenced && !unread.empty()) {
            ForgetFileError();
            m_log.Failure("\n" + unread + " Nothing is saved to " + output);
            return false;
        }
    }

    BOOL saved = FALSE;
    // An input whose name already has the output's extension would be
    // replaced by its own export.
    if (IsSameFile(output, image)) {
        m_log.Reason(output + ": it is the image itself and is not replaced.");
    } else {
        if (m_job.outputType == BATCH_OUT_PROJECT)
            saved = doc.Project().SaveProject(output.c_str());
        else
            saved = doc.ExportVector(output.c_str(), OutputWriter(m_job.outputType).Id(),
                                     CVectorExport::BatchLines(m_job.regions, georeferenced));
    }
    if (!saved) {
        m_log.Failure("\nError saving vector data to " + output);
        return false;
    }
    Log("\n" + image + " is vectorized. \nThe vector data is saved to " + output);
    LogTime("\nCurrent time is ", "%c\n");
    return true;
}
