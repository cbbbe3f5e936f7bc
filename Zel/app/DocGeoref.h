// CDocGeoref: the document's georeference: the coordinate system of the
// map coordinates, the MIF CoordSys clause, the failure of a georeference
// file offered beside the image, and the reading and writing of the
// georeference files (Zel/app/DocGeoref.cpp). It owns the control points
// and the world file, edited from outside through the document's edit
// scopes, and keeps them consistent with each other (a control-point file
// drops the world transform, a world file the control points).
#ifndef ZEL_APP_DOCGEOREF_H
#define ZEL_APP_DOCGEOREF_H

#include <memory>
#include <string>

#include "app/DocEdit.h"
#include "geometry/PositionMap.h"
#include "georef/ControlPt.h"
#include "georef/GeorefFiles.h"
#include "georef/GeorefEdits.h"
#include "georef/TargetConversion.h"
#include "georef/Tfw.h"
#include "platform/WinTypes.h"

class CZelDoc;

class CDocGeoref : private CDocPart {
public:
    explicit CDocGeoref(CZelDoc &doc) : CDocPart(doc) {}

    const CControlPtList &ControlPoints() const { return m_controlPts; }
    const CTfw &WorldFile() const { return m_tfw; }
    // The edit scopes of the control points and the world file (app/DocEdit.h).
    CDocEdit<CControlPtList> EditControlPoints(DocEditKind how = {})
    {
        return CDocEdit<CControlPtList>(m_doc, m_controlPts, how);
    }
    CDocEdit<CTfw> EditWorldFile(DocEditKind how = {}) { return CDocEdit<CTfw>(m_doc, m_tfw, how); }
    // Edit > Geo Coord Convert's control-point buttons: the targets go into
    // another coordinate system, which becomes the document's; every point
    // or none, one counted change. FALSE, nothing changed, when refused
    // (points converted already, coordinates outside the zone: the reason
    // was shown).
    BOOL ConvertControlPoints(const CTargetConversion &conversion);

    // The image-to-map bilinear fit of all control points.
    BOOL FitBilinearTransform(double xCoef[4], double yCoef[4]);
    int SyncGeoTiffGeoreference(int direction);
    // Loads a georeference file of the kind (georef/GeorefFiles.h). Each
    // kind leaves the document as it was when the file cannot be read, and
    // says so itself; the reason is kept (GeoreferenceFailure), so that while
    // the sheet has no georeference the map exports are refused with it. A
    // control-point file replaces the points and drops the world transform;
    // one that gives no point cannot be read, one of 1 or 2 points (or of
    // points on one line) is taken but places nothing, which is kept as the
    // reason; so are a raster table's and a KML box's. A world file asks
    // before it replaces existing control points (declining changes nothing
    // and is TRUE). A KML box becomes four corner points of the image (or
    // workspace). A raster table brings its points and CoordSys clause; FALSE
    // (quietly) when it cannot be read. FALSE for no kind.
    BOOL LoadFile(GeorefFileKind kind, const char *path);
    // Refused while the image's file does not hold its frame (CZelDoc::SaveImageFirst).
    BOOL SaveControlPointFile(const char *path);
    // The MIF CoordSys clause (SetMifCoordSys), and the coordinate system of
    // the map coordinates (georef/CoordSystem.h; "" when unknown), kept in
    // the project.
    const std::string &MifCoordSys() const { return m_mifCoordSys; }
    const std::string &CoordSys() const { return m_coordSys; }
    void SetCoordSys(const std::string &name) { m_coordSys = name; }
    // A MIF CoordSys clause becomes the document's, and the coordinate
    // system it names (when it is read here) too.
    void SetMifCoordSys(const std::string &clause);
    // After an image was opened: offers the first georeference file beside
    // it (loads it without asking in quiet runs) unless the document is
    // georeferenced already. The loader's result; TRUE when nothing is done.
    BOOL OpenGeoreferenceCompanion(const char *imagePath);
    // Why the georeference file loaded last could not be loaded, or does
    // not place the sheet ("" when none failed). While the sheet stays unreferenced, an
    // export that asks for map coordinates fails with it rather than
    // writing pixels as if they were map coordinates.
    const std::string &GeoreferenceFailure() const { return m_georefFailure; }

    // After a change of the image's geometry (the document's): the control
    // points and the world transform follow the map, so that every pixel
    // keeps its place on the ground (georef/GeorefEdits.h).
    void FollowImageMap(const CPositionMap &map);

    // All that loading a georeference file changes (the points, the world
    // transform, the systems, the failure and the files' paths), kept as it
    // is when made, so that an operation that loaded one and then failed
    // puts it all back (a counted change).
    class Kept {
    public:
        explicit Kept(CDocGeoref &georef);
        void PutBack() const;

    private:
        CDocGeoref &m_georef;
        CControlPtList m_points;
        CTfw m_tfw;
        std::string m_mifCoordSys, m_coordSys, m_failure;
        std::string m_controlPointPath, m_worldFilePath;
        int m_mappingMethod;
    };

private:
    BOOL LoadControlPointFile(const char *path);
    BOOL LoadWorldFile(const char *path);
    BOOL LoadKmlFile(const char *path);
    BOOL LoadTabFile(const char *path);
    CControlPtList m_controlPts;
    CTfw m_tfw;
    std::string m_mifCoordSys;
    std::string m_coordSys;
    std::string m_georefFailure;
};

// The CoordSys clause a raster table written now declares: the clause the
// user gave or a table brought, else the document's coordinate system's; ""
// when neither is known.
std::string TableCoordSys(const CDocGeoref &georef);
// The document's image is being written to imagePath (its image file was
// sourcePath; rewrite: the pixels differ from that file's, so the files
// beside it no longer describe it): the georeference files that are to
// describe the new file are staged into the image's set, so that the image
// and they are placed together. Those are the control-point file, raster
// table, world files and KML overlay already beside imagePath, rewritten in
// place, and, when the image goes to another file, the kinds beside
// sourcePath under imagePath's name (extension case kept; a world file takes
// the extension GDAL reads beside the new image's format, WorldFileExtensionFor),
// which stay as they are; there a PNG or JPEG always gets a world file (GDAL
// reads no other kind beside a PNG; GeoTIFF tags do not travel into them),
// and the coordinate system, when known, a .prj. A KML overlay is a box, or
// a gx:LatLonQuad for a turned or mirrored image. Nothing is staged when the
// image goes over its own file unchanged, or the document has no
// georeference. FALSE, with the reason shown, when one of them cannot
// describe the image (a world file from fewer than 3 control points, points
// on one line, a KML overlay of a sheet mapped in metres): the set must then
// not be committed. Every image save writes its companions through it.
BOOL StageImageCompanions(const CZelDoc &doc, class SafeFileSet &set, const std::string &imagePath,
                          const std::string &sourcePath, bool rewrite);
// Whether the georeference places the sheet: 3 or more control points
// that span a triangle, or a world transform that can be inverted.
bool GeoreferencePlacesSheet(const CDocGeoref &georef);
// The georeference's failure (GeoreferenceFailure), reported, when the sheet
// is not placed (GeoreferencePlacesSheet) and
// a georeference file failed to load; FALSE then, else TRUE.
BOOL CheckGeoreferenceLoaded(const CZelDoc &doc);

#endif
