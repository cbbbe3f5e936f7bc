#include "app/ImageCommands.h"

#include <string>

#include "app/ZelDoc.h"
#include "raster/BandedFilter.h"
#include "raster/Filters.h"
#include "raster/ImageConvert.h"

namespace {

constexpr const char *kSmoothingError = "Error smoothing image.";

bool Smoothable(const CRasterImage &image)
{
    return image.IsBilevel() || image.IsGrey() || IsGrey16(image) || image.IsRGB();
}

bool Grey8OrRgb(const CRasterImage &image)
{
    return image.IsGrey() || image.IsRGB();
}

// The filters as the bands see them: each runs on a record of one band of
// one plane (see FilterInBands).
int Median3x3(CRasterImage &band)
{
    CImageArea area;
    area = {0, 0, band.width, band.height, 0};
    return MedianFilterInPlace(&band, &area, 3, 3, nullptr) == 1 ? 1 : 0;
}

int Dilate(CRasterImage &band)
{
    return band.Dilate1();
}

int Despeckle(CRasterImage &band)
{
    return DespeckleWithoutProgress1(band);
}

int Average(CRasterImage &band)
{
    return AverageFilter8(&band);
}

int Sharpen(CRasterImage &band)
{
    return SharpenImage8(&band, kSharpenKernel);
}

int Sobel(CRasterImage &band)
{
    return LaplacianEdge8(&band);
}

int Gradient(CRasterImage &band)
{
    return GradientEdge8(&band);
}

int Propagate(CRasterImage &band)
{
    return MinFilterRows8(&band, 3) && MinFilterColumns8(&band, 3) ? 1 : 0;
}

// The 3 x 3 filters read one row above and below; their outermost rows are
// special (the border value, or kept), so those must be widening rows. The
// bilevel ones process rows 1 .. height - 3: two rows below.
constexpr FilterReach kThreeByThree{1, 1};
constexpr FilterReach kBilevelThreeByThree{1, 2};

// Runs a band filter over the document's image and words the outcome.
ImageCommandResult Filter(CZelDoc &doc, int (*filter)(CRasterImage &), FilterReach reach,
                          const char *failure = nullptr)
{
    const int result = doc.ChangeImage([&](CRasterImage &image) { return FilterInBands(image, reach, filter); });
    if (result < 0)
        return {ImageCommandResult::Stopped, nullptr};
    if (result == 0)
        return {ImageCommandResult::Failed, failure};
    return {};
}

ImageCommandResult Smooth(CZelDoc &doc, const char *failure)
{
    if (doc.Raster().Image().IsBilevel())
        return Filter(doc, Dilate, kBilevelThreeByThree, failure);
    return Filter(doc, Median3x3, kThreeByThree, failure);
}

} // namespace

bool ImageCommandApplies(ImageCommand command, const CRasterImage &image)
{
    switch (command) {
    case ImageCommand::Despeckle:
    case ImageCommand::MedianFilter:
        return Smoothable(image);
    case ImageCommand::AverageFilter:
        return image.IsBilevel() || Grey8OrRgb(image);
    case ImageCommand::Sharpen:
        return Grey8OrRgb(image);
    case ImageCommand::SobelEdge:
    case ImageCommand::GradientEdge:
    case ImageCommand::EdgePropagate:
        return image.IsGrey();
    case ImageCommand::Negate:
        return image.pixels && !image.IsRGB();
    }
    return false;
}

bool ImageCommandEnabled(ImageCommand command, const CRasterImage &image)
{
    if (command == ImageCommand::Despeckle)
        return image.pixels != nullptr; // the refusal says why
    return ImageCommandApplies(command, image);
}

ImageCommandResult RunImageCommand(CZelDoc &doc, ImageCommand command)
{
    const CRasterImage &image = doc.Raster().Image();
    if (!ImageCommandApplies(command, image))
        return {ImageCommandResult::Refused,
                command == ImageCommand::Despeckle && image.pixels ? "Unsupported image type." : nullptr};
    switch (command) {
    case ImageCommand::Despeckle:
        if (image.IsBilevel())
            return Filter(doc, Despeckle, kBilevelThreeByThree, "Failed to do despeckling.");
        return Smooth(doc, kSmoothingError);
    case ImageCommand::MedianFilter:
        return Smooth(doc, kSmoothingError);
    case ImageCommand::AverageFilter:
        if (image.IsBilevel())
            return Filter(doc, Dilate, kBilevelThreeByThree, kSmoothingError);
        return Filter(doc, Average, kThreeByThree, kSmoothingError);
    case ImageCommand::Sharpen:
        return Filter(doc, Sharpen, kThreeByThree);
    case ImageCommand::SobelEdge:
        return Filter(doc, Sobel, kThreeByThree);
    case ImageCommand::GradientEdge:
        return Filter(doc, Gradient, kThreeByThree);
    case ImageCommand::EdgePropagate:
        return Filter(doc, Propagate, kThreeByThree);
    case ImageCommand::Negate:
        if (!doc.Raster().Apply(CImageOp::NegateImage()))
            return {ImageCommandResult::Failed, nullptr};
        return {};
    }
    return {ImageCommandResult::Refused, nullptr};
}

int ReloadImage(CZelDoc &doc)
{
    const std::string path = doc.Settings().imagePath;
    // Counted (the read replaces the image the tools knew), not modified: it
    // is the file as it stands.
    return !path.empty() && doc.ReadImageFile(path.c_str()) ? 1 : 0;
}
