/*
 * Carries an image's header values to a dialog and back. SetImage fills the fields from a record,
 * TakeResolution replaces the resolution with a typed number, and Apply writes resolution and unit
 * to a record. The unit is held as text in between, so UnitText and UnitOf must stay inverses for
 * the codes 1 to 3.
 */
#include "raster/ImageDlgModels.h"

#include "platform/TextFile.h"
#include "platform/UiServices.h"
#include "raster/CombineDlgModels.h"

const char *const kResolutionUnitTexts[3] = {"Pixel", "Inch", "Centimeter"};

bool CClusterDlgModel::OnOK() const
{
    // The && stops at the first field out of range, so iterations are not checked until colours
    // pass.
    return DlgIntegerInRange(colours, kMinColours, kMaxColours) &&
           DlgIntegerInRange(iterations, kMinIterations, kMaxIterations);
}

void CImageInfoDlgModel::SetImage(const CRasterImage &image)
{
    columns = image.width;
    rows = image.height;
    bits = image.bitsPerSample;
    planes = image.planes;
    typeText = TypeText(image);
    resolution = image.xResolution;
    unitText = UnitText(image.resolutionUnit);
}

std::string CImageInfoDlgModel::TypeText(const CRasterImage &image)
{
    // The record's own predicates come first; bare depth decides only for what they leave over.
    if (image.IsGrey())
        return "8-bit Greyscale";
    if (image.IsRGB())
        return "24-bit True Color";
    if (image.IsPalette())
        return "8-bit Palette Color";
    if (image.IsClassified())
        return "8-bit Classified Color";
    if (image.bitsPerSample == 1)
        return "1-bit Bilevel/Monochrome";
    // 16-bit grey scans (elevation models, scientific scans) open and
    // convert like the others; signed samples are stored offset.
    if (image.bitsPerSample == 16 && image.planes == 1 && image.kind < 2)
        return image.SampleOffset() == 32768 ? "16-bit Signed Greyscale" : "16-bit Greyscale";
    return "Unknown image type";
}

std::string CImageInfoDlgModel::UnitText(int resolutionUnit)
{
    return resolutionUnit == 2 ? "Inch" : resolutionUnit == 3 ? "Centimeter" : "Pixel";
}

int CImageInfoDlgModel::UnitOf(const std::string &text)
{
    // The search is case-sensitive: "Centimeter" matches through its lower-case "meter".
    if (text.find("Inch") != std::string::npos)
        return 2;
    if (text.find("meter") != std::string::npos)
        return 3;
    return 1;
}

bool CImageInfoDlgModel::TakeResolution(const std::string &text)
{
    // Parsed into a local, so a rejected text leaves the earlier resolution in place.
    double value = 0.0;
    if (!ParseDouble(text, &value)) {
        Ui().Message("Please enter a number.", MsgIcon::Warning);
        return false;
    }
    resolution = value;
    return true;
}

bool CImageInfoDlgModel::Apply(CRasterImage &image) const
{
    if (!apply)
        return false;
    // Both axes take the one value shown, so an image at 300 by 200 becomes 300 by 300.
    image.xResolution = image.yResolution = static_cast<float>(resolution);
    image.resolutionUnit = UnitOf(unitText);
    return true;
}
