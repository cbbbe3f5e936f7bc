// The line list: ownership, line management, whole-list queries and the archive.
#include <cstring>
#include <tuple>

#include <gtest/gtest.h>

#include "ListTestSupport.h"
#include "VectorTestSupport.h"
#include "support/TestArchive.h"
#include "vector/ChainList.h"

namespace {

// The tail of a list record after its lines, in the current layout.
std::vector<uint8_t> ListTail(uint16_t marker)
{
    // The values follow the order in which a list stores them and take 20 bytes in all. The marker
    // is a parameter because it decides how a reader takes the fields after it.
    std::vector<uint8_t> b;
    AppendLE<uint16_t>(b, marker);
    AppendLE<float>(b, 1.5f); // legacy value
    AppendLE<uint16_t>(b, 1); // legacy flag
    AppendLE<float>(b, 8.25f);
    AppendLE<uint16_t>(b, 1);
    AppendLE<uint16_t>(b, 60);
    AppendLE<uint16_t>(b, 3);
    AppendLE<uint16_t>(b, 0); // no column names
    return b;
}

} // namespace

TEST(ChainList, NewListGoldenBytes)
{
    CChainList l;
    EXPECT_EQ(l.PickRadius(), 50);
    EXPECT_EQ(l.CurrentWidth(), 1);
    EXPECT_EQ(l.CurrentId(), 0.0f);
    EXPECT_EQ(l.IdLabelFont(), nullptr);
    const std::vector<uint8_t> expected = Bytes({
        0x00, 0x00,             // no lines
        0x04, 0xD9,             // 55556
        0x00, 0x00, 0x00, 0x00, // legacy value 0.0
        0x00, 0x00,             // legacy flag
        0x00, 0x00, 0x00, 0x00, // current ID 0.0
        0x00, 0x00,             // polygons built
        0x32, 0x00,             // pick radius 50
        0x01, 0x00,             // current width 1
        0x00, 0x00,             // no column names
    });
    ASSERT_EQ(StoreToBytes(l), expected);
    // The 22 bytes are 2 for the count of lines and 20 for the tail.
    EXPECT_EQ(expected.size(), 22u);
}

TEST(ChainList, RoundTripWithAttributeColumns)
{
    CChainList l;
    // The settings differ from those of a new list, so a field that is lost or read in the wrong
    // place shows up.
    l.SetCurrentId(12.5f);
    l.SetCurrentWidth(2);
    l.SetPickRadius(75);
    l.SetPolygonsBuilt(1);
    l.AddAttributeColumn("name");
    l.AddAttributeColumn("class");
    for (int i = 0; i < 3; i++) {
        CChain *c = AddLine(l, {{float(i), 0}, {float(i), 10}}, i);
        c->SetAttribute(0, "line" + std::to_string(i));
        // Value lengths differ from line to line, so records differ in size and a reader that
        // assumes a fixed size goes wrong.
        c->SetAttribute(1, std::string(i + 1, 'k'));
    }
    const std::vector<uint8_t> bytes = StoreToBytes(l);

    // The second line's class tag refers back to the class (index 1).
    const size_t firstRecord = 2 + 12;
    // The first record starts after the 2-byte count and the 12-byte class tag. Its length is
    // measured by storing a stand-alone line with the same vertices and values, as these are the
    // parts whose size varies.
    CChain probe;
    probe.SetPoints({{0, 0}, {0, 10}});
    probe.m_attributes = {"line0", "k"};
    CArchive sizeOf;
    probe.Serialize(sizeOf);
    const size_t second = firstRecord + sizeOf.GetBuffer().size();
    // The two bytes form the word 0x8001: the high bit marks a reference to a class already
    // written, and 1 is its index. The class name is thus stored once per archive.
    EXPECT_EQ(bytes[second], 0x01);
    EXPECT_EQ(bytes[second + 1], 0x80);

    CChainList back;
    CArchive in(bytes);
    back.Serialize(in);
    // No bytes may be left over, which shows that the reader took the record at its exact length.
    EXPECT_EQ(in.BytesLeft(), 0u);
    ASSERT_EQ(back.GetCount(), 3);
    EXPECT_EQ(back.m_columnNames, (std::vector<std::string>{"name", "class"}));
    EXPECT_EQ(back.CurrentId(), 12.5f);
    EXPECT_EQ(back.CurrentWidth(), 2);
    EXPECT_EQ(back.PickRadius(), 75);
    EXPECT_EQ(back.PolygonsBuilt(), 1);
    int i = 0;
    for (const CChain *c : back) {
        // The layer was set to the position at which the line was added, so this also checks that
        // the order survives.
        EXPECT_EQ(c->m_layer, i);
        EXPECT_EQ(c->GetAttribute(0), "line" + std::to_string(i));
        EXPECT_EQ(c->GetAttribute(1), std::string(i + 1, 'k'));
        EXPECT_EQ(c->GetPoint(1), CPointf(float(i), 10));
        i++;
    }
}

TEST(ChainList, LegacyLayouts)
{
    // Word 300: legacy value 300.0, integer current ID, no column names.
    std::vector<uint8_t> oldest = Bytes({0, 0});
    // 300 is none of the markers, so the word itself is the legacy value and the reader goes on
    // with the oldest layout.
    AppendLE<uint16_t>(oldest, 300);
    AppendLE<uint16_t>(oldest, 1);
    AppendLE<int32_t>(oldest, 7);
    AppendLE<uint16_t>(oldest, 0);
    AppendLE<uint16_t>(oldest, 0xFFFF); // widened without sign
    AppendLE<uint16_t>(oldest, 4);
    CChainList a;
    // A column name from before the load must not survive a layout that stores none.
    a.m_columnNames = {"stale"};
    CArchive ina(oldest);
    a.Serialize(ina);
    EXPECT_EQ(ina.BytesLeft(), 0u);
    EXPECT_EQ(a.LegacyValue(), 300.0f);
    EXPECT_EQ(a.LegacyFlag(), 1);
    EXPECT_EQ(a.CurrentId(), 7.0f);
    EXPECT_EQ(a.PickRadius(), 0xFFFF);
    EXPECT_EQ(a.CurrentWidth(), 4);
    EXPECT_TRUE(a.m_columnNames.empty());

    // Word 55555: float fields, no column names.
    std::vector<uint8_t> middle = Bytes({0, 0});
    std::vector<uint8_t> tail = ListTail(55555);
    // This drops the 2-byte count of column names, which the layout lacks. A reader that still
    // asked for it would run out of data.
    tail.resize(tail.size() - 2);
    middle.insert(middle.end(), tail.begin(), tail.end());
    CChainList b;
    CArchive inb(middle);
    b.Serialize(inb);
    EXPECT_EQ(inb.BytesLeft(), 0u);
    EXPECT_EQ(b.LegacyValue(), 1.5f);
    EXPECT_EQ(b.CurrentId(), 8.25f);
    EXPECT_EQ(b.PickRadius(), 60);
    EXPECT_EQ(b.CurrentWidth(), 3);
}

// Which lines are a polygon layer's edges, and which rings one polygon's,
// travels with each line; a line that is neither keeps the record it always
// had. A list stored before the lines knew it reads as it did then: its flag
// makes every line without values an edge.
TEST(ChainList, PolygonRolesTravelWithTheLines)
{
    CChainList l;
    l.AddAttributeColumn("name");
    AddLine(l, {{0, 0}, {4, 0}, {4, 4}, {0, 0}})->m_polygonEdge = true;
    AddLine(l, {{5, 5}, {9, 5}, {9, 9}, {5, 5}})->m_feature = 7;
    CChain *plain = AddLine(l, {{1, 1}, {2, 2}});
    AddLine(l, {{6, 6}, {8, 6}, {8, 8}, {6, 6}})->m_outline = -3; // a traced hole of the third region
    l.SetPolygonsBuilt(1);
    // The line without a role is stored alone so that the first four bytes are its marker. They
    // are copied with memcpy because the byte buffer need not be aligned for an int32_t.
    CArchive plainRecord;
    plain->Serialize(plainRecord);
    int32_t plainMarker = 0;
    std::memcpy(&plainMarker, plainRecord.GetBuffer().data(), sizeof plainMarker);
    EXPECT_EQ(plainMarker, kChainMarker);

    const std::vector<uint8_t> bytes = StoreToBytes(l);
    CChainList back;
    CArchive in(bytes);
    back.Serialize(in);
    EXPECT_EQ(in.BytesLeft(), 0u);
    ASSERT_EQ(back.GetCount(), 4);
    // Collecting the three roles of each line in one value also checks that a role does not spill
    // over to another field or line.
    std::vector<std::tuple<bool, int, int>> roles;
    for (const CChain *c : back)
        roles.emplace_back(c->m_polygonEdge, c->m_feature, c->m_outline);
    EXPECT_EQ(roles, (std::vector<std::tuple<bool, int, int>>{{true, 0, 0}, {false, 7, 0}, {false, 0, 0}, {false, 0, -3}}));
    EXPECT_EQ(back.PolygonsBuilt(), 1);

    // The same list as the layout before: the marker after the lines 55556.
    CChainList before;
    before.AddAttributeColumn("name");
    AddLine(before, {{0, 0}, {4, 0}, {4, 4}, {0, 0}});
    AddLine(before, {{5, 5}, {9, 5}, {9, 9}, {5, 5}})->SetAttribute(0, "named");
    before.SetPolygonsBuilt(1);
    std::vector<uint8_t> old = StoreToBytes(before);
    // Counted from the end, the marker takes 2 bytes, the fixed fields 16, the column count 2, and
    // "name" with its length byte 5, which makes 25.
    const size_t marker = old.size() - 25; // the marker, 5 fields, "name" with its count
    // The position is confirmed before two bytes are overwritten there; a wrong offset would
    // damage another field and make the rest of the test meaningless.
    ASSERT_EQ(old[marker] | old[marker + 1] << 8, kChainListMarkerEdges);
    old[marker] = kChainListMarker & 0xFF;
    old[marker + 1] = kChainListMarker >> 8;
    CChainList read;
    CArchive inOld(old);
    read.Serialize(inOld);
    ASSERT_EQ(read.GetCount(), 2);
    // The first line has no values and becomes an edge through the list's flag; the second carries
    // "named" and stays a feature.
    EXPECT_TRUE(read.GetHead()->m_polygonEdge);
    EXPECT_FALSE(read.GetTail()->m_polygonEdge) << "a line with values is a feature";
    // Stored now, the flag alone makes no edge.
    CChainList now;
    CArchive inNow(StoreToBytes(before));
    now.Serialize(inNow);
    EXPECT_FALSE(now.HoldsPolygonLayer());
}

TEST(ChainList, MalformedArchivesThrowWithoutLeaks)
{
    CChainList src;
    AddLine(src, {{1, 1}, {2, 2}});
    const std::vector<uint8_t> good = StoreToBytes(src); // one line
    // Cutting the 2-byte count in front and the 20-byte tail leaves the class tag and record of
    // the single line, from which the damaged lists below are put together.
    const std::vector<uint8_t> firstLine(good.begin() + 2, good.end() - 20);

    std::vector<std::vector<uint8_t>> bad;
    {
        // Another class inside the list.
        CIDColor other;
        // The count and tail are well formed, so the class of the object is the one thing the
        // reader can object to.
        CArchive out;
        out.WriteCount(1);
        out.WriteObject(&other);
        std::vector<uint8_t> b = out.GetBuffer();
        std::vector<uint8_t> t = ListTail(55556);
        b.insert(b.end(), t.begin(), t.end());
        bad.push_back(b);
    }
    {
        // A null tag after a good line.
        std::vector<uint8_t> b = Bytes({2, 0});
        b.insert(b.end(), firstLine.begin(), firstLine.end());
        // Two zero bytes are the tag of a null object. It comes second so that a good line has
        // already been read and must be freed when the load fails.
        b.push_back(0);
        b.push_back(0);
        std::vector<uint8_t> t = ListTail(55556);
        b.insert(b.end(), t.begin(), t.end());
        bad.push_back(b);
    }
    {
        // A back-reference to the first line (object index 2).
        std::vector<uint8_t> b = Bytes({2, 0});
        b.insert(b.end(), firstLine.begin(), firstLine.end());
        // Index 1 is the class and 2 the first line. Accepting the reference would put one object
        // into the list twice, and the list would then delete it twice.
        b.push_back(2);
        b.push_back(0);
        std::vector<uint8_t> t = ListTail(55556);
        b.insert(b.end(), t.begin(), t.end());
        bad.push_back(b);
    }
    {
        // A count far beyond the data.
        std::vector<uint8_t> b = Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F});
        // The count word 0xFFFF is followed by 0x7FFFFFFF, so the list claims over two billion
        // lines and holds data for one.
        b.insert(b.end(), firstLine.begin(), firstLine.end());
        bad.push_back(b);
    }
    // Every truncation of a good record.
    for (size_t cut = 0; cut < good.size(); cut++)
        bad.emplace_back(good.begin(), good.begin() + cut);

    for (const auto &b : bad) {
        CChainList l;
        CChain *mine = AddLine(l, {{5, 5}});
        l.SetCurrentId(3);
        CArchive in(b);
        EXPECT_THROW(l.Serialize(in), CArchiveException) << b.size();
        ASSERT_EQ(l.GetCount(), 1);
        // Comparing the pointer shows that the original line object is still in the list, not a
        // copy restored after the failure. The current ID has to survive as well.
        EXPECT_EQ(l.GetHead(), mine);
        EXPECT_EQ(l.CurrentId(), 3.0f);
    }
}

TEST(ChainList, BorrowingAndDetaching)
{
    // Under the address sanitizer a double delete or a leak fails this test.
    auto owner = std::make_unique<CChainList>();
    AddLine(*owner, {{0, 0}, {1, 1}});
    AddLine(*owner, {{2, 2}, {3, 3}});
    {
        ChainView view;
        view.AddAll(*owner);
        // The view only borrows the lines: when it goes out of scope, the owner still holds both
        // of them.
        EXPECT_EQ(view.GetCount(), 2);
    }
    EXPECT_EQ(owner->GetCount(), 2);

    CChainList other;
    // Detach takes the line out of the list and hands its ownership to the caller, so the list
    // will not delete it later.
    std::unique_ptr<CChain> moved = owner->Detach(owner->begin());
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->GetPoint(0), CPointf(0, 0));
    other.AddTail(std::move(moved));
    // The end position holds no line, so there is nothing to hand over and the list stays as it
    // is.
    EXPECT_EQ(owner->Detach(owner->end()), nullptr);
    other.TakeAll(*owner);
    EXPECT_EQ(owner->GetCount(), 0);
    EXPECT_EQ(other.GetCount(), 2);
    // The first owner is destroyed before the moved line is read, which would fail if the line
    // still belonged to it.
    owner.reset();
    EXPECT_EQ(other.GetTail()->GetPoint(0), CPointf(2, 2));
}

TEST(ChainList, NewLinesAndDeletion)
{
    CChainList l;
    // The range covers 5 to 10, so the truncated ID 7 picks up its colour. Below, -0.5 truncates
    // to 0, which lies outside, and the new line gets the default green.
    l.m_idColors.SetRange(5, 10, 0x0000FF);
    l.SetCurrentId(7.9f); // truncated to 7 for the colour lookup
    l.SetCurrentWidth(4);
    CChain *c = l.NewChain();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_color, 0x0000FFu);
    EXPECT_EQ(c->m_width, 4);
    EXPECT_EQ(c->m_id, 7.9f);
    // The measured width starts at 1 and does not follow the current drawing width of 4.
    EXPECT_EQ(c->m_measuredWidth, 1);
    l.SetCurrentId(-0.5f);
    EXPECT_EQ(l.NewChain()->m_color, 0x00FF00u);

    c->AddPoint(1, 1);
    c->m_penStyle = 3;
    c->m_layer = 9;
    c->RecalcRect();
    CChain *like = l.NewChainLike(c);
    EXPECT_EQ(like->m_penStyle, 3);
    EXPECT_EQ(like->m_layer, 9);
    EXPECT_EQ(like->GetCount(), 0);
    EXPECT_EQ(like->m_bounds.right, c->m_bounds.right);
    // Without a model the line gets the list's current settings, here width 4, and is still added,
    // which makes four lines.
    EXPECT_EQ(l.NewChainLike(nullptr)->m_width, 4);
    EXPECT_EQ(l.GetCount(), 4);

    // The returned rectangle is the line's bounds, with right = 1 + 4 = 5. The line is deleted
    // here, so c must not be used afterwards.
    const RECT r = l.DeleteAt(l.Find(c));
    EXPECT_EQ(r.right, 5); // the bounds, for repainting
    EXPECT_EQ(l.GetCount(), 3);
    const RECT none = l.DeleteAt(l.end());
    EXPECT_TRUE(IsRectEmpty(&none));

    // A line that is not in the list has to be left alone. This one lives on the stack, so
    // deleting it would be an error.
    CChain stranger;
    l.DeleteChain(&stranger);
    l.DeleteChain(like);
    EXPECT_EQ(l.GetCount(), 2);

    l.SetPolygonsBuilt(1);
    // Deleting the lines also resets the flag, since it would otherwise speak of polygons whose
    // lines are gone.
    l.DeleteAll();
    EXPECT_EQ(l.GetCount(), 0);
    EXPECT_EQ(l.PolygonsBuilt(), 0);
}

TEST(ChainList, CopyFrom)
{
    CChainList src;
    src.AddAttributeColumn("a");
    CChain *s = AddLine(src, {{1, 2}, {3, 4}}, 2);
    s->m_penStyle = 2;
    s->m_id = 5;
    s->SetAttribute(0, "v");
    AddLine(src, {{7, 7}});

    CChainList dst;
    for (int i = 0; i < 5; i++)
        AddLine(dst, {{0, 0}});
    CChainList empty;
    // Copying from an empty list reports success but keeps the five lines, so it cannot be used to
    // clear a list. Copying a list onto itself changes nothing either.
    EXPECT_TRUE(dst.CopyFrom(empty));
    EXPECT_EQ(dst.GetCount(), 5);
    EXPECT_TRUE(dst.CopyFrom(dst));
    EXPECT_EQ(dst.GetCount(), 5);

    EXPECT_TRUE(dst.CopyFrom(src));
    ASSERT_EQ(dst.GetCount(), 2);
    const CChain *c = dst.GetHead();
    // The copy owns line objects of its own with equal contents, so the two lists can be changed
    // and destroyed independently.
    EXPECT_NE(c, s);
    EXPECT_EQ(c->Points(), s->Points());
    EXPECT_EQ(c->m_penStyle, 2); // list copies keep the pen style
    EXPECT_EQ(c->m_layer, 2);
    EXPECT_EQ(c->m_id, 5.0f);
    EXPECT_EQ(c->GetAttribute(0), "v");
    EXPECT_EQ(dst.m_columnNames, src.m_columnNames);

    {
        InjectNewFailure fail(1);
        EXPECT_FALSE(dst.CopyFrom(src));
    }
}

TEST(ChainList, WholeListQueries)
{
    CChainList l;
    // The -1 shows that the average is left untouched when there are no lines; the return value is
    // the number of lines.
    int avg = -1;
    EXPECT_EQ(l.GetAverageNodeCount(&avg), 0);
    EXPECT_EQ(avg, -1);
    RECT r = l.GetBoundingRect();
    EXPECT_TRUE(IsRectEmpty(&r));
    EXPECT_EQ(l.GetBoundingRectF().right, 0.0f);
    EXPECT_TRUE(l.IsLayerEmpty(0));

    AddLine(l, {{10, 10}, {20, 10}}, 1);
    AddLine(l, {{5.5f, 30}, {6, 31}, {7, 32}}, 2);
    CChain *empty = l.NewChain(); // no vertices: no extent
    empty->m_layer = 3;
    AddLine(l, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}, 1);
    // The line without vertices counts as a line, so the average is (2 + 3 + 0 + 5) / 4 = 2.5,
    // truncated to 2.
    EXPECT_EQ(l.GetAverageNodeCount(&avg), 4);
    EXPECT_EQ(avg, 2); // 10 / 4

    // The integer box includes the width of 1 on each side: 1 - 1 = 0, 20 + 1 = 21 and 32 + 1 =
    // 33. The float box below gives the bare vertices, and the empty line does not pull it to (0,
    // 0).
    r = l.GetBoundingRect();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 21);
    EXPECT_EQ(r.bottom, 33);
    const CRectf f = l.GetBoundingRectF();
    EXPECT_EQ(f.left, 1.0f);
    EXPECT_EQ(f.top, 1.0f);
    EXPECT_EQ(f.right, 20.0f);
    EXPECT_EQ(f.bottom, 32.0f);

    EXPECT_FALSE(l.IsLayerEmpty(2));
    EXPECT_TRUE(l.IsLayerEmpty(7));
    // There is one entry per line in list order, with repeats kept, which is why layer 1 appears
    // twice.
    std::vector<int> ids;
    l.GetLayerIds(ids);
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 1}));
    // Three IDs do not match four lines, so nothing is assigned, not even to the first three. The
    // next call passes four and takes effect.
    l.SetLayerIds({9, 9, 9});
    l.GetLayerIds(ids);
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 1}));
    l.SetLayerIds({4, 5, 6, 7});
    l.GetLayerIds(ids);
    EXPECT_EQ(ids, (std::vector<int>{4, 5, 6, 7}));

    // The stored bounds are wiped first, so the value checked below can only come from the
    // recalculation.
    for (CChain *c : l)
        c->m_bounds = RECT{0, 0, 0, 0};
    l.RecalcRects();
    EXPECT_EQ(l.GetHead()->m_bounds.right, 21);

    CChainList three;
    AddLine(three, {{0, 0}, {1, 1}});
    AddLine(three, {{0, 0}, {1, 1}, {2, 2}});
    AddLine(three, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}});
    EXPECT_EQ(three.GetAverageNodeCount(&avg), 3);
    // The average is 10 / 3 = 3.33, truncated to 3.
    EXPECT_EQ(avg, 3);
}

TEST(ChainList, PickRadiusForImage)
{
    // The radius is the longer side divided by 200, truncated and never below 50: 10199 gives 50,
    // 10200 gives 51, and the height of 12000 gives 60.
    struct Case {
        int w, h, radius;
    } cases[] = {{10199, 100, 50}, {10200, 10, 51}, {8000, 12000, 60}, {0, 0, 50}};
    for (const Case &c : cases) {
        CChainList l;
        l.SetPickRadiusForImage(c.w, c.h);
        EXPECT_EQ(l.PickRadius(), c.radius) << c.w << "x" << c.h;
    }
}

TEST(ChainList, AttributeColumns)
{
    CChainList l;
    CChain *a = AddLine(l, {{0, 0}});
    CChain *b = AddLine(l, {{1, 1}});
    // One line has a value before any column exists and the other has none. Adding the column pads
    // the second to one value and keeps the "b0" of the first.
    b->SetAttribute(0, "b0");
    l.AddAttributeColumn("first");
    EXPECT_EQ(a->m_attributes.size(), 1u);
    EXPECT_EQ(b->GetAttribute(0), "b0");
    l.AddAttributeColumn("second");
    b->SetAttribute(1, "b1");
    // Index 2 equals the number of columns and -1 is negative; neither names a column, so nothing
    // is removed.
    l.RemoveAttributeColumn(2);
    l.RemoveAttributeColumn(-1);
    EXPECT_EQ(l.m_columnNames.size(), 2u);
    // Removing a column takes out its name and the value at that index in the lines, so names and
    // values stay aligned: "b1" moves from index 1 to 0.
    l.RemoveAttributeColumn(0);
    EXPECT_EQ(l.m_columnNames, (std::vector<std::string>{"second"}));
    EXPECT_EQ(b->GetAttribute(0), "b1");
    EXPECT_EQ(a->m_attributes.size(), 1u);
}
