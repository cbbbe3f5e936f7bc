// Tiled thinning of generated 10000 x 10000 and 20000 x 20000 maps, 1-bit and 8-bit 0/1, as
// the centre-line vectorizer runs it (the whole image, edge pixels too), on
// one thread and on one per core (threads 0); and a solid black sheet
// beside the generated map at 20000 x 20000.
// Reports wall time and the process's peak resident memory during the run,
// and how much of it the thinning added over the image itself. Also the
// filling of the map's pinholes that comes before the thinning, 1-bit and
// 8-bit at 10000 x 10000.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>
#include <memory>

#include "MapGenerator.h"
#include "raster/Pinholes.h"
#include "raster/Thinning.h"

namespace {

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

// One generated map at a time: the 8-bit one at 20000 pixels alone takes 400 MB.
const CRasterImage &Map(MapPixels kind, int side)
{
    static std::pair<MapPixels, int> made{MapPixels::Bilevel, 0};
    static std::unique_ptr<CRasterImage> slot;
    if (!slot || made != std::make_pair(kind, side)) {
        slot.reset();
        made = {kind, side};
        slot = std::make_unique<CRasterImage>();
        if (!GenerateMap(*slot, side, side, kind))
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

// The generated map the state's arguments name (range 0: bits, 1: side) and
// a working copy of it; null after the state's error when either cannot be
// made.
const CRasterImage *MapAndCopy(benchmark::State &state, CRasterImage &work)
{
    const MapPixels kind = state.range(0) == 1 ? MapPixels::Bilevel : MapPixels::Binary8;
    const CRasterImage &map = Map(kind, static_cast<int>(state.range(1)));
    if (!map.pixels || !work.CopyFrom(map, 1, 1)) {
        state.SkipWithError("the map could not be made");
        return nullptr;
    }
    return &map;
}

void BM_ThinRegion(benchmark::State &state)
{
    const int side = static_cast<int>(state.range(1));
    SetThinningThreads(static_cast<int>(state.range(2)));
    CRasterImage work;
    const CRasterImage *found = MapAndCopy(state, work);
    if (!found)
        return;
    const CRasterImage &map = *found;
    const size_t bytes = static_cast<size_t>(map.GetBlockBytes());
    RECT area;
    SetRect(&area, 0, 0, side - 1, side - 1);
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

// Filling the pinholes of a generated map before thinning, as the
// vectorizer does, 1-bit and 8-bit 0/1, on one thread and on every core.
void BM_FillPinholes(benchmark::State &state)
{
    const int side = static_cast<int>(state.range(1));
    CRasterImage work;
    const CRasterImage *found = MapAndCopy(state, work);
    if (!found)
        return;
    const CRasterImage &map = *found;
    const size_t bytes = static_cast<size_t>(map.GetBlockBytes());
    const RECT area{0, 0, side - 1, side - 1};
    int64_t filled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(work.pixels, map.pixels, bytes);
        state.ResumeTiming();
        filled = FillPinholes(work, area);
    }
    state.counters["filled"] = static_cast<double>(filled);
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Thick ink against thin lines: a solid black 1-bit sheet and the generated
// map, both 20000 x 20000 and thinned on one thread per core, timed one
// after the other and printed side by side with their ratio.
void BM_SolidBlackBesideMap(benchmark::State &state)
{
    const int side = 20000;
    CRasterImage map;
    if (!GenerateMap(map, side, side, MapPixels::Bilevel)) {
        state.SkipWithError("the images could not be made");
        return;
    }
    const size_t bytes = static_cast<size_t>(map.GetBlockBytes());
    RECT area;
    SetRect(&area, 0, 0, side - 1, side - 1);
    CRasterImage work;
    if (!work.CopyFrom(map, 1, 1)) {
        state.SkipWithError("no room for the work copy");
        return;
    }
    double mapSeconds = 0.0, solidSeconds = 0.0;
    for (auto _ : state) {
        std::memcpy(work.pixels, map.pixels, bytes);
        auto start = std::chrono::steady_clock::now();
        ThinImageArea(work, area, ThinEdges::Padded);
        mapSeconds = Seconds(start);
        std::memset(work.pixels, 0xFF, bytes); // a set bit is ink
        start = std::chrono::steady_clock::now();
        ThinImageArea(work, area, ThinEdges::Padded);
        solidSeconds = Seconds(start);
    }
    state.counters["map_s"] = mapSeconds;
    state.counters["solid_black_s"] = solidSeconds;
    state.counters["solid_over_map"] = mapSeconds > 0 ? solidSeconds / mapSeconds : 0.0;
    std::printf("20000 x 20000, 1 bit: map %.2f s, solid black %.2f s, ratio %.1f\n", mapSeconds, solidSeconds,
                mapSeconds > 0 ? solidSeconds / mapSeconds : 0.0);
}

} // namespace

BENCHMARK(BM_SolidBlackBesideMap)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

BENCHMARK(BM_FillPinholes)
    ->ArgNames({"bits", "side"})
    ->ArgsProduct({{1, 8}, {10000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

BENCHMARK(BM_ThinRegion)
    ->ArgNames({"bits", "side", "threads"})
    ->ArgsProduct({{1, 8}, {10000, 20000}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

BENCHMARK_MAIN();
