// Test helpers of the polygon clipper: a polygon record filled the way
// users fill it, and two independent ways of finding the area of an
// operation (another clipping library, and slabs between event heights).
#ifndef ZEL_TESTS_VECTORIZE_CLIPPERORACLE_H
#define ZEL_TESTS_VECTORIZE_CLIPPERORACLE_H

#include <gtest/gtest.h>

#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

#include "vectorize/PolygonClipper.h"

namespace clipper_oracle {

using Ring = std::vector<std::pair<double, double>>;

// A polygon record allocated the way users fill it, freed with FreePolygon.
class Polygon {
public:
    Polygon() = default;
    explicit Polygon(const std::vector<Ring> &rings) { Set(rings); }
    ~Polygon() { FreePolygon(&p); }
    Polygon(const Polygon &) = delete;
    Polygon &operator=(const Polygon &) = delete;

    void Set(const std::vector<Ring> &rings)
    {
        FreePolygon(&p);
        if (rings.empty())
            return;
        p.contourCount = static_cast<int>(rings.size());
        p.holeFlags = static_cast<int *>(std::calloc(rings.size(), sizeof(int)));
        p.contours = static_cast<ContourEntry *>(std::calloc(rings.size(), sizeof(ContourEntry)));
        for (size_t c = 0; c < rings.size(); c++) {
            p.contours[c].vertexCount = static_cast<int>(rings[c].size());
            p.contours[c].vertices =
                static_cast<ContourVertex *>(std::malloc(sizeof(ContourVertex) * (rings[c].size() + 1)));
            for (size_t i = 0; i < rings[c].size(); i++)
                p.contours[c].vertices[i] = {rings[c][i].first, rings[c][i].second};
        }
    }

    std::vector<Ring> Rings() const
    {
        std::vector<Ring> out;
        for (int c = 0; c < p.contourCount; c++) {
            Ring r;
            for (int i = 0; i < p.contours[c].vertexCount; i++)
                r.emplace_back(p.contours[c].vertices[i].x, p.contours[c].vertices[i].y);
            out.push_back(r);
        }
        return out;
    }

    std::vector<int> Holes() const { return std::vector<int>(p.holeFlags, p.holeFlags + p.contourCount); }

    // Outer contours add, holes subtract.
    double Area() const
    {
        double total = 0.0;
        for (int c = 0; c < p.contourCount; c++) {
            const ContourEntry &e = p.contours[c];
            double a = 0.0;
            for (int i = 0; i < e.vertexCount; i++) {
                const ContourVertex &u = e.vertices[i];
                const ContourVertex &v = e.vertices[(i + 1) % e.vertexCount];
                a += u.x * v.y - v.x * u.y;
            }
            total += (p.holeFlags[c] ? -0.5 : 0.5) * std::fabs(a);
        }
        return total;
    }

    ContourPolygon p{0, nullptr, nullptr};
};

constexpr double kOracleScale = 1e15; // the other library works on 64-bit integers

inline ClipperLib::Paths ToPaths(const std::vector<Ring> &rings)
{
    ClipperLib::Paths paths;
    for (const Ring &r : rings) {
        ClipperLib::Path path;
        for (const auto &v : r)
            path.emplace_back(static_cast<ClipperLib::cInt>(std::llround(v.first * kOracleScale)),
                              static_cast<ClipperLib::cInt>(std::llround(v.second * kOracleScale)));
        paths.push_back(path);
    }
    return paths;
}

inline double OracleArea(int op, const std::vector<Ring> &subject, const std::vector<Ring> &clip)
{
    static const ClipperLib::ClipType types[4] = {ClipperLib::ctDifference, ClipperLib::ctIntersection,
                                                  ClipperLib::ctXor, ClipperLib::ctUnion};
    ClipperLib::Clipper c;
    c.AddPaths(ToPaths(subject), ClipperLib::ptSubject, true);
    c.AddPaths(ToPaths(clip), ClipperLib::ptClip, true);
    ClipperLib::Paths solution;
    c.Execute(types[op], solution, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    double area = 0.0;
    for (const auto &path : solution)
        area += ClipperLib::Area(path);
    return std::fabs(area) / (kOracleScale * kOracleScale);
}

// The area of an operation by slabs: between consecutive heights of all
// vertices and edge crossings no two edges cross, so the covered width is
// linear in y and its value at mid-height gives the slab's area exactly.
// Used to decide between the two clippers where they disagree.
inline double SlabArea(int op, const std::vector<Ring> &subject, const std::vector<Ring> &clip)
{
    struct Edge {
        double x0, y0, x1, y1;
        int polygon;
    };
    std::vector<Edge> edges;
    std::vector<double> ys;
    const std::vector<Ring> *polys[2] = {&subject, &clip};
    for (int p = 0; p < 2; p++)
        for (const Ring &r : *polys[p])
            for (size_t i = 0; i < r.size(); i++) {
                const auto &a = r[i];
                const auto &b = r[(i + 1) % r.size()];
                ys.push_back(a.second);
                if (a.second != b.second)
                    edges.push_back({a.first, a.second, b.first, b.second, p});
            }
    for (size_t i = 0; i < edges.size(); i++)
        for (size_t j = i + 1; j < edges.size(); j++) {
            const Edge &a = edges[i], &b = edges[j];
            const double dax = a.x1 - a.x0, day = a.y1 - a.y0, dbx = b.x1 - b.x0, dby = b.y1 - b.y0;
            const double den = dax * dby - day * dbx;
            if (den == 0.0)
                continue;
            const double t = ((b.x0 - a.x0) * dby - (b.y0 - a.y0) * dbx) / den;
            const double u = ((b.x0 - a.x0) * day - (b.y0 - a.y0) * dax) / den;
            if (t > 0 && t < 1 && u > 0 && u < 1)
                ys.push_back(a.y0 + t * day);
        }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    double area = 0.0;
    for (size_t k = 0; k + 1 < ys.size(); k++) {
        const double ym = 0.5 * (ys[k] + ys[k + 1]);
        std::vector<std::pair<double, int>> xs;
        for (const Edge &e : edges)
            if ((e.y0 < ym) != (e.y1 < ym))
                xs.emplace_back(e.x0 + (ym - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.polygon);
        std::sort(xs.begin(), xs.end());
        int in[2] = {0, 0};
        double width = 0.0;
        for (size_t i = 0; i + 1 < xs.size(); i++) {
            in[xs[i].second] ^= 1;
            const bool s = in[0], c = in[1];
            const bool covered = op == CLIP_DIFFERENCE ? (s && !c)
                                 : op == CLIP_INTERSECTION ? (s && c)
                                 : op == CLIP_XOR ? (s != c)
                                                  : (s || c);
            if (covered)
                width += xs[i + 1].first - xs[i].first;
        }
        area += width * (ys[k + 1] - ys[k]);
    }
    return area;
}

// Random rings, self-crossing as often as not; `grid` > 0 puts the vertices
// on integer points of a small grid, where edges coincide, vertices share
// heights and three edges often cross in one point.
inline std::vector<Ring> RandomPolygon(std::mt19937_64 &rng, int grid)
{
    std::uniform_int_distribution<int> contours(1, 3), vertices(3, 10);
    std::uniform_real_distribution<double> coord(-100.0, 100.0);
    std::uniform_int_distribution<int> gridCoord(0, grid > 0 ? grid : 1);
    std::vector<Ring> rings(contours(rng));
    for (Ring &r : rings) {
        const int n = vertices(rng);
        for (int i = 0; i < n; i++) {
            if (grid > 0)
                r.emplace_back(gridCoord(rng), gridCoord(rng));
            else
                r.emplace_back(coord(rng), coord(rng));
        }
    }
    return rings;
}

inline bool AreasAgree(double a, double b)
{
    return std::fabs(a - b) <= 1e-9 * std::max(std::fabs(b), 1.0);
}

// Where the independent clipper disagrees on grid vertices, the slab area
// decides; the other library is known to stumble on some of these.
inline void CompareWithOracle(int pairs, int grid, uint64_t seed)
{
    std::mt19937_64 rng(seed);
    int failures = 0;
    for (int k = 0; k < pairs && failures < 10; k++) {
        const auto subject = RandomPolygon(rng, grid);
        const auto clip = RandomPolygon(rng, grid);
        for (int op = 0; op < 4; op++) {
            Polygon s(subject), c(clip), r;
            ClipPolygons(op, &s.p, &c.p, &r.p);
            const double ours = r.Area();
            const double theirs = OracleArea(op, subject, clip);
            if (AreasAgree(ours, theirs))
                continue;
            const double slabs = grid > 0 ? SlabArea(op, subject, clip) : theirs;
            if (grid > 0 && std::fabs(ours - slabs) <= 1e-9 * std::max(slabs, 1.0) &&
                std::fabs(theirs - slabs) > 1e-6)
                continue;
            ADD_FAILURE() << "pair " << k << " operation " << op << ": area " << ours << ", other library "
                          << theirs << ", by slabs " << slabs;
            failures++;
        }
    }
}

} // namespace clipper_oracle

#endif
