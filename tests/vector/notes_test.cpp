// Text notes: the list, its archive, its geometry, ".nts" files and the
// export records.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "support/TestArchive.h"
#include "support/TestRect.h"
#include "support/TestSupport.h"
#include "VectorTestSupport.h"
#include "georef/ControlPt.h"
#include "georef/ExportMapping.h"
#include "georef/Triangle.h"
#include "raster/ImageGeometry.h"
#include "platform/UiServices.h"
#include "vector/Layer.h"
#include "vector/Note.h"
#include "draw/Scalable.h"

namespace {

// Each edge is checked on its own, so a failure names the edge that differs.
void ExpectRect(const RECT &r, int l, int t, int rr, int b)
{
    EXPECT_EQ(r.left, l);
    EXPECT_EQ(r.top, t);
    EXPECT_EQ(r.right, rr);
    EXPECT_EQ(r.bottom, b);
}

// An archive built from bytes makes Serialize load. A CArchiveException passes through to the
// caller, which the damaged-archive test relies on.
void LoadNotes(CNoteList &l, const std::vector<uint8_t> &bytes)
{
    CArchive in(bytes);
    l.Serialize(in);
}

// The bytes of one note record with its class tag (first in the archive).
std::vector<uint8_t> NoteRecordBytes(int l, int t, int r, int b, const std::string &text, uint32_t packed)
{
    std::vector<uint8_t> v = Bytes({0xFF, 0xFF, 0x01, 0x00, 0x05, 0x00, 'C', 'N', 'o', 't', 'e'});
    AppendLE<int32_t>(v, l);
    AppendLE<int32_t>(v, t);
    AppendLE<int32_t>(v, r);
    AppendLE<int32_t>(v, b);
    // The length takes one byte here, so this helper suits short texts only.
    v.push_back(static_cast<uint8_t>(text.size()));
    AppendBytes(v, text.data(), text.size());
    // The low 16 bits hold the layer and the high 16 bits the angle, so a plain small number means
    // that layer with angle 0.
    AppendLE<uint32_t>(v, packed);
    return v;
}

} // namespace

TEST(NoteList, NewListAndNotes)
{
    CNoteList l;
    // Colours are ordered 0x00BBGGRR, which makes the default blue.
    EXPECT_EQ(l.m_color, 0xFF0000u);
    // A list has no font block until EnsureFont is called or an archive supplies one.
    EXPECT_EQ(l.m_font, nullptr);
    CNote *n = l.AddNote(Rect(1, 2, 3, 4), "abc");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->m_layer, 0);
    EXPECT_EQ(n->m_angle, 0);
    n->m_layer = 3;
    n->m_angle = 45;
    // The copy takes over layer and angle as well as the text, whereas AddNote starts both at 0.
    CNote *c = l.AddNoteCopy(*n);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_layer, 3);
    EXPECT_EQ(c->m_angle, 45);
    EXPECT_EQ(c->m_text, "abc");
    l.DeleteAll();
    EXPECT_TRUE(l.IsEmpty());
}

TEST(NoteList, AddNoteWithoutMemoryGivesNull)
{
    CNoteList l;
    {
        InjectNewFailure fail(1);
        // A failed allocation is reported as a null result, not an exception, and must not leave
        // an entry behind in the list.
        EXPECT_EQ(l.AddNote(Rect(0, 0, 1, 1), "x"), nullptr);
    }
    EXPECT_TRUE(l.IsEmpty());
}

// The steps build on one another: each one works on the layers and notes left by the one before,
// so the counts below depend on their order.
TEST(NoteList, DeletionsAndLayers)
{
    CNoteList l;
    l.AddNote(Rect(0, 0, 10, 10), "a")->m_layer = 1;
    l.AddNote(Rect(20, 0, 30, 10), "b")->m_layer = 2;
    l.AddNote(Rect(40, 0, 50, 10), "c")->m_layer = 1;

    // Deleting at end() removes nothing and returns an all-zero rectangle.
    ExpectRect(l.DeleteAt(l.end()), 0, 0, 0, 0);
    // Touching part of a note is enough: x from 25 to 45 covers half of b (20 to 30) and half of c
    // (40 to 50), and misses a, which ends at 10.
    l.SetLayerInRect(5, Rect(25, 5, 45, 6)); // meets b and c
    EXPECT_EQ((*std::next(l.begin(), 1))->m_layer, 5);
    EXPECT_EQ((*std::next(l.begin(), 2))->m_layer, 5);
    EXPECT_EQ(l.GetHead()->m_layer, 1);

    // With TRUE the originals stay on layer 5 and their copies are appended in list order on layer
    // 7, giving 3 + 2 = 5 notes.
    l.CopyLayerNotes(5, 7, TRUE);
    ASSERT_EQ(l.GetCount(), 5);
    EXPECT_EQ((*std::next(l.begin(), 3))->m_text, "b");
    EXPECT_EQ((*std::next(l.begin(), 3))->m_layer, 7);
    EXPECT_EQ((*std::next(l.begin(), 4))->m_text, "c");

    // With FALSE nothing stays behind on layer 7. Both notes end up on layer 8, so deleting that
    // layer brings the count from 5 to 3; had the notes on 7 been kept, it would still be 5.
    l.CopyLayerNotes(7, 8, FALSE);
    l.DeleteNotesOfLayer(8);
    EXPECT_EQ(l.GetCount(), 3);

    l.SetLayerInRect(9, Rect(0, 0, 0, 0)); // empty rectangle: every note
    for (const CNote *n : l)
        EXPECT_EQ(n->m_layer, 9);

    // The range from 5 to 25 overlaps a and b, while c starts at 40.
    l.DeleteInRect(Rect(5, 5, 25, 6)); // a and b
    ASSERT_EQ(l.GetCount(), 1);
    EXPECT_EQ(l.GetHead()->m_text, "c");
    // DeleteAt hands back the rectangle of the removed note, so the caller still knows which area
    // it covered.
    ExpectRect(l.DeleteAt(l.begin()), 40, 0, 50, 10);
    EXPECT_TRUE(l.IsEmpty());
}

TEST(NoteList, NearestNote)
{
    CNoteList l;
    l.AddNote(Rect(0, 0, 10, 10), "first");  // centre (5, 5)
    l.AddNote(Rect(10, 0, 20, 10), "second"); // centre (15, 5)
    CNoteList::Position pos;
    // Distance is measured to the centre of a note's rectangle. The point (10, 5) lies 5 away from
    // both centres, which makes this a tie.
    CNote *n = l.FindNearestNote(CPointf(10.0f, 5.0f), &pos);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->m_text, "first"); // equal distances: the earlier note
    EXPECT_EQ(pos, l.begin());

    CNoteList far;
    // The centre is about 20001 away from the origin, which is beyond the reach of the search. The
    // result is then null and the position must be set to end(), not left at its earlier value.
    far.AddNote(Rect(20000, 0, 20002, 2), "far");
    EXPECT_EQ(far.FindNearestNote(CPointf(0, 0), &pos), nullptr);
    EXPECT_EQ(pos, far.end());
    CNoteList empty;
    EXPECT_EQ(empty.FindNearestPosition(CPointf(0, 0)), empty.end());
}

// Every case starts from the rectangle (10, 5, 30, 15). Flips take left + right - x, so within 0
// to 100 the edges 10 and 30 become 90 and 70 and have to change places. OffsetAndScale subtracts
// before it multiplies: x gives (30 - 10) * 0.5 = 10, and y gives (15 - 5) * -2 = -20, which
// becomes the new top. Halving yields 2.5 and 7.5, rounded to 3 and 8.
TEST(NoteList, Geometry)
{
    struct Case {
        const char *name;
        std::function<void(CNoteList &)> op;
        RECT expected;
    } cases[] = {
        {"flip horizontal", [](CNoteList &l) { l.FlipHorizontal(Rect(0, 0, 100, 50)); }, Rect(70, 5, 90, 15)},
        {"flip vertical", [](CNoteList &l) { l.FlipVertical(Rect(0, 0, 100, 50)); }, Rect(10, 35, 30, 45)},
        {"swap", [](CNoteList &l) { l.SwapXY(); }, Rect(5, 10, 15, 30)},
        {"offset and scale", [](CNoteList &l) { l.OffsetAndScale(10.0f, 5.0f, 0.5f, -2.0f); }, Rect(0, -20, 10, 0)},
        {"half turn", [](CNoteList &l) { l.FollowImageMap(CImagePositionMap::QuarterTurn(2, 100, 50)); },
         Rect(70, 35, 90, 45)},
        {"halved", [](CNoteList &l) { l.FollowImageMap(CImagePositionMap::Zoom(1, 2)); }, Rect(5, 3, 15, 8)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CNoteList l;
        CNote *n = l.AddNote(Rect(10, 5, 30, 15), "t");
        n->m_layer = 4;
        n->m_angle = 30;
        c.op(l);
        RECT got = n->m_rect;
        ExpectRect(got, c.expected.left, c.expected.top, c.expected.right, c.expected.bottom);
        // Mirroring, turning and negative scales swap edges, so the operations have to put them
        // back in order.
        EXPECT_LE(got.left, got.right);
        EXPECT_LE(got.top, got.bottom);
        EXPECT_EQ(n->m_layer, 4);
        // The angle stays at 30 even for the flips and the half turn; these operations move the
        // rectangle and leave the text direction alone.
        EXPECT_EQ(n->m_angle, 30);
    }
}

TEST(NoteList, FollowImageMapRoundsCornersAndKeepsWhatItCannotMap)
{
    CNoteList l;
    l.AddNote(Rect(10, 5, 30, 15), "x");
    // A turn by 33 degrees: the corners go through the rotation's map,
    // rounded to the nearest whole position.
    const CImagePositionMap turn = CImagePositionMap::Rotation(33.0f, 100, 50, 112, 97);
    // The expected corner is taken from the map itself, so the test checks how FollowImageMap uses
    // it rather than the rotation's own arithmetic. The size 112 by 97 matches the box around the
    // turned image: 100 * 0.839 + 50 * 0.545 is about 111.1, and 100 * 0.545 + 50 * 0.839 about
    // 96.4, both rounded up.
    double x = 0, y = 0;
    turn.Apply(10, 5, &x, &y);
    l.FollowImageMap(turn);
    RECT r = l.GetHead()->m_rect;
    // Putting the edges in order may make the mapped corner either the left or the right one, so
    // both are accepted.
    EXPECT_TRUE(r.left == std::lround(x) || r.right == std::lround(x));
    // A map that puts a corner beyond the int range leaves the note.
    l.GetHead()->m_rect = Rect(10, 5, 30, 15);
    // Enlarging by 2^30 would send the edge 10 to about 1.07e10, far above the int maximum of
    // 2147483647. The whole rectangle must then stay as it was.
    l.FollowImageMap(CImagePositionMap::Zoom(0, 1 << 30));
    ExpectRect(l.GetHead()->m_rect, 10, 5, 30, 15);
}

// Few results are compared here; the point is that each operation copes with values whose sums and
// differences do not fit in an int. Signed overflow and out-of-range float conversions are
// undefined in C++.
TEST(NoteList, ExtremeRectanglesStayDefined)
{
    CNoteList l;
    // The width of this rectangle is 4294967295, about twice what an int can hold.
    l.AddNote(Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), "huge");
    EXPECT_NE(l.FindNearestNote(CPointf(0, 0), nullptr), nullptr);
    // Here left + right is already 4294967294 before the note's own edge is subtracted.
    l.FlipHorizontal(Rect(INT32_MAX, 0, INT32_MAX, 0));
    l.FlipVertical(Rect(INT32_MIN, INT32_MIN, 0, 0));
    l.FollowImageMap(CImagePositionMap::Rotation(33.0f, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX));
    l.FindNearestNote(CPointf(0, 0), nullptr);
    // The results lie far outside the int range, so they cannot simply be cast back to integer
    // edges.
    l.OffsetAndScale(1e30f, -1e30f, 1e30f, 1e30f);
    RecordingDrawContext dc;
    // A null mapping function is passed on purpose, together with the largest possible drawing
    // area.
    l.Draw(dc, nullptr, Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), TRUE);
    EXPECT_LE(l.GetHead()->m_rect.left, l.GetHead()->m_rect.right);
}

TEST(NoteArchive, LayerAndAnglePacking)
{
    CNoteList l;
    CNote *a = l.AddNote(Rect(1, 2, 3, 4), "A&B");
    a->m_layer = 2;
    a->m_angle = 30;
    CNote *b = l.AddNote(Rect(-5, -6, 7, 8), "");
    // Negative values test the packing from both sides: layer -1 fills the low half with 0xFFFF
    // and must not spill into the angle, and -90 is stored as 0xFFA6 and must get its sign back on
    // loading.
    b->m_layer = -1;
    b->m_angle = -90;
    l.m_color = 0x123456;
    l.m_path = "notes.nts";
    const std::vector<uint8_t> bytes = StoreToBytes(l);

    // The first note's record, and the second one's packed layer and angle.
    std::vector<uint8_t> expected = Bytes({0x02, 0x00});
    // The packed value 0x001E0002 holds angle 30 (0x1E) in the high half and layer 2 in the low
    // half.
    const std::vector<uint8_t> first = NoteRecordBytes(1, 2, 3, 4, "A&B", 0x001E0002u);
    expected.insert(expected.end(), first.begin(), first.end());
    // Without this check, begin() + expected.size() below could run past the end of a short
    // result.
    ASSERT_GE(bytes.size(), expected.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + expected.size()), expected);

    CNoteList back;
    LoadNotes(back, bytes);
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back.GetHead()->m_layer, 2);
    EXPECT_EQ(back.GetHead()->m_angle, 30);
    EXPECT_EQ(back.GetHead()->m_text, "A&B");
    const CNote *nb = *std::next(back.begin());
    EXPECT_EQ(nb->m_layer, -1);
    EXPECT_EQ(nb->m_angle, -90);
    ExpectRect(nb->m_rect, -5, -6, 7, 8);
    EXPECT_EQ(back.m_color, 0x123456u);
    EXPECT_EQ(back.m_path, "notes.nts");
    // A list stored without a font block must load without one, not with a default font.
    EXPECT_EQ(back.m_font, nullptr);
}

TEST(NoteArchive, OldRecordWithoutAngle)
{
    // An older file holds only the layer in the last int32.
    std::vector<uint8_t> bytes = Bytes({0x01, 0x00});
    // The value 7 has zeros in its high half, so reading it in the packed form gives layer 7 and
    // angle 0. That is how the older files load with no version check in this record.
    const std::vector<uint8_t> rec = NoteRecordBytes(10, 20, 30, 40, "old", 7);
    bytes.insert(bytes.end(), rec.begin(), rec.end());
    AppendLE<int32_t>(bytes, 0xFF0000);
    bytes.push_back(0); // empty path
    // A size of 0 stands where the font block's length would be and means that no block follows.
    AppendLE<uint16_t>(bytes, 0);
    CNoteList l;
    LoadNotes(l, bytes);
    ASSERT_EQ(l.GetCount(), 1);
    EXPECT_EQ(l.GetHead()->m_layer, 7);
    EXPECT_EQ(l.GetHead()->m_angle, 0);
    ExpectRect(l.GetHead()->m_rect, 10, 20, 30, 40);
}

TEST(NoteArchive, FontBlockRoundTrip)
{
    CNoteList l;
    // EnsureFont creates the block on first use, with Arial at normal weight, and returns a
    // reference through which the list's own font is changed.
    LogFontRecord &f = l.EnsureFont();
    EXPECT_EQ(f.GetFaceName(), "Arial");
    EXPECT_EQ(f.weight, 400);
    f.height = -24;
    f.italic = 1;
    f.SetFaceName("Times New Roman Extra Long Face Name Beyond");
    // The face name field has room for 32 characters including the terminating zero, so a longer
    // name is cut to 31.
    EXPECT_EQ(f.GetFaceName().size(), 31u);
    const std::vector<uint8_t> bytes = StoreToBytes(l);
    // count 0, colour, empty path, WORD 60 and the block.
    ASSERT_EQ(bytes.size(), 2u + 4u + 1u + 2u + 60u);
    // Offset 7 follows the count (2 bytes), the colour (4) and the empty path (1). The length word
    // takes two bytes, and the block itself starts at 9.
    EXPECT_EQ(bytes[7], 60);
    EXPECT_EQ(bytes[8], 0);
    EXPECT_EQ(bytes[9], 0xE8); // height -24, little-endian
    // Five 4-byte fields, from height to weight, come before the italic flag, hence 20.
    EXPECT_EQ(bytes[9 + 20], 1); // italic

    CNoteList back;
    LoadNotes(back, bytes);
    ASSERT_NE(back.m_font, nullptr);
    EXPECT_EQ(back.m_font->height, -24);
    EXPECT_EQ(back.m_font->GetFaceName(), f.GetFaceName());
    // A negative height is a character height in the Windows font convention; the font
    // specification carries its size without the sign.
    EXPECT_EQ(back.m_font->ToFontSpec().height, 24);
    EXPECT_TRUE(back.m_font->ToFontSpec().italic);
}

// Loading has to be all or nothing: the list may change only once the last byte has been read
// successfully. A loader that filled the list as it went would lose "kept" or gain notes on a late
// failure.
TEST(NoteArchive, DamagedArchivesLeaveTheListAsItWas)
{
    CNoteList src;
    src.AddNote(Rect(1, 2, 3, 4), "one");
    src.AddNote(Rect(5, 6, 7, 8), "two");
    // With a font in the source, the longest cuts end inside the font block, after the notes,
    // colour and path have already been read.
    src.EnsureFont();
    const std::vector<uint8_t> good = StoreToBytes(src);
    // Each proper prefix is tried, from no bytes to one byte short of the full archive.
    for (size_t cut = 0; cut < good.size(); cut++) {
        CNoteList l;
        l.AddNote(Rect(0, 0, 1, 1), "kept");
        std::vector<uint8_t> shortBytes(good.begin(), good.begin() + cut);
        EXPECT_THROW(LoadNotes(l, shortBytes), CArchiveException) << cut;
        ASSERT_EQ(l.GetCount(), 1);
        EXPECT_EQ(l.GetHead()->m_text, "kept");
        EXPECT_EQ(l.m_font, nullptr);
    }
    // A huge count is refused before anything is allocated.
    CNoteList l;
    EXPECT_THROW(LoadNotes(l, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F})), CArchiveException);
}

// ---- ".nts" files ----

class NtsFiles : public ::testing::Test {
protected:
    TempDir dir;
    RecordingUiServices ui;
    // The scope refers to ui and so must be declared after it. Members are destroyed in reverse
    // order, which ends the scope while ui still exists.
    ScopedUi scope{ui};
};

// The first line must be the header, in either case and with a line end; otherwise the result is
// FALSE with a message. After that come pairs of a number line and a text line. Reading stops at
// the end of the file or at a line in the number position without four numbers, which includes
// END, and still returns TRUE with the notes read so far. A text line may therefore begin with
// END, as "END of text" does.
TEST_F(NtsFiles, ReaderTable)
{
    const std::string t254(254, 'x');
    struct Case {
        const char *name;
        std::string bytes;
        BOOL result;
        std::vector<std::string> texts;
        // Null means that no message at all may appear.
        const char *message;
    } cases[] = {
        {"pixel form", "ZEL NOTES FILE\r\n1 2 3 4\r\nhello\r\n5 6 7 8\r\nworld\r\nEND", TRUE, {"hello", "world"}, nullptr},
        {"LF only", "ZEL NOTES FILE\n1 2 3 4\nhello\nEND", TRUE, {"hello"}, nullptr},
        {"lower-case header", "zel notes file\r\n1 2 3 4\r\nhi\r\nEND", TRUE, {"hi"}, nullptr},
        {"header without line end", "ZEL NOTES FILE", FALSE, {}, "Invalid notes file."},
        {"other header", "ZEL NOTES FILES\r\n1 2 3 4\r\nhi\r\n", FALSE, {}, "Invalid notes file."},
        {"empty file", "", FALSE, {}, "Invalid notes file."},
        {"only the header", "ZEL NOTES FILE\r\n", TRUE, {}, nullptr},
        {"three numbers end the reading", "ZEL NOTES FILE\n1 2 3 4\nkept\n1 2 3\nlost\nEND", TRUE, {"kept"}, nullptr},
        {"no text line", "ZEL NOTES FILE\n1 2 3 4", TRUE, {}, nullptr},
        {"last text without line end keeps its last character", "ZEL NOTES FILE\n1 2 3 4\nabc", TRUE, {"abc"}, nullptr},
        {"text of 254 characters", "ZEL NOTES FILE\r\n1 2 3 4\r\n" + t254 + "\r\nEND", TRUE, {t254}, nullptr},
        {"END inside a line", "ZEL NOTES FILE\n1 2 3 4\nEND of text\nxxENDxx\n5 6 7 8\nlost\n", TRUE, {"END of text"}, nullptr},
        {"no END", "ZEL NOTES FILE\n1 2 3 4\na\n5 6 7 8\nb\n", TRUE, {"a", "b"}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Messages of the previous case would otherwise count for this one.
        ui.events.clear();
        const std::string path = dir.File("t.nts");
        WriteFileBytes(path, c.bytes);
        CNoteList l;
        // Reading adds to the list instead of replacing its contents, so this note must stay in
        // front; the loop below starts after it.
        l.AddNote(Rect(0, 0, 1, 1), "before");
        EXPECT_EQ(l.ReadNtsFile(path.c_str()), c.result);
        std::vector<std::string> texts;
        for (auto it = std::next(l.begin()); it != l.end(); ++it)
            texts.push_back((*it)->m_text);
        EXPECT_EQ(texts, c.texts);
        if (c.message)
            EXPECT_TRUE(ui.Saw(c.message));
        else
            EXPECT_TRUE(ui.Messages().empty());
        // The path is remembered even when the header is refused.
        EXPECT_EQ(l.m_path, path);
    }
    CNoteList l;
    // A file that cannot be opened gives a different message from one with a bad header.
    EXPECT_FALSE(l.ReadNtsFile(dir.File("missing.nts").c_str()));
    EXPECT_TRUE(ui.Saw("Error reading notes file."));
}

TEST_F(NtsFiles, CornersAreKeptAsRead)
{
    const std::string path = dir.File("r.nts");
    WriteFileBytes(path, "ZEL NOTES FILE\n30 40 10 20\nreversed\nEND");
    CNoteList l;
    ASSERT_TRUE(l.ReadNtsFile(path.c_str()));
    // Left 30 and right 10 are not put in order here, unlike in the geometry operations, so code
    // using notes from a file can meet reversed rectangles.
    ExpectRect(l.GetHead()->m_rect, 30, 40, 10, 20);
}

TEST_F(NtsFiles, PixelRoundTrip)
{
    CNoteList l;
    l.AddNote(Rect(1, 2, 30, 40), "first note");
    // A note's text takes one line of the file, so the line break is written as a space. The text
    // read back is "two lines", not the original.
    l.AddNote(Rect(-5, 6, 7, 8), "two\nlines");
    const std::string path = dir.File("w.nts");
    ASSERT_TRUE(l.WriteNtsFile(path.c_str()));
    EXPECT_EQ(l.m_path, path);
    // The lines end in CR LF, but nothing follows the closing END.
    EXPECT_EQ(ReadFileBytes(path), "ZEL NOTES FILE\r\n1 2 30 40\r\nfirst note\r\n-5 6 7 8\r\ntwo lines\r\nEND");

    CNoteList back;
    ASSERT_TRUE(back.ReadNtsFile(path.c_str()));
    ASSERT_EQ(back.GetCount(), 2);
    ExpectRect(back.GetHead()->m_rect, 1, 2, 30, 40);
    EXPECT_EQ((*std::next(back.begin()))->m_text, "two lines");

    EXPECT_FALSE(l.WriteNtsFile(dir.File("no/such/folder/x.nts").c_str()));
    EXPECT_TRUE(ui.Saw("Error saving notes file."));
}

TEST_F(NtsFiles, MapFormThroughRotatedAffineGeoreference)
{
    // Image to map: 2 m pixels turned by 30 degrees, offset to projected coordinates.
    const double a = 30.0 * M_PI / 180.0, s = 2.0;
    const double x0 = 512345.25, y0 = 4321987.75;
    const double xCoef[4] = {s * std::cos(a), s * std::sin(a), x0, 0};
    const double yCoef[4] = {s * std::sin(a), -s * std::cos(a), y0, 0};
    // The inverse, in the bilinear form the reader takes.
    const double det = xCoef[0] * yCoef[1] - xCoef[1] * yCoef[0];
    const double ia = yCoef[1] / det, ib = -xCoef[1] / det, ic = -yCoef[0] / det, id = xCoef[0] / det;
    // In this form the constant comes last and the third place is 0, whereas the forward
    // coefficients above have the constant third. The two layouts must not be mixed up.
    const double invX[4] = {ia, ib, 0, -(ia * x0 + ib * y0)};
    const double invY[4] = {ic, id, 0, -(ic * x0 + id * y0)};

    CNoteList l;
    l.AddNote(Rect(100, 200, 180, 230), "Main Street");
    l.AddNote(Rect(3000, 17, 3100, 60), "River");
    const std::string path = dir.File("map.nts");
    ASSERT_TRUE(l.WriteNtsFileMapped(path.c_str(), xCoef, yCoef, kTransformAffine));

    CNoteList back;
    ASSERT_TRUE(back.ReadNtsFileMapped(path.c_str(), invX, invY));
    ASSERT_EQ(back.GetCount(), 2);
    // The name ib2 keeps the iterator from hiding the coefficient ib.
    for (auto it = l.begin(), ib2 = back.begin(); it != l.end(); ++it, ++ib2) {
        const RECT &o = (*it)->m_rect, &r = (*ib2)->m_rect;
        // Map values go through decimal text and return to whole pixels, so an edge may end up one
        // pixel off.
        EXPECT_NEAR(r.left, o.left, 1);
        EXPECT_NEAR(r.top, o.top, 1);
        EXPECT_NEAR(r.right, o.right, 1);
        EXPECT_NEAR(r.bottom, o.bottom, 1);
        EXPECT_EQ((*ib2)->m_text, (*it)->m_text);
    }

    // Other types write the pixel values as floats.
    ASSERT_TRUE(l.WriteNtsFileMapped(path.c_str(), xCoef, yCoef, 0));
    EXPECT_NE(ReadFileBytes(path).find("100.000000 200.000000 180.000000 230.000000\r\nMain Street"), std::string::npos);
}

// ---- Export records ----

namespace {

// Calls with the same directory share one output file, each overwriting the last. The contents are
// returned as a string, so two runs can still be compared.
std::string WriteWith(const TempDir &dir, const std::function<BOOL(TextFileWriter &)> &f, BOOL *result = nullptr)
{
    const std::string path = dir.File("out.txt");
    TextFileWriter w(path);
    // The writer's result goes out through the pointer, because the return value is taken by the
    // file contents.
    const BOOL r = f(w);
    if (result)
        *result = r;
    // The file must be closed before it is read back, or buffered text could be missing.
    EXPECT_TRUE(w.Close());
    return ReadFileBytes(path);
}

} // namespace

// The two writers emit the same groups in a different order: the pixel form puts the angle (50)
// before the height (40), and the mapped form puts it after the width factor (41). The comparison
// is exact, so a reordering fails here.
TEST(NoteExport, DxfGroupOrders)
{
    TempDir dir;
    CLayerList layers;
    CLayer *layer = layers.AddNewLayer();
    ASSERT_NE(layer, nullptr);
    CNoteList l;
    CNote *n = l.AddNote(Rect(10, 20, 50, 30), "Line1\nLine2");
    n->m_angle = 45;
    n->m_layer = static_cast<int16_t>(layer->m_id);
    // A layer id that is not in the list falls back to the layer name "Default".
    l.AddNote(Rect(0, 0, 4, 4), "x")->m_layer = 99; // no such layer

    const std::string pixel = WriteWith(dir, [&](TextFileWriter &f) { return l.WriteDxfNotes(f, 1.0f, -1.0f, 0.0f, 100.0f, &layers); });
    // Searching from position 5 skips the start of the first record, so substr cuts just before
    // the second one. The text height 10 is the rectangle's height, 30 - 20.
    EXPECT_EQ(pixel.substr(0, pixel.find("0\r\nTEXT", 5)),
              "0\r\nTEXT\r\n8\r\n" + layer->m_name + "\r\n10\r\n10.000000\r\n20\r\n80.000000\r\n1\r\nLine1 Line2\r\n"
              "50\r\n45\r\n40\r\n10.000000\r\n41\r\n1.0\r\n7\r\nSTANDARD\r\n");
    EXPECT_NE(pixel.find("8\r\nDefault\r\n"), std::string::npos);

    const double xc[4] = {2, 0, 1000, 0}, yc[4] = {0, -2, 5000, 0};
    const std::string mapped = WriteWith(dir, [&](TextFileWriter &f) { return l.WriteDxfNotesMapped(f, xc, yc, kTransformAffine, &layers); });
    // The height is scaled along with the position: 10 pixels become 20 map units under the factor
    // 2.
    EXPECT_EQ(mapped.substr(0, mapped.find("0\r\nTEXT", 5)),
              "0\r\nTEXT\r\n8\r\n" + layer->m_name + "\r\n10\r\n1020.000000\r\n20\r\n4960.000000\r\n1\r\nLine1 Line2\r\n"
              "40\r\n20.000000\r\n41\r\n1.0\r\n50\r\n45\r\n7\r\nSTANDARD\r\n");
}

TEST(NoteExport, DxfThroughAnExportMapping)
{
    TempDir dir;
    CLayerList layers;
    CNoteList l;
    // An angle here and a negative corner in the next note make the compared records differ in
    // more than their text.
    l.AddNote(Rect(10, 20, 50, 30), "a")->m_angle = 10;
    l.AddNote(Rect(-3, 7, 9, 11), "b");
    const double xc[4] = {2, 0.5, 1000, 0}, yc[4] = {0.25, -2, 5000, 0};
    // The helper writes the notes once through the mapping and once with the direct writer and
    // compares the bytes, so any difference in order or number format shows up.
    const auto same = [&](const CExportMapping &m, const std::function<BOOL(TextFileWriter &)> &direct) {
        return WriteWith(dir, [&](TextFileWriter &f) { return l.WriteDxfNotesThrough(f, m, 6, &layers); }) ==
               WriteWith(dir, direct);
    };
    // The image mapping equals scale 1 with offset 0 on both axes, so y is not flipped.
    EXPECT_TRUE(same(CExportMapping::Image(), [&](TextFileWriter &f) { return l.WriteDxfNotes(f, 1, 1, 0, 0, &layers); }));
    EXPECT_TRUE(same(CExportMapping::Scaled(0.5f, -1.0f, 3.0f, 100.0f),
                     [&](TextFileWriter &f) { return l.WriteDxfNotes(f, 0.5f, -1.0f, 3.0f, 100.0f, &layers); }));
    EXPECT_TRUE(same(CExportMapping::Records(xc, yc, kTransformBilinear),
                     [&](TextFileWriter &f) { return l.WriteDxfNotesMapped(f, xc, yc, kTransformBilinear, &layers); }));
    // A triangle mapping without triangles must be refused. The temporary writer lives until the
    // end of the full expression, long enough for the call.
    EXPECT_FALSE(l.WriteDxfNotesThrough(*std::make_unique<TextFileWriter>(dir.File("t.dxf")),
                                        CExportMapping::Triangles(nullptr), 6, &layers));
}

TEST(NoteExport, DxfTriangulatedFailsWithoutTriangles)
{
    TempDir dir;
    CNoteList l;
    l.AddNote(Rect(1, 1, 2, 2), "x");
    // Starting at TRUE ensures that the FALSE checked below really comes from the writer.
    BOOL r = TRUE;
    const std::string out = WriteWith(dir, [&](TextFileWriter &f) { return l.WriteDxfNotesTriangulated(f, nullptr, nullptr); }, &r);
    EXPECT_FALSE(r);
    // The refusal has to come before the first record is begun, so that no partial output is left.
    EXPECT_EQ(out, "");
}

TEST(NoteExport, SdlRecords)
{
    TempDir dir;
    CNoteList l;
    l.AddNote(Rect(12, 34, 50, 60), "a\r\nb");
    // CR and LF are replaced one for one, which leaves two spaces between a and b. Without
    // coefficients the top-left corner is written as whole numbers.
    EXPECT_EQ(WriteWith(dir, [&](TextFileWriter &f) { return l.WriteSdlNotes(f, nullptr, nullptr, 0); }),
              "M, \"a  b\", \"0000\", 1\r\n12,34\r\n");
    const double xc[4] = {1, 0, 0.5, 0}, yc[4] = {0, 1, 0.25, 0};
    // With coefficients the values get six decimals: 12 + 0.5 and 34 + 0.25.
    EXPECT_EQ(WriteWith(dir, [&](TextFileWriter &f) { return l.WriteSdlNotes(f, xc, yc, kTransformAffine); }),
              "M, \"a  b\", \"0000\", 1\r\n12.500000,34.250000\r\n");
}

TEST(NoteExport, SdlThroughAnExportMapping)
{
    TempDir dir;
    CNoteList l;
    l.AddNote(Rect(12, 34, 50, 60), "t");
    const double xc[4] = {1, 0, 0.5, 0}, yc[4] = {0, 1, 0.25, 0};
    const auto through = [&](const CExportMapping &m) {
        return WriteWith(dir, [&](TextFileWriter &f) { return l.WriteSdlNotesThrough(f, m, 6); });
    };
    EXPECT_EQ(through(CExportMapping::Image()), "M, \"t\", \"0000\", 1\r\n12,34\r\n");
    RECT ws = Rect(0, 0, 99, 99);
    // The flip takes top + bottom - y, here 0 + 99 - 34 = 65, and the result is still written as a
    // whole number.
    EXPECT_EQ(through(CExportMapping::VerticalFlip(ws)), "M, \"t\", \"0000\", 1\r\n12,65\r\n");
    EXPECT_EQ(through(CExportMapping::Records(xc, yc, kTransformAffine)),
              "M, \"t\", \"0000\", 1\r\n12.500000,34.250000\r\n");
    EXPECT_FALSE(l.WriteSdlNotesThrough(*std::make_unique<TextFileWriter>(dir.File("t.sdl")),
                                        CExportMapping::Triangles(nullptr), 6));
}

TEST(NoteExport, SvgTextIsEscaped)
{
    TempDir dir;
    CNoteList l;
    l.m_color = 0x0000FF; // red, ignored without a font
    l.AddNote(Rect(3, 4, 5, 6), "A&B<");
    EXPECT_EQ(WriteWith(dir, [&](TextFileWriter &f) { return l.WriteSvgNotes(f); }),
              "<text x=\"3\" y=\"4\"\r\nfont-family=\"Arial\" font-size=\"40\" fill=\"blue\" >\r\nA&amp;B&lt;\r\n</text>\r\n");
    // The quote has to be escaped as well, since it would otherwise end the attribute. Now that a
    // font exists, the list's own colour is used and the fill changes from blue to red.
    l.EnsureFont().SetFaceName("Q\"&<");
    const std::string withFont = WriteWith(dir, [&](TextFileWriter &f) { return l.WriteSvgNotes(f); });
    EXPECT_NE(withFont.find("font-family=\"Q&quot;&amp;&lt;\" font-size=\"40\" fill=\"red\" >"), std::string::npos);

    // The folder does not exist, so the writer has no file to write to and the export must report
    // failure.
    TextFileWriter closed(dir.File("no/such/dir/x.svg"));
    EXPECT_FALSE(l.WriteSvgNotes(closed));
}

// ---- Drawing ----

TEST(NoteDraw, OverlayFramesAndTexts)
{
    CNoteList l;
    l.AddNote(Rect(10, 10, 30, 20), "upright");
    l.AddNote(Rect(100, 100, 120, 110), "outside");
    CNote *turned = l.AddNote(Rect(40, 40, 60, 50), "turned");
    turned->m_angle = 90;
    l.AddNote(Rect(0, 0, 5, 5), ""); // a frame without text
    RecordingDrawContext dc;
    const auto twice = [](const RECT &r) { return Rect(r.left * 2, r.top * 2, r.right * 2, r.bottom * 2); };
    // The drawing area is given in image coordinates and compared before mapping: the turned note
    // lies at 40 to 60 and is drawn, although its client position, 80 to 120, starts where the
    // area ends.
    EXPECT_TRUE(l.Draw(dc, twice, Rect(0, 0, 80, 80), TRUE));
    // The three frames belong to the upright, turned and empty notes. The empty one adds no text,
    // which leaves two texts.
    EXPECT_EQ(dc.Count("polyline"), 3u);
    ASSERT_EQ(dc.Count("text"), 2u);
    EXPECT_TRUE(dc.transparent);
    EXPECT_EQ(dc.textColour, 0xFF0000u);
    // Each note's frame is recorded before its text, so index 1 is the text of the first note.
    const RecordingDrawContext::Op &first = dc.ops[1];
    EXPECT_EQ(first.kind, "text");
    EXPECT_EQ(first.points[0].x, 20);
    EXPECT_EQ(first.points[0].y, 20);
    // The unrotated frame is the client rectangle itself.
    const std::vector<POINT> &f = dc.ops[0].points;
    // The frame is a closed outline: four corners and the first one again. Point 2 is therefore
    // the corner opposite point 0.
    ASSERT_EQ(f.size(), 5u);
    EXPECT_EQ(f[0].x, 20);
    EXPECT_EQ(f[2].x, 60);
    EXPECT_EQ(f[2].y, 40);

    // A quarter turn (0.0175 per degree) puts the top-left corner at the
    // bottom-left of the client rectangle (80..120 x 80..100, centre 100, 90).
    const POINT p = GetRotatedTopLeft(Rect(80, 80, 120, 100), 90);
    // The corner lies at (-20, -10) from the centre. A quarter turn moves it to (-10, 20), which
    // gives (90, 110). The factor 0.0175 is slightly more than pi / 180, hence the tolerance.
    EXPECT_NEAR(p.x, 90, 1);
    EXPECT_NEAR(p.y, 110, 1);

    // With a font block the font turns with the note.
    dc.ops.clear();
    l.EnsureFont();
    // FALSE leaves the frames out, so the text is now the first operation. The smaller area meets
    // just the turned note.
    l.Draw(dc, twice, Rect(40, 40, 60, 50), FALSE);
    ASSERT_EQ(dc.Count("text"), 1u);
    // Escapement counts tenths of a degree, so 90 degrees become 900.
    EXPECT_EQ(dc.ops[0].font.escapement, 900);
    EXPECT_EQ(dc.ops[0].font.face, "Arial");

    CNoteList empty;
    EXPECT_TRUE(empty.Draw(dc, twice, Rect(0, 0, 1, 1), TRUE));
}

namespace {

// A view showing the image at twice its size from the origin.
class TwiceView : public Scalable {
public:
    // With the offsets and origins below all at 0, the view reduces to a multiplication by 2,
    // which is what the function in the next test does.
    double GetScaleX() const override { return 2.0; }
    double GetScaleY() const override { return 2.0; }
    int GetWorkspaceLeft() const override { return 0; }
    int GetWorkspaceTop() const override { return 0; }
    int GetClientOffsetX() const override { return 0; }
    int GetClientOffsetY() const override { return 0; }
    int GetViewOriginX() const override { return 0; }
    int GetViewOriginY() const override { return 0; }
};

} // namespace

TEST(NoteDraw, ThroughTheView)
{
    CNoteList l;
    // The angle sends the frame corners through the rotation, so more than the plain rectangle is
    // compared between the two overloads.
    l.AddNote(Rect(10, 10, 30, 20), "a")->m_angle = 20;
    RecordingDrawContext viaView, viaFunction;
    TwiceView view;
    l.Draw(viaView, view, Rect(0, 0, 50, 50), TRUE);
    l.Draw(viaFunction, [](const RECT &r) { return Rect(r.left * 2, r.top * 2, r.right * 2, r.bottom * 2); },
           Rect(0, 0, 50, 50), TRUE);
    // Equal sizes are asserted first because the loops index both recordings with the same
    // numbers.
    ASSERT_EQ(viaView.ops.size(), viaFunction.ops.size());
    for (size_t i = 0; i < viaView.ops.size(); i++)
        for (size_t j = 0; j < viaView.ops[i].points.size(); j++) {
            EXPECT_EQ(viaView.ops[i].points[j].x, viaFunction.ops[i].points[j].x);
            EXPECT_EQ(viaView.ops[i].points[j].y, viaFunction.ops[i].points[j].y);
        }
    RecordingDrawContext print;
    l.DrawForPrint(print, view, 1.0f, 1.0f, 0, 0);
    ASSERT_EQ(print.Count("text"), 1u);
    // With print scale 1 and offset 0 the view's own doubling remains, so x is 10 * 2.
    EXPECT_EQ(print.ops[0].points[0].x, 20);
}

TEST(NoteDraw, ScaledAndPrinted)
{
    CNoteList l;
    l.AddNote(Rect(10, 20, 30, 40), "t");
    RecordingDrawContext dc;
    // The offset is subtracted before scaling: (10 - 4) * 2 = 12 and (20 - 10) * 0.5 = 5.
    l.DrawScaled(dc, 2.0f, 0.5f, 4, 10);
    ASSERT_EQ(dc.Count("text"), 1u);
    EXPECT_EQ(dc.ops[0].points[0].x, 12);
    EXPECT_EQ(dc.ops[0].points[0].y, 5);
    dc.ops.clear();
    const auto shift = [](const RECT &r) { return Rect(r.left + 1, r.top + 1, r.right + 1, r.bottom + 1); };
    l.DrawForPrint(dc, shift, 2.0f, 0.5f, 4, 10);
    // The function is applied first, then the print offset and scale: (11 - 4) * 2 = 14. Scaling
    // first would give 13. For y, (21 - 10) * 0.5 is 5.5, which arrives as 5.
    EXPECT_EQ(dc.ops[0].points[0].x, 14);
    EXPECT_EQ(dc.ops[0].points[0].y, 5);
}
