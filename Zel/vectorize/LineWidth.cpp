#include "vectorize/LineWidth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "raster/RasterImage.h"
#include "vector/ChainList.h"
#include "vector/ParallelLines.h"

namespace {

// The unit step across a segment going (x, y): its direction turned by
// 1.571 (not quite pi / 2), kept in single precision.
void StepAcross(double x, double y, float *dx, float *dy)
{
    const float a = static_cast<float>(std::atan2(y, x) + 1.571);
    *dx = static_cast<float>(std::cos(a));
    *dy = static_cast<float>(std::sin(a));
}

// The steps across the segments between pixel centres up to kReach pixels
// apart each way (most of a traced line's), worked out once.
const int kReach = 32;
struct StepTable {
    float step[2 * kReach + 1][2 * kReach + 1][2];
    StepTable()
    {
        for (int y = -kReach; y <= kReach; y++)
            for (int x = -kReach; x <= kReach; x++)
                StepAcross(x, y, &step[y + kReach][x + kReach][0], &step[y + kReach][x + kReach][1]);
    }
};

void StepAcrossSegment(const CPointf &p1, const CPointf &p2, float *dx, float *dy)
{
    const double x = static_cast<double>(p2.x) - p1.x, y = static_cast<double>(p2.y) - p1.y;
    if (x >= -kReach && x <= kReach && y >= -kReach && y <= kReach) {
        const int ix = static_cast<int>(x), iy = static_cast<int>(y);
        if (ix == x && iy == y) {
            static const StepTable table;
            const float *s = table.step[iy + kReach][ix + kReach];
            *dx = s[0];
            *dy = s[1];
            return;
        }
    }
    StepAcross(x, y, dx, dy);
}

// The first plane as the width walk reads it: a sample strictly inside the
// image's border pixels is foreground when non-zero; any depth but 1 and 8
// bits reads as background.
struct StrokePlane {
    explicit StrokePlane(const CRasterImage &image)
        : pixels(image.pixels), rowBytes(image.GetRowBytes()), bits(image.bitsPerSample),
          xMax(static_cast<float>(image.width - 1)), yMax(static_cast<float>(image.height - 1))
    {
    }

    bool Inside(const CPointf &q) const { return q.x > 0.0f && q.x < xMax && q.y > 0.0f && q.y < yMax; }

    // The sample under a point inside the border.
    template <int Bits> bool Ink(const CPointf &q) const
    {
        const int x = static_cast<int>(q.x), y = static_cast<int>(q.y);
        if (Bits == 1)
            return (pixels[y * rowBytes + (x >> 3)] >> (7 - (x & 7)) & 1) != 0;
        return pixels[y * rowBytes + x] != 0;
    }

    const unsigned char *pixels;
    int64_t rowBytes;
    int bits;
    float xMax, yMax;
};

// The last point of the run of foreground from m in steps of (sx, sy), at
// most steps of them; m itself is not tested. Where every point the run can
// reach lies inside the border, the points are not tested against it.
template <int Bits, bool Checked>
CPointf RunEnd(const StrokePlane &plane, const CPointf &m, float sx, float sy, int steps)
{
    CPointf last = m;
    float f = 0.0f; // i, counted exactly while below 2^24
    for (int i = 1; i <= steps; i++) {
        f = Checked ? static_cast<float>(i) : f + 1.0f;
        const CPointf q(m.x + f * sx, m.y + f * sy);
        if ((Checked && !plane.Inside(q)) || !plane.Ink<Bits>(q))
            break;
        last = q;
    }
    return last;
}

template <int Bits>
void RunEnds(const StrokePlane &plane, const CPointf &m, float dx, float dy, int maxRun, CPointf *a0, CPointf *b0)
{
    // A step is at most 1 long, so a run keeps within maxRun + 1 of m.
    const float reach = static_cast<float>(maxRun) + 2.0f;
    if (maxRun <= (1 << 20) && m.x - reach > 0.0f && m.x + reach < plane.xMax && m.y - reach > 0.0f &&
        m.y + reach < plane.yMax) {
        *a0 = RunEnd<Bits, false>(plane, m, -dx, -dy, maxRun - 1);
        *b0 = RunEnd<Bits, false>(plane, m, dx, dy, maxRun);
    } else {
        *a0 = RunEnd<Bits, true>(plane, m, -dx, -dy, maxRun - 1);
        *b0 = RunEnd<Bits, true>(plane, m, dx, dy, maxRun);
    }
}

// MeasureSegmentWidth's walk on a plane.
float SegmentWidth(const StrokePlane &plane, CPointf *p1, const CPointf &p2, int maxRun)
{
    float dx, dy;
    StepAcrossSegment(*p1, p2, &dx, &dy);
    const CPointf m((p1->x + p2.x) / 2.0f, (p1->y + p2.y) / 2.0f);
    *p1 = m;

    // The last point of the run either way that still lies on foreground.
    CPointf a0 = m, b0 = m;
    if (plane.bits == 1)
        RunEnds<1>(plane, m, dx, dy, maxRun, &a0, &b0);
    else if (plane.bits == 8)
        RunEnds<8>(plane, m, dx, dy, maxRun, &a0, &b0);
    // PointDistanceF's arithmetic, here where it can be inlined.
    const float ex = a0.x - b0.x, ey = a0.y - b0.y;
    return std::max(1.0f, static_cast<float>(std::sqrt(static_cast<double>(ex * ex + ey * ey))));
}

} // namespace

BOOL MeasureSegmentWidth(const CRasterImage &image, CPointf *p1, const CPointf *p2, int maxRun, float *width)
{
    if (!image.pixels || !p1 || !p2 || !width)
        return FALSE;
    *width = SegmentWidth(StrokePlane(image), p1, *p2, maxRun);
    return TRUE;
}

namespace {

// TrimmedMeanWidth on count values, which it sorts.
int TrimmedMean(float *values, int count)
{
    // Ascending, NaN last, as CQArray::Sort orders them.
    std::sort(values, values + count, [](float a, float b) { return !std::isnan(a) && (std::isnan(b) || a < b); });
    const int c = count;
    const int k = std::max(1, (3 * c) / 10);
    if (k > c - k - 1)
        return 1;
    double sum = 0.0;
    for (int i = k; i <= c - k - 1; i++)
        sum += values[i];
    const int w = TruncToInt(sum / (c - 2 * k) + 0.5);
    return std::max(1, w);
}

// TrimmedMean of a line's widths, which seldom take more than a few
// values: each value is counted once and the middle summed value by
// value. That gives the sorted sum exactly: widths of at least 1 are whole
// multiples of 2^-23, so while their total stays below 2^30 every product
// and partial sum is one too and held exactly in a double, in any order.
// Other widths, or too many values, are sorted. The values may be reordered.
int LineTrimmedMean(float *values, int count)
{
    const int kMostValues = 16;
    struct Counted {
        float value;
        int count;
    } seen[kMostValues];
    int distinct = 0;
    float most = 0.0f;
    for (int i = 0; i < count; i++) {
        const float v = values[i];
        if (!(v >= 1.0f)) // also NaN
            return TrimmedMean(values, count);
        most = std::max(most, v);
        int d = 0;
        while (d < distinct && seen[d].value != v)
            d++;
        if (d == distinct) {
            if (distinct == kMostValues)
                return TrimmedMean(values, count);
            seen[distinct++] = Counted{v, 0};
        }
        seen[d].count++;
    }
    if (static_cast<double>(most) * count >= 1073741824.0)
        return TrimmedMean(values, count);
    const int c = count;
    const int k = std::max(1, (3 * c) / 10);
    if (k > c - k - 1)
        return 1;
    std::sort(seen, seen + distinct, [](const Counted &a, const Counted &b) { return a.value < b.value; });
    double sum = 0.0;
    int before = 0; // values in order before this one
    for (int d = 0; d < distinct; d++) {
        const int from = std::max(before, k), to = std::min(before + seen[d].count, c - k);
        if (from < to)
            sum += static_cast<double>(seen[d].value) * (to - from);
        before += seen[d].count;
    }
    const int w = TruncToInt(sum / (c - 2 * k) + 0.5);
    return std::max(1, w);
}

} // namespace

int TrimmedMeanWidth(CQArray &values)
{
    return TrimmedMean(values.GetData(), values.GetSize());
}

BOOL MeasureChainWidth(const CRasterImage &image, const CChain &line, int maxRun, int *width)
{
    if (!image.pixels || line.GetCount() < 3 || !width)
        return FALSE;
    const StrokePlane plane(image);
    const std::vector<CPointf> &p = line.Points();
    // One buffer for the widths of every line a thread measures.
    thread_local std::vector<float> values;
    values.clear();
    for (size_t i = 0; i + 1 < p.size(); i++) {
        if (p[i] == p[i + 1])
            continue;
        CPointf a = p[i];
        values.push_back(SegmentWidth(plane, &a, p[i + 1], maxRun));
    }
    *width = LineTrimmedMean(values.data(), static_cast<int>(values.size()));
    return TRUE;
}

BOOL MeasureLineWidths(const CRasterImage &image, CChainList *list, int maxRun)
{
    if (!list)
        return TRUE;
    // Each line is measured on its own and written only by its measurement:
    // any number of threads gives the same widths.
    ForEachLine(*list, [&](CChain &line) {
        int w = 1;
        if (MeasureChainWidth(image, line, maxRun, &w))
            line.m_measuredWidth = w;
    });
    return TRUE;
}
