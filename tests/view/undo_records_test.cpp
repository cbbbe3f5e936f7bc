// The editors' undo records: every record code taken through a change of a
// small document and its undo, which must leave the document deeply equal
// (restored objects at the end of their list); the depth limits of the
// real lists; records that cannot undo (a length mismatch, an unknown code)
// change nothing and are still dropped.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "raster/RasterImage.h"
#include "view/ChainUndo.h"
#include "view/FeatureUndo.h"
#include "view/ImageUndo.h"

namespace {

// --- Deep pictures of the document lists, one string per object in order ---

std::string DescribeChain(const CChain &c)
{
    // A field missing from this string is not checked by the round trips, so a new member that
    // undo has to restore must be added here. Numbers go through the stream's default format, six
    // significant digits, so smaller differences do not show.
    std::ostringstream s;
    s << "id " << c.m_id << " w " << c.m_width << " pen " << c.m_penStyle << " col " << c.m_color << " layer "
      << c.m_layer << " mw " << c.m_measuredWidth << " b " << c.m_bounds.left << "," << c.m_bounds.top << ","
      << c.m_bounds.right << "," << c.m_bounds.bottom << " pts";
    for (const CPointf &p : c.Points())
        s << " " << p.x << "," << p.y;
    for (const std::string &a : c.m_attributes)
        s << " [" << a << "]";
    return s.str();
}

// The strings follow the list order, so comparing two pictures catches a line that came back
// intact but in another place.
std::vector<std::string> Picture(const CChainList &lines)
{
    std::vector<std::string> out;
    for (const CChain *c : lines)
        out.push_back(DescribeChain(*c));
    return out;
}

// Takes its argument by value, so the caller's picture keeps its order for the position checks
// that follow.
std::vector<std::string> Sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// Derives layer, measured width and name from the ID so that neighbouring lines differ in more
// than their points: ID 3 gives layer 0, width 5 and "name 3". The bounds are part of the picture,
// hence RecalcRect after the points are set. The list keeps the line; the pointer returned is only
// for use while it stays there.
CChain *AddNumberedLine(CChainList &lines, float id, std::vector<CPointf> pts, COLORREF colour = RGB(0, 255, 0))
{
    CChain *c = lines.NewChain();
    c->m_id = id;
    c->m_color = colour;
    c->m_layer = static_cast<int>(id) % 3;
    c->m_measuredWidth = 2 + static_cast<int>(id);
    c->SetAttribute(0, "name " + std::to_string(static_cast<int>(id)));
    c->SetPoints(std::move(pts));
    c->RecalcRect();
    return c;
}

// Three lines: a horizontal, a vertical and a diagonal one.
void FillLines(CChainList &lines)
{
    // Covers the IDs 1 to 3 used below. The lines themselves start with AddNumberedLine's default
    // green, not with this colour.
    lines.m_idColors.SetRange(0, 100, RGB(10, 20, 30));
    AddNumberedLine(lines, 1, {{10, 10}, {50, 10}, {90, 10}});
    AddNumberedLine(lines, 2, {{100, 20}, {100, 60}, {100, 120}});
    AddNumberedLine(lines, 3, {{200, 200}, {220, 220}, {240, 240}, {260, 260}});
}

// Counts from zero in the present order of the list, so the same index can name another line after
// a removal. An index past the end gives null.
CChain *LineAt(CChainList &lines, int index)
{
    int i = 0;
    for (CChain *c : lines)
        if (i++ == index)
            return c;
    return nullptr;
}

// Position k of the order holds the index the line had before the change. {0, 2, 1} means that the
// second line was taken out and came back at the end.
struct ChainCase {
    const char *name;
    // Records into the record and changes the lines.
    std::function<void(CChainList &, CChainUndo &)> change;
    // The lines after undo, by their place before the change.
    std::vector<int> order;
};

} // namespace

TEST(ChainUndo, EveryCodeRoundTripsToADeeplyEqualList)
{
    // An ASSERT that fails inside one of these lambdas leaves only the lambda, not the test. The
    // check after the call that the picture has changed then stops the test if the edit was not
    // reached.
    const ChainCase cases[] = {
        {"2 changed",
         [](CChainList &l, CChainUndo &r) {
             CChain *c = LineAt(l, 1);
             // Recording comes before the edits because the record keeps a copy of the line as it
             // is now. The edits then touch points, ID, attribute and bounds, so a partial restore
             // would show in the picture.
             ASSERT_TRUE(r.RecordChanged(c));
             c->Reverse();
             c->m_id = 77;
             c->SetAttribute(0, "changed");
             c->AddPoint(5, 5);
             c->RecalcRect();
         },
         {0, 1, 2}},
        {"2 changed list",
         [](CChainList &l, CChainUndo &r) {
             // The view refers to the list's own lines, so the loop below edits the document
             // itself. Picking the first and third leaves an untouched line between them.
             ChainView v;
             v.Add(LineAt(l, 0));
             v.Add(LineAt(l, 2));
             ASSERT_TRUE(r.RecordChangedList(v));
             for (CChain *c : v) {
                 c->Offset(3, 4);
                 c->m_layer = 9;
             }
         },
         {0, 1, 2}},
        {"3 added",
         [](CChainList &l, CChainUndo &r) { r.RecordAdded(AddNumberedLine(l, 9, {{1, 1}, {2, 2}})); }, {0, 1, 2}},
        {"4 deleted", [](CChainList &l, CChainUndo &r) { ASSERT_TRUE(r.RecordDeleted(l, LineAt(l, 0))); }, {0, 1, 2}},
        {"5 deleted list",
         [](CChainList &l, CChainUndo &r) {
             CChainList taken;
             const CChainPlaces order(l);
             l.MoveChainsInRect(RECT{0, 0, 150, 150}, taken, TRUE);
             ASSERT_EQ(taken.GetCount(), 2);
             r.RecordDeletedList(taken, order.Of(taken));
             // The record takes the lines over and leaves the local list empty, so they outlive
             // this lambda.
             EXPECT_TRUE(taken.IsEmpty());
         },
         {0, 1, 2}},
        {"6 joined",
         [](CChainList &l, CChainUndo &r) {
             // Both pointers are fetched first, as recording may change what an index finds. The
             // record has to see the first line before Join lengthens it, and the second must
             // still be readable afterwards because Join copies from it.
             CChain *first = LineAt(l, 0), *second = LineAt(l, 1);
             ASSERT_TRUE(r.RecordJoined(l, first, second));
             first->Join(*second);
         },
         {0, 1, 2}},
        {"7 split",
         [](CChainList &l, CChainUndo &r) {
             CChain *line = LineAt(l, 2);
             // Split alters the line in place, so its old state is copied first. The record can
             // only be made after the split, when the new piece has its points. The copy lives in
             // a local list that dies with the lambda, so the record cannot rely on it later.
             CChainList before;
             CChain *copy = before.NewChain();
             copy->CopyFrom(*line);
             CChain *piece = l.NewChainLike(line);
             // The cut falls between the vertices 220,220 and 240,240. The piece already stands in
             // the document's list, so undo has to remove it as well as restore the line.
             ASSERT_TRUE(line->Split(CPointf(230, 230), *piece));
             ASSERT_TRUE(r.RecordSplit(*copy, line, piece));
         },
         {0, 1, 2}},
        {"8 ID changed",
         [](CChainList &l, CChainUndo &r) {
             CChain *c = LineAt(l, 1);
             // The old ID is passed in, so this has to run before the assignment: 2 is recorded,
             // the line becomes 42, and undo brings back 2.
             r.RecordIdChanged(c, c->m_id);
             c->m_id = 42;
         },
         {0, 1, 2}},
        {"9 nodes deleted in a rectangle",
         [](CChainList &l, CChainUndo &r) {
             // No Record method is used here: the code is set by hand and the list operation fills
             // saved, live and removed itself.
             r.m_action = kChainUndoNodesInRect;
             // Takes the last vertex of the first line and the whole second one.
             EXPECT_EQ(l.DeleteNodesInRect(RECT{80, 0, 130, 130}, &r.saved, &r.live, &r.removed), 2);
             ASSERT_EQ(r.removed.GetCount(), 1);
         },
         {0, 2, 1}},
        {"10 relabelled",
         [](CChainList &l, CChainUndo &r) {
             ChainView picked;
             // Picked against the list order on purpose of the loop below: the third line gets 500
             // and the first 510. Undo must pair each old ID with its own line and leave the list
             // order alone.
             picked.Add(LineAt(l, 2));
             picked.Add(LineAt(l, 0));
             ASSERT_TRUE(r.RecordRelabelled(picked));
             float id = 500;
             for (CChain *c : picked) {
                 c->m_id = id;
                 c->m_color = RGB(1, 1, 1);
                 id += 10;
             }
         },
         {0, 1, 2}},
        {"11 intersection symbol",
         [](CChainList &l, CChainUndo &r) {
             // Filled by the list operation like the node deletion above, with the code set by
             // hand. The rectangle's centre is 95,65; the removed line again returns at the end.
             r.m_action = kChainUndoShrunk;
             // The second line lies inside and goes; the first gets the centre.
             ASSERT_TRUE(l.ShrinkChainsToRectCentreUndoable(RECT{60, 0, 130, 130}, &r.saved, &r.live, &r.removed));
             ASSERT_EQ(r.removed.GetCount(), 1);
         },
         {0, 2, 1}},
        {"12 traced",
         [](CChainList &l, CChainUndo &r) {
             AddNumberedLine(l, 10, {{0, 0}, {9, 9}});
             AddNumberedLine(l, 11, {{0, 9}, {9, 0}});
             // Recorded after the lines are added, because the record takes the given number of
             // lines from the end of the list. Undo then has to remove just those two.
             ASSERT_TRUE(r.RecordTraced(l, 2));
         },
         {0, 1, 2}},
    };

    for (const ChainCase &c : cases) {
        SCOPED_TRACE(c.name);
        CChainList lines;
        FillLines(lines);
        // Relabelling takes the colour of the ID back: start from it.
        for (CChain *line : lines)
            line->m_color = lines.m_idColors.GetColor(static_cast<int>(line->m_id));
        // Taken after the recolouring above; with the green start colour the relabelling case
        // could not match its picture.
        const std::vector<std::string> before = Picture(lines);

        CChainUndoList undo;
        CChainUndo *record = undo.PushNew();
        ASSERT_NE(record, nullptr);
        c.change(lines, *record);
        // Without this check a change that did nothing, undone by an undo that did nothing, would
        // pass.
        ASSERT_NE(Picture(lines), before) << "the change changed nothing";

        // TRUE says only that a record was there to be dropped, even if it could restore nothing.
        // The proof of the undo is the picture comparison below.
        EXPECT_TRUE(undo.UndoLast(lines));
        EXPECT_TRUE(undo.IsEmpty());
        std::vector<std::string> expected;
        // For the order {0, 2, 1} this builds the pictures of the lines with IDs 1, 3 and 2.
        for (int i : c.order)
            expected.push_back(before[static_cast<size_t>(i)]);
        EXPECT_EQ(Picture(lines), expected) << "deeply equal, restored lines where they stood or at the end";
    }
}

TEST(ChainUndo, RecordsThatCannotUndoChangeNothingAndAreDropped)
{
    CChainList lines;
    FillLines(lines);
    CChainUndoList undo;

    // A copy that failed half-way: two live lines, one copy.
    CChainUndo *r = undo.PushNew();
    // This stores one copy and one live line. Adding a second live line by hand breaks the pairing
    // of the two lists, and the record must then be refused as a whole: restoring just the first
    // line would turn its ID 90 back into 1.
    ASSERT_TRUE(r->RecordChanged(LineAt(lines, 0)));
    r->live.Add(LineAt(lines, 1));
    LineAt(lines, 0)->m_id = 90;
    LineAt(lines, 1)->m_id = 91;
    const std::vector<std::string> changed = Picture(lines);
    EXPECT_TRUE(undo.UndoLast(lines));
    EXPECT_EQ(Picture(lines), changed);
    EXPECT_TRUE(undo.IsEmpty());

    // A finished line is the editor's own business, and an unknown code
    // names nothing to undo.
    for (int code : {static_cast<int>(kChainUndoFinished), 99}) {
        // The live line gives a wrong Apply something to damage. Apply is called directly because
        // its result cannot be seen through UndoLast, which then applies the record a second time
        // and drops it.
        CChainUndo *odd = undo.PushNew();
        odd->m_action = code;
        odd->live.Add(LineAt(lines, 2));
        EXPECT_EQ(odd->Apply(lines), code == 99 ? FALSE : TRUE);
        EXPECT_TRUE(undo.UndoLast(lines));
        EXPECT_EQ(Picture(lines), changed);
    }
    EXPECT_FALSE(undo.UndoLast(lines)) << "nothing left to undo";

    // Setters that cannot record say so and leave the document alone.
    CChainUndo bad;
    // Refused are an empty selection, four traced lines where the list holds three, and a count of
    // zero.
    EXPECT_FALSE(bad.RecordRelabelled(ChainView()));
    EXPECT_FALSE(bad.RecordTraced(lines, 4));
    EXPECT_FALSE(bad.RecordTraced(lines, 0));
    CChainList other;
    // The line belongs to another list. Both setters must notice this before they take anything,
    // so that neither list loses a line.
    CChain *stranger = AddNumberedLine(other, 5, {{0, 0}, {1, 1}});
    EXPECT_FALSE(bad.RecordDeleted(lines, stranger));
    EXPECT_FALSE(bad.RecordJoined(lines, LineAt(lines, 0), stranger));
    EXPECT_EQ(Picture(lines), changed);
    EXPECT_EQ(other.GetCount(), 1);
}

TEST(UndoLists, DepthLimitsOfTheEditors)
{
    // Fifty pushes leave 49 (the first one pushed gone); twenty image
    // records leave 19.
    const auto fill = [](auto &list, int pushes) {
        // Kept as an untyped address because the lambda serves five record types. It is only
        // compared, not followed, since the record behind it is gone by then.
        void *first = nullptr;
        for (int i = 0; i < pushes; i++) {
            void *r = list.PushNew();
            if (i == 0)
                first = r;
        }
        return first;
    };
    CChainUndoList chains;
    CPtUndoList points;
    CCtrlPtUndoList controls;
    CBoxUndoList boxes;
    CImageUndoList images;
    fill(chains, 50);
    fill(points, 50);
    fill(controls, 50);
    fill(boxes, 50);
    // The twentieth push reaches the limit and drops the oldest record after the new one has been
    // made. Nothing is pushed later, so no newer record can have taken over the freed address.
    void *firstImage = fill(images, 20);
    EXPECT_EQ(chains.GetCount(), 49);
    EXPECT_EQ(points.GetCount(), 49);
    EXPECT_EQ(controls.GetCount(), 49);
    EXPECT_EQ(boxes.GetCount(), 49);
    EXPECT_EQ(images.GetCount(), 19);
    EXPECT_NE(static_cast<void *>(images.GetAt(0)), firstImage);
}

// --- Points ---

namespace {

// An overload for each list type lets the tests share one shape: picture, change, undo, compare.
std::vector<std::string> Picture(const CPtList &points)
{
    std::vector<std::string> out;
    for (const PtItem *p : points) {
        std::ostringstream s;
        s << p->x << "," << p->y << " id " << p->id << " col " << p->color << " size " << p->symbolSize;
        out.push_back(s.str());
    }
    return out;
}

// The first two points lie within 0 to 100 in both directions and the third does not; the list
// deletion below relies on that.
void FillPoints(CPtList &points)
{
    points.AddPoint(10, 10, 1, 5, RGB(1, 0, 0));
    points.AddPoint(20, 25, 2, 7, RGB(0, 1, 0));
    points.AddPoint(300, 40, 3, 9, RGB(0, 0, 1));
}

PtItem *PointAt(CPtList &points, int index)
{
    int i = 0;
    for (PtItem *p : points)
        if (i++ == index)
            return p;
    return nullptr;
}

} // namespace

TEST(PtUndo, EveryCodeRoundTrips)
{
    struct Case {
        const char *name;
        std::function<void(CPtList &, CPtUndo &)> change;
        std::vector<int> order; // the points after undo, by their place before
    };
    // Unlike deleted lines, deleted points carry no places and return at the end: removing the
    // first of three gives {1, 2, 0}.
    const Case cases[] = {
        {"1 added", [](CPtList &l, CPtUndo &r) { r.RecordAdded(l.AddPoint(50, 50, 4, 3, 0)); }, {0, 1, 2}},
        {"2 deleted", [](CPtList &l, CPtUndo &r) { ASSERT_TRUE(r.RecordDeleted(l, PointAt(l, 0))); }, {1, 2, 0}},
        {"3 moved",
         [](CPtList &l, CPtUndo &r) {
             PtItem *p = PointAt(l, 1);
             // The old position 20,25 has to be recorded before the two assignments below
             // overwrite it.
             ASSERT_TRUE(r.RecordMoved(p));
             p->x = 99;
             p->y = 98;
         },
         {0, 1, 2}},
        {"4 deleted list",
         [](CPtList &l, CPtUndo &r) {
             // The third point stays behind, so it is first after undo and the two restored ones
             // follow in their old order, {2, 0, 1}. The local list hands its points to the record
             // before it goes out of scope.
             CPtList taken;
             l.MovePointsInRect(RECT{0, 0, 100, 100}, taken);
             ASSERT_EQ(taken.GetCount(), 2);
             r.RecordDeletedList(taken);
         },
         {2, 0, 1}},
        {"5 ID changed",
         [](CPtList &l, CPtUndo &r) {
             PtItem *p = PointAt(l, 2);
             r.RecordIdChanged(p, p->id);
             p->id = 33;
         },
         {0, 1, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CPtList points;
        FillPoints(points);
        const std::vector<std::string> before = Picture(points);
        CPtUndoList undo;
        c.change(points, *undo.PushNew());
        ASSERT_NE(Picture(points), before);
        EXPECT_TRUE(undo.UndoLast(points));
        std::vector<std::string> expected;
        for (int i : c.order)
            expected.push_back(before[static_cast<size_t>(i)]);
        EXPECT_EQ(Picture(points), expected);
    }

    // An added point whose list has meanwhile been emptied deletes nothing.
    CPtList points;
    // A point held by a different list stands for one that has left the document. Apply must
    // search the list it is given, not delete through the stored pointer, and it still returns
    // TRUE when it finds nothing.
    CPtList elsewhere;
    CPtUndo added;
    added.RecordAdded(elsewhere.AddPoint(1, 1, 0, 1, 0));
    EXPECT_TRUE(added.Apply(points));
    EXPECT_TRUE(points.IsEmpty());
    EXPECT_EQ(elsewhere.GetCount(), 1);
}

// --- Control points ---

namespace {

// Only the four coordinates are compared, so this is the place to extend if undo has to restore
// more of a control point.
std::vector<std::string> Picture(const CControlPtList &points)
{
    std::vector<std::string> out;
    for (const CControlPt *p : points) {
        std::ostringstream s;
        s << p->m_sourceX << "," << p->m_sourceY << " -> " << p->m_targetX << "," << p->m_targetY;
        out.push_back(s.str());
    }
    return out;
}

} // namespace

TEST(CtrlPtUndo, EveryCodeRoundTrips)
{
    struct Case {
        const char *name;
        std::function<void(CControlPtList &, CCtrlPtUndo &)> change;
        // True just for the deletion, which removes index 0; the check after undo therefore
        // expects the former first point at the back.
        bool movedToEnd;
    };
    const Case cases[] = {
        {"1 added", [](CControlPtList &l, CCtrlPtUndo &r) { r.RecordAdded(l.AddCopy(CControlPt(5, 5, 50, 50))); },
         false},
        {"2 deleted", [](CControlPtList &l, CCtrlPtUndo &r) { ASSERT_TRUE(r.RecordDeleted(l, l.GetAt(0))); }, true},
        {"3 moved",
         [](CControlPtList &l, CCtrlPtUndo &r) {
             // The move changes a source coordinate and the modification below a target
             // coordinate, so both halves of a pair are tried.
             ASSERT_TRUE(r.RecordMoved(l.GetAt(1)));
             l.GetAt(1)->m_sourceX = 999;
         },
         false},
        {"4 modified",
         [](CControlPtList &l, CCtrlPtUndo &r) {
             ASSERT_TRUE(r.RecordModified(l.GetAt(2)));
             l.GetAt(2)->m_targetY = -1;
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CControlPtList points;
        points.AddCopy(CControlPt(1, 2, 100, 200));
        points.AddCopy(CControlPt(3, 4, 300, 400));
        points.AddCopy(CControlPt(5, 6, 500, 600));
        const std::vector<std::string> before = Picture(points);
        CCtrlPtUndoList undo;
        c.change(points, *undo.PushNew());
        ASSERT_NE(Picture(points), before);
        EXPECT_TRUE(undo.UndoLast(points));
        const std::vector<std::string> after = Picture(points);
        // Compares the contents regardless of order first; the position is checked separately
        // below. After the deletion the points 1, 2, 3 come back as 2, 3, 1.
        EXPECT_EQ(Sorted(after), Sorted(before));
        if (c.movedToEnd)
            EXPECT_EQ(after.back(), before.front());
        else
            EXPECT_EQ(after, before);
    }
}

// --- Text blocks ---

namespace {

// Each block with the rectangles of its neighbours.
std::vector<std::string> Picture(const CBoxList &blocks)
{
    // A block is named by its left and top edges, which works because no two blocks in these cases
    // share both. Links are compared by these names, not by address, and a missing neighbour is
    // "-". The neighbours are read through their pointers, so links must lead to live blocks when
    // a picture is taken.
    const auto name = [](const CBox *b) {
        return b ? std::to_string(b->m_rect.left) + "," + std::to_string(b->m_rect.top) : std::string("-");
    };
    std::vector<std::string> out;
    for (const CBox *b : blocks)
        out.push_back(name(b) + " tag " + std::to_string(b->m_tag) + " prev " + name(b->m_prev) + " next " +
                      name(b->m_next));
    return out;
}

// Five blocks; the first three linked into one string.
void FillBlocks(CBoxList &blocks)
{
    // The first three get the tag 0 and the two loose blocks -1. The links are set by hand in both
    // directions: a block's m_next must have that block as its m_prev.
    CBox *a = blocks.AddBox(RECT{0, 0, 10, 10}, 0);
    CBox *b = blocks.AddBox(RECT{20, 0, 30, 10}, 0);
    CBox *c = blocks.AddBox(RECT{40, 0, 50, 10}, 0);
    blocks.AddBox(RECT{0, 50, 10, 60}, -1);
    blocks.AddBox(RECT{20, 50, 30, 60}, -1);
    a->m_next = b;
    b->m_prev = a;
    b->m_next = c;
    c->m_prev = b;
}

CBox *BoxAt(CBoxList &blocks, int index)
{
    int i = 0;
    for (CBox *b : blocks)
        if (i++ == index)
            return b;
    return nullptr;
}

} // namespace

TEST(BoxUndo, EveryCodeRoundTrips)
{
    struct Case {
        const char *name;
        std::function<void(CBoxList &, CChainList &, CBoxUndo &)> change;
        // Otherwise the index, before the change, of the block expected at the end after undo.
        int movedToEnd; // -1 the order stays
    };
    const Case cases[] = {
        {"1 added", [](CBoxList &b, CChainList &, CBoxUndo &r) { r.RecordAdded(b.AddBox(RECT{70, 70, 80, 80}, -1)); },
         -1},
        {"2 removed (middle of a string)",
         [](CBoxList &b, CChainList &, CBoxUndo &r) { ASSERT_TRUE(r.RecordRemoved(b, BoxAt(b, 1))); }, 1},
        {"3 deleted with its lines",
         [](CBoxList &b, CChainList &l, CBoxUndo &r) {
             CChainList taken;
             // The places are noted before the lines leave their list, so the lines return where
             // they stood, although the block itself goes to the end. The block is the last of the
             // string and must be linked to the middle one again.
             const CChainPlaces order(l);
             l.MoveChainsInRect(RECT{0, 0, 150, 150}, taken, TRUE);
             ASSERT_TRUE(r.RecordDeletedWithLines(b, BoxAt(b, 2), taken, order.Of(taken)));
         },
         2},
        {"4 all deleted",
         [](CBoxList &b, CChainList &l, CBoxUndo &r) {
             // Both lists are emptied into local ones, which the record then takes over. All five
             // blocks return together, so their order is unchanged and no block counts as moved.
             CBoxList blocks;
             blocks.TakeAll(b);
             CChainList lines;
             const CChainPlaces order(l);
             lines.TakeAll(l);
             r.RecordDeletedList(blocks, lines, order.Of(lines));
         },
         -1},
        {"5 grouped",
         [](CBoxList &b, CChainList &, CBoxUndo &r) {
             // The two loose blocks are recorded while still unlinked; LinkInOrder then joins
             // them, and undo has to leave both without neighbours again.
             BoxView lone;
             lone.Add(BoxAt(b, 3));
             lone.Add(BoxAt(b, 4));
             r.RecordGrouped(lone);
             LinkInOrder(lone);
         },
         -1},
        {"6 ungrouped",
         [](CBoxList &b, CChainList &, CBoxUndo &r) {
             // Added from the head of the string to its tail. The record is made while the links
             // exist, because UnlinkInOrder clears what undo has to rebuild.
             BoxView string;
             for (int i = 0; i < 3; i++)
                 string.Add(BoxAt(b, i));
             r.RecordUngrouped(string);
             UnlinkInOrder(string);
         },
         -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CBoxList blocks;
        FillBlocks(blocks);
        CChainList lines;
        FillLines(lines);
        const std::vector<std::string> before = Picture(blocks);
        const std::vector<std::string> linesBefore = Picture(lines);
        CBoxUndoList undo;
        c.change(blocks, lines, *undo.PushNew());
        ASSERT_TRUE(Picture(blocks) != before || Picture(lines) != linesBefore);
        EXPECT_TRUE(undo.UndoLast(blocks, lines));
        const std::vector<std::string> after = Picture(blocks);
        // The lines must match in order too, while the blocks are first compared sorted. As a
        // block's string names its neighbours, a block restored without its links fails even the
        // sorted comparison.
        EXPECT_EQ(Picture(lines), linesBefore);
        EXPECT_EQ(Sorted(after), Sorted(before));
        if (c.movedToEnd < 0)
            EXPECT_EQ(after, before);
        else
            EXPECT_EQ(after.back(), before[static_cast<size_t>(c.movedToEnd)]);
    }
}

TEST(BoxUndo, NeverLinksToAFreedBlock)
{
    // A block removed from a string, then its neighbour deleted outright:
    // undo brings the block back without a link to the freed neighbour.
    CBoxList blocks;
    FillBlocks(blocks);
    CChainList lines;
    CBoxUndo removed;
    ASSERT_TRUE(removed.RecordRemoved(blocks, BoxAt(blocks, 1)));
    EXPECT_EQ(BoxAt(blocks, 0)->m_next, nullptr) << "the neighbours forget the block at once";
    blocks.DeleteBox(BoxAt(blocks, 0));
    // The record was made when both neighbours existed, and the left one has been freed since.
    // Apply therefore has to check which neighbours are still in the list before it links: the
    // left link stays null, the right one is restored on both sides.
    removed.Apply(blocks, lines);
    CBox *back = blocks.GetTail();
    EXPECT_EQ(back->m_prev, nullptr);
    ASSERT_NE(back->m_next, nullptr);
    EXPECT_EQ(back->m_next->m_prev, back);

    // Undoing an added block cuts its neighbours' links to it.
    CBoxUndo added;
    // The block is recorded first and linked behind the neighbour afterwards, so the record cannot
    // know the link. Undo has to find it in the list as it stands and clear it before the block
    // goes.
    CBox *fresh = blocks.AddBox(RECT{5, 5, 6, 6}, -1);
    added.RecordAdded(fresh);
    fresh->m_prev = back->m_next;
    back->m_next->m_next = fresh;
    CBox *neighbour = back->m_next;
    added.Apply(blocks, lines);
    EXPECT_EQ(neighbour->m_next, nullptr);
}

// --- Image ---

TEST(ImageUndo, SpansAndPixelsComeBack)
{
    // One bit and 8 bits use a single plane; 24 bits means three planes of 8 bits each. The format
    // fields are set before Alloc, which needs them to size the buffer.
    for (int bits : {1, 8, 24}) {
        SCOPED_TRACE(bits);
        CRasterImage image;
        image.width = 12;
        image.height = 5;
        image.planes = bits == 24 ? 3 : 1;
        image.bitsPerSample = bits == 1 ? 1 : 8;
        image.kind = bits == 24 ? RI_KIND_RGB : RI_KIND_BLACK_IS_ZERO;
        ASSERT_TRUE(image.Alloc());
        // Reads the last plane only. With three planes set writes v, v + 1 and v + 2, so a pixel
        // set to 21 is read back as 23.
        const auto value = [&](int x, int y) {
            return bits == 1 ? image.GetPixel1(x, y) : image.GetPlanePixel8(x, y, image.planes - 1);
        };
        const auto set = [&](int x, int y, int v) {
            if (bits == 1)
                image.SetPixel1(x, y, v);
            else
                for (int p = 0; p < image.planes; p++)
                    image.SetPlanePixel8(x, y, p, v + p);
        };
        // A chequerboard for one bit; otherwise x * 10 + y, which differs for each pixel and ends
        // at 114, so even with the plane offset it fits a byte and stays clear of the 200 drawn
        // later.
        for (int y = 0; y < 5; y++)
            for (int x = 0; x < 12; x++)
                set(x, y, bits == 1 ? (x + y) & 1 : x * 10 + y);
        std::vector<int> before;
        for (int y = 0; y < 5; y++)
            for (int x = 0; x < 12; x++)
                before.push_back(value(x, y));

        CImageUndoList undo;
        // Pixels drawn over, one of them twice, and one outside the image.
        CImageUndo *drawn = undo.PushNew();
        // Each item saves what is there just before its own drawing. With three planes the last
        // plane at 2,1 holds 23: the first item saves 23, the second 202. Undo must go from the
        // newest item to the oldest, or the pixel would end at 202. The item at 40,1 carries only
        // its position, and undo has to skip it.
        for (POINT p : {POINT{1, 1}, POINT{2, 1}, POINT{2, 1}, POINT{40, 1}}) {
            CPixelItem item;
            item.x = p.x;
            item.y = p.y;
            if (p.x < 12) {
                for (int k = 0; k < 3; k++)
                    item.value[k] = static_cast<BYTE>(image.planes == 3 ? image.GetPlanePixel8(p.x, p.y, k)
                                                                        : value(p.x, p.y));
                set(p.x, p.y, bits == 1 ? !item.value[0] : 200);
            }
            drawn->pixels.push_back(item);
        }
        EXPECT_TRUE(undo.UndoLast(image));

        // A fill record holds one old value for all its spans, so this part runs on the
        // single-plane images and first makes row 3 uniform.
        if (bits != 24) {
            // A fill of a single-valued area: its spans get the old value back.
            for (int x = 0; x < 12; x++)
                set(x, 3, 1);
            const int old = value(0, 3);
            // Row 3 now holds ones in place of the pattern, so the picture to compare with is
            // taken again before the fill is recorded.
            before.clear();
            for (int y = 0; y < 5; y++)
                for (int x = 0; x < 12; x++)
                    before.push_back(value(x, y));
            CImageUndo *fill = undo.PushNew();
            fill->oldValue = static_cast<BYTE>(old);
            fill->spans.push_back(CSpan{3, 0, 11});
            // From column 8 on it overlaps the first span, which does not matter because both
            // write the same old value.
            fill->spans.push_back(CSpan{3, 8, 30}); // reaches outside: clipped
            for (int x = 0; x < 12; x++)
                set(x, 3, 0);
            EXPECT_TRUE(undo.UndoLast(image));
        }
        // With 24 bits the comparison is with the picture from before the drawing, with 1 and 8
        // bits with the one taken before the fill.
        std::vector<int> after;
        for (int y = 0; y < 5; y++)
            for (int x = 0; x < 12; x++)
                after.push_back(value(x, y));
        EXPECT_EQ(after, before);
    }
}
