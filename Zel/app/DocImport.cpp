// The document's vector import: the format registry chooses the reader by
// the file's extension (any extension no reader claims is read as a GEN
// line file); the reader fills scratch lists in image pixels, and the
// document gives the new features their layer and appends them. Without an
// image the workspace then follows the data.
#include "app/ZelDoc.h"

#include <algorithm>
#include <cmath>

#include "formats/FormatRegistry.h"
#include "formats/ImportSupport.h"
#include "georef/CoordSystem.h"
#include "platform/FilePath.h"
#include "platform/TextFile.h"
#include "platform/UiHelpers.h"
#include "platform/UiServices.h"
#include "vector/AttribList.h"

namespace {

// The most a position of coordinates of that size moves when it is held in
// single precision: half the step between neighbouring floats there, along
// both axes at once.
double FloatRounding(double magnitude)
{
    const float v = static_cast<float>(std::fabs(magnitude));
    return v > 0.0f && std::isfinite(v) ? std::sqrt(2.0) * std::ldexp(1.0, std::ilogb(v) - 24) : 0.0;
}

// A distance in the unit of the data's coordinate system, as the note
// gives it: "20.9 mm" for metres, "0.0797 US survey feet (24.3 mm)",
// "2.1e-07 degrees (about 23 mm)"; in the file's own numbers ("0.0209
// units of the file's coordinates") when the system is unknown. Sets
// *metres to the distance in metres (units taken for metres when unknown).
std::string DistanceInDataUnits(const std::string &coordSys, double distance, double *metres)
{
    bool degrees = false;
    double unit = 0.0;
    if (!CoordSysUnit(coordSys, &degrees, &unit)) {
        *metres = distance;
        return FormatC("%.3g units of the file's coordinates", distance);
    }
    if (degrees) {
        // A degree of longitude along the equator: the most it can be.
        *metres = distance * 111320.0;
        return FormatC("%.2g degrees (about %.0f mm)", distance, *metres * 1000.0);
    }
    *metres = distance * unit;
    if (std::fabs(unit - 1.0) < 1e-12)
        return FormatC("%.3g mm", *metres * 1000.0);
    const char *name = std::fabs(unit - 0.3048) < 1e-9          ? "feet"
                       : std::fabs(unit - 1200.0 / 3937.0) < 1e-9 ? "US survey feet"
                                                                 : nullptr;
    const std::string text = name ? FormatC("%.3g %s", distance, name)
                                  : FormatC("%.3g units of %.10g m", distance, unit);
    return text + FormatC(" (%.3g mm)", *metres * 1000.0);
}

std::string UpperExtension(const std::string &path)
{
    std::string ext = LowerExtension(path);
    for (char &c : ext)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}

bool IsWorldFileExtension(const std::string &ext)
{
    return ext == "TFW" || ext == "JGW" || ext == "BPW" || ext == "WLD";
}

// The reader of a path: the registry's by extension; the GEN reader for
// extensions no format claims. Null for a vector format whose reader this
// program lacks.
const CVectorReader *ImportReaderFor(const std::string &path)
{
    if (const CVectorReader *reader = VectorFormats().ReaderForPath(path))
        return reader;
    return IsVectorFilePath(path) ? nullptr : &GenReader();
}

// The features one reading produced, before the document takes them.
struct ImportedData {
    CChainList lines;
    CPtList points;
    CNoteList notes;
    CAttribList attributes;

    CVectorReadTarget Target(CLayerList *layers)
    {
        CVectorReadTarget target;
        target.lines = &lines;
        target.points = &points;
        target.notes = &notes;
        target.layers = layers;
        target.attributes = &attributes;
        return target;
    }
};

// The data box: the lines' and the points' bounds, each only when there is
// something in it (an empty list adds no box at the origin). False when
// there is no data at all.
bool DataBox(const CChainList &lines, const CPtList &points, CRectf *box)
{
    bool any = false;
    for (const CChain *c : lines)
        if (!c->IsEmpty())
            any = true;
    if (any)
        *box = lines.GetBoundingRectF();
    if (!points.IsEmpty()) {
        const CRectf p = points.GetBoundingRectF();
        if (any)
            box->SetUnion(*box, p);
        else
            *box = p;
        any = true;
    }
    return any;
}

// The read columns join the document's by name (a name it lacks adds a
// column in the form the file gave it), and every read item's values move
// into the document's column order; then the items join the list.
template <class List, class Values> void TakeWithColumns(List &to, List &from, Values values)
{
    std::vector<size_t> where;
    for (size_t i = 0; i < from.m_columnNames.size(); i++) {
        const auto it = std::find(to.m_columnNames.begin(), to.m_columnNames.end(), from.m_columnNames[i]);
        if (it == to.m_columnNames.end()) {
            to.AddAttributeColumn(from.m_columnNames[i], from.ColumnFormat(static_cast<int>(i)));
            where.push_back(to.m_columnNames.size() - 1);
        } else {
            where.push_back(static_cast<size_t>(it - to.m_columnNames.begin()));
        }
    }
    const size_t count = to.m_columnNames.size();
    for (auto *item : from) {
        std::vector<std::string> &v = values(item);
        std::vector<std::string> moved(count);
        for (size_t i = 0; i < v.size() && i < where.size(); i++)
            moved[where[i]] = std::move(v[i]);
        v.swap(moved);
    }
    to.TakeAll(from);
}

void TakeLines(CChainList &to, CChainList &from)
{
    // The polygons read keep their rings together and apart from the
    // polygons the list holds: their feature numbers follow the list's.
    const int first = to.NextFeature() - 1;
    if (first > 0)
        for (CChain *c : from)
            if (c->m_feature > 0)
                c->m_feature += first;
    TakeWithColumns(to, from, [](CChain *c) -> std::vector<std::string> & { return c->m_attributes; });
}

void TakePoints(CPtList &to, CPtList &from)
{
    TakeWithColumns(to, from, [](PtItem *p) -> std::vector<std::string> & { return p->attributes; });
}

} // namespace

BOOL CZelDoc::ImportVector(const char *path, const CVectorImport &how)
{
    switch (how.form) {
    case CVectorImport::Form::GeoVector:
        return ImportGeoVector(path, how.georefPath, how.method);
    case CVectorImport::Form::PointFile:
        return ImportPointFile(path);
    case CVectorImport::Form::InPixels:
        break;
    }
    return ImportInPixels(path);
}

BOOL CZelDoc::ImportInPixels(const char *path)
{
    const std::string source = path ? path : "";
    const CVectorReader *reader = ImportReaderFor(source);
    if (!reader) {
        Report("Vector files cannot be imported by this version of the program.", MsgIcon::Error);
        return FALSE;
    }
    // A document that holds nothing yet and has no image may have its data
    // scaled for display: they are then read again (point files aside,
    // which the scaling shifts as stored).
    const bool readAgain = !m_raster.HasImage() && m_vectors.Lines().IsEmpty() && m_vectors.Points().IsEmpty() &&
                           m_vectors.Notes().IsEmpty() && !reader->ReadsPointLayer();
    CImportRounding rounding;
    if (reader->ReadsPointLayer()) {
        if (!ImportPointFile(source.c_str())) {
            if (const char *message = reader->ReadFailedMessage())
                Report(message, MsgIcon::Warning);
            return FALSE;
        }
    } else if (!ImportThrough(*reader, source, CExportMapping::Image())) {
        return FALSE;
    }
    RemoveShortImportedLines();
    if (!m_raster.HasImage())
        FitWorkspaceToData(readAgain ? reader : nullptr, source, rounding.Measured() ? rounding.Largest() : -1.0);
    m_settings.vectorPath = source;
    return TRUE;
}

BOOL CZelDoc::ImportThrough(const CVectorReader &reader, const std::string &path, const CExportMapping &toImage,
                            bool writeAttributes, bool replaceLines)
{
    ImportedData data;
    // The file's layers join a copy of the table, which becomes the
    // document's only when the file was read: a failed import leaves the
    // document exactly as it was.
    CLayerList layers(m_vectors.Layers());
    CVectorReadTarget target = data.Target(&layers);
    target.workspace = m_workspace;
    target.xResolution = static_cast<float>(m_raster.Image().xResolution);
    target.yResolution = static_cast<float>(m_raster.Image().yResolution);
    if (!reader.Read(path, toImage, target)) {
        if (const char *message = reader.ReadFailedMessage())
            Report(message, MsgIcon::Warning);
        return FALSE;
    }
    NoteChange();
    if (replaceLines)
        m_vectors.EditLines(DocEditCount::NotCounted)->DeleteAll();
    // The map coordinates of a document that does not know their system
    // are in the file's, when the file names one: a later export declares
    // it again. That holds when the file was read as map coordinates, or
    // fills a sheet without an image (its numbers are the sheet's then);
    // read as the pixels of an image, they say nothing of its map.
    if (m_georef.CoordSys().empty() && !target.coordSys.empty() && (toImage.IsMapped() || !m_raster.HasImage()))
        m_georef.SetCoordSys(target.coordSys);
    // Only a file with layers of its own changes the table.
    if (reader.Layer() == CVectorReader::ImportLayer::FromFile)
        *m_vectors.EditLayers(DocEditCount::NotCounted) = layers;
    if (reader.Layer() == CVectorReader::ImportLayer::FromFile) {
        // The file's own layers: the colours come from the layer table.
        if (!toImage.IsMapped())
            data.lines.RecalcRects();
        TakeLines(*m_vectors.EditLines(DocEditCount::NotCounted), data.lines);
        TakePoints(*m_vectors.EditPoints(DocEditCount::NotCounted), data.points);
        m_vectors.EditNotes(DocEditCount::NotCounted)->TakeAll(data.notes);
        m_vectors.EditLayers(DocEditCount::NotCounted)->ReplaceWhiteColors();
        m_vectors.EditLines(DocEditCount::NotCounted)->ApplyLayerColors(m_vectors.Layers(), TRUE);
        m_vectors.EditPoints(DocEditCount::NotCounted)->ApplyLayerColors(m_vectors.Layers(), TRUE);
        UpdateLayerBox();
    } else {
        if (reader.Layer() == CVectorReader::ImportLayer::Current) {
            // The features join the current layer (SDL files carry no layer
            // and stay on layer 0).
            const CLayer *current = m_vectors.EditLayers(DocEditCount::NotCounted)->GetCurrentLayer();
            const int layer = m_vectors.Layers().GetCurrentLayerId();
            const COLORREF colour = m_vectors.CurrentLayerColor();
            const int style = current ? current->m_style : 0;
            for (CChain *c : data.lines) {
                c->m_layer = layer;
                c->m_color = colour;
                c->m_penStyle = style;
            }
            for (PtItem *p : data.points) {
                p->layer = layer;
                p->color = colour;
            }
            for (CNote *n : data.notes)
                n->m_layer = static_cast<int16_t>(layer);
        }
        TakeLines(*m_vectors.EditLines(DocEditCount::NotCounted), data.lines);
        TakePoints(*m_vectors.EditPoints(DocEditCount::NotCounted), data.points);
        m_vectors.EditNotes(DocEditCount::NotCounted)->TakeAll(data.notes);
    }
    if (reader.NamesFeatures() && writeAttributes)
        WriteImportedAttributes(path, data.attributes);
    return TRUE;
}

void CZelDoc::WriteImportedAttributes(const std::string &sdlPath, const CAttribList &attributes)
{
    // Beside the SDL file, never over another file the document named
    // before: each SDL file keeps the names of its own features.
    CFilePath sda(sdlPath);
    sda.SetExtension("sda");
    const std::string path = sda.GetFullPath();
    if (sda.Exists() &&
        Ui().AskYesNo("The attribute file " + path + " already exists. Do you want to replace it?", Answer::No) !=
            Answer::Yes)
        return;
    if (attributes.WriteSdaFile(path.c_str()))
        m_settings.attributePath = path;
    else
        Report("Can not write the attribute file " + path + ".", MsgIcon::Warning);
}

void CZelDoc::RemoveShortImportedLines()
{
    RemoveLinesCriteria criteria;
    criteria.low = 0;
    criteria.high = 1;
    criteria.mode = 1;
    m_vectors.EditLines(DocEditCount::NotCounted)->RemoveChains(criteria);
}

void CZelDoc::FitWorkspaceToData(const CVectorReader *again, const std::string &path, double firstRounding)
{
    CRectf box;
    if (!DataBox(m_vectors.Lines(), m_vectors.Points(), &box))
        return;
    const float w = box.right - box.left;
    const float h = box.bottom - box.top;
    const bool single = box.left == box.right && box.top == box.bottom;
    const bool outOfRange =
        !single && ((w < 100 && h < 100) || (w > 32000 && h > 32000) || box.right > 32000 || box.bottom > 32000);
    const bool scale = outOfRange && Ui().AskYesNo("Your data may be out of range for proper display. Do you want "
                                                   "to scale it?") == Answer::Yes;
    // Data lying farther from the origin than twice their own size are held
    // from their own corner even unscaled: single precision holds a northing
    // of 4.3e6 to a quarter of a metre, the same line 5 km from the corner
    // to a quarter of a millimetre. The workspace's world file gives the
    // numbers back.
    const float reach = std::max({std::fabs(box.left), std::fabs(box.right), std::fabs(box.top), std::fabs(box.bottom)});
    const bool shift = outOfRange && !scale && reach > 2.0f * std::max(w, h);
    // The reading's own rounding where the reader measured it, else the
    // most that single precision allows at the data's distance from the
    // origin.
    const double first = firstRounding >= 0.0 ? firstRounding : FloatRounding(reach);
    if (scale || shift) {
        const float s = scale ? 4028.0f / std::max(w, h) : 1.0f;
        double rounding = first + FloatRounding(std::max(w, h) * s) / s;
        if (again) {
            // The file is read again, shifted (and scaled) in double before
            // its numbers are stored. The first reading said all there was
            // to say about the file.
            m_vectors.EditLines(DocEditCount::NotCounted)->DeleteAll();
            m_vectors.EditPoints(DocEditCount::NotCounted)->DeleteAll();
            m_vectors.EditNotes(DocEditCount::NotCounted)->DeleteAll();
            QuietUiServices silent;
            silent.SetLog([](const std::string &, void *) {}, nullptr);
            const ScopedUi scope(silent);
            CImportRounding reread;
            ImportThrough(*again, path, CExportMapping::Display(s, box.left, box.top), false);
            RemoveShortImportedLines();
            // Read again, the data were rounded once, as pixels from the
            // corner.
            rounding = reread.Measured() ? reread.Largest() / s : FloatRounding(std::max(w, h) * s) / s;
        } else {
            m_vectors.EditLines(DocEditCount::NotCounted)->OffsetAndScale(box.left, box.top, s, s);
            m_vectors.EditPoints(DocEditCount::NotCounted)->OffsetAndScale(box.left, box.top, s, s);
            m_vectors.EditNotes(DocEditCount::NotCounted)->OffsetAndScale(box.left, box.top, s, s);
        }
        m_workspace = RECT{0, 0, TruncToInt(w * s) + 2, TruncToInt(h * s) + 2};
        NoteImportRounding(path, rounding);
        // A later export through the world file writes the file's own
        // coordinates again.
        m_georef.EditWorldFile(DocEditCount::NotCounted)->Set(1.0 / s, 0.0, box.left, 0.0, 1.0 / s, box.top);
        NoteChange();
    } else {
        m_workspace = box.GetOuterRect();
        NoteImportRounding(path, first);
    }
    SetPickRadiusFromWorkspace();
}

void CZelDoc::NoteImportRounding(const std::string &path, double rounding) const
{
    // The workspace holds positions in single precision: over a sheet of
    // hundreds of kilometres that is centimetres, which a user checking the
    // export against the file must be told of, in the file's own unit.
    double metres = 0.0;
    const std::string distance = DistanceInDataUnits(m_georef.CoordSys(), rounding, &metres);
    if (!(metres > 0.001))
        return;
    ReportImport(path,
                 "positions moved by up to " + distance +
                     ": the workspace holds them in single precision over the data's extent.",
                 MsgIcon::Information);
}

BOOL CZelDoc::ImportPointFile(const char *path)
{
    const std::string source = path ? path : "";
    const bool remove = !m_vectors.Points().IsEmpty() && Ui().AskYesNo("Remove existing points?") == Answer::Yes;
    // XYZ points by their own reader; any other name is read as a point file.
    const CVectorReader *byName = VectorFormats().ReaderForPath(source);
    const CVectorReader &reader = byName && byName->ReadsPointLayer() ? *byName : PntReader();
    CPtList points;
    CVectorReadTarget target;
    target.points = &points;
    // The points there are go only once the file was read.
    if (!reader.Read(source, CExportMapping::Image(), target))
        return FALSE;
    if (remove) {
        m_vectors.EditPoints(DocEditCount::NotCounted)->DeleteAll();
        NoteChange();
    }
    const int layer = m_vectors.Layers().GetCurrentLayerId();
    const COLORREF colour = m_vectors.CurrentLayerColor();
    for (PtItem *p : points) {
        p->layer = layer;
        p->color = colour;
    }
    TakePoints(*m_vectors.EditPoints(DocEditCount::NotCounted), points);
    if (!m_raster.HasImage() && !m_vectors.Points().IsEmpty()) {
        RECT r = m_vectors.Points().GetBoundingRect();
        if (!m_vectors.Lines().IsEmpty())
            UnionRect(&r, &r, &m_workspace);
        m_workspace = r;
        SetPickRadiusFromWorkspace();
    }
    m_settings.pointPath = source;
    NoteChange();
    return TRUE;
}

BOOL CZelDoc::ImportGeoVector(const char *path, const char *georefPath, int method)
{
    const std::string source = path ? path : "";
    const std::string georef = georefPath ? georefPath : "";
    // The triangulation needs the image's corners.
    if (method < 0 || (method == 1 && !m_raster.HasImage()))
        method = 0;

    // A georeference file loaded for the import goes again, with all it
    // changed, when the import fails after all: the document is as before.
    const CDocGeoref::Kept kept(m_georef);
    const auto fail = [&]() {
        kept.PutBack();
        return FALSE;
    };
    if (m_georef.ControlPoints().GetCount() < 3 && !m_georef.WorldFile().IsPresent()) {
        const std::string ext = UpperExtension(georef);
        if (IsWorldFileExtension(ext)) {
            if (!Georef().LoadFile(GeorefFileKind::WorldFile, georef.c_str())) {
                Report("Error loading TFW file.", MsgIcon::None);
                return fail();
            }
            method = 2;
        } else if (ext == "KML") {
            if (!Georef().LoadFile(GeorefFileKind::Kml, georef.c_str())) {
                Report("Error loading KML file.", MsgIcon::Warning);
                return fail();
            }
        } else {
            m_settings.controlPointPath = georef;
            if (!Georef().LoadFile(GeorefFileKind::ControlPoints, georef.c_str()))
                return fail();
        }
    }
    if (m_georef.WorldFile().IsPresent())
        method = 2;
    m_settings.mappingMethod = method;

    // Map coordinates back to image pixels; a transform that cannot be had
    // imports nothing rather than data in the wrong place.
    CExportMapping toImage;
    CTriangleList triangles;
    double xCoef[4] = {1.0, 0.0, 0.0, 0.0};
    double yCoef[4] = {0.0, 1.0, 0.0, 0.0};
    BOOL fitted = FALSE;
    switch (method) {
    case 1:
        fitted = triangles.Triangulate(m_georef.ControlPoints(), m_workspace, TRUE);
        toImage = CExportMapping::Triangles(&triangles);
        break;
    case 2:
        fitted = m_georef.WorldFile().GetAffine(xCoef, yCoef, TRUE);
        toImage = CExportMapping::Records(xCoef, yCoef, kTransformAffine);
        break;
    default:
        fitted = m_georef.ControlPoints().FitTransform(xCoef, yCoef, kTransformBilinear, TRUE);
        toImage = CExportMapping::Records(xCoef, yCoef, kTransformBilinear);
        break;
    }
    if (!fitted) {
        Report("Bad control points for mapping, please reselect.", MsgIcon::Warning);
        return fail();
    }

    const CVectorReader *reader = ImportReaderFor(source);
    if (!reader) {
        Report("Vector files cannot be imported by this version of the program.", MsgIcon::Error);
        return fail();
    }
    if (reader->MapImportAs() == CVectorReader::MapImport::PointLayer) {
        CPtList points;
        CVectorReadTarget target;
        target.points = &points;
        if (!reader->Read(source, toImage, target)) {
            if (const char *message = reader->ReadFailedMessage())
                Report(message, MsgIcon::Warning);
            return fail();
        }
        const int layer = m_vectors.Layers().GetCurrentLayerId();
        for (PtItem *p : points)
            p->layer = layer;
        if (!points.IsEmpty()) {
            TakePoints(*m_vectors.EditPoints(DocEditCount::NotCounted), points);
        }
        m_settings.pointPath = source;
        NoteChange();
    } else if (reader->MapImportAs() == CVectorReader::MapImport::Features) {
        if (!ImportThrough(*reader, source, toImage))
            return fail();
    } else {
        // GEN lines. The lines there are go only once the file was read.
        const bool replace = !m_vectors.Lines().IsEmpty() && Ui().AskYesNo("Remove existing lines?") == Answer::Yes;
        if (!ImportThrough(GenReader(), source, toImage, true, replace))
            return fail();
        m_settings.vectorPath = source;
    }
    RemoveShortImportedLines();
    // Without an image the workspace becomes the data's whole-pixel box, no
    // scaling offered; points count by their own box, not by the workspace
    // they happened to find.
    if (!m_raster.HasImage() && (!m_vectors.Lines().IsEmpty() || !m_vectors.Points().IsEmpty())) {
        RECT r =
            m_vectors.Lines().IsEmpty() ? m_vectors.Points().GetBoundingRect() : m_vectors.Lines().GetBoundingRect();
        if (!m_vectors.Lines().IsEmpty() && !m_vectors.Points().IsEmpty()) {
            const RECT p = m_vectors.Points().GetBoundingRect();
            UnionRect(&r, &r, &p);
        }
        m_workspace = r;
        SetPickRadiusFromWorkspace();
    }
    return TRUE;
}
