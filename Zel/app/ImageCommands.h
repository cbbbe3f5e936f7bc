// The Image menu's filters as document operations. The menu and the script
// call the same operation for a command: it decides which images it works on
// (the menu item's update rule asks the same question), runs the filter over
// the document's image, notes the change and returns the outcome with the
// text the desktop shows for it. Long filters work in bands with progress in
// the status bar; Esc stops them and leaves the image as it was.
#ifndef ZEL_APP_IMAGECOMMANDS_H
#define ZEL_APP_IMAGECOMMANDS_H

struct CRasterImage;
class CZelDoc;

enum class ImageCommand {
    Despeckle,     // bilevel: Despeckle1; grey or RGB: the median filter
    MedianFilter,  // bilevel: Dilate1; grey or RGB: 3 x 3 median of every plane
    AverageFilter, // bilevel: Dilate1; 8-bit grey or RGB: 3 x 3 mean
    Sharpen,       // 8-bit grey or RGB: the sharpening kernel
    SobelEdge,     // 8-bit grey: LaplacianEdge8
    GradientEdge,  // 8-bit grey: GradientEdge8
    EdgePropagate, // 8-bit grey: minimum of 3 along rows, then along columns
    Negate,        // any image but RGB
};

struct ImageCommandResult {
    enum Outcome {
        Done,
        Refused, // not an image the command works on: nothing changed
        Failed,  // the filter failed (no memory)
        Stopped, // the person pressed Esc: the image is as it was
    };
    Outcome outcome = Done;
    // The text the desktop shows for this outcome, or nullptr for none.
    const char *message = nullptr;

    bool Succeeded() const { return outcome == Done; }
};

// True when the command works on this image. The menu item is enabled for
// these images; a command that explains its refusal (Despeckle's
// "Unsupported image type.") is enabled for any image with pixels.
bool ImageCommandApplies(ImageCommand command, const CRasterImage &image);
bool ImageCommandEnabled(ImageCommand command, const CRasterImage &image);

// Runs the command on the document's image (CImageOp::ImageFilter), which
// notes the change when its pixels changed.
ImageCommandResult RunImageCommand(CZelDoc &doc, ImageCommand command);

// The command's filter over an image the command applies to, the document
// aside: 1 done, 0 failed and -1 stopped by Esc, the image as it was then.
int FilterImage(CRasterImage &image, ImageCommand command);
// The negation of any image but RGB (0 for those and for depths it cannot
// negate), 1 done.
int NegatePixels(CRasterImage &image);

// File > Reload Image: the document's image file read again (the reader
// reports a failure), an RGB image with the display palette of its own
// colours. 1 when it was read.
int ReloadImage(CZelDoc &doc);

#endif
