/*
 * Decides which kinds of image each Image menu filter accepts, and runs the filters in place on a
 * raster. RunImageCommand is the way in for a document: it refuses unsuitable images, hands the
 * command to the raster part and turns the number that comes back into an outcome with its text.
 * FilterImage works on a bare image and pairs each filter with the reach its bands need.
 * Throughout, 1 means done, 0 failed and -1 stopped.
 */
#include "app/ImageCommands.h"

#include <string>
#include <vector>

#include "app/ZelDoc.h"
#include "raster/BandedFilter.h"
#include "raster/Filters.h"
#include "raster/ImageConvert.h"
#include "pixkit_threshold.h"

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
    // The area spans the whole band, so the rows shared with a neighbouring band are filtered too.
    // A result other than 1 counts as a failure.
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
    // The column pass reads what the row pass wrote, so away from the borders a pixel ends as the
    // minimum of its 3 x 3 square. When the row pass fails, the column pass does not run.
    return MinFilterRows8(&band, 3) && MinFilterColumns8(&band, 3) ? 1 : 0;
}

// The 3 x 3 filters read one row above and below; their outermost rows are
// special (the border value, or kept), so those must be widening rows. The
// bilevel ones process rows 1 .. height - 3: two rows below.
constexpr FilterReach kThreeByThree{1, 1};
// In a band of 10 rows these filters process rows 1 to 7 and leave 8 and 9, hence the second row
// below.
constexpr FilterReach kBilevelThreeByThree{1, 2};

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
        // Depths that Pixkit cannot negate still pass here; they come back as a failure from
        // NegatePixels.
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

int NegatePixels(CRasterImage &image)
{
    if (!image.pixels || image.IsRGB())
        return 0;
    CImageArea area;
    area = {0, 0, image.width, image.height, 0};
    // The table has one entry for each possible sample value: 65536 of two bytes (131072 bytes)
    // for 9 to 16 bits, else 256 of one byte.
    const bool deep = image.bitsPerSample > 8 && image.bitsPerSample <= 16;
    std::vector<BYTE> table(deep ? 65536 * 2 : 256);
    // Pixkit's other results (0xFFFF for depths it cannot negate) are failures.
    return ::NegateImage(&image, 0, &area, table.data()) == 1 ? 1 : 0;
}

// Apart from negation, the image kind is not checked here, so ImageCommandApplies must have said
// yes first.
int FilterImage(CRasterImage &image, ImageCommand command)
{
    const auto inBands = [&image](int (*filter)(CRasterImage &), FilterReach reach) {
        const int result = FilterInBands(image, reach, filter);
        return result < 0 ? -1 : result == 0 ? 0 : 1;
    };
    // The filter and its reach are chosen together: dilation with the one-row reach would leave
    // unprocessed rows at the band joins.
    const auto smooth = [&]() {
        return image.IsBilevel() ? inBands(Dilate, kBilevelThreeByThree) : inBands(Median3x3, kThreeByThree);
    };
    switch (command) {
    case ImageCommand::Despeckle:
        return image.IsBilevel() ? inBands(Despeckle, kBilevelThreeByThree) : smooth();
    case ImageCommand::MedianFilter:
        return smooth();
    case ImageCommand::AverageFilter:
        return image.IsBilevel() ? inBands(Dilate, kBilevelThreeByThree) : inBands(Average, kThreeByThree);
    case ImageCommand::Sharpen:
        return inBands(Sharpen, kThreeByThree);
    case ImageCommand::SobelEdge:
        return inBands(Sobel, kThreeByThree);
    case ImageCommand::GradientEdge:
        return inBands(Gradient, kThreeByThree);
    case ImageCommand::EdgePropagate:
        return inBands(Propagate, kThreeByThree);
    case ImageCommand::Negate:
        // Negation needs no neighbouring rows, so it runs without bands and gives 1 or 0, not -1.
        return NegatePixels(image);
    }
    return 0;
}

ImageCommandResult RunImageCommand(CZelDoc &doc, ImageCommand command)
{
    // This refers to the document's own image, which Apply changes in place, so the failure text
    // has to be picked before that call.
    const CRasterImage &image = doc.Raster().Image();
    if (!ImageCommandApplies(command, image))
        return {ImageCommandResult::Refused,
                command == ImageCommand::Despeckle && image.pixels ? "Unsupported image type." : nullptr};
    // Worded by the image the filter found.
    const char *failure = command == ImageCommand::Despeckle && image.IsBilevel() ? "Failed to do despeckling."
                          : command == ImageCommand::Despeckle || command == ImageCommand::MedianFilter ||
                                  command == ImageCommand::AverageFilter
                              ? kSmoothingError
                              : nullptr;
    const int result = doc.Raster().Apply(CImageOp::ImageFilter(command));
    if (result < 0)
        return {ImageCommandResult::Stopped, nullptr};
    if (result == 0)
        return {ImageCommandResult::Failed, failure};
    return {};
}

int ReloadImage(CZelDoc &doc)
{
    // A copy, so that the name handed to the reader stays valid even if reading changes the
    // settings.
    const std::string path = doc.Settings().imagePath;
    // Counted (the read replaces the image the tools knew), not modified: it
    // is the file as it stands.
    return !path.empty() && doc.ReadImageFile(path.c_str()) ? 1 : 0;
}
