// The Image menu's filters on a 10000 x 10000 scan: each document operation
// as the menu and the script run it (in bands, with progress), next to the
// same filter in one pass over the whole image, and the image commands that
// do not work in bands (classification, background removal) for comparison.
// Arguments: the command, and 0 for the banded operation, 1 for the
// whole-image pass. The "sheet" subjects filter a generated map scan (dark
// lines on light paper, grey or the grey plane three times) rather than
// noise: there most pixels keep their values.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "app/ImageCommands.h"
#include "MapGenerator.h"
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
    bool sheet = false;
};

// A generated grey map scan, in one plane or copied into three.
void FillSheet(CRasterImage &image, int planes)
{
    image.Free();
    CRasterImage grey;
    if (!GenerateMap(grey, kSide, kSide, MapPixels::Grey8))
        return;
    image.width = kSide;
    image.height = kSide;
    image.bitsPerSample = 8;
    image.planes = planes;
    image.kind = planes == 3 ? RI_KIND_RGB : grey.kind;
    if (!image.Alloc())
        return;
    const int64_t plane = int64_t{kSide} * kSide;
    for (int p = 0; p < planes; p++)
        std::copy_n(grey.pixels, plane, image.pixels + plane * p);
}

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
    {"median sheet grey", ImageCommand::MedianFilter, 8, 1, WholeMedian, true},
    {"average sheet rgb", ImageCommand::AverageFilter, 8, 3, [](CRasterImage &i) { return AverageFilter8(&i); }, true},
    {"sharpen sheet rgb", ImageCommand::Sharpen, 8, 3, [](CRasterImage &i) { return SharpenImage8(&i, kSharpenKernel); },
     true},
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
    doc.SetQuiet(TRUE);
    if (s.sheet)
        FillSheet(*doc.Raster().EditImage(), s.planes);
    else
        Fill(*doc.Raster().EditImage(), s.bits, s.planes);
    if (!doc.Raster().Image().pixels) {
        state.SkipWithError("the image could not be allocated");
        return;
    }
    for (auto _ : state) {
        const bool done = whole ? s.whole(*doc.Raster().EditImage()) == 1 : RunImageCommand(doc, s.command).Succeeded();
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
    doc.SetQuiet(TRUE);
    Fill(*doc.Raster().EditImage(), 8, classify ? 3 : 1);
    if (!doc.Raster().Image().pixels) {
        state.SkipWithError("the image could not be allocated");
        return;
    }
    for (auto _ : state) {
        const int done = classify ? doc.Raster().Apply(CImageOp::ClassifyImage(6, 10))
                                  : doc.Raster().Apply(CImageOp::RemoveBackground(20));
        if (!done) {
            state.SkipWithError("the command failed");
            return;
        }
    }
}

// Process CPU time: the routine runs in a worker thread.
BENCHMARK(BM_OnePassCommand)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime();

// Other image commands, on the same sheets, to find those that take long.
// Rotation, transpose, resampling and the conversions build their new image
// in bands with progress and Esc (BuildInRowBands); flip, negate and the
// pixel-value map change the image in place in one call.
struct Survey {
    const char *name;
    int bits, planes;
    int (*run)(CZelDoc &);
};

const Survey kSurvey[] = {
    {"rotate 10 degrees grey", 8, 1, [](CZelDoc &d) { return d.Raster().Apply(CImageOp::RotateImage(10.0f)); }},
    {"rotate 90 degrees rgb", 8, 3, [](CZelDoc &d) { return d.Raster().Apply(CImageOp::RotateImage(90.0f)); }},
    {"transpose grey", 8, 1, [](CZelDoc &d) { return d.Raster().Apply(CImageOp::TransposeImage()); }},
    {"flip rgb", 8, 3, [](CZelDoc &d) { return d.Raster().Apply(CImageOp::FlipImage(0)); }},
    {"resample down 2 rgb", 8, 3, [](CZelDoc &d) { return d.Raster().Apply(CImageOp::ResampleImage(TRUE, 2)); }},
    {"rgb to grey", 8, 3, [](CZelDoc &d) { return d.Raster().Apply(CImageOp::RGBToGrey()); }},
    {"rgb to palette", 8, 3, [](CZelDoc &d) { return d.Raster().Apply(CImageOp::RGBToPalette()); }},
    {"grey to bilevel", 8, 1,
     [](CZelDoc &d) {
         return d.Raster().Apply(CImageOp::GreyToBilevel(RECT{0, 0, 0, 0}));
     }},
    {"bilevel to grey", 1, 1, [](CZelDoc &d) { return d.Raster().Apply(CImageOp::ConvertBilevelToGrey()); }},
    {"negate grey", 8, 1, [](CZelDoc &d) { return d.Raster().Apply(CImageOp::NegateImage()); }},
    {"map pixel values grey", 8, 1,
     [](CZelDoc &d) { return d.Raster().Apply(CImageOp::MapPixelValues(100, 150, 255)); }},
    // What every change of an RGB image adds: its display palette built again
    // from every pixel (here alone, as at the end of a tool's edit).
    {"display palette rgb", 8, 3, [](CZelDoc &d) { return d.EditPixels([](CRasterImage &) { return true; }) ? 1 : 0; }},
};

void BM_SurveyCommand(benchmark::State &state)
{
    const Survey &s = kSurvey[state.range(0)];
    state.SetLabel(s.name);
    CZelDoc doc;
    doc.SetQuiet(TRUE);
    Fill(*doc.Raster().EditImage(), s.bits, s.planes);
    if (!doc.Raster().Image().pixels) {
        state.SkipWithError("the image could not be allocated");
        return;
    }
    for (auto _ : state)
        if (s.run(doc) != 1) {
            state.SkipWithError("the command failed");
            return;
        }
}

BENCHMARK(BM_SurveyCommand)->DenseRange(0, static_cast<int>(sizeof kSurvey / sizeof kSurvey[0]) - 1)
    ->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
