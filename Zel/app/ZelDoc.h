// CZelDoc: the project document. One object holds everything that belongs to
// one image: the raster image, its lines, layers, control points and world
// file, the processing parameters and the file paths. Image windows show one
// document each; batch runs create one with the quiet flag set and drive it
// directly. Every question and message goes through Ui(), so the document
// runs with no display at all.
#ifndef ZEL_APP_ZELDOC_H
#define ZEL_APP_ZELDOC_H

#include <string>
#include <vector>

#include "formats/ExportOptions.h"
#include "georef/ControlPt.h"
#include "georef/Tfw.h"
#include "georef/Triangle.h"
#include "raster/ImageFile.h"
#include "raster/RasterImage.h"
#include "raster/Threshold.h"
#include "vector/Box.h"
#include "vector/ChainList.h"
#include "vector/Layer.h"
#include "vector/Note.h"
#include "vector/PtList.h"
#include "vectorize/CharRecog.h"
#include "vectorize/VectorizeStages.h"

enum class ConvertResult;

class CZelDoc;
template <class Part> class CDocEdit;

// Whether an edit of a part of the document counts as a change (CZelDoc's
// change counter). NotCounted: the mouse tool's own edits, recorded in its
// undo records (the tool must not forget what it has just recorded), the
// steps of a document operation that counts its change itself, and edits
// that free nothing a tool may point to (a file's path, the triangles).
enum class DocEditCount { Counted, NotCounted };

// What the application shell offers the document, when there is one: the
// layer box of the tool bar and the 3-D view's drape. Batch runs and tests
// leave the hooks empty.
struct CDocumentHooks {
    void (*updateLayerBox)(CZelDoc *doc) = nullptr;
    void (*detachFrom3DView)(CZelDoc *doc) = nullptr;
    // A project saved under a name the user gave joins the recent files.
    void (*addRecentFile)(const char *path) = nullptr;
    // The image was saved under a new name: the window's title follows.
    void (*imageRenamed)(CZelDoc *doc, const char *path) = nullptr;
};

class CZelDoc {
public:
    CZelDoc();
    virtual ~CZelDoc();
    CZelDoc(const CZelDoc &) = delete;
    CZelDoc &operator=(const CZelDoc &) = delete;

    static CDocumentHooks &Hooks();

    // --- The document's data, in the order the project keeps it ---

    // --- Life ---
    // Frees the image and empties the lines, points, notes (visible and
    // hidden), control points and world file.
    virtual void DeleteContents();
    BOOL OnNewDocument();
    // Opens a project or an image by its path.
    BOOL OnOpenDocument(const char *path);
    // Saves the image, its format chosen by the extension.
    BOOL OnSaveDocument(const char *path);
    // The questions before the window closes; FALSE keeps it open.
    BOOL SaveModified();
    BOOL AskSaveImage();

    // --- Project file ---
    // (Zel/app/ProjectFile.cpp.) The vector side of the document with the
    // path of its image; version 11 is written, versions up to 11 are read.
    static constexpr int kProjectVersion = 11;
    // Storing writes the project; loading reads it by its version (a newer
    // file is reported and nothing is changed). Afterwards the version
    // member is 3 and the lists' modified flags are clear. Archive errors
    // pass to the caller, with the document partly read.
    virtual void Serialize(CArchive &ar);
    // Reads a whole project (path null: the project path). The file is
    // checked completely before the document takes anything from it, so a
    // damaged or newer file is reported and leaves the document as it was.
    // Lines of 0 or 1 points are dropped. The project path becomes path.
    BOOL ProjectReadArchive(const char *path);
    // Reads only the header (workspace, second rectangle, version,
    // tolerance, grey threshold and the nine paths) into the document.
    BOOL ProjectPeekHeader(const char *path);
    // Writes the project (path null: the project path); on success path
    // becomes the project path. The file is complete in a temporary file
    // before the previous project becomes the backup (".pbk") and the new
    // one takes its place; any failure shows "Can not save  project." and
    // leaves the old project, its backup and the modified flags as they were.
    BOOL SaveProject(const char *path);
    // When a file exists at path, it replaces the ".pbk" file of that name.
    void BackupProjectFile(const char *path);
    // The autosave copy: the project written to path without backup,
    // message, recent-file entry, change of the project path or of the
    // modified flags (unsaved work stays unsaved). FALSE when nothing was
    // written.
    BOOL AutosaveProject(const char *path);
    // "Save modified data?" when lines, points, control points, text
    // blocks, symbols, characters, notes, world file or layers changed;
    // FALSE keeps the window open.
    BOOL AskSaveProject();
    // The File menu's Save Project (the project path, or Save Project As
    // when there is none or saving fails) and Save Project As (a chosen
    // name; "Error saving project file." when saving fails).
    BOOL SaveProjectCommand();
    BOOL SaveProjectAsCommand();
    // TRUE when any list the project question looks at is modified.
    BOOL IsProjectModified() const;

    // --- Change counter ---
    // Counts the operations that replaced or deleted lines, points, notes,
    // text blocks, control points or the image. The view's mouse tool
    // compares it with the count it last saw and forgets its picks and
    // undo records when another operation moved it, so that no tool keeps
    // a pointer to a freed object. Every such operation of the document
    // calls NoteChange; an edit from outside counts through its edit scope
    // (--- Vector data --- below).
    void NoteChange() { ++m_changeCount; }
    unsigned long long GetChangeCount() const { return m_changeCount; }

    // --- Flags and geometry ---
    void SetImageModified(BOOL flag);
    void SetVectorModified(BOOL flag);
    void SetModifiedFlag(BOOL flag) { m_modified = flag; }
    BOOL UpdateWorkspaceRect();
    BOOL SetWorkspaceRect(RECT *rect);

    BOOL IsBilevelImage() const { return m_image.IsBilevel(); }
    BOOL IsGreyImage() const { return m_image.IsGrey(); }
    BOOL IsPaletteImage() const { return m_image.IsPalette(); }
    BOOL IsRgbImage() const { return m_image.IsRGB(); }
    BOOL IsClassifiedImage() const { return m_image.IsClassified(); }
    void GetUnitName(std::string &name) const;

    // --- Image, settings and paths ---
    // The image. A whole-image change by a command (a conversion, a scan, a
    // dialog's result) goes through EditImage: the change is counted when
    // the edit ends, as after any operation that replaces the image.
    const CRasterImage &Image() const { return m_image; }
    bool HasImage() const { return m_image.pixels != nullptr; }
    CDocEdit<CRasterImage> EditImage();
    // Pixels changed in place by a tool that keeps its own undo record: edit
    // receives the image and returns whether it changed any pixel; when it
    // did, the image is marked modified. No change is counted: the image
    // object stays, and the tool's own records stay good.
    template <class Edit> bool EditPixels(Edit &&edit)
    {
        if (!edit(m_image))
            return false;
        SetImageModified(TRUE);
        return true;
    }
    // A change of the pixels by a command: change receives the image and
    // returns above 0 when it changed them (the image is then marked
    // modified and the change counted, as by ImagePixelsChanged), 0 when it
    // failed and below 0 when it was stopped (the image as it was either
    // way). Its result.
    template <class Change> int ChangeImage(Change &&change)
    {
        const int result = change(m_image);
        if (result > 0)
            ImagePixelsChanged();
        return result;
    }
    BOOL IsImageModified() const { return m_imageModified; }
    // The general modified flag (set after every open; the questions before
    // closing read the image flag and the lists' flags instead).
    BOOL IsModified() const { return m_modified; }
    // The threshold state (grey threshold, selected classes, RGB ranges,
    // colour features), replaced whole by the dialogs.
    const CThresholdSettings &Thresholds() const { return m_thresholds; }
    void SetThresholds(const CThresholdSettings &thresholds) { m_thresholds = thresholds; }
    void SetColourFeatures(const CColorFeatureArray &features) { m_thresholds.colourFeatures = features; }
    // The stored grey threshold, each bound kept to 0..255.
    void SetGreyThreshold(int low, int high);
    bool HasGreyThreshold() const { return m_thresholds.greyLow != 0 || m_thresholds.greyHigh != 0; }
    // Image pixels, right and bottom inclusive (SetWorkspaceRect and
    // UpdateWorkspaceRect change it); the second rectangle is carried by
    // the project file only.
    const RECT &Workspace() const { return m_workspace; }
    const RECT &SecondRect() const { return m_secondRect; }
    // The rectangles as given (SetWorkspaceRect checks and orders).
    void SetWorkspace(const RECT &rect) { m_workspace = rect; }
    void SetSecondRect(const RECT &rect) { m_secondRect = rect; }
    int FileVersion() const { return m_fileVersion; }
    // The smoothing tolerance of the line tools and the Smooth command.
    float SmoothTolerance() const { return m_smoothTolerance; }
    void SetSmoothTolerance(float tolerance) { m_smoothTolerance = tolerance; }
    // A batch run's document: no boxes, questions answered.
    bool IsQuiet() const { return m_quiet != FALSE; }
    void SetQuiet(bool quiet) { m_quiet = quiet ? TRUE : FALSE; }
    // The files of the project: vector, point, control-point, image,
    // project, attribute and world files, the two spare paths, the point ID
    // colour file (not in the project) and the path the document was
    // opened from or saved to.
    const std::string &VectorPath() const { return m_vectorPath; }
    const std::string &PointPath() const { return m_pointPath; }
    const std::string &ControlPointPath() const { return m_controlPointPath; }
    const std::string &ImagePath() const { return m_imagePath; }
    const std::string &ProjectPath() const { return m_projectPath; }
    const std::string &SparePath1() const { return m_sparePath1; }
    const std::string &SparePath2() const { return m_sparePath2; }
    const std::string &AttributePath() const { return m_attributePath; }
    const std::string &WorldFilePath() const { return m_worldFilePath; }
    const std::string &IdColorPath() const { return m_idColorPath; }
    const std::string &PathName() const { return m_pathName; }
    void SetVectorPath(const std::string &path) { m_vectorPath = path; }
    void SetPointPath(const std::string &path) { m_pointPath = path; }
    void SetImagePath(const std::string &path) { m_imagePath = path; }
    void SetProjectPath(const std::string &path) { m_projectPath = path; }
    void SetAttributePath(const std::string &path) { m_attributePath = path; }
    void SetWorldFilePath(const std::string &path) { m_worldFilePath = path; }
    void SetIdColorPath(const std::string &path) { m_idColorPath = path; }
    void SetPathName(const std::string &path) { m_pathName = path; }
    void SetSparePath1(const std::string &path) { m_sparePath1 = path; }
    void SetSparePath2(const std::string &path) { m_sparePath2 = path; }
    // The remembered mapping method of the export dialogs (-1 none yet).
    int MappingMethod() const { return m_mappingMethod; }
    void SetMappingMethod(int method) { m_mappingMethod = method; }
    // The MIF CoordSys clause (SetMifCoordSys), and the coordinate system of
    // the map coordinates (georef/CoordSystem.h; "" when unknown), kept in
    // the project.
    const std::string &MifCoordSys() const { return m_mifCoordSys; }
    const std::string &CoordSys() const { return m_coordSys; }
    void SetCoordSys(const std::string &name) { m_coordSys = name; }
    // How lines are drawn and edited: node and end colours, automatic
    // tracing, snapping, IDs shown with decimals.
    COLORREF NodeColor() const { return m_nodeColor; }
    COLORREF EndColor() const { return m_endColor; }
    void SetNodeColor(COLORREF colour) { m_nodeColor = colour; }
    void SetEndColor(COLORREF colour) { m_endColor = colour; }
    bool AutoTrace() const { return m_autoTrace != FALSE; }
    void SetAutoTrace(bool on) { m_autoTrace = on ? TRUE : FALSE; }
    int SnapMode() const { return m_snapMode; }
    void SetSnapMode(int mode) { m_snapMode = mode; }
    int SnapDistance() const { return m_snapDistance; }
    void SetSnapDistance(int distance) { m_snapDistance = distance; }
    bool DecimalIds() const { return m_decimalIds != FALSE; }
    void SetDecimalIds(bool on) { m_decimalIds = on ? TRUE : FALSE; }
    int SpareInt() const { return m_spareInt; }
    void SetSpareInt(int value) { m_spareInt = value; }

    // --- Layers across all feature lists ---
    void ApplyLayerVisibility(CLayerList *layers);
    void DeleteLayer(int id);
    void SetCurrentLayer(const std::string &name);
    COLORREF GetCurrentLayerColor();
    void CopyLayerName(int id, char *buffer, int size) const;
    void UpdateLayerBox();
    void DetachFrom3DView();

    // --- Vector data ---
    // The feature lists, the control points, the world file, the layers and
    // the regions of interest. Reads go through the const accessors. An
    // edit goes through an Edit... scope (CDocEdit below), which counts the
    // document's change when it ends, so that the mouse tool drops its picks
    // and undo records; the mouse tool's own edits (whose undo records it
    // keeps) pass DocEditCount::NotCounted.
    const CChainList &Lines() const { return m_lines; }             // on visible layers
    const CChainList &HiddenLines() const { return m_hiddenLines; } // on hidden layers
    const CPtList &Points() const { return m_points; }
    const CPtList &HiddenPoints() const { return m_hiddenPoints; }
    const CControlPtList &ControlPoints() const { return m_controlPts; }
    const CBoxList &TextBlocks() const { return m_textBlocks; }
    const CBoxList &Symbols() const { return m_symbols; } // intersection symbols, drawn in 0xFA0000
    const CCharList &Characters() const { return m_chars; } // the trained OCR character set
    const CNoteList &Notes() const { return m_notes; }
    const CNoteList &HiddenNotes() const { return m_hiddenNotes; }
    const CTriangleList &Triangles() const { return m_triangles; }
    const CTfw &WorldFile() const { return m_tfw; }
    const CLayerList &Layers() const { return m_layers; }
    const CChainList &ROI() const { return m_roi; } // region-of-interest polygons
    CDocEdit<CChainList> EditLines(DocEditCount count = DocEditCount::Counted);
    CDocEdit<CChainList> EditHiddenLines(DocEditCount count = DocEditCount::Counted);
    CDocEdit<CPtList> EditPoints(DocEditCount count = DocEditCount::Counted);
    CDocEdit<CPtList> EditHiddenPoints(DocEditCount count = DocEditCount::Counted);
    CDocEdit<CControlPtList> EditControlPoints(DocEditCount count = DocEditCount::Counted);
    CDocEdit<CBoxList> EditTextBlocks(DocEditCount count = DocEditCount::Counted);
    CDocEdit<CBoxList> EditSymbols(DocEditCount count = DocEditCount::Counted);
    CDocEdit<CCharList> EditCharacters(DocEditCount count = DocEditCount::Counted);
    CDocEdit<CNoteList> EditNotes(DocEditCount count = DocEditCount::Counted);
    CDocEdit<CNoteList> EditHiddenNotes(DocEditCount count = DocEditCount::Counted);
    CDocEdit<CTriangleList> EditTriangles(DocEditCount count = DocEditCount::Counted);
    CDocEdit<CTfw> EditWorldFile(DocEditCount count = DocEditCount::Counted);
    CDocEdit<CLayerList> EditLayers(DocEditCount count = DocEditCount::Counted);
    CDocEdit<CChainList> EditROI(DocEditCount count = DocEditCount::Counted);

    // --- Image file ---
    // Reads the document's image (the path is kept also when reading fails).
    int ReadImageFile(const char *path);
    // The sample at (x, y), the point limited to the image; RGB packed R << 16 | G << 8 | B.
    void GetPixelValue(int x, int y, int *value) const;

    // --- Georeference ---
    // The image-to-map bilinear fit of all control points.
    BOOL FitBilinearTransform(double xCoef[4], double yCoef[4]);
    int SyncGeoTiffGeoreference(int direction);
    // Georeference files (Zel/app/DocGeoref.cpp). Each loader leaves the
    // document as it was when the file cannot be read, and says so itself.
    // A control-point file replaces the points and drops the world transform.
    BOOL LoadControlPointFile(const char *path);
    BOOL SaveControlPointFile(const char *path);
    // Asks before a world file replaces existing control points; declining
    // changes nothing and is TRUE.
    BOOL LoadWorldFile(const char *path);
    // The KML box as four corner points of the image (or workspace).
    BOOL LoadKmlFile(const char *path);
    // A raster table's points and CoordSys clause; FALSE (quietly) when the
    // table cannot be read.
    BOOL LoadTabFile(const char *path);
    // The CoordSys clause a raster table written now declares: the clause
    // the user gave or a table brought, else the document's coordinate
    // system's; "" when neither is known.
    std::string TableCoordSys() const;
    // A MIF CoordSys clause becomes the document's, and the coordinate
    // system it names (when it is read here) too.
    void SetMifCoordSys(const std::string &clause);
    // After an image was opened: offers the first georeference file beside
    // it (loads it without asking in quiet runs) unless the document is
    // georeferenced already. The loader's result; TRUE when nothing is done.
    BOOL OpenGeoreferenceCompanion(const char *imagePath);
    // Why the georeference file offered beside the image could not be
    // loaded ("" when none failed). While the sheet stays unreferenced, an
    // export that asks for map coordinates fails with it rather than
    // writing pixels as if they were map coordinates.
    const std::string &GeoreferenceFailure() const { return m_georefFailure; }
    // GeoreferenceFailure, reported, when the sheet has no georeference
    // (fewer than 3 control points, no world transform) and one failed to
    // load; FALSE then, else TRUE.
    BOOL CheckGeoreferenceLoaded();
    void SetControlPointFilePath(const std::string &path) { m_controlPointPath = path; }

    // --- Thresholds ---
    void GetThresholdRanges(ThresholdRanges &out) const { m_thresholds.GetThresholdRanges(out); }
    void SetThresholdRanges(const ThresholdRanges &in) { m_thresholds.SetThresholdRanges(in); }
    int GetGreyThresholds(int &low, int &high) { return m_thresholds.GetGreyThresholds(m_image, low, high); }
    int AddSelectedClass(int value) { return m_thresholds.AddSelectedClass(value); }
    int ClearSelectedClasses() { return m_thresholds.ClearSelectedClasses(); }

    // --- Geometric image operations (DocImageGeometry.cpp) ---
    // Each returns 1 when the image changed (and marks it modified), 0 when
    // it did not (without an image, or after the operation's message). The
    // control points and the world file follow the pixels; lines, points
    // and notes are left to the caller, except by the warp.
    int CropImage(RECT rect);           // right - left by bottom - top from (left, top)
    int TransposeImage();
    int RotateImage(float angle);       // degrees
    int FlipImage(int mode);            // 0 left to right, 1 top to bottom
    int ResampleImage(BOOL shrink, int factor);
    // The image warped by the control points first; only when that worked
    // are the lines and points warped, the control points moved onto the
    // new image and, with flip, everything mirrored top to bottom.
    int WarpImage(BOOL triangulated, BOOL flip);

    // --- Image commands (Zel/app/DocImageCommands.cpp) ---
    // Each marks the image modified and counts a change when it changed
    // pixels, and leaves the image as it was when it fails.
    // After any successful change of the pixels by an operation of the record.
    void ImagePixelsChanged();
    bool ConversionDone(ConvertResult result);
    // Type conversions: 1 done, 0 another kind of image or out of memory
    // (with its message).
    int ConvertBilevelToGrey();
    int GreyToRGB(const BYTE redTable[256], const BYTE greenTable[256], const BYTE blueTable[256]);
    int PaletteToRGB();
    int PaletteToGrey();
    // "Not enough memory for the conversion." (error icon) when memory fails.
    int RGBToGrey();
    int Grey16ToGrey8(); // a 16-bit grey image to 8 bits
    int RGBToPalette();
    int ClassToBilevel(RECT rect);
    // A grey image to a bilevel one: the foreground range from the training
    // rectangle when it is not empty, else the stored grey threshold. 0 when
    // the image is not grey or memory fails (image unchanged).
    int GreyToBilevel(RECT training);
    // Filters (the Image menu's, app/ImageCommands.h): the 3 x 3 median of
    // every plane (dilation for a bilevel image; palette and classified
    // images refused), 1 done, 0 refused or failed, -1 stopped by Esc (the
    // image as it was); negation of any image but RGB; the segmentation's
    // median, gradient edge, minimum filters and negation.
    int MedianFilter();
    // k-means classes of an RGB or palette image (else 0); 1 done.
    int ClassifyImage(int classes, int iterations);
    int NegateImage();
    // 1 done; 0 after the failing step's message; -1 stopped by Esc.
    int SegmentationPrepass();
    // --- Pixel values and regions of interest (Zel/app/DocROI.cpp) ---
    static constexpr COLORREF kROIColour = RGB(255, 50, 50);
    // Every first-plane value in [low, high] of a grey, palette or classified
    // image becomes fill (nothing when low > high). 0 for other images, else 1.
    int MapPixelValues(int low, int high, int fill);
    // A copy of every closed line of the current layer joins the ROI list;
    // the number copied.
    int ROIFromPolygons();
    // The rectangle's outline joins the ROI list.
    void AddROIRect(const RECT &rect);
    // Every pixel outside the ROI polygons (clipped to the image) becomes the
    // image's white and the ROI list is emptied. 1 at once without ROI
    // polygons; 0 without an image or when memory fails (nothing changed).
    int CropImageByROI();
    // RGB reads (raster/DisplayBitmap.h, ReadImageRectRGB) over the workspace.
    BOOL GetImageRectRGB(RECT *rect, BYTE *output) const;
    BOOL GetImageRectRGBScaled(RECT *rect, BYTE *output, int width, int height) const;
    // The lines, points and notes of the visible layers drawn over the image
    // (withImage) or over white into a 24-bit BMP file of 256 to 8191 pixels
    // a side (Zel/app/DocVectorImage.cpp). 0 for a path shorter than 2
    // characters, an empty workspace, when no drawing surface can be had or
    // the file cannot be written (any former file stays).
    int SaveVectorAsImage(const char *path, int withImage);

    // --- Combining images (Zel/app/DocImageCombine.cpp) ---
    // Pastes (paste 1) or fuses (0) another image into the image at the
    // rectangle, under a busy cursor; the canvas grows to take it, an RGB
    // result gets its palette again and the workspace follows the image.
    // The other image may have been converted. The merge's result.
    int MergeImage(CRasterImage &other, RECT rect, int paste);
    // The vector data, regions, control points and world file moved dx
    // pixels right and dy down with the image, as when it grows to the left
    // or above.
    void ShiftWorkspace(int dx, int dy);
    // Colours the grey image from three plane files, or from one RGB file.
    int ColorizeFromPlanes(const char *redPath, const char *greenPath, const char *bluePath);
    int ColorizeFromRGB(const char *rgbPath);
    // Evens out the background of a grey image (window in both directions).
    int RemoveBackground(int window);

    // --- Vectorization ---
    // Turns the image into lines of the current layer (centre lines, or
    // outlines with boundary); the pixels are restored afterwards except in
    // batch runs. cad simplifies every visible line with tolerance 1.
    // Results: TRUE done, FALSE failed, -1 (VectorizeResult::Cancelled)
    // cancelled by the person, the document left as it was.
    BOOL VectorizeImage(RECT rect, BOOL useThreshold, BOOL boundary, BOOL useROI, BOOL cad);
    // The same without the CAD step; an empty area becomes the workspace,
    // and area receives the part of it inside the image. The image stays
    // binary (except after a cancelled run).
    BOOL VectorizeArea(RECT rect, BOOL useThreshold, BOOL boundary, RECT *area, BOOL useROI);
    // Both of the above with named choices; an empty params.area is the
    // workspace; stats (when given) receives each stage's time.
    VectorizeResult Vectorize(const VectorizeParams &params, VectorizeStats *stats = nullptr,
                              RECT *usedArea = nullptr);
    void BuildSelectedClassTable(BYTE table[256]) const;
    BOOL TraceSkeleton8(CChainList *list, int left, int top, int width, int height);
    BOOL TraceSkeleton1(CChainList *list, int left, int top, int width, int height);
    BOOL MeasureLineWidths(CChainList *list, int maxRun);

    // --- Vector commands (Zel/app/DocVectorCommands.cpp) ---
    // Every one works on the lines of the visible layers.
    // Closed polygons from the current layer's lines (gap tolerance, keep
    // short pieces); when any were built they replace the line list.
    void CreatePolygons(int gap, BOOL keepShort);
    // The intersection symbols rebuilt from line groups of size (width,
    // height); 0 and the old symbols kept without lines. The number found.
    int DetectIntersectionSymbols(const int size[2]);
    // Text blocks of character size (width, height) appended, after asking
    // whether to remove the existing ones (never in batch runs, which keep
    // them). TRUE when blocks were found.
    BOOL DetectTextBlocks(const int size[2]);
    // Lines in the intersection symbols (those meeting area; null or empty:
    // all) shrunk to the symbols' centres; the number of symbols.
    int ShrinkIntersectionSymbols(const RECT *area);
    // Douglas-Peucker simplification of the lines meeting area (empty: all).
    void SmoothChains(RECT area, float tolerance);
    // Every text block read into a note by the trained characters; 0 after
    // a message when there are no characters or no blocks.
    int ConvertTextBlocksToNotes();
    // New ID = old ID x scale + offset, of the lines and/or the points.
    void ConvertIds(float scale, float offset, BOOL lines, BOOL points);
    // The lines inside text blocks go to a new layer; their number (a line
    // inside two blocks counts twice). 0 and no layer without blocks or lines.
    int SeparateTextLines();
    void SnapChains(int distance);
    void RemoveChains(RemoveLinesCriteria criteria);
    // One report row per line, with map values when the control points (3
    // or more) fit or, with fewer, a world file is loaded.
    void FillVectorReport(class CVectorReport &report);

    // --- Scripts (Zel/app/ScriptEngine.cpp) ---
    // Runs one script line on this document without any dialog: TRUE when
    // it worked or does nothing (empty, comment, no command), FALSE when it
    // failed.
    BOOL ExecuteScriptLine(const char *line);

    // --- Vector export ---
    // (Zel/app/DocExport.cpp; the writers are chosen through the format
    // registry, formats/FormatRegistry.h.) Only the lists
    // of the visible layers are written. A failure shows one message and
    // returns FALSE, and leaves no file behind (files are written to a
    // temporary file renamed into place at the end; transforms are fitted
    // before that file is created). Where options are asked for, a
    // cancelled choice writes nothing and returns TRUE; without a prompt
    // (formats/ExportOptions.h) or in batch runs the options' initial
    // values are taken.
    // By format code (VectorExportCode: 0 GEN, 1 DXF, 2 MIF/MID, 3
    // shapefile, 4 XYZ, 5 PNT, 6 SDL, 7 IGES, 8 SVG, and the registry's
    // later ones), in one of the forms of CVectorExport
    // (formats/ExportOptions.h):
    //  - Dialog: the format's options dialog; GEN lines and PNT points with
    //    the "Arc/Pnt Export" options, XYZ lines then points with the "3D
    //    XYZ File Options", DXF with the "DXF Export Options" and SDL with
    //    the "SDL Export Options" (the remembered mapping method presets
    //    the coordinate system; SDL names and texts from the attribute
    //    file), MIF/MID with the "MIF File Parameters", IGES with the
    //    "IGES Export" choice;
    //  - Given: what that dialog writes with the given answers (options of
    //    the format's own model type; another type is refused);
    //  - BatchLines: lines without a dialog, in image coordinates or (the
    //    mapped form) mapped by the control points, or the world file, or
    //    not at all; codes 0 GEN, 1 DXF, 2 MIF/MID, 3 shapefile; regions:
    //    closed lines as regions or polygons;
    //  - PointLayer: points in image coordinates, or mapped by the bilinear
    //    fit, in PNT, DXF, MIF, shapefile or XYZ (PointLayerFormat turns
    //    the point layer's own codes into these).
    BOOL ExportVector(const char *path, int format, const CVectorExport &how = CVectorExport::Dialog());
    // --- Vector import (Zel/app/DocImport.cpp) ---
    // Reads a vector file in image pixels through the reader the format
    // registry has for its extension (a GEN line file for extensions no
    // format claims; a vector format without a reader is refused). The new
    // lines, points and notes join the current layer (DXF files bring their
    // own layers, SDL files stay on layer 0); lines of fewer than 2 points
    // are dropped; without an image the workspace is fitted to the data,
    // offering to scale data that would display badly. FALSE after a
    // failure that has been reported; what was read before it stays.
    BOOL ImportVector(const char *path);
    // The same for a file in map coordinates, mapped back to image pixels
    // by the control points (method 0 bilinear, 1 triangulation) or the
    // world transform (taken whenever one is loaded). With fewer than 3
    // control points and no world transform, georefPath (a world file, a
    // KML file or a control-point file) is loaded first. FALSE when that
    // loading or the transform failed: nothing is read then.
    BOOL ImportGeoVector(const char *path, const char *georefPath, int method);
    // A PNT or XYZ point file; asks whether to remove the points there are.
    // FALSE after "Error reading point file.".
    BOOL ImportPointFile(const char *path);
    // Resolution unit 2 when the name contains "Inch", else 3 when it
    // contains "meter", else 1.
    void SetUnitFromName(const std::string &name);
    // What the export dialogs need to know of the document.
    struct CExportFacts GetExportFacts() const;

    // --- Messages ---
    // A message box, or the log line of a batch run.
    void Report(const std::string &text, MsgIcon icon = MsgIcon::Warning) const;
    // A quiet document's readers tell their reasons to the services in
    // force (a batch run's log), not to the terminal.
    CImageFileReporter Reporter() const { return CImageFileReporter(m_quiet != FALSE, m_quiet ? &Ui() : nullptr); }

private:
    unsigned long long m_changeCount = 0;
    void SetPickRadiusFromWorkspace();
    // The import's steps: one reader's data taken into the lists, the
    // attribute file of an SDL import, dropping lines too short to draw,
    // the workspace after an import without an image. Data scaled for
    // display in a document that held nothing before are read again from
    // the file (again, path) through the scale in double precision.
    BOOL ImportThrough(const class CVectorReader &reader, const std::string &path, const struct CExportMapping &toImage,
                       bool writeAttributes = true);
    void WriteImportedAttributes(const std::string &sdlPath, const class CAttribList &attributes);
    void RemoveShortImportedLines();
    void FitWorkspaceToData(const class CVectorReader *again = nullptr, const std::string &path = std::string());
    void AfterImageRead(const CImageReadInfo &info);
    // The project part of opening: header, image, whole project.
    BOOL OpenProject(const char *path);
    // The project file's reading and writing steps (ProjectFile.cpp).
    struct ProjectIo;

    // --- Image, settings and paths (data) ---
    CRasterImage m_image;
    BOOL m_imageModified = FALSE;
    BOOL m_modified = FALSE;
    CThresholdSettings m_thresholds;
    RECT m_workspace{0, 0, 511, 511};
    RECT m_secondRect{0, 0, 0, 0};
    int m_fileVersion = 3;
    float m_smoothTolerance = 1.0f;
    BOOL m_quiet = FALSE;
    std::string m_vectorPath;
    std::string m_pointPath;
    std::string m_controlPointPath;
    std::string m_imagePath;
    std::string m_projectPath;
    std::string m_sparePath1;
    std::string m_sparePath2;
    std::string m_attributePath;
    std::string m_worldFilePath;
    std::string m_idColorPath;
    std::string m_pathName;
    int m_mappingMethod = -1;
    std::string m_mifCoordSys;
    std::string m_coordSys;
    std::string m_georefFailure;
    COLORREF m_nodeColor = 250;
    COLORREF m_endColor = 250;
    BOOL m_autoTrace = TRUE;
    int m_spareInt = 0;
    int m_snapMode = 0;
    int m_snapDistance = 40;
    BOOL m_decimalIds = TRUE;

    // --- Vector data ---
    CChainList m_lines;       // lines on visible layers
    CChainList m_hiddenLines; // lines on hidden layers
    CPtList m_points;         // point features on visible layers
    CPtList m_hiddenPoints;   // point features on hidden layers
    CControlPtList m_controlPts;
    CBoxList m_textBlocks;
    CBoxList m_symbols;       // boxes of intersection symbols, drawn in 0xFA0000
    CCharList m_chars;        // the trained OCR character set
    CNoteList m_notes;        // text notes on visible layers
    CNoteList m_hiddenNotes;  // text notes on hidden layers
    CTriangleList m_triangles;
    CTfw m_tfw;
    CLayerList m_layers;
    CChainList m_roi;         // region-of-interest polygons
};

// An edit of one part of the document (a list, the image, the world file)
// by a view, a tool or a dialog: access to the part while the edit lasts,
// and, when it ends, the document's change is counted once, so that the
// tools, the autosave and the 3-D drape see it. Made by the document's
// Edit... functions; held only as long as the edit.
template <class Part> class CDocEdit {
public:
    CDocEdit(CZelDoc &doc, Part &part, DocEditCount count = DocEditCount::Counted)
        : m_doc(count == DocEditCount::Counted ? &doc : nullptr), m_part(&part)
    {
    }
    CDocEdit(CDocEdit &&other) noexcept : m_doc(other.m_doc), m_part(other.m_part) { other.m_doc = nullptr; }
    CDocEdit(const CDocEdit &) = delete;
    CDocEdit &operator=(const CDocEdit &) = delete;
    CDocEdit &operator=(CDocEdit &&) = delete;
    ~CDocEdit()
    {
        if (m_doc)
            m_doc->NoteChange();
    }
    Part *operator->() const { return m_part; }
    Part &operator*() const { return *m_part; }

private:
    CZelDoc *m_doc;
    Part *m_part;
};

inline CDocEdit<CRasterImage> CZelDoc::EditImage()
{
    return CDocEdit<CRasterImage>(*this, m_image);
}

// The edit scopes of the vector data.
#define ZEL_DOC_EDIT(Part, Name, member)                                                                           \
    inline CDocEdit<Part> CZelDoc::Name(DocEditCount count) { return CDocEdit<Part>(*this, member, count); }
ZEL_DOC_EDIT(CChainList, EditLines, m_lines)
ZEL_DOC_EDIT(CChainList, EditHiddenLines, m_hiddenLines)
ZEL_DOC_EDIT(CPtList, EditPoints, m_points)
ZEL_DOC_EDIT(CPtList, EditHiddenPoints, m_hiddenPoints)
ZEL_DOC_EDIT(CControlPtList, EditControlPoints, m_controlPts)
ZEL_DOC_EDIT(CBoxList, EditTextBlocks, m_textBlocks)
ZEL_DOC_EDIT(CBoxList, EditSymbols, m_symbols)
ZEL_DOC_EDIT(CCharList, EditCharacters, m_chars)
ZEL_DOC_EDIT(CNoteList, EditNotes, m_notes)
ZEL_DOC_EDIT(CNoteList, EditHiddenNotes, m_hiddenNotes)
ZEL_DOC_EDIT(CTriangleList, EditTriangles, m_triangles)
ZEL_DOC_EDIT(CTfw, EditWorldFile, m_tfw)
ZEL_DOC_EDIT(CLayerList, EditLayers, m_layers)
ZEL_DOC_EDIT(CChainList, EditROI, m_roi)
#undef ZEL_DOC_EDIT

// True when the path names a project: ".PRJ" or ".PBK" after its first character.
bool IsProjectPath(const char *path);
// The frame that lines, points, notes and control points are mirrored in
// when the image is flipped (DocImageGeometry.cpp).
RECT ImageMirrorFrame(const CRasterImage &image);

#endif
