// CAVFile: what the export and the import of a shapefile set share (paths,
// byte order, the mapping of one coordinate) and the export.
#include "formats/Shapefile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <unistd.h>

#include "formats/DbfLibrary.h"
#include "formats/ListProgress.h"
#include "formats/ProjectionFile.h"
#include "georef/ControlPt.h"
#include "georef/Triangle.h"
#include "platform/SafeFile.h"
#include "platform/TextFile.h"
#include "vector/ChainList.h"
#include "vector/Note.h"
#include "vectorize/PolyChainList.h"
#include "vectorize/PolygonClipper.h"

namespace {

constexpr double kNoZMin = 9999999999999.0;
constexpr double kNoZMax = -9999999999999.0;
constexpr int kIdWidth = 16;
constexpr int kColumnWidth = 30;
constexpr int kNoteTextWidth = 50;
// The widest field a dBASE III table holds.
constexpr int kMaxFieldWidth = 254;

bool HasExtension(const std::string &path, size_t *dot)
{
    const size_t slash = path.find_last_of("/\\");
    *dot = path.rfind('.');
    return *dot != std::string::npos && (slash == std::string::npos || *dot > slash);
}

// At most max bytes of a UTF-8 text, never ending inside a character.
std::string CutText(const std::string &text, size_t max)
{
    if (text.size() <= max)
        return text;
    size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        end--;
    return text.substr(0, end);
}

// The table engine writes the table through its own stream; its writes and
// its close report here, so that a table cut short (a full disk) fails the
// set instead of being put in place.
thread_local bool t_tableWriteFailed = false;
thread_local int t_tableErrno = 0;

void TableWriteFailed()
{
    if (!t_tableWriteFailed)
        t_tableErrno = errno ? errno : EIO;
    t_tableWriteFailed = true;
}

SAOffset (*g_engineWrite)(void *, SAOffset, SAOffset, SAFile) = nullptr;
int (*g_engineFlush)(SAFile) = nullptr;
int (*g_engineClose)(SAFile) = nullptr;

const SAHooks &TableHooks()
{
    static const SAHooks hooks = [] {
        SAHooks h{};
        Dbf().SASetupDefaultHooks(&h);
        g_engineWrite = h.FWrite;
        g_engineFlush = h.FFlush;
        g_engineClose = h.FClose;
        h.FWrite = [](void *p, SAOffset size, SAOffset count, SAFile file) {
            const SAOffset done = g_engineWrite(p, size, count, file);
            if (done != count)
                TableWriteFailed();
            return done;
        };
        h.FFlush = [](SAFile file) {
            const int result = g_engineFlush(file);
            if (result != 0)
                TableWriteFailed();
            return result;
        };
        h.FClose = [](SAFile file) {
            const int result = g_engineClose(file);
            if (result != 0)
                TableWriteFailed();
            return result;
        };
        return h;
    }();
    return hooks;
}

// The attribute table, written by the table engine into its member of the
// set: the staged file, whose name ends in ".dbf" as the engine wants it.
class TempTable {
public:
    explicit TempTable(const SafeFileWriter &staged, const std::string &path) : m_path(path)
    {
        // No code page for the engine to write: the set writes the file
        // naming the encoding itself, so that it is replaced with the rest.
        t_tableWriteFailed = false;
        if (staged.IsOpen() && Dbf().DBFCreateLL) {
            SAHooks hooks = TableHooks();
            m_handle = Dbf().DBFCreateLL(staged.TempPath().c_str(), nullptr, &hooks);
        }
    }
    ~TempTable() { Close(); }
    TempTable(const TempTable &) = delete;
    TempTable &operator=(const TempTable &) = delete;

    DBFHandle Handle() const { return m_handle; }
    // Writes the table out; false when any of it did not reach the file.
    bool Close()
    {
        if (m_handle)
            Dbf().DBFClose(m_handle);
        m_handle = nullptr;
        if (t_tableWriteFailed)
            NoteFileError(m_path, t_tableErrno);
        return !t_tableWriteFailed;
    }

private:
    std::string m_path;
    DBFHandle m_handle = nullptr;
};

// The ID in a numeric field; a value the field cannot hold is left empty
// (null) rather than cut to a different number.
void WriteNumber(DBFHandle table, int record, int field, double value, int decimals)
{
    if (field < 0)
        return;
    if (!std::isfinite(value) || FormatC("%.*f", decimals, value).size() > static_cast<size_t>(kIdWidth)) {
        Dbf().DBFWriteNULLAttribute(table, record, field);
        return;
    }
    Dbf().DBFWriteDoubleAttribute(table, record, field, value);
}

// The signed area of a ring in map coordinates (y up): negative when it
// runs clockwise.
double SignedArea(const double *xy, size_t n)
{
    double sum = 0.0;
    for (size_t i = 0; i + 1 < n; i++)
        sum += xy[2 * i] * xy[2 * i + 3] - xy[2 * i + 2] * xy[2 * i + 1];
    return sum / 2.0;
}

double SignedArea(const std::vector<double> &xy)
{
    return SignedArea(xy.data(), xy.size() / 2);
}

void ReverseRing(std::vector<double> &xy)
{
    const size_t n = xy.size() / 2;
    for (size_t i = 0; i < n / 2; i++) {
        std::swap(xy[2 * i], xy[2 * (n - 1 - i)]);
        std::swap(xy[2 * i + 1], xy[2 * (n - 1 - i) + 1]);
    }
}

// The closed ring with a vertex added wherever one of its vertices lies on
// one of its segments (a simplified outline touching itself), so that the
// touch is a vertex passed twice.
std::vector<double> WithTouchingVertices(const std::vector<double> &xy)
{
    const size_t n = xy.size() / 2;
    std::vector<std::vector<size_t>> onSegment(n);
    for (size_t j = 0; j + 1 < n; j++) {
        const double x0 = xy[2 * j], y0 = xy[2 * j + 1], x1 = xy[2 * j + 2], y1 = xy[2 * j + 3];
        const double left = std::min(x0, x1), right = std::max(x0, x1);
        const double top = std::min(y0, y1), bottom = std::max(y0, y1);
        for (size_t i = 0; i + 1 < n; i++) {
            const double x = xy[2 * i], y = xy[2 * i + 1];
            if (x < left || x > right || y < top || y > bottom || (x == x0 && y == y0) || (x == x1 && y == y1))
                continue;
            if ((x1 - x0) * (y - y0) - (y1 - y0) * (x - x0) == 0.0)
                onSegment[j].push_back(i);
        }
    }
    std::vector<double> out;
    out.reserve(xy.size());
    for (size_t j = 0; j < n; j++) {
        out.push_back(xy[2 * j]);
        out.push_back(xy[2 * j + 1]);
        if (onSegment[j].empty())
            continue;
        // The touching vertices in their order along the segment.
        const double x0 = xy[2 * j], y0 = xy[2 * j + 1];
        std::vector<size_t> &at = onSegment[j];
        std::sort(at.begin(), at.end(), [&](size_t a, size_t b) {
            return std::fabs(xy[2 * a] - x0) + std::fabs(xy[2 * a + 1] - y0) <
                   std::fabs(xy[2 * b] - x0) + std::fabs(xy[2 * b + 1] - y0);
        });
        for (size_t i : at) {
            if (out[out.size() - 2] == xy[2 * i] && out[out.size() - 1] == xy[2 * i + 1])
                continue;
            out.push_back(xy[2 * i]);
            out.push_back(xy[2 * i + 1]);
        }
    }
    return out;
}

// A closed ring that passes a vertex twice (pixel outlines touching
// themselves at a corner) cut into loops that each pass every vertex once;
// loops of no area (collapsed specks, spikes) are left out.
std::vector<std::vector<double>> SimpleLoops(std::vector<double> xy)
{
    std::vector<std::vector<double>> loops;
    if (xy.size() >= 2 && (xy[0] != xy[xy.size() - 2] || xy[1] != xy[xy.size() - 1])) {
        xy.push_back(xy[0]);
        xy.push_back(xy[1]);
    }
    if (xy.size() < 8)
        return loops;
    xy = WithTouchingVertices(xy);
    const size_t n = xy.size() / 2;
    std::vector<double> path;
    std::map<std::pair<double, double>, size_t> at; // vertex -> its place on the path
    auto take = [&loops](std::vector<double> loop) {
        if (loop.size() >= 8 && SignedArea(loop) != 0.0)
            loops.push_back(std::move(loop));
    };
    for (size_t i = 0; i < n; i++) {
        const std::pair<double, double> v{xy[2 * i], xy[2 * i + 1]};
        auto found = at.find(v);
        if (found == at.end()) {
            at.emplace(v, path.size() / 2);
            path.push_back(v.first);
            path.push_back(v.second);
            continue;
        }
        // Back at a vertex of the path: what lies between is a loop.
        const size_t from = found->second;
        std::vector<double> loop(path.begin() + static_cast<std::ptrdiff_t>(2 * from), path.end());
        loop.push_back(v.first);
        loop.push_back(v.second);
        for (size_t k = from + 1; k < path.size() / 2; k++)
            at.erase({path[2 * k], path[2 * k + 1]});
        path.resize(2 * (from + 1));
        take(std::move(loop));
    }
    return loops;
}

// The sign of the turn a -> b -> c: 1 left, -1 right, 0 straight on.
int Turn(const double *a, const double *b, const double *c)
{
    const double t = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
    return (t > 0) - (t < 0);
}

// Where p lies along the straight segment a-b: its coordinate along the
// segment's longer axis.
double Along(const double *a, const double *b, const double *p)
{
    return std::fabs(b[0] - a[0]) >= std::fabs(b[1] - a[1]) ? p[0] : p[1];
}

// Whether the segments a-b and c-d cross, or run along each other for some
// length; meeting at a point that is an end of either is no crossing.
bool SegmentsCross(const double *a, const double *b, const double *c, const double *d)
{
    const int t1 = Turn(a, b, c), t2 = Turn(a, b, d), t3 = Turn(c, d, a), t4 = Turn(c, d, b);
    if (t1 * t2 < 0 && t3 * t4 < 0)
        return true;
    if (t1 != 0 || t2 != 0)
        return false;
    // On one line: an overlap of some length.
    const double a0 = Along(a, b, a), a1 = Along(a, b, b), c0 = Along(a, b, c), c1 = Along(a, b, d);
    return std::min(std::max(a0, a1), std::max(c0, c1)) > std::max(std::min(a0, a1), std::min(c0, c1));
}

// The closed rings (each from its start to the next one's, its last vertex
// its first) that cross one another or themselves, or run along each other
// or back along themselves, marked 1; touching at a vertex is no crossing,
// passing through one another at a shared vertex is. Whether any ring was
// marked.
bool CrossingRings(const std::vector<int32_t> &starts, const std::vector<double> &xy, std::vector<char> &crossing)
{
    crossing.assign(starts.size(), 0);
    bool any = false;
    struct Edge {
        double left, right;
        size_t from; // the vertex it starts at
        size_t ring;
    };
    std::vector<Edge> edges;
    const size_t n = xy.size() / 2;
    for (size_t r = 0; r < starts.size(); r++) {
        const size_t end = r + 1 < starts.size() ? static_cast<size_t>(starts[r + 1]) : n;
        for (size_t v = static_cast<size_t>(starts[r]); v + 1 < end; v++)
            edges.push_back(Edge{std::min(xy[2 * v], xy[2 * v + 2]), std::max(xy[2 * v], xy[2 * v + 2]), v, r});
    }
    std::sort(edges.begin(), edges.end(), [](const Edge &p, const Edge &q) { return p.left < q.left; });
    for (size_t i = 0; i < edges.size(); i++) {
        const double *a = &xy[2 * edges[i].from], *b = a + 2;
        for (size_t j = i + 1; j < edges.size() && edges[j].left <= edges[i].right; j++) {
            const double *c = &xy[2 * edges[j].from], *d = c + 2;
            if (std::max(a[1], b[1]) < std::min(c[1], d[1]) || std::max(c[1], d[1]) < std::min(a[1], b[1]))
                continue;
            if (edges[i].ring == edges[j].ring) {
                // Neighbours on a ring share a vertex: they cross only by turning back along each other.
                const size_t first = static_cast<size_t>(starts[edges[i].ring]);
                const size_t last = (edges[i].ring + 1 < starts.size() ? static_cast<size_t>(starts[edges[i].ring + 1])
                                                                        : n) - 2; // the ring's last edge
                const size_t p = std::min(edges[i].from, edges[j].from), q = std::max(edges[i].from, edges[j].from);
                if (q == p + 1 || (p == first && q == last)) {
                    const double *shared = q == p + 1 ? &xy[2 * q] : &xy[2 * first];
                    const double *u = q == p + 1 ? &xy[2 * p] : &xy[2 * first + 2];
                    const double *w = q == p + 1 ? &xy[2 * q + 2] : &xy[2 * last];
                    if (Turn(u, shared, w) == 0 && (u[0] - shared[0]) * (w[0] - shared[0]) +
                                                           (u[1] - shared[1]) * (w[1] - shared[1]) > 0) {
                        crossing[edges[i].ring] = 1;
                        any = true;
                    }
                    continue;
                }
            }
            if (SegmentsCross(a, b, c, d)) {
                crossing[edges[i].ring] = crossing[edges[j].ring] = 1;
                any = true;
            }
        }
    }
    // The rings through each vertex: two rings that pass one vertex cross
    // there when their edges about it take turns.
    struct Pass {
        std::pair<double, double> p;
        size_t ring, vertex;
        bool operator<(const Pass &o) const { return p != o.p ? p < o.p : ring < o.ring; }
    };
    std::vector<Pass> at;
    for (size_t r = 0; r < starts.size(); r++) {
        const size_t end = r + 1 < starts.size() ? static_cast<size_t>(starts[r + 1]) : n;
        for (size_t v = static_cast<size_t>(starts[r]); v + 1 < end; v++)
            at.push_back({{xy[2 * v], xy[2 * v + 1]}, r, v});
    }
    std::sort(at.begin(), at.end());
    // The directions of the edges leaving a pass's vertex, back and on.
    auto turns = [&](const Pass &pass, double angles[2]) {
        const size_t first = static_cast<size_t>(starts[pass.ring]);
        const size_t end = pass.ring + 1 < starts.size() ? static_cast<size_t>(starts[pass.ring + 1]) : n;
        const size_t before = pass.vertex == first ? end - 2 : pass.vertex - 1, after = pass.vertex + 1;
        for (int k = 0; k < 2; k++) {
            const size_t o = k ? after : before;
            angles[k] = std::atan2(xy[2 * o + 1] - pass.p.second, xy[2 * o] - pass.p.first);
        }
    };
    for (size_t i = 0; i < at.size();) {
        size_t j = i;
        while (j < at.size() && at[j].p == at[i].p)
            j++;
        for (size_t p = i; p < j; p++)
            for (size_t q = p + 1; q < j; q++) {
                const size_t a = at[p].ring, b = at[q].ring;
                if (a == b)
                    continue;
                double pa[2], pb[2];
                turns(at[p], pa);
                turns(at[q], pb);
                // b's two edges on either side of a's: they cross.
                auto between = [&](double t) {
                    const double lo = std::min(pa[0], pa[1]), hi = std::max(pa[0], pa[1]);
                    return t > lo && t < hi;
                };
                if (between(pb[0]) != between(pb[1]) && pb[0] != pa[0] && pb[0] != pa[1] && pb[1] != pa[0] &&
                    pb[1] != pa[1]) {
                    crossing[a] = crossing[b] = 1;
                    any = true;
                }
            }
        i = j;
    }
    return any;
}

// Whether p lies inside the closed ring (its even-odd inside).
bool InsideRing(const double *p, const double *ring, size_t count)
{
    bool inside = false;
    for (size_t v = 0; v + 1 < count; v++) {
        const double *a = ring + 2 * v, *b = a + 2;
        if ((a[1] > p[1]) != (b[1] > p[1]) && p[0] < a[0] + (p[1] - a[1]) * (b[0] - a[0]) / (b[1] - a[1]))
            inside = !inside;
    }
    return inside;
}

// Rings of more vertices than this in all are neither mended nor spliced:
// the clipper's time and the loops' search grow faster than their size,
// and a sheet's frame with thousands of holes would take minutes.
constexpr size_t kMostMendedVertices = 20000;

// The rings' parts of a polygon by how deep each lies among the others (the
// even-odd rule): a ring inside no other, or inside two, is an outer ring,
// turned clockwise; one inside one other is a hole, turned the other way. So
// a lobe of a thin region that the simplified outline turned the other way
// is a part of its own, and a hole within a hole an island. The rings must
// not cross; where two touch, the middle of a ring's first edge lies inside
// the other or outside it.
void RolesByDepth(const std::vector<int32_t> &starts, std::vector<double> &xy, std::vector<char> &outer)
{
    const size_t n = xy.size() / 2;
    auto end = [&](size_t r) { return r + 1 < starts.size() ? static_cast<size_t>(starts[r + 1]) : n; };
    std::vector<std::array<double, 4>> boxes(starts.size());
    for (size_t r = 0; r < starts.size(); r++) {
        std::array<double, 4> &b = boxes[r];
        b = {xy[2 * static_cast<size_t>(starts[r])], xy[2 * static_cast<size_t>(starts[r]) + 1], 0, 0};
        b[2] = b[0];
        b[3] = b[1];
        for (size_t v = static_cast<size_t>(starts[r]); v < end(r); v++) {
            b[0] = std::min(b[0], xy[2 * v]);
            b[1] = std::min(b[1], xy[2 * v + 1]);
            b[2] = std::max(b[2], xy[2 * v]);
            b[3] = std::max(b[3], xy[2 * v + 1]);
        }
    }
    std::vector<char> role(starts.size());
    for (size_t h = 0; h < starts.size(); h++) {
        const double *a = &xy[2 * static_cast<size_t>(starts[h])];
        const double middle[2] = {(a[0] + a[2]) / 2, (a[1] + a[3]) / 2};
        int depth = 0;
        for (size_t r = 0; r < starts.size(); r++)
            if (r != h && middle[0] >= boxes[r][0] && middle[0] <= boxes[r][2] && middle[1] >= boxes[r][1] &&
                middle[1] <= boxes[r][3] && InsideRing(middle, &xy[2 * static_cast<size_t>(starts[r])], end(r) - starts[r]))
                depth++;
        role[h] = depth % 2 == 0 ? 1 : 0;
    }
    for (size_t r = 0; r < starts.size(); r++) {
        outer[r] = role[r];
        std::vector<double> ring(xy.begin() + 2 * static_cast<std::ptrdiff_t>(starts[r]),
                                 xy.begin() + 2 * static_cast<std::ptrdiff_t>(end(r)));
        if ((SignedArea(ring) < 0.0) != (role[r] == 1)) {
            ReverseRing(ring);
            std::copy(ring.begin(), ring.end(), xy.begin() + 2 * static_cast<std::ptrdiff_t>(starts[r]));
        }
    }
}

// Holes that touch other rings in a cycle (a hole touching a ring at two
// vertices, or touching rings that touch one another round) cut the
// polygon's inside into pieces: two touching rings of such a cycle become
// one, the one spliced into the other at the vertex they share, and that
// ring is cut at every vertex it passes twice into loops. Repeated until no
// cycle is left; the loops' roles are settled afterwards by their depth.
void SpliceTouchingHoles(std::vector<int32_t> &starts, std::vector<double> &xy, std::vector<char> &outer)
{
    for (int round = 0; round < 64; round++) {
        const size_t n = xy.size() / 2;
        auto end = [&](size_t r) { return r + 1 < starts.size() ? static_cast<size_t>(starts[r + 1]) : n; };
        std::vector<std::pair<std::pair<double, double>, std::pair<size_t, size_t>>> at; // vertex, (ring, index)
        for (size_t r = 0; r < starts.size(); r++)
            for (size_t v = static_cast<size_t>(starts[r]); v + 1 < end(r); v++)
                at.push_back({{xy[2 * v], xy[2 * v + 1]}, {r, v}});
        std::sort(at.begin(), at.end());
        // Touches closing a cycle, found by joining the rings touch by touch.
        std::vector<size_t> group(starts.size());
        for (size_t r = 0; r < group.size(); r++)
            group[r] = r;
        auto root = [&group](size_t r) {
            while (group[r] != r)
                r = group[r] = group[group[r]];
            return r;
        };
        struct Splice {
            size_t a, va, b, vb;
            size_t again; // another vertex of a that b passes, or SIZE_MAX
        };
        std::vector<Splice> splices;
        std::vector<char> used(starts.size(), 0);
        std::map<std::pair<size_t, size_t>, size_t> firstTouch; // rings -> the vertex of the first where they touch
        for (size_t i = 0; i < at.size();) {
            size_t j = i;
            while (j < at.size() && at[j].first == at[i].first)
                j++;
            for (size_t p = i; p < j; p++)
                for (size_t q = p + 1; q < j; q++) {
                    const size_t a = at[p].second.first, b = at[q].second.first;
                    if (a == b || (outer[a] && outer[b]))
                        continue;
                    const auto before = firstTouch.find({a, b});
                    const size_t again = before == firstTouch.end() ? SIZE_MAX : before->second;
                    if (before == firstTouch.end())
                        firstTouch[{a, b}] = at[p].second.second;
                    const size_t ra = root(a), rb = root(b);
                    if (ra != rb) {
                        group[ra] = rb;
                    } else if (!used[a] && !used[b] && end(a) - starts[a] + end(b) - starts[b] <= kMostMendedVertices) {
                        used[a] = used[b] = 1;
                        splices.push_back(Splice{a, at[p].second.second, b, at[q].second.second, again});
                    }
                }
            i = j;
        }
        if (splices.empty())
            return;
        std::vector<int32_t> newStarts;
        std::vector<double> newXy;
        std::vector<char> newOuter;
        for (size_t r = 0; r < starts.size(); r++) {
            if (used[r])
                continue;
            newStarts.push_back(static_cast<int32_t>(newXy.size() / 2));
            newOuter.push_back(outer[r]);
            newXy.insert(newXy.end(), xy.begin() + 2 * static_cast<std::ptrdiff_t>(starts[r]),
                         xy.begin() + 2 * static_cast<std::ptrdiff_t>(end(r)));
        }
        for (const Splice &sp : splices) {
            // Ring a with ring b spliced in at their shared vertex.
            std::vector<double> joined;
            for (size_t v = static_cast<size_t>(starts[sp.a]); v <= sp.va; v++)
                joined.insert(joined.end(), {xy[2 * v], xy[2 * v + 1]});
            const size_t bFirst = static_cast<size_t>(starts[sp.b]), bCount = end(sp.b) - bFirst - 1;
            for (size_t k = 1; k <= bCount; k++) {
                const size_t v = bFirst + (sp.vb - bFirst + k) % bCount;
                joined.insert(joined.end(), {xy[2 * v], xy[2 * v + 1]});
            }
            for (size_t v = sp.va + 1; v < end(sp.a); v++)
                joined.insert(joined.end(), {xy[2 * v], xy[2 * v + 1]});
            if (sp.again == SIZE_MAX) {
                // Touching once on a longer cycle: one ring for now, cut once
                // it touches the next ring of the cycle twice.
                newStarts.push_back(static_cast<int32_t>(newXy.size() / 2));
                newOuter.push_back(outer[sp.a]);
                newXy.insert(newXy.end(), joined.begin(), joined.end());
                continue;
            }
            // Started at the other vertex the two share, the joined ring is
            // cut into the pieces between the two touches.
            const size_t first = static_cast<size_t>(starts[sp.a]);
            const size_t from = sp.again <= sp.va ? sp.again - first : sp.again - first + bCount;
            std::vector<double> turned(joined.begin() + 2 * static_cast<std::ptrdiff_t>(from), joined.end() - 2);
            turned.insert(turned.end(), joined.begin(), joined.begin() + 2 * static_cast<std::ptrdiff_t>(from) + 2);
            for (std::vector<double> &loop : SimpleLoops(turned)) {
                newStarts.push_back(static_cast<int32_t>(newXy.size() / 2));
                newOuter.push_back(1); // settled by depth
                newXy.insert(newXy.end(), loop.begin(), loop.end());
            }
        }
        starts = std::move(newStarts);
        xy = std::move(newXy);
        outer = std::move(newOuter);
    }
}

// A clipper record of the rings.
ContourPolygon ClipperRings(const std::vector<std::vector<double>> &rings)
{
    ContourPolygon p{0, nullptr, nullptr};
    if (rings.empty())
        return p;
    p.contours = static_cast<ContourEntry *>(std::calloc(rings.size(), sizeof(ContourEntry)));
    p.holeFlags = static_cast<int *>(std::calloc(rings.size(), sizeof(int)));
    if (!p.contours || !p.holeFlags) {
        FreePolygon(&p);
        return p;
    }
    p.contourCount = static_cast<int>(rings.size());
    for (size_t r = 0; r < rings.size(); r++) {
        const size_t count = rings[r].size() / 2;
        p.contours[r].vertices = static_cast<ContourVertex *>(std::malloc(std::max<size_t>(count, 1) * sizeof(ContourVertex)));
        p.contours[r].vertexCount = p.contours[r].vertices ? static_cast<int>(count) : 0;
        for (size_t v = 0; p.contours[r].vertices && v < count; v++)
            p.contours[r].vertices[v] = ContourVertex{rings[r][2 * v], rings[r][2 * v + 1]};
    }
    return p;
}

// The union of the rings' insides, each ring's inside by the even-odd rule
// (a ring crossing itself encloses both its lobes).
ContourPolygon UnionOfRings(const std::vector<std::vector<double>> &rings)
{
    ContourPolygon all{0, nullptr, nullptr};
    for (const std::vector<double> &ring : rings) {
        ContourPolygon one = ClipperRings({ring});
        ContourPolygon united{0, nullptr, nullptr};
        ClipPolygons(CLIP_UNION, &all, &one, &united);
        FreePolygon(&one);
        FreePolygon(&all);
        all = united;
    }
    return all;
}

// Polygon parts whose rings cross (a simplified outline cutting across
// itself, or across a hole, where the pixels' region is thinner than the
// simplification's tolerance) made again as the union of the outer rings'
// insides less the union of the holes' insides; the other parts stay. Each part is a closed ring
// with its first vertex repeated; outer[i] tells whether part i is an outer
// ring. The new parts follow the same rules: outer rings clockwise in map
// coordinates, holes counter-clockwise, no vertex passed twice.
bool MendCrossingParts(std::vector<int32_t> &starts, std::vector<double> &xy, std::vector<char> &outer,
                       const std::vector<char> &crossing)
{
    std::vector<std::vector<double>> outers, holes;
    const size_t n = xy.size() / 2;
    size_t mended = 0;
    for (size_t r = 0; r < starts.size(); r++)
        if (crossing[r])
            mended += (r + 1 < starts.size() ? static_cast<size_t>(starts[r + 1]) : n) - static_cast<size_t>(starts[r]);
    if (mended > kMostMendedVertices)
        return false;
    std::vector<int32_t> keptStarts;
    std::vector<double> kept;
    std::vector<char> keptOuter;
    for (size_t r = 0; r < starts.size(); r++) {
        const size_t end = r + 1 < starts.size() ? static_cast<size_t>(starts[r + 1]) : n;
        std::vector<double> ring(xy.begin() + 2 * static_cast<std::ptrdiff_t>(starts[r]),
                                 xy.begin() + 2 * static_cast<std::ptrdiff_t>(end));
        if (!crossing[r]) {
            keptStarts.push_back(static_cast<int32_t>(kept.size() / 2));
            keptOuter.push_back(outer[r]);
            kept.insert(kept.end(), ring.begin(), ring.end());
        } else {
            (outer[r] ? outers : holes).push_back(std::move(ring));
        }
    }
    // New vertices where rings crossed go on a grid of a power of two, from
    // a corner of the rings' box on it, fine enough to hold the box in 2^20
    // steps: the turns of such points are reckoned exactly, so that a
    // vertex on a segment is found to be on it.
    double low[2] = {xy[0], xy[1]}, high[2] = {xy[0], xy[1]};
    for (size_t v = 0; v < n; v++)
        for (int k = 0; k < 2; k++) {
            low[k] = std::min(low[k], xy[2 * v + k]);
            high[k] = std::max(high[k], xy[2 * v + k]);
        }
    const double step = std::ldexp(1.0, std::ilogb(std::max({high[0] - low[0], high[1] - low[1], 1e-300})) - 19);
    const double corner[2] = {std::floor(low[0] / step) * step, std::floor(low[1] / step) * step};
    ContourPolygon inside = UnionOfRings(outers), cut = UnionOfRings(holes), result{0, nullptr, nullptr};
    ClipPolygons(CLIP_DIFFERENCE, &inside, &cut, &result);
    FreePolygon(&inside);
    FreePolygon(&cut);
    starts = std::move(keptStarts);
    xy = std::move(kept);
    outer = std::move(keptOuter);
    for (int c = 0; c < result.contourCount; c++) {
        std::vector<double> ring;
        for (int v = 0; v < result.contours[c].vertexCount; v++) {
            const ContourVertex &at = result.contours[c].vertices[v];
            const double x = corner[0] + std::nearbyint((at.x - corner[0]) / step) * step;
            const double y = corner[1] + std::nearbyint((at.y - corner[1]) / step) * step;
            if (ring.size() >= 2 && ring[ring.size() - 2] == x && ring[ring.size() - 1] == y)
                continue;
            ring.push_back(x);
            ring.push_back(y);
        }
        if (ring.size() < 2)
            continue;
        if (ring[0] != ring[ring.size() - 2] || ring[1] != ring[ring.size() - 1]) {
            ring.push_back(ring[0]);
            ring.push_back(ring[1]);
        }
        const bool hole = result.holeFlags && result.holeFlags[c];
        const bool ringClockwise = SignedArea(ring) < 0.0;
        std::vector<std::vector<double>> loops = SimpleLoops(ring);
        for (std::vector<double> &loop : loops) {
            const bool sameWay = (SignedArea(loop) < 0.0) == ringClockwise;
            const bool isOuter = !hole == sameWay;
            if (isOuter != (SignedArea(loop) < 0.0))
                ReverseRing(loop);
            starts.push_back(static_cast<int32_t>(xy.size() / 2));
            outer.push_back(isOuter ? 1 : 0);
            xy.insert(xy.end(), loop.begin(), loop.end());
        }
    }
    FreePolygon(&result);
    return true;
}

} // namespace

void ShapeBytes::PutBE32(int32_t v)
{
    const uint32_t u = static_cast<uint32_t>(v);
    for (int shift = 24; shift >= 0; shift -= 8)
        m_bytes.push_back(static_cast<uint8_t>(u >> shift));
}

void ShapeBytes::PutLE32(int32_t v)
{
    const uint32_t u = static_cast<uint32_t>(v);
    for (int shift = 0; shift <= 24; shift += 8)
        m_bytes.push_back(static_cast<uint8_t>(u >> shift));
}

void ShapeBytes::PutDouble(double v)
{
    uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    for (int shift = 0; shift <= 56; shift += 8)
        m_bytes.push_back(static_cast<uint8_t>(u >> shift));
}

int32_t GetBE32(const uint8_t *p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                                static_cast<uint32_t>(p[2]) << 8 | p[3]);
}

int32_t GetLE32(const uint8_t *p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 |
                                static_cast<uint32_t>(p[1]) << 8 | p[0]);
}

double GetDouble(const uint8_t *p)
{
    uint64_t u = 0;
    for (int i = 7; i >= 0; i--)
        u = u << 8 | p[i];
    double v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

ShapeBytes ShapeHeader::Bytes() const
{
    ShapeBytes b;
    b.PutBE32(9994);
    for (int i = 0; i < 5; i++)
        b.PutBE32(0);
    b.PutBE32(fileWords);
    b.PutLE32(1000);
    b.PutLE32(shapeType);
    for (double v : box)
        b.PutDouble(v);
    b.PutDouble(zMin);
    b.PutDouble(zMax);
    b.PutDouble(0.0); // M range
    b.PutDouble(0.0);
    return b;
}

std::string ShapefileMainPath(const std::string &path)
{
    size_t dot;
    if (path.empty() || HasExtension(path, &dot))
        return path;
    return path + ".shp";
}

std::string ShapefileSiblingPath(const std::string &mainPath, const char *ext)
{
    size_t dot;
    const bool hasExt = HasExtension(mainPath, &dot);
    const std::string stem = hasExt ? mainPath.substr(0, dot) : mainPath;
    const std::string own = hasExt ? mainPath.substr(dot + 1) : std::string();
    const bool upper = !own.empty() && std::none_of(own.begin(), own.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    std::string sibling = ext;
    if (upper)
        for (char &c : sibling)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return stem + "." + sibling;
}

// --- Records of one export ---

// A mapped ring or point sequence: x, y pairs in map coordinates.
struct CAVFile::Ring {
    std::vector<double> xy;
    double box[4] = {0, 0, 0, 0};
};

// The main and index files as they are written, and the attribute table
// with the file naming its encoding (and the .prj, when the export stages
// one): one set, all replaced or none.
class CAVFile::Records {
public:
    explicit Records(const std::string &mainPath)
        : shp(set.Add(mainPath)), shx(set.Add(ShapefileSiblingPath(mainPath, "shx"))),
          dbf(set.Add(ShapefileSiblingPath(mainPath, "dbf"), ".dbf")),
          cpg(set.Add(ShapefileSiblingPath(mainPath, "cpg"))),
          table(dbf, ShapefileSiblingPath(mainPath, "dbf"))
    {
        // Room for the headers, written last.
        const uint8_t zeros[kShapeHeaderSize] = {};
        if (shp.IsOpen())
            std::fwrite(zeros, 1, sizeof zeros, shp.Stream());
        if (shx.IsOpen())
            std::fwrite(zeros, 1, sizeof zeros, shx.Stream());
        if (cpg.IsOpen())
            std::fputs("UTF-8", cpg.Stream());
    }

    bool IsOpen() const { return set.IsOpen() && table.Handle(); }

    bool Commit() { return table.Close() && set.Commit(); }

    // One record of the main file with its index entry; false (and the set
    // refused) when the main file would outgrow what its 32-bit word counts
    // can address.
    bool Add(const ShapeBytes &content)
    {
        const int64_t words = static_cast<int64_t>(content.size() / 2);
        if (shpBytes + 8 + static_cast<int64_t>(content.size()) > kMaxShapeFileBytes) {
            tooLarge = true;
            return false;
        }
        ShapeBytes head;
        head.PutBE32(static_cast<int32_t>(count + 1));
        head.PutBE32(static_cast<int32_t>(words));
        ShapeBytes index;
        index.PutBE32(static_cast<int32_t>(shpBytes / 2));
        index.PutBE32(static_cast<int32_t>(words));
        std::fwrite(head.data(), 1, head.size(), shp.Stream());
        std::fwrite(content.data(), 1, content.size(), shp.Stream());
        std::fwrite(index.data(), 1, index.size(), shx.Stream());
        shpBytes += 8 + static_cast<int64_t>(content.size());
        count++;
        return true;
    }

    // The table record of the shape just added.
    int TableRecord() const { return static_cast<int>(count - 1); }

    SafeFileSet set;
    SafeFileWriter &shp, &shx, &dbf, &cpg;
    TempTable table;
    int64_t shpBytes = kShapeHeaderSize;
    int64_t count = 0;
    bool tooLarge = false;
    std::vector<int> columnFields; // the table field of each attribute column, -1 none
};

// --- Construction ---

CAVFile::CAVFile(const std::string &path, const CChainList &lines, const RECT &workspace,
                 const CExportMapping &mapping, BOOL polygons)
    : m_path(ShapefileMainPath(path)), m_shapeType(polygons ? kShapePolygon : kShapePolyLine), m_lines(&lines),
      m_workspace(workspace), m_mapping(mapping)
{
    m_boxSet = mapping.MapRectExtents(workspace, &m_box[0], &m_box[1], &m_box[2], &m_box[3]);
}

CAVFile::CAVFile(const std::string &path, const CPtList &points, const RECT &workspace,
                 const CExportMapping &mapping)
    : m_path(ShapefileMainPath(path)), m_shapeType(kShapePoint), m_points(&points), m_workspace(workspace),
      m_mapping(mapping)
{
    m_boxSet = mapping.MapRectExtents(workspace, &m_box[0], &m_box[1], &m_box[2], &m_box[3]);
}

CAVFile::CAVFile(const std::string &path, const CNoteList &notes, const RECT &workspace,
                 const CExportMapping &mapping)
    : m_path(ShapefileMainPath(path)), m_shapeType(kShapePoint), m_notes(&notes), m_workspace(workspace),
      m_mapping(mapping)
{
    m_boxSet = mapping.MapRectExtents(workspace, &m_box[0], &m_box[1], &m_box[2], &m_box[3]);
}

CAVFile::CAVFile(const std::string &path, CVectorReadTarget &target, const CExportMapping &toImage)
    : m_path(path), m_target(&target), m_mapping(toImage)
{
}

CAVFile::~CAVFile() = default;

// Records in double precision (map coordinates carry more digits than a
// float holds), triangles through their point form, the rest as the
// mapping itself computes them.
bool CAVFile::MapPoint(double x, double y, double *outX, double *outY) const
{
    switch (m_mapping.kind) {
    case CExportMapping::kRecords:
        ApplyTransformRecord(m_mapping.xCoef, m_mapping.yCoef, m_mapping.order, x, y, outX, outY);
        return true;
    case CExportMapping::kTriangles:
        return m_mapping.triangles && m_mapping.triangles->MapPoint(x, y, outX, outY);
    default:
        return m_mapping.Map(static_cast<float>(x), static_cast<float>(y), outX, outY);
    }
}

bool CAVFile::MapRing(const std::vector<CPointf> &points, Ring *ring) const
{
    ring->xy.clear();
    ring->xy.reserve(points.size() * 2);
    for (const CPointf &p : points) {
        double X, Y;
        if (!MapPoint(p.x, p.y, &X, &Y))
            return false;
        if (ring->xy.empty()) {
            ring->box[0] = ring->box[2] = X;
            ring->box[1] = ring->box[3] = Y;
        }
        ring->box[0] = std::min(ring->box[0], X);
        ring->box[1] = std::min(ring->box[1], Y);
        ring->box[2] = std::max(ring->box[2], X);
        ring->box[3] = std::max(ring->box[3], Y);
        // A vertex on the one before it makes a zero-length segment, which
        // GIS programs count as an invalid geometry.
        const size_t n = ring->xy.size();
        if (n >= 2 && ring->xy[n - 2] == X && ring->xy[n - 1] == Y)
            continue;
        ring->xy.push_back(X);
        ring->xy.push_back(Y);
    }
    return true;
}

std::vector<CShapeField> CAVFile::FieldsFor(const std::vector<std::string> &columns,
                                            const std::vector<CColumnFormat> &formats,
                                            const std::vector<size_t> &longest) const
{
    std::vector<CShapeField> fields;
    fields.push_back(m_decimalIds ? CShapeField{"ID", 'F', kIdWidth, 4} : CShapeField{"ID", 'N', kIdWidth, 0});
    for (size_t i = 0; i < columns.size(); i++) {
        const CColumnFormat format = ColumnFormatAt(formats, static_cast<int>(i));
        const size_t need = i < longest.size() ? longest[i] : 0;
        CShapeField field{CutText(columns[i], 10), 'C', kColumnWidth, 0, kColumnWidth - 1};
        if (format.type == 'N' || format.type == 'F') {
            field.type = format.type;
            // A float of no fixed form gets the widest usual one.
            field.length = format.width > 0 ? std::min(format.width, kMaxFieldWidth) : 24;
            if (format.width <= 0)
                field.decimals = 15;
            else
                field.decimals = std::clamp(format.decimals, 0, std::max(0, field.length - 2));
        } else if (format.type == 'D') {
            field = CShapeField{field.name, 'D', 8, 0};
        } else if (format.type == 'L') {
            field = CShapeField{field.name, 'L', 1, 0};
        } else if (format.type != 0) {
            field.textLimit = 0;
            // Text of a read table keeps its width, widened where its
            // values grew longer in UTF-8 than in their own code page.
            field.length = static_cast<int>(
                std::clamp<size_t>(std::max<size_t>(static_cast<size_t>(std::max(format.width, 1)), need), 1,
                                   kMaxFieldWidth));
        }
        fields.push_back(field);
    }
    return fields;
}

namespace {

// Creates the fields; returns each one's index in the table (-1 where the
// table engine refused it).
std::vector<int> CreateFields(DBFHandle table, const std::vector<CShapeField> &fields)
{
    std::vector<int> indexes;
    for (const CShapeField &f : fields)
        indexes.push_back(Dbf().DBFAddNativeFieldType(table, f.name.c_str(), f.type, f.length, f.decimals));
    return indexes;
}

// One value in its field: text cut to the width, numbers as numbers (a
// value that is none, or does not fit, is left empty rather than written
// as a different one), dates and logicals as their characters.
void WriteValue(DBFHandle table, int record, int field, const CShapeField &form, const std::string &value)
{
    switch (form.type) {
    case 'N':
    case 'F': {
        char *end = nullptr;
        const double v = StrToDoubleC(value.c_str(), &end);
        const bool number = !value.empty() && end != value.c_str() && *end == '\0' && std::isfinite(v);
        const size_t width = static_cast<size_t>(std::max(form.length, 0));
        if (!number) {
            Dbf().DBFWriteNULLAttribute(table, record, field);
            break;
        }
        if (FormatC("%.*f", form.decimals, v).size() <= width) {
            Dbf().DBFWriteDoubleAttribute(table, record, field, v);
            break;
        }
        // A value whose decimals overflow the field (a 19.17 field holding
        // 11.33526 needs 20 characters) keeps as many decimals as fit;
        // only a whole part wider than the field is lost.
        int decimals = form.decimals;
        std::string text = FormatC("%.*f", decimals, v);
        while (text.size() > width && decimals > 0)
            text = FormatC("%.*f", --decimals, v);
        if (text.size() > width) {
            Dbf().DBFWriteNULLAttribute(table, record, field);
        } else {
            text.insert(0, width - text.size(), ' ');
            Dbf().DBFWriteAttributeDirectly(table, record, field, &text[0]);
        }
        break;
    }
    case 'D':
    case 'L': {
        std::string text = value.substr(0, static_cast<size_t>(form.length));
        if (text.empty())
            Dbf().DBFWriteNULLAttribute(table, record, field);
        else
            Dbf().DBFWriteAttributeDirectly(table, record, field, &text[0]);
        break;
    }
    default:
        Dbf().DBFWriteStringAttribute(
            table, record, field, CutText(value, static_cast<size_t>(form.textLimit ? form.textLimit : form.length)).c_str());
        break;
    }
}

void WriteAttributes(DBFHandle table, int record, const std::vector<int> &fields,
                     const std::vector<CShapeField> &forms, const std::vector<std::string> &values)
{
    // fields[0] is the ID; the columns follow.
    for (size_t column = 0; column + 1 < fields.size() && column + 1 < forms.size(); column++) {
        if (fields[column + 1] < 0)
            continue;
        WriteValue(table, record, fields[column + 1], forms[column + 1],
                   column < values.size() ? values[column] : std::string());
    }
}

// Point and PointZ contents.
ShapeBytes PointContent(int32_t type, double x, double y, double z)
{
    ShapeBytes b;
    b.PutLE32(type);
    b.PutDouble(x);
    b.PutDouble(y);
    if (type == kShapePointZ) {
        b.PutDouble(z);
        b.PutDouble(0.0);
    }
    return b;
}

// PolyLine and Polygon contents (with Z when the type says so): the box,
// the part starts, the points, then the Z and M blocks.
ShapeBytes PolyContent(int32_t type, const double box[4], const std::vector<int32_t> &starts,
                       const std::vector<double> &xy, double z)
{
    const bool withZ = type == kShapePolyLineZ || type == kShapePolygonZ;
    const size_t n = xy.size() / 2;
    ShapeBytes b;
    b.PutLE32(type);
    for (int i = 0; i < 4; i++)
        b.PutDouble(box[i]);
    b.PutLE32(static_cast<int32_t>(starts.size()));
    b.PutLE32(static_cast<int32_t>(n));
    for (int32_t s : starts)
        b.PutLE32(s);
    for (double v : xy)
        b.PutDouble(v);
    if (withZ) {
        b.PutDouble(z);
        b.PutDouble(z);
        for (size_t i = 0; i < n; i++)
            b.PutDouble(z);
        b.PutDouble(0.0);
        b.PutDouble(0.0);
        for (size_t i = 0; i < n; i++)
            b.PutDouble(0.0);
    }
    return b;
}

void UniteBox(double box[4], const double other[4])
{
    box[0] = std::min(box[0], other[0]);
    box[1] = std::min(box[1], other[1]);
    box[2] = std::max(box[2], other[2]);
    box[3] = std::max(box[3], other[3]);
}

} // namespace

// --- Export ---

namespace {

// The longest value of each column in bytes.
template <class List, class Values> std::vector<size_t> LongestValues(const List &list, Values values)
{
    std::vector<size_t> longest(list.m_columnNames.size(), 0);
    for (const auto *item : list) {
        const std::vector<std::string> &v = values(item);
        for (size_t i = 0; i < v.size() && i < longest.size(); i++)
            longest[i] = std::max(longest[i], v[i].size());
    }
    return longest;
}

} // namespace

WriteStatus CAVFile::Export(BOOL decimalIds, BOOL idAsZ)
{
    if (m_path.empty() || m_target)
        return WriteStatus::Failed;
    m_decimalIds = decimalIds;
    m_idAsZ = idAsZ;
    if (idAsZ && m_shapeType < 10)
        m_shapeType += 10;
    m_zMin = kNoZMin;
    m_zMax = kNoZMax;

    Records out(m_path);
    const std::string staleProjection =
        m_withProjection ? StageProjectionBeside(out.set, m_path, m_projection) : std::string();
    if (!out.IsOpen())
        return WriteStatus::Failed;
    DBFHandle table = out.table.Handle();

    bool mapped = true;
    if (m_notes) {
        CreateFields(table, {CShapeField{"ID", 'F', kIdWidth, 0}, CShapeField{"ATTR", 'C', kNoteTextWidth, 0}});
        mapped = WriteNotes(out);
    } else if (m_points) {
        m_fields = FieldsFor(m_points->m_columnNames, m_points->m_columnFormats,
                             LongestValues(*m_points, [](const PtItem *p) -> const auto & { return p->attributes; }));
        out.columnFields = CreateFields(table, m_fields);
        mapped = WritePoints(out);
    } else if (m_lines) {
        m_fields = FieldsFor(m_lines->m_columnNames, m_lines->m_columnFormats,
                             LongestValues(*m_lines, [](const CChain *c) -> const auto & { return c->m_attributes; }));
        out.columnFields = CreateFields(table, m_fields);
        mapped = (m_shapeType % 10) == kShapePolygon ? WritePolygons(out) : WriteLines(out);
    }
    if (!mapped)
        return WriteStatus::Unmapped;
    if (out.tooLarge)
        return WriteStatus::Failed;

    const bool withZ = m_shapeType > 10;
    ShapeHeader header;
    header.shapeType = m_shapeType;
    std::copy(m_box, m_box + 4, header.box);
    header.fileWords = static_cast<int32_t>(out.shpBytes / 2);
    if (withZ) {
        header.zMin = m_zMin;
        header.zMax = m_zMax;
    }
    const ShapeBytes shpHeader = header.Bytes();
    header.fileWords = static_cast<int32_t>((kShapeHeaderSize + 8 * out.count) / 2);
    header.zMin = header.zMax = 0.0;
    const ShapeBytes shxHeader = header.Bytes();
    if (std::fseek(out.shp.Stream(), 0, SEEK_SET) != 0 || std::fseek(out.shx.Stream(), 0, SEEK_SET) != 0)
        return WriteStatus::Failed;
    std::fwrite(shpHeader.data(), 1, shpHeader.size(), out.shp.Stream());
    std::fwrite(shxHeader.data(), 1, shxHeader.size(), out.shx.Stream());
    if (!out.Commit() || !RemoveStaleProjection(staleProjection))
        return WriteStatus::Failed;
    return WriteStatus::Written;
}

// The header's box is the mapped workspace, widened where a shape reaches
// beyond it: it must hold every shape of the file.
void CAVFile::WidenBox(const double box[4])
{
    if (!m_boxSet)
        std::copy(box, box + 4, m_box);
    else
        UniteBox(m_box, box);
    m_boxSet = true;
}

void CAVFile::TakeZ(double z)
{
    m_zMin = std::min(m_zMin, z);
    m_zMax = std::max(m_zMax, z);
}

// The table record of the shape just written: its ID and attribute values.
void CAVFile::WriteRow(Records &out, float id, const std::vector<std::string> &attributes)
{
    DBFHandle table = out.table.Handle();
    WriteNumber(table, out.TableRecord(), out.columnFields.empty() ? -1 : out.columnFields[0], id,
                m_decimalIds ? 4 : 0);
    WriteAttributes(table, out.TableRecord(), out.columnFields, m_fields, attributes);
}

bool CAVFile::WriteLines(Records &out)
{
    const int32_t type = m_shapeType;
    const bool withZ = type == kShapePolyLineZ;
    CListProgress progress(m_lines->GetCount());
    int index = 0;
    Ring ring;
    for (const CChain *c : *m_lines) {
        progress.At(index++);
        if (!MapRing(c->Points(), &ring))
            return false;
        const double z = c->m_id;
        if (withZ)
            TakeZ(z);
        if (!ring.xy.empty())
            WidenBox(ring.box);
        if (!out.Add(PolyContent(type, ring.box, {0}, ring.xy, z)))
            return true; // Export refuses the set
        WriteRow(out, c->m_id, c->m_attributes);
    }
    return true;
}

bool CAVFile::WritePolygons(Records &out)
{
    const int32_t type = m_shapeType;
    const bool withZ = type == kShapePolygonZ;
    m_polygons = std::make_unique<CPolyChainList>();
    m_polygons->BuildFromChains(*m_lines);
    // The polygons in the order of their outer rings' lines, so that a
    // layer read from a file goes out in the file's order.
    CListProgress progress(m_lines->GetCount());
    int index = 0;
    Ring ring;
    for (const CChain *line : *m_lines) {
        progress.At(index++);
        const CPolyChain *found = m_polygons->PolygonOf(line);
        if (!found || !found->m_outer)
            continue;
        const CPolyChain &polygon = *found;
        // Rings as map coordinates show them: the outer ring clockwise,
        // the holes counter-clockwise, whichever way the mapping turned them.
        // A ring touching itself at a vertex goes out as its loops: a loop
        // turning the ring's way keeps the ring's part, one turning the other
        // way is the other part (a hole of an outer ring, an island in a hole).
        std::vector<int32_t> starts;
        std::vector<double> xy;
        std::vector<char> outerPart;
        double box[4] = {0, 0, 0, 0};
        std::vector<const CChain *> rings{polygon.m_outer};
        for (const CChain *hole : polygon.m_holes)
            rings.push_back(hole);
        for (size_t r = 0; r < rings.size(); r++) {
            if (!MapRing(rings[r]->Points(), &ring))
                return false;
            const bool ringClockwise = SignedArea(ring.xy) < 0.0;
            std::vector<std::vector<double>> loops = SimpleLoops(ring.xy);
            if (r == 0) {
                if (loops.empty())
                    break; // a speck: no polygon
                std::copy(ring.box, ring.box + 4, box);
            }
            for (std::vector<double> &loop : loops) {
                const bool sameWay = (SignedArea(loop) < 0.0) == ringClockwise;
                const bool outer = (r == 0) == sameWay;
                if (outer != (SignedArea(loop) < 0.0))
                    ReverseRing(loop);
                starts.push_back(static_cast<int32_t>(xy.size() / 2));
                outerPart.push_back(outer ? 1 : 0);
                xy.insert(xy.end(), loop.begin(), loop.end());
            }
        }
        // Mending may leave new crossings where its new vertices moved onto the grid.
        std::vector<char> crossing;
        for (int round = 0; round < 3 && !starts.empty() && CrossingRings(starts, xy, crossing); round++)
            if (!MendCrossingParts(starts, xy, outerPart, crossing))
                break;
        SpliceTouchingHoles(starts, xy, outerPart);
        RolesByDepth(starts, xy, outerPart);
        if (starts.empty())
            continue;
        const double z = polygon.m_outer->m_id;
        if (withZ)
            TakeZ(z);
        WidenBox(box);
        if (!out.Add(PolyContent(type, box, starts, xy, z)))
            return true;
        WriteRow(out, polygon.m_outer->m_id, polygon.m_outer->m_attributes);
    }
    return true;
}

bool CAVFile::WritePoints(Records &out)
{
    const bool withZ = m_shapeType == kShapePointZ;
    for (const PtItem *p : *m_points) {
        double X, Y;
        if (!MapPoint(p->x, p->y, &X, &Y))
            return false;
        const double z = p->id;
        if (withZ)
            TakeZ(z);
        const double box[4] = {X, Y, X, Y};
        WidenBox(box);
        if (!out.Add(PointContent(m_shapeType, X, Y, z)))
            return true;
        WriteRow(out, p->id, p->attributes);
    }
    return true;
}

bool CAVFile::WriteNotes(Records &out)
{
    int number = 0;
    for (const CNote *n : *m_notes) {
        const POINT centre = n->GetCentre();
        double X, Y;
        if (!MapPoint(centre.x, centre.y, &X, &Y))
            return false;
        if (m_shapeType == kShapePointZ)
            TakeZ(0.0);
        const double box[4] = {X, Y, X, Y};
        WidenBox(box);
        if (!out.Add(PointContent(m_shapeType, X, Y, 0.0)))
            return true;
        DBFHandle table = out.table.Handle();
        // The record number as text, left-aligned in the numeric field.
        std::string id = FormatC("%d", ++number);
        Dbf().DBFWriteAttributeDirectly(table, out.TableRecord(), 0, &id[0]);
        Dbf().DBFWriteStringAttribute(table, out.TableRecord(), 1, CutText(n->m_text, kNoteTextWidth).c_str());
    }
    return true;
}

