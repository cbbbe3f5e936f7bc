// The vectorizer's region-of-interest mask over a 20000 x 20000 scan, 1-bit
// and 8-bit 0/1: a wavy ring of 4000 vertices with a hole of 1000 vertices,
// and a plain rectangle. Times building the edge table and clearing every
// pixel outside the polygons.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "raster/RasterImage.h"
#include "vector/ChainList.h"
#include "vectorize/EdgeTable.h"

namespace {

const int kSide = 20000;

// Keeps one image per depth, built on first request and reused by later runs, so allocation stays
// out of the timing. A failed allocation empties the slot, so the next call tries again. The
// static slot keeps ownership.
CRasterImage *Image(int bits)
{
    static std::unique_ptr<CRasterImage> images[2];
    auto &slot = images[bits == 1 ? 0 : 1];
    if (!slot) {
        slot = std::make_unique<CRasterImage>();
        slot->width = kSide;
        slot->height = kSide;
        slot->bitsPerSample = bits;
        if (!slot->Alloc()) {
            slot.reset();
            return nullptr;
        }
        // Every pixel starts as 1: 0xFF sets eight 1-bit pixels per byte, while an 8-bit pixel
        // takes a whole byte.
        std::memset(slot->pixels, bits == 1 ? 0xFF : 1, static_cast<size_t>(slot->GetBlockBytes()));
    }
    return slot.get();
}

void AddRing(CChainList &list, double cx, double cy, double radius, double wave, int vertices)
{
    CChain *c = list.NewChain();
    for (int i = 0; i < vertices; i++) {
        // The angle stops one step short of a full turn, so the first vertex is not added twice;
        // Close() finishes the ring.
        const double a = 2.0 * M_PI * i / vertices;
        const double r = radius + wave * std::sin(12.0 * a);
        c->AddPoint(static_cast<float>(cx + r * std::cos(a)), static_cast<float>(cy + r * std::sin(a)));
    }
    c->Close();
}

void BM_RoiMask(benchmark::State &state)
{
    const int bits = static_cast<int>(state.range(0));
    const bool rings = state.range(1) != 0;
    CRasterImage *img = Image(bits);
    if (!img) {
        state.SkipWithError("the image could not be allocated");
        return;
    }
    CChainList roi;
    if (rings) {
        AddRing(roi, kSide / 2.0, kSide / 2.0, kSide * 0.45, kSide * 0.03, 4000);
        // Radii run from 8400 to 9600 for the outer ring and 2600 to 3400 here, so the rings never
        // touch each other or the image border.
        AddRing(roi, kSide / 2.0, kSide / 2.0, kSide * 0.15, kSide * 0.02, 1000);
    } else {
        CChain *c = roi.NewChain();
        c->MakeRectangle(RECT{1000, 1000, kSide - 1000, kSide - 1000});
    }
    for (auto _ : state) {
        // A fresh table each pass keeps chains from piling up and includes its construction in the
        // time.
        CEdgeTable table;
        table.Init(img->height);
        table.AddChains(&roi);
        if (!table.ClearOutsidePolygons(img))
            state.SkipWithError("the mask failed");
        benchmark::DoNotOptimize(img->pixels);
    }
    state.SetLabel(std::string(bits == 1 ? "1-bit" : "8-bit") + (rings ? ", ring with hole" : ", rectangle"));
}

// Each pair is bits per pixel, then 1 for rings or 0 for the rectangle.
BENCHMARK(BM_RoiMask)
    ->Args({1, 1})
    ->Args({8, 1})
    ->Args({1, 0})
    ->Args({8, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
