// The mappings the readers of mapped files are fuzzed through: bilinear
// transform records and the triangulation of four control points.
#ifndef ZEL_FUZZ_FUZZMAPPINGS_H
#define ZEL_FUZZ_FUZZMAPPINGS_H

#include "georef/ControlPt.h"
#include "georef/Triangle.h"

namespace fuzzsupport {

inline const double kFuzzXCoef[4] = {2.0, 0.5, 0.01, 100.0};
inline const double kFuzzYCoef[4] = {-0.5, 1.5, 0.02, 50.0};

// Four control points over 0..100 in both axes, triangulated inverse.
inline void TriangulateFuzzControlPoints(CTriangleList &triangles)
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

} // namespace fuzzsupport

#endif
