// The seam every vector file format plugs into: a writer or a reader is one
// class in one file (GenWriter.cpp, DxfWriter.cpp, ...) that says which
// format it is (its export code, its extensions, its name in the file
// dialogs), which dialog model it asks through, and reads or writes plain
// data: the lists and the image facts of an export source, through the
// export mapping the document prepared. No writer sees the document.
//
// The registry (FormatRegistry.h) lists the formats and finds one by code
// or extension; the document's export and import operations choose
// through it.
#ifndef ZEL_FORMATS_VECTORFORMAT_H
#define ZEL_FORMATS_VECTORFORMAT_H

#include <any>
#include <functional>
#include <string>
#include <vector>

#include "formats/ElevationGrid.h"
#include "formats/ExportOptions.h"
#include "georef/ExportMapping.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"
#include "platform/WinTypes.h"
#include "vector/PtList.h"

class CChainList;
class CNoteList;
class CLayerList;
class CAttribList;
struct CRasterImage;

// What an export writes: the features of the visible layers, the layer
// table for their names and colours, and the image facts the coordinate
// choices need. The lists are borrowed for the length of one write.
struct CExportSource {
    const CChainList *lines = nullptr;
    const CPtList *points = nullptr;
    const CNoteList *notes = nullptr;
    const CLayerList *layers = nullptr;
    RECT workspace{0, 0, 0, 0}; // image pixels, right and bottom inclusive
    long imageWidth = 0, imageHeight = 0;
    float xResolution = 0.0f, yResolution = 0.0f; // pixels per unit
    int resolutionUnit = 1;
    // The coordinate system of the map coordinates (georef/CoordSystem.h);
    // "" when the document does not know it.
    std::string coordSys;
};

// The options of a format that has no options dialog.
struct CNoExportOptions {};

// What one write puts into the file; the writer reads what its format has.
struct CVectorWriteSettings {
    BOOL lines = TRUE;
    BOOL points = TRUE;
    BOOL notes = TRUE;
    BOOL idAsZ = TRUE;         // DXF: the ID as elevation and third coordinate
    BOOL idsAsIntegers = TRUE; // GEN and PNT: "%d" truncated IDs, else "%f"
    bool batchForm = false;    // GEN: the block form of scripts and batch runs
    // MIF: the CoordSys clause ("" for the default Nonearth line), the MID
    // file beside it, closed lines as regions.
    std::string coordSys;
    BOOL createMid = TRUE;
    BOOL regions = FALSE;
    // MIF: the point layer's short header, no MID file.
    bool pointLayer = false;
    std::string attributePath; // SDL: the attribute file naming the features; "" none
    CGridExportOptions grid;   // DEM and ASCII grid: cell size and record A
    // The options the format's dialog left (empty in the writes without a
    // dialog), for a format that reads them in Write itself.
    CExportOptionsModel options;
};

enum class WriteStatus {
    Written,
    Failed,   // the file could not be created or written; nothing is left behind
    Unmapped, // a vertex or corner the triangulation cannot place
    Refused,  // the writer said why it wrote nothing
};

struct CVectorWriteResult {
    WriteStatus status = WriteStatus::Written;
    // What the person must know of a written file: something the format
    // could not hold as the document has it ("" nothing). The export says
    // it after the write.
    std::string note;
};

// The coordinates a format asks for. Either the writer computed the mapping
// itself from the source (scales of the image's resolution), or the
// document prepares the method's transform from its control points,
// triangles or world file.
struct CMappingRequest {
    MappingMethod method = MappingMethod::DontApply;
    // Bi-Linear without enough control points, or Use TFW without a world
    // transform, writes through the identity records instead of failing.
    bool identityWhenMissing = false;
    // The method becomes the document's remembered mapping method.
    bool remember = false;
    bool given = false; // use `mapping` as it is
    CExportMapping mapping;
};

// The document path an export updates after a successful write (never
// after a vertical flip, whose file holds mirrored values).
enum class RememberedPath { None, VectorFile, PointFile };

// Why a feature is written without a dialog, and so which image form a
// format uses for it.
enum class ImageUse { BatchLines, PointLayer };

class CVectorWriter {
public:
    virtual ~CVectorWriter() = default;

    virtual int Id() const = 0; // VectorExportCode
    // "DXF Files"; the file dialogs add the patterns.
    virtual const char *Description() const = 0;
    virtual const char *PointLayerDescription() const { return Description(); }
    // Lower case, without the dot; the first one is the format's own.
    virtual std::vector<std::string> Extensions() const = 0;
    virtual bool WritesLines() const = 0;
    virtual bool WritesPoints() const = 0;
    // Scripts, the batch dialog and the command line write lines in it.
    virtual bool WritesBatchLines() const { return false; }
    // The batch dialog's name of the format (FormatWord unless the format
    // has its own).
    virtual std::string BatchLabel() const;
    // The format can carry the ID as a third coordinate (asked for in some
    // of the exports without a dialog).
    virtual bool OffersIdAsZ() const { return false; }
    virtual RememberedPath Remembers() const { return RememberedPath::None; }

    // --- The export with its dialog ---
    virtual CExportOptionsModel InitialOptions(const CExportFacts &facts) const = 0;
    // Shows the format's dialog over the model (the prompt's dialog of the
    // model's type); false when cancelled.
    virtual bool EditOptions(CExportOptionsPrompt &prompt, CExportOptionsModel &options, CRasterImage &image) const
    {
        return prompt.Edit(options, &image);
    }
    virtual CMappingRequest Mapping(const CExportOptionsModel &options, const CExportSource &source) const = 0;
    virtual CVectorWriteSettings Settings(const CExportOptionsModel &options) const = 0;
    // Shown when the world transform cannot be applied, and when the file
    // cannot be written ("" leaves the report to the export command).
    virtual const char *TfwFailedMessage() const;
    // Shown when the control points cannot be fitted or triangulated.
    virtual const char *BadControlPointsMessage() const;
    // Shown with its icon when the control points give no triangulation
    // (the control-point message unless the format has its own).
    virtual const char *TrianglesFailedMessage() const { return BadControlPointsMessage(); }
    virtual MsgIcon TrianglesFailedIcon() const { return MsgIcon::Question; }
    virtual const char *WriteFailedMessage() const = 0;
    // Whether the source holds anything this format writes; when not, the
    // export shows the message with the stop icon and writes no file (the
    // exports without a dialog fail with it).
    virtual bool HasDataToWrite(const CExportSource &) const { return true; }
    virtual const char *NothingToWriteMessage() const { return ""; }
    // An attribute file chosen in the dialog, which becomes the document's
    // ("" none).
    virtual std::string ChosenAttributeFile(const CExportOptionsModel &) const { return std::string(); }

    // --- Exports without a dialog ---
    // The coordinates of a write "in image coordinates".
    virtual CExportMapping ImageMapping(const CExportSource &source, ImageUse use) const;

    // Writes the file (through a temporary file renamed into place).
    virtual CVectorWriteResult Write(const std::string &path, const CExportSource &source,
                                     const CExportMapping &mapping, const CVectorWriteSettings &settings) const = 0;
};

// The writers of the "Arc/Pnt Export" options (GEN lines, PNT points): the
// mapping method, remembered by the document, and the IDs as integers.
class CArcOptionsWriter : public CVectorWriter {
public:
    CExportOptionsModel InitialOptions(const CExportFacts &facts) const override;
    CMappingRequest Mapping(const CExportOptionsModel &options, const CExportSource &source) const override;
    CVectorWriteSettings Settings(const CExportOptionsModel &options) const override;
};

// A text file written by body: Failed when it cannot be created or
// closed, else what body returns (anything but Written leaves no file).
CVectorWriteResult WriteTextFile(const std::string &path, const std::function<WriteStatus(TextFileWriter &)> &body);

// The lists a reader fills; the document gives them their layer and
// appends them.
struct CVectorReadTarget {
    CChainList *lines = nullptr;
    CPtList *points = nullptr;
    CNoteList *notes = nullptr;
    CLayerList *layers = nullptr; // formats that name their layers create them here
    // Formats that name their features (SDL) put the names and texts here
    // by ID; null: they are not kept.
    CAttribList *attributes = nullptr;
    // The document the file comes into: its workspace and its image's
    // resolution (0 when unknown), by which a reader tells a drawing this
    // program wrote in pixel or paper space and turns it back.
    RECT workspace{0, 0, 0, 0};
    float xResolution = 0.0f, yResolution = 0.0f;
    // Set by the reader: the coordinate system the file declares for its
    // coordinates (georef/CoordSystem.h; "" when it declares none this
    // program reads), for a document without one to adopt.
    std::string coordSys;
};

class CVectorReader {
public:
    virtual ~CVectorReader() = default;
    virtual int Id() const = 0; // VectorExportCode of the same format
    virtual const char *Description() const = 0;
    virtual std::vector<std::string> Extensions() const = 0;
    // Reads the file into the target, coordinates mapped from the file's
    // to image pixels (CExportMapping::Image() when the file is in pixels).
    // FALSE after the reader reported its failure; what was read stays.
    virtual BOOL Read(const std::string &path, const CExportMapping &toImage, CVectorReadTarget &target) const = 0;
    // Shown after the reader's own report when a file could not be read;
    // null: nothing more.
    virtual const char *ReadFailedMessage() const { return nullptr; }

    // --- How the document's imports take the format's data ---
    // The layer the features join: the current one, the file's own layers
    // (with their colours from its layer table), or layer 0 (a format that
    // carries no layer).
    enum class ImportLayer { Current, FromFile, Zero };
    virtual ImportLayer Layer() const { return ImportLayer::Current; }
    // The file names its features: their names and texts go to an
    // attribute file beside it.
    virtual bool NamesFeatures() const { return false; }
    // A point file: an import replaces or joins the point layer (asking
    // whether to remove the points there are) and is never read again
    // through a display scale.
    virtual bool ReadsPointLayer() const { return false; }
    // An import in map coordinates: the features, the point layer, or GEN
    // lines (asking whether to remove the lines there are).
    enum class MapImport { Features, PointLayer, GenLines };
    virtual MapImport MapImportAs() const { return MapImport::Features; }
};

// The decimals of the coordinates one write puts into a text file: a
// hundredth of the sheet's smallest pixel as the mapping writes it (at the
// workspace's corners and centre), at least six (formats/NumberText.h).
// A MIF file's grid, on which its regions are made valid, is this value.
int ExportDecimals(const CExportSource &source, const CExportMapping &mapping);

// What a write that leaves the source's points out says of them ("The 107
// points are not in the " + file + "; Export Point Layer writes them."); ""
// for a source without points.
std::string PointsLeftOutNote(const CExportSource &source, const char *file);
// A source that holds lines to write.
bool HasLines(const CExportSource &source);
// A source whose points a format of lines would leave as its only data: it
// has points and no lines.
bool OnlyPoints(const CExportSource &source);

// Paper Space: units of the image's resolution when both are positive,
// else pixels; y mirrored inside the workspace.
CExportMapping PaperSpaceMapping(const CExportSource &source);

// One entry of a file dialog's filter: "DXF Files (*.dxf)" and {"*.dxf"}.
struct FileFilterEntry {
    std::string description;
    std::vector<std::string> patterns;
};

#endif
