// Closed lines treated as polygons: clipping the lines of a list by a
// polygon line (the vectorizer clips the region-of-interest polygons to the
// image frame) and grouping closed lines into polygons with holes for the
// shapefile export.
#ifndef ZEL_VECTORIZE_POLYCHAINLIST_H
#define ZEL_VECTORIZE_POLYCHAINLIST_H

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/WinTypes.h"
#include "vector/ChainList.h"

// --- Clipping by a polygon ---

// Intersects the area the closed line encloses (even-odd: a line crossing
// itself gives its lobes) with the polygon line's and appends the pieces,
// outer rings and holes, to out: width 1, this line's ID, layer, colour and
// pen style. The pieces are made by the polygon engine
// (geometry/PolygonEngine.h). FALSE when the engine fails or memory ran out
// (the pieces made stay in out).
BOOL ClipToPolygon(const CChain &line, const CChain &polygon, CChainList &out);
// Replaces the list's lines by the pieces of its closed lines (tolerance 0)
// clipped by the polygon line; open lines go. The modified flag ends 0.
// FALSE, and the list as it was, when a line could not be clipped.
BOOL ClipToPolygon(CChainList &list, const CChain &polygon);

// --- Polygons with holes ---

// The nesting of rings taken in the order BuildFromChains takes them (by
// area, largest first): parents[i] is the index of the last ring before i of
// the same feature that contains ring i, or i when no ring does. A ring
// contains another when the two share an edge with their insides on one
// side of it and turn opposite ways (as a polygon layer's outer ring and
// its faces), never when their insides lie on either side (neighbours),
// else when more of the other's vertices lie inside it than outside
// (CChain::ContainsChain). Empty when memory runs
// out. Finds the candidates through a grid of the rings' bounds and tests
// containment with an index of each large ring's edges by rows, the rings
// on every usable core; the result is that of testing every earlier ring in
// turn.
std::vector<size_t> FindRingParents(const std::vector<const CChain *> &rings);
// The same by testing every earlier ring in turn, nearest first: the plain
// version the indexed one answers for.
std::vector<size_t> FindRingParentsAllPairs(const std::vector<const CChain *> &rings);

// Gives the closed lines an outline tracing just made (traced) their
// nesting as CChain::m_outline holds it, found by FindRingParents on the
// rings as traced, numbered after every number beside holds. FALSE when
// memory runs out (the lines then hold none).
BOOL NumberTracedOutlines(CChainList &traced, const CChainList &beside);

// An outer ring and its holes; it owns neither.
class CPolyChain {
public:
    explicit CPolyChain(CChain *outer = nullptr) : m_outer(outer) {}
    ~CPolyChain() = default;
    CPolyChain(const CPolyChain &) = delete;
    CPolyChain &operator=(const CPolyChain &) = delete;

    // Holes + 1, or 0 without an outer ring.
    int GetPartCount() const;
    // Vertices of the outer ring and of all holes.
    int GetPointCount() const;
    // Vertices of the first n rings, the outer ring first, then the holes in
    // order; 0 for n <= 0 or without an outer ring.
    int CountPointsInParts(int n) const;

    CChain *m_outer;
    ChainView m_holes;
    // For an island (a polygon in a hole of another of the same feature):
    // that hole, as the polygon round it holds it.
    const CChain *m_inHole = nullptr;
};

class CPolyChainList {
public:
    CPolyChainList() = default;
    ~CPolyChainList() { RemoveAll(); }
    CPolyChainList(const CPolyChainList &) = delete;
    CPolyChainList &operator=(const CPolyChainList &) = delete;

    // Groups the closed lines (more than 2 vertices, tolerance 0) of source
    // into polygons. Rings are taken by area, largest first; each is placed
    // in the smallest ring of the same feature (the same attribute values)
    // that contains it, and rings alternate outer ring and hole
    // with their depth of nesting, so an island inside a hole is a polygon
    // of its own. A ring of another feature is never a hole: neighbours of
    // an imported polygon layer stay whole, each with its values. Nor are
    // the faces of a polygon layer holes of the outer ring the layer holds
    // round them (two or more rings inside it sharing edges with it and
    // one another, along at least half of it): each is a polygon, and the
    // outer ring one only of what they leave of it (none when they fill
    // it). The polygons hold copies of the rings, outer rings turned
    // positive and holes negative; the source lines stay as they were. A
    // ring that runs round a closed stretch of a longer ring of the same
    // feature, vertex for vertex and the same way, is left out
    // (RepeatsLeftOut): the longer ring holds that loop already. A hole
    // an outline tracing made (CChain::m_outline) is a hole of the outer
    // ring it was traced in wherever smoothing moved the two, so long as
    // that ring is there, alone with its number, of the same feature and
    // with bounds that meet the hole's; the region's writer cuts it there.
    // FALSE for an empty source or when memory runs out.
    // Only the lines take accepts, when given.
    BOOL BuildFromChains(const CChainList &source, const std::function<bool(const CChain &)> &take = {});
    // The outer rings of polygon layers left out, filled by their faces.
    int OutlinesLeftOut() const { return m_outlinesLeftOut; }
    // The rings left out because they run round a loop of a longer ring
    // of the same feature, vertex for vertex and the same way (a loop of a
    // traced outline traced again on its own).
    int RepeatsLeftOut() const { return m_repeatsLeftOut; }
    // The polygon whose outer ring was copied from the line; null for a
    // hole, an open line and a line of another list.
    const CPolyChain *PolygonOf(const CChain *sourceLine) const;
    // Every polygon written where the line stands, in order: one for an
    // outer ring grouped by BuildFromChains, the faces a polygon layer's
    // line bounds (AddFace); none for a hole or an open line.
    const std::vector<const CPolyChain *> &PolygonsOf(const CChain *sourceLine) const;
    // Appends a polygon of new rings, each closed (the outer ring, then its
    // holes), with the properties of source and written where source
    // stands; null when memory runs out.
    CPolyChain *AddFace(const CChain &source, std::vector<std::vector<CPointf>> rings);
    // Adds to the count of outer rings left out.
    void CountOutlinesLeftOut(int n) { m_outlinesLeftOut += n; }
    // Appends a polygon with that outer ring (not owned) and no holes; null
    // when memory runs out.
    CPolyChain *AddPolyChain(CChain *outer);

    int GetCount() const { return static_cast<int>(m_polygons.size()); }
    CPolyChain *GetAt(int index) const { return m_polygons.at(static_cast<size_t>(index)).get(); }
    void RemoveAll();

private:
    std::vector<std::unique_ptr<CPolyChain>> m_polygons;
    CChainList m_rings; // the copies the polygons built here refer to
    std::unordered_map<const CChain *, std::vector<const CPolyChain *>> m_bySource;
    int m_outlinesLeftOut = 0;
    int m_repeatsLeftOut = 0;
};

#endif
