// The operations on the document's image, each a type of its own that holds
// what it takes: CImageOp::CropImage(rect), CImageOp::MedianFilter(), ...
// handed to CDocRaster::Apply. There are two kinds:
//
// - pixel operations (CImagePixelOp): conversions, filters, combinations.
//   The image keeps its place on the sheet; the raster part runs the
//   operation over its image and notes the change once, as it ends.
// - geometry operations (CImageGeometryOp): crop, turn, flip, resample,
//   warp. The operation builds the new pixels and names the one map of
//   positions they followed; the document's ChangeImageGeometry hands that
//   map to every part of the sheet, so that nothing drawn on the image can
//   stay behind.
//
// A new operation is a struct here, derived from the base of its kind, and
// the definition of its Change or Build in the file of its kind
// (DocImageCommands.cpp, DocImageCombine.cpp, DocROI.cpp for the pixels,
// DocImageGeometry.cpp for the geometry); nothing else names it.
#ifndef ZEL_APP_IMAGEOPERATION_H
#define ZEL_APP_IMAGEOPERATION_H

#include <memory>
#include <string>
#include <vector>

#include "app/ImageCommands.h"
#include "platform/WinTypes.h"
#include "raster/ImageGeometry.h"

struct CRasterImage;
class CThresholdSettings;
class CZelDoc;

// What a pixel operation works on: the raster part's image and thresholds,
// in the document they belong to (for its messages and the other parts it
// reads). after tells the raster part how the pixels stand once the
// operation returns; by default they changed exactly when it returned 1.
struct CPixelWork {
    enum class After {
        AsResult,  // changed when the result is 1
        Changed,   // changed whatever the result (steps before a failure stay)
        Unchanged, // nothing to do: the result is 1, the pixels are as they were
        Noted,     // a change of the geometry took the pixels on and noted them
    };
    CRasterImage &image;
    CThresholdSettings &thresholds;
    CZelDoc &doc;
    After after = After::AsResult;
};

class CImagePixelOp {
public:
    virtual ~CImagePixelOp() = default;
    // Changes work.image in place: 1 done; 0 refused or failed (after the
    // operation's message); -1 stopped by Esc. Unless the operation says
    // otherwise (work.after), the image is as it was when it is not done.
    virtual int Change(CPixelWork &work) const = 0;
};

// The map of positions a geometry operation's pixels followed: an affine
// one (crops, turns, flips, resampling), or one of its own (the warp's).
class CImageMapSlot {
public:
    void Set(const CImagePositionMap &affine)
    {
        m_affine = affine;
        m_own.reset();
    }
    template <class Map> Map &Make()
    {
        auto map = std::make_unique<Map>();
        Map &made = *map;
        m_own = std::move(map);
        return made;
    }
    const CPositionMap &Get() const { return m_own ? *m_own : static_cast<const CPositionMap &>(m_affine); }

private:
    CImagePositionMap m_affine;
    std::unique_ptr<CPositionMap> m_own;
};

class CImageGeometryOp {
public:
    virtual ~CImageGeometryOp() = default;
    // The whole operation on the document: its one change through
    // doc.ChangeImageGeometry, unless it has nothing to do or steps of its
    // own around that change (DocImageGeometry.cpp). 1 when the image
    // changed (or there was nothing to do), 0 when it did not (without an
    // image, or after the operation's message), -1 when the person stopped
    // it (the image and everything on it as they were).
    virtual int Run(CZelDoc &doc) const;
    // Builds the new pixels from image (the image as it is: any check comes
    // first, with its message) and names in map the positions they
    // followed: 1 done; 0 refused or failed; -1 stopped; the image as it
    // was unless done.
    virtual int Build(CRasterImage &image, CZelDoc &doc, CImageMapSlot &map) const = 0;
};

namespace CImageOp {

// --- Conversions: 1 done, 0 another kind of image or out of memory ---
struct ConvertBilevelToGrey : CImagePixelOp {
    int Change(CPixelWork &work) const override; // -1 stopped by Esc
};
struct GreyToRGB : CImagePixelOp {
    GreyToRGB(const BYTE redTable[256], const BYTE greenTable[256], const BYTE blueTable[256])
        : red(redTable), green(greenTable), blue(blueTable)
    {
    }
    int Change(CPixelWork &work) const override;
    const BYTE *red, *green, *blue;
};
struct PaletteToRGB : CImagePixelOp {
    int Change(CPixelWork &work) const override;
};
struct PaletteToGrey : CImagePixelOp {
    int Change(CPixelWork &work) const override;
};
// Only the kind the palette is read as: palette or classified
// (RI_KIND_PALETTE, RI_KIND_CLASSIFIED); pixels and palette stay.
struct SetPaletteKind : CImagePixelOp {
    explicit SetPaletteKind(int paletteKind) : kind(paletteKind) {}
    int Change(CPixelWork &work) const override;
    int kind;
};
// "Not enough memory for the conversion." (error icon) when memory fails;
// -1 stopped by Esc.
struct RGBToGrey : CImagePixelOp {
    int Change(CPixelWork &work) const override;
};
// A 16-bit grey image to 8 bits.
struct Grey16ToGrey8 : CImagePixelOp {
    int Change(CPixelWork &work) const override;
};
struct RGBToPalette : CImagePixelOp {
    int Change(CPixelWork &work) const override; // -1 stopped by Esc
};
struct ClassToBilevel : CImagePixelOp {
    explicit ClassToBilevel(RECT r) : rect(r) {}
    int Change(CPixelWork &work) const override;
    RECT rect;
};
// A grey image to a bilevel one: the foreground range from the training
// rectangle when it is not empty, else the stored grey threshold. 0 when
// the image is not grey or memory fails (image unchanged).
struct GreyToBilevel : CImagePixelOp {
    explicit GreyToBilevel(RECT trainingRect) : training(trainingRect) {}
    int Change(CPixelWork &work) const override;
    RECT training;
};

// --- Filters (the Image menu's, app/ImageCommands.h) ---
// The menu's filter (one that applies to the image: RunImageCommand
// decides and words the outcome): 1 done, 0 failed or refused, -1 stopped
// by Esc (the image as it was).
struct ImageFilter : CImagePixelOp {
    explicit ImageFilter(ImageCommand which) : command(which) {}
    int Change(CPixelWork &work) const override;
    ImageCommand command;
};
// The 3 x 3 median of every plane (dilation for a bilevel image; palette
// and classified images refused), 1 done, 0 refused or failed, -1 stopped
// by Esc (the image as it was).
struct MedianFilter : ImageFilter {
    MedianFilter() : ImageFilter(ImageCommand::MedianFilter) {}
};
// k-means classes of an RGB or palette image (else 0); 1 done, -1 stopped.
struct ClassifyImage : CImagePixelOp {
    ClassifyImage(int classCount, int iterationCount) : classes(classCount), iterations(iterationCount) {}
    int Change(CPixelWork &work) const override;
    int classes, iterations;
};
// Negation of any image but RGB.
struct NegateImage : CImagePixelOp {
    int Change(CPixelWork &work) const override;
};
// The segmentation's median, gradient edge, minimum filters and negation:
// 1 done; 0 after the failing step's message; -1 stopped by Esc. The steps
// before a failure or a stop stay done.
struct SegmentationPrepass : CImagePixelOp {
    int Change(CPixelWork &work) const override;
};
// Every first-plane value in [low, high] of a grey, palette or classified
// image becomes fill (nothing when low > high). 0 for other images, else 1.
struct MapPixelValues : CImagePixelOp {
    MapPixelValues(int lowValue, int highValue, int fillValue) : low(lowValue), high(highValue), fill(fillValue) {}
    int Change(CPixelWork &work) const override;
    int low, high, fill;
};
// Every pixel outside the ROI polygons (clipped to the image) becomes the
// image's white and the ROI list is emptied. 1 at once without ROI
// polygons; 0 without an image or when memory fails (nothing changed).
struct CropImageByROI : CImagePixelOp {
    int Change(CPixelWork &work) const override;
};

// --- Combining images ---
// Pastes (paste 1) or fuses (0) another image into the image at the
// rectangle, under a busy cursor; the canvas grows to take it (what lies on
// the sheet moves with the old pixels when it grows left or up), an RGB
// result gets its palette again and the workspace follows the image. The
// other image may have been converted. The merge's result.
struct MergeImage : CImagePixelOp {
    MergeImage(CRasterImage &otherImage, RECT r, int pasteMode) : other(otherImage), rect(r), paste(pasteMode) {}
    int Change(CPixelWork &work) const override;
    CRasterImage &other;
    RECT rect;
    int paste;
};
// Colours the grey image from three plane files, or from one RGB file.
struct ColorizeFromPlanes : CImagePixelOp {
    ColorizeFromPlanes(const char *redPath, const char *greenPath, const char *bluePath)
        : red(redPath), green(greenPath), blue(bluePath)
    {
    }
    int Change(CPixelWork &work) const override;
    const char *red, *green, *blue;
};
struct ColorizeFromRGB : CImagePixelOp {
    explicit ColorizeFromRGB(const char *path) : rgbPath(path) {}
    int Change(CPixelWork &work) const override;
    const char *rgbPath;
};
// Fusion and Mosaic build a new image from files in place of the image
// (what lies on the sheet stays where it is; the workspace follows the
// image), the image as it was when the build fails.
// An RGB image of up to three single-plane files, each channel at the
// scaled positions of the first file's size, an empty name a channel of 0:
// 1 done, 0 failed after its message.
struct FuseColorPlanes : CImagePixelOp {
    FuseColorPlanes(const char *redPath, const char *greenPath, const char *bluePath)
        : red(redPath), green(greenPath), blue(bluePath)
    {
    }
    int Change(CPixelWork &work) const override;
    const char *red, *green, *blue;
};
// The image files joined in rows of columns (mode 0 side by side, 1 by
// matching overlaps of the fractions given, 2 by their georeference). A
// mosaic placed by the tiles' georeference is georeferenced itself: a
// world transform (control points at its corners when the tiles' transform
// is not affine), in the first image's coordinate system (its GeoTIFF keys
// or the .prj beside it). 1 done, 0 failed after its message, -1 stopped.
struct BuildMosaic : CImagePixelOp {
    BuildMosaic(const std::vector<std::string> &imageFiles, int columnCount, int rowCount, int mosaicMode,
                double overlapFractionX, double overlapFractionY)
        : files(imageFiles), columns(columnCount), rows(rowCount), mode(mosaicMode), overlapX(overlapFractionX),
          overlapY(overlapFractionY)
    {
    }
    int Change(CPixelWork &work) const override;
    const std::vector<std::string> &files;
    int columns, rows, mode;
    double overlapX, overlapY;
};
// An image that arrived whole (a scan) takes the image's place, as Fusion's
// does; arrived is left empty. 1; 0 when it holds no pixels.
struct ReplaceImage : CImagePixelOp {
    explicit ReplaceImage(CRasterImage &arrivedImage) : arrived(arrivedImage) {}
    int Change(CPixelWork &work) const override;
    CRasterImage &arrived;
};
// Evens out the background of a grey image (window in both directions);
// -1 stopped by Esc.
struct RemoveBackground : CImagePixelOp {
    explicit RemoveBackground(int windowSize) : window(windowSize) {}
    int Change(CPixelWork &work) const override;
    int window;
};

// --- Geometry (results as CImageGeometryOp::Run says) ---
// right - left by bottom - top from (left, top).
struct CropImage : CImageGeometryOp {
    explicit CropImage(RECT r) : rect(r) {}
    int Build(CRasterImage &image, CZelDoc &doc, CImageMapSlot &map) const override;
    RECT rect;
};
struct TransposeImage : CImageGeometryOp {
    int Build(CRasterImage &image, CZelDoc &doc, CImageMapSlot &map) const override;
};
// Degrees, counter-clockwise on the screen; quarter turns exactly (W x H
// to H x W), other angles into the turned image's box, the corners of
// paper; whole turns change nothing.
struct RotateImage : CImageGeometryOp {
    explicit RotateImage(float degrees) : angle(degrees) {}
    int Run(CZelDoc &doc) const override;
    int Build(CRasterImage &image, CZelDoc &doc, CImageMapSlot &map) const override;
    float angle;
};
// 0 left to right, 1 top to bottom.
struct FlipImage : CImageGeometryOp {
    explicit FlipImage(int flipMode) : mode(flipMode) {}
    int Build(CRasterImage &image, CZelDoc &doc, CImageMapSlot &map) const override;
    int mode;
};
struct ResampleImage : CImageGeometryOp {
    ResampleImage(BOOL shrinkIt, int by) : shrink(shrinkIt), factor(by) {}
    int Build(CRasterImage &image, CZelDoc &doc, CImageMapSlot &map) const override;
    BOOL shrink;
    int factor;
};
// The image warped by the control points (refused with 3 or fewer); the
// control points then tie the new pixels to the ground, the world
// transform is dropped and, with flip, everything is mirrored top to
// bottom. targetScale multiplies the targets for this warp only: they are
// put back exactly as they were afterwards.
struct WarpImage : CImageGeometryOp {
    WarpImage(BOOL triangulatedMap, BOOL flipAfter, float scale = 1.0f)
        : triangulated(triangulatedMap), flip(flipAfter), targetScale(scale)
    {
    }
    int Run(CZelDoc &doc) const override;
    int Build(CRasterImage &image, CZelDoc &doc, CImageMapSlot &map) const override;
    BOOL triangulated, flip;
    float targetScale;
};
// After the pixels grew by dx columns on the left and dy rows on top
// (a merge pasting beyond them): everything on the sheet moves with the
// old pixels.
struct GrowCanvas : CImageGeometryOp {
    GrowCanvas(int columns, int rows) : dx(columns), dy(rows) {}
    int Run(CZelDoc &doc) const override;
    int Build(CRasterImage &image, CZelDoc &doc, CImageMapSlot &map) const override;
    int dx, dy;
};

} // namespace CImageOp

#endif
