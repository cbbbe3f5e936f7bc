#include "vectorize/EdgeTable.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "platform/UiHelpers.h"
#include "platform/GlobalMem.h"
#include "raster/RasterImage.h"
#include "vector/ChainList.h"

namespace {

// Eight buffer bytes as one mask byte, the leftmost pixel in the most
// significant bit; a non-zero byte gives a set bit.
inline unsigned char PackEight(const unsigned char *b)
{
    return static_cast<unsigned char>((b[0] ? 0x80 : 0) | (b[1] ? 0x40 : 0) | (b[2] ? 0x20 : 0) |
                                      (b[3] ? 0x10 : 0) | (b[4] ? 0x08 : 0) | (b[5] ? 0x04 : 0) |
                                      (b[6] ? 0x02 : 0) | (b[7] ? 0x01 : 0));
}

// Mask of the pixels of a 1-bit row's last, partial byte whose buffer byte is
// zero; the padding bits beyond the width are never in it.
inline unsigned char ZeroBitsOfRest(const unsigned char *b, int rest)
{
    unsigned char m = 0;
    for (int j = 0; j < rest; j++)
        if (!b[j])
            m = static_cast<unsigned char>(m | (0x80 >> j));
    return m;
}

// row &= packed buffer over the width's pixels.
void AndPacked(unsigned char *row, const unsigned char *buffer, int width)
{
    const int whole = width / 8;
    for (int i = 0; i < whole; i++)
        row[i] &= PackEight(buffer + 8 * i);
    const int rest = width % 8;
    if (rest)
        row[whole] &= static_cast<unsigned char>(~ZeroBitsOfRest(buffer + 8 * whole, rest));
}

// row &= packed buffer over the columns lo .. hi only; the other pixels
// count as set in the buffer and stay as they are.
void AndPackedRange(unsigned char *row, const unsigned char *buffer, int lo, int hi)
{
    for (int b = lo / 8; b <= hi / 8; b++) {
        unsigned char clear = 0;
        const int first = std::max(lo, 8 * b), last = std::min(hi, 8 * b + 7);
        for (int x = first; x <= last; x++)
            if (!buffer[x])
                clear = static_cast<unsigned char>(clear | (0x80 >> (x - 8 * b)));
        row[b] &= static_cast<unsigned char>(~clear);
    }
}

// Pixels whose buffer byte is zero become 1; the others stay.
void SetWhereZero(unsigned char *row, const unsigned char *buffer, int width)
{
    const int whole = width / 8;
    for (int i = 0; i < whole; i++)
        row[i] |= static_cast<unsigned char>(~PackEight(buffer + 8 * i));
    const int rest = width % 8;
    if (rest)
        row[whole] |= ZeroBitsOfRest(buffer + 8 * whole, rest);
}

} // namespace

BOOL CEdgeTable::Init(int count)
{
    m_buckets.clear();
    m_edges.clear();
    m_count = 0;
    m_lastLine = 0;
    m_firstLine = INT_MAX;
    if (count < 0)
        count = 0;
    try {
        m_buckets.assign(static_cast<size_t>(count), -1);
    } catch (const std::bad_alloc &) {
        return FALSE;
    }
    m_count = count;
    return TRUE;
}

bool CEdgeTable::BucketEmpty(int line) const
{
    // Lines beyond the table have no bucket: the scan may run past them
    // when the table is shorter than the image.
    return line < 0 || line >= m_count || m_buckets[static_cast<size_t>(line)] < 0;
}

void CEdgeTable::AddSegment(int x0, int y0, int x1, int y1)
{
    if (y0 == y1)
        return;
    const int top = std::min(y0, y1);
    const int bottom = std::max(y0, y1);
    const int xTop = y0 < y1 ? x0 : x1;
    const int xBottom = y0 < y1 ? x1 : x0;
    const float dx = static_cast<float>(static_cast<int64_t>(xBottom) - xTop) /
                     static_cast<float>(static_cast<int64_t>(bottom) - top);
    m_lastLine = std::max(m_lastLine, bottom);

    int start = top;
    float x = static_cast<float>(xTop);
    // An edge that begins above the first line still bounds the polygon
    // below it: it enters on line 0 where it crosses that line.
    if (start < 0) {
        if (bottom <= 0)
            return;
        x = static_cast<float>(xTop + static_cast<double>(dx) * (0.0 - start));
        start = 0;
    }
    if (start >= m_count)
        return;
    m_edges.push_back(Edge{bottom, x, dx, m_buckets[static_cast<size_t>(start)]});
    m_buckets[static_cast<size_t>(start)] = static_cast<int>(m_edges.size() - 1);
    m_firstLine = std::min(m_firstLine, start);
}

void CEdgeTable::AddChain(CChain &line)
{
    if (line.GetCount() <= 2)
        return;
    if (!line.IsClosed(0))
        line.Close();
    const std::vector<CPointf> &p = line.Points();
    for (size_t i = 0; i + 1 < p.size(); i++)
        AddSegment(RoundToInt(p[i].x), RoundToInt(p[i].y), RoundToInt(p[i + 1].x), RoundToInt(p[i + 1].y));
}

void CEdgeTable::AddChains(CChainList *list)
{
    if (!list)
        return;
    try {
        for (CChain *line : *list)
            if (line)
                AddChain(*line);
    } catch (const std::bad_alloc &) {
        // The edges added so far stay.
    }
}

class CEdgeTable::RowFill {
public:
    RowFill(CRasterImage &image, Fill fill, int value, unsigned char *buffer)
        : m_image(image), m_fill(fill), m_value(value), m_buffer(buffer), m_width(image.width),
          m_bilevel(image.bitsPerSample == 1), m_rowBytes(image.GetRowBytes()), m_planeBytes(m_rowBytes * image.height),
          m_planes(fill == Fill::FillOutside ? image.planes : 1),
          // The inside fill of a 1-bit row changes nothing outside its
          // spans, so only their extent is touched: the tracer fills one
          // small outline at a time on a large image.
          m_spansOnly(fill == Fill::FillInside && m_bilevel)
    {
        // White, for the crop by ROI.
        int white = image.kind == RI_KIND_WHITE_IS_ZERO ? 0 : 255;
        if (!m_bilevel && image.kind == RI_KIND_PALETTE)
            white = image.NearestPaletteIndex(255, 255, 255);
        m_whiteByte = static_cast<unsigned char>(white);
        if (fill == Fill::FillOutside) {
            m_progress.reset(new CZelProgress);
            m_progress->SetRange(0, image.height / 20);
        }
        if (m_spansOnly)
            std::memset(m_buffer, 1, static_cast<size_t>(m_width));
    }

    Fill Kind() const { return m_fill; }
    void StepProgress(int y)
    {
        if (m_progress && y % 20 == 0)
            m_progress->StepIt();
    }
    void OutsideRow(int y)
    {
        switch (m_fill) {
        case Fill::ClearOutside:
            std::memset(m_image.pixels + y * m_rowBytes, 0, static_cast<size_t>(m_rowBytes));
            break;
        case Fill::FillOutside:
            for (int p = 0; p < m_planes; p++)
                std::memset(m_image.pixels + p * m_planeBytes + y * m_rowBytes, m_whiteByte,
                            static_cast<size_t>(m_rowBytes));
            break;
        case Fill::FillInside:
            break;
        }
    }
    void Row(int y, const std::vector<ActiveEdge> &active)
    {
        if (active.empty())
            OutsideRow(y);
        else if (m_spansOnly)
            SpansOnly(y, active);
        else
            SpanRow(y, active);
    }

private:
    unsigned char Inside() const { return m_fill == Fill::FillInside ? static_cast<unsigned char>(m_value) : 1; }
    unsigned char Outside() const { return m_fill == Fill::FillInside ? 1 : 0; }

    // The spans between pairs of active edges (an unpaired last edge is
    // ignored), only where they lie.
    void SpansOnly(int y, const std::vector<ActiveEdge> &active)
    {
        int lo = m_width, hi = -1;
        for (size_t i = 0; i + 1 < active.size(); i += 2) {
            const int from = std::max(0, TruncToInt(active[i].x));
            const int to = std::min(m_width - 1, TruncToInt(active[i + 1].x));
            if (from <= to) {
                std::memset(m_buffer + from, Inside(), static_cast<size_t>(to - from + 1));
                lo = std::min(lo, from);
                hi = std::max(hi, to);
            }
        }
        if (lo <= hi) {
            AndPackedRange(m_image.pixels + y * m_rowBytes, m_buffer, lo, hi);
            std::memset(m_buffer + lo, Outside(), static_cast<size_t>(hi - lo + 1)); // ready for the next row
        }
    }

    // The spans between pairs of active edges over the whole row.
    void SpanRow(int y, const std::vector<ActiveEdge> &active)
    {
        std::memset(m_buffer, Outside(), static_cast<size_t>(m_width));
        for (size_t i = 0; i + 1 < active.size(); i += 2) {
            const int from = std::max(0, TruncToInt(active[i].x));
            const int to = std::min(m_width - 1, TruncToInt(active[i + 1].x));
            if (from <= to)
                std::memset(m_buffer + from, Inside(), static_cast<size_t>(to - from + 1));
        }
        unsigned char *row = m_image.pixels + y * m_rowBytes;
        switch (m_fill) {
        case Fill::ClearOutside:
        case Fill::FillInside:
            if (m_bilevel) {
                AndPacked(row, m_buffer, m_width);
            } else {
                for (int x = 0; x < m_width; x++)
                    row[x] &= m_buffer[x];
            }
            break;
        case Fill::FillOutside:
            if (m_bilevel) {
                if (m_whiteByte)
                    SetWhereZero(row, m_buffer, m_width);
                else
                    AndPacked(row, m_buffer, m_width);
            } else {
                for (int p = 0; p < m_planes; p++) {
                    unsigned char *r = m_image.pixels + p * m_planeBytes + y * m_rowBytes;
                    for (int x = 0; x < m_width; x++)
                        if (!m_buffer[x])
                            r[x] = m_whiteByte;
                }
            }
            break;
        }
    }

    CRasterImage &m_image;
    const Fill m_fill;
    const int m_value;
    unsigned char *const m_buffer;
    const int m_width;
    const bool m_bilevel;
    const int64_t m_rowBytes, m_planeBytes;
    const int m_planes;
    const bool m_spansOnly;
    unsigned char m_whiteByte = 0;
    std::unique_ptr<CZelProgress> m_progress;
};

// Stable exchange sort by x: the list is nearly in order from one row to the next.
void CEdgeTable::SortByX(std::vector<ActiveEdge> &active)
{
    for (size_t i = 1; i < active.size(); i++) {
        const ActiveEdge e = active[i];
        size_t j = i;
        while (j > 0 && active[j - 1].x > e.x) {
            active[j] = active[j - 1];
            j--;
        }
        active[j] = e;
    }
}

BOOL CEdgeTable::Scan(CRasterImage *image, Fill fill, int value)
{
    if (!image || !image->pixels || image->width <= 0 || image->height <= 0 || image->planes < 1 ||
        (image->bitsPerSample != 1 && image->bitsPerSample != 8))
        return FALSE;
    HGLOBAL hBuffer = nullptr;
    unsigned char *buffer = static_cast<unsigned char *>(GlobalAllocLocked(GMEM_MOVEABLE, image->width, &hBuffer));
    if (!buffer)
        return FALSE;
    // Every edge may be active at once; reserving now means no allocation
    // can fail once pixels have changed.
    std::vector<ActiveEdge> active, entering;
    try {
        active.reserve(m_edges.size());
        entering.reserve(m_edges.size());
    } catch (const std::bad_alloc &) {
        GlobalRelease(hBuffer);
        return FALSE;
    }
    RowFill rows(*image, fill, value, buffer);
    BOOL ok = TRUE;
    try {
        ScanRows(rows, image->height, active, entering);
    } catch (const std::bad_alloc &) {
        ok = FALSE;
    }
    GlobalRelease(hBuffer);
    return ok;
}

void CEdgeTable::ScanRows(RowFill &rows, int height, std::vector<ActiveEdge> &active,
                          std::vector<ActiveEdge> &entering) const
{
    int y = 0;
    if (rows.Kind() == Fill::FillInside) {
        // Rows without spans are left alone: go straight to the first edge.
        y = m_firstLine < height ? m_firstLine : height;
    }
    for (; y < height && BucketEmpty(y); y++) {
        rows.OutsideRow(y);
        rows.StepProgress(y);
    }
    if (y >= height)
        return;
    const int first = y;
    const int last = std::min(m_lastLine, height - 1);
    for (y = first; y < last; y++) {
        if (!BucketEmpty(y)) {
            entering.clear();
            for (int e = m_buckets[static_cast<size_t>(y)]; e >= 0; e = m_edges[static_cast<size_t>(e)].next) {
                const Edge &edge = m_edges[static_cast<size_t>(e)];
                entering.push_back(ActiveEdge{edge.endLine, edge.x, edge.dxPerLine});
            }
            active.insert(active.begin(), entering.begin(), entering.end());
        }
        active.erase(std::remove_if(active.begin(), active.end(), [y](const ActiveEdge &e) { return e.endLine == y; }),
                     active.end());
        SortByX(active);
        rows.Row(y, active);
        for (ActiveEdge &e : active)
            e.x += e.dxPerLine;
        rows.StepProgress(y);
    }
    // The table's last line still counts the edges that end on it.
    SortByX(active);
    rows.Row(last, active);
    active.clear();
    if (last < height - 1 && rows.Kind() != Fill::FillInside) {
        for (y = last; y < height; y++) {
            rows.OutsideRow(y);
            rows.StepProgress(y);
        }
    }
}

BOOL CEdgeTable::ClearOutsidePolygons(CRasterImage *image)
{
    return Scan(image, Fill::ClearOutside, 0);
}

BOOL CEdgeTable::FillOutsidePolygons(CRasterImage *image)
{
    return Scan(image, Fill::FillOutside, 0);
}

BOOL CEdgeTable::FillInsidePolygons(CRasterImage *image, int value)
{
    return Scan(image, Fill::FillInside, value);
}
