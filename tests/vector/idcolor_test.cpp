// ID colour ranges: lookup, range insertion, the archive block and colour files.
#include <gtest/gtest.h>

#include "VectorTestSupport.h"
#include "platform/SafeFile.h"
#include "support/TestSupport.h"
#include "vector/IDColor.h"

namespace {

// COLORREF keeps red in the low byte and blue in the third, so 0x0000FF is red and 0xFF0000 is
// blue. Green is also what the list answers for an ID outside its ranges.
const COLORREF kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00;

struct Range {
    int from, to;
    COLORREF color;
    bool operator==(const Range &o) const { return from == o.from && to == o.to && color == o.color; }
};

// gtest prints ranges through this when a comparison fails. The stream goes back to std::dec
// because std::hex would stay in force for the bounds of the next range.
std::ostream &operator<<(std::ostream &os, const Range &r)
{
    return os << "[" << r.from << "," << r.to << " " << std::hex << r.color << std::dec << "]";
}

// Copies the ranges out in list order, so a comparison checks their order as well as their values.
std::vector<Range> Ranges(const CIDColorList &l)
{
    std::vector<Range> out;
    for (int i = 0; i < l.GetCount(); i++)
        out.push_back({l.GetAt(i).m_from, l.GetAt(i).m_to, l.GetAt(i).m_color});
    return out;
}

// Appends through AddDefaultRange instead of SetRange, so overlapping and reversed ranges get in
// exactly as given, with no trimming.
void FillRanges(CIDColorList &l, const std::vector<Range> &ranges)
{
    for (const Range &r : ranges) {
        CIDColor *c = l.AddDefaultRange();
        c->m_from = r.from;
        c->m_to = r.to;
        c->m_color = r.color;
    }
}

} // namespace

TEST(IDColor, Lookup)
{
    CIDColorList l;
    EXPECT_EQ(l.GetColor(0), kGreen);
    EXPECT_EQ(l.GetColor(-5), kGreen);
    FillRanges(l, {{0, 10, kRed}, {5, 20, kBlue}, {30, 25, kRed}});
    EXPECT_EQ(l.GetColor(7), kRed); // the first match wins
    EXPECT_EQ(l.GetColor(15), kBlue);
    EXPECT_EQ(l.GetColor(21), kGreen);
    EXPECT_EQ(l.GetColor(27), kGreen); // from > to holds nothing

    CIDColor *d = l.AddDefaultRange();
    EXPECT_EQ(d->m_from, 0);
    EXPECT_EQ(d->m_to, 0);
    EXPECT_EQ(d->m_color, kGreen);
}

TEST(IDColor, SetRangeCases)
{
    // Holds the list before the call, the bounds passed to SetRange, and the list expected after
    // it, in order.
    struct Case {
        std::vector<Range> before;
        int a, b;
        std::vector<Range> after;
        const char *what;
    } cases[] = {
        {{}, 20, 10, {{10, 20, kBlue}}, "reversed bounds on an empty list"},
        {{{0, 10, kRed}}, 3, 7, {{0, 3, kRed}, {7, 10, kRed}, {3, 7, kBlue}}, "inside an existing range: split"},
        {{{20, 30, kRed}}, 3, 7, {{20, 30, kRed}, {3, 7, kBlue}}, "disjoint"},
        {{{2, 5, kRed}}, 0, 10, {{2, 5, kBlue}, {0, 10, kBlue}}, "holding an existing range: recoloured"},
        {{{0, 5, kRed}}, 3, 10, {{0, 3, kRed}, {3, 10, kBlue}}, "overlapping the lower end"},
        {{{5, 15, kRed}}, 0, 10, {{10, 15, kRed}, {0, 10, kBlue}}, "overlapping the upper end"},
        {{{3, 7, kRed}}, 3, 7, {{3, 7, kBlue}, {3, 7, kBlue}}, "the same range"},
        {{{9, 2, kRed}}, 0, 10, {{9, 2, kBlue}, {0, 10, kBlue}}, "an empty range inside"},
    };
    for (const Case &c : cases) {
        CIDColorList l;
        FillRanges(l, c.before);
        // In these cases the new range goes to the end of the list, and a range it covers is
        // recoloured but kept: {2, 5} under 0 to 10 stays as a blue entry before {0, 10}.
        l.SetRange(c.a, c.b, kBlue);
        EXPECT_EQ(Ranges(l), c.after) << c.what;
    }

    // Trimmed ranges keep their boundary IDs: only IDs strictly between take the new colour.
    CIDColorList l;
    FillRanges(l, {{0, 10, kRed}});
    // The list becomes {0, 3}, {7, 10}, {3, 7}. Lookup takes the first match, so 3 and 7 are found
    // in the red pieces before the blue range is reached.
    l.SetRange(3, 7, kBlue);
    EXPECT_EQ(l.GetColor(3), kRed);
    EXPECT_EQ(l.GetColor(4), kBlue);
    EXPECT_EQ(l.GetColor(6), kBlue);
    EXPECT_EQ(l.GetColor(7), kRed);
    EXPECT_EQ(l.GetColor(10), kRed);
}

TEST(IDColor, CopyAndDelete)
{
    CIDColorList a;
    FillRanges(a, {{1, 2, kRed}, {3, 4, kBlue}});
    CIDColorList b;
    FillRanges(b, {{9, 9, kGreen}});
    b = a;
    EXPECT_EQ(Ranges(b), Ranges(a));
    b.GetAt(0).m_color = kGreen; // a deep copy
    EXPECT_EQ(a.GetAt(0).m_color, kRed);
    // Assigning a list to itself must not empty it before copying.
    b = b;
    EXPECT_EQ(b.GetCount(), 2);
    CIDColorList c(a);
    EXPECT_EQ(Ranges(c), Ranges(a));
    c.DeleteAll();
    EXPECT_EQ(c.GetCount(), 0);
    // GetAt checks its index and throws, even for index 0 of an empty list.
    EXPECT_THROW(c.GetAt(0), std::out_of_range);
}

TEST(IDColor, ArchiveBlock)
{
    CIDColorList l;
    FillRanges(l, {{1, 5, kRed}, {-3, 7, 0x123456}});
    CArchive out;
    l.SerializeRanges(out);
    // Two marker bytes, then the count 2 as four little-endian bytes, then from, to and colour of
    // four bytes each: 6 + 2 * 12 = 30 bytes.
    std::vector<uint8_t> expected = Bytes({0x57, 0x04, 2, 0, 0, 0});
    for (int32_t v : {1, 5, 0x0000FF, -3, 7, 0x123456})
        AppendLE<int32_t>(expected, v);
    ASSERT_EQ(out.GetBuffer(), expected);

    // Loading appends after the ranges already held.
    CIDColorList back;
    FillRanges(back, {{100, 200, kBlue}});
    // An archive made from bytes loads, one made without them stores; SerializeRanges serves both
    // directions.
    CArchive in(expected);
    back.SerializeRanges(in);
    EXPECT_EQ(in.BytesLeft(), 0u);
    EXPECT_EQ(Ranges(back), (std::vector<Range>{{100, 200, kBlue}, {1, 5, kRed}, {-3, 7, 0x123456}}));

    // Another marker: the two bytes are consumed, nothing else.
    std::vector<uint8_t> other = Bytes({0x58, 0x04, 2, 0, 0, 0});
    CArchive in2(other);
    CIDColorList untouched;
    untouched.SerializeRanges(in2);
    EXPECT_EQ(in2.BytesLeft(), 4u);
    EXPECT_EQ(untouched.GetCount(), 0);

    // A negative count reads no range; a count beyond the data is an archive error.
    CArchive neg(Bytes({0x57, 0x04, 0xFF, 0xFF, 0xFF, 0xFF}));
    untouched.SerializeRanges(neg);
    EXPECT_EQ(untouched.GetCount(), 0);
    // The count is 0x7FFFFFFF with three bytes behind it. The load has to throw and leave no
    // half-read range in the list.
    CArchive huge(Bytes({0x57, 0x04, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3}));
    EXPECT_THROW(untouched.SerializeRanges(huge), CArchiveException);
    EXPECT_EQ(untouched.GetCount(), 0);
}

TEST(IDColor, ColourFiles)
{
    CIDColorList l;
    FillRanges(l, {{99, 99, kGreen}});
    // Unlike the archive block, a colour file replaces the list: the range {99, 99} is gone
    // afterwards.
    ASSERT_TRUE(l.ReadClrFile(std::string(ZEL_TEST_DATA) + "/vector/stops_at_bad_line.clr"));
    EXPECT_EQ(Ranges(l), (std::vector<Range>{{1, 5, 255}, {6, 10, 65280}}));

    TempDir dir;
    ASSERT_TRUE(l.WriteClrFile(dir.File("out.clr")));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(dir.File("out.clr"), bytes));
    // Colours are written as decimal numbers, so 0x00FF00 becomes 65280, and lines end in CR LF.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "1 5 255\r\n6 10 65280\r\n");

    // LF line ends, tabs, a negative colour and numbers that do not fit in 32 bits.
    {
        FILE *f = std::fopen(dir.File("lf.clr").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // The fourth number of "1 2 3 4" is ignored, and -1 and 4294967295 both become 0xFFFFFFFF.
        // 4294967296 is one too large and ends the reading, so the good line "9 10 11" is not
        // taken either.
        std::fputs("-4\t-2 16777215\n0 0 -1\n1 2 3 4\n5 6 4294967295\n7 8 4294967296\n9 10 11\n", f);
        std::fclose(f);
    }
    ASSERT_TRUE(l.ReadClrFile(dir.File("lf.clr")));
    EXPECT_EQ(Ranges(l), (std::vector<Range>{{-4, -2, 0xFFFFFF}, {0, 0, 0xFFFFFFFF}, {1, 2, 3}, {5, 6, 0xFFFFFFFF}}));

    // A file that cannot be opened: FALSE, and the list is empty.
    EXPECT_FALSE(l.ReadClrFile(dir.File("missing.clr")));
    EXPECT_EQ(l.GetCount(), 0);
    EXPECT_FALSE(l.WriteClrFile(dir.File("no/such/folder.clr")));
}
