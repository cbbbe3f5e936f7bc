// The Image menu's filters on a 10000 x 10000 scan: each document operation
// as the menu and the script run it (in bands, with progress), next to the
// same filter in one pass over the whole image, and the image commands that
// do not work in bands (classification, background removal) for comparison.
// Arguments: the command, and 0 for the banded operation, 1 for the
// whole-image pass.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "app/ImageCommands.h"
#include "app/ZelDoc.h"
#include "raster/Filters.h"

namespace {

const int kSide = 10000;

// A grey, RGB or bilevel sheet of noise, mostly dark or light.
void Fill(CRasterImage &image, int bits, int planes)
{
    image.Free();
    image.width = kSide;
    image.height = kSide;
    image.bitsPerSample = bits;
    image.planes = planes;
    image.kind = planes == 3 ? RI_KIND_RGB : RI_KIND_BLACK_IS_ZERO;
    if (!image.Alloc())
        return;
    uint32_t seed = 1;
    for (int64_t i = 0; i < image.GetBlockBytes(); i++) {
        seed = seed * 1664525u + 1013904223u;
        const BYTE v = static_cast<BYTE>(seed >> 24);
        image.pixels[i] = bits == 1 ? v : v < 100 ? 0 : v > 156 ? 255 : v;
    }
}

struct Subject {
    const char *name;
    ImageCommand command;
    int bits, planes;
    int (*whole)(CRasterImage &);
};

int WholeMedian(CRasterImage &image)
{
    for (int p = 0; p < image.planes; p++) {
        CImageArea area;
        area = {0, 0, image.width, image.height, p};
        if (MedianFilterInPlace(&image, &area, 3, 3, nullptr) != 1)
            return 0;
    }
    return 1;
}

const Subject kSubjects[] = {
    {"despeckle bilevel", ImageCommand::Despeckle, 1, 1, [](CRasterImage &i) { return i.Despeckle1(); }},
    {"median bilevel (dilate)", ImageCommand::MedianFilter, 1, 1, [](CRasterImage &i) { return i.Dilate1(); }},
    {"median grey", ImageCommand::MedianFilter, 8, 1, WholeMedian},
    {"median rgb", ImageCommand::MedianFilter, 8, 3, WholeMedian},
    {"average grey", ImageCommand::AverageFilter, 8, 1, [](CRasterImage &i) { return AverageFilter8(&i); }},
    {"average rgb", ImageCommand::AverageFilter, 8, 3, [](CRasterImage &i) { return AverageFilter8(&i); }},
    {"sharpen grey", ImageCommand::Sharpen, 8, 1, [](CRasterImage &i) { return SharpenImage8(&i, kSharpenKernel); }},
    {"sharpen rgb", ImageCommand::Sharpen, 8, 3, [](CRasterImage &i) { return SharpenImage8(&i, kSharpenKernel); }},
    {"sobel", ImageCommand::SobelEdge, 8, 1, [](CRasterImage &i) { return LaplacianEdge8(&i); }},
    {"gradient", ImageCommand::GradientEdge, 8, 1, [](CRasterImage &i) { return GradientEdge8(&i); }},
    {"propagate", ImageCommand::EdgePropagate, 8, 1,
     [](CRasterImage &i) { return MinFilterRows8(&i, 3) && MinFilterColumns8(&i, 3) ? 1 : 0; }},
    {"negate", ImageCommand::Negate, 8, 1, nullptr},
};

void BM_ImageFilter(benchmark::State &state)
{
    const Subject &s = kSubjects[state.range(0)];
    const bool whole = state.range(1) != 0;
    state.SetLabel(s.name);
    if (whole && !s.whole) {
        state.SkipWithError("one pass only");
        return;
    }
    CZelDoc doc;
    doc.m_quiet = TRUE;
    Fill(doc.m_image, s.bits, s.planes);
    if (!doc.m_image.pixels) {
        state.SkipWithError("the image could not be allocated");
        return;
    }
    for (auto _ : state) {
        const bool done = whole ? s.whole(doc.m_image) == 1 : RunImageCommand(doc, s.command).Succeeded();
        if (!done) {
            state.SkipWithError("the filter failed");
            return;
        }
    }
}

void Subjects(benchmark::internal::Benchmark *b)
{
    for (int i = 0; i < static_cast<int>(sizeof kSubjects / sizeof kSubjects[0]); i++)
        for (int whole : {0, 1})
            b->Args({i, whole});
}

BENCHMARK(BM_ImageFilter)->Apply(Subjects)->Unit(benchmark::kMillisecond)->Iterations(1);

// Image commands that run in one pass: classification of an RGB sheet into
// 6 classes in 10 iterations, and background removal with a 20-pixel window.
void BM_OnePassCommand(benchmark::State &state)
{
    const bool classify = state.range(0) == 0;
    state.SetLabel(classify ? "classification rgb" : "remove background grey");
    CZelDoc doc;
    doc.m_quiet = TRUE;
    Fill(doc.m_image, 8, classify ? 3 : 1);
    if (!doc.m_image.pixels) {
        state.SkipWithError("the image could not be allocated");
        return;
    }
    for (auto _ : state) {
        const int done = classify ? doc.ClassifyImage(6, 10) : doc.RemoveBackground(20);
        if (!done) {
            state.SkipWithError("the command failed");
            return;
        }
    }
}

BENCHMARK(BM_OnePassCommand)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
