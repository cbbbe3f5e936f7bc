// The document's image commands: conversions, filters and RGB reads over its
// image record, with the document's messages and modified flags.
#include "app/ZelDoc.h"

#include <algorithm>
#include <new>
#include <optional>
#include <vector>

#include "platform/UiHelpers.h"

#include "platform/UiServices.h"
#include "raster/DisplayBitmap.h"
#include "raster/Filters.h"
#include "raster/ImageConvert.h"

namespace {

constexpr const char *kNoMemoryForConversion = "Not enough memory for the conversion.";

// Rows of one band of the median filter: about 4 MB, so that a large sheet
// reports progress and hears Esc several times a second.
int MedianBandRows(int64_t rowBytes)
{
    const int64_t rows = (int64_t{4} << 20) / std::max<int64_t>(rowBytes, 1);
    return static_cast<int>(std::clamp<int64_t>(rows, 16, 1 << 20));
}

// The 3 x 3 median of every plane, band after band, with progress in the
// status bar; the result is that of one pass over the whole plane, because
// each band reads the rows above it from the copy taken before the first
// band. 1 when done; 0 when the filter failed; -1 when the person pressed
// Esc, the image then being as it was. Without memory for the copy the
// planes are filtered in one pass each, without progress.
int MedianFilterWithProgress(CRasterImage &image)
{
    constexpr int kHalf = 1; // half the window's height
    const int64_t rowBytes = image.GetRowBytes();
    const int64_t planeBytes = rowBytes * image.height;
    std::vector<BYTE> original;
    try {
        original.assign(image.pixels, image.pixels + planeBytes * image.planes);
    } catch (const std::bad_alloc &) {
        CImageArea area;
        for (int p = 0; p < image.planes; p++) {
            area = {0, 0, image.width, image.height, p};
            if (MedianFilterInPlace(&image, &area, 3, 3, nullptr) != 1)
                return 0;
        }
        return 1;
    }
    const int band = MedianBandRows(rowBytes);
    const int bandsPerPlane = (image.height + band - 1) / band;
    // A single band is over in a blink: no bar for it.
    std::optional<CZelProgress> progress;
    if (bandsPerPlane * image.planes > 1) {
        progress.emplace();
        progress->SetRange(0, bandsPerPlane * image.planes);
        progress->SetStep(1);
    }
    std::vector<BYTE> filteredAbove(static_cast<size_t>(rowBytes * kHalf));
    for (int p = 0; p < image.planes; p++) {
        BYTE *plane = image.pixels + planeBytes * p;
        const BYTE *before = original.data() + planeBytes * p;
        for (int y0 = 0; y0 < image.height; y0 += band) {
            const int y1 = std::min(image.height, y0 + band);
            const int top = std::max(0, y0 - kHalf);
            const int bottom = std::min(image.height, y1 + kHalf);
            // The rows above this band as they were, for the band's windows.
            const size_t aboveBytes = static_cast<size_t>(rowBytes * (y0 - top));
            std::copy_n(plane + rowBytes * top, aboveBytes, filteredAbove.data());
            std::copy_n(before + rowBytes * top, aboveBytes, plane + rowBytes * top);
            CImageArea area;
            area = {0, top, image.width, bottom - top, p};
            const int result = MedianFilterInPlace(&image, &area, 3, 3, nullptr);
            std::copy_n(filteredAbove.data(), aboveBytes, plane + rowBytes * top);
            if (result != 1 || (progress && progress->Cancelled())) {
                std::copy(original.begin(), original.end(), image.pixels);
                return result != 1 ? 0 : -1;
            }
            if (progress)
                progress->StepIt();
        }
    }
    return 1;
}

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

// A conversion's result as the document takes it: the message when memory
// ran out, the image's change noted when it was done.
bool CZelDoc::ConversionDone(ConvertResult result)
{
    if (result == ConvertResult::OutOfMemory)
        Report(kNoMemoryForConversion, MsgIcon::Error);
    if (result != ConvertResult::Done)
        return false;
    ImagePixelsChanged();
    return true;
}

int CZelDoc::RGBToGrey()
{
    if (!ConversionDone(RGBToGreyImage(m_image)))
        return 0;
    int low = 0, high = 0;
    GetGreyThresholds(low, high);
    return 1;
}

int CZelDoc::Grey16ToGrey8()
{
    return ConversionDone(Grey16ToGrey8Image(m_image)) ? 1 : 0;
}

int CZelDoc::RGBToPalette()
{
    return ConversionDone(RGBToPaletteImage(m_image)) ? 1 : 0;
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
    const int result = MedianFilterWithProgress(m_image);
    if (result == 1)
        ImagePixelsChanged();
    return result;
}

int CZelDoc::NegateImage()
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
    ImagePixelsChanged();
    return 1;
}

int CZelDoc::SegmentationPrepass()
{
    if (!m_image.IsGrey())
        return 0;
    const int smoothed = MedianFilter();
    if (smoothed < 0)
        return 0; // stopped by the person: nothing to report
    if (!smoothed) {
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
