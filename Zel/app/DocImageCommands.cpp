// The document's image commands: conversions, filters and RGB reads over its
// image record, with the document's messages and modified flags.
#include "app/ZelDoc.h"

#include <vector>

#include "app/ImageCommands.h"
#include "pixkit_colour.h"
#include "platform/UiServices.h"
#include "raster/DisplayBitmap.h"
#include "raster/ImageConvert.h"
#include "raster/RoutineAside.h"

namespace {

constexpr const char *kNoMemoryForConversion = "Not enough memory for the conversion.";

} // namespace

void CZelDoc::ImagePixelsChanged()
{
    // The display palette belongs to the pixels: a palette of the pixels
    // before would show (and convert to indices) colours the image no
    // longer has.
    m_raster.RebuildDisplayPalette();
    SetImageModified(TRUE);
    NoteChange(kDocImage);
}

void MarkDocPartChanged(CZelDoc &doc, CRasterImage &)
{
    doc.SetImageModified(TRUE);
}

void CountDocChange(CZelDoc &doc, CRasterImage &)
{
    doc.Raster().DisplayPaletteOutOfDate();
    doc.NoteChange(kDocImage);
}

void CDocRaster::RebuildDisplayPalette()
{
    BuildDisplayPalette(m_image);
    m_paletteOutOfDate = false;
}

void CDocRaster::SettleDisplayPalette() const
{
    if (!m_paletteOutOfDate)
        return;
    // Built from the pixels as they are: what any reader of the image would
    // have seen had the edit built it as it ended.
    BuildDisplayPalette(const_cast<CRasterImage &>(m_image));
    m_paletteOutOfDate = false;
}

int CDocRaster::Apply(const CImageOp &op)
{
    using Kind = CImageOp::Kind;
    const int *v = op.values;
    switch (op.kind) {
    case Kind::ConvertBilevelToGrey:
        return ConvertBilevelToGrey();
    case Kind::GreyToRGB:
        return GreyToRGB(op.tables[0], op.tables[1], op.tables[2]);
    case Kind::PaletteToRGB:
        return PaletteToRGB();
    case Kind::PaletteToGrey:
        return PaletteToGrey();
    case Kind::RGBToGrey:
        return RGBToGrey();
    case Kind::Grey16ToGrey8:
        return Grey16ToGrey8();
    case Kind::RGBToPalette:
        return RGBToPalette();
    case Kind::ClassToBilevel:
        return ClassToBilevel(op.rect);
    case Kind::GreyToBilevel:
        return GreyToBilevel(op.rect);
    case Kind::MedianFilter:
        return MedianFilter();
    case Kind::ClassifyImage:
        return ClassifyImage(v[0], v[1]);
    case Kind::NegateImage:
        return NegateImage();
    case Kind::SegmentationPrepass:
        return SegmentationPrepass();
    case Kind::MapPixelValues:
        return MapPixelValues(v[0], v[1], v[2]);
    case Kind::CropImageByROI:
        return CropImageByROI();
    case Kind::MergeImage:
        return op.other ? MergeImage(*op.other, op.rect, v[0]) : 0;
    case Kind::ColorizeFromPlanes:
        return ColorizeFromPlanes(op.paths[0], op.paths[1], op.paths[2]);
    case Kind::ColorizeFromRGB:
        return ColorizeFromRGB(op.paths[0]);
    case Kind::RemoveBackground:
        return RemoveBackground(v[0]);
    case Kind::CropImage:
        return CropImage(op.rect);
    case Kind::TransposeImage:
        return TransposeImage();
    case Kind::RotateImage:
        return RotateImage(op.angle);
    case Kind::FlipImage:
        return FlipImage(v[0]);
    case Kind::ResampleImage:
        return ResampleImage(v[0], v[1]);
    case Kind::WarpImage:
        return WarpImage(v[0], v[1]);
    case Kind::GrowCanvas:
        return GrowCanvas(v[0], v[1]);
    }
    return 0;
}

// The long conversions and the threshold build the new pixels in bands with
// progress: 1 done, 0 refused or failed, -1 stopped by Esc with the image as
// it was (and nothing noted).
int CDocRaster::ConvertBilevelToGrey()
{
    const int done = BilevelToGreyInSteps(m_image);
    if (done != 1)
        return done;
    m_doc.ImagePixelsChanged();
    return 1;
}

int CDocRaster::GreyToRGB(const BYTE redTable[256], const BYTE greenTable[256], const BYTE blueTable[256])
{
    if (!m_image.GreyToRGB(redTable, greenTable, blueTable))
        return 0;
    m_doc.ImagePixelsChanged();
    return 1;
}

int CDocRaster::PaletteToRGB()
{
    if (!m_image.PaletteToRGB())
        return 0;
    m_doc.ImagePixelsChanged();
    return 1;
}

int CDocRaster::PaletteToGrey()
{
    if (PaletteToGreyInPlace(m_image) != ConvertResult::Done)
        return 0;
    m_doc.ImagePixelsChanged();
    return 1;
}

// A conversion's result as the document takes it: the message when memory
// ran out, the image's change noted when it was done.
int CDocRaster::GetGreyThresholds(int &low, int &high)
{
    return m_thresholds.GetGreyThresholds(m_image, low, high);
}

bool CDocRaster::ConversionDone(ConvertResult result)
{
    if (result == ConvertResult::OutOfMemory)
        m_doc.Report(kNoMemoryForConversion, MsgIcon::Error);
    if (result != ConvertResult::Done)
        return false;
    m_doc.ImagePixelsChanged();
    return true;
}

int CDocRaster::RGBToGrey()
{
    const ConvertResult result = RGBToGreyImage(m_image);
    if (result == ConvertResult::Stopped)
        return -1;
    if (!ConversionDone(result))
        return 0;
    int low = 0, high = 0;
    GetGreyThresholds(low, high);
    return 1;
}

int CDocRaster::Grey16ToGrey8()
{
    return ConversionDone(Grey16ToGrey8Image(m_image)) ? 1 : 0;
}

int CDocRaster::RGBToPalette()
{
    // The conversion indexes the pixels through the palette's inverse table.
    SettleDisplayPalette();
    const ConvertResult result = RGBToPaletteImage(m_image);
    if (result == ConvertResult::Stopped)
        return -1;
    return ConversionDone(result) ? 1 : 0;
}

int CDocRaster::ClassToBilevel(RECT rect)
{
    if (ClassToBilevelImage(m_image, rect) != ConvertResult::Done)
        return 0;
    m_doc.ImagePixelsChanged();
    return 1;
}

int CDocRaster::GreyToBilevel(RECT training)
{
    const int done = m_thresholds.GreyToBilevel(m_image, training);
    if (done != 1)
        return done;
    m_doc.ImagePixelsChanged();
    return 1;
}

int CDocRaster::MedianFilter()
{
    switch (RunImageCommand(m_doc, ImageCommand::MedianFilter).outcome) {
    case ImageCommandResult::Done:
        return 1;
    case ImageCommandResult::Stopped:
        return -1;
    default:
        return 0;
    }
}

// Runs aside (RunRoutineAside): 1 done, 0 refused or failed, -1 stopped by
// Esc with the image as it was.
int CDocRaster::ClassifyImage(int classes, int iterations)
{
    if (!m_image.IsRGB() && !m_image.IsPalette())
        return 0;
    const int done = RunRoutineAside(m_image, [classes, iterations](CRasterImage &image) {
        return ImageCluster(&image, classes, iterations);
    });
    if (done != 1)
        return done;
    m_doc.ImagePixelsChanged();
    return 1;
}

int CDocRaster::NegateImage()
{
    if (!m_image.pixels || m_image.IsRGB())
        return 0;
    CImageArea area;
    area = {0, 0, m_image.width, m_image.height, 0};
    const bool deep = m_image.bitsPerSample > 8 && m_image.bitsPerSample <= 16;
    std::vector<BYTE> table(deep ? 65536 * 2 : 256);
    // Pixkit's other results (0xFFFF for depths it cannot negate) are failures.
    if (::NegateImage(&m_image, 0, &area, table.data()) != 1)
        return 0;
    m_doc.ImagePixelsChanged();
    return 1;
}

int CDocRaster::SegmentationPrepass()
{
    if (!m_image.IsGrey())
        return 0;
    // Each step that the person stops leaves the image as that step found it;
    // nothing is reported then.
    static constexpr struct {
        ImageCommand command;
        const char *failure;
    } kSteps[] = {
        {ImageCommand::MedianFilter, "Error smoothing image. Process aborted."},
        {ImageCommand::GradientEdge, "Error detecting edge. Process aborted."},
        {ImageCommand::EdgePropagate, "Error propagating edge. Process aborted."},
        {ImageCommand::Negate, "Error reversing image. Process aborted."},
    };
    for (const auto &step : kSteps) {
        const ImageCommandResult result = RunImageCommand(m_doc, step.command);
        if (result.outcome == ImageCommandResult::Stopped)
            return -1;
        if (!result.Succeeded()) {
            m_doc.Report(step.failure, MsgIcon::None);
            return 0;
        }
    }
    return 1;
}
