#include "raster/BandedFilter.h"

#include <algorithm>
#include <new>
#include <optional>
#include <vector>

#include "platform/UiHelpers.h"

namespace {

int64_t g_bandBytes = int64_t{4} << 20;

// A record over rows [top, bottom) of one plane of the image, borrowing its
// pixels: it owns no block, so its destructor frees nothing.
class BandView {
public:
    BandView(const CRasterImage &image, BYTE *plane, int top, int bottom)
    {
        m_band.width = image.width;
        m_band.height = bottom - top;
        m_band.planes = 1;
        m_band.bitsPerSample = image.bitsPerSample;
        m_band.minValue = image.minValue;
        m_band.maxValue = image.maxValue;
        m_band.kind = image.kind;
        m_band.pixels = plane + image.GetRowBytes() * top;
    }
    ~BandView() { m_band.pixels = nullptr; }
    BandView(const BandView &) = delete;
    BandView &operator=(const BandView &) = delete;
    CRasterImage &Record() { return m_band; }

private:
    CRasterImage m_band;
};

} // namespace

int FilterBandRows(int64_t rowBytes)
{
    const int64_t rows = g_bandBytes / std::max<int64_t>(rowBytes, 1);
    return static_cast<int>(std::clamp<int64_t>(rows, 16, 1 << 20));
}

int64_t SetFilterBandBytes(int64_t bytes)
{
    const int64_t previous = g_bandBytes;
    g_bandBytes = std::max<int64_t>(bytes, 1);
    return previous;
}

int FilterInBands(CRasterImage &image, FilterReach reach, const std::function<int(CRasterImage &band)> &filter)
{
    if (!image.pixels || image.width < 1 || image.height < 1)
        return 0;
    const int64_t rowBytes = image.GetRowBytes();
    const int64_t planeBytes = rowBytes * image.height;
    std::vector<BYTE> original;
    try {
        original.assign(image.pixels, image.pixels + planeBytes * image.planes);
    } catch (const std::bad_alloc &) {
        for (int p = 0; p < image.planes; p++) {
            BandView whole(image, image.pixels + planeBytes * p, 0, image.height);
            if (filter(whole.Record()) != 1)
                return 0;
        }
        return 1;
    }
    const int band = FilterBandRows(rowBytes);
    const int bandsPerPlane = (image.height + band - 1) / band;
    // A single band is over in a blink: no bar for it.
    std::optional<CZelProgress> progress;
    if (static_cast<int64_t>(bandsPerPlane) * image.planes > 1) {
        progress.emplace();
        progress->SetRange(0, bandsPerPlane * image.planes);
        progress->SetStep(1);
    }
    const int above = std::max(reach.above, 0), below = std::max(reach.below, 0);
    std::vector<BYTE> filteredAbove(static_cast<size_t>(rowBytes * above));
    for (int p = 0; p < image.planes; p++) {
        BYTE *plane = image.pixels + planeBytes * p;
        const BYTE *before = original.data() + planeBytes * p;
        for (int y0 = 0; y0 < image.height; y0 += band) {
            const int y1 = std::min(image.height, y0 + band);
            const int top = std::max(0, y0 - above);
            const int bottom = std::min(image.height, y1 + below);
            // The rows above the band hold the previous band's results: they
            // are kept aside while the band reads them as they were.
            const size_t aboveBytes = static_cast<size_t>(rowBytes * (y0 - top));
            std::copy_n(plane + rowBytes * top, aboveBytes, filteredAbove.data());
            std::copy_n(before + rowBytes * top, aboveBytes, plane + rowBytes * top);
            int result;
            {
                BandView view(image, plane, top, bottom);
                result = filter(view.Record());
            }
            std::copy_n(filteredAbove.data(), aboveBytes, plane + rowBytes * top);
            // The rows below the band are the next band's input: as they were.
            std::copy_n(before + rowBytes * y1, static_cast<size_t>(rowBytes * (bottom - y1)), plane + rowBytes * y1);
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
