#include "formats/RegionFaces.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "geometry/GeosLibrary.h"
#include "platform/UiServices.h"
#include "formats/RegionBatch.h"

namespace {

// A ring's bounds and area, by which a face finds the line that runs round
// it whichever vertex the line starts at and whichever way it turns.
struct RingKey {
    std::array<float, 4> box;
    double area;
};

RingKey KeyOf(const std::vector<CPointf> &points)
{
    RingKey key{{points[0].x, points[0].y, points[0].x, points[0].y}, 0.0};
    for (size_t i = 0; i + 1 < points.size(); i++) {
        const CPointf &a = points[i], &b = points[i + 1];
        key.box = {std::min(key.box[0], b.x), std::min(key.box[1], b.y), std::max(key.box[2], b.x),
                   std::max(key.box[3], b.y)};
        key.area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    key.area = std::fabs(key.area) / 2;
    return key;
}

std::vector<CPointf> RingPoints(GEOSContextHandle_t h, const GEOSGeometry *ring)
{
    const std::vector<double> xy = GeosRingXy(h, ring);
    std::vector<CPointf> points;
    for (size_t i = 0; i + 1 < xy.size(); i += 2)
        points.push_back(CPointf{static_cast<float>(xy[i]), static_cast<float>(xy[i + 1])});
    return points;
}

// Asks GEOS, at its loops, to end what the face pass runs on this thread
// when the person or the run's time budget stops the export.
thread_local bool t_facePass = false;
void StopFacePassIfAsked()
{
    if (t_facePass && Ui().ProgressCancelled())
        Geos().GEOS_interruptRequest();
}

// The bounded faces of the graph of one feature's closed lines, each an
// outer ring and its holes; false when the engine fails.
bool FacesOf(const std::vector<std::vector<double>> &lines, std::vector<std::vector<std::vector<CPointf>>> &faces)
{
    const GeosLibrary &geos = Geos();
    const GEOSContextHandle_t h = GeosContext();
    if (!h)
        return false;
    std::vector<GEOSGeometry *> strings;
    for (const std::vector<double> &xy : lines) {
        GEOSCoordSequence *seq =
            geos.GEOSCoordSeq_copyFromBuffer_r(h, xy.data(), static_cast<unsigned>(xy.size() / 2), 0, 0);
        GEOSGeometry *string = seq ? geos.GEOSGeom_createLineString_r(h, seq) : nullptr;
        if (!string) {
            for (GEOSGeometry *g : strings)
                geos.GEOSGeom_destroy_r(h, g);
            return false;
        }
        strings.push_back(string);
    }
    // The collection takes the strings over, also when it fails.
    const GeosGeom all(geos.GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, strings.data(),
                                                        static_cast<unsigned>(strings.size())));
    // Noded and each stretch of edge once, as the faces are walked.
    const GeosGeom edges(all ? geos.GEOSUnaryUnion_r(h, all.get()) : nullptr);
    if (!edges)
        return false;
    const GEOSGeometry *input = edges.get();
    const GeosGeom found(geos.GEOSPolygonize_r(h, &input, 1));
    if (!found)
        return false;
    std::vector<GeosGeom> polygons;
    GeosCollectPolygons(h, found.get(), polygons);
    for (const GeosGeom &polygon : polygons) {
        std::vector<std::vector<CPointf>> rings;
        rings.push_back(RingPoints(h, geos.GEOSGetExteriorRing_r(h, polygon.get())));
        const int holes = geos.GEOSGetNumInteriorRings_r(h, polygon.get());
        for (int i = 0; i < holes; i++)
            rings.push_back(RingPoints(h, geos.GEOSGetInteriorRingN_r(h, polygon.get(), i)));
        for (const std::vector<CPointf> &ring : rings)
            if (ring.size() < 4)
                return false;
        faces.push_back(std::move(rings));
    }
    return true;
}

// The faces of the polygon layer's closed lines, all one graph.
RegionsEnd AddLayerFaces(const CChainList &list, CPolyChainList &polygons)
{
    std::vector<const CChain *> lines;
    for (const CChain *line : list)
        if (line && line->GetCount() > 2 && line->IsClosed(0) && line->m_polygonEdge)
            lines.push_back(line);
    std::vector<std::vector<double>> xy;
    for (const CChain *line : lines) {
        std::vector<double> &ring = xy.emplace_back();
        for (const CPointf &p : line->Points())
            ring.insert(ring.end(), {p.x, p.y});
    }
    // Lines that cross too often for their faces to be had in the memory a
    // repair may use go out as rings, which the export then refuses with
    // its reason.
    if (RegionCrossings(xy, RegionCrossingLimit()) > RegionCrossingLimit())
        return polygons.BuildFromChains(list, [](const CChain &l) { return l.m_polygonEdge; }) ? RegionsEnd::Done
                                                                                               : RegionsEnd::Failed;
    std::vector<std::vector<std::vector<CPointf>>> faces;
    if (lines.empty())
        return RegionsEnd::Done;
    t_facePass = true;
    GEOSInterruptCallback *const before = Geos().GEOS_interruptRegisterCallback(StopFacePassIfAsked);
    const bool found = FacesOf(xy, faces);
    Geos().GEOS_interruptRegisterCallback(before);
    t_facePass = false;
    if (!found)
        return Ui().ProgressCancelled() ? RegionsEnd::Stopped : RegionsEnd::Failed;
    std::map<std::array<float, 4>, std::vector<std::pair<size_t, double>>> byBox;
    for (size_t i = 0; i < lines.size(); i++) {
        const RingKey key = KeyOf(lines[i]->Points());
        byBox[key.box].emplace_back(i, key.area);
    }
    // A face goes where the first line that runs round it stands (one whose
    // boundary no line holds whole, where the first line stands); a line
    // that runs round no face bounds a part from the outside.
    std::vector<char> bounds(lines.size(), 0);
    std::vector<std::pair<size_t, size_t>> placed; // (line, face)
    for (size_t f = 0; f < faces.size(); f++) {
        const RingKey key = KeyOf(faces[f][0]);
        size_t at = lines.size();
        const auto same = byBox.find(key.box);
        if (same != byBox.end())
            for (const auto &[i, area] : same->second)
                if (std::fabs(area - key.area) <= 1e-9 * std::max(area, key.area)) {
                    at = std::min(at, i);
                    bounds[i] = 1;
                }
        placed.emplace_back(at == lines.size() ? 0 : at, f);
    }
    std::stable_sort(placed.begin(), placed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[line, f] : placed)
        if (!polygons.AddFace(*lines[line], std::move(faces[f])))
            return RegionsEnd::Failed;
    polygons.CountOutlinesLeftOut(static_cast<int>(std::count(bounds.begin(), bounds.end(), 0)));
    return RegionsEnd::Done;
}

} // namespace

RegionsEnd GroupRegionPolygons(const CChainList &lines, CPolyChainList &polygons)
{
    polygons.RemoveAll();
    try {
        const bool others = lines.IsEmpty() || polygons.BuildFromChains(lines, [](const CChain &l) { return !l.m_polygonEdge; });
        return others ? AddLayerFaces(lines, polygons) : RegionsEnd::Failed;
    } catch (const std::bad_alloc &) {
        return RegionsEnd::Failed;
    }
}
