// The insides of a region polygon's holes made valid and united where they
// meet, for the repair of region rings (RegionRings.cpp).
#ifndef ZEL_FORMATS_REGIONHOLEUNION_H
#define ZEL_FORMATS_REGIONHOLEUNION_H

#include <cstddef>
#include <vector>

#include "formats/GeosLibrary.h"
#include "geometry/RingPredicates.h"

// The inside of one ring (x, y pairs, closed), valid: as it stands, or
// repaired keeping its structure (a loop turning back inside a hole is
// left out), its vertices then on the grid (none: in doubles, valid also by
// the engine's check, else noded again on the grid fine). repaired tells
// which. Null when the engine fails.
GeosGeom RingArea(GEOSContextHandle_t h, const std::vector<double> &xy, double grid, double fine, char &repaired);

// The insides of the holes (rings[1] on), each repaired alone, united
// where they meet other than at points, again while a union (its new
// vertices on the grid) meets another; the rings and groups each on a
// thread. The groups of the first round can be united a few first.
class CHoleUnion {
public:
    CHoleUnion(GEOSContextHandle_t h, const std::vector<std::vector<double>> &rings, double grid, double fine,
               int threads)
        : m_h(h), m_rings(rings), m_grid(grid), m_fine(fine), m_threads(threads)
    {
    }

    // Each hole's inside, repaired alone, and the groups of those that
    // meet. False when the engine fails.
    bool Begin();

    // The holes' areas as the groups found are made of them.
    const std::vector<GeosGeom> &Areas() const { return m_areas; }
    const std::vector<std::vector<size_t>> &Groups() const { return m_groups; }

    // Unites the groups picked (every one where picked is empty) that are
    // not yet; each one's area then in United. False when the engine fails.
    bool Unite(const std::vector<char> &picked);
    const GEOSGeometry *United(size_t g) const { return m_united[g].get(); }

    // Unites the groups not yet united, then again while a union meets
    // another; the areas in areas. plain stays true while nothing was
    // repaired or united. False when the engine fails.
    bool Finish(std::vector<GeosGeom> &areas, bool &plain);
    // Whether a round after the first united anything.
    bool UnitedAgain() const { return m_rounds > 2; }

private:
    // The groups of the areas that meet, each pair with a fresh member
    // looked at; none united yet.
    bool Group();

    GEOSContextHandle_t m_h;
    const std::vector<std::vector<double>> &m_rings;
    double m_grid, m_fine;
    int m_threads;
    std::vector<GeosGeom> m_areas, m_united;
    std::vector<CRingArea> m_outlines;
    std::vector<std::vector<size_t>> m_groups;
    std::vector<char> m_fresh, m_overlapping, m_done;
    bool m_plain = true;
    int m_rounds = 0; // of grouping
};

#endif
