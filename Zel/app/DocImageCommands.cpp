// The document's image commands: conversions, filters and RGB reads over its
// image record, with the document's messages and modified flags.
#include "app/ZelDoc.h"

#include <vector>

#include "platform/UiServices.h"
#include "raster/DisplayBitmap.h"
#include "raster/Filters.h"
#include "raster/ImageConvert.h"

namespace {

constexpr const char *kNoMemoryForConversion = "Not enough memory for the conversion.";

} // namespace

void CZelDoc::ImagePixelsChanged()
{
    SetImageModified(TRUE);
    NoteChange();
}

int CZelDoc::ConvertBilevelToGrey()
{
    if (!m_image.BilevelToGrey())
        return 0;
    ImagePixelsChanged();
    return 1;
}

int CZelDoc::GreyToRGB(const BYTE redTable[256], const BYTE greenTable[256], const BYTE blueTable[256])
{
    if (!m_image.GreyToRGB(redTable, greenTable, blueTable))
        return 0;
    ImagePixelsChanged();
    return 1;
}

int CZelDoc::PaletteToRGB()
{
    if (!m_image.PaletteToRGB())
        return 0;
    ImagePixelsChanged();
    return 1;
}

int CZelDoc::PaletteToGrey()
{
    if (PaletteToGreyInPlace(m_image) != ConvertResult::Done)
        return 0;
    ImagePixelsChanged();
    return 1;
}

int CZelDoc::RGBToGrey()
{
    const ConvertResult result = RGBToGreyImage(m_image);
    if (result == ConvertResult::OutOfMemory)
        Report(kNoMemoryForConversion, MsgIcon::Error);
    if (result != ConvertResult::Done)
        return 0;
    ImagePixelsChanged();
    int low = 0, high = 0;
    GetGreyThresholds(low, high);
    return 1;
}

int CZelDoc::Grey16ToGrey8()
{
    const ConvertResult result = Grey16ToGrey8Image(m_image);
    if (result == ConvertResult::OutOfMemory)
        Report(kNoMemoryForConversion, MsgIcon::Error);
    if (result != ConvertResult::Done)
        return 0;
    ImagePixelsChanged();
    return 1;
}

int CZelDoc::RGBToPalette()
{
    const ConvertResult result = RGBToPaletteImage(m_image);
    if (result == ConvertResult::OutOfMemory)
        Report(kNoMemoryForConversion, MsgIcon::Error);
    if (result != ConvertResult::Done)
        return 0;
    ImagePixelsChanged();
    return 1;
}

int CZelDoc::ClassToBilevel(RECT rect)
{
    if (ClassToBilevelImage(m_image, rect) != ConvertResult::Done)
        return 0;
    ImagePixelsChanged();
    return 1;
}

int CZelDoc::GreyToBilevel(RECT training)
{
    if (!m_thresholds.GreyToBilevel(m_image, training))
        return 0;
    ImagePixelsChanged();
    return 1;
}

int CZelDoc::MedianFilter()
{
    if (!m_image.pixels || m_image.kind == RI_KIND_PALETTE || m_image.kind == 4)
        return 0;
    if (m_image.IsBilevel()) {
        const int result = m_image.Dilate1();
        if (result)
            ImagePixelsChanged();
        return result;
    }
    CImageArea area;
    for (int p = 0; p < m_image.planes; p++) {
        area.Set(0, 0, m_image.width, m_image.height, p);
        if (MedianFilterInPlace(&m_image, &area, 3, 3, nullptr) != 1) {
            // The planes filtered so far stay filtered.
            if (p > 0)
                ImagePixelsChanged();
            return 0;
        }
    }
    ImagePixelsChanged();
    return 1;
}

int CZelDoc::NegateImage()
{
    if (!m_image.pixels || m_image.IsRGB())
        return 0;
    CImageArea area;
    area.Set(0, 0, m_image.width, m_image.height, 0);
    const bool deep = m_image.bitsPerSample > 8 && m_image.bitsPerSample <= 16;
    std::vector<BYTE> table(deep ? 65536 * 2 : 256);
    // Pixkit's other results (0xFFFF for depths it cannot negate) are failures.
    if (::NegateImage(&m_image, 0, &area, table.data()) != 1)
        return 0;
    ImagePixelsChanged();
    return 1;
}

int CZelDoc::SegmentationPrepass()
{
    if (!m_image.IsGrey())
        return 0;
    if (!MedianFilter()) {
        Report("Error smoothing image. Process aborted.", MsgIcon::None);
        return 0;
    }
    if (!GradientEdge8(&m_image)) {
        Report("Error detecting edge. Process aborted.", MsgIcon::None);
        return 0;
    }
    ImagePixelsChanged();
    if (!MinFilterRows8(&m_image, 3) || !MinFilterColumns8(&m_image, 3)) {
        Report("Error propagating edge. Process aborted.", MsgIcon::None);
        return 0;
    }
    if (!NegateImage()) {
        Report("Error reversing image. Process aborted.", MsgIcon::None);
        return 0;
    }
    return 1;
}

BOOL CZelDoc::GetImageRectRGB(RECT *rect, BYTE *output) const
{
    return ReadImageRectRGB(m_image, m_workspace, rect, output) ? TRUE : FALSE;
}

BOOL CZelDoc::GetImageRectRGBScaled(RECT *rect, BYTE *output, int width, int height) const
{
    return ReadImageRectRGBScaled(m_image, m_workspace, rect, output, width, height) ? TRUE : FALSE;
}
