/*
 * Makes the hole rings of a region into valid areas and merges those that meet, round after round,
 * until a grouping finds nothing to merge. Begin builds and groups the areas, Unite merges chosen
 * groups of the current round, and Finish merges the rest and groups the results again. A group's
 * index in one round is its area's index in the next. Begin must come first, and Finish gives the
 * areas away.
 */
#include "formats/RegionHoleUnion.h"

#include <algorithm>

GeosGeom RingArea(GEOSContextHandle_t h, const std::vector<double> &xy, double grid, double fine, char &repaired)
{
    GeosGeom polygon = GeosRingPolygon(h, xy);
    // A ring is valid as a polygon exactly when it is simple (the rings
    // here have no vertex repeated in a row).
    repaired = polygon && !IsSimpleRing(xy.data(), xy.size() / 2);
    // A null polygon leaves here too, with repaired 0, so the caller must test the pointer.
    if (!repaired)
        return polygon;
    return GeosOnGrid(h, GeosMakeValid(h, polygon.get(), grid > 0.0 ? 0.0 : fine), grid);
}

bool CHoleUnion::Begin()
{
    const GeosLibrary &geos = Geos();
    // At least one ring must exist, as the unsigned count less one would wrap; hole r is ring r +
    // 1.
    std::vector<char> repaired(m_rings.size() - 1, 0);
    // The edges of each ring kept as it stands, for the meeting tests.
    m_outlines.resize(m_rings.size() - 1);
    m_areas = GeosEach(m_rings.size() - 1, m_threads, [&](GEOSContextHandle_t own, size_t r) {
        GeosGeom area = RingArea(own, m_rings[r + 1], m_grid, m_fine, repaired[r]);
        if (area && !repaired[r]) {
            m_outlines[r].AddRing(m_rings[r + 1].data(), m_rings[r + 1].size() / 2);
            m_outlines[r].Finish();
        }
        return area;
    });
    m_plain = std::find(repaired.begin(), repaired.end(), 1) == repaired.end();
    if (std::find(m_areas.begin(), m_areas.end(), nullptr) != m_areas.end())
        return false;
    size_t kept = 0;
    for (size_t r = 0; r < m_areas.size(); r++)
        if (geos.GEOSisEmpty_r(m_h, m_areas[r].get()) != 1) {
            m_areas[kept] = std::move(m_areas[r]);
            m_outlines[kept++] = std::move(m_outlines[r]);
        }
    m_areas.resize(kept);
    m_outlines.resize(kept);
    m_fresh.assign(m_areas.size(), 1);
    return Group();
}

bool CHoleUnion::Unite(const std::vector<char> &picked)
{
    const GeosLibrary &geos = Geos();
    const auto take = [&](size_t g) { return !m_done[g] && (picked.empty() || picked[g]); };
    std::vector<GeosGeom> united = GeosEach(m_groups.size(), m_threads, [&](GEOSContextHandle_t own, size_t g) {
        if (!take(g))
            return GeosGeom();
        // A lone area is moved out, which leaves null in m_areas; m_done keeps a later call from
        // taking it again.
        if (m_groups[g].size() == 1)
            return std::move(m_areas[m_groups[g][0]]);
        std::vector<const GEOSGeometry *> these;
        for (size_t i : m_groups[g])
            these.push_back(m_areas[i].get());
        GeosGeom all = GeosCollection(own, GEOS_MULTIPOLYGON, these);
        // Polygons that meet at points only stay as they are.
        if (!all || (!m_overlapping[g] && geos.GEOSisValid_r(own, all.get()) == 1))
            return all;
        // Marks a changed shape for the next round's tests; each thread writes only its own
        // group's element.
        m_fresh[g] = 1;
        return GeosOnGrid(own, GeosGeom(geos.GEOSUnaryUnion_r(own, all.get())), m_grid);
    });
    for (size_t g = 0; g < m_groups.size(); g++)
        if (take(g)) {
            if (!united[g])
                return false;
            m_united[g] = std::move(united[g]);
            m_done[g] = 1;
        }
    return true;
}

bool CHoleUnion::Finish(std::vector<GeosGeom> &areas, bool &plain)
{
    while (true) {
        if (!Unite({}))
            return false;
        std::vector<CRingArea> alone(m_groups.size());
        // A merged group gets an empty outline, since no single ring kept as it stood describes
        // it.
        for (size_t g = 0; g < m_groups.size(); g++)
            if (m_groups[g].size() == 1)
                alone[g] = std::move(m_outlines[m_groups[g][0]]);
        m_outlines = std::move(alone);
        // As many groups as areas means no two met. Five holes with one meeting pair give four
        // groups, so another round runs; four groups of four areas then end it.
        const bool same = m_groups.size() == m_areas.size();
        m_plain = m_plain && same;
        m_areas = std::move(m_united);
        if (same)
            break;
        if (!Group())
            return false;
    }
    areas = std::move(m_areas);
    plain = m_plain;
    return true;
}

bool CHoleUnion::Group()
{
    m_rounds++;
    m_groups = GeosMeetingGroups(m_h, m_areas, m_fresh, m_outlines, m_overlapping, m_threads);
    // No groups is a sound result only when no areas are left; otherwise the grouping failed.
    if (m_groups.empty() && !m_areas.empty())
        return false;
    m_fresh.assign(m_groups.size(), 0);
    m_done.assign(m_groups.size(), 0);
    m_united.clear();
    m_united.resize(m_groups.size());
    return true;
}
