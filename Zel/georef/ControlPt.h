// Control points: each pairs a position on the image (the source, pixel
// coordinates, y downward) with a position on the map (the target, map units
// or degrees). The document's list of them yields the transforms that every
// exporter, importer, warp and tool uses to put pixels on the map and back.
//
// Transform records. A transform crosses the program as two arrays of four
// doubles, x coefficients a and y coefficients b, with a type:
//   type 4 (bilinear): X = a0 x + a1 y + a2 x y + a3 (Y likewise with b);
//   type 3 (affine):   X = a0 x + a1 y + a2 (the fourth element not read).
// An affine transform in the four-term layout is (a0, a1, 0, a2).
#ifndef ZEL_GEOREF_CONTROLPT_H
#define ZEL_GEOREF_CONTROLPT_H

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Archive.h"
#include "platform/DrawContext.h"
#include "platform/WinTypes.h"
#include "geometry/Geometry.h"
#include "platform/OwningList.h"

// Transform types of the records above.
constexpr int kTransformAffine = 3;
constexpr int kTransformBilinear = 4;

class CStatePlaneProjection;

// The view's conversion of an image point (floats) to a client point, no
// rounding: what the drawers need of the view.
using ImageToClientFn = std::function<CPointf(const CPointf &)>;

// X = a0 x + a1 y + a2 x y + a3 for type 4; a0 x + a1 y + a2 for type 3; any
// other type leaves the point unchanged.
void ApplyTransformRecord(const double *xCoef, const double *yCoef, int type, double x, double y, double *outX,
                          double *outY);

class TextFileWriter;

class CControlPt : public CObject {
    DECLARE_SERIAL(CControlPt)

public:
    CControlPt() = default;
    CControlPt(double sourceX, double sourceY, double targetX, double targetY)
        : m_sourceX(sourceX), m_sourceY(sourceY), m_targetX(targetX), m_targetY(targetY) {}
    CControlPt(const CControlPt &) = default;
    CControlPt &operator=(const CControlPt &) = default;
    ~CControlPt() override = default;

    double m_sourceX = 0.0; // image column
    double m_sourceY = 0.0; // image row (downward)
    double m_targetX = 0.0; // map x: easting or longitude
    double m_targetY = 0.0; // map y: northing or latitude

    void CopyFrom(const CControlPt &other) { *this = other; }

    // Four doubles: source x, source y, target x, target y. A short archive
    // raises the archive exception.
    void Serialize(CArchive &ar) override;

    // Distance from p to the source rounded to float (PointDistanceF).
    float DistanceToSource(const CPointf &p) const;
    CPointf SourcePointf() const
    {
        return CPointf(static_cast<float>(m_sourceX), static_cast<float>(m_sourceY));
    }

    // A red circle with a cross at the source, in client coordinates.
    BOOL Draw(DrawContext &dc, const ImageToClientFn &imageToClient) const;

    // One line of a control-point file: source x, source y, target x,
    // target y, any blanks between them, anything after the fourth number
    // ignored. FALSE (the point unchanged) without four finite numbers.
    BOOL ReadLine(const std::string &line);
    // The four numbers separated by one blank: the source with six
    // decimals, the target with targetDecimals; a zero has no sign.
    std::string WriteLine(int targetDecimals = 6) const;
};

// The document's control points, in the owning list every feature list
// uses: removing a point deletes it, unless it moves to another list
// (MoveTo). A const list hands out const points; whoever changes a point
// holds the list itself (the document's edit of it).
class CControlPtList {
public:
    using Points = OwningList<CControlPt>;
    using Iterator = Points::Position;
    using ConstIterator = OwningListIterator<const CControlPt, Points::Container::const_iterator>;

    CControlPtList() = default;
    // Copies of every point in order (copying stops when memory runs out);
    // modified flag 1, no cached fit.
    CControlPtList(const CControlPtList &other);
    CControlPtList &operator=(const CControlPtList &) = delete;
    ~CControlPtList() = default;

    // The last bilinear fit made by FitBilinear or FormatResidual: type 4
    // when it holds a fit, 0 when the last fit failed or none was made.
    double m_cacheX[4] = {0, 0, 0, 0};
    double m_cacheY[4] = {0, 0, 0, 0};
    int m_cacheType = 0;

    int GetCount() const { return m_points.GetCount(); }
    bool IsEmpty() const { return m_points.IsEmpty(); }
    // Null outside 0 .. count - 1. A walk from the head: loops over every
    // point iterate (or take InOrder) instead.
    const CControlPt *GetAt(int index) const;
    CControlPt *GetAt(int index) { return const_cast<CControlPt *>(std::as_const(*this).GetAt(index)); }
    // The points in list order, for reads by index.
    std::vector<const CControlPt *> InOrder() const { return std::vector<const CControlPt *>(begin(), end()); }
    // -1 when the point is not in the list.
    int IndexOf(const CControlPt *pt) const { return m_points.IndexOf(pt); }
    Iterator begin() { return m_points.begin(); }
    Iterator end() { return m_points.end(); }
    ConstIterator begin() const { return ConstIterator(m_points.begin().base()); }
    ConstIterator end() const { return ConstIterator(m_points.end().base()); }

    // Appends a point with all fields 0; null when memory runs out.
    CControlPt *AddNew();
    // Appends a copy; null when memory runs out.
    CControlPt *AddCopy(const CControlPt &pt);
    // Moves pt from this list to the tail of other (an undo record keeps a
    // deleted point so, and gives it back); both lists are marked modified.
    // FALSE when this list does not hold pt. Nothing is allocated: the move
    // cannot fail for want of memory, so a point never belongs to neither.
    BOOL MoveTo(CControlPtList &other, const CControlPt *pt);
    // Removes pt from the list and deletes it.
    void Delete(const CControlPt *pt);
    void RemoveAll();

    // The point whose source is nearest to p (first of equal distances; only
    // distances below 999999 count); null for an empty list. The index form
    // gives the list position, -1 for none.
    const CControlPt *FindNearest(const CPointf &p) const { return GetAt(FindNearestIndex(p)); }
    CControlPt *FindNearest(const CPointf &p) { return GetAt(FindNearestIndex(p)); }
    int FindNearestIndex(const CPointf &p) const;

    // Fits a type-3 or type-4 transform from the sources to the targets of all
    // points (targets to sources with inverse) into 3 or 4 coefficients per
    // axis. FALSE for another type, a missing array, 2 points or fewer, or a
    // singular set of points (collinear ones, for instance); the arrays are
    // then undefined. Three points give the exact affine transform (type 4:
    // in the four-term layout); more give GetTransform's least squares.
    BOOL FitTransform(double *xCoef, double *yCoef, int type, BOOL inverse) const;
    // The exact affine transform through the first three points; FALSE with
    // fewer points or when they lie on one line.
    BOOL FitExactAffine(double xCoef[3], double yCoef[3], BOOL inverse) const;
    // Fits type 4 (not inverse) into the cache; the cached type says whether
    // it worked.
    BOOL FitBilinear();
    // The residual report of pt (fits the cache from all points when the list
    // holds 5 or more).
    void FormatResidual(const CControlPt *pt, std::string &out);

    // --- Image edits ---
    // Subtracts p from every source (a crop whose top-left is p); the count.
    int OffsetSource(POINT p);
    // Mode 1 mirrors rows (y := (bottom - top) - y), any other mode columns.
    void FlipSource(int mode, const RECT &rect);
    // Divides every source by factor (divide TRUE) or multiplies; 0 does nothing.
    void ScaleSource(int factor, BOOL divide);
    // Moves every source with an image rotation by angle degrees from the old
    // image (left, top, right, bottom) into newRect; 0 does nothing.
    void RotateSource(float angle, int left, int top, int right, int bottom, const RECT &newRect);
    // Multiplies every target by factor; a factor of 0 or less does nothing.
    void ScaleTarget(float factor);

    // --- Corner vertices of the triangulation ---
    // Adds each workspace corner that no source holds yet, with a target
    // estimated from the nearest points. FALSE with fewer than 3 points.
    BOOL AddWorkspaceCorners(const RECT &workspace);
    // Adds the corner with its estimated target; FALSE when no two points
    // give an estimate or memory runs out ("Out of memory.").
    BOOL AddEstimatedCorner(const CPointf &corner);
    // TRUE when some source equals the point exactly.
    BOOL HasSourcePoint(const CPointf &p) const;

    // The class library's list form: a count, then each point as an object
    // of class "CControlPt", schema 1. Loading replaces the points; a damaged
    // archive raises the archive exception and leaves the list as it was.
    void Serialize(CArchive &ar);

    // --- Georeference files (GeorefFiles.cpp) ---
    // Control-point file: one point a line until the first line that is not
    // one (or the end). Replaces the points; TRUE also when the file holds
    // none. FALSE, the list unchanged, when the file cannot be read.
    BOOL ReadCptFile(const char *path);
    // Every point, one a line, no line end after the last; the targets
    // with the decimals a hundredth of a pixel needs, six at least.
    BOOL WriteCptFile(const char *path) const;
    // The same into a file being written (a member of a file set).
    BOOL WriteCptFile(TextFileWriter &file) const;
    // Raster table: each line with "(x,y) (col,row)" adds a point (map x, y;
    // pixel col, row); a line naming "Bound" is passed over; another line
    // with "CoordSys" is copied whole into coordSys, which keeps its value
    // when there is none. A clause that names no earth system (NonEarth, or
    // the UTM clause our earlier versions wrote into every table whatever
    // its points were) leaves coordSys empty and sets *declaresNone.
    // Replaces the points; FALSE, the list and coordSys unchanged, when the
    // file cannot be read or holds no point.
    // A table is read to its end: a tie point cut or damaged, a "," that
    // promises a point the table lacks, or no CoordSys clause refuse it,
    // with *why (when given) saying how far it got.
    BOOL ReadTabFile(const char *path, std::string &coordSys, bool *declaresNone = nullptr,
                     std::string *why = nullptr);
    // A raster table naming imageName with three points that span the
    // sheet (the largest triangle of the points; all of them when there are
    // fewer) and the CoordSys clause given, or a NonEarth clause when it is
    // empty. FALSE, with the reason shown, when every point lies on one
    // line, in the image or on the map: such a table places no image.
    BOOL WriteTabFile(const char *path, const char *imageName, const std::string &coordSys = std::string()) const;
    // The same into a file being written; nothing is written when FALSE.
    BOOL WriteTabFile(TextFileWriter &file, const char *imageName, const std::string &coordSys) const;
    // A world file of the affine fit of all points; FALSE with "Error
    // calculating transformation parameters." when the fit fails.
    BOOL WriteWorldFileFromFit(const char *path) const;
    BOOL WriteWorldFileFromFit(TextFileWriter &file) const;
    // WriteTabFile with tab, else WriteWorldFileFromFit.
    BOOL SaveGeoreferenceFile(const char *path, const char *imageName, BOOL tab,
                              const std::string &coordSys = std::string()) const;
    // The ground overlay of a KML file as four points at the corners of an
    // image of width x height pixels: from its gx:LatLonQuad when it has one
    // (lower left at (0, height), lower right, upper right, upper left at
    // (0, 0)), else from its LatLonBox: (0, 0) north-west, (width, 0)
    // north-east, (width, height) south-east, (0, height) south-west. FALSE,
    // the list unchanged, when neither can be read; *reason (when given)
    // says why.
    BOOL ReadKmlCorners(const char *path, double width, double height, std::string *reason = nullptr);

    // --- Map coordinate systems (ControlPtCoords.cpp) ---
    // Only the targets change, every one or none: FALSE, nothing changed,
    // for an empty list, and with the reason shown for targets that are
    // not in the system converted from (all of them in longitude and
    // latitude, or none: converted already) or a point that cannot be
    // converted.
    // Targets read as (longitude, latitude) become (easting, northing) of
    // UTM on the ellipsoid of row, all in the zone of the first point. An
    // unknown row is refused with a message.
    BOOL ConvertTargetsToUtm(int row);
    // Targets read as (easting, northing) in the UTM zone text become
    // (longitude, latitude); an unknown row, a zone outside 1 to 60, and an
    // easting outside 100000 to 900000 m or a northing outside the zone's
    // hemisphere (-100000 to 9400000 m north, 1100000 to 10100000 m south)
    // are refused with a message.
    BOOL ConvertTargetsFromUtm(int row, const std::string &zone);
    // Targets (longitude, latitude) become (easting, northing) of the
    // projection's zone, in feet when the unit text is "Feet", else metres;
    // and back. FALSE also without a projection or when it has no zone, or
    // when the projection cannot convert a point (GCTP's message names why).
    BOOL ConvertTargetsToStatePlane(const CStatePlaneProjection *projection, const std::string &unit);
    BOOL ConvertTargetsFromStatePlane(const CStatePlaneProjection *projection, const std::string &unit);

    // Draws every point (CControlPt::Draw); FALSE when one fails.
    BOOL Draw(DrawContext &dc, const ImageToClientFn &imageToClient) const;

private:
    CControlPt *Append(std::unique_ptr<CControlPt> pt);
    // The end of a target conversion (ControlPtCoords.cpp): -1 refused,
    // 0 nothing changed, 1 a target changed.
    BOOL Converted(int outcome);
    Points m_points;
};

#endif
