// The lists and layer table a DXF import test reads into.
#ifndef ZEL_TESTS_FORMATS_DXFIMPORTDOC_H
#define ZEL_TESTS_FORMATS_DXFIMPORTDOC_H

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "formats/DxfReader.h"
#include "formats/VectorFormat.h"
#include "vector/ChainList.h"
#include "vector/Layer.h"
#include "vector/Note.h"
#include "vector/PtList.h"

// The distance from (px, py) to the polyline of x, y pairs.
inline double DistanceToPolyline(double px, double py, const std::vector<double> &xy)
{
    double best = INFINITY;
    for (size_t k = 0; k + 3 < xy.size(); k += 2) {
        const double ax = xy[k], ay = xy[k + 1], dx = xy[k + 2] - ax, dy = xy[k + 3] - ay;
        const double len = dx * dx + dy * dy;
        const double t = len > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len, 0.0, 1.0) : 0.0;
        best = std::min(best, std::hypot(px - ax - t * dx, py - ay - t * dy));
    }
    return best;
}

struct DxfImportDoc {
    CChainList lines;
    CPtList points;
    CNoteList notes;
    CLayerList layers;

    CVectorReadTarget Target()
    {
        CVectorReadTarget t;
        t.lines = &lines;
        t.points = &points;
        t.notes = &notes;
        t.layers = &layers;
        return t;
    }
    // The file read in image pixels through the installed text measure.
    BOOL Read(const std::string &path, CDxfReadCounts *counts)
    {
        CVectorReadTarget target = Target();
        return ReadDxfFile(path, CExportMapping::Image(), target, TextMeasure(), counts);
    }
};

#endif
