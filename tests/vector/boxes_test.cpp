// Text blocks: detection, strings and their links, grouping, ".blk" files,
// the archive record, drawing, and the line operations over blocks.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "BoxTestSupport.h"
#include "VectorTestSupport.h"
#include "platform/UiServices.h"
#include "support/TestSupport.h"
#include "vector/Box.h"
#include "vector/ChainList.h"
#include "draw/Scalable.h"

// The tests live in the helpers' namespace, which keeps the helpers' short
// names out of the other files compiled with this one.
namespace boxtest {

namespace {

// Makes a two-point line between opposite corners of r. RecalcRect must follow the points, since
// the bounds the detection works on come from them.
void AddRectLine(CChainList &lines, const RECT &r)
{
    // A line whose bounds are exactly r: width 0 adds no margin.
    CChain *c = lines.NewChain();
    c->m_width = 0;
    c->AddPoint(static_cast<float>(r.left), static_cast<float>(r.top));
    c->AddPoint(static_cast<float>(r.right), static_cast<float>(r.bottom));
    c->RecalcRect();
}

// A string a -> b -> c and a single d.
void MakeStringAndSingle(CBoxList &l)
{
    CBox *a = l.AddBox(R(0, 0, 10, 10), 0);
    CBox *b = l.AddBox(R(12, 0, 22, 10), -1);
    // d enters the list before c, so the list order is a, b, d, c while the string runs a, b, c.
    // Tests that write the blocks out rely on this difference.
    CBox *d = l.AddBox(R(100, 100, 110, 110), 7);
    CBox *c = l.AddBox(R(24, 0, 34, 10), 0);
    // AddBox leaves a block single, so both directions of every link are set by hand. CheckStrings
    // reports a link set on one side only.
    a->m_next = b;
    b->m_prev = a;
    b->m_next = c;
    c->m_prev = b;
    (void)d;
}

} // namespace

TEST(BoxList, BlocksAndDeletions)
{
    CBoxList l;
    EXPECT_EQ(l.m_color, 255u);
    EXPECT_EQ(l.m_penWidth, 1);
    EXPECT_EQ(l.m_linkDistance, 5.0f);
    CBox *e = l.AddEmptyBox();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_tag, 0);
    EXPECT_TRUE(IsRectEmpty(&e->m_rect));
    // Emptied so that the positions and counts below start from the four blocks of the helper.
    l.DeleteAll();

    MakeStringAndSingle(l);
    CBox *b = *std::next(l.begin());
    // Deleting the middle block of a string cuts both neighbours loose.
    EXPECT_TRUE(l.DeleteBox(b));
    EXPECT_EQ(CheckStrings(l), "");
    // With b gone, a and c have no partners left, so a, d and c count as three strings of one
    // block.
    EXPECT_EQ(Strings(l).size(), 3u);
    EXPECT_FALSE(l.DeleteBox(nullptr));
    // A block that was never in the list is refused and left alone, which matters here because it
    // lives on the stack.
    CBox other;
    EXPECT_FALSE(l.DeleteBox(&other));

    // Point hits: right and bottom exclusive.
    CBoxList::Position pos;
    // x = 10 is the right edge of a, which does not belong to it. A miss also sets the position to
    // end().
    EXPECT_EQ(l.FindBoxAtPoint(P(10, 5), &pos), nullptr);
    EXPECT_EQ(pos, l.end());
    CBox *a = l.FindBoxAtPoint(P(9, 9), &pos);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(pos, l.begin());
    EXPECT_EQ(l.FindPositionAtPoint(P(105, 105)), std::next(l.begin()));

    // DeleteAt returns the rectangle of the block it removed. For end() it removes nothing and
    // returns an all-zero rectangle.
    ASSERT_TRUE(SameRect(l.DeleteAt(l.begin()), R(0, 0, 10, 10)));
    EXPECT_TRUE(SameRect(l.DeleteAt(l.end()), R(0, 0, 0, 0)));

    // No block meets this rectangle, so d and c both stay.
    l.DeleteInRect(R(500, 500, 600, 600));
    EXPECT_EQ(l.GetCount(), 2);

    EXPECT_EQ(l.DetachAtPoint(P(0, 0)), nullptr);
    // The caller owns the detached block. The point is d's top left corner, which belongs to the
    // block, unlike its right and bottom edges.
    std::unique_ptr<CBox> taken = l.DetachAtPoint(P(100, 100));
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->m_tag, 7);
    EXPECT_EQ(l.GetCount(), 1);
}

TEST(BoxList, DetachAtPointCutsTheString)
{
    CBoxList l;
    MakeStringAndSingle(l);
    // (15, 5) lies in b, the middle of the string. The detached block must carry no links into the
    // list, and its old neighbours none to it.
    std::unique_ptr<CBox> b = l.DetachAtPoint(P(15, 5));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_prev, nullptr);
    EXPECT_EQ(b->m_next, nullptr);
    EXPECT_EQ(CheckStrings(l), "");
}

TEST(BoxDetect, SizesMergeAndFilter)
{
    CChainList lines;
    AddRectLine(lines, R(0, 0, 8, 10));    // exactly W x H: a block
    AddRectLine(lines, R(100, 0, 109, 10)); // one pixel wider: none
    AddRectLine(lines, R(200, 0, 206, 10)); // shares an edge with the next: not merged
    AddRectLine(lines, R(206, 0, 212, 10));
    AddRectLine(lines, R(300, 0, 306, 10)); // overlapping: one block
    AddRectLine(lines, R(303, 2, 309, 8));
    AddRectLine(lines, R(400, 0, 403, 4));  // narrower than W/2 and lower than H/2: dropped
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CBoxList l;
    // Of seven lines, the one 9 pixels wide fails the size test, leaving six blocks. Merging the
    // overlapping pair leaves five, and the filter drops the small one, leaving four.
    EXPECT_EQ(l.DetectText(8, 10, lines), 4);
    std::vector<RECT> rects;
    for (const CBox *b : l)
        rects.push_back(b->m_rect);
    // Stops the test here if the count is wrong, since the indexing below needs four rectangles.
    ASSERT_EQ(rects.size(), 4u);
    EXPECT_TRUE(SameRect(rects[0], R(0, 0, 8, 10)));
    EXPECT_TRUE(SameRect(rects[1], R(200, 0, 206, 10)));
    EXPECT_TRUE(SameRect(rects[2], R(206, 0, 212, 10)));
    // The union of the two overlapping blocks is 9 wide, more than the W of 8 asked for: the width
    // limit applies to the single lines, not to merged blocks.
    EXPECT_TRUE(SameRect(rects[3], R(300, 0, 309, 10)));
    // The progress bar: 2 x 7 lines; one step per line, per block the merge
    // visits (6) and per block the filter looks at (5).
    EXPECT_EQ(ui.progressUpper, 14);
    EXPECT_EQ(ui.progressSteps, 7 + 6 + 5);
    // Linked by the mean width (8 + 6 + 6 + 9) / 4 = 7: the two blocks sharing an edge.
    EXPECT_EQ(l.m_linkDistance, 7.0f);
    EXPECT_EQ(CheckStrings(l), "");
    EXPECT_EQ(Strings(l).size(), 3u);

    CBoxList none;
    CChainList big;
    AddRectLine(big, R(0, 0, 100, 100));
    EXPECT_EQ(none.DetectText(8, 10, big), 0);
}

TEST(BoxDetect, OutOfMemoryStopsDetection)
{
    CChainList lines;
    for (int i = 0; i < 5; i++)
        AddRectLine(lines, R(i * 20, 0, i * 20 + 8, 10));
    QuietUiServices quiet;
    std::vector<std::string> log;
    // The callback captures nothing and reaches the vector through the context pointer, so log
    // must outlive the calls that may write to it.
    quiet.SetLog([](const std::string &line, void *ctx) { static_cast<std::vector<std::string> *>(ctx)->push_back(line); },
                 &log);
    ScopedUi scope(quiet);
    CBoxList l;
    {
        // Allocations 1 and 2 make the first block, 3 and 4 the second, and the 5th fails. The
        // inner scope ends the injection before the checks on the log.
        InjectNewFailure fail(5); // the third block (a block and its list entry each)
        // Detection does not let the exception out: it keeps the two finished blocks and returns
        // their number.
        EXPECT_EQ(l.DetectText(8, 10, lines), 2);
    }
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("DetectText: Out of memory, can not continue."), std::string::npos);
}

TEST(BoxDetect, Symbols)
{
    CChainList lines;
    AddRectLine(lines, R(0, 0, 3, 3));   // W x H
    AddRectLine(lines, R(10, 0, 11, 3)); // 1 wide: narrower than W - 1
    AddRectLine(lines, R(20, 0, 22, 3)); // 2 wide: kept
    AddRectLine(lines, R(30, 0, 32, 2)); // merged with the next into 3 x 3
    AddRectLine(lines, R(31, 1, 33, 3));
    CBoxList l;
    // Five lines give three symbols: one is too narrow, and the last two overlap and become (30,
    // 0, 33, 3).
    EXPECT_EQ(l.DetectSymbols(3, 3, lines), 3);
    std::vector<RECT> rects;
    for (const CBox *b : l) {
        rects.push_back(b->m_rect);
        // Symbols stay single blocks; unlike DetectText, this detection makes no links.
        EXPECT_EQ(b->m_next, nullptr);
    }
    EXPECT_TRUE(SameRect(rects[0], R(0, 0, 3, 3)));
    EXPECT_TRUE(SameRect(rects[1], R(20, 0, 22, 3)));
    EXPECT_TRUE(SameRect(rects[2], R(30, 0, 33, 3)));
}

TEST(BoxLinks, MeanWidthLinking)
{
    // Widths 5, 6 and 6: mean 5; facing edges 5 apart are not linked, 4 apart are.
    CBoxList l;
    CBox *a = l.AddBox(R(0, 0, 5, 10), 0);
    CBox *b = l.AddBox(R(10, 0, 16, 10), 0); // 5 from a
    CBox *c = l.AddBox(R(20, 0, 26, 10), 0); // 4 from b
    EXPECT_EQ(l.LinkByMeanWidth(), 1);
    // 17 / 3 is cut to 5. With a fractional mean of 5.67 the gap of 5 between a and b would pass
    // and they would be linked too.
    EXPECT_EQ(l.m_linkDistance, 5.0f);
    EXPECT_EQ(a->m_next, nullptr);
    EXPECT_EQ(b->m_next, c);
    EXPECT_EQ(c->m_prev, b);
    // No blocks means no mean width: the result is 0 links.
    CBoxList empty;
    EXPECT_EQ(empty.LinkByMeanWidth(), 0);
}

TEST(BoxLinks, LinkPassMeasuresFacingEdgesEitherWay)
{
    // A later block on the left of an earlier one is linked in front of it.
    CBoxList l;
    // The right block comes first in the list. The gap is 20 - 17 = 3, below the distance of 4, so
    // the pair is linked by position and not by list order.
    CBox *right = l.AddBox(R(20, 0, 26, 10), 0);
    CBox *left = l.AddBox(R(10, 0, 17, 10), 0);
    l.Regroup(4.0f, FALSE);
    EXPECT_EQ(left->m_next, right);
    EXPECT_EQ(right->m_prev, left);
}

TEST(BoxLinks, NarrowBlocksNeverFormARing)
{
    // Both tests pass for two one-pixel blocks side by side.
    CBoxList l;
    // For the first two blocks the facing edges are 0 apart, and the outer edges, at 0 and 2, are
    // also within the distance of 5. Linking in both directions would close a ring.
    l.AddBox(R(0, 0, 1, 10), 0);
    l.AddBox(R(1, 0, 2, 10), 0);
    l.AddBox(R(2, 0, 3, 10), 0);
    l.Regroup(5.0f, FALSE);
    EXPECT_EQ(CheckStrings(l), "");
    EXPECT_EQ(Strings(l).size(), 1u);
    // One first block must lead through all three. In a ring no block would be a first block, and
    // Strings would return nothing.
    EXPECT_EQ(Strings(l)[0].size(), 3u);
    // A second pass over blocks that are already linked must keep the links consistent too.
    l.LinkByMeanWidth();
    EXPECT_EQ(CheckStrings(l), "");
}

TEST(BoxLinks, RegroupKeepAndEmpty)
{
    CBoxList empty;
    empty.m_linkDistance = 9.0f;
    // With no blocks the call succeeds but leaves the stored distance at 9.
    EXPECT_TRUE(empty.Regroup(3.0f, FALSE));
    EXPECT_EQ(empty.m_linkDistance, 9.0f);

    CBoxList l;
    CBox *a = l.AddBox(R(0, 0, 10, 10), 0);
    CBox *far = l.AddBox(R(100, 0, 110, 10), 0);
    CBox *b = l.AddBox(R(12, 0, 22, 10), 0);
    // This link spans 90 pixels, so no pass with distance 3 would make it. It shows whether old
    // links survive a regroup.
    a->m_next = far;
    far->m_prev = a;
    l.Regroup(3.0f, TRUE); // single blocks only: the far link stays
    EXPECT_EQ(a->m_next, far);
    EXPECT_EQ(b->m_prev, nullptr);
    // Without keeping, old links are cut first. That frees a, whose gap to b is 12 - 10 = 2, while
    // far is 78 from b and stays single.
    l.Regroup(3.0f, FALSE);
    EXPECT_EQ(a->m_next, b);
    EXPECT_EQ(far->m_prev, nullptr);
    EXPECT_EQ(l.m_linkDistance, 3.0f);
}

TEST(BoxGroup, CollectAlongLine)
{
    CBoxList l;
    // c is added first, so the expected order a, b, c can come only from the direction of the
    // segment and not from the list.
    CBox *c = l.AddBox(R(40, 0, 50, 10), 0);
    CBox *a = l.AddBox(R(0, 0, 10, 10), 0);
    CBox *b = l.AddBox(R(20, 0, 30, 10), 0);
    l.AddBox(R(0, 50, 10, 60), 0); // off the line
    BoxView out;
    EXPECT_EQ(l.CollectAlongLine(out, P(5, 5), P(45, 5)), 3);
    std::vector<CBox *> got(out.begin(), out.end());
    EXPECT_EQ(got, (std::vector<CBox *>{a, b, c}));
    // The other way round.
    BoxView back;
    l.CollectAlongLine(back, P(45, 5), P(5, 5));
    EXPECT_EQ(std::vector<CBox *>(back.begin(), back.end()), (std::vector<CBox *>{c, b, a}));
    // A point: the blocks within one pixel of it.
    BoxView point;
    // x = 30 is b's exclusive right edge. A plain point test would miss b, but the margin of one
    // pixel finds it.
    EXPECT_EQ(l.CollectAlongLine(point, P(30, 5), P(30, 5)), 1);
    EXPECT_EQ(point.GetHead(), b);
    out.Clear();
    CBoxList none;
    EXPECT_EQ(none.CollectAlongLine(out, P(0, 0), P(1, 1)), 0);
    // A view refers to the blocks without owning them, so filling and clearing views leaves the
    // list with its four blocks.
    EXPECT_EQ(l.GetCount(), 4);
}

TEST(BoxGroup, LinkAndUnlinkInOrder)
{
    // Grouping sets new links over old ones, so the old partners must be cut as well. In the ring
    // case 2 -> 3 -> 0 exists beforehand; adding 0 -> 1 -> 2 without cutting would give 0 -> 1 ->
    // 2 -> 3 -> 0.
    struct Case {
        const char *name;
        std::vector<int> links; // pairs (from, to) set before
        std::vector<int> order; // the temporary list
        bool unlink;
    } cases[] = {
        {"plain group", {}, {0, 1, 2}, false},
        {"former partners cut", {0, 3, 4, 1}, {0, 1, 2}, false},
        {"group against the string", {2, 1, 1, 0}, {0, 1, 2}, false},
        {"first block's prev closes a ring", {2, 3, 3, 0}, {0, 1, 2}, false},
        {"extends a string", {3, 0}, {0, 1}, false},
        {"ungroup", {0, 1, 1, 2, 4, 0}, {0, 1, 2}, true},
        {"ungroup drawn backwards", {0, 1, 1, 2}, {2, 1, 0}, true},
        {"one block", {0, 1}, {0}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CBoxList l;
        std::vector<CBox *> b;
        // Groups use at most blocks 0 to 2; blocks 3 and 4 serve as outside partners.
        for (int i = 0; i < 5; i++)
            b.push_back(l.AddBox(R(i * 20, 0, i * 20 + 10, 10), 0));
        for (size_t i = 0; i + 1 < c.links.size(); i += 2) {
            b[c.links[i]]->m_next = b[c.links[i + 1]];
            b[c.links[i + 1]]->m_prev = b[c.links[i]];
        }
        // The links made by hand must be sound at the start, so that a problem found at the end
        // comes from the operation.
        ASSERT_EQ(CheckStrings(l), "");
        BoxView temp;
        for (int i : c.order)
            temp.Add(b[i]);
        if (c.unlink) {
            UnlinkInOrder(temp);
            for (int i : c.order) {
                // The last block of the order has no successor in the group, so its m_next is not
                // checked here; the check of all strings below still covers it.
                if (i != c.order.back()) {
                    EXPECT_EQ(b[i]->m_next, nullptr);
                }
            }
        } else {
            // The result is the last block of the group, or null when there are fewer than two
            // blocks to link.
            CBox *last = LinkInOrder(temp);
            if (c.order.size() < 2) {
                EXPECT_EQ(last, nullptr);
            } else {
                EXPECT_EQ(last, b[c.order.back()]);
                for (size_t i = 0; i + 1 < c.order.size(); i++)
                    EXPECT_EQ(b[c.order[i]]->m_next, b[c.order[i + 1]]);
            }
        }
        EXPECT_EQ(CheckStrings(l), "");
    }
}

TEST(BoxGroup, ExtendingKeepsOuterLinks)
{
    CBoxList l;
    std::vector<CBox *> b;
    for (int i = 0; i < 4; i++)
        b.push_back(l.AddBox(R(i * 20, 0, i * 20 + 10, 10), 0));
    b[0]->m_next = b[1];
    b[1]->m_prev = b[0];
    BoxView temp;
    temp.Add(b[1]);
    temp.Add(b[2]);
    LinkInOrder(temp);
    // The link into the group's first block survives because it closes no ring. The string becomes
    // 0 -> 1 -> 2 and block 3 stays single.
    EXPECT_EQ(b[0]->m_next, b[1]);
    EXPECT_EQ(b[1]->m_next, b[2]);
    EXPECT_EQ(CheckStrings(l), "");
}

// ---- Files and archive ----

class BlkFiles : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so scope ends before the recorder it refers to.
    // Every test of the fixture gets a new directory and a new recorder.
    TempDir dir;
    RecordingUiServices ui;
    ScopedUi scope{ui};
};

TEST_F(BlkFiles, EmptyListAndRoundTrip)
{
    CBoxList empty;
    const std::string path = dir.File("e.blk");
    ASSERT_TRUE(empty.WriteBlkFile(path.c_str()));
    // The file ends with END and no line end after it, even for an empty list.
    EXPECT_EQ(ReadFileBytes(path), "ZEL TEXT BLOCKS FILE\r\nEND");

    CBoxList l;
    MakeStringAndSingle(l);
    ASSERT_TRUE(l.WriteBlkFile(path.c_str()));
    // A successful write also stores the path in the list.
    EXPECT_EQ(l.m_path, path);
    // A record holds tag, left, top, right, bottom and a flag that is 1 when the next record
    // continues the string. So a string must be written without a gap: c comes third with flag 0,
    // although d precedes it in the list.
    EXPECT_EQ(ReadFileBytes(path), "ZEL TEXT BLOCKS FILE\r\n0 0 0 10 10 1\r\n-1 12 0 22 10 1\r\n0 24 0 34 10 0\r\n"
                               "7 100 100 110 110 0\r\nEND");
    CBoxList back;
    ASSERT_TRUE(back.ReadBlkFile(path.c_str()));
    EXPECT_EQ(CheckStrings(back), "");
    EXPECT_TRUE(SameStrings(Strings(back), Strings(l)));
    EXPECT_EQ((*std::next(back.begin()))->m_tag, -1);

    // The directory does not exist, so the file cannot be created and the failure is reported.
    EXPECT_FALSE(l.WriteBlkFile(dir.File("no/such/dir/x.blk").c_str()));
    EXPECT_TRUE(ui.Saw("Error saving text blocks file."));
}

TEST_F(BlkFiles, ReaderTable)
{
    // A wrong header refuses the file, while bad records still give TRUE. The two kinds of bad
    // record differ: a line of five integers ends the reading, but "xx" only cuts the string and
    // the block after it is still read. A flag of 1 on the last record is ignored.
    struct Case {
        const char *name;
        std::string bytes;
        BOOL result;
        std::vector<size_t> strings; // sizes of the strings read
        const char *message;
    } cases[] = {
        {"lower-case header", "zel text blocks file\n0 1 2 3 4 0\nEND", TRUE, {1}, nullptr},
        {"header without line end", "ZEL TEXT BLOCKS FILE", TRUE, {}, nullptr},
        {"wrong header", "ZEL TEXT BLOCK FILE\n0 1 2 3 4 0\n", FALSE, {}, "Invalid text blocks file."},
        {"five integers end the reading", "ZEL TEXT BLOCKS FILE\n0 1 2 3 4 0\n0 1 2 3 4\n0 1 2 3 4 0\n", TRUE, {1}, nullptr},
        {"string cut by a bad line", "ZEL TEXT BLOCKS FILE\r\n0 1 2 3 4 1\r\nxx\r\n0 5 6 7 8 0\r\nEND", TRUE, {1, 1}, nullptr},
        {"string ending at the end of the file", "ZEL TEXT BLOCKS FILE\n0 1 2 3 4 1\n0 5 6 7 8 1", TRUE, {2}, nullptr},
        {"no END", "ZEL TEXT BLOCKS FILE\n0 1 2 3 4 1\n0 5 6 7 8 0\n0 9 9 9 9 0", TRUE, {2, 1}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder belongs to the fixture and is shared by the cases, so the message of a
        // refused file must not reach the next case.
        ui.events.clear();
        const std::string path = dir.File("t.blk");
        WriteFileBytes(path, c.bytes);
        CBoxList l;
        EXPECT_EQ(l.ReadBlkFile(path.c_str()), c.result);
        std::vector<size_t> sizes;
        for (const auto &s : Strings(l))
            sizes.push_back(s.size());
        EXPECT_EQ(sizes, c.strings);
        EXPECT_EQ(CheckStrings(l), "");
        if (c.message)
            EXPECT_TRUE(ui.Saw(c.message));
        else
            EXPECT_TRUE(ui.Messages().empty());
    }
    CBoxList l;
    // Unlike the attribute reader, this one reports a missing file.
    EXPECT_FALSE(l.ReadBlkFile(dir.File("missing.blk").c_str()));
    EXPECT_TRUE(ui.Saw("Error reading text blocks file."));
}

TEST(BoxArchive, GoldenBytesAndRoundTrip)
{
    CBoxList l;
    MakeStringAndSingle(l);
    l.m_path = "a.blk";
    l.m_penWidth = 2;
    const std::vector<uint8_t> bytes = Store(l);
    std::vector<uint8_t> expected;
    // The record is colour, pen width, a length byte with the path, the block count, then 22 bytes
    // per block: five 32-bit numbers and a 16-bit link word. Here that makes 4 + 4 + 1 + 5 + 4 +
    // 88 = 106 bytes.
    AppendLE<int32_t>(expected, 255);
    AppendLE<int32_t>(expected, 2);
    expected.push_back(5);
    AppendBytes(expected, "a.blk", 5);
    AppendLE<int32_t>(expected, 4);
    // Tag, rectangle and link word in string order a, b, c, d, as in the text file.
    const int records[4][6] = {{0, 0, 0, 10, 10, 1}, {-1, 12, 0, 22, 10, 1}, {0, 24, 0, 34, 10, 0}, {7, 100, 100, 110, 110, 0}};
    for (const auto &r : records) {
        for (int i = 0; i < 5; i++)
            AppendLE<int32_t>(expected, r[i]);
        AppendLE<uint16_t>(expected, static_cast<uint16_t>(r[5]));
    }
    EXPECT_EQ(bytes, expected);

    CBoxList back;
    // Blocks are appended to those already there, 1 + 4 = 5, while the pen width and the path are
    // replaced by the stored ones.
    back.AddBox(R(1, 1, 2, 2), 0);
    CArchive in(bytes);
    back.Serialize(in);
    EXPECT_EQ(back.GetCount(), 5);
    EXPECT_EQ(back.m_penWidth, 2);
    EXPECT_EQ(back.m_path, "a.blk");
    EXPECT_EQ(CheckStrings(back), "");
}

TEST(BoxArchive, RingsAreWrittenAsSingles)
{
    // Links damaged by hand into a ring: the records written are counted.
    CBoxList l;
    CBox *a = l.AddBox(R(0, 0, 1, 1), 0);
    CBox *b = l.AddBox(R(2, 0, 3, 1), 0);
    l.AddBox(R(4, 0, 5, 1), 0);
    // a and b now point at each other both ways, so neither is a first block. A writer that starts
    // only from first blocks would store one record instead of three.
    a->m_next = b;
    b->m_prev = a;
    b->m_next = a;
    a->m_prev = b;
    const std::vector<uint8_t> bytes = Store(l);
    EXPECT_EQ(StoredCount(bytes), 3);
    CBoxList back;
    CArchive in(bytes);
    back.Serialize(in);
    EXPECT_EQ(back.GetCount(), 3);
    // Reading back gives three blocks without the ring, so a saved list is sound even if the one
    // in memory was not.
    EXPECT_EQ(CheckStrings(back), "");
}

TEST(BoxArchive, DamagedArchives)
{
    CBoxList src;
    MakeStringAndSingle(src);
    const std::vector<uint8_t> good = Store(src);
    // Cuts the record at every length short of the full one. Whatever field the end falls in,
    // reading must throw and leave the list as it was, with its one block of tag 3.
    for (size_t cut = 0; cut < good.size(); cut++) {
        CBoxList l;
        l.AddBox(R(0, 0, 1, 1), 3);
        std::vector<uint8_t> shortBytes(good.begin(), good.begin() + cut);
        CArchive in(shortBytes);
        EXPECT_THROW(l.Serialize(in), CArchiveException) << cut;
        ASSERT_EQ(l.GetCount(), 1);
        EXPECT_EQ(l.GetHead()->m_tag, 3);
    }
    // A negative or huge count.
    for (int32_t count : {-1, INT32_MAX}) {
        // All fields before the count are valid, so the exception comes from the count. INT32_MAX
        // has no records behind it and must fail without any block being added.
        std::vector<uint8_t> b;
        AppendLE<int32_t>(b, 255);
        AppendLE<int32_t>(b, 1);
        b.push_back(0);
        AppendLE<int32_t>(b, count);
        CBoxList l;
        CArchive in(b);
        EXPECT_THROW(l.Serialize(in), CArchiveException);
        EXPECT_TRUE(l.IsEmpty());
    }
    // A last string whose word is not 0 ends with the count.
    std::vector<uint8_t> b;
    AppendLE<int32_t>(b, 255);
    AppendLE<int32_t>(b, 1);
    b.push_back(0);
    AppendLE<int32_t>(b, 1);
    // The block gets tag 0 and the rectangle (1, 2, 3, 4).
    for (int i = 0; i < 5; i++)
        AppendLE<int32_t>(b, i);
    // This word announces another block, but the count of 1 is already used up. The reader must
    // not look for it, and the block ends with no next link.
    AppendLE<uint16_t>(b, 1);
    CBoxList l;
    CArchive in(b);
    l.Serialize(in);
    ASSERT_EQ(l.GetCount(), 1);
    EXPECT_EQ(l.GetHead()->m_next, nullptr);
}

// ---- Drawing ----

TEST(BoxDraw, OutlinesAndLinks)
{
    CBoxList l;
    MakeStringAndSingle(l);
    l.m_color = 0xFA0000;
    l.m_penWidth = 3;
    RecordingDrawContext dc;
    const auto twice = [](const RECT &r) { return R(r.left * 2, r.top * 2, r.right * 2, r.bottom * 2); };
    // The clip is in the blocks' own coordinates: b, from 12 to 22, lies inside 23, though its
    // doubled left edge of 24 would not. d is too far away to be drawn.
    EXPECT_TRUE(l.Draw(dc, twice, R(0, 0, 23, 30)));
    // a and b outlined with their links; c outside the clip but its centre reached from b.
    ASSERT_EQ(dc.Count("polyline"), 10u);
    EXPECT_EQ(dc.ops[0].pen.colour, 0xFA0000u);
    EXPECT_EQ(dc.ops[0].pen.width, 3);
    // Strokes 0 to 3 are the sides of a and stroke 4 is its link. It joins the centres (5, 5) and
    // (17, 5), doubled to (10, 10) and (34, 10).
    const std::vector<POINT> &link = dc.ops[4].points;
    EXPECT_EQ(link[0].x, 10);
    EXPECT_EQ(link[0].y, 10);
    EXPECT_EQ(link[1].x, 34);
    EXPECT_EQ(link[1].y, 10);
    // The view's conversion gives the same strokes.
    class TwiceView : public Scalable {
    public:
        // Scale 2 with all origins and offsets 0 equals the function twice, so both ways of
        // drawing must record the same strokes.
        double GetScaleX() const override { return 2.0; }
        double GetScaleY() const override { return 2.0; }
        int GetWorkspaceLeft() const override { return 0; }
        int GetWorkspaceTop() const override { return 0; }
        int GetClientOffsetX() const override { return 0; }
        int GetClientOffsetY() const override { return 0; }
        int GetViewOriginX() const override { return 0; }
        int GetViewOriginY() const override { return 0; }
    } view;
    RecordingDrawContext viaView;
    EXPECT_TRUE(l.Draw(viaView, view, R(0, 0, 23, 30)));
    ASSERT_EQ(viaView.ops.size(), dc.ops.size());
    for (size_t i = 0; i < dc.ops.size(); i++) {
        EXPECT_EQ(viaView.ops[i].points[0].x, dc.ops[i].points[0].x);
        EXPECT_EQ(viaView.ops[i].points[1].y, dc.ops[i].points[1].y);
    }
    CBoxList empty;
    // Old strokes are cleared, so the check below sees only what the empty list draws, which is
    // nothing, although Draw returns TRUE.
    dc.ops.clear();
    EXPECT_TRUE(empty.Draw(dc, twice, R(0, 0, 30, 30)));
    EXPECT_TRUE(dc.ops.empty());
}

// ---- Lines in text blocks ----

namespace {

// Lines laid out on a grid: small ones inside blocks, long ones across.
void MakeMap(CChainList &lines, CBoxList &blocks, std::mt19937 &rng)
{
    // All positions and sizes come from the caller's generator. Two generators with the same seed
    // therefore give the same map, which the comparisons below depend on.
    std::uniform_int_distribution<int> pos(0, 2000), size(1, 30);
    for (int i = 0; i < 600; i++) {
        const int x = pos(rng), y = pos(rng);
        CChain *c = lines.NewChain();
        c->AddPoint(static_cast<float>(x), static_cast<float>(y));
        c->AddPoint(static_cast<float>(x + size(rng)), static_cast<float>(y + size(rng)));
        c->RecalcRect();
    }
    lines.NewChain(); // an empty line with bounds (0, 0, 0, 0)
    for (int i = 0; i < 150; i++) {
        // The shift by 50 lets some blocks start at negative coordinates. Their sides are 3 to 90
        // pixels long.
        const int x = pos(rng) - 50, y = pos(rng) - 50;
        blocks.AddBox(R(x, y, x + size(rng) * 3, y + size(rng) * 3), 0);
    }
    blocks.AddBox(R(-10, -10, 5, 5), 0);        // holds the empty line
    blocks.AddBox(R(0, 0, 0, 0), 0);            // empty
    // This block must stay the last one: a test below removes it as the last entry of the list.
    blocks.AddBox(R(-100000, -100000, 100000, 100000), 0); // huge
}

// Lines are told apart by their IDs (numbered in list order on making).
std::vector<float> Order(const CChainList &l)
{
    std::vector<float> ids;
    for (const CChain *c : l)
        ids.push_back(c->m_id);
    return ids;
}

} // namespace

TEST(ChainTextBlocks, MoveMatchesRectangleByRectangle)
{
    // An empty area stands for the whole map; the other one limits the move to blocks that meet
    // it.
    for (const RECT &area : {R(0, 0, 0, 0), R(500, 500, 1500, 1500)}) {
        for (BOOL crossing : {FALSE, TRUE}) {
            std::mt19937 rng(7), oracleRng(7);
            CChainList lines;
            CBoxList blocks;
            MakeMap(lines, blocks, rng);
            // The two maps hold different objects, so pointers cannot be compared. Equal numbering
            // makes the IDs name the same line in both lists.
            lines.RenumberIds(1, 1, FALSE);
            // The oracle: MoveChainsInRect block by block on a list of the same lines.
            CChainList oracleLines, oracleOut;
            CBoxList oracleBlocks;
            MakeMap(oracleLines, oracleBlocks, oracleRng);
            oracleLines.RenumberIds(1, 1, FALSE);
            ASSERT_EQ(Order(oracleLines), Order(lines));
            for (const CBox *b : blocks) {
                if (!IsRectEmpty(&area)) {
                    RECT i;
                    // The area only selects blocks. A selected block is used with its whole
                    // rectangle, not with the part inside the area.
                    if (!IntersectRect(&i, &b->m_rect, &area))
                        continue;
                }
                // Stop before the huge block so that something is left over.
                if (b->m_rect.left == -100000)
                    continue;
                // The last argument has the opposite sense of crossing, hence the negation.
                oracleLines.MoveChainsInRect(b->m_rect, oracleOut, !crossing);
            }
            // Takes out the huge block that the loop above skipped, so both sides work with the
            // same blocks.
            blocks.DeleteAt(std::prev(blocks.end()));
            CChainList out;
            const int n = lines.MoveChainsInTextBlocks(area, out, blocks, crossing);
            EXPECT_EQ(n, out.GetCount());
            EXPECT_GT(n, 0);
            // The order is compared as well as the content: lines must come out block by block as
            // the single moves give them, and those left must keep their order.
            EXPECT_EQ(Order(out), Order(oracleOut));
            EXPECT_EQ(Order(lines), Order(oracleLines));
        }
    }
}

// Lines of kept (locked) layers stay where they are and are counted once
// however many blocks hold them; the others go as without keeping, and
// PutBackAt gives the list its order back.
TEST(ChainTextBlocks, KeptLayersStayAndTakenLinesGoBackInPlace)
{
    constexpr int kLocked = 7;
    for (const RECT &area : {R(0, 0, 0, 0), R(500, 500, 1500, 1500)}) {
        for (BOOL crossing : {FALSE, TRUE}) {
            SCOPED_TRACE(crossing ? "crossing" : "inside");
            std::mt19937 rng(11), oracleRng(11);
            CChainList lines, oracleLines;
            CBoxList blocks, oracleBlocks;
            MakeMap(lines, blocks, rng);
            MakeMap(oracleLines, oracleBlocks, oracleRng);
            for (CChainList *l : {&lines, &oracleLines}) {
                l->RenumberIds(1, 1, FALSE);
                int i = 0;
                for (CChain *c : *l)
                    c->m_layer = i++ % 3 == 0 ? kLocked : 0;
            }
            // The oracle takes every line; those of the kept layer go back.
            CChainList oracleOut;
            // This call keeps no layer. Its result, split by layer, says which lines must move and
            // how many must be counted as kept.
            oracleLines.MoveChainsInTextBlocks(area, oracleOut, oracleBlocks, crossing);
            std::vector<float> expectedOut;
            int expectedKept = 0;
            for (const CChain *c : oracleOut) {
                if (c->m_layer == kLocked)
                    expectedKept++;
                else
                    expectedOut.push_back(c->m_id);
            }
            ASSERT_GT(expectedKept, 0);
            const std::vector<float> before = Order(lines);

            // No line has layer 3; it makes the list of kept layers longer than one entry.
            const std::vector<int> keep = {3, kLocked};
            std::vector<size_t> takenFrom;
            // The call works through these pointers, so keep and takenFrom must live until it
            // returns. It writes the number of kept lines into how.kept.
            CChainList::TextBlockTake how;
            how.keepLayers = &keep;
            how.takenFrom = &takenFrom;
            CChainList out;
            const int n = lines.MoveChainsInTextBlocks(area, out, blocks, crossing, &how);
            EXPECT_EQ(n, out.GetCount());
            EXPECT_EQ(Order(out), expectedOut);
            EXPECT_EQ(how.kept, expectedKept);
            EXPECT_EQ(lines.GetCount() + n, static_cast<int>(before.size()));
            // Putting back is checked for lines wholly inside the blocks, not for the crossing
            // move.
            if (crossing)
                continue;
            ASSERT_EQ(takenFrom.size(), static_cast<size_t>(n));
            // Needs one old position per taken line, in the order of out. It empties out and
            // restores the list, locked lines included.
            lines.PutBackAt(out, takenFrom);
            EXPECT_TRUE(out.IsEmpty());
            EXPECT_EQ(Order(lines), before);
        }
    }
}

TEST(ChainTextBlocks, HugeBlockTakesEveryLineInside)
{
    std::mt19937 rng(3);
    CChainList lines;
    CBoxList blocks;
    MakeMap(lines, blocks, rng);
    CBoxList huge;
    // The width of this rectangle is 2^32 - 1, which does not fit a signed 32-bit number, so the
    // move must cope without such a difference overflowing.
    huge.AddBox(R(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), 0);
    // Counted before the move, which empties the list. The line without points is part of the
    // total.
    const int total = lines.GetCount();
    CChainList out;
    EXPECT_EQ(lines.MoveChainsInTextBlocks(R(0, 0, 0, 0), out, huge, FALSE), total);
    EXPECT_TRUE(lines.IsEmpty());
}

TEST(ChainTextBlocks, ShrinkChainsInBoxes)
{
    CChainList lines;
    lines.AddTail(MakeChain({{0, 15}, {30, 15}}));  // through the symbol: gets its centre
    lines.AddTail(MakeChain({{12, 12}, {18, 18}})); // inside: deleted
    lines.AddTail(MakeChain({{100, 100}, {120, 100}}));
    CBoxList symbols;
    symbols.AddBox(R(10, 10, 20, 20), 0);
    symbols.AddBox(R(200, 200, 210, 210), 0);
    // The result counts the symbols in the area, not the lines changed: here one symbol shortens
    // one line and deletes another.
    EXPECT_EQ(lines.ShrinkChainsInBoxes(R(0, 0, 50, 50), symbols), 1);
    ASSERT_EQ(lines.GetCount(), 2);
    EXPECT_EQ(lines.GetHead()->GetCount(), 3);
    EXPECT_EQ(lines.GetHead()->GetPoint(1), CPointf(15.25f, 15.25f));
    EXPECT_EQ(lines.ShrinkChainsInBoxes(R(500, 500, 600, 600), symbols), 0);
    // An empty area takes in both symbols, and both are counted although no line comes near the
    // one at (200, 200).
    EXPECT_EQ(lines.ShrinkChainsInBoxes(R(0, 0, 0, 0), symbols), 2);
}

} // namespace boxtest
