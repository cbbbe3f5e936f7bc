// Smoothing and generalisation of lines: the B-spline, Generalize and the
// removal of collinear vertices, and their forms over a list, which move a
// polygon layer's shared boundaries once for both faces.
#include <gtest/gtest.h>

#include "vectorize/Simplify.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "ListTestSupport.h"
#include "VectorTestSupport.h"
#include "formats/RegionFaces.h"
#include "platform/UiServices.h"
#include "vector/ChainList.h"
#include "vector/LayerEdges.h"
#include "vector/LineEditDlgModels.h"

namespace {

std::vector<CPointf> Vertices(int n, float (*fx)(int), float (*fy)(int))
{
    std::vector<CPointf> v;
    for (int i = 0; i < n; i++)
        v.emplace_back(fx(i), fy(i));
    return v;
}

std::unique_ptr<CChain> LineOf(const std::vector<CPointf> &pts)
{
    auto c = std::make_unique<CChain>(1, 0.0f, 0x00FF00);
    c->SetPoints(pts);
    c->RecalcRect();
    return c;
}

// The B-spline as written out step by step: control points every step-th
// vertex and the last, the knot vector, every span sampled with the float
// parameter, and the whole basis table (every column) recomputed per sample.
std::vector<CPointf> ReferenceBSpline(const std::vector<CPointf> &v, int step, int nodes,
                                      std::vector<CPointf> *controlOut = nullptr)
{
    const int c = static_cast<int>(v.size());
    if (c < 3)
        return v;
    int s = std::min(step, c / 3);
    if (s <= 0)
        s = 1;
    const int d = c / s;
    std::vector<CPointf> cp;
    for (int i = 0; i < d; i++)
        cp.push_back(v[static_cast<size_t>(i * s)]);
    cp.push_back(v.back());
    if (controlOut)
        *controlOut = cp;
    const int n = static_cast<int>(cp.size());
    const int k = 4;
    const int t = std::max(nodes, 2);
    std::vector<int> K(static_cast<size_t>(n + k + 1), 0);
    for (int i = k; i < n; i++)
        K[i] = i - k + 1;
    for (int i = n; i < n + k; i++)
        K[i] = n - k + 2;
    std::vector<std::vector<float>> N(k + 1, std::vector<float>(static_cast<size_t>(n + 1), 0.0f));
    auto basis = [&](float u, int b) {
        for (auto &row : N)
            std::fill(row.begin(), row.begin() + n, 0.0f);
        for (int i = b; i <= n - 1; i++)
            N[1][i] = (static_cast<float>(K[i]) < u && u < static_cast<float>(K[i + 1])) ? 1.0f : 0.0f;
        for (int e = 2; e <= k; e++)
            for (int i = b; i <= n - 1; i++) {
                float val = 0.0f;
                if (K[i + e - 1] - K[i] != 0)
                    val = (u - static_cast<float>(K[i])) / static_cast<float>(K[i + e - 1] - K[i]) * N[e - 1][i];
                if (K[i + e] - K[i + 1] != 0)
                    val = val + (static_cast<float>(K[i + e]) - u) / static_cast<float>(K[i + e] - K[i + 1]) * N[e - 1][i + 1];
                N[e][i] = val;
            }
    };
    std::vector<CPointf> out;
    for (int j = k - 1; j <= n; j++) {
        const int q = j - k + 1;
        const float u0 = static_cast<float>(K[j] + 1e-7);
        const float a = static_cast<float>(static_cast<float>((static_cast<float>(K[j + 1]) - u0) / static_cast<float>(t)) - 1e-7);
        float u = u0;
        for (int smp = 0; smp < t; smp++) {
            if (smp == 0 || a > 1e-7)
                basis(u, q);
            float x = 0, y = 0, w = 0;
            for (int i = q; i < std::min(q + 2 * k - 2, n); i++) {
                x = x + N[k][i] * cp[i].x;
                y = y + N[k][i] * cp[i].y;
                w = w + N[k][i];
            }
            if (w != 0.0f)
                out.emplace_back(x, y);
            u = u + a;
        }
    }
    out.push_back(cp.back());
    return out;
}

// Generalize as the vertex array would be edited in place.
std::vector<CPointf> ReferenceGeneralize(std::vector<CPointf> v, float T)
{
    int a = 0, z = static_cast<int>(v.size()) - 1;
    const double limit = static_cast<double>(T) * T;
    while (a < z) {
        if (PointDistanceSquaredF(v[a], v[z]) == 0.0f) {
            a++;
            continue;
        }
        const double ux = static_cast<double>(v[z].x) - v[a].x, uy = static_cast<double>(v[z].y) - v[a].y;
        const double len2 = ux * ux + uy * uy;
        double best = limit;
        int r = a;
        for (int j = a + 1; j < z; j++) {
            const double px = static_cast<double>(v[j].x) - v[a].x, py = static_cast<double>(v[j].y) - v[a].y;
            const double dot = px * ux + py * uy;
            double d2;
            if (dot < 0)
                d2 = px * px + py * py;
            else if (dot > len2)
                d2 = (px - ux) * (px - ux) + (py - uy) * (py - uy);
            else
                d2 = (px * uy - py * ux) * (px * uy - py * ux) / len2;
            if (d2 > best) {
                best = d2;
                r = j;
            }
        }
        if (r == a) {
            v.erase(v.begin() + a + 1, v.begin() + z);
            a = a + 1;
            z = static_cast<int>(v.size()) - 1;
        } else if (r != a + 1) {
            z = r;
        } else {
            z = static_cast<int>(v.size()) - 1;
            a = a + 1;
        }
    }
    return v;
}

// RemoveCollinearPoints erasing one vertex at a time.
std::vector<CPointf> ReferenceCollinear(std::vector<CPointf> v)
{
    size_t i = 2;
    while (i < v.size()) {
        const CPointf A = v[i - 2], B = v[i - 1], C = v[i];
        if (B == A || (A.y == B.y && B.y == C.y) || (A.x == B.x && B.x == C.x) ||
            (C.y - B.y) * (B.x - A.x) == (B.y - A.y) * (C.x - B.x))
            v.erase(v.begin() + static_cast<long>(i) - 1);
        else
            i++;
    }
    if (v.size() >= 3 && v[v.size() - 2] == v.back())
        v.erase(v.end() - 2);
    return v;
}

} // namespace

TEST(BSpline, TooShortLineUnchanged)
{
    auto line = MakeChain({{0, 0}, {5, 5}});
    EXPECT_TRUE(line->BSplineSmooth(3, 4));
    EXPECT_EQ(line->Points(), (std::vector<CPointf>{{0, 0}, {5, 5}}));
}

TEST(BSpline, TenVerticesStepThree)
{
    // Control points 0, 3, 6, 9; knots 0,0,0,0,2,2,2,2: one cubic span
    // sampled at u = 1e-7 and u = 1, then vertex 9.
    const auto v = Vertices(10, [](int i) { return static_cast<float>(i); },
                            [](int i) { return static_cast<float>(i * i); });
    for (int nodes : {0, 1, 2}) {
        auto line = LineOf(v);
        const RECT before = line->m_bounds;
        EXPECT_TRUE(line->BSplineSmooth(3, nodes));
        ASSERT_EQ(line->GetCount(), 3) << nodes;
        EXPECT_NEAR(line->At(0).x, 0.0f, 1e-5);
        EXPECT_NEAR(line->At(0).y, 0.0f, 1e-5);
        // The middle of the Bezier arc: (P0 + 3 P3 + 3 P6 + P9) / 8.
        EXPECT_NEAR(line->At(1).x, (0 + 3 * 3 + 3 * 6 + 9) / 8.0f, 1e-4);
        EXPECT_NEAR(line->At(1).y, (0 + 3 * 9 + 3 * 36 + 81) / 8.0f, 1e-3);
        EXPECT_EQ(line->At(2), v[9]);
        EXPECT_EQ(line->m_bounds.right, before.right); // bounds not recomputed
    }
}

TEST(BSpline, StepOneTakesTheLastVertexTwice)
{
    const auto v = Vertices(10, [](int i) { return static_cast<float>(i * 2); },
                            [](int i) { return static_cast<float>((i * 7) % 5); });
    std::vector<CPointf> control;
    const std::vector<CPointf> expected = ReferenceBSpline(v, 1, 2, &control);
    ASSERT_EQ(control.size(), 11u);
    EXPECT_EQ(control[9], v[9]);
    EXPECT_EQ(control[10], v[9]);
    auto line = LineOf(v);
    EXPECT_TRUE(line->BSplineSmooth(1, 2));
    EXPECT_EQ(line->Points(), expected);
    // Spans [0,1] and [1,2] give 2 samples each; the spans starting on the
    // knots 2 .. 7 lose their first sample; the last span adds nothing.
    EXPECT_EQ(line->GetCount(), 2 + 2 + 5 + 1 + 1);
    EXPECT_EQ(line->Points().back(), v[9]);
}

TEST(BSpline, MatchesTheFullBasisComputationOnRandomLines)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(0.0f, 500.0f);
    std::uniform_int_distribution<int> count(3, 120), stepDist(-1, 6), nodesDist(0, 6);
    for (int trial = 0; trial < 200; trial++) {
        std::vector<CPointf> v;
        const int n = count(rng);
        for (int i = 0; i < n; i++)
            v.emplace_back(coord(rng), coord(rng));
        const int step = stepDist(rng), nodes = nodesDist(rng);
        auto line = LineOf(v);
        EXPECT_TRUE(line->BSplineSmooth(step, nodes));
        ASSERT_EQ(line->Points(), ReferenceBSpline(v, step, nodes)) << "trial " << trial;
    }
}

TEST(BSpline, LongLineStaysFast)
{
    // 200000 vertices through every vertex: the basis work per sample is
    // bounded by the span, not by the length of the line.
    std::vector<CPointf> v;
    for (int i = 0; i < 200000; i++)
        v.emplace_back(static_cast<float>(i % 1000), static_cast<float>(i / 1000));
    auto line = LineOf(v);
    EXPECT_TRUE(line->BSplineSmooth(1, 2));
    EXPECT_GT(line->GetCount(), 200000);
    EXPECT_EQ(line->Points().back(), v.back());
}

TEST(Generalize, ToleranceCases)
{
    struct Case {
        float tolerance;
        std::vector<CPointf> in, out;
    };
    const std::vector<Case> cases = {
        {1.0f, {{0, 0}, {5, 0.5f}, {10, 0}}, {{0, 0}, {10, 0}}},
        {0.4f, {{0, 0}, {5, 0.5f}, {10, 0}}, {{0, 0}, {5, 0.5f}, {10, 0}}},
        // Tolerance 0 removes collinear vertices instead.
        {0.0f, {{0, 0}, {5, 0}, {10, 0}, {10, 5}}, {{0, 0}, {10, 0}, {10, 5}}},
        {1.0f, {{0, 0}, {5, 5}}, {{0, 0}, {5, 5}}},
    };
    for (const Case &c : cases) {
        auto line = LineOf(c.in);
        line->Generalize(c.tolerance);
        EXPECT_EQ(line->Points(), c.out) << c.tolerance;
    }
}

TEST(Generalize, MatchesInPlaceEditingOnRandomLines)
{
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> stepDist(-2, 2), count(3, 200);
    for (int trial = 0; trial < 400; trial++) {
        std::vector<CPointf> v;
        CPointf p(50, 50);
        const int n = count(rng);
        for (int i = 0; i < n; i++) {
            v.push_back(p);
            p = CPointf(p.x + static_cast<float>(stepDist(rng)), p.y + static_cast<float>(stepDist(rng)));
        }
        if (trial % 3 == 0)
            v.push_back(v.front()); // closed lines start with equal ends
        const float T = 0.5f + static_cast<float>(trial % 5);
        auto line = LineOf(v);
        line->Generalize(T);
        // A closed line that would fold onto a spike keeps its vertices.
        std::vector<CPointf> expected = ReferenceGeneralize(v, T);
        if (v.front() == v.back() && expected.size() < 4)
            expected = v;
        ASSERT_EQ(line->Points(), expected) << "trial " << trial;
    }
}

TEST(RemoveCollinear, Cases)
{
    const std::vector<std::pair<std::vector<CPointf>, std::vector<CPointf>>> cases = {
        {{{0, 0}, {5, 0}, {10, 0}, {10, 5}}, {{0, 0}, {10, 0}, {10, 5}}},
        {{{0, 0}, {10, 0}, {5, 0}}, {{0, 0}, {5, 0}}},                     // reversal counts
        {{{0, 0}, {0, 0}, {3, 4}}, {{0, 0}, {3, 4}}},                      // repeated vertex
        {{{0, 0}, {1, 1}, {2, 2}, {2, 5}}, {{0, 0}, {2, 2}, {2, 5}}},      // slanted
        {{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 4}}, {{0, 0}, {4, 0}, {4, 4}, {0, 4}}},
        {{{0, 0}, {4, 0}, {4, 4}, {4, 4}}, {{0, 0}, {4, 0}, {4, 4}}},
    };
    for (const auto &c : cases) {
        auto line = LineOf(c.first);
        line->RemoveCollinearPoints();
        EXPECT_EQ(line->Points(), c.second);
    }
}

TEST(RemoveCollinear, MatchesOneAtATimeErasingOnRandomLines)
{
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> stepDist(-1, 1), count(1, 150);
    for (int trial = 0; trial < 500; trial++) {
        std::vector<CPointf> v;
        CPointf p(0, 0);
        const int n = count(rng);
        for (int i = 0; i < n; i++) {
            v.push_back(p);
            p = CPointf(p.x + static_cast<float>(stepDist(rng)), p.y + static_cast<float>(stepDist(rng)));
        }
        auto line = LineOf(v);
        line->RemoveCollinearPoints();
        ASSERT_EQ(line->Points(), ReferenceCollinear(v)) << "trial " << trial;
    }
    // A long straight line compacts in one pass.
    std::vector<CPointf> straight;
    for (int i = 0; i < 300000; i++)
        straight.emplace_back(static_cast<float>(i), 7.0f);
    auto line = LineOf(straight);
    line->RemoveCollinearPoints();
    EXPECT_EQ(line->Points(), (std::vector<CPointf>{{0, 7}, {299999, 7}}));
}

TEST(SmoothList, BSplineSmoothAllWithProgress)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CChainList list;
    for (int i = 0; i < 45; i++) {
        CChain *c = list.NewChain();
        for (int j = 0; j < 10; j++)
            c->AddPoint(static_cast<float>(j), static_cast<float>(i + (j % 2)));
    }
    EXPECT_TRUE(list.BSplineSmoothAll(3, 2));
    for (const CChain *c : list)
        EXPECT_EQ(c->GetCount(), 3);
    EXPECT_EQ(ui.progressUpper, 2);  // 45 / 20
    EXPECT_EQ(ui.progressPos, 2);     // stepped at lines 20 and 40
}

TEST(SmoothList, GeneralizeAndSimplifyInARectangle)
{
    for (int mode = 0; mode < 2; mode++) {
        CChainList list;
        CChain *near = list.NewChain();
        CChain *far = list.NewChain();
        for (float x : {0.0f, 5.0f, 10.0f}) {
            near->AddPoint(x, 0.0f);
            far->AddPoint(x + 500.0f, 500.0f);
        }
        near->RecalcRect();
        far->RecalcRect();
        RECT r;
        SetRect(&r, 0, 0, 20, 20);
        if (mode == 0)
            list.GeneralizeAll(1.0f, r);
        else
            SimplifyLinesInRect(list, 1.0, r);
        EXPECT_EQ(near->GetCount(), 2) << mode;
        EXPECT_EQ(far->GetCount(), 3) << mode;
        // The list's own smoothing marks it; the document's operation marks
        // the lines it smooths with SimplifyLinesInRect.
        if (mode == 0) {
        }
        SetRectEmpty(&r);
        if (mode == 0)
            list.GeneralizeAll(1.0f, r);
        else
            SimplifyLinesInRect(list, 1.0, r);
        EXPECT_EQ(far->GetCount(), 2) << mode;
    }
}

namespace {

// From a to b through 7 vertices between, each 0.75 off the straight way
// to alternate sides.
std::vector<CPointf> Zigzag(CPointf a, CPointf b)
{
    std::vector<CPointf> v{a};
    const float dx = (b.x - a.x) / 8, dy = (b.y - a.y) / 8;
    for (int i = 1; i < 8; i++) {
        const float off = i % 2 ? 0.75f : -0.75f;
        v.emplace_back(a.x + dx * i + (dy != 0 ? off : 0), a.y + dy * i + (dx != 0 ? off : 0));
    }
    v.push_back(b);
    return v;
}

// The paths one after the other (each reversed where asked), closed.
std::vector<CPointf> RingOf(std::initializer_list<std::pair<std::vector<CPointf>, bool>> paths)
{
    std::vector<CPointf> ring;
    for (auto [path, reversed] : paths) {
        if (reversed)
            std::reverse(path.begin(), path.end());
        ring.insert(ring.end(), path.begin() + (ring.empty() ? 0 : 1), path.end());
    }
    return ring;
}

CPointf GridNode(int i, int j)
{
    return CPointf(10.0f + 40.0f * static_cast<float>(i), 10.0f + 40.0f * static_cast<float>(j));
}

// A polygon layer as Create Polygon Layer leaves it: 2 x 2 cells 40 wide
// whose boundaries zigzag, the ring round them all and an island in the
// first cell; beside it a closed line and an open line of no layer.
void AddZigzagLayer(CChainList &lines)
{
    const auto h = [](int i, int j) { return Zigzag(GridNode(i, j), GridNode(i + 1, j)); };
    const auto v = [](int i, int j) { return Zigzag(GridNode(i, j), GridNode(i, j + 1)); };
    std::vector<std::vector<CPointf>> rings;
    for (int j = 0; j < 2; j++)
        for (int i = 0; i < 2; i++)
            rings.push_back(RingOf({{h(i, j), false}, {v(i + 1, j), false}, {h(i, j + 1), true}, {v(i, j), true}}));
    rings.push_back(RingOf({{h(0, 0), false}, {h(1, 0), false}, {v(2, 0), false}, {v(2, 1), false},
                            {h(1, 2), true}, {h(0, 2), true}, {v(0, 1), true}, {v(0, 0), true}}));
    rings.push_back(RingOf({{Zigzag({20, 20}, {40, 20}), false}, {Zigzag({40, 20}, {40, 40}), false},
                            {Zigzag({20, 40}, {40, 40}), true}, {Zigzag({20, 20}, {20, 40}), true}}));
    for (std::vector<CPointf> &ring : rings) {
        CChain *c = lines.NewChain();
        c->SetPoints(std::move(ring));
        c->m_polygonEdge = true;
        c->RecalcRect();
    }
    CChain *plain = lines.NewChain();
    plain->SetPoints(RingOf({{Zigzag({120, 10}, {160, 10}), false}, {Zigzag({160, 10}, {160, 50}), false},
                             {Zigzag({120, 50}, {160, 50}), true}, {Zigzag({120, 10}, {120, 50}), true}}));
    CChain *open = lines.NewChain();
    open->SetPoints(Zigzag({120, 70}, {160, 90}));
    for (CChain *c : {plain, open})
        c->RecalcRect();
}

int FacesOf(const CChainList &lines)
{
    CPolyChainList polygons;
    EXPECT_EQ(GroupRegionPolygons(lines, polygons), RegionsEnd::Done);
    return polygons.GetCount();
}

} // namespace

// Each way of smoothing the lines, from the desktop's dialogs or the list:
// the polygon layer's boundaries run along both faces' lines vertex for
// vertex, its nodes stay, its faces stay as many; other lines are smoothed
// on their own as before; the dialog's Cancel gives the layer back.
TEST(SmoothList, PolygonLayerBoundariesMoveOnceForBothFaces)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    struct Way {
        const char *name;
        std::function<std::unique_ptr<CLineDlgModel>(CChainList &)> smooth; // the dialog left open, or null
        std::function<void(CChain &)> alone; // what a line of no layer gets
    };
    const Way ways[] = {
        {"B-Spline Smoothing", [](CChainList &l) -> std::unique_ptr<CLineDlgModel> {
             auto dlg = std::make_unique<CBSplineDlg>(l);
             dlg->PressApply(dlg->Texts());
             return dlg;
         }, [](CChain &c) { c.BSplineSmooth(1, 2); }},
        {"Smooth Lines", [](CChainList &l) -> std::unique_ptr<CLineDlgModel> {
             auto dlg = std::make_unique<CNodesThreshDialog>(
                 l, 1.0f, RECT{0, 0, 0, 0}, [&l](float t, const RECT &r) { SimplifyLinesInRect(l, t, r); });
             dlg->PressApply(dlg->Texts());
             return dlg;
         }, [](CChain &c) { SimplifyPolyline(&c, 1.0); }},
        {"Generalize", [](CChainList &l) -> std::unique_ptr<CLineDlgModel> {
             l.GeneralizeAll(1.0f, RECT{0, 0, 0, 0});
             return nullptr;
         }, [](CChain &c) { c.Generalize(1.0f); }},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        CChainList lines;
        AddZigzagLayer(lines);
        const auto before = PointsOf(lines);
        ASSERT_EQ(FacesOf(lines), 4 + 1 + 1) << "the cells, the island, the line of no layer";
        std::vector<std::unique_ptr<CChain>> alone;
        for (const CChain *c : lines)
            if (!c->m_polygonEdge) {
                alone.push_back(std::make_unique<CChain>());
                alone.back()->CopyFrom(*c);
                way.alone(*alone.back());
            }

        const std::unique_ptr<CLineDlgModel> dlg = way.smooth(lines);
        ASSERT_NE(PointsOf(lines), before) << "nothing was smoothed";
        EXPECT_EQ(FacesOf(lines), 4 + 1 + 1);
        // Every stretch of the cells' and the outer ring's boundaries is
        // run along by exactly two of them.
        std::map<std::pair<std::pair<float, float>, std::pair<float, float>>, int> uses;
        int ring = 0;
        for (const CChain *c : lines) {
            if (!c->m_polygonEdge || ring++ == 5) // the island bounds one face
                continue;
            for (int i = 0; i + 1 < c->GetCount(); i++) {
                std::pair<float, float> a{c->At(i).x, c->At(i).y}, b{c->At(i + 1).x, c->At(i + 1).y};
                uses[std::minmax(a, b)]++;
            }
        }
        for (const auto &[segment, n] : uses)
            ASSERT_EQ(n, 2) << segment.first.first << "," << segment.first.second << " - " << segment.second.first
                            << "," << segment.second.second;
        // The nodes where three or four cells' boundaries meet stay.
        for (const CPointf node : {GridNode(1, 0), GridNode(0, 1), GridNode(1, 1), GridNode(2, 1), GridNode(1, 2)}) {
            int along = 0;
            for (const CChain *c : lines)
                along += std::count(c->Points().begin(), c->Points().end(), node) > 0;
            EXPECT_GE(along, 3) << node.x << "," << node.y;
        }
        size_t k = 0;
        for (const CChain *c : lines) {
            if (!c->m_polygonEdge) {
                EXPECT_EQ(c->Points(), alone[k++]->Points()) << "a line of no layer is smoothed on its own";
            }
        }

        if (dlg) {
            dlg->PressCancel();
            EXPECT_EQ(PointsOf(lines), before);
        }
    }
    EXPECT_TRUE(ui.Messages().empty()) << ui.Messages().front();
}
