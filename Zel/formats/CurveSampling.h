// Curves of imported drawings as polylines: arcs, circles and ellipses are
// cut into chords that stay within a tenth of a pixel of the true curve, or
// within a tenth of a pixel of the drawing fitted to the screen when that is
// coarser (a curve as wide as the drawing then takes a few hundred chords,
// however many units it spans).
// The readers of every vector format sample their curves here, so that one
// file read as DXF or as MIF gives the same vertices.
#ifndef ZEL_FORMATS_CURVESAMPLING_H
#define ZEL_FORMATS_CURVESAMPLING_H

#include <vector>

#include "formats/ImportSupport.h"
#include "georef/ExportMapping.h"

// No curve is cut into more chords than this, whatever its size.
constexpr int kMaxCurveChords = 4096;

// The largest distance allowed between a chord and its curve, in the
// file's units: a tenth of a pixel, which is a tenth of a unit when the
// file is read in pixels, else of the pixel the mapping makes of a unit.
double ImportChordTolerance(const CExportMapping &toImage);
// The tolerance of a drawing extent units across (its larger side, in the
// file's units): the larger of the pixel tolerance and a tenth of a pixel
// of the drawing scaled to the import's display size.
double ImportChordTolerance(const CExportMapping &toImage, double extent);

// The box of the positions a reader saw, in the file's units.
struct CImportExtent {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool any = false;
    void Add(double x, double y);
    // A circle or ellipse of radius r around the point.
    void Add(double x, double y, double r);
    // The larger side; 0 when nothing was added.
    double Size() const;
};

// Appends the points of an elliptical arc as x, y pairs, its first point
// included: centre (cx, cy), the end of the major axis (mx, my) relative
// to the centre, the minor axis as ratio (0 to 1) times the major, from parameter
// angle a0 (radians, 0 at the major axis) through the signed sweep, the
// minor axis a quarter turn anticlockwise from the major. As many chords
// as keep each within tol of the curve, at least 1 and at most
// kMaxCurveChords. Nothing for a degenerate or non-finite curve, and
// nothing when the budget would not allow the points of xy with the new
// ones (false then); the caller charges the points it keeps.
bool AppendEllipseArc(std::vector<double> &xy, double cx, double cy, double mx, double my, double ratio, double a0,
                      double sweep, double tol, CImportBudget &budget);
// The same for an ellipse whose axes lie along x and y, half-axes rx and
// ry, the angle a0 measured from +x towards +y: the point at angle t is
// (cx + rx cos t, cy + ry sin t).
bool AppendAxisEllipseArc(std::vector<double> &xy, double cx, double cy, double rx, double ry, double a0,
                          double sweep, double tol, CImportBudget &budget);

#endif
