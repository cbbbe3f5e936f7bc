// Region polygons made valid many at a time for the writers that export
// regions: each region on a thread of its own (one of many rings on several
// more), handed out again in the order they came, so that a sheet of
// thousands of small parcels and one frame with thousands of holes keeps
// every core busy and the file is the same on any number of cores.
#ifndef ZEL_FORMATS_REGIONBATCH_H
#define ZEL_FORMATS_REGIONBATCH_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formats/RegionRings.h"
#include "vector/ChainList.h"

// Runs work while GEOS is opened aside for the faces of the lines' polygon
// layer, when they hold one, so that the faces do not wait for the library
// to load.
void WhileRegionEngineOpens(const CChainList &lines, const std::function<void()> &work);

// Whether the regions of the lines can be made: the faces of a polygon
// layer are found by GEOS (polygonize), opened at run time; other regions
// need no library opened.
bool RegionEngineReady(const CChainList &lines);
// Why a region export wrote nothing without GEOS.
std::string NoRegionEngineMessage();

// What a region export left out, for the log: open lines (no polygon) and
// the outer rings of polygon layers filled by their faces; "" for nothing.
std::string RegionsLeftOut(size_t openLines, size_t outlines);

// Island: a region whose last ring given is not its own but the hole of
// the region round it, which it is kept inside (ValidRegionRings' around).
enum class RegionRingsFrom { Region, Island, NoRegion, Failed };

// A region's text, made on several threads for a large one: its pieces are
// written one after the other, never joined into one copy first.
using RegionTextPieces = std::vector<std::string>;

enum class RegionsEnd { Done, Stopped, Failed };

// For i in [0, count), in order: rings(i, out) gives item i's rings as
// ValidRegionRings takes them (NoRegion: item i is something else; Failed:
// stop); then write(i, parts, text) gets its valid parts, null for an item
// that is no region (false: stop), and the text format made of them on the
// region's thread, in pieces to be written in order (none without format).
// rings and write are called on the calling thread, write for every item in
// order. While the regions are made valid the calling thread asks the
// person (or the run's time budget) whether to stop (Ui().ProgressCancelled),
// and returns within a moment when so: Stopped. The regions being repaired
// then end on their own, after the call; format is copied for them, so it
// holds what it uses by value. Failed when a call stopped it or memory ran
// out.
RegionsEnd EachValidRegion(size_t count,
                           const std::function<RegionRingsFrom(size_t i, std::vector<std::vector<double>> &out)> &rings,
                           const std::function<bool(size_t i, const CRegionRings *parts, const RegionTextPieces &text)> &write,
                           const CRegionRingOptions &options = {},
                           const std::function<RegionTextPieces(const CRegionRings &parts)> &format = {});

// The memory a repair needs for each crossing of a region's edges
// (RegionCrossings), as measured on the engine where every crossing stays a
// vertex of the result (a ring of 250 strokes back and forth across 250
// others: 251,000 crossings, 78 MB at the peak, 317 bytes each; a ring of
// random vertices, whose crossings mostly fall inside the result, needs 34
// to 74), rounded up.
constexpr int64_t kRegionBytesPerCrossing = 320;
// The crossings one region's repair may make: a quarter of the machine's
// memory.
int64_t RegionCrossingLimit();
// What the log says of a region that crosses itself more than that.
std::string RegionTooLargeMessage(int64_t crossings);

// What the log says of a region that neither the engine nor GEOS made valid.
extern const char *const kRegionInvalidMessage;
// What the writers say when a region export was stopped.
extern const char *const kRegionsStoppedMessage;

#endif
