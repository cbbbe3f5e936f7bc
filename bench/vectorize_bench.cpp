// Vectorization of generated map scans, end to end as the batch run does it,
// with the time and peak memory of each stage:
//   vectorize_bench [size] [bilevel|grey] [centre|outline]
// Without arguments it runs every combination at 2000 and 10000 pixels, each
// in a child process so that the peak memory is that configuration's own.
//
//   vectorize_bench joinends [size]
// Joining the centre lines' ends alone (after thinning, tracing, width
// measurement and the ends carried to the edge, as the batch run does), on
// one thread and on every core, median of 3 each; fails when the joined
// lines differ.
//
//   vectorize_bench batch [sizes...]
// The whole batch run ("zel -i map.png -o map.gen -c", and "-b") on a 1-bit
// map written as PNG (10000 and 20000 pixels without sizes): the time of
// each stage from reading the PNG to writing the GEN file, on one core and
// on every core the process may use, and the floor of such a run measured
// right after it in a fresh process: decoding the same PNG and writing the
// same GEN bytes.
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MapGenerator.h"
#include "app/ZelDoc.h"
#include "platform/AllocatorPolicy.h"
#include "platform/SafeFile.h"
#include "platform/Workers.h"
#include "raster/ImageFile.h"
#include "raster/PngFile.h"
#include "vectorize/JoinEnds.h"
#include "vectorize/VectorizeStages.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double PeakMb()
{
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss / 1024.0;
}

// The processor time of the process so far, user and system, all threads.
double ProcessCpuSeconds()
{
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// One line per stage that ran: its wall time, the process's peak memory
// after it and how much the stage raised that peak.
struct StageRow {
    VectorizeStage stage;
    double seconds;
    double peakMb;
};

int RunJoinEnds(int size)
{
    CRasterImage image;
    if (!GenerateMap(image, size, size, MapPixels::Binary8)) {
        std::fprintf(stderr, "not enough memory for the map\n");
        return 1;
    }
    const RECT area{0, 0, size - 1, size - 1};
    const VectorizeParams params;
    CChainList lines;
    std::unique_ptr<CPlaneCopy> binary;
    ThinArea(image, area, binary);
    TraceCentreLines(image, area, lines);
    DropShortLines(lines, params.shortLineLength);
    MeasureWidths(image, *binary, lines, params.maxWidthRun);
    ExtendEndsToEdge(image, area, lines, params.maxWidthRun);
    std::vector<std::vector<CPointf>> before;
    long vertices = 0;
    for (const CChain *c : lines) {
        before.push_back(c->Points());
        vertices += c->GetCount();
    }
    std::printf("%d^2: %d lines, %ld vertices before joining\n", size, lines.GetCount(), vertices);
    std::vector<std::vector<CPointf>> reference;
    int failures = 0;
    for (int threads : {1, 0}) {
        std::vector<double> times;
        for (int run = 0; run < 3; run++) {
            size_t i = 0;
            for (CChain *c : lines) {
                c->SetPoints(std::vector<CPointf>(before[i++]));
                c->RecalcRect();
            }
            const auto t0 = std::chrono::steady_clock::now();
            JoinEnds(image, area, lines, threads);
            times.push_back(Seconds(t0));
            std::vector<std::vector<CPointf>> joined;
            for (const CChain *c : lines)
                joined.push_back(c->Points());
            if (reference.empty())
                reference = std::move(joined);
            else if (joined.size() != reference.size() ||
                     !std::equal(joined.begin(), joined.end(), reference.begin(),
                                 [](const std::vector<CPointf> &a, const std::vector<CPointf> &b) {
                                     return a.size() == b.size() &&
                                            std::memcmp(a.data(), b.data(), a.size() * sizeof(CPointf)) == 0;
                                 }))
                failures++;
        }
        std::sort(times.begin(), times.end());
        std::printf("  JoinEnds on %d thread(s): median %.3fs (%.3f %.3f %.3f)\n", threads ? threads : UsableCores(),
                    times[1], times[0], times[1], times[2]);
    }
    long after = 0;
    for (const std::vector<CPointf> &pts : reference)
        after += static_cast<long>(pts.size());
    std::printf("  %ld vertices after joining; %s\n", after, failures ? "RESULTS DIFFER" : "same result every run");
    return failures ? 1 : 0;
}

int RunOne(int size, bool bilevel, bool outline)
{
    CZelDoc doc;
    doc.SetQuiet(TRUE);
    auto t0 = std::chrono::steady_clock::now();
    MapContent content;
    if (!GenerateMap(*doc.Raster().EditImage(), size, size, bilevel ? MapPixels::Bilevel : MapPixels::Grey8, 20261214,
                     &content)) {
        std::fprintf(stderr, "not enough memory for the map\n");
        return 1;
    }
    doc.UpdateWorkspaceRect();
    const double generate = Seconds(t0);
    const double imageMb = static_cast<double>(doc.Raster().Image().GetBlockBytes()) / (1024.0 * 1024.0);
    const double before = PeakMb();

    // The batch run's choices.
    VectorizeParams params;
    params.mode = outline ? TraceMode::Outline : TraceMode::CentreLine;
    std::vector<StageRow> rows;
    rows.reserve(16);
    VectorizeStats stats;
    stats.stageDone = [&rows](VectorizeStage stage, double seconds) { rows.push_back({stage, seconds, PeakMb()}); };
    auto t1 = std::chrono::steady_clock::now();
    const VectorizeResult result = doc.Vectorize(params, &stats);
    const double vectorize = Seconds(t1);
    const bool ok = result == VectorizeResult::Done;

    long vertices = 0;
    for (const CChain *c : doc.Vectors().Lines())
        vertices += c->GetCount();
    std::printf("%6d^2 %-7s %-7s ok=%d lines=%-7d vertices=%-8ld generate=%6.2fs vectorize=%7.2fs image=%7.1fMB "
                "peak=%7.1fMB (before vectorizing %7.1fMB)\n",
                size, bilevel ? "1-bit" : "8-bit", outline ? "outline" : "centre", ok, doc.Vectors().Lines().GetCount(),
                vertices, generate, vectorize, imageMb, PeakMb(), before);
    double previous = before;
    for (const StageRow &r : rows) {
        std::printf("         %-12s %8.3fs  peak %8.1fMB  (+%.1fMB)\n", VectorizeStageName(r.stage), r.seconds, r.peakMb,
                    r.peakMb - previous);
        previous = r.peakMb;
    }
    std::fflush(stdout);
    return ok ? 0 : 1;
}

// --- The whole batch run ---

// One batch run in this process, as "key seconds" lines on stdout: each
// stage, the whole run, then the floor's decode and write, and the peak.
int RunBatch(const char *png, const char *gen, bool outline)
{
    auto start = std::chrono::steady_clock::now();
    CZelDoc doc;
    doc.SetQuiet(TRUE);
    if (!doc.OnOpenDocument(png)) {
        std::fprintf(stderr, "cannot read %s\n", png);
        return 1;
    }
    std::printf("read %.4f\ncpu_read %.4f\n", Seconds(start), ProcessCpuSeconds());
    VectorizeParams params;
    params.mode = outline ? TraceMode::Outline : TraceMode::CentreLine;
    VectorizeStats stats;
    // Each stage's processor time (all threads) is what the process used
    // since the previous stage ended.
    double cpuBefore = ProcessCpuSeconds();
    stats.stageDone = [&cpuBefore](VectorizeStage stage, double seconds) {
        std::string name = VectorizeStageName(stage);
        for (char &c : name)
            if (c == ' ')
                c = '_';
        const double cpu = ProcessCpuSeconds();
        std::printf("%s %.4f\ncpu_%s %.4f\n", name.c_str(), seconds, name.c_str(), cpu - cpuBefore);
        cpuBefore = cpu;
    };
    if (doc.Vectorize(params, &stats) != VectorizeResult::Done) {
        std::fprintf(stderr, "vectorizing %s failed\n", png);
        return 1;
    }
    auto writing = std::chrono::steady_clock::now();
    if (!doc.ExportVector(gen, 0, CVectorExport::BatchLines(FALSE))) {
        std::fprintf(stderr, "cannot write %s\n", gen);
        return 1;
    }
    std::printf("write %.4f\ncpu_write %.4f\n", Seconds(writing), ProcessCpuSeconds() - cpuBefore);
    std::printf("whole %.4f\n", Seconds(start));
    const double peak = PeakMb();
    std::printf("cpu %.4f\n", ProcessCpuSeconds());

    // The floor, in a process of its own: in this one the allocator keeps
    // freed memory, so a decode here would find its pages already mapped.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/proc/self/exe", "vectorize_bench", "floor", png, gen, static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return 1;
    std::printf("peak_mb %.1f\n", peak);
    return 0;
}

// The floor of a batch run: the same PNG decoded, the same bytes written
// the same safe way, each timed.
int RunFloor(const char *png, const char *gen)
{
    auto decoding = std::chrono::steady_clock::now();
    {
        CRasterImage image;
        if (ReadPngImage(png, &image) <= 0)
            return 1;
    }
    std::printf("floor_decode %.4f\n", Seconds(decoding));
    std::ifstream in(gen, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string copy = std::string(gen) + ".floor";
    auto copying = std::chrono::steady_clock::now();
    if (!WriteFileSafely(copy, bytes.data(), bytes.size()))
        return 1;
    std::printf("floor_write %.4f\n", Seconds(copying));
    std::remove(copy.c_str());
    std::printf("gen_mb %.1f\n", bytes.size() / (1024.0 * 1024.0));
    return 0;
}

using Figures = std::map<std::string, double>;

// Runs RunBatch in a child process on one core (the first this process may
// use) or on all of them, and reads back its figures.
bool BatchChild(const char *self, const std::string &png, const std::string &gen, bool outline, bool oneCore,
                Figures &figures)
{
    const std::string out = gen + ".figures";
    const pid_t pid = fork();
    if (pid == 0) {
        if (oneCore) {
            cpu_set_t set;
            CPU_ZERO(&set);
            sched_getaffinity(0, sizeof set, &set);
            for (int c = 0; c < CPU_SETSIZE; c++)
                if (CPU_ISSET(c, &set)) {
                    CPU_ZERO(&set);
                    CPU_SET(c, &set);
                    break;
                }
            sched_setaffinity(0, sizeof set, &set);
        }
        if (!std::freopen(out.c_str(), "w", stdout))
            _exit(126);
        execl(self, self, "batchrun", png.c_str(), gen.c_str(), outline ? "outline" : "centre",
              static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        return false;
    std::ifstream in(out);
    std::string key;
    double value;
    while (in >> key >> value)
        figures[key] += value; // "mask" runs twice
    std::remove(out.c_str());
    return true;
}

int Batch(const char *self, const std::vector<int> &sizes)
{
    char folder[] = "/tmp/vectorize_bench.XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const std::string dir = folder;
    const int cores = UsableCores();
    int failures = 0;
    for (int size : sizes) {
        const std::string png = dir + "/map.png", gen = dir + "/map.gen";
        {
            CRasterImage image;
            if (!GenerateMap(image, size, size, MapPixels::Bilevel) || !SaveImageFile(png.c_str(), image)) {
                std::fprintf(stderr, "cannot write the %d^2 map\n", size);
                return 1;
            }
        }
        for (bool outline : {false, true}) {
            Figures one, all;
            if (!BatchChild(self, png, gen, outline, true, one) || !BatchChild(self, png, gen, outline, false, all)) {
                failures++;
                continue;
            }
            std::printf("\n%d^2 1-bit PNG, %s (-%c): GEN %.1f MB\n", size, outline ? "outlines" : "centre lines",
                        outline ? 'b' : 'c', all["gen_mb"]);
            std::printf("  %-12s %9s %9s %7s   %9s %9s\n", "stage", "1 core", "cores", "ratio", "cpu 1", "cpu all");
            std::printf("  %-12s %9s %9d\n", "", "", cores);
            const char *stages[] = {"read",   "binarise", "mask",      "thin",  "trace",
                                    "drop_short", "widths", "knots", "join_ends", "layer", "write"};
            for (const char *k : stages) {
                if (!one.count(k) && !all.count(k))
                    continue;
                const std::string cpu = std::string("cpu_") + k;
                std::printf("  %-12s %8.3fs %8.3fs %7.2f   %8.3fs %8.3fs\n", k, one[k], all[k],
                            all[k] > 0 ? one[k] / all[k] : 0.0, one[cpu], all[cpu]);
            }
            std::printf("  %-12s %8.3fs %8.3fs %7.2f\n", "whole", one["whole"], all["whole"],
                        one["whole"] / all["whole"]);
            std::printf("  %-12s %8.3fs %8.3fs   (processor time, user + system)\n", "cpu", one["cpu"], all["cpu"]);
            std::printf("  %-12s %8.1fMB %7.1fMB\n", "peak", one["peak_mb"], all["peak_mb"]);
            const double floor = all["floor_decode"] + all["floor_write"];
            std::printf("  floor (same run, %d cores): decode %.3fs + write %.3fs = %.3fs; whole / floor = %.2f\n",
                        cores, all["floor_decode"], all["floor_write"], floor, all["whole"] / floor);
            std::fflush(stdout);
        }
        std::remove(png.c_str());
        std::remove(gen.c_str());
    }
    rmdir(folder);
    return failures ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    platform::KeepFreedMemoryForReuse(); // as the program does
    if (argc >= 4 && std::strcmp(argv[1], "floor") == 0)
        return RunFloor(argv[2], argv[3]);
    if (argc >= 5 && std::strcmp(argv[1], "batchrun") == 0)
        return RunBatch(argv[2], argv[3], std::strcmp(argv[4], "outline") == 0);
    if (argc >= 2 && std::strcmp(argv[1], "joinends") == 0)
        return RunJoinEnds(argc >= 3 ? std::atoi(argv[2]) : 20000);
    if (argc >= 2 && std::strcmp(argv[1], "batch") == 0) {
        std::vector<int> sizes;
        for (int i = 2; i < argc; i++)
            sizes.push_back(std::atoi(argv[i]));
        if (sizes.empty())
            sizes = {10000, 20000};
        return Batch(argv[0], sizes);
    }
    if (argc >= 4)
        return RunOne(std::atoi(argv[1]), std::strcmp(argv[2], "bilevel") == 0, std::strcmp(argv[3], "outline") == 0);
    int failures = 0;
    for (int size : {2000, 10000})
        for (const char *depth : {"bilevel", "grey"})
            for (const char *mode : {"centre", "outline"}) {
                const pid_t pid = fork();
                if (pid == 0) {
                    const std::string s = std::to_string(size);
                    execl(argv[0], argv[0], s.c_str(), depth, mode, static_cast<char *>(nullptr));
                    _exit(127);
                }
                int status = 0;
                waitpid(pid, &status, 0);
                failures += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            }
    return failures ? 1 : 0;
}
