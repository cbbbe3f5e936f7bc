// Grouping rings into polygons: the indexed search for each ring's parent
// against testing every earlier ring in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "MapGenerator.h"
#include "raster/RasterImage.h"
#include "vectorize/EdgeTrace.h"
#include "vectorize/PolyChainList.h"

namespace {

CChain *AddNestingRing(CChainList &list, const std::vector<CPointf> &pts)
{
    CChain *c = list.NewChain();
    for (const CPointf &p : pts)
        c->AddPoint(p);
    c->Close();
    c->RecalcRect();
    return c;
}

// A star-shaped ring of k vertices around (cx, cy), radii in [r0, r1].
std::vector<CPointf> StarRing(std::mt19937 &random, float cx, float cy, float r0, float r1, int k, bool snap)
{
    std::uniform_real_distribution<float> radius(r0, r1);
    std::vector<CPointf> pts;
    for (int i = 0; i < k; i++) {
        const double a = 2.0 * M_PI * i / k;
        const float r = radius(random);
        float x = cx + static_cast<float>(r * std::cos(a)), y = cy + static_cast<float>(r * std::sin(a));
        if (snap) {
            x = std::round(x * 2.0f) / 2.0f;
            y = std::round(y * 2.0f) / 2.0f;
        }
        pts.emplace_back(x, y);
    }
    return pts;
}

// The rings as BuildFromChains takes them: closed, by area, largest first.
std::vector<const CChain *> RingsByArea(const CChainList &list)
{
    std::vector<const CChain *> rings;
    for (const CChain *c : list)
        if (c && c->GetCount() > 2 && c->IsClosed(0))
            rings.push_back(c);
    std::stable_sort(rings.begin(), rings.end(),
                     [](const CChain *a, const CChain *b) { return a->GetArea() > b->GetArea(); });
    return rings;
}

void ExpectNestingAsAllPairs(const std::vector<const CChain *> &rings, const std::string &what)
{
    const std::vector<size_t> plain = FindRingParentsAllPairs(rings);
    const std::vector<size_t> indexed = FindRingParents(rings);
    ASSERT_EQ(plain.size(), rings.size()) << what;
    EXPECT_EQ(indexed, plain) << what;
    // The cases must nest for the comparison to mean something.
    size_t nested = 0;
    for (size_t i = 0; i < plain.size(); i++)
        nested += plain[i] != i;
    EXPECT_GT(nested, 0u) << what;
}

} // namespace

TEST(RingNesting, IndexedParentsAreThoseOfTheAllPairsSearch)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 random(seed);
        CChainList list;
        // Nested stars of many vertices, some sharing their centre with
        // snapped (touching, collinear) vertices.
        for (int s = 0; s < 12; s++) {
            const float cx = static_cast<float>(random() % 900), cy = static_cast<float>(random() % 900);
            float r = 60.0f + static_cast<float>(random() % 200);
            const bool snap = s % 2 == 0;
            for (int depth = 0; depth < 5 && r > 4.0f; depth++, r *= 0.55f)
                AddNestingRing(list, StarRing(random, cx, cy, r * 0.75f, r, 24 + static_cast<int>(random() % 300), snap));
        }
        // A grid of unit-aligned squares sharing sides and corners, and a
        // square copied exactly.
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) {
                const float l = 300.0f + 10.0f * x, t = 300.0f + 10.0f * y;
                AddNestingRing(list, {{l, t}, {l + 10, t}, {l + 10, t + 10}, {l, t + 10}});
            }
        AddNestingRing(list, {{300, 300}, {310, 300}, {310, 310}, {300, 310}});
        AddNestingRing(list, {{295, 295}, {385, 295}, {385, 385}, {295, 385}});
        // Many small rings everywhere, at pixel corners and centres.
        std::uniform_real_distribution<float> where(0.0f, 1000.0f);
        for (int i = 0; i < 1500; i++) {
            const float x = std::round(where(random) * 2.0f) / 2.0f, y = std::round(where(random) * 2.0f) / 2.0f;
            const float w = 0.5f + static_cast<float>(random() % 6);
            AddNestingRing(list, {{x, y}, {x + w, y}, {x + w / 2, y + w}});
        }
        // Flat rings, and one whose bounds were left reversed.
        AddNestingRing(list, {{10, 10}, {50, 10}, {90, 10}});
        CChain *reversed = AddNestingRing(list, {{400, 400}, {402, 400}, {402, 402}});
        reversed->m_bounds = RECT{402, 402, 400, 400};
        // Rings of two features: one's rings are never the other's holes.
        std::vector<const CChain *> all = RingsByArea(list);
        for (size_t i = 0; i < all.size(); i += 3)
            const_cast<CChain *>(all[i])->SetAttribute(0, i % 2 ? "a" : "b");

        ExpectNestingAsAllPairs(all, "seed " + std::to_string(seed));
        // Any order of the rings, not only by area.
        std::shuffle(all.begin(), all.end(), random);
        ExpectNestingAsAllPairs(all, "shuffled, seed " + std::to_string(seed));
    }
}

TEST(RingNesting, TracedOutlinesOfAGeneratedMapNestAsInTheAllPairsSearch)
{
    CRasterImage map;
    ASSERT_TRUE(GenerateMap(map, 1600, 1600, MapPixels::Bilevel, 64));
    CChainList outlines;
    CEdgeTrace tracer(map.pixels, 1600, 1600, 1, &outlines);
    tracer.SetArea(RECT{0, 0, 1599, 1599});
    ASSERT_TRUE(tracer.TraceAll(0));
    const std::vector<const CChain *> rings = RingsByArea(outlines);
    ASSERT_GT(rings.size(), 100u) << rings.size();
    ExpectNestingAsAllPairs(rings, "generated map");
}

// A glyph's hole pinched off its outer ring at every one of its vertices,
// as a traced and simplified outline leaves it (from a drawing): the hole is
// the outer ring's, never a polygon of its own lying over it. Also with the
// outer ring's edges cut into many, so that it is searched by rows, and
// with the hole turned either way.
TEST(RingNesting, AHolePinchedAtEveryVertexIsAHole)
{
    for (const int pieces : {1, 40})
        for (const bool reversed : {false, true}) {
            SCOPED_TRACE(std::to_string(pieces) + (reversed ? " reversed" : ""));
            const CPointf a(2837, 561), b(2839, 560), c(2840, 561), d(2840, 559);
            std::vector<CPointf> outer;
            for (int k = 0; k < pieces; k++)
                outer.emplace_back(a.x + (d.x - a.x) * k / pieces, a.y + (d.y - a.y) * k / pieces);
            outer.insert(outer.end(), {d, c, b});
            std::vector<CPointf> hole{b, d, c};
            if (reversed)
                std::reverse(hole.begin(), hole.end());
            CChainList list;
            AddNestingRing(list, outer);
            AddNestingRing(list, hole);
            const std::vector<const CChain *> rings = RingsByArea(list);
            ASSERT_EQ(rings.size(), 2u);
            EXPECT_EQ(FindRingParents(rings), (std::vector<size_t>{0, 0}));
            EXPECT_EQ(FindRingParentsAllPairs(rings), (std::vector<size_t>{0, 0}));
            CPolyChainList polygons;
            ASSERT_TRUE(polygons.BuildFromChains(list));
            ASSERT_EQ(polygons.GetCount(), 1);
            EXPECT_EQ(polygons.GetAt(0)->m_holes.GetCount(), 1);
        }
}

// A loop of a traced glyph's outline kept as a ring of its own beside the
// outline that runs round it, vertex for vertex the same way (lines traced
// before the walk went on through its start pixel): the loop is no
// polygon, since the outline's polygon covers it. Run the other way it is
// a hole and stays one; a ring of another feature is never dropped.
TEST(RingNesting, ALoopTracedAgainBesideItsOutlineIsLeftOut)
{
    const std::vector<CPointf> loop = {{1313, 2057}, {1315, 2057}, {1316, 2058}, {1316, 2064},
                                       {1315, 2061}, {1316, 2060}, {1314, 2057}};
    const std::vector<CPointf> outline = {{1311, 2058}, {1311, 2057}, {1312, 2058}, {1313, 2057}, {1315, 2057},
                                          {1316, 2058}, {1316, 2064}, {1315, 2061}, {1316, 2060}, {1314, 2057},
                                          {1313, 2057}, {1311, 2059}, {1311, 2064}};
    struct Case {
        const char *name;
        bool reversed, otherFeature;
        int polygons, repeats;
    };
    for (const Case &c : {Case{"the same way", false, false, 1, 1}, Case{"the other way", true, false, 2, 0},
                          Case{"another feature", false, true, 2, 0}}) {
        SCOPED_TRACE(c.name);
        CChainList list;
        list.m_columnNames = {"NAME"};
        AddNestingRing(list, outline)->m_attributes = {"glyph"};
        std::vector<CPointf> l = loop;
        if (c.reversed)
            std::reverse(l.begin() + 1, l.end());
        AddNestingRing(list, l)->m_attributes = {c.otherFeature ? "loop" : "glyph"};
        CPolyChainList polygons;
        ASSERT_TRUE(polygons.BuildFromChains(list));
        EXPECT_EQ(polygons.RepeatsLeftOut(), c.repeats);
        int count = 0;
        for (int i = 0; i < polygons.GetCount(); i++)
            count += polygons.GetAt(i)->GetPartCount();
        EXPECT_EQ(count, c.polygons);
    }
}

// The tracing numbers its rings by their nesting, and a traced hole stays a
// hole of its outer ring wherever smoothing moved it: across the outer
// ring, out of it, or round it (the outer ring then in its own hole). A
// number two outer rings hold, or an outer ring whose bounds the hole's do
// not meet, leaves the hole to containment.
TEST(RingNesting, ATracedHoleStaysAHoleOfItsOuterRing)
{
    CChainList traced, before;
    AddNestingRing(before, {{0, 0}, {1, 0}, {1, 1}})->m_outline = -7;
    CChain *outer = AddNestingRing(traced, {{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    CChain *hole = AddNestingRing(traced, {{10, 10}, {40, 10}, {40, 40}, {10, 40}});
    CChain *island = AddNestingRing(traced, {{20, 20}, {30, 20}, {30, 30}, {20, 30}});
    CChain *apart = AddNestingRing(traced, {{200, 0}, {250, 0}, {250, 50}, {200, 50}});
    ASSERT_TRUE(NumberTracedOutlines(traced, before));
    EXPECT_EQ(outer->m_outline, 8) << "numbered after the numbers beside";
    EXPECT_EQ(hole->m_outline, -8);
    EXPECT_EQ(apart->m_outline, 9) << "numbered by area, largest first";
    EXPECT_EQ(island->m_outline, 10);

    struct Case {
        const char *what;
        std::vector<CPointf> hole;
        int otherNumber, holes; // the number on a second outer ring
    };
    const std::vector<Case> cases = {
        {"across the outer ring", {{-20, 10}, {40, 10}, {40, 40}, {-20, 40}}, 2, 1},
        {"out of it, bounds meeting", {{100, 10}, {140, 10}, {140, 40}, {100, 40}}, 2, 1},
        {"round it", {{-10, -10}, {110, -10}, {110, 110}, {-10, 110}}, 2, 1},
        {"out of it, bounds apart", {{150, 10}, {190, 10}, {190, 40}, {150, 40}}, 2, 0},
        {"its number on two outer rings", {{-20, 10}, {40, 10}, {40, 40}, {-20, 40}}, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CChainList lines;
        CChain *o = AddNestingRing(lines, {{0, 0}, {100, 0}, {100, 100}, {0, 100}});
        o->m_outline = 1;
        AddNestingRing(lines, c.hole)->m_outline = -1;
        AddNestingRing(lines, {{300, 0}, {310, 0}, {310, 10}, {300, 10}})->m_outline = c.otherNumber;
        CPolyChainList polygons;
        ASSERT_TRUE(polygons.BuildFromChains(lines));
        const CPolyChain *p = polygons.PolygonOf(o);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetPartCount(), 1 + c.holes);
        // Whatever is no hole of the outer ring is a polygon of its own.
        EXPECT_EQ(polygons.GetCount(), 3 - c.holes);
    }
}
