// Region rings made valid by the polygon engine (geometry/PolygonEngine.h),
// on the grid of the numbers the file holds: the outer ring's inside less
// the union of the holes', each ring's own inside wherever it winds round a
// point (so a ring touching or crossing itself keeps every lobe, and a loop
// turning back inside it is a hole). A polygon the engine finds valid as it
// stands goes out with its own vertices.
#include "formats/RegionRings.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "geometry/GeosLibrary.h"
#include "geometry/PolygonEngine.h"
#include "geometry/RingPredicates.h"
#include "platform/Workers.h"

namespace {

// The ring without vertices repeated in a row, its first vertex repeated at
// its end; empty when fewer than three distinct vertices are left, which
// enclose nothing (a speck traced as one or two pixels).
std::vector<double> CleanRing(std::vector<double> out)
{
    size_t kept = 0;
    for (size_t i = 0; i + 1 < out.size(); i += 2) {
        if (kept >= 2 && out[kept - 2] == out[i] && out[kept - 1] == out[i + 1])
            continue;
        out[kept++] = out[i];
        out[kept++] = out[i + 1];
    }
    out.resize(kept);
    while (out.size() >= 4 && out[0] == out[out.size() - 2] && out[1] == out.back())
        out.resize(out.size() - 2);
    if (out.size() < 6)
        return {};
    out.push_back(out[0]);
    out.push_back(out[1]);
    return out;
}

// Appends the closed ring of n vertices at xy to the parts (CRegionRings or
// CEnginePolygons); with turn, an outer ring turned that way (RingTurn's
// sign) and a hole the other.
template <class Parts>
void AddRing(Parts &p, const double *xy, size_t n, bool outer, int turn)
{
    if (n < 4)
        return;
    p.starts.push_back(static_cast<int32_t>(p.xy.size() / 2));
    p.outer.push_back(outer ? 1 : 0);
    const size_t at = p.xy.size();
    p.xy.insert(p.xy.end(), xy, xy + 2 * n);
    if (turn != 0 && (RingTurn(&p.xy[at], n) == turn) != outer)
        for (size_t i = 0; i < n / 2; i++) {
            std::swap(p.xy[at + 2 * i], p.xy[at + 2 * (n - 1 - i)]);
            std::swap(p.xy[at + 2 * i + 1], p.xy[at + 2 * (n - 1 - i) + 1]);
        }
}

// The polygons as the writers take them, leaving out slivers (IsSliverRing),
// an outer loop's holes with it.
void Put(const CEnginePolygons &p, bool orient, CRegionRings &out)
{
    bool partLeftOut = false;
    for (size_t k = 0; k < p.starts.size(); k++) {
        const double *xy = &p.xy[2 * static_cast<size_t>(p.starts[k])];
        const size_t n = p.End(k) - static_cast<size_t>(p.starts[k]);
        const bool sliver = IsSliverRing(xy, n);
        if (p.outer[k])
            partLeftOut = sliver;
        if (!partLeftOut && !sliver)
            AddRing(out, xy, n, p.outer[k] != 0, orient ? -1 : 0);
    }
}

// Rings joined into sets, marked once joined to another.
struct RingSets {
    explicit RingSets(size_t n) : root(n), marked(n, 0) { std::iota(root.begin(), root.end(), size_t{0}); }
    size_t Find(size_t i)
    {
        while (root[i] != i)
            i = root[i] = root[root[i]];
        return i;
    }
    void Join(size_t a, size_t b)
    {
        marked[a] = marked[b] = 1;
        root[Find(a)] = Find(b);
    }
    std::vector<size_t> root;
    std::vector<char> marked;
};

// The rings' edges as CEdgeGrid takes them, and each one's ring.
std::vector<double> EdgeEnds(const std::vector<std::vector<double>> &rings, std::vector<uint32_t> &ringOf)
{
    std::vector<double> ends;
    for (size_t r = 0; r < rings.size(); r++)
        for (size_t i = 0; i + 3 < rings[r].size(); i += 2) {
            ends.insert(ends.end(), {rings[r][i], rings[r][i + 1], rings[r][i + 2], rings[r][i + 3]});
            ringOf.push_back(static_cast<uint32_t>(r));
        }
    return ends;
}

// Calls meet(r, s, contact) for edges of different rings r and s that
// share a cell of a grid over the edges, where contact() tells how they
// meet (SegmentContact), until it returns false (false then); on threads
// threads (CEdgeGrid::EachPair).
template <class Meet> bool EachMeeting(const std::vector<std::vector<double>> &rings, Meet &&meet, int threads = 1)
{
    std::vector<uint32_t> ringOf;
    const std::vector<double> ends = EdgeEnds(rings, ringOf);
    return CEdgeGrid(ends).EachPair([&](unsigned e, unsigned f, size_t) {
        const double *a = &ends[4 * e], *b = &ends[4 * f];
        return ringOf[e] == ringOf[f] || meet(ringOf[e], ringOf[f], [a, b] {
                   return SegmentContact(a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3]);
               });
    }, nullptr, threads);
}

// Joins the rings whose edges meet (touching at a point included).
void JoinRingsThatMeet(const std::vector<std::vector<double>> &rings, RingSets &sets)
{
    EachMeeting(rings, [&sets](size_t r, size_t s, auto contact) {
        if (sets.Find(r) != sets.Find(s) && contact())
            sets.Join(r, s);
        return true;
    });
}

// The area the outer ring bounds, for telling whether a point lies inside
// it: one that is not simple by its loops as the engine makes them, which
// the even-odd rule reads as the non-zero rule reads the ring. False when
// the engine fails.
bool OuterRingArea(const std::vector<double> &ring, bool simple, CRingArea &shell)
{
    if (simple) {
        shell.AddRing(ring.data(), ring.size() / 2);
    } else {
        double largest = 0.0;
        for (double v : ring)
            largest = std::max(largest, std::fabs(v));
        CEnginePolygons loops{{0}, ring, {1}};
        if (!CutToRing(loops, nullptr, CPolygonGrid(-1, largest)))
            return false;
        for (size_t k = 0; k < loops.Parts(); k++)
            shell.AddRing(&loops.xy[2 * static_cast<size_t>(loops.starts[k])], loops.End(k) - loops.starts[k]);
    }
    shell.Finish();
    return true;
}

// The holes (rings[1] on) sorted by what they meet, as RegionLessHoles
// takes them: rings whose edges meet (touching at a point included) or that
// lie one inside another go together, with the outer ring (rings[0]) where
// they meet it, a hole outside the outer ring and meeting nothing is left
// out (-2). A hole that is not simple goes with the outer ring; an outer
// ring that is not simple is never valid as it stands. A hole is tested
// against another only where its box lies within the other's. None but -1
// (a hole apart) and an outer ring that is simple: valid as it stands.
std::vector<int> HoleGroups(const std::vector<std::vector<double>> &rings, bool simpleOuter, int threads, bool &valid)
{
    RingSets sets(rings.size());
    std::vector<int> group(rings.size() - 1, 0);
    valid = false;
    // A hole that is not simple goes with the outer ring, and so does any
    // hole whose box lies within its box (its inside by the non-zero rule
    // is no even-odd test).
    std::vector<char> simple(rings.size(), simpleOuter);
    ForEachInPieces(static_cast<int64_t>(rings.size()) - 1, 64, threads,
                    [&](int64_t h) { simple[h + 1] = IsSimpleRing(rings[h + 1].data(), rings[h + 1].size() / 2); });
    for (size_t r = 1; r < rings.size(); r++)
        if (!simple[r])
            sets.Join(r, 0);
    JoinRingsThatMeet(rings, sets);
    // Rings apart lie inside another where their first vertex does.
    struct Box {
        double x0, y0, x1, y1;
        size_t ring;
    };
    CRingArea shell;
    if (!OuterRingArea(rings[0], simple[0], shell))
        return group;
    const auto boxOf = [&rings](size_t r) {
        Box box{rings[r][0], rings[r][1], rings[r][0], rings[r][1], r};
        for (size_t i = 2; i + 1 < rings[r].size(); i += 2) {
            box.x0 = std::min(box.x0, rings[r][i]);
            box.x1 = std::max(box.x1, rings[r][i]);
            box.y0 = std::min(box.y0, rings[r][i + 1]);
            box.y1 = std::max(box.y1, rings[r][i + 1]);
        }
        return box;
    };
    const auto within = [](const Box &inner, const Box &outer) {
        return inner.x0 >= outer.x0 && inner.x1 <= outer.x1 && inner.y0 >= outer.y0 && inner.y1 <= outer.y1;
    };
    // A hole apart from the outer ring lies round it or inside it (then
    // the holes it meets do too), or outside it, then left out with them.
    const Box outerBox = boxOf(0);
    std::vector<Box> boxes;
    std::vector<char> outside(rings.size(), 0);
    for (size_t r = 1; r < rings.size(); r++) {
        boxes.push_back(boxOf(r));
        if (sets.Find(r) == sets.Find(0))
            continue;
        if (within(outerBox, boxes.back())) {
            CRingArea hole;
            hole.AddRing(rings[r].data(), rings[r].size() / 2);
            if (hole.Inside(rings[0][0], rings[0][1])) {
                sets.Join(r, 0);
                continue;
            }
        }
        outside[r] = !shell.Inside(rings[r][0], rings[r][1]);
    }
    std::sort(boxes.begin(), boxes.end(), [](const Box &p, const Box &q) { return p.x0 < q.x0; });
    // Two holes that meet are together already; the test is sound only
    // for two rings apart.
    const auto holeIn = [&](const Box &inner, const Box &outer) {
        if (sets.Find(inner.ring) == sets.Find(outer.ring) || outside[inner.ring] || outside[outer.ring])
            return false;
        if (!simple[outer.ring])
            return true;
        CRingArea hole;
        hole.AddRing(rings[outer.ring].data(), rings[outer.ring].size() / 2);
        return hole.Inside(rings[inner.ring][0], rings[inner.ring][1]);
    };
    for (size_t g = 0; g < boxes.size(); g++)
        for (size_t h = g + 1; h < boxes.size() && boxes[h].x0 <= boxes[g].x1; h++)
            if ((within(boxes[h], boxes[g]) && holeIn(boxes[h], boxes[g])) ||
                (within(boxes[g], boxes[h]) && holeIn(boxes[g], boxes[h])))
                sets.Join(boxes[g].ring, boxes[h].ring);
    // Group numbers in the order the holes come.
    std::vector<int> number(rings.size(), -1);
    number[sets.Find(0)] = 0;
    int next = 1;
    valid = true;
    for (size_t r = 1; r < rings.size(); r++) {
        const size_t at = sets.Find(r);
        if (outside[r])
            group[r - 1] = -2;
        else if (!sets.marked[r])
            group[r - 1] = -1;
        else
            group[r - 1] = number[at] >= 0 ? number[at] : (number[at] = next++);
        valid = valid && group[r - 1] == -1;
    }
    valid = valid && simple[0];
    return group;
}

// Whether the parts are valid by the exact tests: every ring simple, and
// no edge of one ring crossing an edge of another or running along it.
bool PartsValid(const CRegionRings &parts, int threads)
{
    std::vector<std::vector<double>> rings;
    for (size_t k = 0; k < parts.starts.size(); k++) {
        const size_t to = k + 1 < parts.starts.size() ? static_cast<size_t>(parts.starts[k + 1]) : parts.xy.size() / 2;
        rings.emplace_back(parts.xy.begin() + 2 * parts.starts[k], parts.xy.begin() + 2 * to);
    }
    std::atomic<int> notSimple{0};
    ForEachInPieces(static_cast<int64_t>(rings.size()), 64, threads,
                    [&](int64_t r) { notSimple.fetch_or(!IsSimpleRing(rings[r].data(), rings[r].size() / 2)); });
    return !notSimple && EachMeeting(rings, [](size_t, size_t, auto contact) { return contact() != 2; }, threads);
}

// The other route for a polygon the engine leaves invalid: GEOS's repair of
// the rings as they came (the outer ring's area less the holes'), in
// doubles, or for a text's grid put on that grid by GEOS and then given the
// text's values. False when GEOS cannot be opened or fails.
bool GeosRepair(const std::vector<std::vector<double>> &rings, const CPolygonGrid &grid, CEnginePolygons &made)
{
    const GeosLibrary &geos = Geos();
    const GEOSContextHandle_t h = GeosContext();
    if (!h)
        return false;
    std::vector<GEOSGeometry *> geosRings;
    for (const std::vector<double> &ring : rings) {
        GEOSCoordSequence *seq =
            geos.GEOSCoordSeq_copyFromBuffer_r(h, ring.data(), static_cast<unsigned>(ring.size() / 2), 0, 0);
        if (GEOSGeometry *r = seq ? geos.GEOSGeom_createLinearRing_r(h, seq) : nullptr)
            geosRings.push_back(r);
        else if (geosRings.empty())
            return false;
    }
    const GeosGeom polygon(geos.GEOSGeom_createPolygon_r(h, geosRings[0], geosRings.data() + 1,
                                                         static_cast<unsigned>(geosRings.size() - 1)));
    GEOSMakeValidParams *params = geos.GEOSMakeValidParams_create_r(h);
    if (!polygon || !params)
        return false;
    geos.GEOSMakeValidParams_setMethod_r(h, params, GEOS_MAKE_VALID_STRUCTURE);
    geos.GEOSMakeValidParams_setKeepCollapsed_r(h, params, 0);
    GeosGeom valid(geos.GEOSMakeValidWithParams_r(h, polygon.get(), params));
    geos.GEOSMakeValidParams_destroy_r(h, params);
    // On a text's grid, rounded there by GEOS, which keeps it valid.
    if (valid && grid.Text())
        valid.reset(geos.GEOSGeom_setPrecision_r(h, valid.get(), grid.Step(), 0));
    if (!valid)
        return false;
    std::vector<GeosGeom> parts;
    GeosCollectPolygons(h, valid.get(), parts);
    made = CEnginePolygons();
    for (const GeosGeom &part : parts) {
        const int holes = geos.GEOSGetNumInteriorRings_r(h, part.get());
        for (int i = -1; i < holes; i++) {
            std::vector<double> xy = GeosRingXy(
                h, i < 0 ? geos.GEOSGetExteriorRing_r(h, part.get()) : geos.GEOSGetInteriorRingN_r(h, part.get(), i));
            made.starts.push_back(static_cast<int32_t>(made.xy.size() / 2));
            made.outer.push_back(i < 0 ? 1 : 0);
            for (double v : xy)
                made.xy.push_back(grid.Text() ? grid.FromGrid(grid.ToGrid(v)) : v);
        }
    }
    return true;
}

} // namespace

int64_t RegionCrossings(const std::vector<std::vector<double>> &rings, int64_t limit, const std::atomic<bool> *stop,
                        int threads)
{
    std::vector<uint32_t> ringOf;
    const std::vector<double> ends = EdgeEnds(rings, ringOf);
    const CEdgeGrid grid(ends);
    const auto turn = [](const double *a, double px, double py) { return TurnSign(a[0], a[1], a[2], a[3], px, py); };
    std::atomic<int64_t> crossings{0};
    const bool whole = grid.EachPair([&](unsigned e, unsigned f, size_t k) {
        const double *a = &ends[4 * e], *b = &ends[4 * f];
        if (turn(a, b[0], b[1]) * turn(a, b[2], b[3]) >= 0 || turn(b, a[0], a[1]) * turn(b, a[2], a[3]) >= 0)
            return true;
        // The crossing point, to count it in its own cell only.
        const double d = (a[2] - a[0]) * (b[3] - b[1]) - (a[3] - a[1]) * (b[2] - b[0]);
        const double t = ((b[0] - a[0]) * (b[3] - b[1]) - (b[1] - a[1]) * (b[2] - b[0])) / d;
        return grid.CellOf(a[0] + t * (a[2] - a[0]), a[1] + t * (a[3] - a[1])) != k || ++crossings <= limit;
    }, stop, threads);
    return whole || crossings > limit ? std::min(crossings.load(), limit + 1) : -1;
}

CRegionRings ValidRegionRings(std::vector<std::vector<double>> clean, const CRegionRingOptions &options,
                              const std::vector<double> *around)
{
    CRegionRings out;
    const int threads = clean.size() < 64 ? 1 : options.threads; // few rings: not worth waking threads for
    ForEachInPieces(static_cast<int64_t>(clean.size()), 64, threads,
                    [&clean](int64_t r) { clean[r] = CleanRing(std::move(clean[r])); });
    if (clean.empty() || clean[0].empty())
        return out; // a speck: no polygon
    clean.erase(std::remove_if(clean.begin(), clean.end(), [](const auto &ring) { return ring.empty(); }), clean.end());
    double largest = 0.0;
    for (const std::vector<double> &ring : clean)
        for (double v : ring)
            largest = std::max(largest, std::fabs(v));
    if (options.stop && *options.stop) {
        out.stopped = true;
        return out;
    }
    const auto asTheyCame = [&] {
        for (size_t r = 0; r < clean.size(); r++)
            AddRing(out, clean[r].data(), clean[r].size() / 2, r == 0, options.orient ? -1 : 0);
        return out;
    };
    // An island whose rings meet the hole round it is cut to the hole.
    std::vector<double> hole = around ? CleanRing(*around) : std::vector<double>();
    bool cut = false;
    if (!hole.empty()) {
        std::vector<std::vector<double>> with(clean);
        with.push_back(hole);
        RingSets sets(with.size());
        JoinRingsThatMeet(with, sets);
        cut = sets.marked.back() != 0;
    }
    for (double v : hole)
        largest = cut ? std::max(largest, std::fabs(v)) : largest;

    // A single simple ring is its own polygon.
    const bool simple = IsSimpleRing(clean[0].data(), clean[0].size() / 2, threads);
    if (!cut && clean.size() == 1 && simple)
        return asTheyCame();
    // Before the engine first runs (on an outer ring that is not simple,
    // to place the holes), the crossings it would make are counted.
    const auto tooLarge = [&] {
        out.crossings =
            options.crossingLimit < 0 ? 0 : RegionCrossings(clean, options.crossingLimit, options.stop, threads);
        out.stopped = out.crossings < 0;
        return out.stopped || (options.crossingLimit >= 0 && out.crossings > options.crossingLimit);
    };
    if (!simple && tooLarge())
        return out;
    bool valid = false;
    const std::vector<int> groups = HoleGroups(clean, simple, threads, valid);
    if (valid && !cut)
        return asTheyCame();
    if (simple && tooLarge())
        return out;

    // The outer ring less the holes by the engine, each group of holes that
    // meet on its own; the holes apart from every ring go into the outer
    // loop they lie in.
    const CPolygonGrid grid(options.decimals, largest);
    std::vector<CEngineRing> holes;
    std::vector<int> group;
    for (size_t r = 1; r < clean.size(); r++)
        if (groups[r - 1] != -2) {
            holes.push_back({clean[r].data(), clean[r].size() / 2});
            group.push_back(groups[r - 1]);
        }
    // What the engine leaves invalid (its settling could not settle, or it
    // failed) goes the other route; what that leaves invalid is no parts.
    CEnginePolygons made;
    const CEngineRing aroundRing{hole.data(), hole.size() / 2};
    if (RegionLessHoles({clean[0].data(), clean[0].size() / 2}, holes, group, grid, threads, made) &&
        (!cut || CutToRing(made, &aroundRing, grid))) {
        Put(made, options.orient, out);
        if (PartsValid(out, threads))
            return out;
    }
    out = CRegionRings();
    if (!cut && GeosRepair(clean, grid, made)) {
        Put(made, options.orient, out);
        out.byGeos = true;
        if (PartsValid(out, threads))
            return out;
    }
    out = CRegionRings();
    out.invalid = true;
    return out;
}

void JoinOverlappingParts(CRegionRings &parts, const CRegionRingOptions &options)
{
    if (std::count(parts.outer.begin(), parts.outer.end(), 1) < 2)
        return;
    // Each part turned by its role, outer rings counter-clockwise: the parts
    // wind round what they cover, once for each polygon that covers it.
    CEnginePolygons turned;
    double largest = 0.0;
    for (size_t k = 0; k < parts.starts.size(); k++) {
        const size_t from = static_cast<size_t>(parts.starts[k]);
        const size_t to = k + 1 < parts.starts.size() ? static_cast<size_t>(parts.starts[k + 1]) : parts.xy.size() / 2;
        AddRing(turned, &parts.xy[2 * from], to - from, parts.outer[k] != 0, 1);
    }
    for (double v : parts.xy)
        largest = std::max(largest, std::fabs(v));
    // The outer parts and the vertices on the engine's grid (but each
    // ring's closing one): the same after the join where the polygons lie
    // apart, which then keep their own.
    const CPolygonGrid grid(options.decimals, largest);
    const auto measure = [&grid](const CEnginePolygons &p) {
        std::vector<std::pair<int64_t, int64_t>> vertices;
        for (size_t k = 0; k < p.Parts(); k++)
            for (size_t i = static_cast<size_t>(p.starts[k]); i + 1 < p.End(k); i++)
                vertices.emplace_back(grid.ToGrid(p.xy[2 * i]), grid.ToGrid(p.xy[2 * i + 1]));
        std::sort(vertices.begin(), vertices.end());
        return std::make_pair(std::count(p.outer.begin(), p.outer.end(), 1), vertices);
    };
    const auto before = measure(turned);
    CRegionRings joined;
    if (!CutToRing(turned, nullptr, grid) || measure(turned) == before)
        return;
    Put(turned, options.orient, joined);
    if (PartsValid(joined, options.threads))
        parts = std::move(joined);
}
