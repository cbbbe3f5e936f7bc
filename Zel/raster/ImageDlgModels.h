// The models of two Image menu dialogs: "Color Classification" (the number
// of colour classes and iterations) and "Image Attributes" (the image's
// size, depth and type, and its scanning resolution and unit, which OK may
// apply to the image).
#ifndef ZEL_RASTER_IMAGEDLGMODELS_H
#define ZEL_RASTER_IMAGEDLGMODELS_H

#include <string>

#include "raster/RasterImage.h"

struct CClusterDlgModel {
    static constexpr int kMinColours = 1, kMaxColours = 255;
    static constexpr int kMinIterations = 2, kMaxIterations = 500;
    int colours = 5;
    int iterations = 10;

    // The range messages of the fields; true when Start may close.
    bool OnOK() const;
};

// The resolution units of the unit list, in its order.
extern const char *const kResolutionUnitTexts[3]; // "Pixel", "Inch", "Centimeter"

struct CImageInfoDlgModel {
    int columns = 0;
    int rows = 0;
    int bits = 0;
    int planes = 0;
    std::string typeText;
    double resolution = 0.0;
    std::string unitText = "Pixel";
    bool apply = false; // "Apply Updated Resolution/Unit"

    // The fields from the image (the x resolution is the one shown).
    void SetImage(const CRasterImage &image);
    static std::string TypeText(const CRasterImage &image);
    static std::string UnitText(int resolutionUnit);
    // The unit a text names: 2 with "Inch", 3 with "meter", else 1.
    static int UnitOf(const std::string &text);
    // The typed resolution; false with the message when it is no number.
    bool TakeResolution(const std::string &text);
    // After OK: with apply set, both resolutions and the unit go to the
    // image. True when the image changed.
    bool Apply(CRasterImage &image) const;
};

#endif
