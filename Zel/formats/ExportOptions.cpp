/*
 * Works out what each vector export starts with and which of its choices a document allows. The
 * option constructors copy a document's CExportFacts and preset their fields from it, mostly
 * through DefaultExportMapping, and the enabling methods later consult that copy. Mapping methods
 * exist in several numberings (dialog buttons, the project file, import, DXF and IGES values), and
 * the conversions here keep them apart. The rest translates resolution units, describes generic
 * form fields, finds an export code from a file name and hands options to the dialog registered
 * for their type.
 */
#include "formats/ExportOptions.h"
#include "formats/FormatRegistry.h"

#include <cctype>
#include <utility>

#include "platform/FilePath.h"
#include "raster/RasterImage.h"

// Button numbers are cast straight to the enumeration, so its values 0 to 4 must keep the order of
// the buttons. A number outside that range, such as -1 for no selection, becomes None.
MappingMethod MappingMethodFromButton(int button)
{
    if (button < 0 || button > 4)
        return MappingMethod::None;
    return static_cast<MappingMethod>(button);
}

int MappingMethodToButton(MappingMethod method)
{
    return static_cast<int>(method);
}

// Stored numbers lie one below the enumeration's: 0 becomes the method of value 1, and 3 the
// method of value 4.
MappingMethod MappingMethodFromStored(int stored)
{
    // The project file keeps only 16 bits of the value, so a remembered
    // "none" may come back as 65535: anything outside 0..3 is none.
    if (stored < 0 || stored > 3)
        return MappingMethod::None;
    return static_cast<MappingMethod>(stored + 1);
}

// Undoes MappingMethodFromStored, except that DontApply and None share -1. A stored Don't Apply
// therefore reads back as None, and DefaultExportMapping then chooses afresh.
int MappingMethodToStored(MappingMethod method)
{
    if (method == MappingMethod::None || method == MappingMethod::DontApply)
        return -1;
    return static_cast<int>(method) - 1;
}

MappingMethod MappingMethodFromImport(int importMethod)
{
    switch (importMethod) {
    case 0:
        return MappingMethod::BiLinear;
    case 1:
        return MappingMethod::Triangulation;
    case 2:
        return MappingMethod::UseTfw;
    default:
        return MappingMethod::None;
    }
}

// Methods without an import counterpart, vertical flip among them, give -1, which
// MappingMethodFromImport turns into None.
int MappingMethodToImport(MappingMethod method)
{
    switch (method) {
    case MappingMethod::BiLinear:
        return 0;
    case MappingMethod::Triangulation:
        return 1;
    case MappingMethod::UseTfw:
        return 2;
    default:
        return -1;
    }
}

// The remembered method wins only while the document can still carry it out. Otherwise control
// points come before the world transform: with a remembered UseTfw, no transform any more and
// enough control points, the result is BiLinear. A remembered vertical flip is not restored, so
// the result is one of the three georeferencing methods or None.
MappingMethod DefaultExportMapping(const CExportFacts &facts)
{
    const MappingMethod last = MappingMethodFromStored(facts.storedMappingMethod);
    switch (last) {
    case MappingMethod::BiLinear:
    case MappingMethod::Triangulation:
        if (facts.CanFitControlPoints())
            return last;
        break;
    case MappingMethod::UseTfw:
        if (facts.worldTransform)
            return last;
        break;
    default:
        break;
    }
    if (facts.CanFitControlPoints())
        return MappingMethod::BiLinear;
    if (facts.worldTransform)
        return MappingMethod::UseTfw;
    return MappingMethod::None;
}

bool PolygonsByDefault(const CExportFacts &facts, int code)
{
    if (!facts.polygonLines)
        return false;
    // A MIF file can hold regions beside open polylines, but a shapefile has a single shape type,
    // so one open line is enough to keep its default from being polygons.
    return code == kExportMif || (code == kExportShape && !facts.openLines);
}

namespace {

// The first choice of the dialogs with an "Apply Control Points" group:
// without a georeference, Don't Apply, which is what such an export does.
void PresetDefaultMethod(const CExportFacts &facts, int *method)
{
    const MappingMethod preset = DefaultExportMapping(facts);
    *method = MappingMethodToButton(preset != MappingMethod::None ? preset : MappingMethod::DontApply);
}

} // namespace

CArcExportOptions::CArcExportOptions(const CExportFacts *facts)
{
    // Without facts the members keep their declared defaults. The other option constructors here
    // that take facts do the same.
    if (!facts)
        return;
    m_facts = *facts;
    PresetDefaultMethod(m_facts, &method);
}

// The MIF and shapefile options borrow this rule through a temporary built from their own facts,
// so a change here reaches them too. A button outside 0 to 4 maps to None and is disabled.
bool CArcExportOptions::IsMethodEnabled(int button) const
{
    switch (MappingMethodFromButton(button)) {
    case MappingMethod::DontApply:
    case MappingMethod::VerticalFlip:
        return true;
    case MappingMethod::BiLinear:
    case MappingMethod::Triangulation:
        return m_facts.CanFitControlPoints();
    case MappingMethod::UseTfw:
        return m_facts.worldTransform;
    default:
        return false;
    }
}

// CoordSysClause recognises these names by the text in them, so a renamed unit needs its search
// table changed as well. "meters" is not in that table and relies on the fallback.
const char *const CMifExportOptions::kUnitNames[8] = {"kilometers", "inches",      "feet",        "yards",
                                                      "miles",      "millimeters", "centimeters", "meters"};

CMifExportOptions::CMifExportOptions(const CExportFacts *facts)
{
    if (!facts)
        return;
    m_facts = *facts;
    if (!m_facts.mifCoordSys.empty())
        parameterRecord = m_facts.mifCoordSys;
    lines = m_facts.hasLines ? TRUE : FALSE;
    points = m_facts.hasPoints ? TRUE : FALSE;
    notes = m_facts.hasNotes ? TRUE : FALSE;
    regions = PolygonsByDefault(m_facts, kExportMif) ? TRUE : FALSE;
    PresetDefaultMethod(m_facts, &method);
    // Only a document with neither a usable mapping nor a known coordinate system starts as
    // non-earth metres. The flag records that this was the default, which lets CoordSysClause
    // leave the clause to the writer.
    if (DefaultExportMapping(m_facts) == MappingMethod::None && m_facts.mifCoordSys.empty()) {
        m_nonEarthByDefault = true;
        coordinateKind = kMifNonEarth;
        unitName = "meters";
    }
}

bool CMifExportOptions::IsMethodEnabled(int button) const
{
    return CArcExportOptions(&m_facts).IsMethodEnabled(button);
}

// An empty result means that no clause is supplied. Earth coordinates give one only if the record
// is a complete clause or a line of the projection list.
std::string CMifExportOptions::CoordSysClause() const
{
    switch (coordinateKind) {
    case kMifNonEarth: {
        // Searched in this order, case-sensitive: "kilometers" must not
        // end up as "meters".
        static const char *const kUnits[][2] = {{"miles", "mi"},       {"kilometers", "km"},  {"inches", "in"},
                                                {"feet", "ft"},        {"yards", "yd"},       {"millimeters", "mm"},
                                                {"centimeters", "cm"}};
        // Metres are what remains when no table entry matches: "centimeters" reaches "cm", while
        // "meters" contains none of the names and stays "m".
        const char *unit = "m";
        for (const auto &u : kUnits)
            if (unitName.find(u[0]) != std::string::npos) {
                unit = u[1];
                break;
            }
        // Metres on a sheet without a georeference: the writer's own
        // Nonearth line says just that, bounded by the workspace.
        if (m_nonEarthByDefault && std::string(unit) == "m")
            return std::string();
        return std::string("CoordSys Nonearth\nUnits \"") + unit + "\"";
    }
    case kMifEarth: {
        if (parameterRecord.find("CoordSys") != std::string::npos)
            return parameterRecord;
        // A line of the projection list: its quoted name is dropped.
        const size_t pair = parameterRecord.find("\",");
        // The offset of 2 skips the closing quote and the comma. A record "Name",1,104 gives
        // CoordSys Earth Projection 1,104.
        if (pair != std::string::npos)
            return "CoordSys Earth Projection " + parameterRecord.substr(pair + 2);
        return std::string();
    }
    default:
        return std::string();
    }
}

namespace {

// The rule for XYZ and SDL exports, which differs from the one in CArcExportOptions in that
// vertical flip is not offered.
bool IsGeoMethodEnabled(const CExportFacts &facts, int button)
{
    switch (MappingMethodFromButton(button)) {
    case MappingMethod::DontApply:
        return true;
    case MappingMethod::BiLinear:
    case MappingMethod::Triangulation:
        return facts.CanFitControlPoints();
    case MappingMethod::UseTfw:
        return facts.worldTransform;
    default:
        return false;
    }
}

} // namespace

CXyzExportOptions::CXyzExportOptions(const CExportFacts *facts)
{
    if (!facts)
        return;
    m_facts = *facts;
    lines = m_facts.hasLines ? TRUE : FALSE;
    points = m_facts.hasPoints ? TRUE : FALSE;
    PresetDefaultMethod(m_facts, &method);
}

CShpExportOptions::CShpExportOptions(const CExportFacts *facts)
{
    if (!facts)
        return;
    m_facts = *facts;
    polygons = PolygonsByDefault(m_facts, kExportShape) ? TRUE : FALSE;
    PresetDefaultMethod(m_facts, &method);
    // A set holds one kind: a document without lines offers what it has.
    if (!m_facts.hasLines && m_facts.hasPoints)
        layer = kShpPoints;
    else if (!m_facts.hasLines && m_facts.hasNotes)
        layer = kShpNotes;
}

bool CShpExportOptions::IsMethodEnabled(int button) const
{
    return CArcExportOptions(&m_facts).IsMethodEnabled(button);
}

CIgesExportOptions::CIgesExportOptions(const CExportFacts *facts)
{
    if (!facts)
        return;
    m_facts = *facts;
    // The buttons Bi-Linear to Use TFW are numbered as the methods.
    PresetDefaultMethod(m_facts, &method);
}

// IGES has its own values, with paper space besides the usual methods. Paper space needs a
// positive resolution, since pixels cannot be turned into paper lengths without one; an image with
// resolution 0 has it disabled.
bool CIgesExportOptions::IsMethodEnabled(int value, float xResolution) const
{
    switch (value) {
    case kIgesDontApply:
    case kIgesFlipVertical:
        return true;
    case kIgesBiLinear:
    case kIgesTriangulation:
        return m_facts.CanFitControlPoints();
    case kIgesUseTfw:
        return m_facts.worldTransform;
    case kIgesPaperSpace:
        return xResolution > 0.0f;
    default:
        return false;
    }
}

bool CXyzExportOptions::IsMethodEnabled(int button) const
{
    return IsGeoMethodEnabled(m_facts, button);
}

CDxfExportOptions::CDxfExportOptions(const CExportFacts *facts)
{
    if (!facts)
        return;
    m_facts = *facts;
    // A georeferenced document's drawing lies in map coordinates, as its
    // other exports do.
    const MappingMethod preset = DefaultExportMapping(m_facts);
    // The stored number serves as an offset from kDxfBiLinear, so the three DXF values must be
    // consecutive and in the order of the methods. Without a georeference the declared default
    // stays.
    if (preset == MappingMethod::BiLinear || preset == MappingMethod::Triangulation ||
        preset == MappingMethod::UseTfw)
        coordinates = kDxfBiLinear + MappingMethodToStored(preset);
}

// A negative number means nothing was remembered and keeps the constructor's choice. Otherwise 0
// becomes 2 and 2 becomes 4, which must stay in step with the DXF coordinate values.
void CDxfExportOptions::PresetFromStoredMethod(int stored)
{
    if (stored >= 0)
        coordinates = stored + 2;
}

bool CDxfExportOptions::IsCoordinatesEnabled(int value) const
{
    switch (value) {
    case kDxfPaperSpace:
    case kDxfPixelSpace:
        return true;
    case kDxfBiLinear:
    case kDxfTriangulation:
        return m_facts.CanFitControlPoints();
    case kDxfUseTfw:
        return m_facts.worldTransform;
    default:
        return false;
    }
}

CSdlExportOptions::CSdlExportOptions(const CExportFacts *facts)
{
    if (!facts)
        return;
    m_facts = *facts;
    lines = m_facts.hasLines ? TRUE : FALSE;
    points = m_facts.hasPoints ? TRUE : FALSE;
    text = m_facts.hasNotes ? TRUE : FALSE;
    PresetDefaultMethod(m_facts, &method);
    attributePath = m_facts.attributePath;
    // Merging starts switched on exactly when the document names an attribute file.
    mergeAttributes = attributePath.empty() ? FALSE : TRUE;
}

// Replaces the constructor's choice with the remembered one, shifted by one as in
// MappingMethodFromStored; a negative number changes nothing.
void CSdlExportOptions::PresetFromStoredMethod(int stored)
{
    if (stored >= 0)
        method = stored + 1;
}

bool CSdlExportOptions::IsMethodEnabled(int button) const
{
    return IsGeoMethodEnabled(m_facts, button);
}

const char *const CResolutionOptions::kUnitNames[3] = {"Pixel", "Inch", "Centimeter"};

CResolutionOptions::CResolutionOptions(const CRasterImage &image)
    : unitName(UnitName(image.resolutionUnit)), pixelsPerUnit(image.xResolution)
{
}

// One value serves both axes. The constructor reads only the horizontal resolution, so an image of
// 300 by 150 that is applied unchanged ends up as 300 by 300.
void CResolutionOptions::Apply(CRasterImage &image) const
{
    image.resolutionUnit = UnitFromName(unitName);
    image.xResolution = pixelsPerUnit;
    image.yResolution = pixelsPerUnit;
}

// Codes other than 2 and 3 are shown as pixels, and UnitFromName turns that name into 1, so a code
// of 0 does not survive a round trip.
const char *CResolutionOptions::UnitName(int resolutionUnit)
{
    if (resolutionUnit == 2)
        return "Inch";
    if (resolutionUnit == 3)
        return "Centimeter";
    return "Pixel";
}

// Looks for a part of the name, case-sensitive: "Centimeter" matches through "meter", while "inch"
// in lower case or an empty name gives 1.
int CResolutionOptions::UnitFromName(const std::string &name)
{
    if (name.find("Inch") != std::string::npos)
        return 2;
    if (name.find("meter") != std::string::npos)
        return 3;
    return 1;
}

// This and the other field factories store the caller's pointer without owning it, so the variable
// must outlive the field.
CExportOptionField CExportOptionField::Check(std::string label, BOOL *value)
{
    CExportOptionField f;
    f.kind = Kind::Check;
    f.label = std::move(label);
    f.check = value;
    return f;
}

CExportOptionField CExportOptionField::Choice(std::string label, int *index, std::vector<std::string> choices)
{
    CExportOptionField f;
    f.kind = Kind::Choice;
    f.label = std::move(label);
    f.choice = index;
    f.choices = std::move(choices);
    return f;
}

// The limits and the number of decimals are only recorded here; the value is neither checked nor
// clamped.
CExportOptionField CExportOptionField::Number(std::string label, double *value, double low, double high, int decimals)
{
    CExportOptionField f;
    f.kind = Kind::Number;
    f.label = std::move(label);
    f.number = value;
    f.low = low;
    f.high = high;
    f.decimals = decimals;
    return f;
}

CExportOptionField CExportOptionField::Text(std::string label, std::string *value)
{
    CExportOptionField f;
    f.kind = Kind::Text;
    f.label = std::move(label);
    f.text = value;
    return f;
}

int VectorExportCodeFromPath(const std::string &path)
{
    // The registry knows every writer the Save dialog offers; a name of no
    // writer's extension gets GEN text.
    const CVectorWriter *writer = VectorFormats().WriterForPath(path);
    return writer ? writer->Id() : kExportGen;
}

int PointExportCodeFromPath(const std::string &path)
{
    return PointLayerCodeForPath(path);
}

// The dialog is looked up by the type held in the options. A type without a dialog counts as
// accepted, so the export proceeds with its start values; otherwise the dialog's own answer is
// returned. The image may be null, as it is when EditForm calls.
bool CExportOptionsPrompt::Edit(CExportOptionsModel &options, CRasterImage *image) const
{
    const auto it = m_dialogs.find(std::type_index(options.type()));
    return it == m_dialogs.end() || it->second(options, image);
}

bool CExportOptionsPrompt::EditForm(CExportOptionForm &form) const
{
    // The form's fields point at the options: a copy edits them as well.
    CExportOptionsModel model = form;
    // Only changes made through the fields' pointers reach the caller; whatever a dialog alters in
    // the copied form itself is dropped with it.
    return Edit(model, nullptr);
}
