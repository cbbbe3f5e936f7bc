/*
 * Checks the model behind the flip dialog against small in-memory lists of lines, points and
 * notes. Each test fills the fixture's lists, builds a model over them and calls its flip or
 * rotate methods, which change the lists in place and return a mask of the kinds they changed. The
 * model takes its initial ticks from what the lists hold, so the lists are filled before it is
 * built, or the ticks are set by hand.
 */
#include <gtest/gtest.h>

#include "vector/ChainList.h"
#include "vector/FlipDlgModel.h"
#include "vector/Note.h"
#include "vector/PtList.h"
#include "vector/VectorTestSupport.h"

namespace {

bool Same(const RECT &a, const RECT &b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// GoogleTest builds a new fixture for each test, so the lists start empty. The workspace is wider
// than high, so mixing up the two axes gives wrong numbers.
struct FlipFixture : ::testing::Test {
    CChainList lines;
    CPtList points;
    CNoteList notes;
    RECT workspace{0, 0, 100, 50};

    CChain &AddLine(std::initializer_list<CPointf> pts)
    {
        return **lines.AddTail(MakeChain(pts));
    }
    // Returns a copy, so a result kept before a flip still holds the old vertices afterwards. The
    // list must not be empty.
    std::vector<CPointf> FirstLine() const { return lines.GetHead()->Points(); }
};

TEST_F(FlipFixture, BoxesStartTickedForTheKindsTheDocumentHolds)
{
    AddLine({{10, 20}, {30, 20}});
    CFlipDlgModel linesOnly(&lines, &points, &notes, workspace);
    EXPECT_TRUE(linesOnly.m_lines);
    EXPECT_FALSE(linesOnly.m_points);
    EXPECT_FALSE(linesOnly.m_notes);

    points.AddPoint(5, 5, 1, 3, 0);
    notes.AddNote(RECT{1, 2, 11, 12}, "A");
    CFlipDlgModel all(&lines, &points, &notes, workspace);
    EXPECT_TRUE(all.m_lines && all.m_points && all.m_notes);
}

TEST_F(FlipFixture, ButtonsMapTheTickedKindsAcrossTheWorkspace)
{
    AddLine({{10, 20}, {30, 20}});
    points.AddPoint(10.5f, 3.25f, 1, 3, 0);
    notes.AddNote(RECT{1, 2, 11, 12}, "A");
    CFlipDlgModel model(&lines, &points, &notes, workspace);
    int reported = 0;
    model.m_onChanged = [&reported](int kinds) { reported = kinds; };

    // Rotate 90 Degree exchanges x and y of every element.
    EXPECT_EQ(model.RotateXY(), kFlipLines | kFlipPoints | kFlipNotes);
    EXPECT_EQ(reported, kFlipLines | kFlipPoints | kFlipNotes);
    ASSERT_EQ(FirstLine().size(), 2u);
    EXPECT_EQ(FirstLine()[0], CPointf(20, 10));
    EXPECT_EQ(FirstLine()[1], CPointf(20, 30));
    EXPECT_EQ(points.GetHead()->x, 3.25f);
    EXPECT_EQ(points.GetHead()->y, 10.5f);
    // The three operations build on each other: this rectangle is the input of the flip below,
    // where left becomes 100 - 12 = 88 and right 100 - 2 = 98. The edges trade places, which keeps
    // left below right.
    EXPECT_TRUE(Same(notes.GetHead()->m_rect, RECT{2, 1, 12, 11}));

    // Flip Horizontal: x' = 0 + 100 - x; the line's bounds follow.
    EXPECT_EQ(model.FlipHorizontal(), kFlipLines | kFlipPoints | kFlipNotes);
    EXPECT_EQ(FirstLine()[0], CPointf(80, 10));
    EXPECT_EQ(lines.GetHead()->m_bounds.left, 80 - lines.GetHead()->m_width);
    EXPECT_EQ(points.GetHead()->x, 96.75f);
    EXPECT_TRUE(Same(notes.GetHead()->m_rect, RECT{88, 1, 98, 11}));

    // Unticked kinds stay where they are.
    model.m_lines = FALSE;
    model.m_notes = FALSE;
    EXPECT_EQ(model.FlipVertical(), kFlipPoints);
    EXPECT_EQ(FirstLine()[0], CPointf(80, 10));
    // The rotation left y at 10.5, and the workspace is 50 high: 50 - 10.5 = 39.5.
    EXPECT_EQ(points.GetHead()->y, 39.5f);
    EXPECT_TRUE(Same(notes.GetHead()->m_rect, RECT{88, 1, 98, 11}));
}

TEST_F(FlipFixture, FlipTwiceIsTheIdentity)
{
    // Quarters and halves are exact in a float, so 50 - (50 - 20.25) gives 20.25 again and exact
    // comparison works.
    AddLine({{10.5f, 20.25f}, {30, 7}, {99.5f, 49}});
    points.AddPoint(3.5f, 44.75f, 1, 3, 0);
    notes.AddNote(RECT{1, 2, 11, 12}, "A");
    const std::vector<CPointf> before = FirstLine();
    const RECT boundsBefore = lines.GetHead()->m_bounds;
    CFlipDlgModel model(&lines, &points, &notes, workspace);
    for (int twice = 0; twice < 2; twice++)
        model.FlipVertical();
    EXPECT_EQ(FirstLine(), before);
    EXPECT_TRUE(Same(lines.GetHead()->m_bounds, boundsBefore));
    EXPECT_EQ(points.GetHead()->y, 44.75f);
    EXPECT_TRUE(Same(notes.GetHead()->m_rect, RECT{1, 2, 11, 12}));
    for (int twice = 0; twice < 2; twice++)
        model.FlipHorizontal();
    EXPECT_EQ(FirstLine(), before);
}

TEST_F(FlipFixture, NothingChangesWithoutDataOrDocument)
{
    // Ticked but empty lists are not touched, so nothing turns modified.
    CFlipDlgModel model(&lines, &points, &notes, workspace);
    // Empty lists start unticked, so the ticks are forced here to reach the empty-list case.
    model.m_lines = model.m_points = model.m_notes = TRUE;
    bool called = false;
    model.m_onChanged = [&called](int) { called = true; };
    EXPECT_EQ(model.FlipVertical(), kFlipNone);
    EXPECT_FALSE(called);

    AddLine({{1, 1}, {2, 2}});
    CFlipDlgModel noDocument(nullptr, nullptr, nullptr, workspace);
    noDocument.m_lines = TRUE;
    EXPECT_EQ(noDocument.RotateXY(), kFlipNone);
    EXPECT_FALSE(noDocument.m_lines && noDocument.m_points);
}

} // namespace
