// CZelDoc: the project document. One object holds everything that belongs to
// one image: the raster image, its lines, layers, control points and world
// file, the processing parameters and the file paths. Image windows show one
// document each; batch runs create one with the quiet flag set and drive it
// directly. Every question and message goes through Ui(), so the document
// runs with no display at all.
#ifndef ZEL_APP_ZELDOC_H
#define ZEL_APP_ZELDOC_H

#include <functional>
#include <string>
#include <vector>

#include "app/DocEdit.h"
#include "app/DocGeoref.h"
#include "app/DocProject.h"
#include "app/DocRaster.h"
#include "app/DocSettings.h"
#include "app/DocVectors.h"
#include "formats/ExportOptions.h"
#include "georef/ControlPt.h"
#include "georef/Tfw.h"
#include "georef/Triangle.h"
#include "raster/ImageConvert.h"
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


// What the application shell offers the document, when there is one: the
// layer box of the tool bar and the 3-D view's drape. Batch runs and tests
// leave the hooks empty.
class SafeFileSet;

struct CDocumentHooks {
    void (*updateLayerBox)(CZelDoc *doc) = nullptr;
    void (*detachFrom3DView)(CZelDoc *doc) = nullptr;
    // A project saved under a name the user gave joins the recent files.
    void (*addRecentFile)(const char *path) = nullptr;
    // The image was saved under a new name: the window's title follows.
    void (*imageRenamed)(CZelDoc *doc, const char *path) = nullptr;
};

// Whether a tool's pixel edit completes what it paints. Building an RGB
// image's display palette reads every pixel, too slow for each square of a
// pen stroke: the squares of a stroke that goes on leave it (the pen teaches
// the inverse table the painted colour meanwhile), and the stroke's end is
// an edit that is Done.
enum class PixelStroke { Done, GoesOn };

// How CZelDoc::ImportVector reads its file: in image pixels, in map
// coordinates through the georeference (loading the georeference file first
// when the sheet has none), or as a point file.
struct CVectorImport {
    enum class Form { InPixels, GeoVector, PointFile };
    static CVectorImport InPixels() { return CVectorImport{}; }
    static CVectorImport GeoVector(const char *georefPath, int method)
    {
        CVectorImport how;
        how.form = Form::GeoVector;
        how.georefPath = georefPath;
        how.method = method;
        return how;
    }
    static CVectorImport PointFile()
    {
        CVectorImport how;
        how.form = Form::PointFile;
        return how;
    }
    Form form = Form::InPixels;
    const char *georefPath = nullptr; // GeoVector: the georeference file
    int method = 0;                   // GeoVector: 0 bilinear, 1 triangulation
};

// How ReadImageFile takes the file it reads.
enum class ImageReadAs { ItsFile, RecoveredCopy, NextSheet };

class CZelDoc {
public:
    CZelDoc();
    virtual ~CZelDoc();
    CZelDoc(const CZelDoc &) = delete;
    CZelDoc &operator=(const CZelDoc &) = delete;

    static CDocumentHooks &Hooks();

    // --- The document's parts ---
    // Each part owns its data and keeps its invariants: the paths and
    // settings, the image with its operations and thresholds, the
    // georeference, the project file and the vector data with its commands
    // (the lists, CDocVectors). Each part offers the const reads and the
    // edit scopes of what it owns (app/DocEdit.h): an edit of a part counts
    // as the document's change.
    CDocSettings &Settings() { return m_settings; }
    const CDocSettings &Settings() const { return m_settings; }
    CDocRaster &Raster() { return m_raster; }
    const CDocRaster &Raster() const { return m_raster; }
    CDocGeoref &Georef() { return m_georef; }
    const CDocGeoref &Georef() const { return m_georef; }
    CDocProject &Project() { return m_project; }
    const CDocProject &Project() const { return m_project; }
    CDocVectors &Vectors() { return m_vectors; }
    const CDocVectors &Vectors() const { return m_vectors; }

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

    // --- Change counter ---
    // Counts the operations that replaced or deleted lines, points, notes,
    // text blocks, control points or the image. The view's mouse tool
    // compares it with the count it last saw and forgets its picks and
    // undo records when another operation moved it, so that no tool keeps
    // a pointer to a freed object. Every such operation of the document
    // calls NoteChange; an edit from outside counts through its edit scope
    // (--- Vector data --- below).
    // parts: those the operation changed (DocEdit.h), all when not told.
    void NoteChange(DocParts parts = kDocAllParts)
    {
        ++m_changeCount;
        for (int i = 0; i < kDocPartCount; i++)
            if (parts & (1u << i))
                ++m_partChanges[static_cast<size_t>(i)];
    }
    // Where the counts stand: all of them, and those of the parts, which
    // tell what a tool's picks and undo records may have lost
    // (PartsChangedBetween).
    DocChangeMark GetChangeMark() const
    {
        DocChangeMark mark;
        mark.all = m_changeCount;
        mark.parts = m_partChanges;
        return mark;
    }

    // --- Flags and geometry ---
    void SetImageModified(BOOL flag);
    BOOL UpdateWorkspaceRect();
    BOOL SetWorkspaceRect(RECT *rect);

    // --- Image ---
    // The image is the raster part's (Raster().Image()). A whole-image
    // change by a command (a conversion, a scan, a dialog's result) goes
    // through its EditImage: the change is counted when the edit ends, as
    // after any operation that replaces the image, and an RGB image's
    // display palette is built again from its pixels when the image is next
    // read (so a loop of one-pixel edits builds it once).
    // Pixels changed in place by a tool that keeps its own undo record: edit
    // receives the image and returns whether it changed any pixel; when it
    // did, the image is marked modified and an RGB image's display palette
    // is built again from its pixels, unless the edit is one step of a
    // stroke that goes on (PixelStroke). No change is counted: the image
    // object stays, and the tool's own records stay good.
    template <class Edit> bool EditPixels(Edit &&edit, PixelStroke stroke = PixelStroke::Done)
    {
        // The tool keeps its own record: nothing is counted.
        auto image = m_raster.EditImage(DocEditCount::NotCounted);
        if (!edit(*image))
            return false;
        if (stroke == PixelStroke::Done)
            m_raster.RebuildDisplayPalette();
        SetImageModified(TRUE);
        return true;
    }
    BOOL IsImageModified() const { return m_imageModified; }
    // What is written beside the image (the project, a world file or
    // raster table, control points) describes the pixels the document
    // holds. While those were turned, flipped, transposed, cropped,
    // resampled or warped and not yet saved, the image's file still holds
    // them as they were, and such a file would not fit it: the image is
    // saved first. A project, which names the image's file for its pixels,
    // needs any change of them saved (ImageFit::Pixels: edits, filters,
    // conversions too). The desktop asks, naming the image and what is to
    // be written (what, e.g. "the project"); a quiet document refuses with
    // the reason. When the image is then saved under another name, a
    // besideImage path named after the old image file (its world file,
    // say) is renamed after the new one, so that the old file's companions
    // stay as they are. TRUE when the file may be written.
    enum class ImageFit { Frame, Pixels };
    BOOL SaveImageFirst(const std::string &what, ImageFit fit = ImageFit::Frame, std::string *besideImage = nullptr);
    // Image pixels, right and bottom inclusive (SetWorkspaceRect and
    // UpdateWorkspaceRect change it).
    const RECT &Workspace() const { return m_workspace; }
    // The workspace as given (SetWorkspaceRect checks and orders).
    void SetWorkspace(const RECT &rect) { m_workspace = rect; }
    // A batch run's document: no boxes, questions answered.
    bool IsQuiet() const { return m_quiet != FALSE; }
    void SetQuiet(bool quiet) { m_quiet = quiet ? TRUE : FALSE; }

    // The tool bar's layer box shows the layers again (a hook; nothing in
    // batch runs).
    void UpdateLayerBox();

    // --- Image file ---
    // Reads the document's image (the path is kept also when reading fails);
    // an RGB image gets the display palette of its pixels.
    //
    // ImageReadAs::RecoveredCopy (crash recovery): the edited image from its
    // autosaved copy, in place of the one read with the project; the image
    // keeps its path, counts as modified and, since the copy may have been
    // turned or cropped, as not what its file holds. 0 (the image as it was)
    // when the copy cannot be read.
    //
    // ImageReadAs::NextSheet (a script's OpenImage): the document becomes
    // what a new window opening the image would hold: its own georeference
    // from the image's keys or the first companion beside it, and nothing
    // of the sheet before (no control points, world file, coordinate
    // system, lines, points, notes, text blocks, symbols or regions of
    // interest, no project or other file paths). Layers, thresholds and
    // trained characters stay, as settings of the work. When the image
    // cannot be read the document holds no image (0).
    int ReadImageFile(const char *path, ImageReadAs as = ImageReadAs::ItsFile);
    // After any successful change of the pixels by an operation of the
    // record: an RGB image's display palette is built again from its pixels
    // (BuildDisplayPalette, as opening the image builds it), the image is
    // marked modified and the change counted. Every command that changes the
    // image ends here or in the end of an EditImage scope.
    void ImagePixelsChanged();

    // --- Regions of interest (Zel/app/DocROI.cpp) ---
    // A copy of every closed line of the current layer joins the ROI list;
    // the number copied.
    int ROIFromPolygons();
    // The rectangle's outline joins the ROI list.
    void AddROIRect(const RECT &rect);
    // The lines, points and notes of the visible layers drawn over the image
    // (withImage) or over white into a 24-bit BMP file of 256 to 8191 pixels
    // a side (Zel/app/DocVectorImage.cpp). 0 for a path shorter than 2
    // characters, an empty workspace, when no drawing surface can be had or
    // the file cannot be written (any former file stays).
    int SaveVectorAsImage(const char *path, int withImage);

    // --- The image's geometry (Zel/app/DocImageGeometry.cpp) ---
    // The one whole-image operation every flip, turn, transpose, crop,
    // resampling, warp and grown canvas goes through: the operation builds
    // the new pixels (app/ImageOperation.h), and then everything on the sheet follows the map its
    // pixels followed: the image's own georeference fields, the control
    // points and the world file, every line, point, note, text block,
    // symbol and region of interest (visible or hidden), the workspace and
    // the pick radius; a triangulation is built again on the moved points;
    // the image is marked modified and the change counted. The change's
    // result: 1 done, 0 refused or failed, -1 stopped (nothing moved then);
    // 0 without an image.
    int ChangeImageGeometry(const CImageGeometryOp &op);

    // --- Vectorization ---
    // Turns the image into lines of the current layer (centre lines, or
    // outlines with boundary); the pixels are restored afterwards except in
    // batch runs. cad simplifies every visible line with tolerance 1.
    // Results: TRUE done, FALSE failed, -1 (VectorizeResult::Cancelled)
    // cancelled by the person, the document left as it was.
    BOOL VectorizeImage(RECT rect, BOOL useThreshold, BOOL boundary, BOOL useROI, BOOL cad);
    // The same with named choices (an area's run keeps its binary image
    // unless cancelled: ImageCopy::RestoreOnCancel); an empty params.area
    // is the workspace; stats (when given) receives each stage's time and
    // usedArea the part of the area inside the image.
    VectorizeResult Vectorize(const VectorizeParams &params, VectorizeStats *stats = nullptr,
                              RECT *usedArea = nullptr);
    // The image written to path together with the georeference files that
    // describe it there (StageImageCompanions): stage puts the image it is
    // given into the set as its first member (true when it did). That image
    // is the document's, or, while the document's is the 0/1 mask a batch
    // run's Vectorize left (as batch runs keep it), the scan the mask was
    // made from; once that mask was changed by other commands, or the scan
    // could not be kept, nothing is written (the reason shown). Both are
    // placed, or neither (the reason shown): FALSE then.
    BOOL WriteImageAndGeoreference(const std::string &path,
                                   const std::function<bool(SafeFileSet &, const CRasterImage &)> &stage);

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
    // Reads a vector file in one of the forms of CVectorImport (above):
    //  - InPixels: a file in image pixels, through the reader the format
    //    registry has for its extension (a GEN line file for extensions no
    //    format claims; a vector format without a reader is refused). The
    //    new lines, points and notes join the current layer (DXF files bring
    //    their own layers, SDL files stay on layer 0); lines of fewer than 2
    //    points are dropped; without an image the workspace is fitted to
    //    the data, offering to scale data that would display badly. FALSE
    //    after a failure that has been reported, the document exactly as it
    //    was.
    //  - GeoVector: the same for a file in map coordinates, mapped back to
    //    image pixels by the control points (method 0 bilinear, 1
    //    triangulation) or the world transform (taken whenever one is
    //    loaded). With fewer than 3 control points and no world transform,
    //    the georeference file (a world file, a KML file or a control-point
    //    file) is loaded first. FALSE after a failure that has been reported
    //    (of that loading, the transform or the reading), the document
    //    exactly as it was: the georeference file loaded for the import goes
    //    again.
    //  - PointFile: a PNT or XYZ point file; asks whether to remove the
    //    points there are (they go once the file was read). FALSE after
    //    "Error reading point file.", the points as they were.
    BOOL ImportVector(const char *path, const CVectorImport &how = CVectorImport::InPixels());

    // --- Messages ---
    // A message box, or the log line of a batch run.
    void Report(const std::string &text, MsgIcon icon = MsgIcon::Warning) const;
    // A quiet document's readers tell their reasons to the services in
    // force (a batch run's log), not to the terminal.
    CImageFileReporter Reporter() const { return CImageFileReporter(m_quiet != FALSE, m_quiet ? &Ui() : nullptr); }

private:
    void DetachFrom3DView();
    unsigned long long m_changeCount = 0;
    std::array<unsigned long long, kDocPartCount> m_partChanges{};
    void SetPickRadiusFromWorkspace();
    // The import's forms (ImportVector).
    BOOL ImportInPixels(const char *path);
    BOOL ImportGeoVector(const char *path, const char *georefPath, int method);
    BOOL ImportPointFile(const char *path);
    // The import's steps: one reader's data taken into the lists, the
    // attribute file of an SDL import, dropping lines too short to draw,
    // the workspace after an import without an image. Data scaled for
    // display in a document that held nothing before are read again from
    // the file (again, path) through the scale in double precision.
    // replaceLines: the lines there are go once the file was read.
    BOOL ImportThrough(const class CVectorReader &reader, const std::string &path, const struct CExportMapping &toImage,
                       bool writeAttributes = true, bool replaceLines = false);
    void WriteImportedAttributes(const std::string &sdlPath, const class CAttribList &attributes);
    void RemoveShortImportedLines();
    // firstRounding: what the reading rounded, in map units (negative when
    // the reader did not measure it).
    void FitWorkspaceToData(const class CVectorReader *again = nullptr, const std::string &path = std::string(),
                            double firstRounding = -1.0);
    // Says, when over a millimetre, how far the import rounded the file's
    // positions (in map units).
    void NoteImportRounding(const std::string &path, double rounding) const;
    void AfterImageRead(const CImageReadInfo &info);
    // ReadImageFile's ImageReadAs::NextSheet.
    int OpenNextSheet(const char *path);
    // The project part of opening: header, image, whole project.
    BOOL OpenProject(const char *path);

    // Saves the image under a name the person chooses (the image's path
    // proposed); FALSE when cancelled or it failed (after its message).
    BOOL SaveImageAsChosen();
    // The image an image save writes (WriteImageAndGeoreference): the
    // document's, or the scan under a batch run's mask, put together in
    // scratch; nullptr, the reason reported, when it cannot be had.
    const CRasterImage *ImageToSave(CRasterImage &scratch) const;

    // --- Image and flags (data) ---
    BOOL m_imageModified = FALSE;
    // The image's frame changed since it was read or saved (ChangeImageGeometry).
    BOOL m_imageFrameChanged = FALSE;
    RECT m_workspace{0, 0, 511, 511};
    BOOL m_quiet = FALSE;
    // A batch Vectorize left the image as its 0/1 mask: the mask's
    // fingerprint then, and the scan's first plane kept aside (none when
    // it could not be kept) (ImageToSave).
    bool m_imageIsMask = false;
    size_t m_maskPrint = 0;
    std::function<bool(CRasterImage &)> m_scanUnderMask; // puts the scan's plane back into an image

    CDocSettings m_settings;
    CDocVectors m_vectors{*this};
    CDocRaster m_raster{*this};
    CDocGeoref m_georef{*this};
    CDocProject m_project{*this};

};

// A document opened from an autosaved copy (crash recovery) takes up the
// work the copy holds as unsaved: its project is project (the project and
// document paths), the edited image's copy, when there is a file
// editedImage, is read in place of the image read with the project
// (ImageReadAs::RecoveredCopy), and the lines count as modified. FALSE when
// that copy could not be read (the image as last saved stays).
BOOL TakeUpRecoveredWork(CZelDoc &doc, const std::string &project, const std::string &editedImage);

// The document's image written over its own file by write (a function of
// the path and the image, true when it wrote the file): the file holds the
// image as it is, which then counts as saved. FALSE without an image path or
// when write failed.
template <class Write> BOOL SaveImageOverItsFile(CZelDoc &doc, Write &&write)
{
    const std::string path = doc.Settings().imagePath;
    if (path.empty() || !doc.WriteImageAndGeoreference(path, [&](SafeFileSet &set, const CRasterImage &image) {
            return write(path, image, set);
        }))
        return FALSE;
    doc.SetImageModified(FALSE);
    return TRUE;
}

inline void CountDocChange(CZelDoc &doc)
{
    doc.NoteChange();
}

// The part of the document an object of it belongs to (an edited list,
// the image); kDocOther for the rest.
DocParts DocPartOf(const CZelDoc &doc, const void *object);

inline void CountDocChange(CZelDoc &doc, const void *part)
{
    doc.NoteChange(DocPartOf(doc, part));
}


// What the export dialogs need to know of the document (DocExport.cpp).
struct CExportFacts GetExportFacts(const CZelDoc &doc);
// True when the path names a project: ".PRJ" or ".PBK" after its first character.
bool IsProjectPath(const char *path);
// The frame that lines, points, notes and control points are mirrored in
// when the image is flipped (DocImageGeometry.cpp).
RECT ImageMirrorFrame(const CRasterImage &image);

#endif
