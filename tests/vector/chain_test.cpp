// The line record: defaults, copies, vertex access, bounds, attribute values
// and the archive record with its older layouts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>

#include "VectorTestSupport.h"
#include "support/TestArchive.h"
#include "platform/UiServices.h"

// --- Allocation failure injection for this test program ---------------------

long g_newFailCountdown = 0;

// A countdown of 1 makes the next allocation throw, 2 the one after it, and 0 or less turns the
// failures off. After the throw the counter rests at 0, so error handling that follows, such as
// building a message, can allocate again.
static void *AllocateOrThrow(std::size_t n)
{
    if (g_newFailCountdown > 0 && --g_newFailCountdown == 0)
        throw std::bad_alloc();
    // malloc(0) may return null, which would look like exhausted memory, so at least one byte is
    // requested.
    if (void *p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}

// These replace the global operators for the whole program, so allocations inside std::vector and
// std::string count too.
void *operator new(std::size_t n) { return AllocateOrThrow(n); }
void *operator new[](std::size_t n) { return AllocateOrThrow(n); }
// Memory comes from malloc, so every delete form has to end in free. The sized forms are included
// because the compiler may choose them.
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }

// ---------------------------------------------------------------------------

namespace {

void ExpectDefaults(const CChain &c)
{
    EXPECT_EQ(c.m_width, 1);
    EXPECT_EQ(c.m_penStyle, 0);
    EXPECT_EQ(c.m_id, 0.0f);
    EXPECT_EQ(c.m_color, 0x00FF00u);
    EXPECT_EQ(c.m_layer, 0);
    EXPECT_EQ(c.GetCount(), 0);
    EXPECT_EQ(c.m_measuredWidth, 1);
    EXPECT_TRUE(c.m_attributes.empty());
    // The bitwise OR of the four edges is 0 only if each of them is 0.
    EXPECT_EQ(c.m_bounds.left | c.m_bounds.top | c.m_bounds.right | c.m_bounds.bottom, 0);
}

} // namespace

TEST(ChainRecord, DefaultLineGoldenBytes)
{
    CChain c;
    ExpectDefaults(c);
    CArchive out;
    out.WriteObject(&c);
    // WriteObject puts a class tag before the record: a new-class word, the schema, the name
    // length 6 and the six letters, 12 bytes in all. Numbers are stored low byte first.
    const std::vector<uint8_t> expected = Bytes({
        0xFF, 0xFF, 0x01, 0x00, 0x06, 0x00, 'C', 'C', 'h', 'a', 'i', 'n', // class tag, schema 1
        0x79, 0x0A, 0xE3, 0x05,                                         // 98765433
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                 // bounds
        0x01, 0x00, 0x00, 0x00,                                         // width, pen style
        0, 0, 0, 0,                                                     // ID 0.0
        0x00, 0xFF, 0x00, 0x00,                                         // colour
        0, 0, 0, 0,                                                     // layer
        0x00, 0x00,                                                     // no vertices
        0x01, 0x00, 0x00, 0x00,                                         // measured width
        0x00, 0x00,                                                     // no attributes
    });
    ASSERT_EQ(out.GetBuffer(), expected);
    // The record without its tag is 4 + 16 + 4 + 4 + 4 + 4 + 2 + 4 + 2 = 44 bytes.
    EXPECT_EQ(expected.size() - 12, 44u);

    CArchive in(expected);
    std::unique_ptr<CChain> back = in.ReadOwned<CChain>();
    ExpectDefaults(*back);
}

TEST(ChainRecord, FullRoundTripAndLargeCount)
{
    // The fields differ from their defaults, so one that is dropped on storing or loading shows up
    // below.
    CChain c(3, 12.5f, 0x123456);
    c.m_penStyle = 2;
    c.m_layer = -4;
    c.m_measuredWidth = 7;
    c.SetAttribute(1, "road");
    c.SetAttribute(2, std::string(300, 'x')); // long string form
    // 70000 vertices exceed what a 16-bit count can hold, which forces the long form of the count.
    for (int i = 0; i < 70000; i++)
        c.AddPoint(static_cast<float>(i) * 0.5f, -static_cast<float>(i));
    c.RecalcRect();

    const std::vector<uint8_t> bytes = StoreToBytes(c);
    // Vertex count after marker, bounds, width, style, ID, colour, layer.
    const size_t at = 4 + 16 + 2 + 2 + 4 + 4 + 4;
    // The word 0xFFFF announces a 32-bit count, and 70000 is 0x00011170, stored as 70 11 01 00.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + 6),
              Bytes({0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}));

    CChain back;
    LoadAllBytes(back, bytes);
    EXPECT_EQ(back.m_width, 3);
    EXPECT_EQ(back.m_penStyle, 2);
    EXPECT_EQ(back.m_id, 12.5f);
    EXPECT_EQ(back.m_color, 0x123456u);
    EXPECT_EQ(back.m_layer, -4);
    EXPECT_EQ(back.m_measuredWidth, 7);
    EXPECT_EQ(back.m_attributes, c.m_attributes);
    EXPECT_EQ(back.Points(), c.Points());
    EXPECT_EQ(back.m_bounds.left, c.m_bounds.left);
    EXPECT_EQ(back.m_bounds.bottom, c.m_bounds.bottom);
}

TEST(ChainRecord, LegacyLayouts)
{
    // Oldest layout: no marker, bounds first, integer ID, record ends after the vertices.
    std::vector<uint8_t> oldest;
    // The left bound, 1000, stands where later layouts keep their marker, so the reader has to
    // tell the layouts apart by the value of the first integer.
    for (int32_t v : {1000, 20, 1010, 30})
        AppendLE<int32_t>(oldest, v);
    AppendLE<uint16_t>(oldest, 2);     // width
    AppendLE<uint16_t>(oldest, 0xFFFF); // pen style: widened without sign
    AppendLE<int32_t>(oldest, -17);    // ID
    AppendLE<int32_t>(oldest, 0xFF);   // colour
    AppendLE<int32_t>(oldest, 3);      // layer
    AppendLE<uint16_t>(oldest, 1);
    AppendLE<float>(oldest, 1.5f);
    AppendLE<float>(oldest, 2.5f);

    CChain a;
    // Values left from before the load show that fields missing in the old layout go back to their
    // defaults: measured width 1 and no attributes.
    a.m_measuredWidth = 9;
    a.SetAttribute(0, "stale");
    LoadAllBytes(a, oldest);
    // The bounds are taken as stored and not recomputed; the one vertex at (1.5, 2.5) lies far
    // outside them.
    EXPECT_EQ(a.m_bounds.left, 1000);
    EXPECT_EQ(a.m_bounds.top, 20);
    EXPECT_EQ(a.m_bounds.right, 1010);
    EXPECT_EQ(a.m_bounds.bottom, 30);
    EXPECT_EQ(a.m_width, 2);
    EXPECT_EQ(a.m_penStyle, 0xFFFF);
    EXPECT_EQ(a.m_id, -17.0f);
    EXPECT_EQ(a.m_color, 0xFFu);
    EXPECT_EQ(a.m_layer, 3);
    ASSERT_EQ(a.GetCount(), 1);
    EXPECT_EQ(a.GetPoint(0), CPointf(1.5f, 2.5f));
    EXPECT_EQ(a.m_measuredWidth, 1);
    EXPECT_TRUE(a.m_attributes.empty());

    // Marker 98765432: float ID, no measured width, no attributes.
    std::vector<uint8_t> middle;
    AppendLE<int32_t>(middle, 98765432);
    for (int32_t v : {1, 2, 3, 4})
        AppendLE<int32_t>(middle, v);
    AppendLE<uint16_t>(middle, 5);
    AppendLE<uint16_t>(middle, 1);
    AppendLE<float>(middle, 2.75f);
    AppendLE<int32_t>(middle, 0xABCDEF);
    AppendLE<int32_t>(middle, 8);
    AppendLE<uint16_t>(middle, 0);
    CChain b;
    // Besides the values, this checks that the reader stops after the vertex count, since this
    // layout ends there.
    LoadAllBytes(b, middle);
    EXPECT_EQ(b.m_bounds.left, 1);
    EXPECT_EQ(b.m_width, 5);
    EXPECT_EQ(b.m_penStyle, 1);
    EXPECT_EQ(b.m_id, 2.75f);
    EXPECT_EQ(b.m_color, 0xABCDEFu);
    EXPECT_EQ(b.m_layer, 8);
    EXPECT_EQ(b.GetCount(), 0);
    EXPECT_EQ(b.m_measuredWidth, 1);
}

TEST(ChainRecord, DamagedRecordsThrowAndLeaveTheLine)
{
    CChain good(2, 4.0f, 0x0000FF);
    good.AddPoint(1, 2);
    good.AddPoint(3, 4);
    good.SetAttribute(0, "a");
    const std::vector<uint8_t> bytes = StoreToBytes(good);

    // Each cut from zero bytes to one byte short has to throw. The vertex at (9, 9) must survive,
    // so a load may not touch the line until the record has been read in full.
    for (size_t cut = 0; cut < bytes.size(); cut++) {
        CChain c;
        c.AddPoint(9, 9);
        CArchive in(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut));
        EXPECT_THROW(c.Serialize(in), CArchiveException) << cut;
        ASSERT_EQ(c.GetCount(), 1) << cut;
        EXPECT_EQ(c.GetPoint(0), CPointf(9, 9));
    }

    // A count claiming far more vertices than the bytes left is refused
    // before anything is allocated.
    std::vector<uint8_t> huge(bytes.begin(), bytes.begin() + 36);
    // The first 36 bytes are everything before the vertex count: 4 + 16 + 2 + 2 + 4 + 4 + 4. The
    // count then claims over four billion vertices with no data behind them.
    AppendLE<uint16_t>(huge, 0xFFFF);
    AppendLE<uint32_t>(huge, 0xFFFFFFF0u);
    CChain c;
    CArchive in(huge);
    EXPECT_THROW(c.Serialize(in), CArchiveException);
}

TEST(ChainRecord, CopiesAndPenStyle)
{
    auto src = MakeChain({{1, 2}, {3, 4}}, 4);
    src->m_penStyle = 0;
    src->m_id = 7;
    src->m_color = 0x0000FF;
    src->m_layer = 2;
    src->m_measuredWidth = 5;
    src->SetAttribute(0, "x");

    // CopyFrom: everything but the pen style.
    CChain dst;
    // The two pen styles differ, 0 in the source and 2 here, so an accidental copy would show.
    dst.m_penStyle = 2;
    EXPECT_TRUE(dst.CopyFrom(*src));
    EXPECT_EQ(dst.m_penStyle, 2);
    EXPECT_EQ(dst.Points(), src->Points());
    EXPECT_EQ(dst.m_width, 4);
    EXPECT_EQ(dst.m_id, 7.0f);
    EXPECT_EQ(dst.m_color, 0x0000FFu);
    EXPECT_EQ(dst.m_layer, 2);
    EXPECT_EQ(dst.m_measuredWidth, 5);
    EXPECT_EQ(dst.m_bounds.right, src->m_bounds.right);
    EXPECT_EQ(dst.GetAttribute(0), "x");

    // The property copy that replaces the copy constructor takes the pen style and no points.
    src->m_penStyle = 3;
    std::unique_ptr<CChain> like = CChain::NewWithPropertiesOf(*src);
    EXPECT_EQ(like->m_penStyle, 3);
    EXPECT_EQ(like->GetCount(), 0);
    // The new line takes over the bounds although it has no vertices yet, so they describe the
    // source until they are recalculated.
    EXPECT_EQ(like->m_bounds.right, src->m_bounds.right);
    EXPECT_EQ(like->GetAttribute(0), "x");

    // CopyPropertiesFrom: no points, empty bounds, pen style kept.
    CChain props;
    props.AddPoint(5, 5);
    props.RecalcRect();
    props.m_penStyle = 1;
    // Unlike the property copy above, this one works on a line with contents and has to drop its
    // vertex and its bounds.
    props.CopyPropertiesFrom(*src);
    EXPECT_EQ(props.GetCount(), 0);
    EXPECT_EQ(props.m_bounds.right, 0);
    EXPECT_EQ(props.m_penStyle, 1);
    EXPECT_EQ(props.m_width, 4);
    EXPECT_EQ(props.GetAttribute(0), "x");
}

TEST(ChainRecord, OutOfMemoryMessages)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    // Lines are built before a failure is armed, because a countdown of 1 hits the very next
    // allocation, whoever makes it.
    auto src = MakeChain({{1, 2}, {3, 4}});
    CChain dst;
    dst.AddPoint(8, 8);
    {
        // The inner block holds just the call under test, so that no other allocation uses up the
        // failure.
        InjectNewFailure fail(1);
        EXPECT_FALSE(dst.CopyFrom(*src));
    }
    EXPECT_TRUE(ui.Saw("CopyFrom, out of memory"));
    // The vertex added earlier is still there, so a failed copy does not leave the target half
    // filled.
    ASSERT_EQ(dst.GetCount(), 1);

    auto line = MakeChain({{0, 0}, {10, 0}, {20, 0}});
    CChain receiver;
    {
        InjectNewFailure fail(1);
        EXPECT_FALSE(line->Split(CPointf(5, 0), receiver));
    }
    // A failed split has to leave both sides as they were: three vertices in the line and none in
    // the receiver.
    EXPECT_TRUE(ui.Saw("Split: out of memory."));
    EXPECT_EQ(line->GetCount(), 3);
    EXPECT_EQ(receiver.GetCount(), 0);

    auto open = MakeChain({{0, 0}, {10, 0}, {10, 10}});
    open->SetPoints(std::vector<CPointf>(open->Points())); // no spare capacity: closing must allocate
    {
        InjectNewFailure fail(1);
        open->Close();
    }
    EXPECT_TRUE(ui.Saw("Close: out of memory."));
    EXPECT_EQ(open->GetCount(), 3);

    auto a = MakeChain({{1, 0}, {2, 0}});
    auto b = MakeChain({{0, 0}, {-1, 0}});
    {
        InjectNewFailure fail(1);
        a->JoinEnds(*b, 1);
    }
    EXPECT_TRUE(ui.Saw("Out of memory, snapping aborted."));
    // The join failed as a whole: neither vertex of the other line was added.
    EXPECT_EQ(a->GetCount(), 2);

    auto ins = MakeChain({{0, 0}, {10, 0}});
    // As with closing, the copied vector normally has no spare room, so the insertion has to
    // allocate and meets the failure.
    ins->SetPoints(std::vector<CPointf>(ins->Points()));
    {
        InjectNewFailure fail(1);
        ins->InsertPoint(CPointf(5, 1));
    }
    EXPECT_TRUE(ui.Saw("InsertPoint: out of memory."));
    EXPECT_EQ(ins->GetCount(), 2);
}

TEST(ChainRecord, VertexAccessAndBounds)
{
    CChain c(3, 0, 0);
    // The vertex rounds to (10, 21), and the width of 3 is then taken off or added on each side:
    // 7, 18, 13 and 24.
    c.AddPoint(10.4f, 20.6f);
    c.RecalcRect();
    EXPECT_EQ(c.m_bounds.left, 7);
    EXPECT_EQ(c.m_bounds.top, 18);
    EXPECT_EQ(c.m_bounds.right, 13);
    EXPECT_EQ(c.m_bounds.bottom, 24);

    // Bad indices throw instead of reading past the vertices, and a negative one counts as bad
    // too.
    EXPECT_THROW(c.GetPoint(1), std::out_of_range);
    EXPECT_THROW(c.GetPoint(-1), std::out_of_range);
    EXPECT_THROW(c.SetPointAt(1, 0, 0), std::out_of_range);
    EXPECT_THROW(c.ReplaceNode(CPointf(), 5), std::out_of_range);
    EXPECT_EQ(c.GetLastPoint(), CPointf(10.4f, 20.6f));
    CChain empty;
    EXPECT_THROW(empty.GetLastPoint(), std::out_of_range);

    c.SetSize(4); // pre-sizing for SetPointAt; new vertices are (0, 0)
    EXPECT_EQ(c.GetPoint(3), CPointf(0, 0));
    c.SetPointAt(3, -0.7f, 1e12f);
    c.RecalcRect();
    EXPECT_EQ(c.m_bounds.left, -3); // -0.7 rounds to 0, less the width
    EXPECT_EQ(c.m_bounds.bottom, INT32_MAX); // saturated, not wrapped

    // The y value lies below the range of int, so top stops at INT32_MIN, and taking off the width
    // must not wrap it round to a large positive number.
    c.SetPointAt(0, std::nanf(""), -1e12f);
    c.RecalcRect();
    EXPECT_EQ(c.m_bounds.top, INT32_MIN);

    // An empty line has bounds of 0 without the width; otherwise right would be 3.
    c.SetSize(0);
    c.RecalcRect();
    EXPECT_EQ(c.m_bounds.right, 0);
}

TEST(ChainRecord, AttributeValues)
{
    CChain c;
    c.SetAttribute(0, "a");
    c.SetAttribute(1, "b");
    // Reading outside the stored values gives an empty string and does not throw, unlike vertex
    // access.
    EXPECT_EQ(c.GetAttribute(-1), "");
    EXPECT_EQ(c.GetAttribute(2), "");
    // Setting index 5 in a list of two values fills indices 2 to 4 with empty strings, which makes
    // six values.
    c.SetAttribute(5, "f");
    ASSERT_EQ(c.m_attributes.size(), 6u);
    EXPECT_EQ(c.GetAttribute(3), "");
    EXPECT_EQ(c.GetAttribute(5), "f");
    // Index 6 is one past the last value and -1 lies before the first; both are ignored.
    c.RemoveAttribute(6);
    c.RemoveAttribute(-1);
    EXPECT_EQ(c.m_attributes.size(), 6u);
    // Later values move down by one, so "b" is now found at index 0.
    c.RemoveAttribute(0);
    EXPECT_EQ(c.GetAttribute(0), "b");
    EXPECT_EQ(c.m_attributes.size(), 5u);
    c.SetAttribute(-2, "ignored");
    EXPECT_EQ(c.m_attributes.size(), 5u);
}
