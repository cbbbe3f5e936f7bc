// Vectorization of generated map scans, end to end as the batch run does it,
// with the time and peak memory of each stage:
//   vectorize_bench [size] [bilevel|grey] [centre|outline]
// Without arguments it runs every combination at 2000 and 10000 pixels, each
// in a child process so that the peak memory is that configuration's own.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "MapGenerator.h"
#include "app/ZelDoc.h"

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

// One line per stage that ran: its wall time, the process's peak memory
// after it and how much the stage raised that peak.
struct StageRow {
    VectorizeStage stage;
    double seconds;
    double peakMb;
};

int RunOne(int size, bool bilevel, bool outline)
{
    CZelDoc doc;
    doc.m_quiet = TRUE;
    auto t0 = std::chrono::steady_clock::now();
    MapContent content;
    if (!GenerateMap(doc.m_image, size, size, bilevel ? MapPixels::Bilevel : MapPixels::Grey8, 20261214, &content)) {
        std::fprintf(stderr, "not enough memory for the map\n");
        return 1;
    }
    doc.UpdateWorkspaceRect();
    const double generate = Seconds(t0);
    const double imageMb = static_cast<double>(doc.m_image.GetBlockBytes()) / (1024.0 * 1024.0);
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
    for (const CChain *c : doc.m_lines)
        vertices += c->GetCount();
    std::printf("%6d^2 %-7s %-7s ok=%d lines=%-7d vertices=%-8ld generate=%6.2fs vectorize=%7.2fs image=%7.1fMB "
                "peak=%7.1fMB (before vectorizing %7.1fMB)\n",
                size, bilevel ? "1-bit" : "8-bit", outline ? "outline" : "centre", ok, doc.m_lines.GetCount(), vertices,
                generate, vectorize, imageMb, PeakMb(), before);
    double previous = before;
    for (const StageRow &r : rows) {
        std::printf("         %-12s %8.3fs  peak %8.1fMB  (+%.1fMB)\n", VectorizeStageName(r.stage), r.seconds, r.peakMb,
                    r.peakMb - previous);
        previous = r.peakMb;
    }
    std::fflush(stdout);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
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
