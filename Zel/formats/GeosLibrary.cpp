/*
 * Wraps the GEOS geometry library, loaded at run time, for work on polygons that may be spread
 * over threads. Calls go through the function table of Geos() with a context handle, and
 * GeosContext() gives each thread its own. Results travel as GeosGeom owners that free themselves
 * on whatever thread drops them, while raw pointers passed in stay the caller's. Small helpers
 * build, copy, flatten and repair polygons; on top of them GeosMeetingGroups and GeosHeldProperly
 * test many geometries in parallel. Failures come back as null or an empty vector, so callers must
 * check for these.
 */
#include "formats/GeosLibrary.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "geometry/RingPredicates.h"
#include "platform/Workers.h"

namespace {

// Atomic because Geos() reads it from worker threads while another thread may set it.
std::atomic<bool> g_pretendMissing{false};

} // namespace

// The library is loaded once, at the first call, even while it is pretended missing. The empty
// table stands in for it then, so a function pointer such as GEOS_init_r has to be tested before
// the first use of GEOS.
const GeosLibrary &Geos()
{
    static const GeosLibrary library = ZEL_LOAD_LIBRARY(GeosLibrary, ZEL_GEOS_FUNCTIONS, ZEL_GEOS_SONAME);
    static const GeosLibrary none;
    return g_pretendMissing ? none : library;
}

const char *GeosFileName()
{
    return ZEL_GEOS_SONAME;
}

void PretendGeosMissing(bool missing)
{
    g_pretendMissing = missing;
}

namespace {

// Finds the representative of i's group, the entry that points to itself, and shortens the path on
// the way by pointing entries at their grandparents. With 3->2->1->0, a call for 3 sets group[3]
// to 1, steps to 1 and returns 0. It changes group even though it looks like a query, so threads
// must not share it.
size_t GroupRoot(std::vector<size_t> &group, size_t i)
{
    while (group[i] != i)
        i = group[i] = group[group[i]];
    return i;
}

// GEOS reports a failed operation by its result (null, or 2 for a
// predicate); its texts would only reach a console nobody reads.
void QuietGeosMessage(const char *, void *) {}

// Owns one GEOS handle for the life of a thread. The handle stays null when the library is missing
// or refuses to start. Copying is barred because two owners would finish the same handle twice.
class CGeosThreadContext {
public:
    CGeosThreadContext()
    {
        if (Geos().GEOS_init_r) {
            m_handle = Geos().GEOS_init_r();
            if (m_handle)
                Geos().GEOSContext_setErrorMessageHandler_r(m_handle, QuietGeosMessage, nullptr);
        }
    }
    ~CGeosThreadContext()
    {
        if (m_handle)
            Geos().GEOS_finish_r(m_handle);
    }
    CGeosThreadContext(const CGeosThreadContext &) = delete;
    CGeosThreadContext &operator=(const CGeosThreadContext &) = delete;

    GEOSContextHandle_t m_handle = nullptr;
};

} // namespace

// The handle is made at a thread's first call and must be used on that thread alone; work handed
// to another thread asks for its own. Null means that GEOS cannot be used.
GEOSContextHandle_t GeosContext()
{
    thread_local CGeosThreadContext context;
    return context.m_handle;
}

// Runs make for each index and keeps the results in index order, whatever thread made them. The
// vector has its full size beforehand and each index writes its own slot, so no lock is needed. A
// slot stays null when its thread has no context.
std::vector<GeosGeom> GeosEach(size_t count, int threads,
                               const std::function<GeosGeom(GEOSContextHandle_t own, size_t i)> &make)
{
    std::vector<GeosGeom> made(count);
    ForEachPiece(static_cast<int64_t>(count), threads, [&](int64_t i) {
        if (const GEOSContextHandle_t own = GeosContext())
            made[static_cast<size_t>(i)] = make(own, static_cast<size_t>(i));
    });
    return made;
}

// Uses the context of the thread that destroys the geometry, which need not be the one that made
// it; GEOS geometries are not tied to the handle they came from.
void GeosGeomDeleter::operator()(GEOSGeometry *g) const
{
    if (g)
        Geos().GEOSGeom_destroy_r(GeosContext(), g);
}

void GeosPreparedDeleter::operator()(const GEOSPreparedGeometry *g) const
{
    if (g)
        Geos().GEOSPreparedGeom_destroy_r(GeosContext(), g);
}

GeosBox GeosBounds(GEOSContextHandle_t h, const GEOSGeometry *g)
{
    const GeosLibrary &geos = Geos();
    GeosBox b;
    geos.GEOSGeom_getXMin_r(h, g, &b.x0);
    geos.GEOSGeom_getYMin_r(h, g, &b.y0);
    geos.GEOSGeom_getXMax_r(h, g, &b.x1);
    geos.GEOSGeom_getYMax_r(h, g, &b.y1);
    return b;
}

// The bounds are thrown away on purpose: asking for them makes GEOS store the envelope inside the
// geometry. Doing this for the parts and rings too, before the geometry is shared, keeps threads
// that only read it from filling that store at the same time.
void GeosKeepBounds(GEOSContextHandle_t h, const GEOSGeometry *g)
{
    const GeosLibrary &geos = Geos();
    GeosBounds(h, g);
    const int type = geos.GEOSGeomTypeId_r(h, g);
    if (type == GEOS_POLYGON) {
        GeosKeepBounds(h, geos.GEOSGetExteriorRing_r(h, g));
        for (int k = 0; k < geos.GEOSGetNumInteriorRings_r(h, g); k++)
            GeosKeepBounds(h, geos.GEOSGetInteriorRingN_r(h, g, k));
    } else if (type == GEOS_MULTIPOLYGON || type == GEOS_GEOMETRYCOLLECTION) {
        for (int k = 0; k < geos.GEOSGetNumGeometries_r(h, g); k++)
            GeosKeepBounds(h, geos.GEOSGetGeometryN_r(h, g, k));
    }
}

// The margin widens the box on all four sides: (0,0)-(10,5) with margin 1 becomes (-1,-1)-(11,6).
// The first corner is repeated at the end because a GEOS ring must be closed.
GeosGeom GeosBoxPolygon(GEOSContextHandle_t h, const GeosBox &b, double margin)
{
    const double x0 = b.x0 - margin, y0 = b.y0 - margin, x1 = b.x1 + margin, y1 = b.y1 + margin;
    return GeosRingPolygon(h, {x0, y0, x1, y0, x1, y1, x0, y1, x0, y0});
}

// xy holds x and y in turn and must end with its first point again. Ten numbers are five points,
// enough for a rectangle. The result is null when any of the three steps fails.
GeosGeom GeosRingPolygon(GEOSContextHandle_t h, const std::vector<double> &xy)
{
    const GeosLibrary &geos = Geos();
    // The ring takes the sequence over, the polygon the ring, also when it fails.
    GEOSCoordSequence *seq = geos.GEOSCoordSeq_copyFromBuffer_r(h, xy.data(), static_cast<unsigned>(xy.size() / 2), 0, 0);
    GEOSGeometry *ring = seq ? geos.GEOSGeom_createLinearRing_r(h, seq) : nullptr;
    return GeosGeom(ring ? geos.GEOSGeom_createPolygon_r(h, ring, nullptr, 0) : nullptr);
}

// The rings are cloned because a polygon takes ownership of its rings, while outer and holes still
// belong to the caller, often as parts of another geometry.
GeosGeom GeosPolygonOfRings(GEOSContextHandle_t h, const GEOSGeometry *outer, const std::vector<const GEOSGeometry *> &holes)
{
    const GeosLibrary &geos = Geos();
    std::vector<GEOSGeometry *> copies;
    for (const GEOSGeometry *ring : holes)
        copies.push_back(geos.GEOSGeom_clone_r(h, ring));
    GEOSGeometry *shell = geos.GEOSGeom_clone_r(h, outer);
    // No polygon exists yet to own the clones, so if one of them failed, the others are freed here
    // by hand.
    if (!shell || std::find(copies.begin(), copies.end(), nullptr) != copies.end()) {
        for (GEOSGeometry *g : copies)
            if (g)
                geos.GEOSGeom_destroy_r(h, g);
        if (shell)
            geos.GEOSGeom_destroy_r(h, shell);
        return nullptr;
    }
    // The polygon takes the rings over, also when it fails.
    return GeosGeom(geos.GEOSGeom_createPolygon_r(h, shell, copies.data(), static_cast<unsigned>(copies.size())));
}

// The pointers own nothing and hold as long as the geometries in geoms do. Places are kept, so a
// null owner gives a null view.
std::vector<const GEOSGeometry *> GeosViews(const std::vector<GeosGeom> &geoms)
{
    std::vector<const GEOSGeometry *> views;
    views.reserve(geoms.size());
    for (const GeosGeom &g : geoms)
        views.push_back(g.get());
    return views;
}

// Goes down through multipolygons and collections to the polygons and hands each ring's
// coordinates to fn; points and lines are passed over.
void GeosEachRing(GEOSContextHandle_t h, const GEOSGeometry *geom,
                  const std::function<void(const std::vector<double> &xy)> &fn)
{
    const GeosLibrary &geos = Geos();
    const int type = geos.GEOSGeomTypeId_r(h, geom);
    if (type == GEOS_MULTIPOLYGON || type == GEOS_GEOMETRYCOLLECTION) {
        for (int k = 0; k < geos.GEOSGetNumGeometries_r(h, geom); k++)
            GeosEachRing(h, geos.GEOSGetGeometryN_r(h, geom, k), fn);
        return;
    }
    if (type != GEOS_POLYGON)
        return;
    // Index -1 stands for the outer ring, so a polygon with two holes calls fn for -1, 0 and 1,
    // the outer ring first.
    for (int k = -1; k < geos.GEOSGetNumInteriorRings_r(h, geom); k++)
        fn(GeosRingXy(h, k < 0 ? geos.GEOSGetExteriorRing_r(h, geom) : geos.GEOSGetInteriorRingN_r(h, geom, k)));
}

// Counts points, not numbers, and includes the closing point. A null ring or a failed query gives
// 0.
size_t GeosRingSize(GEOSContextHandle_t h, const GEOSGeometry *ring)
{
    const GeosLibrary &geos = Geos();
    const GEOSCoordSequence *seq = ring ? geos.GEOSGeom_getCoordSeq_r(h, ring) : nullptr;
    unsigned int size = 0;
    if (!seq || !geos.GEOSCoordSeq_getSize_r(h, seq, &size))
        return 0;
    return size;
}

// The caller provides room for two doubles per point, that is 2 * GeosRingSize; the size is not
// checked here.
bool GeosRingCopy(GEOSContextHandle_t h, const GEOSGeometry *ring, double *xy)
{
    const GeosLibrary &geos = Geos();
    const GEOSCoordSequence *seq = ring ? geos.GEOSGeom_getCoordSeq_r(h, ring) : nullptr;
    return seq && geos.GEOSCoordSeq_copyToBuffer_r(h, seq, xy, 0, 0);
}

// Outer rings and holes of all the polygons go into one area; Finish comes once, after the last
// ring.
CRingArea GeosRingArea(GEOSContextHandle_t h, const GEOSGeometry *geom)
{
    CRingArea area;
    GeosEachRing(h, geom, [&](const std::vector<double> &xy) { area.AddRing(xy.data(), xy.size() / 2); });
    area.Finish();
    return area;
}

std::vector<double> GeosRingXy(GEOSContextHandle_t h, const GEOSGeometry *ring)
{
    std::vector<double> xy(2 * GeosRingSize(h, ring));
    if (xy.empty() || !GeosRingCopy(h, ring, xy.data()))
        return {};
    return xy;
}

// Appends clones, so the parts outlive geom. Empty polygons are left out, as are those whose
// emptiness test fails. A clone that fails leaves a null entry, which GeosCollection skips.
void GeosCollectPolygons(GEOSContextHandle_t h, const GEOSGeometry *geom, std::vector<GeosGeom> &parts)
{
    const GeosLibrary &geos = Geos();
    const int type = geos.GEOSGeomTypeId_r(h, geom);
    if (type == GEOS_POLYGON) {
        if (geos.GEOSisEmpty_r(h, geom) == 0)
            parts.emplace_back(geos.GEOSGeom_clone_r(h, geom));
    } else if (type == GEOS_MULTIPOLYGON || type == GEOS_GEOMETRYCOLLECTION) {
        const int count = geos.GEOSGetNumGeometries_r(h, geom);
        for (int i = 0; i < count; i++)
            GeosCollectPolygons(h, geos.GEOSGetGeometryN_r(h, geom, i), parts);
    }
}

// Nested input is flattened to its polygons first, so a multipolygon can be built from
// collections; points and lines are lost on the way. Each part is released from its owner before
// the call, since the collection frees it from then on.
GeosGeom GeosCollection(GEOSContextHandle_t h, int type, const std::vector<const GEOSGeometry *> &geoms)
{
    std::vector<GeosGeom> parts;
    for (const GEOSGeometry *g : geoms)
        GeosCollectPolygons(h, g, parts);
    std::vector<GEOSGeometry *> raw;
    for (GeosGeom &part : parts)
        if (part)
            raw.push_back(part.release());
    // The collection takes the parts over, also when it fails.
    return GeosGeom(Geos().GEOSGeom_createCollection_r(h, type, raw.data(), static_cast<unsigned>(raw.size())));
}

// A positive grid has GEOS compute the difference on coordinates rounded to that spacing;
// otherwise full precision is used. A missing operand gives null, not the other operand.
GeosGeom GeosDifference(GEOSContextHandle_t h, const GEOSGeometry *a, const GEOSGeometry *b, double grid)
{
    if (!a || !b)
        return nullptr;
    return GeosGeom(grid > 0.0 ? Geos().GEOSDifferencePrec_r(h, a, b, grid) : Geos().GEOSDifference_r(h, a, b));
}

// Takes g over; with no grid it comes straight back. The cheap way, rounding each coordinate by
// itself, is tried first, but it can make edges cross or fold. The result is kept when it is still
// valid; otherwise the original g, not the rounded copy, goes through the full rounding that
// rebuilds the topology.
GeosGeom GeosOnGrid(GEOSContextHandle_t h, GeosGeom g, double grid)
{
    const GeosLibrary &geos = Geos();
    if (!g || grid <= 0.0)
        return g;
    GeosGeom rounded(geos.GEOSGeom_setPrecision_r(h, g.get(), grid, GEOS_PREC_NO_TOPO));
    if (rounded && geos.GEOSisValid_r(h, rounded.get()) == 1)
        return rounded;
    return GeosGeom(geos.GEOSGeom_setPrecision_r(h, g.get(), grid, 0));
}

namespace {


// Boxes on a grid of cells over all of them, for finding the boxes that
// meet a given one: each box listed in the cells it reaches, or, reaching
// many (or with a grid of no width), among the wide ones looked at every
// time.
class BoxCells {
public:
    // The grid size asked for follows the square root of the box count, held between 1 and 1024:
    // 100 boxes ask for 10. The first pass counts the boxes per cell, the second fills one shared
    // list, so both passes must visit the same cells.
    explicit BoxCells(const std::vector<GeosBox> &boxes)
        : m_boxes(boxes),
          m_grid(Bounds(boxes), static_cast<int>(std::clamp(std::sqrt(static_cast<double>(boxes.size())), 1.0, 1024.0)))
    {
        m_starts.assign(m_grid.Cells() + 1, 0);
        for (int pass = 0; pass < 2; pass++) {
            for (size_t i = 0; i < boxes.size(); i++) {
                if (!m_grid.Usable() || m_grid.CellsReached(boxes[i]) > kWideCells) {
                    if (pass == 0)
                        m_wide.push_back(i);
                    continue;
                }
                m_grid.EachCell(boxes[i], 0.0, [&](size_t cell) {
                    if (pass == 0)
                        m_starts[cell + 1]++;
                    else
                        m_listed[m_fill[cell]++] = i;
                    return true;
                });
            }
            if (pass == 0) {
                // Turns counts into start positions: cells with 2, 0 and 3 boxes give starts 0, 2,
                // 2, 5, so the last cell's boxes stand at 2 to 4. m_fill is a copy that moves on
                // as cells fill, while m_starts stays for the lookups.
                for (size_t k = 1; k < m_starts.size(); k++)
                    m_starts[k] += m_starts[k - 1];
                m_fill.assign(m_starts.begin(), m_starts.end() - 1);
                m_listed.resize(m_starts.back());
            }
        }
    }

    // fn(b) once for every other box b meeting box a; stops when fn returns
    // false.
    template <class Fn>
    void EachMeeting(size_t a, Fn fn) const
    {
        const GeosBox &p = m_boxes[a];
        const auto meets = [&](size_t b) {
            const GeosBox &q = m_boxes[b];
            // Boxes that merely touch along an edge or corner count as meeting, hence <= and not
            // <.
            return b != a && q.x0 <= p.x1 && p.x0 <= q.x1 && q.y0 <= p.y1 && p.y0 <= q.y1;
        };
        for (size_t b : m_wide)
            if (meets(b) && !fn(b))
                return;
        // Without a usable grid all the boxes went into m_wide, so the loop above has already seen
        // them.
        if (!m_grid.Usable())
            return;
        m_grid.EachCell(p, 0.0, [&](size_t cell) {
            for (size_t k = m_starts[cell]; k < m_starts[cell + 1]; k++) {
                // A pair listed in several cells counts in the one holding
                // the lower corner of where the boxes meet.
                const size_t b = m_listed[k];
                const GeosBox &q = m_boxes[b];
                // Boxes (0,0)-(10,10) and (5,5)-(15,15) may share many cells, but just the cell
                // holding (5,5) reports the pair, so fn sees b once.
                if (meets(b) && m_grid.CellOf(std::max(p.x0, q.x0), std::max(p.y0, q.y0)) == cell && !fn(b))
                    return false;
            }
            return true;
        });
    }

private:
    static constexpr size_t kWideCells = 64;

    static GeosBox Bounds(const std::vector<GeosBox> &boxes)
    {
        // Starts from the first box rather than a default one, which could stretch the bounds to a
        // place where no box lies.
        GeosBox all = boxes.empty() ? GeosBox{} : boxes[0];
        for (const GeosBox &b : boxes)
            all = {std::min(all.x0, b.x0), std::min(all.y0, b.y0), std::max(all.x1, b.x1), std::max(all.y1, b.y1)};
        return all;
    }

    // A reference, not a copy: the boxes must outlive this object and stay unchanged, as the cell
    // lists were made from them.
    const std::vector<GeosBox> &m_boxes;
    CellGrid m_grid;
    std::vector<size_t> m_starts, m_fill, m_listed, m_wide;
};

} // namespace

// Puts geometries that meet, directly or through others, into one group. Pairs in which neither is
// fresh are not tested, so the caller must know that those do not need joining. areas is kept
// between calls: an entry that is not empty is reused, so it must belong to the geometry at that
// index. An empty result for nonempty geoms means that GEOS could not do the work.
std::vector<std::vector<size_t>> GeosMeetingGroups(GEOSContextHandle_t, const std::vector<GeosGeom> &geoms,
                                                   const std::vector<char> &fresh, std::vector<CRingArea> &areas,
                                                   std::vector<char> &overlapping, int threads)
{
    const size_t n = geoms.size();
    std::vector<GeosBox> boxes(n);
    std::vector<size_t> group(n), tested;
    areas.resize(n);
    // Each geometry's bounds and edges worked out by the thread that looks
    // at it alone, before any other reads it.
    std::atomic<bool> noContext{false};
    ForEachPiece(static_cast<int64_t>(n), threads, [&](int64_t i) {
        const GEOSContextHandle_t own = GeosContext();
        if (!own) {
            noContext = true;
            return;
        }
        GeosKeepBounds(own, geoms[i].get());
        boxes[i] = GeosBounds(own, geoms[i].get());
        if (areas[i].Empty())
            areas[i] = GeosRingArea(own, geoms[i].get());
    });
    if (noContext)
        return {};
    for (size_t i = 0; i < n; i++) {
        group[i] = i;
        if (fresh[i])
            tested.push_back(i);
    }
    const BoxCells cells(boxes);
    // Each fresh geometry, on a thread, tested against the others whose
    // boxes meet its own (a pair of fresh ones once); the pairs found joined
    // in order.
    std::vector<std::vector<size_t>> meets(tested.size());
    std::vector<char> overlaps(tested.size(), 0);
    std::vector<char> failed(tested.size(), 0);
    ForEachPiece(static_cast<int64_t>(tested.size()), threads, [&](int64_t t) {
        const GEOSContextHandle_t own = GeosContext();
        const size_t a = tested[static_cast<size_t>(t)];
        GeosPrepared prepared;
        cells.EachMeeting(a, [&](size_t b) {
            // A pair of fresh ones is left to the lower index: with 2 and 5 fresh, 2 tests 5 and 5
            // skips 2. One that is not fresh runs no tests of its own, so it is tested here
            // whatever its index.
            if (fresh[b] && b < a)
                return true;
            // Finite areas are compared directly: 0 is no contact, 2 an overlap, and another value
            // a contact without overlap. Other pairs go to GEOS, which answers just whether they
            // meet and so does not mark an overlap.
            if (areas[a].Finite() && areas[b].Finite()) {
                const int contact = AreaContact(areas[a], areas[b]);
                if (contact != 0)
                    meets[static_cast<size_t>(t)].push_back(b);
                if (contact == 2)
                    overlaps[static_cast<size_t>(t)] = 1;
                return true;
            }
            // The preparation is made at the first pair that needs it and reused for the rest of
            // a's pairs; many geometries never need one.
            if (!prepared && !(own && (prepared = GeosPrepared(Geos().GEOSPrepare_r(own, geoms[a].get()))))) {
                failed[static_cast<size_t>(t)] = 1;
                return false;
            }
            // An engine failure (2) counts as meeting: uniting them is safe.
            if (Geos().GEOSPreparedIntersects_r(own, prepared.get(), geoms[b].get()) != 0)
                meets[static_cast<size_t>(t)].push_back(b);
            return true;
        });
    });
    if (std::find(failed.begin(), failed.end(), 1) != failed.end())
        return {};
    // Joined on one thread after all the tests, because GroupRoot rewrites group as it searches.
    for (size_t t = 0; t < tested.size(); t++)
        for (size_t b : meets[t])
            group[GroupRoot(group, tested[t])] = GroupRoot(group, b);
    // The groups in the order of their first members, whatever the order
    // the pairs were joined in.
    std::vector<std::vector<size_t>> members;
    // The value n means no group yet; real group numbers stay below it. With five geometries and
    // the pairs 0-3 and 1-4 joined, the groups come out as {0,3}, {1,4} and {2}.
    std::vector<size_t> slot(n, n);
    for (size_t i = 0; i < n; i++) {
        size_t &at = slot[GroupRoot(group, i)];
        if (at == n) {
            at = members.size();
            members.emplace_back();
        }
        members[at].push_back(i);
    }
    overlapping.assign(members.size(), 0);
    // Waits until the groups have their numbers, since an overlap found for one member marks its
    // whole group.
    for (size_t t = 0; t < tested.size(); t++)
        if (overlaps[t])
            overlapping[slot[GroupRoot(group, tested[t])]] = 1;
    return members;
}

// Tells for each geometry whether it lies wholly inside the container without touching its
// boundary. Each piece prepares the container for itself, with its thread's own context. The
// result is empty when a preparation fails, so its size must be checked before it is indexed.
std::vector<char> GeosHeldProperly(GEOSContextHandle_t h, const GEOSGeometry *container,
                                   const std::vector<const GEOSGeometry *> &geoms, int threads)
{
    // A preparation indexes the container's edges, worth it only for a
    // good many tests a thread.
    constexpr size_t kTestsAThread = 256;
    const size_t n = geoms.size();
    const size_t usable = static_cast<size_t>(threads > 0 ? threads : UsableCores());
    // With 1000 geometries and 8 threads, 1000 / 256 gives 3 pieces, covering 0-332, 333-665 and
    // 666-999. Fewer than 512 stay in one piece.
    const size_t pieces = std::max<size_t>(1, std::min(usable, n / kTestsAThread));
    GeosKeepBounds(h, container);
    // Elements are char and not bool because threads write neighbouring entries at once, and
    // vector<bool> packs several into one byte.
    std::vector<char> held(n, 0), failed(pieces, 0);
    ForEachPiece(static_cast<int64_t>(pieces), static_cast<int>(pieces), [&](int64_t piece) {
        const GEOSContextHandle_t own = GeosContext();
        const GeosPrepared prepared(own ? Geos().GEOSPrepare_r(own, container) : nullptr);
        if (!prepared) {
            failed[static_cast<size_t>(piece)] = 1;
            return;
        }
        const size_t from = n * static_cast<size_t>(piece) / pieces, to = n * static_cast<size_t>(piece + 1) / pieces;
        // Comparing with 1 makes a failed test (2) count as not held.
        for (size_t i = from; i < to; i++)
            held[i] = Geos().GEOSPreparedContainsProperly_r(own, prepared.get(), geoms[i]) == 1;
    });
    if (std::find(failed.begin(), failed.end(), 1) != failed.end())
        return {};
    return held;
}

// Rebuilds an invalid polygon from its rings and drops parts that collapse to lines or points. If
// the result is still not valid, a positive fine has it rounded to that grid with its topology
// rebuilt; without one it is returned as it is.
GeosGeom GeosMakeValid(GEOSContextHandle_t h, const GEOSGeometry *g, double fine)
{
    const GeosLibrary &geos = Geos();
    GEOSMakeValidParams *params = geos.GEOSMakeValidParams_create_r(h);
    if (!params)
        return nullptr;
    geos.GEOSMakeValidParams_setMethod_r(h, params, GEOS_MAKE_VALID_STRUCTURE);
    geos.GEOSMakeValidParams_setKeepCollapsed_r(h, params, 0);
    GeosGeom fixed(geos.GEOSMakeValidWithParams_r(h, g, params));
    geos.GEOSMakeValidParams_destroy_r(h, params);
    if (!fixed || fine <= 0.0 || geos.GEOSisValid_r(h, fixed.get()) == 1)
        return fixed;
    return GeosGeom(geos.GEOSGeom_setPrecision_r(h, fixed.get(), fine, 0));
}
