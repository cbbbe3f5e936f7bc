// CImageOp: one operation on the document's image, as CDocRaster::Apply
// takes it: what is done (a conversion of the image's kind, a filter, a
// combination with other images or a change of its geometry) and what it
// takes. Each is made by the function of its name, which takes what that
// operation needs.
#ifndef ZEL_APP_IMAGEOPERATION_H
#define ZEL_APP_IMAGEOPERATION_H

#include "platform/WinTypes.h"

struct CRasterImage;

class CImageOp {
public:
    enum class Kind {
        // Conversions of the image's kind.
        ConvertBilevelToGrey,
        GreyToRGB,
        PaletteToRGB,
        PaletteToGrey,
        RGBToGrey,
        Grey16ToGrey8,
        RGBToPalette,
        ClassToBilevel,
        GreyToBilevel,
        // Filters.
        MedianFilter,
        ClassifyImage,
        NegateImage,
        SegmentationPrepass,
        MapPixelValues,
        CropImageByROI,
        // Combinations with other images.
        MergeImage,
        ColorizeFromPlanes,
        ColorizeFromRGB,
        RemoveBackground,
        // Changes of the geometry, which everything on the sheet follows.
        CropImage,
        TransposeImage,
        RotateImage,
        FlipImage,
        ResampleImage,
        WarpImage,
        GrowCanvas,
    };

    // --- Conversions: 1 done, 0 another kind of image or out of memory ---
    static CImageOp ConvertBilevelToGrey() { return CImageOp(Kind::ConvertBilevelToGrey); }
    static CImageOp GreyToRGB(const BYTE redTable[256], const BYTE greenTable[256], const BYTE blueTable[256])
    {
        CImageOp op(Kind::GreyToRGB);
        op.tables[0] = redTable;
        op.tables[1] = greenTable;
        op.tables[2] = blueTable;
        return op;
    }
    static CImageOp PaletteToRGB() { return CImageOp(Kind::PaletteToRGB); }
    static CImageOp PaletteToGrey() { return CImageOp(Kind::PaletteToGrey); }
    // "Not enough memory for the conversion." (error icon) when memory fails.
    static CImageOp RGBToGrey() { return CImageOp(Kind::RGBToGrey); }
    static CImageOp Grey16ToGrey8() { return CImageOp(Kind::Grey16ToGrey8); } // a 16-bit grey image to 8 bits
    static CImageOp RGBToPalette() { return CImageOp(Kind::RGBToPalette); }
    static CImageOp ClassToBilevel(RECT rect) { return CImageOp(Kind::ClassToBilevel).In(rect); }
    // A grey image to a bilevel one: the foreground range from the training
    // rectangle when it is not empty, else the stored grey threshold. 0 when
    // the image is not grey or memory fails (image unchanged).
    static CImageOp GreyToBilevel(RECT training) { return CImageOp(Kind::GreyToBilevel).In(training); }

    // --- Filters (the Image menu's, app/ImageCommands.h) ---
    // The 3 x 3 median of every plane (dilation for a bilevel image; palette
    // and classified images refused), 1 done, 0 refused or failed, -1
    // stopped by Esc (the image as it was).
    static CImageOp MedianFilter() { return CImageOp(Kind::MedianFilter); }
    // k-means classes of an RGB or palette image (else 0); 1 done.
    static CImageOp ClassifyImage(int classes, int iterations)
    {
        return CImageOp(Kind::ClassifyImage).With(classes, iterations);
    }
    // Negation of any image but RGB.
    static CImageOp NegateImage() { return CImageOp(Kind::NegateImage); }
    // The segmentation's median, gradient edge, minimum filters and
    // negation: 1 done; 0 after the failing step's message; -1 stopped by Esc.
    static CImageOp SegmentationPrepass() { return CImageOp(Kind::SegmentationPrepass); }
    // Every first-plane value in [low, high] of a grey, palette or classified
    // image becomes fill (nothing when low > high). 0 for other images, else 1.
    static CImageOp MapPixelValues(int low, int high, int fill)
    {
        return CImageOp(Kind::MapPixelValues).With(low, high, fill);
    }
    // Every pixel outside the ROI polygons (clipped to the image) becomes the
    // image's white and the ROI list is emptied. 1 at once without ROI
    // polygons; 0 without an image or when memory fails (nothing changed).
    static CImageOp CropImageByROI() { return CImageOp(Kind::CropImageByROI); }

    // --- Combining images ---
    // Pastes (paste 1) or fuses (0) another image into the image at the
    // rectangle, under a busy cursor; the canvas grows to take it, an RGB
    // result gets its palette again and the workspace follows the image.
    // The other image may have been converted. The merge's result.
    static CImageOp MergeImage(CRasterImage &other, RECT rect, int paste)
    {
        CImageOp op = CImageOp(Kind::MergeImage).In(rect).With(paste);
        op.other = &other;
        return op;
    }
    // Colours the grey image from three plane files, or from one RGB file.
    static CImageOp ColorizeFromPlanes(const char *redPath, const char *greenPath, const char *bluePath)
    {
        CImageOp op(Kind::ColorizeFromPlanes);
        op.paths[0] = redPath;
        op.paths[1] = greenPath;
        op.paths[2] = bluePath;
        return op;
    }
    static CImageOp ColorizeFromRGB(const char *rgbPath)
    {
        CImageOp op(Kind::ColorizeFromRGB);
        op.paths[0] = rgbPath;
        return op;
    }
    // Evens out the background of a grey image (window in both directions).
    static CImageOp RemoveBackground(int window) { return CImageOp(Kind::RemoveBackground).With(window); }

    // --- Geometry ---
    // Each goes through the document's ChangeImageGeometry, so that
    // everything on the sheet (lines, points, notes, text blocks, regions of
    // interest, control points, world file, workspace) follows the pixels
    // by the one map they followed. Each returns 1 when the image changed
    // (and marks it modified), 0 when it did not (without an image, or
    // after the operation's message), -1 when the person stopped it (the
    // image and everything on it as they were).
    static CImageOp CropImage(RECT rect)
    {
        return CImageOp(Kind::CropImage).In(rect);
    } // right - left by bottom - top from (left, top)
    static CImageOp TransposeImage() { return CImageOp(Kind::TransposeImage); }
    // Degrees, counter-clockwise on the screen; quarter turns exactly (W x H
    // to H x W), other angles into the turned image's box, the corners of
    // paper; whole turns change nothing.
    static CImageOp RotateImage(float angle)
    {
        CImageOp op(Kind::RotateImage);
        op.angle = angle;
        return op;
    }
    static CImageOp FlipImage(int mode)
    {
        return CImageOp(Kind::FlipImage).With(mode);
    } // 0 left to right, 1 top to bottom
    static CImageOp ResampleImage(BOOL shrink, int factor)
    {
        return CImageOp(Kind::ResampleImage).With(shrink, factor);
    }
    // The image warped by the control points (refused with 3 or fewer); the
    // control points then tie the new pixels to the ground, the world
    // transform is dropped and, with flip, everything is mirrored top to
    // bottom.
    static CImageOp WarpImage(BOOL triangulated, BOOL flip)
    {
        return CImageOp(Kind::WarpImage).With(triangulated, flip);
    }
    // After the pixels grew by dx columns on the left and dy rows on top
    // (a merge pasting beyond them): everything on the sheet moves with the
    // old pixels.
    static CImageOp GrowCanvas(int dx, int dy) { return CImageOp(Kind::GrowCanvas).With(dx, dy); }

    Kind kind;
    RECT rect{0, 0, 0, 0};           // the area, training rectangle or place of the operation
    int values[3] = {0, 0, 0};       // its numbers, in the order its maker takes them
    float angle = 0.0f;              // RotateImage
    const BYTE *tables[3] = {};      // GreyToRGB: red, green and blue
    const char *paths[3] = {};       // the colorizing files
    CRasterImage *other = nullptr;   // MergeImage

private:
    explicit CImageOp(Kind k) : kind(k) {}
    CImageOp In(RECT r) const
    {
        CImageOp op = *this;
        op.rect = r;
        return op;
    }
    CImageOp With(int a, int b = 0, int c = 0) const
    {
        CImageOp op = *this;
        op.values[0] = a;
        op.values[1] = b;
        op.values[2] = c;
        return op;
    }
};

#endif
