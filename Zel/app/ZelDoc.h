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

#include "georef/ControlPt.h"
#include "georef/Tfw.h"
#include "georef/Triangle.h"
#include "raster/ImageFile.h"
#include "raster/RasterImage.h"
#include "raster/Threshold.h"
#include "vector/ChainList.h"
#include "vector/Layer.h"

class CZelDoc;

// What the application shell offers the document, when there is one: the
// layer box of the tool bar and the 3-D view's drape. Batch runs and tests
// leave the hooks empty.
struct CDocumentHooks {
    void (*updateLayerBox)(CZelDoc *doc) = nullptr;
    void (*detachFrom3DView)(CZelDoc *doc) = nullptr;
};

class CZelDoc {
public:
    CZelDoc();
    virtual ~CZelDoc();
    CZelDoc(const CZelDoc &) = delete;
    CZelDoc &operator=(const CZelDoc &) = delete;

    static CDocumentHooks &Hooks();

    // --- The document's data, in the order the project keeps it ---
    BOOL m_imageModified = FALSE;
    CChainList m_lines;       // lines on visible layers
    CChainList m_hiddenLines; // lines on hidden layers
    CControlPtList m_controlPts;
    CTriangleList m_triangles;
    CTfw m_tfw;
    CLayerList m_layers;
    RECT m_workspace{0, 0, 511, 511}; // image pixels, right and bottom inclusive
    RECT m_secondRect{0, 0, 0, 0};    // carried by the project file only
    CChainList m_roi;                 // region-of-interest polygons
    int m_fileVersion = 3;
    CRasterImage m_image;
    float m_smoothTolerance = 1.0f;
    CThresholdSettings m_thresholds; // grey threshold, selected classes, RGB ranges, colour features
    BOOL m_quiet = FALSE;            // batch run: no boxes, questions answered
    std::string m_vectorPath;
    std::string m_pointPath;
    std::string m_controlPointPath;
    std::string m_imagePath;
    std::string m_projectPath;
    std::string m_sparePath1;
    std::string m_sparePath2;
    std::string m_attributePath;
    std::string m_worldFilePath;
    int m_mappingMethod = -1;
    std::string m_mifCoordSys;
    COLORREF m_nodeColor = 250;
    COLORREF m_endColor = 250;
    BOOL m_autoTrace = TRUE;
    int m_spareInt = 0;
    int m_snapMode = 0;
    int m_snapDistance = 40;
    BOOL m_decimalIds = TRUE;

    // The path the document was opened from or saved to, and the general
    // modified flag (set after every open; the questions before closing
    // read the image flag and the lists' flags instead).
    std::string m_pathName;
    BOOL m_modified = FALSE;

    // --- Life ---
    // Frees the image and empties the lines, control points and world file.
    virtual void DeleteContents();
    BOOL OnNewDocument();
    // Opens a project or an image by its path.
    BOOL OnOpenDocument(const char *path);
    // Saves the image, its format chosen by the extension.
    BOOL OnSaveDocument(const char *path);
    // The questions before the window closes; FALSE keeps it open.
    BOOL SaveModified();
    BOOL AskSaveImage();
    // The question about unsaved vector data.
    BOOL AskSaveProject();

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

    // --- Layers across all feature lists ---
    void ApplyLayerVisibility(CLayerList *layers);
    void DeleteLayer(int id);
    void SetCurrentLayer(const std::string &name);
    COLORREF GetCurrentLayerColor();
    void CopyLayerName(int id, char *buffer, int size) const;
    void UpdateLayerBox();
    void DetachFrom3DView();

    // --- Image file ---
    // Reads the document's image (the path is kept also when reading fails).
    int ReadImageFile(const char *path);
    // The sample at (x, y), the point limited to the image; RGB packed R << 16 | G << 8 | B.
    void GetPixelValue(int x, int y, int *value) const;

    // --- Georeference ---
    // The image-to-map bilinear fit of all control points.
    BOOL FitBilinearTransform(double xCoef[4], double yCoef[4]);
    int SyncGeoTiffGeoreference(int direction);

    // --- Thresholds ---
    void GetThresholdRanges(ThresholdRanges &out) const { m_thresholds.GetThresholdRanges(out); }
    void SetThresholdRanges(const ThresholdRanges &in) { m_thresholds.SetThresholdRanges(in); }
    int GetGreyThresholds(int &low, int &high) { return m_thresholds.GetGreyThresholds(m_image, low, high); }
    int AddSelectedClass(int value) { return m_thresholds.AddSelectedClass(value); }
    int ClearSelectedClasses() { return m_thresholds.ClearSelectedClasses(); }

    // --- Vectorization ---
    // Turns the image into lines of the current layer (centre lines, or
    // outlines with boundary); the pixels are restored afterwards except in
    // batch runs. cad simplifies every visible line with tolerance 1.
    BOOL VectorizeImage(RECT rect, BOOL useThreshold, BOOL boundary, BOOL useROI, BOOL cad);
    BOOL VectorizeArea(RECT rect, BOOL useThreshold, BOOL boundary, RECT *area, BOOL useROI);
    void BuildSelectedClassTable(BYTE table[256]) const;
    BOOL TraceSkeleton8(CChainList *list, int left, int top, int width, int height);
    BOOL TraceSkeleton1(CChainList *list, int left, int top, int width, int height);
    BOOL MeasureLineWidths(CChainList *list, int maxRun);

    // --- Vector export ---
    // Lines in image coordinates without a dialog: code 0 GEN, 1 DXF, 2 MIF/MID, 3 shapefile.
    BOOL BatchExportVector(const char *path, int code, BOOL regions);

    // --- Messages ---
    // A message box, or the log line of a batch run.
    void Report(const std::string &text, MsgIcon icon = MsgIcon::Warning) const;
    CImageFileReporter Reporter() const { return CImageFileReporter(m_quiet != FALSE); }

private:
    void SetPickRadiusFromWorkspace();
    void AfterImageRead(const CImageReadInfo &info);
};

// True when the path names a project: ".PRJ" or ".PBK" after its first character.
bool IsProjectPath(const char *path);

#endif
