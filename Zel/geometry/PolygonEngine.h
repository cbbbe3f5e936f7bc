// The one engine for overlay, clipping and repair of polygons: the
// polygon-clipping library's sweep over integer coordinates. Doubles go onto
// a grid of integers and come back from it exactly, so that the polygons
// made are valid in the very numbers a file holds: the grid of a text
// format's decimals, or a binary grid fine enough that only a coordinate
// far below the largest one's last bits moves (2^-52 of the largest). Where
// edges cross, the engine puts the crossing on that grid. Its result is
// simple polygons, each outer loop with its holes, loops meeting at points
// only.
#ifndef ZEL_GEOMETRY_POLYGONENGINE_H
#define ZEL_GEOMETRY_POLYGONENGINE_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

// The grid of integers the engine works on.
class CPolygonGrid {
public:
    // decimals >= 0: the grid of a text of so many decimals, which gives
    // each value back as the text does; otherwise (or where that grid would
    // not hold the largest coordinate) a binary grid made for it.
    CPolygonGrid(int decimals, double largest);
    int64_t ToGrid(double v) const;
    double FromGrid(int64_t i) const;
    // Whether this is the grid of a text's decimals.
    bool Text() const { return m_decimals >= 0; }
    // The distance between neighbours on the grid.
    double Step() const { return Text() ? 1.0 / m_scale : std::ldexp(1.0, -m_binary); }
    // The binary grid for the same coordinates, which the overlay runs on
    // before its result goes onto a text's grid.
    CPolygonGrid Fine() const;

private:
    int m_decimals = -1;  // the text grid's decimals, or -1 for binary
    int m_binary = 0;     // a binary grid's 2^m_binary steps per unit
    double m_scale = 1.0; // a text grid's steps per unit
};

// A closed ring: x, y pairs, its first vertex repeated at its end.
struct CEngineRing {
    const double *xy = nullptr;
    size_t vertices = 0;
};

enum class PolygonFill {
    EvenOdd, // inside where a ray crosses the rings an odd number of times
    NonZero, // inside wherever they wind round a point, either way
};

// Polygons: each outer loop (counter-clockwise, y up) followed by its holes
// (clockwise); part i runs from starts[i] to the next start, its first
// vertex repeated at its end.
struct CEnginePolygons {
    std::vector<int32_t> starts;
    std::vector<double> xy;
    std::vector<char> outer;
    size_t Parts() const { return starts.size(); }
    size_t End(size_t k) const { return k + 1 < starts.size() ? static_cast<size_t>(starts[k + 1]) : xy.size() / 2; }
};

// The area the outer ring bounds less the areas the holes bound, every ring
// on its own by the non-zero rule, with the holes sorted beforehand by what
// they meet: group[k] of holes[k] is 0 where the hole meets the outer ring
// or is not simple, the same number above 0 for holes that meet one another
// (or lie one inside another) and nothing else, and -1 for a simple hole
// that meets no ring and lies inside the outer ring and inside no other
// hole, which goes into the outer loop it lies in as it stands. The groups
// are made on up to threads threads, with the same result on any number.
// False when the engine fails.
bool RegionLessHoles(const CEngineRing &outer, const std::vector<CEngineRing> &holes, const std::vector<int> &group,
                     const CPolygonGrid &grid, int threads, CEnginePolygons &out);

// The region cut to the area the ring bounds: what of it lies inside;
// without a ring, its parts joined (the area any of them covers). The
// region's parts and the ring are read by the fill rule: by the non-zero
// rule the region's outer loops (counter-clockwise) and holes (the other
// way) wind round it, and a ring crossing itself keeps every lobe; by the
// even-odd rule such a ring gives its lobes apart. Parts of fewer than four
// vertices or with a coordinate that is not finite are left out. False
// when the engine fails (memory, a coordinate off the grid).
bool CutToRing(CEnginePolygons &region, const CEngineRing *within, const CPolygonGrid &grid,
               PolygonFill fill = PolygonFill::NonZero);

#endif
