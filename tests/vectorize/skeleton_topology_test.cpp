// Centre lines that hold together: crossings and ladders of thick strokes
// give one connected network of lines whatever their width, angle and
// sub-pixel position; acute crossings give their four arms and one bridge;
// strokes near the edge are drawn once and reach it; on real sheets the
// lines of one ink component split into no more networks than an
// independent thinning-and-tracing tool gives, no line is drawn twice and
// the network has no knots (small closed lines, two lines between the same
// two places, or three in a triangle, with no paper inside).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "raster/ImageFile.h"
#include "support/BilevelSheets.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"
#include "CentreLineStages.h"
#include "vectorize/SkeletonTrace.h"

namespace {

const double kPi = 3.14159265358979323846;

bool InkAt(const CRasterImage &img, int x, int y)
{
    if (x < 0 || y < 0 || x >= img.width || y >= img.height)
        return false;
    return img.bitsPerSample == 1 ? img.GetPixel1(x, y) != 0 : img.GetPlanePixel8(x, y, 0) != 0;
}

struct Segment {
    double x0, y0, x1, y1;
};

void DrawStroke(CRasterImage &img, const Segment &s, double width)
{
    DrawStrokeOfRadius(img, s.x0, s.y0, s.x1, s.y1, width / 2.0);
}

std::unique_ptr<CChainList> Vectorize(CRasterImage &img)
{
    return CentreLinesInArea(img, RECT{0, 0, img.width - 1, img.height - 1});
}

double SegmentDistance(CPointf p, CPointf a, CPointf b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(a.x + dx * t - p.x, a.y + dy * t - p.y);
}

double LineLength(const std::vector<CPointf> &pts)
{
    double length = 0;
    for (size_t i = 1; i < pts.size(); i++)
        length += std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
    return length;
}

// Segments of all lines by the cells of a grid, to find the lines near a point.
class LineIndex {
public:
    static constexpr int kCell = 8;
    LineIndex(const std::vector<std::vector<CPointf>> &lines, int width, int height)
        : m_lines(lines), m_columns(width / kCell + 2), m_rows(height / kCell + 2),
          m_cells(static_cast<size_t>(m_columns) * m_rows)
    {
        for (size_t l = 0; l < lines.size(); l++)
            for (size_t i = 0; i + 1 < lines[l].size(); i++) {
                const CPointf a = lines[l][i], b = lines[l][i + 1];
                for (int r = Row(std::min(a.y, b.y) - 1); r <= Row(std::max(a.y, b.y) + 1); r++)
                    for (int c = Column(std::min(a.x, b.x) - 1); c <= Column(std::max(a.x, b.x) + 1); c++)
                        m_cells[static_cast<size_t>(r) * m_columns + c].push_back({l, i});
            }
    }
    // The least distance from p to a segment of a line other than skip.
    double Nearest(CPointf p, size_t skip) const
    {
        double best = 1e9;
        for (const auto &s : m_cells[static_cast<size_t>(Row(p.y)) * m_columns + Column(p.x)])
            if (s.first != skip)
                best = std::min(best, SegmentDistance(p, m_lines[s.first][s.second], m_lines[s.first][s.second + 1]));
        return best;
    }
    // Every line (other than skip) with a segment within d of p (d up to a pixel).
    template <class F> void Near(CPointf p, double d, size_t skip, F &&f) const
    {
        for (const auto &s : m_cells[static_cast<size_t>(Row(p.y)) * m_columns + Column(p.x)])
            if (s.first != skip && SegmentDistance(p, m_lines[s.first][s.second], m_lines[s.first][s.second + 1]) <= d)
                f(s.first);
    }

private:
    int Column(double x) const { return std::clamp(static_cast<int>(std::floor(x / kCell)), 0, m_columns - 1); }
    int Row(double y) const { return std::clamp(static_cast<int>(std::floor(y / kCell)), 0, m_rows - 1); }
    const std::vector<std::vector<CPointf>> &m_lines;
    int m_columns, m_rows;
    std::vector<std::vector<std::pair<size_t, size_t>>> m_cells;
};

std::vector<std::vector<CPointf>> PointsOf(const CChainList &lines)
{
    std::vector<std::vector<CPointf>> all;
    for (const CChain *c : lines)
        all.push_back(c->Points());
    return all;
}

struct UnionFind {
    std::vector<size_t> parent;
    explicit UnionFind(size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), size_t{0}); }
    size_t Root(size_t i)
    {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    }
    void Join(size_t a, size_t b) { parent[Root(a)] = Root(b); }
};

// Lines joined into networks: a line whose end lies within 0.75 px of
// another line joins it.
UnionFind Networks(const std::vector<std::vector<CPointf>> &lines, const LineIndex &index)
{
    UnionFind networks(lines.size());
    for (size_t l = 0; l < lines.size(); l++)
        for (const CPointf &end : {lines[l].front(), lines[l].back()})
            index.Near(end, 0.75, l, [&](size_t other) { networks.Join(l, other); });
    return networks;
}

size_t NetworkCount(const CChainList &lines, int width, int height)
{
    const auto all = PointsOf(lines);
    const LineIndex index(all, width, height);
    UnionFind networks = Networks(all, index);
    size_t count = 0;
    for (size_t l = 0; l < all.size(); l++)
        count += networks.Root(l) == l;
    return count;
}

// Stretches of lines drawn twice: along each line, every run longer than
// 3 px whose points lie within 0.5 px of another line.
std::vector<CPointf> DrawnTwice(const std::vector<std::vector<CPointf>> &lines, const LineIndex &index)
{
    const double kStep = 0.25, kNear = 0.5, kLongest = 3.0;
    std::vector<CPointf> found;
    for (size_t l = 0; l < lines.size(); l++) {
        double run = 0;
        for (size_t i = 0; i + 1 < lines[l].size(); i++) {
            const CPointf a = lines[l][i], b = lines[l][i + 1];
            const double len = std::hypot(b.x - a.x, b.y - a.y);
            for (double s = 0; s < len; s += kStep) {
                const CPointf p{static_cast<float>(a.x + (b.x - a.x) * s / len),
                                static_cast<float>(a.y + (b.y - a.y) * s / len)};
                run = index.Nearest(p, l) <= kNear ? run + kStep : 0;
                if (run > kLongest) {
                    found.push_back(p);
                    run = -1e9; // once per line
                }
            }
        }
    }
    return found;
}

std::string Describe(const CChainList &lines)
{
    std::ostringstream s;
    for (const CChain *c : lines) {
        s << " [";
        for (const CPointf &p : c->Points())
            s << " " << p.x << "," << p.y;
        s << " ]";
    }
    return s.str();
}

Segment Turned(double cx, double cy, double angle, double half)
{
    return Segment{cx - std::cos(angle) * half, cy - std::sin(angle) * half, cx + std::cos(angle) * half,
                   cy + std::sin(angle) * half};
}

} // namespace

TEST(SkeletonTopology, CrossingsAndLaddersGiveOneNetwork)
{
    // Two strokes crossing at 30 to 90 degrees, and two posts joined by a
    // bridge 3 to 10 px long, of strokes 3 to 10 px wide, turned 0 and 30
    // degrees, centred on a pixel centre, on a pixel corner and in between.
    const int side = 140;
    int cases = 0, failed = 0;
    for (double width : {3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 10.0})
        for (double turn : {0.0, 30.0})
            for (const auto &centre : {std::pair<double, double>{70.5, 70.5}, {70.0, 70.0}, {70.3, 70.8}})
                for (int shape = 0; shape < 8; shape++) {
                    const int bits = (cases % 2) ? 1 : 8;
                    auto img = MakeImage(side, side, bits, 1, bits == 1 ? RI_KIND_WHITE_IS_ZERO : RI_KIND_BLACK_IS_ZERO);
                    const double t = turn * kPi / 180, cx = centre.first, cy = centre.second;
                    std::string what;
                    if (shape < 4) {
                        const double angle = std::vector<double>{30, 45, 60, 90}[static_cast<size_t>(shape)];
                        DrawStroke(*img, Turned(cx, cy, t, 45), width);
                        DrawStroke(*img, Turned(cx, cy, t + angle * kPi / 180, 45), width);
                        what = "crossing at " + std::to_string(angle);
                    } else {
                        // Posts across the turned x axis, the bridge along it.
                        const double bridge = std::vector<double>{3, 5, 7, 10}[static_cast<size_t>(shape - 4)];
                        const double apart = bridge + width;
                        for (double side : {-0.5, 0.5})
                            DrawStroke(*img,
                                       Turned(cx + std::cos(t) * apart * side, cy + std::sin(t) * apart * side,
                                              t + kPi / 2, 40),
                                       width);
                        DrawStroke(*img, Turned(cx, cy, t, apart / 2), width);
                        what = "ladder with a bridge of " + std::to_string(bridge);
                    }
                    const auto lines = Vectorize(*img);
                    const size_t networks = NetworkCount(*lines, side, side);
                    cases++;
                    if (networks != 1) {
                        failed++;
                        ADD_FAILURE() << what << ", width " << width << ", turned " << turn << ", centre " << cx
                                      << "," << cy << ", " << bits << " bits: " << networks
                                      << " networks:" << Describe(*lines);
                    }
                }
    std::printf("crossings and ladders: %d of %d split\n", failed, cases);
}


namespace {

// The share of the pixel (x, y) that a stroke of the width about the
// segment covers (butt ends), from 8 x 8 samples: what a drawing program's
// smoothed edge gives before its threshold.
double StrokeCover(const Segment &s, double width, int x, int y)
{
    const double dx = s.x1 - s.x0, dy = s.y1 - s.y0, len = std::hypot(dx, dy);
    int in = 0;
    for (int j = 0; j < 8; j++)
        for (int i = 0; i < 8; i++) {
            const double px = x + (i + 0.5) / 8 - s.x0, py = y + (j + 0.5) / 8 - s.y0;
            const double along = (px * dx + py * dy) / len, across = (px * dy - py * dx) / len;
            in += along >= 0 && along <= len && std::fabs(across) <= width / 2;
        }
    return in / 64.0;
}

} // namespace

TEST(SkeletonTopology, AcuteCrossingsGiveFourArmsAndABridge)
{
    // Two strokes crossing at 15 to 60 degrees, drawn with smoothed edges
    // and thresholded at half (the crotch then leaves single paper pixels
    // inside the ink), on and off the pixel grid: the four arms and one
    // bridge between the two junctions, or the four arms meeting at one.
    const int side = 300;
    int cases = 0, failed = 0;
    for (double width = 3; width <= 10; width++)
        for (double angle : {15.0, 20.0, 30.0, 45.0, 60.0})
            for (const auto &centre : {std::pair<double, double>{150.0, 150.0}, {150.5, 150.35}, {150.3, 150.21}}) {
                const int bits = (cases % 2) ? 1 : 8;
                auto img = MakeImage(side, side, bits, 1, bits == 1 ? RI_KIND_WHITE_IS_ZERO : RI_KIND_BLACK_IS_ZERO);
                const double half = angle / 2 * kPi / 180;
                const Segment a = Turned(centre.first, centre.second, kPi / 4 - half, 100),
                              b = Turned(centre.first, centre.second, kPi / 4 + half, 100);
                for (int y = 0; y < side; y++)
                    for (int x = 0; x < side; x++) {
                        const double ca = StrokeCover(a, width, x, y), cb = StrokeCover(b, width, x, y);
                        if (1 - (1 - ca) * (1 - cb) > 0.5)
                            SetBinaryPixel(*img, x, y, true);
                    }
                const auto lines = Vectorize(*img);
                cases++;
                const size_t networks = NetworkCount(*lines, side, side);
                if (lines->GetCount() > 5 || lines->GetCount() < 4 || networks != 1) {
                    failed++;
                    ADD_FAILURE() << "width " << width << ", " << angle << " degrees, centre " << centre.first << ","
                                  << centre.second << ", " << bits << " bits: " << lines->GetCount() << " lines, "
                                  << networks << " networks:" << Describe(*lines);
                }
            }
    std::printf("acute crossings: %d of %d knotted\n", failed, cases);
}

TEST(SkeletonTopology, LineBetweenTwoJunctionsJoinsBoth)
{
    // The skeleton of a bold glyph of a fax page: a line of two pixels runs
    // from a junction's clump (left) round to another junction (right); its
    // first pixel touches both, its last only the right one. Traced in all
    // eight turns and mirror images, the lines hold together.
    const char *const kSkeleton[] = {
        "..#...................", "..#......######.......", "...#.....#....##..##..", "...#.....##....###....",
        "...#.....#.#####......", "...##...##....#.......", "....####.......#......", "......#........#......",
        "......#........#......", "......#........#......", "................#....#", ".................####.",
    };
    const int kWidth = 22, kHeight = 12, kMargin = 3;
    for (int turn = 0; turn < 8; turn++)
        for (int bits : {1, 8}) {
            const bool across = turn & 4;
            const int w = (across ? kHeight : kWidth) + 2 * kMargin, h = (across ? kWidth : kHeight) + 2 * kMargin;
            auto img = MakeImage(w, h, bits, 1, bits == 1 ? RI_KIND_WHITE_IS_ZERO : RI_KIND_BLACK_IS_ZERO);
            for (int y = 0; y < kHeight; y++)
                for (int x = 0; x < kWidth; x++) {
                    if (kSkeleton[y][x] != '#')
                        continue;
                    const int fx = turn & 1 ? kWidth - 1 - x : x, fy = turn & 2 ? kHeight - 1 - y : y;
                    SetBinaryPixel(*img, (across ? fy : fx) + kMargin, (across ? fx : fy) + kMargin, true);
                }
            CChainList lines;
            ASSERT_TRUE(bits == 1 ? TraceSkeleton1(*img, &lines, 0, 0, w, h, 1) : TraceSkeleton8(*img, &lines, 0, 0, w, h, 1));
            EXPECT_EQ(NetworkCount(lines, w, h), 1u) << "turn " << turn << ", " << bits << " bits:" << Describe(lines);
        }
}

namespace {

// The length of the segment inside the box of the sheet's edge pixel centres.
double LengthOnSheet(const Segment &s, int width, int height)
{
    const double lo[2] = {0.5, 0.5}, hi[2] = {width - 0.5, height - 0.5};
    const double p[2] = {s.x0, s.y0}, d[2] = {s.x1 - s.x0, s.y1 - s.y0};
    double t0 = 0, t1 = 1;
    for (int k = 0; k < 2; k++) {
        if (d[k] == 0) {
            if (p[k] < lo[k] || p[k] > hi[k])
                return 0;
            continue;
        }
        double a = (lo[k] - p[k]) / d[k], b = (hi[k] - p[k]) / d[k];
        if (a > b)
            std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
    }
    return t1 > t0 ? (t1 - t0) * std::hypot(d[0], d[1]) : 0;
}

} // namespace

TEST(SkeletonTopology, StrokesNearTheEdgeAreDrawnOnceAtTheirLength)
{
    // A tee whose bar runs 20 to 45 px from the top edge, its stem into the
    // sheet or off it; and a grid of three by three strokes across the
    // sheet, the outer ones 40 px from the borders. Strokes 5 px wide.
    const int w = 220, h = 200;
    struct Case {
        std::string what;
        std::vector<Segment> strokes;
    };
    std::vector<Case> cases;
    for (double d : {20.0, 30.0, 39.0, 45.0}) {
        cases.push_back({"tee, bar " + std::to_string(d) + " px from the edge, stem inward",
                         {{40, d, 180, d}, {110, d, 110, d + 100}}});
        cases.push_back({"tee, bar " + std::to_string(d) + " px from the edge, stem off the edge",
                         {{40, d, 180, d}, {110, d, 110, -10}}});
        cases.push_back({"tee on its side, bar " + std::to_string(d) + " px from the left edge",
                         {{d, 40, d, 160}, {d, 100, d + 120, 100}}});
    }
    // A stroke along the left edge, its ink touching it, and one running
    // into the top-left corner.
    cases.push_back({"stroke along the left edge", {{2, 30, 2, 170}}});
    cases.push_back({"stroke into the corner", {{2, -10, 2, 120}}});
    {
        std::vector<Segment> grid;
        for (double at : {40.0, 110.0, 180.0}) {
            grid.push_back({-10, at, w + 10.0, at});
            grid.push_back({at, -10, at, h + 10.0});
        }
        cases.push_back({"grid 40 px from the borders", grid});
    }
    for (const Case &c : cases)
        for (int bits : {1, 8}) {
            auto img = MakeImage(w, h, bits, 1, bits == 1 ? RI_KIND_WHITE_IS_ZERO : RI_KIND_BLACK_IS_ZERO);
            double truth = 0;
            for (const Segment &s : c.strokes) {
                DrawStroke(*img, s, 5);
                truth += LengthOnSheet(s, w, h);
            }
            const auto lines = Vectorize(*img);
            const auto all = PointsOf(*lines);
            double length = 0;
            for (const auto &pts : all)
                length += LineLength(pts);
            EXPECT_NEAR(length / truth, 1.0, 0.05)
                << c.what << ", " << bits << " bits: " << length << " px of lines for " << truth << Describe(*lines);
            const LineIndex index(all, w, h);
            EXPECT_TRUE(DrawnTwice(all, index).empty()) << c.what << ", " << bits << " bits:" << Describe(*lines);
            EXPECT_EQ(NetworkCount(*lines, w, h), 1u) << c.what << ", " << bits << " bits:" << Describe(*lines);
        }
}

namespace {

// A sheet in ../shared/data as a 1-bit image, ink set: bi-level images as
// their photometric says, others dark where the mean of their colours is
// below half; raw PBM pages (set bits black) read here.
std::unique_ptr<CRasterImage> LoadSheet(const std::string &path)
{
    if (path.size() > 4 && path.substr(path.size() - 4) == ".pbm")
        return LoadBilevelSheet(path);
    CRasterImage file;
    if (!LoadImageFile(path.c_str(), &file))
        return nullptr;
    auto bits = MakeImage(file.width, file.height, 1, 1, RI_KIND_WHITE_IS_ZERO);
    for (int y = 0; y < file.height; y++)
        for (int x = 0; x < file.width; x++) {
            bool ink;
            if (file.bitsPerSample == 1) {
                ink = (file.kind == RI_KIND_WHITE_IS_ZERO) == (file.GetPixel1(x, y) != 0);
            } else {
                int v = 0;
                for (int p = 0; p < std::min(file.planes, 3); p++)
                    v += file.GetPlanePixel8(x, y, p);
                ink = v < 128 * std::min(file.planes, 3);
            }
            if (ink)
                bits->SetPixel1(x, y, 1);
        }
    return bits;
}

// Runs of ink in each row, joined into 8-connected components.
struct InkComponents {
    struct Run {
        int x0, x1; // inclusive
        size_t component;
    };
    std::vector<std::vector<Run>> rows;
    explicit InkComponents(const CRasterImage &img) : rows(static_cast<size_t>(img.height))
    {
        std::vector<size_t> parent;
        for (int y = 0; y < img.height; y++) {
            for (int x = 0; x < img.width; x++) {
                if (!InkAt(img, x, y))
                    continue;
                const int x0 = x;
                while (x + 1 < img.width && InkAt(img, x + 1, y))
                    x++;
                const size_t c = parent.size();
                parent.push_back(c);
                rows[static_cast<size_t>(y)].push_back(Run{x0, x, c});
            }
            if (y == 0)
                continue;
            // Runs touching in the row above, diagonals included.
            for (const Run &r : rows[static_cast<size_t>(y)])
                for (const Run &a : rows[static_cast<size_t>(y) - 1])
                    if (a.x0 <= r.x1 + 1 && a.x1 >= r.x0 - 1) {
                        size_t p = r.component, q = a.component;
                        while (parent[p] != p)
                            p = parent[p];
                        while (parent[q] != q)
                            q = parent[q];
                        parent[std::max(p, q)] = std::min(p, q);
                    }
        }
        for (auto &row : rows)
            for (Run &r : row) {
                while (parent[r.component] != r.component)
                    r.component = parent[r.component];
            }
    }
    // The component of the ink pixel (x, y), or -1 on background.
    int64_t At(int x, int y) const
    {
        if (y < 0 || static_cast<size_t>(y) >= rows.size())
            return -1;
        for (const Run &r : rows[static_cast<size_t>(y)])
            if (x >= r.x0 && x <= r.x1)
                return static_cast<int64_t>(r.component);
        return -1;
    }
};

// Networks beyond the first in each ink component, summed over the sheet:
// each line belongs to the component under its first vertex on ink.
size_t NetworkSplits(const CRasterImage &img, const std::vector<std::vector<CPointf>> &lines)
{
    const InkComponents ink(img);
    const LineIndex index(lines, img.width, img.height);
    UnionFind networks = Networks(lines, index);
    std::vector<std::pair<int64_t, size_t>> componentNetwork;
    for (size_t l = 0; l < lines.size(); l++) {
        int64_t c = -1;
        for (const CPointf &p : lines[l]) {
            if ((c = ink.At(static_cast<int>(p.x), static_cast<int>(p.y))) >= 0)
                break;
        }
        if (c >= 0)
            componentNetwork.emplace_back(c, networks.Root(l));
    }
    std::sort(componentNetwork.begin(), componentNetwork.end());
    componentNetwork.erase(std::unique(componentNetwork.begin(), componentNetwork.end()), componentNetwork.end());
    size_t splits = 0;
    for (size_t i = 1; i < componentNetwork.size(); i++)
        splits += componentNetwork[i].first == componentNetwork[i - 1].first;
    return splits;
}

// Strokes that cross the sheet's edge: a run of 2 to 15 edge pixels of ink
// whose middle column (or row) is ink 15 px deep into the sheet. Those
// whose run no line end reaches (within a pixel of the edge pixel centres,
// within the run and a pixel beside it) are listed.
std::vector<std::string> StrokesShortOfTheEdge(const CRasterImage &img, const std::vector<std::vector<CPointf>> &lines)
{
    std::vector<CPointf> ends;
    for (const auto &pts : lines) {
        ends.push_back(pts.front());
        ends.push_back(pts.back());
    }
    std::vector<std::string> missed;
    const int w = img.width, h = img.height;
    // Each edge as a start, a step along it and a step inward.
    struct Edge {
        int x, y, ax, ay, ix, iy, length;
    };
    const Edge edges[] = {{0, 0, 1, 0, 0, 1, w}, {0, h - 1, 1, 0, 0, -1, w}, {0, 0, 0, 1, 1, 0, h}, {w - 1, 0, 0, 1, -1, 0, h}};
    for (const Edge &e : edges)
        for (int i = 0; i < e.length; i++) {
            if (!InkAt(img, e.x + e.ax * i, e.y + e.ay * i))
                continue;
            const int first = i;
            while (i + 1 < e.length && InkAt(img, e.x + e.ax * (i + 1), e.y + e.ay * (i + 1)))
                i++;
            const int run = i - first + 1, mid = (first + i) / 2;
            if (run < 2 || run > 15)
                continue;
            bool deep = true;
            for (int k = 0; k < 15 && deep; k++)
                deep = InkAt(img, e.x + e.ax * mid + e.ix * k, e.y + e.ay * mid + e.iy * k);
            if (!deep)
                continue;
            bool reached = false;
            for (const CPointf &p : ends) {
                const double along = e.ax ? p.x : p.y, across = e.ax ? p.y : p.x;
                const double edgeCentre = (e.ax ? e.y : e.x) + 0.5;
                reached = reached || (std::fabs(across - edgeCentre) <= 1.0 && along >= first - 1 && along <= i + 2);
            }
            if (!reached)
                missed.push_back("(" + std::to_string(e.x + e.ax * mid) + "," + std::to_string(e.y + e.ay * mid) + ")");
        }
    return missed;
}


// Knots of the line network: cycles of one, two or three lines, in all
// under kKnotRound px round, that hold no paper inside (no background pixel
// centre of the binary image lies inside them). A closed line is a loop,
// two lines between the same two places are one drawn twice, three are a
// triangle. A line's vertex where another line ends is a place too.
struct Knots {
    std::vector<CPointf> loops, doubles, triangles;
    size_t Count() const { return loops.size() + doubles.size() + triangles.size(); }
};

const double kKnotRound = 60.0;

// Paper: a background pixel, but for a pinhole (a single background pixel
// whose four side neighbours are ink, a flaw of the scan that the thinning
// reads as ink).
bool PaperAt(const CRasterImage &img, int x, int y)
{
    return !InkAt(img, x, y) &&
           !(InkAt(img, x - 1, y) && InkAt(img, x + 1, y) && InkAt(img, x, y - 1) && InkAt(img, x, y + 1));
}

// Whether a paper pixel's centre lies inside the ring or on it.
bool PaperInside(const CRasterImage &img, const std::vector<CPointf> &ring)
{
    float x0 = ring[0].x, x1 = x0, y0 = ring[0].y, y1 = y0;
    for (const CPointf &p : ring) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    for (int y = static_cast<int>(std::floor(y0)) - 1; y <= static_cast<int>(std::ceil(y1)); y++)
        for (int x = static_cast<int>(std::floor(x0)) - 1; x <= static_cast<int>(std::ceil(x1)); x++) {
            if (!PaperAt(img, x, y))
                continue;
            const CPointf c{x + 0.5f, y + 0.5f};
            bool inside = false;
            for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
                const CPointf a = ring[i], b = ring[j];
                if (SegmentDistance(c, a, b) < 1e-4)
                    return true;
                if ((a.y > c.y) != (b.y > c.y) && c.x < a.x + (c.y - a.y) * (b.x - a.x) / (b.y - a.y))
                    inside = !inside;
            }
            if (inside)
                return true;
        }
    return false;
}

Knots FindKnots(const CRasterImage &img, const std::vector<std::vector<CPointf>> &lines)
{
    auto key = [](CPointf p) {
        uint32_t x, y;
        std::memcpy(&x, &p.x, 4);
        std::memcpy(&y, &p.y, 4);
        return static_cast<uint64_t>(y) << 32 | x;
    };
    std::vector<uint64_t> places;
    for (const auto &pts : lines)
        if (pts.size() >= 2) {
            places.push_back(key(pts.front()));
            places.push_back(key(pts.back()));
        }
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    auto place = [&](CPointf p) -> int64_t {
        const auto it = std::lower_bound(places.begin(), places.end(), key(p));
        return it != places.end() && *it == key(p) ? it - places.begin() : -1;
    };
    // The lines cut at the places on them: the edges between places.
    struct Edge {
        int64_t a, b;
        std::vector<CPointf> pts;
        double length;
    };
    std::vector<Edge> edges;
    for (const auto &pts : lines) {
        if (pts.size() < 2)
            continue;
        std::vector<CPointf> piece{pts[0]};
        for (size_t i = 1; i < pts.size(); i++) {
            piece.push_back(pts[i]);
            if (i + 1 == pts.size() || place(pts[i]) >= 0) {
                edges.push_back(Edge{place(piece.front()), place(pts[i]), piece, LineLength(piece)});
                piece = {pts[i]};
            }
        }
    }
    Knots knots;
    std::vector<std::vector<size_t>> at(places.size());
    for (size_t e = 0; e < edges.size(); e++) {
        const Edge &edge = edges[e];
        if (edge.a == edge.b) {
            if (edge.length < kKnotRound && !PaperInside(img, edge.pts))
                knots.loops.push_back(edge.pts.front());
            continue;
        }
        at[static_cast<size_t>(edge.a)].push_back(e);
        at[static_cast<size_t>(edge.b)].push_back(e);
    }
    auto other = [&](size_t e, int64_t from) { return edges[e].a == from ? edges[e].b : edges[e].a; };
    // The ring of edges walked from place from.
    auto ring = [&](const std::vector<size_t> &path, int64_t from) {
        std::vector<CPointf> r;
        int64_t p = from;
        for (size_t e : path) {
            std::vector<CPointf> pts = edges[e].pts;
            if (edges[e].a != p)
                std::reverse(pts.begin(), pts.end());
            r.insert(r.end(), pts.begin(), pts.end() - 1);
            p = other(e, p);
        }
        return r;
    };
    for (size_t p = 0; p < at.size(); p++)
        for (size_t i = 0; i < at[p].size(); i++)
            for (size_t j = i + 1; j < at[p].size(); j++) {
                size_t e = at[p][i], f = at[p][j];
                int64_t q = other(e, static_cast<int64_t>(p)), r = other(f, static_cast<int64_t>(p));
                if (q > r) {
                    std::swap(e, f);
                    std::swap(q, r);
                }
                // Each double once, from its lower place; each triangle from its lowest.
                if (q == r && q > static_cast<int64_t>(p)) {
                    if (edges[e].length + edges[f].length < kKnotRound &&
                        !PaperInside(img, ring({e, f}, static_cast<int64_t>(p))))
                        knots.doubles.push_back(edges[e].pts.front());
                    continue;
                }
                if (q <= static_cast<int64_t>(p))
                    continue;
                for (size_t g : at[static_cast<size_t>(q)])
                    if (other(g, q) == r && edges[e].length + edges[f].length + edges[g].length < kKnotRound &&
                        !PaperInside(img, ring({e, g, f}, static_cast<int64_t>(p))))
                        knots.triangles.push_back(edges[e].pts.front());
            }
    return knots;
}

} // namespace

TEST(SkeletonTopology, RealSheetsHoldTogether)
{
    // The networks beyond the first per ink component that an independent
    // tool gives on each sheet: GRASS 8.2, r.in.ascii of the 1-bit sheet
    // this test writes (ZEL_SKELETON_SHEETS=dir), r.thin, r.to.vect
    // type=line, v.out.ascii, turned into "x,y" lines of pixel coordinates
    // (dir/<sheet>.grass.txt), which this test then counts with the same
    // NetworkSplits (measured once, 16 Dec 2026; 0 on every sheet, the
    // sheets from itu2 on held to the same). Our lines may split no more
    // often, and hold no knot.
    struct Sheet {
        const char *file;
        size_t grassSplits;
    };
    const Sheet sheets[] = {
        {"map-vectorizer/test.tif", 0},
        {"libtiff/test/images/testfax4.tiff", 0},
        {"libtiff/test/images/lzw-single-strip.tiff", 0},
        {"spandsp/test-data/itu/fax/itu1.pbm", 0},
        {"spandsp/test-data/itu/fax/itu2.pbm", 0},
        {"spandsp/test-data/itu/fax/itu3.pbm", 0},
        {"spandsp/test-data/itu/fax/itu4.pbm", 0},
        {"spandsp/test-data/itu/fax/itu5.pbm", 0},
        {"spandsp/test-data/itu/fax/itu6.pbm", 0},
        {"spandsp/test-data/itu/fax/itu7.pbm", 0},
        {"spandsp/test-data/itu/fax/itu8.pbm", 0},
    };
    for (const Sheet &s : sheets) {
        const std::string path = SharedDataFile(s.file);
        if (path.empty())
            GTEST_SKIP() << "../shared/data is absent";
        auto img = LoadSheet(path);
        ASSERT_TRUE(img) << s.file;
        if (const char *dump = std::getenv("ZEL_SKELETON_SHEETS")) {
            // The 1-bit sheet for the measurement with the other tool.
            std::string name = s.file;
            std::replace(name.begin(), name.end(), '/', '_');
            std::ofstream out(std::string(dump) + "/" + name + ".pbm", std::ios::binary);
            out << "P4\n" << img->width << " " << img->height << "\n";
            for (int y = 0; y < img->height; y++)
                out.write(reinterpret_cast<const char *>(img->pixels) + y * img->GetRowBytes(), (img->width + 7) / 8);
        }
        if (const char *dir = std::getenv("ZEL_SKELETON_SHEETS")) {
            // Lines the other tool traced, one a text line of "x,y" pixel
            // coordinates, counted the same way.
            std::string name = s.file;
            std::replace(name.begin(), name.end(), '/', '_');
            std::ifstream in(std::string(dir) + "/" + name + ".grass.txt");
            std::vector<std::vector<CPointf>> other;
            for (std::string text; std::getline(in, text);) {
                std::istringstream points(text);
                std::vector<CPointf> line;
                float x, y;
                char comma;
                while (points >> x >> comma >> y)
                    line.emplace_back(x, y);
                if (line.size() >= 2)
                    other.push_back(line);
            }
            if (!other.empty())
                std::printf("%s: the other tool's %zu lines: %zu network splits\n", s.file, other.size(),
                            NetworkSplits(*img, other));
        }
        const auto lines = Vectorize(*img);
        const auto all = PointsOf(*lines);
        const size_t splits = NetworkSplits(*img, all);
        const LineIndex index(all, img->width, img->height);
        const std::vector<CPointf> twice = DrawnTwice(all, index);
        const std::vector<std::string> shortOfEdge = StrokesShortOfTheEdge(*img, all);
        const Knots knots = FindKnots(*img, all);
        std::printf("%s: %d lines, %zu network splits, %zu drawn twice, %zu strokes short of the edge, knots: %zu "
                    "loops, %zu doubles, %zu triangles\n",
                    s.file, lines->GetCount(), splits, twice.size(), shortOfEdge.size(), knots.loops.size(),
                    knots.doubles.size(), knots.triangles.size());
        std::ostringstream knotted;
        for (const CPointf &p : knots.loops)
            knotted << " loop at (" << p.x << "," << p.y << ")";
        for (const CPointf &p : knots.doubles)
            knotted << " double at (" << p.x << "," << p.y << ")";
        for (const CPointf &p : knots.triangles)
            knotted << " triangle at (" << p.x << "," << p.y << ")";
        EXPECT_EQ(knots.Count(), 0u) << s.file << ":" << knotted.str();
        EXPECT_LE(splits, s.grassSplits) << s.file;
        std::ostringstream where;
        for (const CPointf &p : twice)
            where << " (" << p.x << "," << p.y << ")";
        EXPECT_TRUE(twice.empty()) << s.file << ":" << where.str();
        std::string edge;
        for (const std::string &e : shortOfEdge)
            edge += " " + e;
        EXPECT_TRUE(shortOfEdge.empty()) << s.file << ":" << edge;
    }
}

