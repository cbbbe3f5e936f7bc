// Region export of traced outlines: the time of writing the region polygons
// of a map's outlines as a shapefile set and as a MIF/MID pair, and of
// writing the outlines themselves as a shapefile set of lines, each beside
// the time of tracing the outlines; and each region export against the
// outline run (tracing, then writing the lines), the work of a run that
// writes the outlines as lines. The region exports go first, so they and
// not the lines pay for memory the process touches the first time.
//   region_export_bench [-r runs] size seed output-folder   (a generated 1-bit map)
//   region_export_bench [-r runs] image-file... output-folder   (real sheets, one after another)
// Writes regions.shp (with .shx, .dbf), regions.mif (with .mid) and
// lines.shp in the folder (for several sheets, in a folder of each one's
// name), for a validity check by other tools, and prints each export's
// wall and processor time, and for several sheets a table of the ratios.
// With -r each sheet, or the map, is opened, traced and exported so many
// times and the table gives the medians: a short outline run makes one ratio
// noisy.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

struct Ratios {
    std::string name;
    int outlines = 0;
    double outlineRun = 0, shp = 0, mif = 0;
};

// Traces the document's image and times the exports into folder; false
// when something failed.
bool Measure(CZelDoc &doc, const std::string &folder, Ratios &r)
{
    const auto start = std::chrono::steady_clock::now();
    const double cpu = CpuSeconds();
    if (!doc.VectorizeImage(RECT{0, 0, 0, 0}, FALSE, TRUE, FALSE, FALSE)) {
        std::fprintf(stderr, "vectorizing failed\n");
        return false;
    }
    const double traceWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.outlines = static_cast<int>(doc.Vectors().Lines().GetCount());
    std::printf("%d outlines\ntracing   %8.3f s wall %8.3f s cpu\n", r.outlines, traceWall, CpuSeconds() - cpu);
    double lines = 0;
    const bool ok = TimedExport(doc, folder + "/regions.shp", kExportShape, "SHP", traceWall, &r.shp) &&
                    TimedExport(doc, folder + "/regions.mif", kExportMif, "MIF", traceWall, &r.mif) &&
                    TimedExport(doc, folder + "/lines.shp", kExportShape, "SHP lines", traceWall, &lines, FALSE);
    if (!ok)
        return false;
    r.outlineRun = traceWall + lines;
    std::printf("outline run %8.3f s wall (tracing + lines export)\nSHP regions %6.2f x outline run\n"
                "MIF regions %6.2f x outline run\n",
                r.outlineRun, r.shp / r.outlineRun, r.mif / r.outlineRun);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    platform::KeepFreedMemoryForReuse(); // as the program does
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s [-r runs] size seed folder | %s [-r runs] image... folder\n", argv[0], argv[0]);
        return 2;
    }
    const std::string folder = argv[argc - 1];
    int first = 1, runs = 1;
    if (std::string(argv[1]) == "-r" && argc > 4) {
        runs = std::max(1, std::atoi(argv[2]));
        first = 3;
    }
    // A generated map: "size seed folder" after the runs.
    char *end = nullptr;
    const long size = std::strtol(argv[first], &end, 10);
    const bool generated = argc - first == 3 && *end == 0;
    const auto open = [&](CZelDoc &doc, const char *file) {
        if (!generated)
            return doc.OnOpenDocument(file) != FALSE;
        if (size <= 0 || !GenerateMap(*doc.Raster().EditImage(), static_cast<int>(size), static_cast<int>(size),
                                      MapPixels::Bilevel,
                                      static_cast<uint32_t>(std::strtoul(argv[first + 1], nullptr, 10))))
            return false;
        doc.UpdateWorkspaceRect();
        return true;
    };
    const int sheets = generated ? 1 : argc - 1 - first;
    std::vector<Ratios> table;
    for (int i = first; i < first + sheets; i++) {
        std::string name = generated ? std::to_string(size) + "^2 map" : argv[i];
        name = name.substr(name.find_last_of('/') + 1);
        std::string out = folder;
        if (sheets > 1) {
            out += "/" + name.substr(0, name.find_last_of('.'));
            std::filesystem::create_directories(out);
        }
        std::vector<Ratios> each;
        for (int run = 0; run < runs; run++) {
            std::printf("== %s\n", name.c_str());
            CZelDoc doc;
            doc.SetQuiet(true);
            Ratios r;
            r.name = name;
            if (!open(doc, argv[i])) {
                std::fprintf(stderr, generated ? "cannot make the map\n" : "cannot open %s\n", argv[i]);
                return 1;
            }
            if (!Measure(doc, out, r))
                return 1;
            each.push_back(r);
        }
        // The medians: the outline run's, and each export's ratio to the
        // outline run of its own run.
        const auto median = [&each](auto value) {
            std::vector<double> v;
            for (const Ratios &r : each)
                v.push_back(value(r));
            std::sort(v.begin(), v.end());
            return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
        };
        Ratios m = each.front();
        m.outlineRun = median([](const Ratios &r) { return r.outlineRun; });
        m.shp = median([](const Ratios &r) { return r.shp / r.outlineRun; }) * m.outlineRun;
        m.mif = median([](const Ratios &r) { return r.mif / r.outlineRun; }) * m.outlineRun;
        table.push_back(m);
    }
    if (sheets > 1 || runs > 1) {
        std::printf("\n%-24s %9s %12s %8s %8s%s\n", "sheet", "outlines", "outline run", "SHP x", "MIF x",
                    runs > 1 ? ("  (medians of " + std::to_string(runs) + " runs)").c_str() : "");
        double worst = 0;
        for (const Ratios &r : table) {
            std::printf("%-24s %9d %10.3f s %8.2f %8.2f\n", r.name.c_str(), r.outlines, r.outlineRun,
                        r.shp / r.outlineRun, r.mif / r.outlineRun);
            worst = std::max({worst, r.shp / r.outlineRun, r.mif / r.outlineRun});
        }
        std::printf("largest ratio %.2f\n", worst);
    }
    return 0;
}
