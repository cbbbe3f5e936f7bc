/*
 * Draws lines, fills rectangles and flood-fills connected areas directly in the pixels of a raster
 * image, and can put the old values back. Lines and rectangles write through PixelWriter and can
 * save one item per pixel, which RestorePixels later replays. A flood fill changes pixels of a
 * single value only, so its record needs just row spans and that one old value, which RestoreSpans
 * writes back. Coordinates are limited to the image before pixels are touched, and the pixel
 * format decides which accessors are used. The range scan and the integer line tracer at the end
 * change no pixels.
 */
#include "raster/PixelEdit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/GlobalMem.h"
#include "platform/UiServices.h"

namespace {

constexpr const char *kFillNoMemory = "FillArea error: out of memory.";
constexpr const char *kUnsupportedImage = "Unsupported image type.";

enum class PenKind { None, Bilevel, Grey8, RGB };

// Sorts an image into the formats the pen can write. None also covers an image without pixels or
// with an empty size, so any other result guarantees a width and height of at least 1, which
// LimitToImage relies on.
PenKind KindOf(const CRasterImage &image)
{
    if (!image.pixels || image.width <= 0 || image.height <= 0)
        return PenKind::None;
    if (image.bitsPerSample == 1)
        return PenKind::Bilevel;
    if (image.bitsPerSample == 8 && image.planes == 1)
        return PenKind::Grey8;
    if (image.bitsPerSample == 8 && image.planes == 3)
        return PenKind::RGB;
    return PenKind::None;
}

bool Inside(const CRasterImage &image, int64_t x, int64_t y)
{
    return x >= 0 && y >= 0 && x < image.width && y < image.height;
}

// Writes pixels with the pen's values and keeps what they held.
class PixelWriter {
public:
    // The values are masked once here, so Put can store them unchecked: 300 becomes 44 in an 8-bit
    // image, and a bilevel image keeps only the lowest bit. Without a saved list nothing is
    // recorded.
    PixelWriter(CRasterImage &image, PenKind kind, int v1, int v2, int v3, std::vector<CPixelItem> *saved)
        : m_image(image), m_kind(kind), m_saved(saved),
          m_values{kind == PenKind::Bilevel ? (v1 & 1) : (v1 & 0xFF), v2 & 0xFF, v3 & 0xFF}
    {
    }

    void Put(int x, int y)
    {
        // The old value has to be taken before the write below replaces it. Items are appended, so
        // one list can collect several strokes.
        if (m_saved)
            m_saved->push_back(Saved(m_image, m_kind, x, y));
        switch (m_kind) {
        case PenKind::Bilevel: m_image.SetPixel1(x, y, m_values[0]); break;
        case PenKind::Grey8: m_image.SetPixel8(x, y, m_values[0]); break;
        case PenKind::RGB:
            for (int p = 0; p < 3; p++)
                m_image.SetPlanePixel8(x, y, p, m_values[p]);
            break;
        case PenKind::None: break;
        }
    }

    static CPixelItem Saved(const CRasterImage &image, PenKind kind, int x, int y)
    {
        CPixelItem item;
        item.x = x;
        item.y = y;
        if (kind == PenKind::RGB) {
            for (int p = 0; p < 3; p++)
                item.value[p] = static_cast<BYTE>(image.GetPlanePixel8(x, y, p));
        } else {
            // A single-channel value is repeated in all three slots; RestorePixels reads only the
            // first of them for these formats.
            const int v = kind == PenKind::Bilevel ? image.GetPixel1(x, y) : image.GetPixel8(x, y);
            item.value[0] = item.value[1] = item.value[2] = static_cast<BYTE>(v);
        }
        return item;
    }

private:
    CRasterImage &m_image;
    PenKind m_kind;
    std::vector<CPixelItem> *m_saved;
    int m_values[3];
};

void LimitToImage(const CRasterImage &image, POINT &p)
{
    // Clamping needs an upper bound not below 0, so the image must not be empty. The point is
    // changed in place, and DrawLine's caller therefore sees the limited ends.
    p.x = std::clamp<LONG>(p.x, 0, image.width - 1);
    p.y = std::clamp<LONG>(p.y, 0, image.height - 1);
}

// The pending segments of the scan-line fill: a row filled from left to
// right whose neighbour row dy away is still to be searched. Kept in global
// memory that doubles when full, so a fill of any shape runs to its end.
class SegmentStack {
public:
    struct Segment {
        int32_t y, left, right, dy;
    };

    ~SegmentStack()
    {
        if (m_handle)
            GlobalRelease(m_handle);
    }

    // Must come before the first Push and with a capacity above 0, since Push grows by doubling
    // and twice 0 is still 0.
    bool Allocate(size_t capacity)
    {
        return Grow(capacity);
    }

    bool Push(int y, int left, int right, int dy)
    {
        // On failure nothing is pushed and the segments already held stay valid.
        if (m_count == m_capacity && !Grow(m_capacity * 2))
            return false;
        m_data[m_count++] = Segment{y, left, right, dy};
        return true;
    }

    bool Pop(Segment &s)
    {
        if (m_count == 0)
            return false;
        s = m_data[--m_count];
        return true;
    }

private:
    bool Grow(size_t capacity)
    {
        // Keeps the byte count below from wrapping around. It also means that doubling an accepted
        // capacity can't overflow.
        if (capacity > SIZE_MAX / sizeof(Segment))
            return false;
        HGLOBAL handle = nullptr;
        auto *data = static_cast<Segment *>(GlobalAllocLocked(GMEM_MOVEABLE, capacity * sizeof(Segment), &handle));
        if (!data)
            return false;
        // The new block is filled before the old one is released, and the members change only
        // after the allocation has succeeded, so a failed growth leaves the stack usable.
        if (m_count)
            std::memcpy(data, m_data, m_count * sizeof(Segment));
        if (m_handle)
            GlobalRelease(m_handle);
        m_handle = handle;
        m_data = data;
        m_capacity = capacity;
        return true;
    }

    HGLOBAL m_handle = nullptr;
    Segment *m_data = nullptr;
    size_t m_count = 0;
    size_t m_capacity = 0;
};

// The first stack holds as many segments as a fill of ordinary shapes needs.
constexpr size_t kInitialSegments = 10000;

// Heckbert's scan-line seed fill over 4-connected pixels. Each run is found
// and recorded before its pixels change, so the record always covers every
// changed pixel, also when the stack cannot grow and the fill stops early.
template <class Get, class Set>
int ScanLineFill(const CRasterImage &image, int seedX, int seedY, int oldValue, CFillRecord &record, Get get,
                 Set set)
{
    SegmentStack stack;
    if (!stack.Allocate(kInitialSegments)) {
        Ui().Message(kFillNoMemory, MsgIcon::None);
        return 0;
    }
    const int width = image.width, height = image.height;
    // The second segment is popped first and leads to row seedY itself, because seedY + 1 - 1 =
    // seedY. The first one then searches the row below the seed.
    bool complete = stack.Push(seedY, seedX, seedX, 1) && stack.Push(seedY + 1, seedX, seedX, -1);
    SegmentStack::Segment s{};
    while (complete && stack.Pop(s)) {
        // A segment names the row already handled; the row to search lies dy away. Rows outside
        // the image are dropped here, so segments may be pushed without checking for the border.
        const int y = s.y + s.dy;
        if (y < 0 || y >= height)
            continue;
        const int x2 = std::min(s.right, width - 1);
        int x = s.left, left = 0;
        if (get(x, y) == oldValue) {
            left = x;
            while (left > 0 && get(left - 1, y) == oldValue)
                left--;
            // The run reaches further left than the row it was entered from. That overhang borders
            // pixels of the previous row not yet searched, so a segment is sent back in the
            // opposite direction.
            if (left < s.left && !stack.Push(y, left, s.left - 1, -s.dy)) {
                complete = false;
                break;
            }
        } else {
            // The pixel at s.left doesn't match, so look for the first match under the parent
            // segment. When there is none, x ends past x2 and the loop below is skipped.
            for (x++; x <= x2 && get(x, y) != oldValue; x++) {
            }
            left = x;
        }
        while (x <= x2) {
            // Pixels from left up to x are already known to match, so the search to the right
            // starts at x. Afterwards right is one past the run.
            int right = std::max(x, left);
            while (right < width && get(right, y) == oldValue)
                right++;
            record.spans.push_back(CSpan{y, left, right - 1});
            for (int i = left; i < right; i++)
                set(i, y);
            // The whole run continues in the same direction, and a part beyond s.right also goes
            // back, as on the left side. In a one-row image five pixels wide, all matching, with
            // the seed at x = 2, the run is 0 to 4: 0 to 1 and 3 to 4 are sent back, 0 to 4 goes
            // onward, and all three then drop out at the row check.
            if (!stack.Push(y, left, right - 1, s.dy) ||
                (right - 1 > s.right && !stack.Push(y, s.right + 1, right - 1, -s.dy))) {
                complete = false;
                break;
            }
            // The pixel at right is known not to match or lies outside the image, so the search
            // for the next run starts one further on.
            for (x = right + 1; x <= x2 && get(x, y) != oldValue; x++) {
            }
            left = x;
        }
    }
    if (!complete)
        Ui().Message(kFillNoMemory, MsgIcon::None);
    // A fill that stopped early also returns 1, because pixels may have changed and the record is
    // needed to restore them.
    return 1;
}

} // namespace

// Gives half-open bounds: x1 and y1 are one past the last pixel. The far edges are added in 64
// bits, so a large position plus size can't overflow. For an image 100 wide, x = -5 with width 20
// gives 0 to 15.
CPixelRect ClipAreaToImage(const CRasterImage &image, const CImageArea &area)
{
    CPixelRect r;
    r.x0 = static_cast<int>(std::clamp<int64_t>(area.x, 0, image.width));
    r.y0 = static_cast<int>(std::clamp<int64_t>(area.y, 0, image.height));
    r.x1 = static_cast<int>(std::clamp<int64_t>(int64_t(area.x) + area.width, 0, image.width));
    r.y1 = static_cast<int>(std::clamp<int64_t>(int64_t(area.y) + area.height, 0, image.height));
    // An area without pixels is reduced to the default rectangle, so no leftover coordinates reach
    // the callers.
    if (r.IsEmpty())
        r = CPixelRect{};
    return r;
}

int CRasterImage::DrawLine(POINT &start, POINT &end, int penWidth, int value1, int value2, int value3,
                           std::vector<CPixelItem> *saved)
{
    const PenKind kind = KindOf(*this);
    if (kind == PenKind::None)
        return 0;
    LimitToImage(*this, start);
    LimitToImage(*this, end);
    PixelWriter writer(*this, kind, value1, value2, value3, saved);

    const int dx = int(end.x - start.x), dy = int(end.y - start.y);
    const int ax = std::abs(dx), ay = std::abs(dy);
    const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    // The longer axis moves one pixel on each step after the first, so d + 1 steps cover both
    // ends. Equal ends give d = 0 and a single pen position.
    const int d = std::max(ax, ay);
    // The pen reaches r pixels to either side of the line: width 3 gives r = 1 and three pixels,
    // while width 0 or 1 gives one.
    const int r = std::max(penWidth, 0) / 2;
    const bool steep = ax < ay;
    int x = int(start.x), y = int(start.y), ex = 0, ey = 0;
    for (int i = 0; i <= d; i++) {
        // Adding before testing with > keeps the first step on the start point. For d = 4 and ay =
        // 2, ey runs 2, 4, 6, so y first moves on the third step; it moves again on the fifth and
        // ends exactly on the end point.
        ex += ax;
        if (ex > d) {
            ex -= d;
            x += sx;
        }
        ey += ay;
        if (ey > d) {
            ey -= d;
            y += sy;
        }
        // The pen lies across the line: a row piece on a steep line, a
        // column piece on any other.
        for (int k = -r; k <= r; k++) {
            const int px = steep ? x + k : x, py = steep ? y : y + k;
            // The line itself lies inside the image, but the pen's width can reach over the
            // border. Pieces of successive steps don't overlap, so one call saves each pixel once.
            if (Inside(*this, px, py))
                writer.Put(px, py);
        }
    }
    return 1;
}

int CRasterImage::PaintRectPixels(const CImageArea &area, int value1, int value2, int value3,
                                  std::vector<CPixelItem> *saved)
{
    const PenKind kind = KindOf(*this);
    if (kind == PenKind::None)
        return 0;
    // The rectangle is saved as a whole before painting, which is why the writer below gets no
    // list. Unlike DrawLine, this replaces the list's earlier contents.
    if (saved)
        SaveRectPixels(area, *saved);
    const CPixelRect r = ClipAreaToImage(*this, area);
    PixelWriter writer(*this, kind, value1, value2, value3, nullptr);
    for (int y = r.y0; y < r.y1; y++)
        for (int x = r.x0; x < r.x1; x++)
            writer.Put(x, y);
    return 1;
}

void CRasterImage::SaveRectPixels(const CImageArea &area, std::vector<CPixelItem> &saved) const
{
    const PenKind kind = KindOf(*this);
    const CPixelRect r = ClipAreaToImage(*this, area);
    if (kind == PenKind::None || r.IsEmpty()) {
        saved.clear();
        return;
    }
    saved.resize(static_cast<size_t>(r.Count()));
    size_t i = 0;
    for (int y = r.y0; y < r.y1; y++)
        for (int x = r.x0; x < r.x1; x++)
            saved[i++] = PixelWriter::Saved(*this, kind, x, y);
}

void CRasterImage::RestorePixels(const std::vector<CPixelItem> &saved)
{
    const PenKind kind = KindOf(*this);
    if (kind == PenKind::None)
        return;
    // Going backwards lets the earliest saved value win when strokes crossed. If a pixel was saved
    // as 0 and later as 5, it gets 5 first and then 0, its value before both strokes.
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
        const CPixelItem &p = *it;
        // Items outside the image are skipped, so a list saved from a larger image causes no write
        // outside this one.
        if (!Inside(*this, p.x, p.y))
            continue;
        switch (kind) {
        case PenKind::Bilevel: SetPixel1(p.x, p.y, p.value[0] & 1); break;
        case PenKind::Grey8: SetPixel8(p.x, p.y, p.value[0]); break;
        case PenKind::RGB:
            for (int k = 0; k < 3; k++)
                SetPlanePixel8(p.x, p.y, k, p.value[k]);
            break;
        case PenKind::None: break;
        }
    }
}

int CRasterImage::FloodFill(int x, int y, int newValue, CFillRecord *record)
{
    if (!record || !pixels)
        return 0;
    if (bitsPerSample != 1 && bitsPerSample != 8) {
        Ui().Message(kUnsupportedImage, MsgIcon::None);
        return 0;
    }
    if (!Inside(*this, x, y))
        return 0;
    const bool bilevel = bitsPerSample == 1;
    const int fill = newValue & (bilevel ? 1 : 0xFF);
    const int old = bilevel ? GetPixel1(x, y) : GetPixel8(x, y);
    // Needed for more than saving work: if the fill wrote the value it searches for, filled pixels
    // would keep matching and the search would not end. The record is still untouched at this
    // point.
    if (old == fill)
        return 0;
    record->oldValue = static_cast<BYTE>(old);
    record->newValue = static_cast<BYTE>(fill);
    record->spans.clear();
    if (bilevel)
        return ScanLineFill(
            *this, x, y, old, *record, [this](int px, int py) { return GetPixel1(px, py); },
            [this, fill](int px, int py) { SetPixel1(px, py, fill); });
    return ScanLineFill(
        *this, x, y, old, *record, [this](int px, int py) { return GetPixel8(px, py); },
        [this, fill](int px, int py) { SetPixel8(px, py, fill); });
}

void CRasterImage::RestoreSpans(const CFillRecord &record)
{
    if (!pixels || (bitsPerSample != 1 && bitsPerSample != 8))
        return;
    for (const CSpan &s : record.spans) {
        if (s.y < 0 || s.y >= height)
            continue;
        // Spans include their right end, hence width - 1 here and <= in the loop. The order of
        // spans doesn't matter, since all get the same old value.
        const int left = std::max<int>(s.left, 0);
        const int right = std::min<int>(s.right, width - 1);
        for (int x = left; x <= right; x++) {
            if (bitsPerSample == 1)
                SetPixel1(x, s.y, record.oldValue & 1);
            else
                SetPixel8(x, s.y, record.oldValue);
        }
    }
}

void CRasterImage::GetRectMinMax(const RECT &rect, int &minimum, int &maximum) const
{
    if (!pixels || bitsPerSample != 8)
        return;
    // These start values make the first pixel set both. A rectangle that misses the image returns
    // 255 and 0, a minimum above the maximum; for another depth or no pixels the arguments stay
    // unchanged.
    minimum = 255;
    maximum = 0;
    const int left = static_cast<int>(std::max<LONG>(rect.left, 0));
    const int top = static_cast<int>(std::max<LONG>(rect.top, 0));
    const int right = static_cast<int>(std::min<LONG>(rect.right, width));
    const int bottom = static_cast<int>(std::min<LONG>(rect.bottom, height));
    for (int y = top; y < bottom; y++)
        for (int x = left; x < right; x++) {
            const int v = GetPixel8(x, y);
            minimum = std::min(minimum, v);
            maximum = std::max(maximum, v);
        }
}

// Takes the two ends from points[0] and points[1] and writes the line over the same array, which
// therefore needs room for the longer of the two axis distances, and at least 2 points.
int BresenhamLine(POINT *points)
{
    if (!points)
        return 0;
    // Both ends are copied to locals first, because the loop overwrites them.
    const long x0 = points[0].x, y0 = points[0].y;
    const long dx = long(points[1].x) - x0, dy = long(points[1].y) - y0;
    const long ax = std::labs(dx), ay = std::labs(dy);
    const long n = ax > ay ? ax : ay;
    const long sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    // The minor axis advances when the accumulated error passes the major
    // length; starting at half of it rounds each point to the nearest pixel.
    long x = x0, y = y0, acc = n / 2;
    // From (0,0) to (4,2), n is 4 and acc starts at 2, giving (0,0), (1,1), (2,1) and (3,2).
    for (long i = 0; i < n; ++i) {
        points[i].x = x;
        points[i].y = y;
        if (ax >= ay) {
            x += sx;
            acc += ay;
            if (acc >= n) { acc -= n; y += sy; }
        } else {
            y += sy;
            acc += ax;
            if (acc >= n) { acc -= n; x += sx; }
        }
    }
    // The end point is not among the points counted, so joined lines don't repeat their corners.
    // Equal ends return 0.
    return int(n);
}
