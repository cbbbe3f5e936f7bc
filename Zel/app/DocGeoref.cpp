// The document's georeference files: control points, world files, raster
// tables and KML boxes in and out, and the offer of such a file beside an
// image that has just been opened.
#include "app/ZelDoc.h"

#include "platform/SafeFile.h"

#include "formats/ProjectionFile.h"
#include "raster/ImageFile.h"

#include "georef/CoordSystem.h"
#include "georef/GeorefFiles.h"
#include "georef/GeorefFileWriting.h"
#include "platform/AsciiText.h"
#include "platform/FilePath.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"

// Why the points a file brought cannot place the sheet ("" when they can):
// too few, or all on one line. what names the file ("The control point
// file x.cpt").
static std::string PlacementProblem(const CControlPtList &points, const std::string &what)
{
    const int count = points.GetCount();
    if (count < 3)
        return FormatC("%s holds %d usable control point%s, and a georeference needs 3 or more.", what.c_str(), count,
                       count == 1 ? "" : "s");
    if (!ControlPointsSpan(points))
        return what + " holds control points that lie on one line (on the image or on the map), so they cannot "
                      "place the image.";
    return std::string();
}

bool GeoreferencePlacesSheet(const CDocGeoref &georef)
{
    double x[3], y[3];
    return (georef.ControlPoints().GetCount() > 2 && ControlPointsSpan(georef.ControlPoints())) ||
           georef.WorldFile().GetAffine(x, y, TRUE);
}

BOOL CDocGeoref::LoadControlPointFile(const char *path)
{
    // Read aside first: a file that gives no point leaves the points there
    // were.
    CControlPtList read;
    if (!read.ReadCptFile(path) || read.IsEmpty()) {
        m_doc.Report("Error reading control point file.", MsgIcon::Error);
        m_georefFailure = "Error reading control point file " + CFilePath(path ? path : "").GetFileName() + ".";
        return FALSE;
    }
    m_doc.NoteChange();
    m_controlPts.RemoveAll();
    for (const CControlPt *p : read)
        m_controlPts.AddCopy(*p);
    // Points that place nothing leave the sheet in pixels until the person
    // adds or moves some; the map exports say why.
    m_georefFailure = PlacementProblem(m_controlPts, "The control point file " + CFilePath(path).GetFileName());
    // Control points and a world transform never both come from files.
    if (m_tfw.IsPresent())
        m_tfw.Reset();
    m_doc.Settings().controlPointPath = path;
    return TRUE;
}

namespace {

// The georeference files written beside a saved image, by kind.
const char *const kCompanionCpt[] = {"cpt"};
const char *const kCompanionTab[] = {"tab"};
const char *const kCompanionKml[] = {"kml"};

// The files of one kind beside an image: every name of the kind, each in
// the case found on the disk (lower case first).
std::vector<std::string> CompanionsBeside(const std::string &imagePath, const std::vector<std::string> &exts)
{
    std::vector<std::string> found;
    for (const std::string &ext : exts)
        for (const std::string &e : {AsciiLower(ext), AsciiUpper(ext)}) {
            const std::string candidate = WithExtension(imagePath, e.c_str());
            if (CFilePath(candidate).Exists()) {
                found.push_back(candidate);
                break;
            }
        }
    return found;
}
template <size_t N>
std::vector<std::string> CompanionsBeside(const std::string &imagePath, const char *const (&exts)[N])
{
    return CompanionsBeside(imagePath, std::vector<std::string>(std::begin(exts), std::end(exts)));
}

// The corners of a frame as control points, mapped by an affine transform.
void AddMappedCorners(const double x[3], const double y[3], double left, double top, double right, double bottom,
                      CControlPtList &points)
{
    for (const auto &p : {std::pair<double, double>{left, top}, {right, top}, {right, bottom}, {left, bottom}})
        points.AddCopy(CControlPt(p.first, p.second, x[0] * p.first + x[1] * p.second + x[2],
                                  y[0] * p.first + y[1] * p.second + y[2]));
}

bool IsUpperCaseExtension(const std::string &path)
{
    const std::string ext = CFilePath(path).Extension();
    return !ext.empty() && ext == AsciiUpper(ext);
}

// The world file GDAL and our reader look for beside an image of this
// name (WorldFileExtensionFor), or ".wld" again when that is what the source
// had, which GDAL reads beside every format.
std::string WorldFileExtensionForSave(const std::string &imagePath, const std::string &sourceWorldFile)
{
    if (AsciiUpper(CFilePath(sourceWorldFile).Extension()) == ".WLD")
        return "wld";
    return WorldFileExtensionFor(imagePath);
}

} // namespace

BOOL StageImageCompanions(const CZelDoc &doc, SafeFileSet &set, const std::string &imagePath,
                          const std::string &sourcePath, bool rewrite)
{
    const CControlPtList &controlPoints = doc.Georef().ControlPoints();
    const CTfw &world = doc.Georef().WorldFile();
    const bool elsewhere = CFilePath(imagePath).GetFullPath() != CFilePath(sourcePath).GetFullPath();
    if ((!elsewhere && !rewrite) || (controlPoints.IsEmpty() && !world.IsPresent()))
        return TRUE;
    const CRasterImage &image = doc.Raster().Image();
    // The image's pixel-to-map affine transform, and the image's corners
    // where it maps them for the kinds that need points.
    double x[4] = {0, 0, 0, 0}, y[4] = {0, 0, 0, 0};
    bool affine = false;
    if (controlPoints.GetCount() >= 3)
        affine = ControlPointsSpan(controlPoints) && controlPoints.FitTransform(x, y, kTransformAffine, FALSE);
    else if (world.IsPresent())
        affine = world.GetAffine(x, y, FALSE) != FALSE;
    CControlPtList corners;
    double wx[3], wy[3];
    if (world.IsPresent() && world.GetAffine(wx, wy, FALSE))
        AddMappedCorners(wx, wy, 0, 0, image.width, image.height, corners);
    const std::string imageName = CFilePath(imagePath).GetFileName();
    const auto fail = [&](const std::string &path, const std::string &why) {
        doc.Report("The image is not saved: " + CFilePath(path).GetFileName() + " beside it cannot describe it, " +
                         why,
                     MsgIcon::Error);
        return FALSE;
    };
    // Where each kind goes: the files of the kind beside the new image, else
    // (for another file) the source's kind under the new image's name.
    const auto targets = [&](const std::vector<std::string> &beside, const std::vector<std::string> &source,
                             bool world) {
        if (!beside.empty() || !elsewhere || source.empty())
            return beside;
        std::string ext = world ? WorldFileExtensionForSave(imagePath, source.front())
                                : AsciiLower(CFilePath(source.front()).Extension().substr(1));
        if (IsUpperCaseExtension(source.front()))
            ext = AsciiUpper(ext);
        return std::vector<std::string>{WithExtension(imagePath, ext.c_str())};
    };
    int staged = 0;
    for (const std::string &path :
         targets(CompanionsBeside(imagePath, kCompanionCpt), CompanionsBeside(sourcePath, kCompanionCpt), false)) {
        TextFileWriter file(set.Add(path));
        (controlPoints.IsEmpty() ? corners : controlPoints).WriteCptFile(file);
        staged++;
    }
    for (const std::string &path :
         targets(CompanionsBeside(imagePath, kCompanionTab), CompanionsBeside(sourcePath, kCompanionTab), false)) {
        const CControlPtList &points = controlPoints.GetCount() >= 3 || corners.IsEmpty() ? controlPoints : corners;
        TextFileWriter file(set.Add(path));
        if (!points.WriteTabFile(file, imageName.c_str(), TableCoordSys(doc.Georef())))
            return fail(path, "as its control points do not span the image.");
        staged++;
    }
    for (const std::string &path :
         targets(CompanionsBeside(imagePath, kCompanionKml), CompanionsBeside(sourcePath, kCompanionKml), false)) {
        // A KML overlay is in longitude and latitude: a sheet mapped in
        // another system would be put somewhere else on the globe.
        const std::string &system = doc.Georef().CoordSys();
        if (!affine)
            return fail(path, "as no affine transform fits its control points.");
        if (!system.empty() && !CoordSysIsGeographic(system))
            return fail(path, "as the sheet's map coordinates are in " + CoordSysName(system) +
                                  ", not in longitude and latitude. Remove or rename " +
                                  CFilePath(path).GetFileName() + " to save the image.");
        TextFileWriter file(set.Add(path));
        WriteKmlOverlay(file, imageName, x, y, image.width, image.height);
        staged++;
    }
    std::vector<std::string> worldFiles = targets(CompanionsBeside(imagePath, WorldFileExtensions()),
                                                  CompanionsBeside(sourcePath, WorldFileExtensions()), true);
    // A PNG or JPEG written elsewhere takes a world file too, which GDAL
    // reads beside every format (it reads no control-point file or KML box,
    // nor a raster table beside a PNG), also when the georeference came from
    // GeoTIFF tags, which those formats cannot hold.
    if (worldFiles.empty() && elsewhere && affine && ImageSaveFormatFor(imagePath.c_str()) != ImageSaveFormat::Tiff)
        worldFiles.push_back(WithExtension(imagePath, WorldFileExtensionFor(imagePath).c_str()));
    for (const std::string &path : worldFiles) {
        TextFileWriter file(set.Add(path));
        if (controlPoints.GetCount() >= 3) {
            if (!controlPoints.WriteWorldFileFromFit(file))
                return fail(path, "as no affine transform fits its control points.");
        } else if (world.IsPresent()) {
            world.WriteWorldFile(file);
        } else {
            return fail(path, FormatC("as a world file needs 3 or more control points and the sheet has %d.",
                                      controlPoints.GetCount()));
        }
        staged++;
    }
    // The coordinate system goes with the files that place the image
    // elsewhere (GDAL and GIS programs read it beside a world file).
    const std::string wkt = elsewhere ? CoordSysEsriWkt(doc.Georef().CoordSys()) : std::string();
    if (!wkt.empty() && staged > 0)
        StageProjectionBeside(set, imagePath, wkt);
    return TRUE;
}

CDocGeoref::Kept::Kept(CDocGeoref &georef)
    : m_georef(georef), m_points(georef.m_controlPts),
      m_tfw(georef.m_tfw), m_mifCoordSys(georef.m_mifCoordSys), m_coordSys(georef.m_coordSys),
      m_failure(georef.m_georefFailure), m_controlPointPath(georef.m_doc.Settings().controlPointPath),
      m_worldFilePath(georef.m_doc.Settings().worldFilePath), m_mappingMethod(georef.m_doc.Settings().mappingMethod)
{
}

void CDocGeoref::Kept::PutBack() const
{
    CDocGeoref &g = m_georef;
    g.m_doc.NoteChange();
    g.m_controlPts.RemoveAll();
    for (const CControlPt *p : m_points)
        g.m_controlPts.AddCopy(*p);
    g.m_tfw = m_tfw;
    g.m_mifCoordSys = m_mifCoordSys;
    g.m_coordSys = m_coordSys;
    g.m_georefFailure = m_failure;
    CDocSettings &settings = g.m_doc.Settings();
    settings.controlPointPath = m_controlPointPath;
    settings.worldFilePath = m_worldFilePath;
    settings.mappingMethod = m_mappingMethod;
}

BOOL CDocGeoref::ConvertControlPoints(const CTargetConversion &conversion)
{
    std::string coordSys = m_coordSys;
    if (!ConvertTargets(m_controlPts, conversion, &coordSys))
        return FALSE;
    m_coordSys = coordSys;
    m_doc.NoteChange();
    return TRUE;
}

BOOL CDocGeoref::LoadFile(GeorefFileKind kind, const char *path)
{
    switch (kind) {
    case GeorefFileKind::ControlPoints: return LoadControlPointFile(path);
    case GeorefFileKind::WorldFile: return LoadWorldFile(path);
    case GeorefFileKind::Table: return LoadTabFile(path);
    case GeorefFileKind::Kml: return LoadKmlFile(path);
    case GeorefFileKind::None: break;
    }
    return FALSE;
}

BOOL CDocGeoref::SaveControlPointFile(const char *chosen)
{
    std::string target = chosen ? chosen : "";
    if (!m_doc.SaveImageFirst("the control points", CZelDoc::ImageFit::Frame, &target))
        return FALSE;
    const char *path = target.c_str();
    // A georeference read from a world file or a GeoTIFF has no points of
    // its own: the workspace's corners, mapped by its transform, carry it.
    CControlPtList corners;
    const CControlPtList *points = &m_controlPts;
    if (m_controlPts.IsEmpty()) {
        double x[3], y[3];
        if (!m_tfw.IsPresent() || !m_tfw.GetAffine(x, y, FALSE)) {
            m_doc.Report("No control points to save: the image has no georeference.", MsgIcon::Error);
            return FALSE;
        }
        const RECT &ws = m_doc.Workspace();
        AddMappedCorners(x, y, ws.left, ws.top, ws.right, ws.bottom, corners);
        points = &corners;
    }
    if (!points->WriteCptFile(path)) {
        m_doc.Report("Error saving control points.", MsgIcon::Error);
        return FALSE;
    }
    m_doc.Settings().controlPointPath = path;
    return TRUE;
}

BOOL CDocGeoref::LoadWorldFile(const char *path)
{
    if (!m_controlPts.IsEmpty() && !m_doc.IsQuiet() &&
        Ui().AskYesNo("The new TFW data will replace existing control points. Continue?", Answer::Yes) != Answer::Yes)
        return TRUE;
    // Read first: a file that cannot be read keeps the control points.
    CTfw read;
    std::string why;
    if (!read.ReadWorldFile(path, &why)) {
        m_doc.Report("Error loading TFW file." + (why.empty() ? std::string() : "\n" + why), MsgIcon::Error);
        m_georefFailure = "Error loading world file " + CFilePath(path ? path : "").GetFileName() + "." +
                          (why.empty() ? std::string() : " " + why);
        return FALSE;
    }
    if (!m_controlPts.IsEmpty()) {
        m_doc.NoteChange();
        m_controlPts.RemoveAll();
    }
    m_tfw = read;
    m_doc.Settings().worldFilePath = path;
    m_georefFailure.clear();
    return TRUE;
}

BOOL CDocGeoref::LoadKmlFile(const char *path)
{
    // The corners span the image; without pixels, the workspace's pixels.
    const RECT &ws = m_doc.Workspace();
    const double width = m_doc.Raster().HasImage() ? m_doc.Raster().Image().width : ws.right - ws.left + 1.0;
    const double height = m_doc.Raster().HasImage() ? m_doc.Raster().Image().height : ws.bottom - ws.top + 1.0;
    std::string reason;
    if (!m_controlPts.ReadKmlCorners(path, width, height, &reason)) {
        m_doc.Report("Error reading KML file." + (reason.empty() ? "" : " " + reason), MsgIcon::Error);
        m_georefFailure = "Error reading KML file." + (reason.empty() ? "" : " " + reason);
        return FALSE;
    }
    m_doc.NoteChange();
    m_georefFailure = PlacementProblem(m_controlPts, "The KML file " + CFilePath(path ? path : "").GetFileName());
    // A KML box is in WGS 84 longitude and latitude.
    m_coordSys = CoordSysLonLat();
    CFilePath cpt(path);
    cpt.SetExtension(".cpt");
    m_doc.Settings().controlPointPath = cpt.GetFullPath();
    return TRUE;
}

BOOL CDocGeoref::LoadTabFile(const char *path)
{
    const std::string before = m_mifCoordSys;
    bool declaresNone = false;
    std::string why;
    if (!m_controlPts.ReadTabFile(path, m_mifCoordSys, &declaresNone, &why)) {
        m_georefFailure = "Error reading TAB file " + CFilePath(path ? path : "").GetFileName() +
                          (why.empty() ? std::string(".") : ": " + why);
        return FALSE;
    }
    m_doc.NoteChange();
    m_georefFailure = PlacementProblem(m_controlPts, "The raster table " + CFilePath(path ? path : "").GetFileName());
    // The table's points replaced all others: a table that says their
    // system is unknown leaves the document's unknown too, rather than
    // naming the system of points that are gone.
    if (declaresNone)
        m_coordSys.clear();
    else if (m_mifCoordSys != before)
        SetMifCoordSys(m_mifCoordSys);
    return TRUE;
}

void CDocGeoref::SetMifCoordSys(const std::string &clause)
{
    m_mifCoordSys = clause;
    const std::string system = CoordSysFromMifClause(clause);
    if (!system.empty())
        m_coordSys = system;
}

std::string TableCoordSys(const CDocGeoref &georef)
{
    return georef.MifCoordSys().empty() ? CoordSysMifClause(georef.CoordSys()) : georef.MifCoordSys();
}

// The system's reason, when a georeference file was refused itself, is
// told at once: the image opens all the same, and a later failure must not
// be blamed on this file. The reason, or empty.
static std::string ReportUnreadableCompanion(const std::string &path)
{
    NoteWhyUnreadable(path);
    const std::string why = LastFileError();
    ForgetFileError();
    if (!why.empty())
        Ui().Message(why, MsgIcon::Error);
    return why;
}

BOOL CDocGeoref::OpenGeoreferenceCompanion(const char *imagePath)
{
    m_georefFailure.clear();
    if (m_controlPts.GetCount() > 2 || m_tfw.IsPresent())
        return TRUE;
    const std::string companion = FindGeoreferenceCompanion(imagePath ? imagePath : "");
    const GeorefFileKind kind = GeorefKindOfPath(companion);
    const char *question = nullptr;
    switch (kind) {
    case GeorefFileKind::ControlPoints: question = "Would you like to open the control point file for geo-referencing? "; break;
    case GeorefFileKind::WorldFile: question = "Would you like to open the world file for geo-referencing? "; break;
    case GeorefFileKind::Table: question = "Would you like to open the tab file for geo-referencing? "; break;
    case GeorefFileKind::Kml: question = "Would you like to open the KML file for geo-referencing? "; break;
    case GeorefFileKind::None: return TRUE;
    }
    if (!m_doc.IsQuiet()) {
        const std::string text = question + CFilePath(companion).GetFileName();
        if (Ui().AskYesNo(text, Answer::Yes) != Answer::Yes)
            return TRUE;
    }
    const char *file = companion.c_str();
    BOOL loaded = TRUE;
    switch (kind) {
    case GeorefFileKind::ControlPoints: loaded = LoadControlPointFile(file); break;
    case GeorefFileKind::WorldFile: loaded = LoadWorldFile(file); break;
    case GeorefFileKind::Table:
        loaded = LoadTabFile(file);
        if (!loaded)
            m_doc.Report(m_georefFailure, MsgIcon::Error);
        break;
    case GeorefFileKind::Kml: loaded = LoadKmlFile(file); break;
    case GeorefFileKind::None: break;
    }
    // A world file or control points name no coordinate system: the .prj
    // beside the image (as GIS programs write it) does.
    if (loaded && m_coordSys.empty() &&
        (kind == GeorefFileKind::WorldFile || kind == GeorefFileKind::ControlPoints))
        m_coordSys = CoordSysFromWkt(ReadProjectionBeside(imagePath));
    if (!loaded) {
        // The loader said what it could not read; the system's reason, when
        // there is one, goes with it.
        const std::string why = ReportUnreadableCompanion(companion);
        if (!why.empty())
            m_georefFailure += " " + why;
    }
    return loaded;
}

BOOL CheckGeoreferenceLoaded(const CZelDoc &doc)
{
    const CDocGeoref &georef = doc.Georef();
    if (georef.GeoreferenceFailure().empty() || GeoreferencePlacesSheet(georef))
        return TRUE;
    doc.Report(georef.GeoreferenceFailure() +
                   " The sheet has no georeference, so nothing is exported in map coordinates.",
               MsgIcon::Error);
    return FALSE;
}

void CDocGeoref::FollowImageMap(const CPositionMap &map)
{
    UpdateGeorefForPositionMap(m_controlPts, m_tfw, map);
}
