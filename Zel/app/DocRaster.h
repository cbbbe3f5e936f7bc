// CDocRaster: the operations on the document's image and the threshold
// state that turns it into foreground: type conversions, filters, geometric
// operations, combining, pixel values and RGB reads (Zel/app/DocImage*.cpp,
// DocROI.cpp). It owns the image; the document reads and edits it through
// Image() and EditImage(). Every operation here that changes it marks the image
// modified and counts the document's change, and leaves the image as it
// was when it fails.
#ifndef ZEL_APP_DOCRASTER_H
#define ZEL_APP_DOCRASTER_H

#include <string>

#include "app/DocEdit.h"
#include "raster/RasterImage.h"
#include "raster/Threshold.h"

enum class ConvertResult;
class CZelDoc;

class CDocRaster {
public:
    explicit CDocRaster(CZelDoc &doc) : m_doc(doc) {}
    CDocRaster(const CDocRaster &) = delete;
    CDocRaster &operator=(const CDocRaster &) = delete;

    // --- The image ---
    // The image; an RGB image's display palette is settled first.
    const CRasterImage &Image() const
    {
        SettleDisplayPalette();
        return m_image;
    }
    bool HasImage() const { return m_image.pixels != nullptr; }
    // An edit of the image (app/DocEdit.h): counted, it leaves an RGB
    // image's display palette to be built when the image is next read.
    CDocEdit<CRasterImage> EditImage(DocEditKind how = {}) { return CDocEdit<CRasterImage>(m_doc, m_image, how); }

    // --- Thresholds ---
    // The threshold state (grey threshold, selected classes, RGB ranges,
    // colour features), replaced whole by the dialogs.
    const CThresholdSettings &Thresholds() const { return m_thresholds; }
    void SetThresholds(const CThresholdSettings &thresholds) { m_thresholds = thresholds; }
    void SetColourFeatures(const CColorFeatureArray &features) { m_thresholds.colourFeatures = features; }
    // The stored grey threshold, each bound kept to 0..255.
    void SetGreyThreshold(int low, int high);
    bool HasGreyThreshold() const { return m_thresholds.greyLow != 0 || m_thresholds.greyHigh != 0; }
    void GetThresholdRanges(ThresholdRanges &out) const { m_thresholds.GetThresholdRanges(out); }
    void SetThresholdRanges(const ThresholdRanges &in) { m_thresholds.SetThresholdRanges(in); }
    int GetGreyThresholds(int &low, int &high);
    int AddSelectedClass(int value) { return m_thresholds.AddSelectedClass(value); }
    int ClearSelectedClasses() { return m_thresholds.ClearSelectedClasses(); }

    // --- Units and pixel values ---
    void GetUnitName(std::string &name) const;
    // Resolution unit 2 when the name contains "Inch", else 3 when it
    // contains "meter", else 1.
    void SetUnitFromName(const std::string &name);
    // The sample at (x, y), the point limited to the image; RGB packed R << 16 | G << 8 | B.
    void GetPixelValue(int x, int y, int *value) const;
    // RGB reads (raster/DisplayBitmap.h, ReadImageRectRGB) over the workspace.
    BOOL GetImageRectRGB(RECT *rect, BYTE *output) const;
    BOOL GetImageRectRGBScaled(RECT *rect, BYTE *output, int width, int height) const;

    // --- Geometric image operations (DocImageGeometry.cpp) ---
    // Each goes through the document's ChangeImageGeometry, so that
    // everything on the sheet (lines, points, notes, text blocks, regions of
    // interest, control points, world file, workspace) follows the pixels
    // by the one map they followed. Each returns 1 when the image changed
    // (and marks it modified), 0 when it did not (without an image, or
    // after the operation's message), -1 when the person stopped it (the
    // image and everything on it as they were).
    int CropImage(RECT rect);           // right - left by bottom - top from (left, top)
    int TransposeImage();
    // Degrees, counter-clockwise on the screen; quarter turns exactly (W x H
    // to H x W), other angles into the turned image's box, the corners of
    // paper; whole turns change nothing.
    int RotateImage(float angle);
    int FlipImage(int mode);            // 0 left to right, 1 top to bottom
    int ResampleImage(BOOL shrink, int factor);
    // The image warped by the control points (refused with 3 or fewer); the
    // control points then tie the new pixels to the ground, the world
    // transform is dropped and, with flip, everything is mirrored top to
    // bottom.
    int WarpImage(BOOL triangulated, BOOL flip);
    // After the pixels grew by dx columns on the left and dy rows on top
    // (a merge pasting beyond them): everything on the sheet moves with the
    // old pixels.
    int GrowCanvas(int dx, int dy);

    // --- Image commands (Zel/app/DocImageCommands.cpp) ---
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
    // Every first-plane value in [low, high] of a grey, palette or classified
    // image becomes fill (nothing when low > high). 0 for other images, else 1.
    int MapPixelValues(int low, int high, int fill);
    // Every pixel outside the ROI polygons (clipped to the image) becomes the
    // image's white and the ROI list is emptied. 1 at once without ROI
    // polygons; 0 without an image or when memory fails (nothing changed).
    int CropImageByROI();

    // --- Combining images (Zel/app/DocImageCombine.cpp) ---
    // Pastes (paste 1) or fuses (0) another image into the image at the
    // rectangle, under a busy cursor; the canvas grows to take it, an RGB
    // result gets its palette again and the workspace follows the image.
    // The other image may have been converted. The merge's result.
    int MergeImage(CRasterImage &other, RECT rect, int paste);
    // Colours the grey image from three plane files, or from one RGB file.
    int ColorizeFromPlanes(const char *redPath, const char *greenPath, const char *bluePath);
    int ColorizeFromRGB(const char *rgbPath);
    // Evens out the background of a grey image (window in both directions).
    int RemoveBackground(int window);

    // --- The display palette of an RGB image ---
    // The palette of an RGB image's most frequent colours (with its inverse
    // table) belongs to its pixels. An operation that changed them builds it
    // again at once; an edit scope over the image only notes that it may be
    // out of date, and the image's readers build it when they first look
    // (Settle), so that a loop of one-pixel edits costs no pass over the
    // image per pixel.
    void RebuildDisplayPalette();
    void DisplayPaletteOutOfDate() { m_paletteOutOfDate = true; }
    void SettleDisplayPalette() const;

private:
    // Until the image's geometry works through the scopes.
    friend class CZelDoc;
    CZelDoc &m_doc;
    CRasterImage m_image;
    CThresholdSettings m_thresholds;
    // The palette is a cache of the pixels: reading the image may build it.
    mutable bool m_paletteOutOfDate = false;
};

#endif
