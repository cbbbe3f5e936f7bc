// Line clean-up on large lists: Snap Lines over 100000 broken line pieces
// (rows of pieces with 1-pixel gaps, and a scatter of random pieces), and
// splitting 100000 random lines at their crossings, then building polygons
// from a split grid.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "vector/ChainList.h"
#include "vector/EndSnap.h"
#include "vector/PolyganList.h"

namespace {

// rows x perRow pieces of 10 pixels with 1-pixel gaps, rows 10 pixels apart.
void BrokenRows(CChainList &list, int rows, int perRow)
{
    for (int r = 0; r < rows; r++) {
        for (int k = 0; k < perRow; k++) {
            CChain *c = list.NewChain();
            c->AddPoint(k * 10.0f, r * 10.0f);
            c->AddPoint(k * 10.0f + 4.5f, r * 10.0f + 0.4f);
            c->AddPoint(k * 10.0f + 9.0f, r * 10.0f);
            c->RecalcRect();
        }
    }
}

// count short random pieces (up to 3 segments of up to 40 pixels) in a
// square of the given side.
void RandomPieces(CChainList &list, int count, float side, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> coord(0.0f, side);
    std::uniform_real_distribution<float> step(-40.0f, 40.0f);
    for (int i = 0; i < count; i++) {
        CChain *c = list.NewChain();
        float x = coord(rng), y = coord(rng);
        c->AddPoint(x, y);
        for (int k = 0; k < 3; k++) {
            x += step(rng);
            y += step(rng);
            c->AddPoint(x, y);
        }
        c->RecalcRect();
    }
}

void BM_SnapBrokenRows(benchmark::State &state)
{
    const int pieces = static_cast<int>(state.range(0));
    const int perRow = 250;
    for (auto _ : state) {
        state.PauseTiming();
        CChainList list;
        BrokenRows(list, pieces / perRow, perRow);
        state.ResumeTiming();
        list.SnapLineEnds(2, RECT{0, 0, 0, 0}, 0);
        benchmark::DoNotOptimize(list.GetCount());
        state.counters["lines_after"] = list.GetCount();
    }
}
BENCHMARK(BM_SnapBrokenRows)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SnapRandomPieces(benchmark::State &state)
{
    const int pieces = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        CChainList list;
        RandomPieces(list, pieces, 20000.0f, 7);
        state.ResumeTiming();
        list.SnapLineEnds(static_cast<int>(state.range(1)), RECT{0, 0, 0, 0}, 0);
        benchmark::DoNotOptimize(list.GetCount());
        state.counters["lines_after"] = list.GetCount();
    }
}
BENCHMARK(BM_SnapRandomPieces)->Args({100000, 2})->Args({100000, 10})->Unit(benchmark::kMillisecond);

void BM_SplitRandomLines(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        CChainList input, output;
        RandomPieces(input, count, 20000.0f, 11);
        state.ResumeTiming();
        CPolyganList builder(&input, &output, 10, TRUE, 0);
        builder.SplitIntersections();
        benchmark::DoNotOptimize(output.GetCount());
        state.counters["lines_after"] = output.GetCount();
    }
}
BENCHMARK(BM_SplitRandomLines)->Arg(100000)->Unit(benchmark::kMillisecond);

// A grid of long horizontal and vertical lines: split into its cells' sides,
// then closed into one polygon per cell (and the outline).
void BM_BuildPolygonsGrid(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        CChainList input, output;
        const float extent = n * 20.0f;
        for (int i = 0; i <= n; i++) {
            CChain *h = input.NewChain();
            h->AddPoint(0.0f, i * 20.0f);
            h->AddPoint(extent, i * 20.0f);
            h->RecalcRect();
            CChain *v = input.NewChain();
            v->AddPoint(i * 20.0f, 0.0f);
            v->AddPoint(i * 20.0f, extent);
            v->RecalcRect();
        }
        state.ResumeTiming();
        CPolyganList builder(&input, &output, 1, FALSE, 0);
        builder.BuildPolygons(TRUE);
        benchmark::DoNotOptimize(output.GetCount());
        state.counters["polygons"] = output.GetCount();
    }
}
BENCHMARK(BM_BuildPolygonsGrid)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
