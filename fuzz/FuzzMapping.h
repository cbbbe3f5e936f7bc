// The map-to-image mappings the readers of geo-coded files are fuzzed
// through: bilinear records, and the triangulation of four control points.
#ifndef ZEL_FUZZ_FUZZMAPPING_H
#define ZEL_FUZZ_FUZZMAPPING_H

#include "georef/ControlPt.h"
#include "georef/ExportMapping.h"
#include "georef/Triangle.h"

namespace fuzzsupport {

inline const double kXCoef[4] = {2.0, 0.5, 0.01, 100.0};
inline const double kYCoef[4] = {-0.5, 1.5, 0.02, 50.0};

// Control points at the corners of a 100 x 100 map, scaled and shifted.
inline void TriangulateCorners(CTriangleList &triangles)
{
    CControlPtList cps;
    const double src[4][2] = {{0, 0}, {100, 0}, {0, 100}, {100, 100}};
    for (const auto &s : src) {
        CControlPt *cp = cps.AddNew();
        cp->m_sourceX = s[0] * 2 + 7;
        cp->m_sourceY = s[1] * 3 - 5;
        cp->m_targetX = s[0];
        cp->m_targetY = s[1];
    }
    triangles.Triangulate(cps, RECT{0, 0, 100, 100}, TRUE);
}

// The mapping a selector picks: 0 none (pixels), 1 the bilinear records,
// 2 the triangulation, which is built into triangles (they must outlive
// the mapping).
inline CExportMapping PickMapping(int selector, CTriangleList &triangles)
{
    switch (selector % 3) {
    case 1:
        return CExportMapping::Records(kXCoef, kYCoef, 4);
    case 2:
        TriangulateCorners(triangles);
        return CExportMapping::Triangles(&triangles);
    default:
        return CExportMapping::Image();
    }
}

} // namespace fuzzsupport

#endif
