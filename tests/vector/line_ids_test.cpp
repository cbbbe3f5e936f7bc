// Line IDs from the text notes over them and from the points inside them.
#include <gtest/gtest.h>

#include "VectorTestSupport.h"
#include "vector/ChainList.h"
#include "vector/Note.h"
#include "vector/PtList.h"

namespace {

CChain *AddIdLine(CChainList &list, float id, std::initializer_list<CPointf> points)
{
    CChain *c = list.NewChain();
    c->m_id = id;
    for (const CPointf &p : points)
        c->AddPoint(p);
    c->RecalcRect();
    return c;
}

std::vector<float> LineIds(const CChainList &list)
{
    std::vector<float> ids;
    for (const CChain *c : list)
        ids.push_back(c->m_id);
    return ids;
}

} // namespace

TEST(LineIds, ApplyNotesTakesTheFirstNumberMeetingTheLine)
{
    CChainList lines;
    AddIdLine(lines, 1, {{10, 10}, {50, 10}});   // bounds (9, 9, 51, 11)
    AddIdLine(lines, 2, {{200, 200}, {210, 220}});
    AddIdLine(lines, 3, {{100, 100}, {120, 100}});
    CNoteList notes;
    notes.AddNote(RECT{40, 5, 60, 15}, "A7");         // meets line 1, no number
    notes.AddNote(RECT{0, 0, 20, 20}, "12.5 m");      // meets line 1
    notes.AddNote(RECT{30, 0, 35, 30}, "99");         // meets line 1 too, later
    notes.AddNote(RECT{205, 205, 300, 300}, " -4e1"); // line 2
    notes.AddNote(RECT{500, 500, 510, 510}, "7");     // meets nothing
    EXPECT_TRUE(lines.ApplyNotes(notes));
    EXPECT_EQ(LineIds(lines), (std::vector<float>{12.5f, -40.0f, 3.0f}));

    CNoteList none;
    EXPECT_TRUE(lines.ApplyNotes(none));
    EXPECT_EQ(LineIds(lines), (std::vector<float>{12.5f, -40.0f, 3.0f}));
}

TEST(LineIds, LabelPolygonsWithPoints)
{
    CChainList lines;
    // A closed square holding two points, a closed square holding none,
    // and an open line with two points at the same distance.
    AddIdLine(lines, 1, {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}});
    AddIdLine(lines, 2, {{200, 0}, {300, 0}, {300, 100}, {200, 100}, {200, 0}});
    AddIdLine(lines, 3, {{0, 500}, {100, 500}});
    CPtList points;
    points.AddPoint(50, 50, 11, 11, 0);
    points.AddPoint(60, 60, 22, 11, 0);
    points.AddPoint(50, 450, 33, 11, 0); // 50 above the open line
    points.AddPoint(50, 550, 44, 11, 0); // 50 below it

    CChainList empty;
    CPtList noPoints;
    EXPECT_FALSE(empty.LabelPolygonsWithPoints(points, FALSE));
    EXPECT_FALSE(lines.LabelPolygonsWithPoints(noPoints, FALSE));
    EXPECT_EQ(LineIds(lines), (std::vector<float>{1, 2, 3}));

    EXPECT_TRUE(lines.LabelPolygonsWithPoints(points, TRUE));
    EXPECT_EQ(LineIds(lines), (std::vector<float>{11, 2, 3}));

    EXPECT_TRUE(lines.LabelPolygonsWithPoints(points, FALSE));
    EXPECT_EQ(LineIds(lines), (std::vector<float>{11, 2, 33}));

    // A point moved up the list wins the square.
    points.AddTail(points.Detach(std::next(points.begin())));
    points.AddTail(points.Detach(points.begin())); // order now 33, 44, 22, 11
    EXPECT_TRUE(lines.LabelPolygonsWithPoints(points, FALSE));
    EXPECT_EQ(LineIds(lines), (std::vector<float>{22, 2, 33}));
}
