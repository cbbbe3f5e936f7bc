// Outline tracing of a 1-bit image as the batch run's "-b" does it: the plain
// per-pixel reference tracer against the fast one on 1, 2, ... threads, with
// a check that every run gives the reference's lines exactly.
//   outline_bench [size | 1-bit image file] [threads...] [noref]
// A size draws a generated map (default 20000); an image file is read as a
// sheet of dark ink on light paper. Threads default to 1, 2, 4 and every
// usable core. "noref" leaves out the reference (for profiling).
#include <algorithm>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "MapGenerator.h"
#include "platform/Workers.h"
#include "raster/ImageFile.h"
#include "vector/ChainList.h"
#include "vectorize/EdgeTrace.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

bool SameLines(const CChainList &a, const CChainList &b)
{
    if (a.GetCount() != b.GetCount())
        return false;
    auto j = b.begin();
    for (const CChain *c : a) {
        const CChain *d = *j++;
        if (c->Points() != d->Points() || c->m_id != d->m_id || c->m_bounds.left != d->m_bounds.left || c->m_bounds.top != d->m_bounds.top ||
            c->m_bounds.right != d->m_bounds.right || c->m_bounds.bottom != d->m_bounds.bottom)
            return false;
    }
    return true;
}

// The median of three runs; lines keeps the last run's lines.
double TimeTrace(const CRasterImage &image, int threads, CChainList &lines)
{
    std::vector<double> times;
    for (int run = 0; run < 3; run++) {
        lines.DeleteAll();
        CEdgeTrace tracer(image.pixels, image.width, image.height, 1, &lines);
        auto t0 = std::chrono::steady_clock::now();
        if (threads < 0)
            tracer.TraceAllReference(0);
        else {
            tracer.SetThreads(threads);
            tracer.TraceAll(0);
        }
        times.push_back(Seconds(t0));
    }
    std::sort(times.begin(), times.end());
    return times[1];
}

} // namespace

int main(int argc, char **argv)
{
    CRasterImage image;
    const std::string what = argc > 1 ? argv[1] : "20000";
    const int size = std::atoi(what.c_str());
    if (size > 0) {
        if (!GenerateMap(image, size, size, MapPixels::Bilevel)) {
            std::fprintf(stderr, "not enough memory for the map\n");
            return 1;
        }
    } else if (!LoadImageFile(what.c_str(), &image) || image.bitsPerSample != 1) {
        std::fprintf(stderr, "cannot read %s as a 1-bit image\n", what.c_str());
        return 1;
    }
    if (size <= 0) {
        // Ink is what covers less of the sheet: it becomes the set bits.
        int64_t set = 0;
        for (int y = 0; y < image.height; y++)
            for (int x = 0; x < image.width; x++)
                set += image.GetPixel1(x, y);
        if (2 * set > static_cast<int64_t>(image.width) * image.height)
            for (int y = 0; y < image.height; y++)
                for (int x = 0; x < image.width; x++)
                    image.SetPixel1(x, y, !image.GetPixel1(x, y));
    }
    std::vector<int> threads;
    bool withReference = true;
    for (int i = 2; i < argc; i++) {
        if (std::string(argv[i]) == "noref")
            withReference = false;
        else
            threads.push_back(std::atoi(argv[i]));
    }
    if (threads.empty())
        threads = {1, 2, 4, UsableCores()};

    CChainList reference;
    const double plain = withReference ? TimeTrace(image, -1, reference) : 0.0;
    long vertices = 0;
    for (const CChain *c : reference)
        vertices += c->GetCount();
    std::printf("%s (%dx%d): %d outlines, %ld vertices\n", what.c_str(), image.width, image.height,
                reference.GetCount(), vertices);
    std::printf("  %-10s %8.3fs\n", "reference", plain);
    double one = 0;
    int failures = 0;
    for (int t : threads) {
        CChainList lines;
        const double s = TimeTrace(image, t, lines);
        if (t == 1)
            one = s;
        const bool same = !withReference || SameLines(lines, reference);
        failures += !same;
        std::printf("  %2d thread%s %8.3fs  x%.2f of the reference  x%.2f of 1 thread  %s\n", t, t == 1 ? " " : "s", s,
                    plain / s, one > 0 ? one / s : 0.0, same ? "same lines" : "LINES DIFFER");
    }
    return failures ? 1 : 0;
}
