// Region export of traced outlines: the time of writing the region polygons
// of a map's outlines as a shapefile set and as a MIF/MID pair, and of
// writing the outlines themselves as a shapefile set of lines, each beside
// the time of tracing the outlines; and each region export against the
// outline run (tracing, then writing the lines), the work of a run that
// writes the outlines as lines. The region exports go first, so they and
// not the lines pay for memory the process touches the first time.
//   region_export_bench size seed output-folder   (a generated 1-bit map)
//   region_export_bench image-file output-folder
// Writes regions.shp (with .shx, .dbf), regions.mif (with .mid) and
// lines.shp in the folder, for a validity check by other tools, and prints each export's
// wall and processor time.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "MapGenerator.h"
#include "app/ZelDoc.h"
#include "platform/AllocatorPolicy.h"
#include "formats/FormatRegistry.h"

namespace {

double CpuSeconds()
{
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

bool TimedExport(CZelDoc &doc, const std::string &path, int code, const char *label, double traceWall,
                 double *wallOut, BOOL regions = TRUE)
{
    const auto start = std::chrono::steady_clock::now();
    const double cpu = CpuSeconds();
    const bool ok = doc.ExportVector(path.c_str(), code, CVectorExport::BatchLines(regions));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-9s export %8.3f s wall %8.3f s cpu %6.2f x tracing%s\n", label, wall, CpuSeconds() - cpu,
                wall / traceWall, ok ? "" : "  FAILED");
    *wallOut = wall;
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    platform::KeepFreedMemoryForReuse(); // as the program does
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s size seed folder | %s image folder\n", argv[0], argv[0]);
        return 2;
    }
    CZelDoc doc;
    doc.SetQuiet(true);
    if (argc == 4) {
        const int size = std::atoi(argv[1]);
        if (size <= 0 || !GenerateMap(*doc.EditImage(), size, size, MapPixels::Bilevel,
                                      static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)))) {
            std::fprintf(stderr, "cannot make the map\n");
            return 1;
        }
        doc.UpdateWorkspaceRect();
    } else if (!doc.OnOpenDocument(argv[1])) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    const double cpu = CpuSeconds();
    if (!doc.VectorizeImage(RECT{0, 0, 0, 0}, FALSE, TRUE, FALSE, FALSE)) {
        std::fprintf(stderr, "vectorizing failed\n");
        return 1;
    }
    const double traceWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d outlines\ntracing   %8.3f s wall %8.3f s cpu\n", static_cast<int>(doc.Lines().GetCount()),
                traceWall, CpuSeconds() - cpu);
    const std::string folder = argv[argc - 1];
    double shp = 0, mif = 0, lines = 0;
    const bool ok = TimedExport(doc, folder + "/regions.shp", kExportShape, "SHP", traceWall, &shp) &&
                    TimedExport(doc, folder + "/regions.mif", kExportMif, "MIF", traceWall, &mif) &&
                    TimedExport(doc, folder + "/lines.shp", kExportShape, "SHP lines", traceWall, &lines, FALSE);
    if (!ok)
        return 1;
    const double outlineRun = traceWall + lines;
    std::printf("outline run %8.3f s wall (tracing + lines export)\nSHP regions %6.2f x outline run\n"
                "MIF regions %6.2f x outline run\n",
                outlineRun, shp / outlineRun, mif / outlineRun);
    return 0;
}
