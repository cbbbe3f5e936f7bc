// The "modified" check of a project: the bytes the project file would hold
// streamed into their fingerprint and compared with the saved one
// (CDocProject::IsProjectModified), as the first-autosave check of the
// desktop runs it every minute on the GUI thread while a project stays
// unmodified; on 100000 lines of 100 vertices, and on a project of the size
// a vectorized 10000² map gives (57651 lines of 20 vertices).
#include <benchmark/benchmark.h>

#include <random>

#include "app/ZelDoc.h"

namespace {

void FillLines(CZelDoc &doc, int lines, int vertices)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(0.0f, 10000.0f), step(-3.0f, 3.0f);
    auto list = doc.Vectors().EditLines();
    for (int i = 0; i < lines; i++) {
        CChain *c = list->NewChain();
        float x = coord(rng), y = coord(rng);
        for (int k = 0; k < vertices; k++) {
            c->AddPoint(x, y);
            x += step(rng);
            y += step(rng);
        }
        c->RecalcRect();
    }
}

void BM_ProjectModifiedCheck(benchmark::State &state)
{
    CZelDoc doc;
    FillLines(doc, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    doc.Project().NoteSaved();
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.Project().IsProjectModified());
    state.counters["vertices"] = static_cast<double>(state.range(0)) * static_cast<double>(state.range(1));
}
BENCHMARK(BM_ProjectModifiedCheck)
    ->Args({100000, 100})
    ->Args({57651, 20})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
