// Snap Lines and the polygons as the user reaches them: one table of snap
// cases run through the "Snap Lines" dialog and through the script's
// LineSnap, which must agree line for line; and the script's
// CreatePolygons on a split grid, one polygon per cell.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/ZelDoc.h"
#include "platform/UiServices.h"
#include "vector/Layer.h"
#include "vector/PolyganList.h"
#include "vector/SnapDlgModels.h"

namespace {

// One row drives both the dialog and the script, so the expected count is given once. A count of 1
// from two lines means they were joined, and an unchanged count means the ends were left apart.
struct SnapCommandCase {
    const char *what;
    std::vector<std::vector<CPointf>> lines;
    int distance;
    bool locked; // the lines lie on a locked layer
    // ID given to the lines after the first, which has 0 itself. A value of 3 makes the IDs
    // differ, and ends 1 apart then stay unjoined even at distance 60.
    float secondId;
    int linesAfter;
};

// Most rows vary one condition around a gap well within the distance. The 30 degree bend, with
// directions (100, 0) and (86, 50), joins across a gap of 1, while the right angle with its gap of
// 5 does not. In the third-end rows the ends (50, 50) and (60, 50) are 10 apart and join, so three
// lines become 2. The third end is 50 or about 12.2 from (50, 50).
const std::vector<SnapCommandCase> kSnapCommandCases = {
    {"straight on, gap 10, at 50", {{{0, 0}, {30, 0}}, {{40, 0}, {70, 0}}}, 50, false, 0.0f, 1},
    {"straight on, gap 10, at 60", {{{0, 0}, {30, 0}}, {{40, 0}, {70, 0}}}, 60, false, 0.0f, 1},
    {"straight on, gap 10, at 20", {{{0, 0}, {30, 0}}, {{40, 0}, {70, 0}}}, 20, false, 0.0f, 1},
    {"parallel 1 pixel apart at 60", {{{0, 0}, {100, 0}}, {{100, 1}, {0, 1}}}, 60, false, 0.0f, 2},
    {"right angle at 60", {{{0, 0}, {100, 0}}, {{100, 5}, {100, 100}}}, 60, false, 0.0f, 2},
    {"bend of 30 degrees at 60", {{{0, 0}, {100, 0}}, {{101, 0}, {187, 50}}}, 60, false, 0.0f, 1},
    {"locked layer at 60", {{{0, 0}, {100, 0}}, {{101, 0}, {200, 0}}}, 60, true, 0.0f, 2},
    {"locked layer at 2", {{{0, 0}, {100, 0}}, {{101, 0}, {200, 0}}}, 2, true, 0.0f, 2},
    {"other ID at 60", {{{0, 0}, {100, 0}}, {{101, 0}, {200, 0}}}, 60, false, 3.0f, 2},
    {"other ID at 2", {{{0, 0}, {100, 0}}, {{101, 0}, {200, 0}}}, 2, false, 3.0f, 2},
    // A third end within the distance does not keep the nearest pair apart.
    {"third end at 50, at 60", {{{20, 50}, {50, 50}}, {{60, 50}, {90, 50}}, {{50, 100}, {50, 150}}}, 60, false, 0.0f, 2},
    {"third end at 50, at 49", {{{20, 50}, {50, 50}}, {{60, 50}, {90, 50}}, {{50, 100}, {50, 150}}}, 49, false, 0.0f, 2},
    {"third end 12 away, at 20", {{{20, 50}, {50, 50}}, {{60, 50}, {90, 50}}, {{52, 62}, {52, 150}}}, 20, false, 0.0f, 2},
    // A closed line is no end to join: a line ending at a square's closing corner stays apart.
    {"square and a line at its corner, at 3", {{{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}}, {{0, 0}, {-30, -30}}}, 3, false, 0.0f, 2},
    {"square and a line at its corner, at 60", {{{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}}, {{0, 0}, {-30, -30}}}, 60, false, 0.0f, 2},
};

// Builds the same starting document each time it is called, so the two ways of snapping can each
// change their own copy and still be compared.
void FillSnapDoc(CZelDoc &doc, const SnapCommandCase &k)
{
    doc.SetQuiet(TRUE);
    int layer = 0;
    if (k.locked) {
        CLayer *l = doc.Vectors().EditLayers()->AddNewLayer();
        l->SetLocked(true);
        // The lines must carry the new layer's own id, otherwise they would stay on layer 0 and
        // the lock would not concern them.
        layer = l->m_id;
    }
    float id = 0.0f;
    for (const std::vector<CPointf> &points : k.lines) {
        CChain *c = doc.Vectors().EditLines()->NewChain();
        c->SetPoints(points);
        c->m_layer = layer;
        c->m_id = id;
        c->RecalcRect();
        // The first pass uses 0, and from the second line on the case's ID applies, a third line
        // included.
        id = k.secondId;
    }
}

// Copies the points in list order, so the result stays a snapshot when the document's lines are
// later joined or moved. Comparing two results therefore checks the order of the lines and their
// direction too, but not their IDs or layers.
std::vector<std::vector<CPointf>> DocLinePoints(const CZelDoc &doc)
{
    std::vector<std::vector<CPointf>> out;
    for (const CChain *c : doc.Vectors().Lines())
        out.push_back(c->Points());
    return out;
}

} // namespace

TEST(SnapCommands, DialogAndScriptSnapAlike)
{
    for (const SnapCommandCase &k : kSnapCommandCases) {
        CZelDoc byDialog;
        FillSnapDoc(byDialog, k);
        // Has to be taken before the dialog runs, since OK changes these same lines.
        const auto before = DocLinePoints(byDialog);
        {
            CChainList &lines = *byDialog.Vectors().EditLines(DocEditCount::NotCounted);
            CSnapThreshDialog dlg(lines, byDialog.Vectors().Layers(), byDialog.Workspace());
            std::vector<std::string> texts = dlg.Texts();
            // Control 113 holds the distance. A negative index would become a huge size_t, and
            // at() then throws instead of writing outside the texts.
            texts.at(static_cast<size_t>(dlg.IndexOfControl(113))) = std::to_string(k.distance);
            ASSERT_TRUE(dlg.PressOk(texts)) << k.what;
        }
        CZelDoc byScript;
        FillSnapDoc(byScript, k);
        // The script gets a decimal number, such as 50.0, where the dialog gets the text 50. The
        // next test passes the script a whole number.
        const std::string line = "LineSnap " + std::to_string(k.distance) + ".0";
        EXPECT_TRUE(byScript.ExecuteScriptLine(line.c_str())) << k.what;

        EXPECT_EQ(static_cast<int>(DocLinePoints(byDialog).size()), k.linesAfter) << k.what;
        // The count is checked on the dialog's document alone. This equality carries it over to
        // the script's and also catches ends moved to different places.
        EXPECT_EQ(DocLinePoints(byScript), DocLinePoints(byDialog)) << k.what;
        // Two lines remaining would not show that an end had been shifted, so the locked cases
        // also compare the points with those from before snapping.
        if (k.locked) {
            EXPECT_EQ(DocLinePoints(byScript), before) << k.what;
        }
    }
}

TEST(SnapCommands, SquaresStayClosedForTheirPolygons)
{
    // Two squares, each with a diagonal from its closing corner to the
    // opposite one, keep their rings: four triangles after Split Lines and
    // Create Polygons.
    for (int distance : {3, 60}) {
        CZelDoc doc;
        doc.SetQuiet(TRUE);
        auto add = [&doc](std::vector<CPointf> points) {
            CChain *c = doc.Vectors().EditLines()->NewChain();
            c->SetPoints(std::move(points));
            // All lines share one ID, so differing IDs cannot be what keeps them apart.
            c->m_id = 1.0f;
            c->RecalcRect();
        };
        // The squares are 50 wide with 50 between them. The nearest ends of the two diagonals,
        // (50, 50) and (100, 0), are about 70.7 apart, beyond even 60, so two squares and two
        // diagonals must still be 4 lines.
        for (float x : {0.0f, 100.0f}) {
            add({{x, 0}, {x + 50, 0}, {x + 50, 50}, {x, 50}, {x, 0}});
            add({{x, 0}, {x + 50, 50}});
        }
        const std::string line = "LineSnap " + std::to_string(distance);
        ASSERT_TRUE(doc.ExecuteScriptLine(line.c_str()));
        int rings = 0;
        // A square still has its 5 points with the first repeated as the last. The true or false
        // result adds 1 or 0.
        for (const CChain *c : doc.Vectors().Lines())
            rings += c->GetCount() == 5 && c->Points().front() == c->Points().back();
        EXPECT_EQ(rings, 2) << distance;
        EXPECT_EQ(doc.Vectors().Lines().GetCount(), 4) << distance;
        SplitLayerLines(*doc.Vectors().EditLines(), 0, RGB(0, 0, 0), 0);
        ASSERT_TRUE(doc.ExecuteScriptLine("CreatePolygons 1"));
        int triangles = 0;
        // A closed triangle has 4 points, its first corner repeated. An undivided square has 5 and
        // is not counted.
        for (const CChain *c : doc.Vectors().Lines())
            triangles += c->GetCount() == 4 && c->Points().front() == c->Points().back();
        EXPECT_EQ(triangles, 4) << distance;
    }
}

TEST(PolygonCommands, ScriptCreatePolygonsClosesEveryCellOfASplitGrid)
{
    // The 22 lines of a 10 x 10 grid, split as Split Lines leaves them.
    const float cell = 20.0f;
    CChainList grid, pieces;
    for (int i = 0; i <= 10; i++) {
        CChain *h = grid.NewChain();
        h->SetPoints({CPointf(0, i * cell), CPointf(10 * cell, i * cell)});
        h->RecalcRect();
        CChain *v = grid.NewChain();
        v->SetPoints({CPointf(i * cell, 0), CPointf(i * cell, 10 * cell)});
        v->RecalcRect();
    }
    CPolyganList splitter(&grid, &pieces, 10, TRUE, 0);
    splitter.SplitIntersections();
    // Each of the 22 lines meets 11 crossing lines, two of them at its ends, which cuts it into 10
    // pieces: 22 x 10 = 220.
    ASSERT_EQ(pieces.GetCount(), 220);

    CZelDoc doc;
    doc.SetQuiet(TRUE);
    doc.Vectors().EditLines()->TakeAll(pieces);
    ASSERT_TRUE(doc.ExecuteScriptLine("CreatePolygons 1"));
    int cells = 0, outlines = 0;
    for (const CChain *c : doc.Vectors().Lines()) {
        ASSERT_EQ(c->Points().front(), c->Points().back());
        // Signed area summed edge by edge, which needs the repeated last point checked above to
        // include the closing edge. The cell (0, 0), (20, 0), (20, 20), (0, 20) gives 0 + 200 +
        // 200 + 0 = 400, and the reverse order gives -400.
        double area = 0.0;
        const auto &p = c->Points();
        for (size_t i = 0; i + 1 < p.size(); i++)
            area += 0.5 * (static_cast<double>(p[i].x) * p[i + 1].y - static_cast<double>(p[i + 1].x) * p[i].y);
        cells += std::fabs(area - cell * cell) < 1e-3;
        // The outline runs the opposite way round from the cells, so its area is -40000 and adding
        // 100 x 400 brings it to zero.
        outlines += std::fabs(area + 100 * cell * cell) < 1e-3;
    }
    EXPECT_EQ(cells, 100);
    EXPECT_EQ(outlines, 1);
    // 100 cells and one outline account for the whole list, so none of the 220 pieces may remain
    // beside the polygons.
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 101);
}
