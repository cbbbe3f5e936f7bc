// The choices the vector export asks for before it writes: the mapping
// methods with their three numberings, the option models of the export
// dialogs (values, initial values, enable rules), the prompt through which
// the application shows those dialogs, and the format codes chosen by file
// extension.
//
// The models are plain data: the Qt dialogs only bind their controls to
// them. With no prompt installed (batch runs, tests) an export takes the
// models' initial values, exactly as if the user had pressed OK.
#ifndef ZEL_FORMATS_EXPORTOPTIONS_H
#define ZEL_FORMATS_EXPORTOPTIONS_H

#include <any>
#include <functional>
#include <map>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/Prompts.h"
#include "platform/WinTypes.h"

struct CRasterImage;

// --- Mapping methods ---
// One set of methods, three numberings:
//  - button: the "Apply Control Points" radio buttons of the export dialogs,
//    -1 when none is selected, 0 Don't Apply .. 4 Vertical Flip;
//  - stored: the document's remembered method, the button minus one, so -1
//    none, 0 Bi-Linear, 1 Triangulation, 2 Use TFW, 3 Vertical Flip;
//  - import: the geo-coded import's 0 bilinear, 1 triangulation, 2 world
//    file.
enum class MappingMethod {
    None = -1, // no button selected: written as Don't Apply
    DontApply = 0,
    BiLinear = 1,
    Triangulation = 2,
    UseTfw = 3,
    VerticalFlip = 4,
};

// Values outside the numbering give None.
MappingMethod MappingMethodFromButton(int button);
int MappingMethodToButton(MappingMethod method);
MappingMethod MappingMethodFromStored(int stored);
// None and Don't Apply are both remembered as -1 (nothing chosen): a
// remembered value never falls below -1, whatever the dialog returned.
int MappingMethodToStored(MappingMethod method);
MappingMethod MappingMethodFromImport(int importMethod);
// -1 for the methods an import does not offer.
int MappingMethodToImport(MappingMethod method);

// --- What the dialogs need to know of the document ---
struct CExportFacts {
    int controlPointCount = 0;
    bool worldTransform = false;
    bool hasLines = false;
    bool hasPoints = false;
    bool hasNotes = false;
    int storedMappingMethod = -1;
    std::string mifCoordSys; // the document's MIF CoordSys clause
    bool decimalIds = true;  // IDs written with decimals where a format has both forms
    std::string attributePath; // the SDL attribute file
    RECT workspace{0, 0, 0, 0}; // the grid files' area
    // The closed lines are polygons (read from polygons or regions, or
    // built into polygons); some lines are open.
    bool polygonLines = false;
    bool openLines = false;

    // Bi-Linear and Triangulation are offered from 3 control points on.
    bool CanFitControlPoints() const { return controlPointCount > 2; }
};

// The mapping every export of the document starts with, so that two
// exports of one sheet overlay: the method the user chose last when the
// document can still apply it, else Bi-Linear with enough control points,
// else the world file; None for a document without a georeference.
MappingMethod DefaultExportMapping(const CExportFacts &facts);

// Whether an export in the format (VectorExportCode) writes the closed
// lines as polygons when nobody asked: lines that came as polygons go out
// as polygons. A MIF file mixes regions and polylines; a shapefile holds
// one kind, so one open line keeps the lines as lines there rather than
// leave it out.
bool PolygonsByDefault(const CExportFacts &facts, int code);

// --- "Arc/Pnt Export" (GEN lines and PNT points) ---
struct CArcExportOptions {
    // facts may be null (no document): then only Don't Apply and Vertical
    // Flip are offered and nothing is preselected. With a document without
    // a georeference, Don't Apply is.
    explicit CArcExportOptions(const CExportFacts *facts = nullptr);

    int method = -1; // button numbering
    BOOL saveIdAsInteger = TRUE; // "Save ID as Integer for Arc/Info Generate Format"

    bool IsMethodEnabled(int button) const;
    MappingMethod Method() const { return MappingMethodFromButton(method); }

private:
    CExportFacts m_facts;
};

// --- "3D XYZ File Options" ---
struct CXyzExportOptions {
    explicit CXyzExportOptions(const CExportFacts *facts = nullptr);

    BOOL lines = FALSE;
    BOOL points = FALSE;
    int method = -1; // button numbering; Vertical Flip is not offered

    bool IsLinesEnabled() const { return m_facts.hasLines; }
    bool IsPointsEnabled() const { return m_facts.hasPoints; }
    bool IsMethodEnabled(int button) const;
    MappingMethod Method() const { return MappingMethodFromButton(method); }

private:
    CExportFacts m_facts;
};

// --- "DXF Export Options" ---
// The "Vector Coordinate System" choices; any other value writes as Pixel Space.
enum DxfCoordinates {
    kDxfPaperSpace = 0,    // x / x resolution, (top + bottom - y) / y resolution
    kDxfPixelSpace = 1,    // x, top + bottom - y
    kDxfBiLinear = 2,      // bilinear fit of the control points
    kDxfTriangulation = 3, // triangulation of the control points
    kDxfUseTfw = 4,        // the world file
};

struct CDxfExportOptions {
    explicit CDxfExportOptions(const CExportFacts *facts = nullptr);

    BOOL idAsZ = TRUE; // "Save vector ID as Z value"
    BOOL lines = TRUE;
    BOOL points = TRUE;
    BOOL text = TRUE;
    int coordinates = kDxfPaperSpace;

    // The export presets the choice from the document's remembered method
    // (stored + 2 when it is 0 or more: a remembered Vertical Flip selects
    // no button and so writes as Pixel Space).
    void PresetFromStoredMethod(int stored);
    bool IsCoordinatesEnabled(int value) const;

private:
    CExportFacts m_facts;
};

// --- "MIF File Parameters" ---
enum MifCoordinateKind { kMifLatLong = 0, kMifNonEarth = 1, kMifEarth = 2 };

struct CMifExportOptions {
    explicit CMifExportOptions(const CExportFacts *facts = nullptr);

    // "Enter CoordSys Parameter Record:"; the document's clause when it has one.
    std::string parameterRecord = "\"Mercator\", 10, 62, \"m\", 0";
    std::string unitName = "inches"; // "Unit Name:", any typed name
    int coordinateKind = kMifLatLong;
    BOOL lines = FALSE;
    BOOL createMid = TRUE;
    BOOL points = FALSE;
    BOOL notes = FALSE;
    int method = -1; // button numbering
    BOOL regions = FALSE; // "Use Region for Closed Lines"

    // The unit combo box's items.
    static const char *const kUnitNames[8];

    bool IsMethodEnabled(int button) const;
    MappingMethod Method() const { return MappingMethodFromButton(method); }
    bool DecimalIds() const { return m_facts.decimalIds; }
    // The clause OK builds from the choices ("" for Latitude/Longitude).
    std::string CoordSysClause() const;


private:
    CExportFacts m_facts;
    // The sheet has no georeference: its coordinates can only be written
    // as they are, so the choices start on Non-Earth in metres, which is
    // what the writer's own Nonearth line declares.
    bool m_nonEarthByDefault = false;
};

// --- "IGES Export" ---
// The "Apply Control Points" buttons in their order; the export starts
// with the document's default mapping (DefaultExportMapping) and never
// changes the document's remembered method.
enum IgesCoordinates {
    kIgesDontApply = 0,     // image coordinates
    kIgesBiLinear = 1,      // bilinear fit of the control points
    kIgesTriangulation = 2, // triangulation of the control points
    kIgesUseTfw = 3,        // the world file
    kIgesPaperSpace = 4,    // x / x resolution, (top + bottom - y) / y resolution
    kIgesFlipVertical = 5,  // x, top + bottom - y
};

struct CIgesExportOptions {
    explicit CIgesExportOptions(const CExportFacts *facts = nullptr);

    int method = kIgesDontApply;

    // Paper Space needs the image's x resolution, which the dialog reads
    // from the image it is given.
    bool IsMethodEnabled(int value, float xResolution) const;

private:
    CExportFacts m_facts;
};

// --- "SDL Export Options" ---
struct CSdlExportOptions {
    explicit CSdlExportOptions(const CExportFacts *facts = nullptr);

    BOOL lines = FALSE;  // "Lines"
    BOOL points = FALSE; // "Points"
    BOOL text = FALSE;   // "Text"
    int method = 0;      // button numbering; Vertical Flip is not offered
    BOOL mergeAttributes = FALSE; // "Merge with Attribute File "
    std::string attributePath;    // "SDA Path:"

    // A remembered method of 0 or more selects its button (a remembered
    // Vertical Flip selects none and writes as Don't Apply).
    void PresetFromStoredMethod(int stored);
    bool IsLinesEnabled() const { return m_facts.hasLines; }
    bool IsPointsEnabled() const { return m_facts.hasPoints; }
    bool IsTextEnabled() const { return m_facts.hasNotes; }
    bool IsMethodEnabled(int button) const;
    bool IsMergeEnabled() const { return !attributePath.empty(); }
    // "Find SDA File": the chosen file becomes the path (the dialog also
    // makes it the document's attribute file); the check box keeps its state.
    void SetAttributePath(const std::string &path) { attributePath = path; }
    // The attribute file the export reads: none unless merging is on and
    // a path is given.
    std::string MergedAttributePath() const { return mergeAttributes && IsMergeEnabled() ? attributePath : ""; }
    MappingMethod Method() const { return MappingMethodFromButton(method); }

private:
    CExportFacts m_facts;
};

// --- "Export To ArcView Shape File" ---
// Which list one shapefile set holds: lines, points and notes go to
// separate sets.
enum ShpExportLayer { kShpLines = 0, kShpPoints = 1, kShpNotes = 2 };

struct CShpExportOptions {
    explicit CShpExportOptions(const CExportFacts *facts = nullptr);

    int layer = kShpLines; // "Lines", "Points", "Text Notes"
    int method = 0;        // button numbering, "Apply Control Points"
    BOOL polygons = FALSE; // "Use Polygon for Closed Lines"
    BOOL idAsZ = FALSE;    // "Include ID as Z Value"

    bool IsMethodEnabled(int button) const;
    MappingMethod Method() const { return MappingMethodFromButton(method); }
    bool DecimalIds() const { return m_facts.decimalIds; }

private:
    CExportFacts m_facts;
};

// --- "Define Image Resolution", opened by the DXF dialog's "Resolution" button ---
struct CResolutionOptions {
    // The unit name and the image's x resolution.
    explicit CResolutionOptions(const CRasterImage &image);

    std::string unitName;       // "Resolution Unit:"
    float pixelsPerUnit = 0.0f; // "Pixels Per Unit (eg. dots per inch):"

    // The combo box's items.
    static const char *const kUnitNames[3];

    // OK: the image's unit from the name, both resolutions the value.
    void Apply(CRasterImage &image) const;

    // "Inch" for unit 2, "Centimeter" for 3, else "Pixel".
    static const char *UnitName(int resolutionUnit);
    // Case-sensitive on purpose: a name with "Inch" is 2, one with "meter"
    // (so "centimeter" too) is 3, anything else 1.
    static int UnitFromName(const std::string &name);
};

// A format's options as a plain form: a title and labelled fields bound
// to the members of the format's options model. A format without a dialog
// of its own describes its options so, and the prompt shows the form; the
// values change only when OK is pressed.
struct CExportOptionField {
    enum class Kind { Check, Choice, Number, Text };
    Kind kind = Kind::Check;
    std::string label;
    BOOL *check = nullptr;            // Check
    int *choice = nullptr;            // Choice: the index into choices
    std::vector<std::string> choices; // Choice
    double *number = nullptr;         // Number, kept within low..high
    double low = 0.0, high = 0.0;
    int decimals = 2;
    std::string *text = nullptr; // Text

    static CExportOptionField Check(std::string label, BOOL *value);
    static CExportOptionField Choice(std::string label, int *index, std::vector<std::string> choices);
    static CExportOptionField Number(std::string label, double *value, double low, double high, int decimals = 2);
    static CExportOptionField Text(std::string label, std::string *value);
};

struct CExportOptionForm {
    std::string title;
    std::vector<CExportOptionField> fields;
};

// The dialog model of one format's options: whatever type the format
// chose (above, or its own file), which only the format's own code takes
// back (std::any_cast) and the prompt shows.
using CExportOptionsModel = std::any;

// --- The prompt that shows the dialogs ---
// One prompt for every format. Its dialogs are registered by the type of
// the options model they show: the desktop registers its windows, a test
// its scripted answers. A dialog works on the options, which hold the
// initial values, and returns false when the person cancels (the export
// then writes nothing and succeeds). A model no dialog is registered for
// keeps its initial values, as if OK was pressed. A format without a
// dialog of its own shows its options as a form (EditForm), which the
// dialog registered for CExportOptionForm shows.
class CExportOptionsPrompt {
public:
    // The image, when the export has one, is there for the buttons that
    // set its resolution (DXF, IGES); null otherwise.
    using Dialog = std::function<bool(CExportOptionsModel &options, CRasterImage *image)>;

    virtual ~CExportOptionsPrompt() = default;

    // The dialog of the options of type Options; it replaces one
    // registered before for that type.
    template <class Options> void Register(std::function<bool(Options &options, CRasterImage *image)> dialog)
    {
        m_dialogs[std::type_index(typeid(Options))] = [dialog](CExportOptionsModel &model, CRasterImage *image) {
            return dialog(std::any_cast<Options &>(model), image);
        };
    }
    // Shows the dialog of the model's type; true without one.
    bool Edit(CExportOptionsModel &options, CRasterImage *image) const;
    // The options as a form of fields bound to their members.
    bool EditForm(CExportOptionForm &form) const;

private:
    std::map<std::type_index, Dialog> m_dialogs;
};

// How the document's one vector export writes a format (CZelDoc::
// ExportVector): through the format's dialog, with options given by the
// caller, or in one of the forms without a dialog that scripts, batch runs
// and the point layer's menu use.
struct CVectorExport {
    enum class Form {
        Dialog,           // the options prompt, or the initial options without one
        Given,            // `options`, of the format's own model type
        BatchLines,       // lines in image coordinates
        BatchMappedLines, // lines mapped by the control points or the world file
        PointLayer,       // points in image coordinates
        MappedPointLayer, // points mapped by the bilinear fit
    };
    Form form = Form::Dialog;
    CExportOptionsModel options;
    BOOL regions = FALSE; // the batch forms: closed lines as regions or polygons

    static CVectorExport Dialog() { return CVectorExport(); }
    static CVectorExport Given(CExportOptionsModel options)
    {
        CVectorExport e;
        e.form = Form::Given;
        e.options = std::move(options);
        return e;
    }
    static CVectorExport BatchLines(BOOL regions, bool mapped = false)
    {
        CVectorExport e;
        e.form = mapped ? Form::BatchMappedLines : Form::BatchLines;
        e.regions = regions;
        return e;
    }
    static CVectorExport PointLayer(bool mapped = false)
    {
        CVectorExport e;
        e.form = mapped ? Form::MappedPointLayer : Form::PointLayer;
        return e;
    }
};

// --- Format codes ---
enum VectorExportCode {
    kExportGen = 0,
    kExportDxf = 1,
    kExportMif = 2,
    kExportShape = 3,
    kExportXyz = 4,
    kExportPnt = 5,
    kExportSdl = 6,
    kExportIges = 7,
    kExportSvg = 8,
};

// The code of the registered writer of the file name's extension (any
// case, compared whole, formats/FormatRegistry.h); anything else (no
// extension too) is GEN text.
int VectorExportCodeFromPath(const std::string &path);
// The point-layer code of the registered point writer of the extension
// (PointLayerWriter); anything else is the point file, 0.
int PointExportCodeFromPath(const std::string &path);

#endif
