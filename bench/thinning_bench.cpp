// Tiled thinning of a generated 10000 x 10000 map, 1-bit and 8-bit 0/1, as
// the centre-line vectorizer runs it (the whole image, edge pixels too), on
// one thread and on one per core (threads 0).
// Reports wall time and the process's peak resident memory during the run,
// and how much of it the thinning added over the image itself.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "MapGenerator.h"
#include "raster/Thinning.h"

namespace {

const int kSide = 10000;

// A field of /proc/self/status in kilobytes, or -1.
long StatusKb(const char *field)
{
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long kb = -1;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
            kb = std::strtol(line + n + 1, nullptr, 10);
            break;
        }
    std::fclose(f);
    return kb;
}

// Starts a new peak: the kernel sets the high-water mark back to the current size.
bool ResetPeak()
{
    FILE *f = std::fopen("/proc/self/clear_refs", "w");
    if (!f)
        return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

const CRasterImage &Map(MapPixels kind)
{
    static std::map<MapPixels, std::unique_ptr<CRasterImage>> maps;
    auto &slot = maps[kind];
    if (!slot) {
        slot = std::make_unique<CRasterImage>();
        if (!GenerateMap(*slot, kSide, kSide, kind))
            slot.reset();
    }
    return *slot;
}

int64_t Ink(const CRasterImage &img)
{
    int64_t n = 0;
    const int64_t bytes = img.GetBlockBytes();
    for (int64_t i = 0; i < bytes; i++)
        n += img.bitsPerSample == 1 ? __builtin_popcount(img.pixels[i]) : img.pixels[i] != 0;
    return n;
}

void BM_ThinRegion(benchmark::State &state)
{
    const MapPixels kind = state.range(0) == 1 ? MapPixels::Bilevel : MapPixels::Binary8;
    SetThinningThreads(static_cast<int>(state.range(1)));
    const CRasterImage &map = Map(kind);
    CRasterImage work;
    if (!map.pixels || !work.CopyFrom(map, 1, 1)) {
        state.SkipWithError("the map could not be made");
        return;
    }
    const size_t bytes = static_cast<size_t>(map.GetBlockBytes());
    RECT area;
    SetRect(&area, 0, 0, kSide - 1, kSide - 1);
    const bool peakReset = ResetPeak();
    long baseKb = 0, peakKb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(work.pixels, map.pixels, bytes);
        ResetPeak();
        baseKb = StatusKb("VmRSS");
        state.ResumeTiming();

        if (!ThinImageArea(work, area, ThinEdges::Padded))
            state.SkipWithError("thinning failed");

        state.PauseTiming();
        peakKb = std::max(peakKb, StatusKb("VmHWM"));
        state.ResumeTiming();
    }
    state.counters["image_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["peak_RSS_MB"] = peakKb / 1024.0;
    if (peakReset)
        state.counters["thinning_extra_MB"] = (peakKb - baseKb) / 1024.0;
    state.counters["ink_before"] = static_cast<double>(Ink(map));
    state.counters["ink_after"] = static_cast<double>(Ink(work));
    SetThinningThreads(0);
}

} // namespace

BENCHMARK(BM_ThinRegion)
    ->ArgNames({"bits", "threads"})
    ->ArgsProduct({{1, 8}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

BENCHMARK_MAIN();
