#include "raster/BandedFilter.h"

#include <algorithm>
#include <cstring>
#include <memory>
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

namespace {

// The values a banded pass overwrote, kept so that a stop can put them back:
// runs of changed bytes with their old values, in blocks of 1 MB taken as
// they fill. A scan is mostly untouched paper, so the record stays a small
// part of the image; where everything changes it is about the image's size.
class ChangeLog {
public:
    // Records the old values of the bytes of now that differ from before
    // (count bytes at the image's byte offset), compared in chunks of 16
    // bytes: a run goes from the first changed chunk to the next unchanged
    // one, so that scattered changes do not cost a header each.
    bool Note(int64_t offset, const BYTE *before, const BYTE *now, int64_t count)
    {
        const auto same = [&](int64_t at) { return std::memcmp(before + at, now + at, static_cast<size_t>(kChunk)) == 0; };
        int64_t i = 0;
        while (i < count) {
            while (i + kChunk <= count && same(i))
                i += kChunk;
            if (i + kChunk > count) {
                // The tail, shorter than a chunk.
                while (i < count && before[i] == now[i])
                    i++;
                return i == count || Add(offset + i, before + i, count - i);
            }
            const int64_t start = i;
            for (i += kChunk; i + kChunk <= count && !same(i); i += kChunk) {
            }
            const int64_t end = i + kChunk > count ? count : i;
            if (!Add(offset + start, before + start, end - start))
                return false;
            i = end;
        }
        return true;
    }
    // Writes every recorded old value back.
    void Restore(BYTE *pixels) const
    {
        for (const std::unique_ptr<BYTE[]> &block : m_blocks) {
            const BYTE *at = block.get();
            const BYTE *end = at + (&block == &m_blocks.back() ? m_used : kBlock);
            while (end - at >= static_cast<ptrdiff_t>(sizeof(Run))) {
                Run run;
                std::memcpy(&run, at, sizeof run);
                at += sizeof run;
                if (run.length == 0)
                    break; // the unused tail of a block
                std::memcpy(pixels + run.offset, at, static_cast<size_t>(run.length));
                at += run.length;
            }
        }
    }

private:
    struct Run {
        int64_t offset;
        int64_t length;
    };
    static constexpr int64_t kBlock = int64_t{1} << 20;
    static constexpr int64_t kChunk = 16;

    bool Add(int64_t offset, const BYTE *old, int64_t length)
    {
        while (length > 0) {
            // A run that does not fit is split across blocks.
            if (m_blocks.empty() || kBlock - m_used < static_cast<int64_t>(sizeof(Run)) + 1) {
                if (!m_blocks.empty() && m_used < kBlock)
                    std::memset(m_blocks.back().get() + m_used, 0, static_cast<size_t>(kBlock - m_used));
                try {
                    m_blocks.emplace_back(new BYTE[kBlock]);
                } catch (const std::bad_alloc &) {
                    return false;
                }
                m_used = 0;
            }
            const Run run{offset, std::min<int64_t>(length, kBlock - m_used - static_cast<int64_t>(sizeof(Run)))};
            BYTE *at = m_blocks.back().get() + m_used;
            std::memcpy(at, &run, sizeof run);
            std::memcpy(at + sizeof run, old, static_cast<size_t>(run.length));
            m_used += static_cast<int64_t>(sizeof run) + run.length;
            offset += run.length;
            old += run.length;
            length -= run.length;
        }
        return true;
    }

    std::vector<std::unique_ptr<BYTE[]>> m_blocks;
    int64_t m_used = 0;
};

// Each plane filtered whole, without progress or a way back.
int FilterWholePlanes(CRasterImage &image, const std::function<int(CRasterImage &band)> &filter)
{
    const int64_t planeBytes = image.GetRowBytes() * image.height;
    for (int p = 0; p < image.planes; p++) {
        BandView whole(image, image.pixels + planeBytes * p, 0, image.height);
        if (filter(whole.Record()) != 1)
            return 0;
    }
    return 1;
}

} // namespace

int FilterInBands(CRasterImage &image, FilterReach reach, const std::function<int(CRasterImage &band)> &filter)
{
    if (!image.pixels || image.width < 1 || image.height < 1)
        return 0;
    const int64_t rowBytes = image.GetRowBytes();
    const int64_t planeBytes = rowBytes * image.height;
    const int band = FilterBandRows(rowBytes);
    const int above = std::max(reach.above, 0), below = std::max(reach.below, 0);
    // The band's rows and those below it as they were, the rows above it as
    // they were (kept from the previous band) and as they are now.
    std::vector<BYTE> before, beforeAbove, filteredAbove;
    try {
        before.resize(static_cast<size_t>(rowBytes * (std::min(band, image.height) + below)));
        beforeAbove.resize(static_cast<size_t>(rowBytes * above));
        filteredAbove.resize(static_cast<size_t>(rowBytes * above));
    } catch (const std::bad_alloc &) {
        return FilterWholePlanes(image, filter);
    }
    const int bandsPerPlane = (image.height + band - 1) / band;
    // A single band is over in a blink: no bar for it.
    std::optional<CZelProgress> progress;
    if (static_cast<int64_t>(bandsPerPlane) * image.planes > 1) {
        progress.emplace();
        progress->SetRange(0, bandsPerPlane * image.planes);
        progress->SetStep(1);
    }
    ChangeLog changes;
    for (int p = 0; p < image.planes; p++) {
        BYTE *plane = image.pixels + planeBytes * p;
        for (int y0 = 0; y0 < image.height; y0 += band) {
            const int y1 = std::min(image.height, y0 + band);
            const int top = std::max(0, y0 - above);
            const int bottom = std::min(image.height, y1 + below);
            const size_t aboveBytes = static_cast<size_t>(rowBytes * (y0 - top));
            const size_t ownBytes = static_cast<size_t>(rowBytes * (y1 - y0));
            const size_t belowBytes = static_cast<size_t>(rowBytes * (bottom - y1));
            BYTE *first = plane + rowBytes * top;
            BYTE *own = plane + rowBytes * y0;
            // The rows above the band hold the previous band's results: they
            // are kept aside while the band reads them as they were.
            std::copy_n(own, ownBytes + belowBytes, before.data());
            std::copy_n(first, aboveBytes, filteredAbove.data());
            std::copy_n(beforeAbove.data() + beforeAbove.size() - aboveBytes, aboveBytes, first);
            int result;
            {
                BandView view(image, plane, top, bottom);
                result = filter(view.Record());
            }
            std::copy_n(filteredAbove.data(), aboveBytes, first);
            // The rows below the band are the next band's input: as they were.
            std::copy_n(before.data() + ownBytes, belowBytes, own + ownBytes);
            const bool noted = result == 1 && changes.Note(planeBytes * p + rowBytes * y0, before.data(), own,
                                                           static_cast<int64_t>(ownBytes));
            // The next band reads the last rows of this one as they were.
            const size_t keep = std::min(ownBytes, beforeAbove.size());
            std::copy(beforeAbove.begin() + static_cast<ptrdiff_t>(keep), beforeAbove.end(), beforeAbove.begin());
            std::copy_n(before.data() + ownBytes - keep, keep, beforeAbove.data() + beforeAbove.size() - keep);
            const bool stop = result == 1 && noted && progress && progress->Cancelled();
            if (result != 1 || !noted || stop) {
                std::copy_n(before.data(), ownBytes, own);
                changes.Restore(image.pixels);
                if (result != 1)
                    return 0;
                if (stop)
                    return -1;
                // No memory to keep the way back: one pass over each plane.
                progress.reset();
                return FilterWholePlanes(image, filter);
            }
            if (progress)
                progress->StepIt();
        }
    }
    return 1;
}

bool BuildInRowBands(int rows, int64_t rowBytes, const std::function<void(int first, int end)> &work)
{
    const int band = FilterBandRows(rowBytes);
    std::optional<CZelProgress> progress;
    if (rows > band) {
        progress.emplace();
        progress->SetRange(0, (rows + band - 1) / band);
        progress->SetStep(1);
    }
    for (int first = 0; first < rows; first += band) {
        const int end = rows - first > band ? first + band : rows;
        work(first, end);
        if (!progress)
            continue;
        if (progress->Cancelled())
            return false;
        progress->StepIt();
    }
    return true;
}
