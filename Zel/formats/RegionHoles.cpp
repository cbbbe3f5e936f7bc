#include "formats/RegionHoles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <numeric>

#include "geometry/RingPredicates.h"
#include "platform/Workers.h"

namespace {

// So few areas are left to the engine's tests: not worth the grids.
constexpr size_t kFewAreas = 16;

// The rings that bound an area as a hole, and the islands it encloses
// (pieces of the shell): a polygon's own holes, and for polygons touching
// at points the pieces cut off between them. Their outer rings, set as
// holes in a box around them, leave it in one piece when they enclose
// nothing; else the box less the area gives the rings (holes of the piece
// reaching out to the box) and the islands (the other pieces). False when
// the engine fails.
bool Outline(GEOSContextHandle_t h, const GEOSGeometry *area, double grid, std::vector<GeosGeom> &keep,
             std::vector<const GEOSGeometry *> &rings, std::vector<GeosGeom> &islands)
{
    const GeosLibrary &geos = Geos();
    if (geos.GEOSGeomTypeId_r(h, area) == GEOS_POLYGON && geos.GEOSGetNumInteriorRings_r(h, area) == 0) {
        rings.push_back(geos.GEOSGetExteriorRing_r(h, area)); // kept with the area
        return true;
    }
    std::vector<GeosGeom> pieces;
    GeosCollectPolygons(h, area, pieces);
    if (pieces.size() > 1) {
        const GeosBox b = GeosBounds(h, area);
        const GeosGeom box = GeosBoxPolygon(h, b, 1.0 + (b.x1 - b.x0) + (b.y1 - b.y0));
        std::vector<const GEOSGeometry *> outers;
        for (const GeosGeom &piece : pieces)
            outers.push_back(geos.GEOSGetExteriorRing_r(h, piece.get()));
        const GeosGeom apart = box ? GeosPolygonOfRings(h, geos.GEOSGetExteriorRing_r(h, box.get()), outers) : nullptr;
        if (!apart || geos.GEOSisValid_r(h, apart.get()) != 1) {
            keep.push_back(GeosDifference(h, box.get(), area, grid));
            pieces.clear();
            if (keep.back())
                GeosCollectPolygons(h, keep.back().get(), pieces);
            auto out = std::find_if(pieces.begin(), pieces.end(),
                                    [&](const GeosGeom &p) { return GeosBounds(h, p.get()).x0 < b.x0; });
            if (out == pieces.end())
                return false;
            keep.push_back(std::move(*out));
            pieces.erase(out);
            for (int k = 0; k < geos.GEOSGetNumInteriorRings_r(h, keep.back().get()); k++)
                rings.push_back(geos.GEOSGetInteriorRingN_r(h, keep.back().get(), k));
            std::move(pieces.begin(), pieces.end(), std::back_inserter(islands));
            return true;
        }
    }
    for (GeosGeom &piece : pieces) {
        rings.push_back(geos.GEOSGetExteriorRing_r(h, piece.get()));
        for (int k = 0; k < geos.GEOSGetNumInteriorRings_r(h, piece.get()); k++)
            if (!(islands.emplace_back(GeosPolygonOfRings(h, geos.GEOSGetInteriorRingN_r(h, piece.get(), k)))))
                return false;
        keep.push_back(std::move(piece));
    }
    return true;
}

// Calls edge(x0, y0, x1, y1) for every edge of every ring of g.
void EachEdge(GEOSContextHandle_t h, const GEOSGeometry *g,
              const std::function<void(double, double, double, double)> &edge)
{
    GeosEachRing(h, g, [&](const std::vector<double> &xy) {
        for (size_t v = 0; v + 3 < xy.size(); v += 2)
            edge(xy[v], xy[v + 1], xy[v + 2], xy[v + 3]);
    });
}

// The margin by which a box keeps clear of an edge: the grid plus a trifle
// of the shell's scale. Where the cut rounds or snaps, it does so within
// that of an edge.
double Margin(const GeosBox &bounds, double grid)
{
    return grid + 1e-9 * (1.0 + std::max({std::fabs(bounds.x0), std::fabs(bounds.x1), std::fabs(bounds.y0),
                                          std::fabs(bounds.y1)}));
}

// The cells of the grid that the boxes of the edges of shell and of the
// areas across reach, widened by the margin.
std::vector<char> MarkedCells(GEOSContextHandle_t h, const CellGrid &cells, double margin, const GEOSGeometry *shell,
                              const std::vector<const GEOSGeometry *> &across)
{
    std::vector<char> marked(cells.Cells(), 0);
    const auto mark = [&](double x0, double y0, double x1, double y1) {
        const GeosBox edge{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
        cells.EachCell(edge, margin, [&](size_t cell) { return (marked[cell] = 1); });
    };
    EachEdge(h, shell, mark);
    for (const GEOSGeometry *g : across)
        EachEdge(h, g, mark);
    return marked;
}

// For each of boxes, whether it keeps clear of every edge of the shell and
// of the areas across by the margin: the edges' boxes mark the cells of a
// grid over the shell they reach, and a box is clear when it reaches no
// marked cell.
std::vector<char> ClearOf(GEOSContextHandle_t h, const std::vector<GeosBox> &boxes, const GEOSGeometry *shell,
                          const std::vector<const GEOSGeometry *> &across, double grid)
{
    const GeosBox bounds = GeosBounds(h, shell);
    const double margin = Margin(bounds, grid);
    // Cells a few times finer than the edges, so that few boxes share one
    // with an edge.
    size_t edges = static_cast<size_t>(std::max(0, Geos().GEOSGetNumCoordinates_r(h, shell)));
    for (const GEOSGeometry *g : across)
        edges += static_cast<size_t>(std::max(0, Geos().GEOSGetNumCoordinates_r(h, g)));
    const double side = std::sqrt(static_cast<double>(boxes.size() + 4 * edges));
    const CellGrid cells(bounds, static_cast<int>(std::clamp(side, 16.0, 1024.0)));
    if (!cells.Usable())
        return std::vector<char>(boxes.size(), 0);
    const std::vector<char> marked = MarkedCells(h, cells, margin, shell, across);
    std::vector<char> clear(boxes.size(), 1);
    for (size_t i = 0; i < boxes.size(); i++)
        cells.EachCell(boxes[i], margin, [&](size_t cell) { return (clear[i] = !marked[cell]); });
    return clear;
}

} // namespace

CShellInside::CShellInside(GEOSContextHandle_t h, const GEOSGeometry *shell, double grid, size_t areas)
    : m_shell(shell), m_inside(GeosRingArea(h, shell)), m_cells(GeosBounds(h, shell), 1)
{
    const size_t edges = m_inside.Edges();
    // Cells a few times finer than the edges, so that few areas share one
    // with an edge.
    const double side = std::sqrt(static_cast<double>(areas + 4 * edges));
    m_cells = CellGrid(GeosBounds(h, shell), static_cast<int>(std::clamp(side, 16.0, 1024.0)));
    m_margin = Margin(GeosBounds(h, shell), grid);
    if (areas >= kFewAreas && m_cells.Usable())
        m_marked = MarkedCells(h, m_cells, m_margin, shell, {});
}

bool CShellInside::ClearInside(const GeosBox &box) const
{
    if (m_marked.empty() || !m_inside.Finite())
        return false;
    bool clear = true;
    m_cells.EachCell(box, m_margin, [&](size_t cell) { return (clear = !m_marked[cell]); });
    // A box clear of the edges lies wholly inside the shell or wholly out.
    return clear && m_inside.Inside(box.x0, box.y0);
}

std::vector<char> CShellInside::ClearInside(GEOSContextHandle_t h,
                                            const std::vector<const GEOSGeometry *> &areas) const
{
    std::vector<char> clear(areas.size(), 0);
    for (size_t i = 0; i < areas.size(); i++)
        clear[i] = ClearInside(GeosBounds(h, areas[i]));
    return clear;
}

std::vector<char> CShellInside::Held(const std::vector<const GEOSGeometry *> &areas, int threads) const
{
    std::vector<char> held(areas.size(), 0), engine(areas.size(), 0);
    ForEachPiece(static_cast<int64_t>(areas.size()), threads, [&](int64_t i) {
        const GEOSContextHandle_t own = GeosContext();
        if (!own) {
            engine[i] = 1;
            return;
        }
        if (ClearInside(GeosBounds(own, areas[i]))) {
            held[i] = 1;
            return;
        }
        const CRingArea area = GeosRingArea(own, areas[i]);
        if (area.Finite() && m_inside.Finite())
            held[i] = HoldsProperly(m_inside, area);
        else
            engine[i] = 1;
    });
    std::vector<size_t> left;
    std::vector<const GEOSGeometry *> tested;
    for (size_t i = 0; i < areas.size(); i++)
        if (engine[i]) {
            left.push_back(i);
            tested.push_back(areas[i]);
        }
    if (tested.empty())
        return held;
    const std::vector<char> engineHeld = GeosHeldProperly(GeosContext(), m_shell, tested, threads);
    if (engineHeld.size() != tested.size())
        return {};
    for (size_t k = 0; k < left.size(); k++)
        held[left[k]] = engineHeld[k];
    return held;
}

namespace {

constexpr size_t kNoPiece = SIZE_MAX;

// For each of the candidates (areas, each tested), whether the piece holds
// it properly, by the exact tests on their edges (edges[i] holds area i's,
// taken from it where empty), the engine's where a coordinate is not
// finite. Empty when the engine fails.
std::vector<char> HeldByPiece(GEOSContextHandle_t h, const GEOSGeometry *piece, const std::vector<size_t> &candidates,
                              const std::vector<const GEOSGeometry *> &tested, std::vector<CRingArea> &edges,
                              int threads)
{
    const CRingArea container = GeosRingArea(h, piece);
    bool exact = container.Finite();
    for (size_t c = 0; c < candidates.size(); c++) {
        CRingArea &area = edges[candidates[c]];
        if (area.Empty())
            area = GeosRingArea(h, tested[c]);
        exact = exact && area.Finite();
    }
    if (!exact)
        return GeosHeldProperly(h, piece, tested, threads);
    std::vector<char> held(candidates.size(), 0);
    ForEachPiece(static_cast<int64_t>(candidates.size()), candidates.size() < 64 ? 1 : threads,
                 [&](int64_t c) { held[c] = HoldsProperly(container, edges[candidates[c]]); });
    return held;
}
constexpr double kMostCells = 256; // along a side of the grid of pieces' boxes

// For each area (by its box), the one piece of the shell (polygons[0] to
// [pieces - 1]) whose box holds it, where the area keeps clear of every
// edge (ClearOf); kNoPiece for the others. The pieces' boxes are counted
// on a grid of cells over the shell: where one cell of the area's is
// covered by a single piece's box, that is the only piece to look at.
std::vector<size_t> PieceOfClearAreas(GEOSContextHandle_t h, const std::vector<GeosBox> &boxes,
                                      const GEOSGeometry *shell, const std::vector<const GEOSGeometry *> &across,
                                      double grid, const std::vector<GeosGeom> &polygons, size_t pieces)
{
    std::vector<size_t> piece(boxes.size(), kNoPiece);
    if (boxes.size() < kFewAreas || pieces == 0)
        return piece; // a few tests cost less than the grids
    const double side = std::sqrt(static_cast<double>(boxes.size() + pieces));
    const CellGrid cells(GeosBounds(h, shell), static_cast<int>(std::clamp(side, 16.0, kMostCells)));
    if (!cells.Usable())
        return piece;
    std::vector<uint32_t> covering(cells.Cells(), 0);
    std::vector<size_t> last(covering.size(), kNoPiece);
    std::vector<GeosBox> pieceBoxes;
    for (size_t k = 0; k < pieces; k++) {
        pieceBoxes.push_back(GeosBounds(h, polygons[k].get()));
        cells.EachCell(pieceBoxes.back(), 0.0, [&](size_t cell) {
            covering[cell]++;
            last[cell] = k;
            return true;
        });
    }
    const std::vector<char> clear = ClearOf(h, boxes, shell, across, grid);
    for (size_t i = 0; i < boxes.size(); i++) {
        const size_t cell = cells.CellOf(boxes[i].x0, boxes[i].y0);
        if (clear[i] && covering[cell] == 1 && pieceBoxes[last[cell]].Holds(boxes[i]))
            piece[i] = last[cell];
    }
    return piece;
}

} // namespace

bool PlaceHoles(GEOSContextHandle_t h, const GEOSGeometry *shell, const std::vector<const GEOSGeometry *> &across,
                const std::vector<GeosGeom> &areas, double grid, int threads, std::vector<GeosGeom> &keep,
                std::vector<CRegionPart> &parts, GeosGeom &cut)
{
    const GeosLibrary &geos = Geos();
    const size_t n = areas.size();
    std::vector<std::vector<const GEOSGeometry *>> rings(n);
    std::vector<std::vector<GeosGeom>> kept(n), islands(n);
    std::vector<GeosBox> boxes(n);
    std::vector<size_t> byLeft(n);
    std::vector<char> outlined(n, 0);
    // The cut made on a thread beside the areas' outlines.
    GeosEach(n + 1, threads, [&](GEOSContextHandle_t own, size_t j) {
        if (j == 0) {
            if (!across.empty() && !cut)
                cut = GeosDifference(own, shell, GeosCollection(own, GEOS_MULTIPOLYGON, across).get(), grid);
            return nullptr;
        }
        const size_t i = j - 1;
        boxes[i] = GeosBounds(own, areas[i].get());
        byLeft[i] = i;
        outlined[i] = Outline(own, areas[i].get(), grid, kept[i], rings[i], islands[i]);
        return nullptr;
    });
    if (!across.empty() && !cut)
        return false;
    std::vector<GeosGeom> polygons;
    GeosCollectPolygons(h, across.empty() ? shell : cut.get(), polygons);
    const size_t pieces = polygons.size(); // of the shell, before the islands
    for (size_t i = 0; i < n; i++) {
        if (!outlined[i])
            return false;
        std::move(kept[i].begin(), kept[i].end(), std::back_inserter(keep));
        std::move(islands[i].begin(), islands[i].end(), std::back_inserter(polygons));
    }
    std::sort(byLeft.begin(), byLeft.end(), [&boxes](size_t a, size_t b) { return boxes[a].x0 < boxes[b].x0; });
    std::vector<size_t> order(polygons.size()), where(areas.size(), polygons.size());
    std::vector<double> size(polygons.size(), 0.0);
    std::iota(order.begin(), order.end(), size_t{0});
    ForEachPiece(static_cast<int64_t>(polygons.size()), threads,
                 [&](int64_t k) { geos.GEOSArea_r(GeosContext(), polygons[k].get(), &size[k]); });
    std::sort(order.begin(), order.end(), [&size](size_t a, size_t b) { return size[a] < size[b]; });
    // The areas are held properly by the shell. One whose box keeps clear of
    // the edges of the shell and of the areas cut out (by more than the
    // cut's rounding) lies inside one piece of the cut, away from its edges:
    // the cut moved no edge near it. Where that piece is the only one whose
    // box holds the area's, it holds the area properly, untested; an island
    // round the area, smaller, has had its turn by then.
    const std::vector<size_t> inPiece = PieceOfClearAreas(h, boxes, shell, across, grid, polygons, pieces);
    std::vector<CRingArea> edges(n); // of the areas tested, once taken
    for (size_t k : order) {
        const GeosBox box = GeosBounds(h, polygons[k].get());
        std::vector<size_t> candidates;
        std::vector<const GEOSGeometry *> tested;
        auto i = std::lower_bound(byLeft.begin(), byLeft.end(), box.x0,
                                  [&boxes](size_t a, double x) { return boxes[a].x0 < x; });
        for (; i != byLeft.end() && boxes[*i].x0 <= box.x1; ++i)
            if (where[*i] == polygons.size() && box.Holds(boxes[*i])) {
                if (inPiece[*i] == k) {
                    where[*i] = k;
                    continue;
                }
                candidates.push_back(*i);
                tested.push_back(areas[*i].get());
            }
        if (candidates.empty())
            continue;
        const std::vector<char> held = HeldByPiece(h, polygons[k].get(), candidates, tested, edges, threads);
        if (held.size() != candidates.size())
            return false;
        for (size_t c = 0; c < candidates.size(); c++)
            if (held[c])
                where[candidates[c]] = k;
    }
    parts.resize(polygons.size());
    for (size_t i = 0; i < areas.size(); i++) {
        if (where[i] == polygons.size())
            return false;
        parts[where[i]].holes.insert(parts[where[i]].holes.end(), rings[i].begin(), rings[i].end());
    }
    for (size_t k = 0; k < polygons.size(); k++)
        parts[k].polygon = std::move(polygons[k]);
    return true;
}

