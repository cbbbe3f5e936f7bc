#include "formats/ElevationGrid.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>

#include "geometry/Geometry.h"
#include "formats/NumberText.h"
#include "formats/ProjectionFile.h"
#include "georef/CoordSystem.h"
#include "platform/SafeFile.h"
#include "platform/TextFile.h"
#include "platform/UiHelpers.h"
#include "platform/UiServices.h"
#include "vector/ChainList.h"
#include "vector/PtList.h"

namespace {

const char kNoSamplesMessage[] = "No labeled line or point lies in the grid area. No grid file written.";
const char kNoNodeMessage[] = "No node of the grid lies between labeled lines or points. No grid file written.";
const char kElevationTooWideMessage[] = "An elevation does not fit the DEM's six-digit field. No DEM file written.";
const char kGridTooLargeMessage[] = "The grid is too large. Please choose a larger cell size.";
const char kCannotCreateMessage[] = "Can not open the file.";

// The DEM's fixed-width fields, in the C locale whatever the user's.
void Put(std::string &out, const char *fmt, double v)
{
    out += FormatC(fmt, v);
}
void PutInt(std::string &out, const char *fmt, int v)
{
    out += FormatC(fmt, v);
}

int CurrentYear()
{
    const time_t now = time(nullptr);
    struct tm local;
    if (now == static_cast<time_t>(-1) || !localtime_r(&now, &local))
        return 0;
    return local.tm_year + 1900;
}

} // namespace

DemHeader DefaultDemHeader(const RECT &workspace, int cellSize)
{
    DemHeader h;
    // The corners are the outermost nodes, which readers count the rows and
    // columns between.
    const int64_t step = std::max(cellSize, 1);
    const float l = static_cast<float>(workspace.left), t = static_cast<float>(workspace.top);
    const float r = static_cast<float>(workspace.left + (GridNodeCount(workspace.left, workspace.right, cellSize) - 1) * step);
    const float b = static_cast<float>(workspace.top + (GridNodeCount(workspace.top, workspace.bottom, cellSize) - 1) * step);
    const float xs[4] = {l, r, l, r}, ys[4] = {t, t, b, b};
    std::copy(xs, xs + 4, h.cornerX);
    std::copy(ys, ys + 4, h.cornerY);
    h.resolution = static_cast<float>(cellSize);
    return h;
}

int64_t GridNodeCount(int64_t first, int64_t last, int cellSize)
{
    const int64_t step = std::max(cellSize, 1);
    // The last node L = c step must have L + step / 2 >= last + 1 - first.
    const int64_t twice = 2 * (last + 1 - first) - step;
    const int64_t cells = twice <= 0 ? 0 : (twice + 2 * step - 1) / (2 * step);
    return cells + 1;
}

int DefaultGridCellSize(const RECT &workspace)
{
    const int64_t w = int64_t(workspace.right) - workspace.left, h = int64_t(workspace.bottom) - workspace.top;
    return std::min(w, h) / 2 < 5 ? 2 : 5;
}

CGrid::CGrid(const CChainList *lines, const CPtList *points, const RECT &workspace, int cellSize,
             const std::string &path)
    : CGrid(lines, points, workspace, cellSize, path, nullptr)
{
}

CGrid::CGrid(const CChainList *lines, const CPtList *points, const RECT &workspace, int cellSize,
             const std::string &path, const DemHeader *header)
    : m_path(path), m_workspace(workspace), m_cellSize(cellSize), m_lines(lines), m_points(points), m_header(header)
{
}

bool CGrid::SizeGrid()
{
    const int64_t width = int64_t(m_workspace.right) - m_workspace.left;
    const int64_t height = int64_t(m_workspace.bottom) - m_workspace.top;
    if (m_cellSize < 1 || width < 0 || height < 0)
        return false;
    const int64_t columns = GridNodeCount(m_workspace.left, m_workspace.right, m_cellSize);
    const int64_t rows = GridNodeCount(m_workspace.top, m_workspace.bottom, m_cellSize);
    if (columns * rows > kMaxElevationGridNodes) {
        Ui().Message(kGridTooLargeMessage, MsgIcon::Error);
        return false;
    }
    m_columns = static_cast<int>(columns);
    m_rows = static_cast<int>(rows);
    return true;
}

BOOL CGrid::CollectSamples()
{
    if (!SizeGrid())
        return FALSE;
    // An ID of 0 is no label: such lines and points tell no height.
    int64_t vertexCount = 0, pointCount = 0;
    if (m_lines)
        for (const CChain *c : *m_lines)
            if (c->m_id != 0.0f)
                vertexCount += c->GetCount();
    if (m_points)
        for (const PtItem *p : *m_points)
            if (p->id != 0.0f)
                pointCount++;
    if (vertexCount + pointCount > INT_MAX)
        return FALSE;

    int64_t n = static_cast<int64_t>(std::sqrt(static_cast<double>(vertexCount / m_samplesPerBucket)));
    n = std::max<int64_t>(n, 1);
    m_bucketsPerSide = static_cast<int>(n);
    try {
        m_samples.assign(static_cast<size_t>(vertexCount + pointCount), ElevationSample());
        m_buckets.assign(static_cast<size_t>(n * n), SampleBucket());
        m_values.assign(static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows), 0.0f);
    } catch (const std::bad_alloc &) {
        return FALSE;
    }

    const RECT &ws = m_workspace;
    const int64_t width = int64_t(ws.right) - ws.left, height = int64_t(ws.bottom) - ws.top;
    const int64_t tw = width / n, th = height / n;
    // The last buckets reach one cell size beyond the workspace, and at
    // least past the outermost nodes (a cell size of 1 puts them there).
    const int64_t farRight = std::max(int64_t(ws.right) + m_cellSize, ws.left + int64_t(m_columns - 1) * m_cellSize + 1);
    const int64_t farBottom = std::max(int64_t(ws.bottom) + m_cellSize, ws.top + int64_t(m_rows - 1) * m_cellSize + 1);
    for (int64_t i = 0; i < n; i++)
        for (int64_t j = 0; j < n; j++) {
            RECT &r = m_buckets[static_cast<size_t>(i * n + j)].rect;
            r.left = static_cast<LONG>(ws.left + j * tw);
            r.right = static_cast<LONG>(j == n - 1 ? farRight : ws.left + (j + 1) * tw);
            r.top = static_cast<LONG>(ws.top + i * th);
            r.bottom = static_cast<LONG>(i == n - 1 ? farBottom : ws.top + (i + 1) * th);
        }

    // The bucket a sample falls into, -1 for none. The buckets are a
    // regular tiling, so the first holder in index order is found by
    // arithmetic; the result is what a scan in index order would give.
    auto bucketOf = [&](int x, int y) -> int64_t {
        const int64_t dx = int64_t(x) - ws.left, dy = int64_t(y) - ws.top;
        if (dx < 0 || dy < 0)
            return -1;
        int64_t j = tw > 0 ? std::min(dx / tw, n - 1) : n - 1;
        int64_t i = th > 0 ? std::min(dy / th, n - 1) : n - 1;
        const RECT &r = m_buckets[static_cast<size_t>(i * n + j)].rect;
        if (x < r.left || x >= r.right || y < r.top || y >= r.bottom)
            return -1;
        return i * n + j;
    };
    // Samples in collection order: every line's vertices, then the points.
    auto forEachSample = [&](auto &&visit) {
        if (m_lines)
            for (const CChain *c : *m_lines)
                if (c->m_id != 0.0f)
                    for (const CPointf &p : c->Points())
                        visit(RoundToInt(p.x), RoundToInt(p.y), c->m_id);
        if (m_points)
            for (const PtItem *p : *m_points)
                if (p->id != 0.0f)
                    visit(TruncToInt(p->x), TruncToInt(p->y), p->id);
    };

    forEachSample([&](int x, int y, float) {
        const int64_t b = bucketOf(x, y);
        if (b >= 0)
            m_buckets[static_cast<size_t>(b)].count++;
    });
    int first = 0;
    for (SampleBucket &b : m_buckets) {
        b.first = first;
        first += b.count;
        b.count = 0;
    }
    forEachSample([&](int x, int y, float z) {
        const int64_t b = bucketOf(x, y);
        if (b < 0)
            return;
        SampleBucket &bucket = m_buckets[static_cast<size_t>(b)];
        ElevationSample &s = m_samples[static_cast<size_t>(bucket.first + bucket.count++)];
        s.x = static_cast<int>(int64_t(x) - ws.left);
        s.y = static_cast<int>(int64_t(y) - ws.top);
        s.z = z;
    });
    // Samples outside every bucket were dropped: only the stored ones count.
    m_samples.resize(static_cast<size_t>(first));
    if (m_samples.empty()) {
        // Without a sample no node would have a value.
        Ui().Message(kNoSamplesMessage, MsgIcon::Error);
        return FALSE;
    }
    return TRUE;
}

float CGrid::NodeValue(const int chosen[4], int x, int y) const
{
    for (int q = 0; q < 4; q++) {
        if (chosen[q] < 0)
            continue;
        const ElevationSample &s = m_samples[static_cast<size_t>(chosen[q])];
        if (s.x == x && s.y == y)
            return s.z;
    }
    float sumW = 0.0f, sumWZ = 0.0f;
    float low = 0.0f, high = 0.0f;
    bool first = true;
    for (int q = 0; q < 4; q++) {
        if (chosen[q] < 0)
            continue;
        const ElevationSample &s = m_samples[static_cast<size_t>(chosen[q])];
        const int64_t dx = int64_t(s.x) - x, dy = int64_t(s.y) - y;
        const float w = 1.0f / static_cast<float>(dx * dx + dy * dy);
        sumW += w;
        sumWZ += w * s.z;
        low = first ? s.z : std::min(low, s.z);
        high = first ? s.z : std::max(high, s.z);
        first = false;
    }
    // A mean lies between its samples: single precision's rounding must
    // not put a node below the lowest contour (a DEM truncates 399.99997
    // to 399).
    return std::clamp(sumWZ / sumW, low, high);
}

void CGrid::MarkBracketedNodes()
{
    // The labelled lines' crossings of every row and every column of nodes:
    // the westmost and eastmost crossing of each row, the northmost and
    // southmost of each column. A node between two crossings of its row or
    // of its column lies between contours; a vertex on the row counts for
    // both of its segments, which changes no extreme.
    m_rowCross.assign(static_cast<size_t>(m_rows), {HUGE_VAL, -HUGE_VAL});
    m_columnCross.assign(static_cast<size_t>(m_columns), {HUGE_VAL, -HUGE_VAL});
    m_hasLineSamples = false;
    if (!m_lines)
        return;
    const double step = m_cellSize, left = m_workspace.left, top = m_workspace.top;
    // The segment (a0, b0)-(a1, b1) at the nodes n * step along a, where
    // it lies on b.
    auto cross = [](std::vector<std::pair<double, double>> &extremes, double a0, double a1, double b0, double b1,
                    double step) {
        // Clamped in double: a position far off the grid (or not a number)
        // reaches no node.
        const double low = std::max(0.0, std::ceil(std::min(a0, a1) / step));
        const double high = std::min(double(extremes.size()) - 1.0, std::floor(std::max(a0, a1) / step));
        if (!(low <= high))
            return;
        for (int64_t n = static_cast<int64_t>(low); n <= static_cast<int64_t>(high); n++) {
            auto &e = extremes[static_cast<size_t>(n)];
            if (a0 == a1) {
                e.first = std::min({e.first, b0, b1});
                e.second = std::max({e.second, b0, b1});
                continue;
            }
            const double b = b0 + (b1 - b0) * (double(n) * step - a0) / (a1 - a0);
            e.first = std::min(e.first, b);
            e.second = std::max(e.second, b);
        }
    };
    for (const CChain *c : *m_lines) {
        if (c->m_id == 0.0f || c->GetCount() == 0)
            continue;
        m_hasLineSamples = true;
        const std::vector<CPointf> &pts = c->Points();
        for (size_t i = 0; i < pts.size(); i++) {
            const CPointf &p = pts[i], &q = pts[i + 1 < pts.size() ? i + 1 : i];
            const double x0 = p.x - left, y0 = p.y - top, x1 = q.x - left, y1 = q.y - top;
            cross(m_rowCross, y0, y1, x0, x1, step);
            cross(m_columnCross, x0, x1, y0, y1, step);
        }
    }
    // A spot height beside contours is a contour of one point: it counts
    // for the rows and columns of nodes within half a cell of it.
    if (m_hasLineSamples && m_points)
        for (const PtItem *p : *m_points) {
            if (p->id == 0.0f)
                continue;
            const double x = p->x - left, y = p->y - top;
            cross(m_rowCross, y - step / 2, y + step / 2, x, x, step);
            cross(m_columnCross, x - step / 2, x + step / 2, y, y, step);
        }
}

bool CGrid::Bracketed(int r, int c) const
{
    const double X = double(c) * m_cellSize, Y = double(r) * m_cellSize;
    const auto &row = m_rowCross[static_cast<size_t>(r)];
    const auto &column = m_columnCross[static_cast<size_t>(c)];
    return (row.first <= X && X <= row.second) || (column.first <= Y && Y <= column.second);
}

BOOL CGrid::Interpolate()
{
    if (m_samples.empty())
        return FALSE;
    m_informed = 0;
    MarkBracketedNodes();
    CZelProgress progress;
    progress.SetRange(0, m_rows);
    progress.SetStep(1);
    const int64_t start = std::max(int64_t(m_workspace.right) - m_workspace.left,
                                   int64_t(m_workspace.bottom) - m_workspace.top);
    for (int r = 0; r < m_rows; r++) {
        progress.StepIt();
        if (progress.Cancelled())
            return FALSE;
        for (int c = 0; c < m_columns; c++) {
            const int64_t X = int64_t(c) * m_cellSize, Y = int64_t(r) * m_cellSize;
            float v = kNoElevation;
            // Contours tell the heights between them: a node that no two
            // crossings of its row or column bracket lies beyond the
            // outermost contour (or between a contour and the sheet's
            // edge), where nothing tells its height.
            if (m_hasLineSamples && !Bracketed(r, c)) {
                m_values[static_cast<size_t>(r) * m_columns + c] = v;
                continue;
            }
            int chosen[4] = {-1, -1, -1, -1};
            int64_t best[4] = {start, start, start, start};
            bool closed[4] = {false, false, false, false};
            int open = 4;
            for (size_t k = 0; k < m_samples.size() && open > 0; k++) {
                const ElevationSample &s = m_samples[k];
                const int q = s.x > X ? (s.y > Y ? 0 : 1) : (s.y > Y ? 2 : 3);
                if (closed[q])
                    continue;
                const int64_t d = std::max(std::llabs(s.x - X), std::llabs(s.y - Y));
                if (d < best[q] || d <= m_cellSize) {
                    chosen[q] = static_cast<int>(k);
                    best[q] = d;
                    if (d <= m_cellSize) {
                        closed[q] = true;
                        open--;
                    }
                }
            }
            // Spot heights alone: a node has a height when one lies within
            // a cell of it, or it lies between heights of opposite
            // quadrants.
            const bool nearOne = closed[0] || closed[1] || closed[2] || closed[3];
            const bool between = (chosen[0] >= 0 && chosen[3] >= 0) || (chosen[1] >= 0 && chosen[2] >= 0);
            const bool any = chosen[0] >= 0 || chosen[1] >= 0 || chosen[2] >= 0 || chosen[3] >= 0;
            if (any && (m_hasLineSamples || nearOne || between)) {
                v = NodeValue(chosen, static_cast<int>(X), static_cast<int>(Y));
                m_maximum = std::max(m_maximum, v);
                m_minimum = std::min(m_minimum, v);
                m_informed++;
            }
            m_values[static_cast<size_t>(r) * m_columns + c] = v;
        }
    }
    if (m_informed == 0) {
        Ui().Message(kNoNodeMessage, MsgIcon::Error);
        return FALSE;
    }
    return TRUE;
}

struct CGrid::DemFrame {
    DemReferenceSystem system;
    bool placed = false;
    Placement p;
    double scale = 1.0;
    double cornerX[4] = {0, 0, 0, 0}, cornerY[4] = {0, 0, 0, 0};
    double resolution = 0.0, yResolution = 0.0;
    double firstY = 0.0; // the profiles' southern node
};

CGrid::DemFrame CGrid::DemFrameOf(const DemHeader &h) const
{
    DemFrame f;
    // Record A names the document's coordinate system where it can. A
    // georeferenced grid in a system it cannot name keeps its map
    // coordinates under the unknown system -9999 and datum -9, which readers
    // place without naming a system; a grid in image pixels keeps the codes
    // it always had.
    DemReferenceSystem &system = f.system;
    system.groundUnits = 1;
    system.datum = 4;
    const bool named = CoordSysDemReference(m_coordSys, &system);
    // A georeferenced grid lies where its lines are: its corners, cell size
    // and profiles in map units (arc-seconds for longitude and latitude).
    // Map coordinates need more digits than the header's floats hold.
    f.resolution = h.resolution;
    f.yResolution = h.resolution;
    std::copy(h.cornerX, h.cornerX + 4, f.cornerX);
    std::copy(h.cornerY, h.cornerY + 4, f.cornerY);
    Placement &p = f.p;
    f.placed = m_mapping.IsMapped() && Place(&p);
    if (!f.placed) {
        system = DemReferenceSystem();
        system.groundUnits = 1;
        system.datum = 4;
    } else if (!named) {
        system.system = -9999;
        system.zone = 0;
        system.datum = -9;
        system.scale = 1.0;
    }
    const double scale = f.scale = system.scale;
    if (f.placed) {
        const double xs[4] = {p.west, p.east, p.west, p.east}, ys[4] = {p.north, p.north, p.south, p.south};
        for (int i = 0; i < 4; i++) {
            f.cornerX[i] = xs[i] * scale;
            f.cornerY[i] = ys[i] * scale;
        }
        f.resolution = p.cellX * scale;
        f.yResolution = p.cellY * scale;
        f.firstY = p.south * scale;
    }
    // Readers of projected DEMs put the nodes on multiples of the y
    // resolution (as written, to its six digits), the rows counted between
    // the corners rounded outwards to that lattice. The profiles start on
    // the lattice row nearest the grid's top row less the rows between,
    // which moves the grid by less than half a cell north or south, as any
    // such reader would; the corners go a quarter cell inside the outer
    // lattice rows, so that the count is the grid's whatever the rounding.
    const double written = StrToDoubleC(FormatC("%12.5E", f.yResolution).c_str(), nullptr);
    if (f.placed && system.system != 0 && m_rows > 1 && written > 0) {
        const double top = std::round(p.north * scale / written);
        for (int i : {0, 1})
            f.cornerY[i] = (top - 0.25) * written;
        for (int i : {2, 3})
            f.cornerY[i] = (top - (m_rows - 1) + 0.25) * written;
        f.firstY = (top - (m_rows - 1)) * written;
    }
    return f;
}

void CGrid::PutDemRecordA(std::string &out, const DemHeader &h, const DemFrame &f) const
{
    const DemReferenceSystem &system = f.system;
    // A name longer than its field is cut to the field.
    std::string name = h.quadName.substr(0, 144);
    name.resize(144, ' ');
    out += name;
    PutInt(out, "%6d", 3);
    PutInt(out, "%6d", 1);
    PutInt(out, "%6d", system.system);
    PutInt(out, "%6d", system.zone);
    for (int i = 0; i < 15; i++)
        Put(out, "%24.14E", 0.0);
    PutInt(out, "%6d", system.groundUnits);
    PutInt(out, "%6d", 1);
    PutInt(out, "%6d", 4);
    for (int corner : {0, 1, 3, 2}) {
        Put(out, "%24.14E", f.cornerX[corner]);
        Put(out, "%24.14E", f.cornerY[corner]);
    }
    Put(out, "%24.14E", m_minimum);
    Put(out, "%24.14E", m_maximum);
    Put(out, "%24.14E", 0.0);
    PutInt(out, "%6d", 0);
    Put(out, "%12.5E", f.resolution);
    Put(out, "%12.5E", f.yResolution);
    // Elevations are whole units: a z resolution of 1 keeps readers from
    // scaling them.
    Put(out, "%12.5E", 1.0);
    PutInt(out, "%6d", 1);
    PutInt(out, "%6d", m_columns);
    PutInt(out, "%5d", 1);
    out += '0';
    PutInt(out, "%5d", 1);
    out += '0';
    const int year = CurrentYear();
    PutInt(out, "%4d", year);
    PutInt(out, "%4d", year);
    out += "I2";
    // Nodes no sample informs are voids (-32767), flagged with their share.
    const int64_t nodes = int64_t(m_columns) * m_rows, voids = nodes - m_informed;
    PutInt(out, "%2d", voids > 0 ? 2 : 0);
    PutInt(out, "%2d", 1);
    PutInt(out, "%2d", system.datum);
    PutInt(out, "%4d", 1);
    PutInt(out, "%4d", voids > 0 ? static_cast<int>(std::max<int64_t>(1, (100 * voids + nodes / 2) / nodes)) : 0);
    for (int i = 0; i < 4; i++)
        PutInt(out, "%2d", 1);
    Put(out, "%7.1E", 0.0);
    out.append(109, ' ');
}

// Records B: one profile per column, south to north, in 1024-byte blocks
// of which the last 4 bytes are blanks.
bool CGrid::PutDemProfiles(std::string &out, const DemFrame &f) const
{
    for (int j = 0; j < m_columns; j++) {
        const size_t start = out.size();
        PutInt(out, "%6d", 1);
        PutInt(out, "%6d", j + 1);
        PutInt(out, "%6d", m_rows);
        PutInt(out, "%6d", 1);
        // Readers place a profile by the x and y of its first (southern)
        // node.
        Put(out, "%24.14E", f.placed ? (f.p.west + j * f.p.cellX) * f.scale : 0.0);
        Put(out, "%24.14E", f.placed ? f.firstY : std::min(f.cornerY[2], f.cornerY[0]));
        for (int i = 0; i < 3; i++)
            Put(out, "%24.14E", 0.0);
        for (int k = 0; k < m_rows; k++) {
            const float node = m_values[static_cast<size_t>(m_rows - 1 - k) * m_columns + j];
            const double v = IsNoElevation(node) ? kDemVoid : std::trunc(node);
            // A wider number would shift every later field of the file.
            if (!(v >= -99999.0 && v <= 999999.0)) {
                Ui().Message(kElevationTooWideMessage, MsgIcon::Error);
                return false;
            }
            PutInt(out, "%6d", static_cast<int>(v));
            if ((out.size() - start) % 1024 == 1020)
                out.append(4, ' ');
        }
        const size_t used = (out.size() - start) % 1024;
        if (used != 0) {
            out.append(1020 - used, ' ');
            out.append(4, ' ');
        }
    }
    return true;
}

bool CGrid::FormatDem(std::string &out) const
{
    const DemHeader h = m_header ? *m_header : DefaultDemHeader(m_workspace, m_cellSize);
    const DemFrame frame = DemFrameOf(h);
    out.clear();
    PutDemRecordA(out, h, frame);
    return PutDemProfiles(out, frame);
}

void CGrid::PlaceBy(const CExportMapping &mapping, const std::string &coordSys)
{
    m_mapping = mapping;
    m_coordSys = mapping.IsMapped() ? coordSys : std::string();
}

bool CGrid::Place(Placement *out) const
{
    // The nodes run from the workspace's top left corner, a cell size apart.
    const LONG right = static_cast<LONG>(m_workspace.left + int64_t(m_columns - 1) * m_cellSize);
    const LONG bottom = static_cast<LONG>(m_workspace.top + int64_t(m_rows - 1) * m_cellSize);
    Placement p;
    if (!m_mapping.MapRectExtents(RECT{m_workspace.left, m_workspace.top, right, bottom}, &p.west, &p.south, &p.east,
                                  &p.north))
        return false;
    double x0, y0, x1, y1;
    if (!m_mapping.MapPixel(m_workspace.left, m_workspace.top, &x0, &y0) ||
        !m_mapping.MapPixel(m_workspace.left + m_cellSize, m_workspace.top + m_cellSize, &x1, &y1))
        return false;
    p.cellX = m_columns > 1 ? (p.east - p.west) / (m_columns - 1) : std::fabs(x1 - x0);
    p.cellY = m_rows > 1 ? (p.north - p.south) / (m_rows - 1) : std::fabs(y1 - y0);
    *out = p;
    return true;
}

std::string CGrid::FormatAsciiGrid() const
{
    // Each node is the centre of its cell: the lower left corner lies half
    // a cell beyond the outermost nodes.
    Placement p;
    Place(&p);
    // Positions resolved to a billionth of a cell: a longitude/latitude
    // cell of a few ten-thousandths of a degree keeps its digits, and the
    // far edge lies where the nodes end however many cells there are.
    const double resolution = std::min(p.cellX, p.cellY) * 1e-9;
    auto number = [&](double v) { return FormatResolved(v, resolution, 3); };
    // Cells that are not square (longitude and latitude degrees of a map
    // drawn true to scale) get their width and height, which GIS programs
    // read beside the one cell size; one size serves as long as it puts the
    // far corner within a hundredth of a cell of where it lies.
    const double spread = std::fabs(p.cellX - p.cellY) * std::max(m_columns, m_rows);
    const bool square = spread <= 0.01 * std::min(p.cellX, p.cellY);
    const double cellX = square ? (p.cellX + p.cellY) / 2 : p.cellX;
    const double cellY = square ? cellX : p.cellY;
    std::string out;
    out += FormatC("ncols         %d\n", m_columns);
    out += FormatC("nrows         %d\n", m_rows);
    out += "xllcorner     " + number(p.west - cellX / 2) + "\n";
    out += "yllcorner     " + number(p.south - cellY / 2) + "\n";
    if (square) {
        out += "cellsize      " + number(cellX) + "\n";
    } else {
        out += "dx            " + number(cellX) + "\n";
        out += "dy            " + number(cellY) + "\n";
    }
    out += FormatC("NODATA_value  %.0f\n", kAsciiGridNodata);
    for (int r = 0; r < m_rows; r++) {
        for (int c = 0; c < m_columns; c++) {
            const float v = m_values[static_cast<size_t>(r) * m_columns + c];
            out += IsNoElevation(v) ? FormatC("%.0f ", kAsciiGridNodata) : FormatC("%.3f ", static_cast<double>(v));
        }
        out += '\n';
    }
    return out;
}

BOOL CGrid::WriteDemFile()
{
    Placement unused;
    if (m_path.empty() || !CollectSamples() || !Interpolate() || !Place(&unused))
        return FALSE;
    std::string bytes;
    if (!FormatDem(bytes))
        return FALSE;
    // No line breaks: the records are fixed-width blocks.
    ForgetFileError();
    if (!WriteFileSafely(m_path, bytes.data(), bytes.size())) {
        Ui().Message(WriteFailureMessage(kCannotCreateMessage), MsgIcon::Error);
        return FALSE;
    }
    return TRUE;
}

BOOL CGrid::WriteAsciiGridFile()
{
    Placement unused;
    if (m_path.empty() || !CollectSamples() || !Interpolate() || !Place(&unused))
        return FALSE;
    // GIS programs read a grid's coordinate system from the .prj beside
    // it: the two are replaced together.
    ForgetFileError();
    SafeFileSet set;
    TextFileWriter file(set.Add(m_path));
    StageProjectionBeside(set, m_path, CoordSysEsriWkt(m_coordSys));
    if (file.IsOpen())
        file.Write(FormatAsciiGrid());
    if (!set.IsOpen() || !file.Close() || !set.Commit()) {
        Ui().Message(WriteFailureMessage(kCannotCreateMessage), MsgIcon::Error);
        return FALSE;
    }
    return TRUE;
}
