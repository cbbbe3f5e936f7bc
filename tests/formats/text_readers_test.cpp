// The GEN, PNT, XYZ and SDL readers of the format registry: their fixture
// tables, each file written with LF and with CR LF line ends.
#include <gtest/gtest.h>

#include <fstream>

#include "formats/ExportTestSupport.h"
#include "formats/FormatRegistry.h"
#include "formats/SdlReader.h"
#include "platform/UiServices.h"
#include "support/TestSupport.h"
#include "support/TestUi.h"
#include "vector/AttribList.h"

namespace {

// The tests put small text files into a temporary folder, or take shared samples, run a reader
// over them through ReadWith, and compare the lists in a ReadResult with literal tables. A refusal
// is judged by its message, so the recorder and its ScopedUi are set up before the read whose
// message is checked. Lines flattens the chains that were read, so that one comparison covers IDs,
// vertices and their order. The parser of SDL headers is also called directly, without a file.
const char *const kLineEnds[] = {"\n", "\r\n"};

// Writes text with every "\n" turned into the given line end.
std::string WriteFixture(const TempDir &dir, const std::string &name, const std::string &text, const char *eol)
{
    // Fixture texts are written with a bare "\n". A "\r\n" in one would come out as "\r\r\n" in
    // the CR LF pass. A last line without "\n" stays without one, which the rows for cut files
    // rely on.
    std::string out;
    for (char c : text)
        out += c == '\n' ? std::string(eol) : std::string(1, c);
    const std::string path = dir.File(name);
    // Binary mode keeps the chosen line ends byte for byte on any platform. The unnamed stream is
    // destroyed at the end of this statement, so the file is flushed and closed before a reader
    // opens it.
    std::ofstream(path, std::ios::binary) << out;
    return path;
}

// Owns the lists that a reader fills. Nothing here empties them between reads, so the tests
// declare a new one for each read. With ok starting as FALSE, a result that was never read does
// not pass for a success.
struct ReadResult {
    CChainList lines;
    CPtList points;
    CNoteList notes;
    CAttribList attributes;
    BOOL ok = FALSE;
};

// The result comes in by reference because the target holds the addresses of its lists, which must
// outlive the call. The return value is stored, not asserted, since many callers expect FALSE.
void ReadWith(const CVectorReader &reader, const std::string &path, const CExportMapping &mapping, ReadResult &r)
{
    CVectorReadTarget target;
    target.lines = &r.lines;
    target.points = &r.points;
    target.notes = &r.notes;
    target.attributes = &r.attributes;
    r.ok = reader.Read(path, mapping, target);
}

// The vertices of every line: {id, {x, y, x, y, ...}}.
std::vector<std::pair<float, std::vector<float>>> Lines(const CChainList &list)
{
    std::vector<std::pair<float, std::vector<float>>> out;
    for (const CChain *c : list) {
        std::vector<float> v;
        for (const CPointf &p : c->Points()) {
            v.push_back(p.x);
            v.push_back(p.y);
        }
        // A chain without vertices still gets an entry, with an empty vector: the GEN text "3",
        // END, END gives {3, {}}. A record that was dropped and one that is empty therefore
        // compare differently.
        out.emplace_back(c->m_id, v);
    }
    return out;
}

using LineTable = std::vector<std::pair<float, std::vector<float>>>;

// Each record gives one pixel coordinate: element 0 multiplies x, element 1 multiplies y and the
// last is added. With these two, (10, 20) stays (10, 20), so mapped and plain rows can share their
// expected vertices while the reader takes its map path.
const double kIdentity4X[4] = {1, 0, 0, 0};
const double kIdentity4Y[4] = {0, 1, 0, 0};

} // namespace

TEST(GenReader, FixtureTable)
{
    struct Case {
        const char *name;
        const char *text;
        bool mapped; // read through identity records, as a geo-coded import does
        LineTable expected;
        const char *refusal; // what the refusal says; null: the file is read
    };
    const Case cases[] = {
        {"commas", "1\n10,20\n30,40\nEND\nEND\n", false, {{1.0f, {10, 20, 30, 40}}}, nullptr},
        {"blanks", "1\n10 20\n30 40\nEND\nEND\n", false, {{1.0f, {10, 20, 30, 40}}}, nullptr},
        {"decimal ids and two records", "2.5\n1.5,2.25\n3,4\nEND\n-7\n5,6\nEND\nEND\n", false,
         {{2.5f, {1.5f, 2.25f, 3, 4}}, {-7.0f, {5, 6}}}, nullptr},
        // Any line holding END ends a record in pixel files; in map files
        // only END itself, blanks after it aside.
        {"END with a blank, plain", "1\n10,20\n30,40\nEND \nEND\n", false, {{1.0f, {10, 20, 30, 40}}}, nullptr},
        {"END with a blank, mapped", "1\n10,20\n30,40\nEND \nEND\n", true, {{1.0f, {10, 20, 30, 40}}}, nullptr},
        {"no vertices", "3\nEND\nEND\n", false, {{3.0f, {}}}, nullptr},
        {"only END", "END\n", false, {}, nullptr},
        // The block form of batch runs: empty lines between records.
        {"block form", "\n1\n1,2\n3,4\nEND\n\n2\n5,6\n7,8\nEND\nEND\n", false,
         {{1.0f, {1, 2, 3, 4}}, {2.0f, {5, 6, 7, 8}}}, nullptr},
        {"a third number", "1\n1,2,9\n3,4,9\nEND\nEND\n", false, {{1.0f, {1, 2, 3, 4}}}, nullptr},
        // A file that ends before its closing END is cut: the last record's
        // pair "40 4" is no (40, 4).
        {"no final END", "6\n1,2\n3,4\nEND\n7\n8,9\n", false, {},
         "the file ends inside its record 2 (ID 7), after 1 whole records."},
        {"cut pair", "6\n1 2\n40 4", false, {},
         "the file ends inside its record 1 (ID 6), after 0 whole records."},
        {"cut END", "6\n1,2\n3,4\nEND\nEN", false, {},
         "the file ends in line 5 (\"EN\"), after 1 records, without the END line that closes it."},
        {"no final END, mapped", "6\n1,2\nEND\n", true, {},
         "the file ends after 1 records, without the END line that closes it."},
        // A line of another kind where a pair or an ID belongs.
        {"bad point line", "4\n1,2\nx,y\n5,6\nEND\nEND\n", false, {},
         "line 3: \"x,y\" stands where a coordinate pair belongs, after 0 whole records"},
        {"mixed forms", "5\n1,2\n3 4\nEND\nEND\n", false, {}, "line 3: \"3 4\" stands where a coordinate pair"},
        {"bad ID", "5\n1,2\nEND\nroad\n3,4\nEND\nEND\n", false, {},
         "line 4: \"road\" stands where a record's ID belongs, after 1 whole records"},
        {"not finite", "5\n1,2\nnan,4\nEND\nEND\n", false, {},
         "line 3: \"nan,4\" holds a coordinate that is not a finite number."},
        {"too large", "5\n1 2\n10 1e308\nEND\nEND\n", false, {}, "line 3: \"10 1e308\" holds a coordinate beyond"},
        // Files of other kinds.
        {"a world file", "1.0\n0.0\n0.0\n-1.0\n100.5\n200.5\n", false, {},
         "this is not a vector file this program reads: line 2 (\"0.0\") is not a coordinate pair of a GEN line "
         "file."},
        {"a script", "LoadImage scan.png\nVectorize\n", false, {},
         "this is not a vector file this program reads: line 1 (\"LoadImage scan.png\") is not a record's ID"},
        {"points", "1,2,49\n2,3,50\nEND\n", false, {},
         "this is not a vector file this program reads: line 1 (\"1,2,49\") is an ID with a position: GEN files "
         "of points are not read"},
    };
    for (const char *eol : kLineEnds) {
        for (const Case &c : cases) {
            // Failures inside the loops would otherwise all point at the same source lines; the
            // trace names the row and the line end.
            SCOPED_TRACE(std::string(c.name) + (eol[0] == '\r' ? " (CR LF)" : " (LF)"));
            TempDir dir;
            const std::string path = WriteFixture(dir, "lines.gen", c.text, eol);
            // A new recorder for each row keeps the message of an earlier refusal from satisfying
            // a later one.
            RecordingUiServices rec;
            ScopedUi ui(rec);
            ReadResult r;
            const CExportMapping mapping =
                c.mapped ? CExportMapping::Records(kIdentity4X, kIdentity4Y, 4) : CExportMapping::Image();
            ReadWith(GenReader(), path, mapping, r);
            EXPECT_EQ(r.ok, c.refusal ? FALSE : TRUE);
            // The message is searched, not compared whole, because several rows give only its
            // beginning. The prefix ties it to the file's name. The vertex table of a refused row
            // is not compared, so those rows leave it empty.
            if (c.refusal)
                EXPECT_NE(MessageText(rec).find(std::string("LoadVector lines.gen: ") + c.refusal), std::string::npos)
                    << MessageText(rec);
            else
                EXPECT_EQ(Lines(r.lines), c.expected);
        }
    }
}

// Covers the offset in the records, which the identity rows of the table cannot show, and then a
// file that does not exist.
TEST(GenReader, MapsThroughRecordsAndRefusesMissingFile)
{
    TempDir dir;
    const std::string path = WriteFixture(dir, "map.gen", "1\n500010.5,4000020.25\n500030,4000040\nEND\nEND\n", "\n");
    // Pixel = map - (500000, 4000000) in double precision: single precision
    // would lose the fractions at these magnitudes.
    const double x[4] = {1, 0, 0, -500000}, y[4] = {0, 1, 0, -4000000};
    // Subtracting the offsets gives 500010.5 - 500000 = 10.5 and 4000020.25 - 4000000 = 20.25. The
    // comparison is exact, without a tolerance, so any rounding on the way would fail it.
    ReadResult r;
    ReadWith(GenReader(), path, CExportMapping::Records(x, y, 4), r);
    EXPECT_EQ(Lines(r.lines), (LineTable{{1.0f, {10.5f, 20.25f, 30, 40}}}));

    // The recorder is put in place only for the second read. Comparing the whole message list also
    // proves that a missing file gives exactly one message, and that it is the general one without
    // the file's name.
    RecordingUiServices rec;
    ScopedUi ui(rec);
    ReadResult missing;
    ReadWith(GenReader(), dir.File("none.gen"), CExportMapping::Image(), missing);
    EXPECT_EQ(missing.ok, FALSE);
    EXPECT_EQ(rec.Messages(), std::vector<std::string>{"Error reading line file."});
}

// Both point formats share one table through the common reader type, although they place the ID
// differently and end differently: PNT needs its END line, XYZ does not.
TEST(PointReaders, PntAndXyzFixtures)
{
    struct Case {
        const CVectorReader &reader;
        const char *text;
        // The order is that of the XYZ columns, so PNT rows look rotated: the text "5,10,20" is ID
        // 5 at (10, 20) and is expected as {10, 20, 5}.
        std::vector<std::vector<float>> expected; // x, y, id
        const char *refusal;                      // null: the file is read
    };
    // Without a count, an XYZ file whose last line has no line end is refused, since "6.2" could
    // be the start of a longer number. The row beginning with "2" also lacks that line end but
    // passes, because both promised points are there. A text line is skipped as a header before
    // the first point, but "x" after a point is refused.
    const Case cases[] = {
        // Comma form from the first line; END ends the file.
        {PntReader(), "5,10,20\n6,30.5,40\nEND\n7,1,1\n", {{10, 20, 5}, {30.5f, 40, 6}}, nullptr},
        {PntReader(), "5 10 20\n6 30 40\nEND\n", {{10, 20, 5}, {30, 40, 6}}, nullptr},
        // A PNT file reads to its END: a line that is no point, or a file
        // that ends before it, is refused.
        {PntReader(), "1,2,3\nx\n4,5,6\nEND\n", {}, "line 2: \"x\" is not a point (ID, x, y), after 1 points"},
        {PntReader(), "1,2,3\n4,5,6\n", {}, "the file ends after 2 points, without the END line that closes it."},
        {PntReader(), "1,2,3\n4,5,6", {}, "the file ends after 2 points, without the END line"},
        {PntReader(), "1,2,3\n4,5", {}, "the file ends in line 2 (\"4,5\"), after 1 points"},
        {PntReader(), "1,2,3\n4,inf,6\nEND\n", {}, "line 2: \"4,inf,6\" holds a coordinate that is not a finite"},
        {PntReader(), "name,x,y\n1,2,3\nEND\n", {}, "this is not a vector file this program reads: line 1"},
        // Headers, "#" lines and END are no points of an XYZ file, whose
        // third number is the ID; a count on a first line of its own is met.
        {XyzReader(), "X Y Z\n1 2 3\n# note\n4 5 6.5\nEND\n", {{1, 2, 3}, {4, 5, 6.5f}}, nullptr},
        {XyzReader(), "2\n1.5 2.5 3.5\n4.5 5.5 6.5", {{1.5f, 2.5f, 3.5f}, {4.5f, 5.5f, 6.5f}}, nullptr},
        {XyzReader(), "3\n1 2 3\n4 5 6\n", {}, "the file ends after 2 of the 3 points its first line gives."},
        {XyzReader(), "1 2 3\nx\n4 5 6\n", {}, "line 2: \"x\" is not a point (x y z), after 1 points"},
        {XyzReader(), "1.25 2.25 3.25\n4.25 5.25 6.2", {}, "the file ends inside its line 2 (\"4.25 5.25 6.2\"), "
                                                          "after 1 whole points."},
        {XyzReader(), "1.25 2.25 3.25\n4.25 5.25", {}, "the file ends inside its line 2"},
        {XyzReader(), "1 2 3\n4 -inf 6\n", {}, "line 2: \"4 -inf 6\" holds a coordinate that is not a finite"},
        {XyzReader(), "root:x:0:0:root:/root:/bin/bash\n", {},
         "this is not a vector file this program reads: no line holds a point (x y z)."},
    };
    for (const char *eol : kLineEnds) {
        for (const Case &c : cases) {
            // These rows have no name, so the file's text itself identifies the failing one.
            SCOPED_TRACE(std::string(c.text) + (eol[0] == '\r' ? " (CR LF)" : " (LF)"));
            TempDir dir;
            RecordingUiServices rec;
            ScopedUi ui(rec);
            ReadResult r;
            ReadWith(c.reader, WriteFixture(dir, "points.txt", c.text, eol), CExportMapping::Image(), r);
            EXPECT_EQ(r.ok, c.refusal ? FALSE : TRUE);
            if (c.refusal) {
                // As in the GEN table, the row holds the part of the message that follows the
                // file's name, and may stop before its end.
                EXPECT_NE(MessageText(rec).find(std::string("LoadVector points.txt: ") + c.refusal), std::string::npos)
                    << MessageText(rec);
                continue;
            }
            std::vector<std::vector<float>> got;
            // Rebuilt as x, y, id to match the table. The order of the list counts too: points
            // must come out in the order of the file.
            for (const PtItem *p : r.points)
                got.push_back({p->x, p->y, p->id});
            EXPECT_EQ(got, c.expected);
        }
    }
}

// Checks the header parser alone: a kind letter, a quoted name, a quoted ID, an optional quoted
// text and the count of coordinate lines.
TEST(SdlReader, HeaderTable)
{
    struct Case {
        const char *line;
        bool ok;
        const char *name, *text;
        long id;
        int count;
    };
    // With two quoted strings the second is the ID and the text stays empty, as for "Well". One
    // string, a missing count or an open quote fails the parse. An ID that is no number does not:
    // "x" is accepted and gives 0.
    const Case cases[] = {
        {"L, \"Road 7\", \"7\", \"paved\", 3", true, "Road 7", "paved", 7, 3},
        {"M, \"Well\", \"12\", 1", true, "Well", "", 12, 1},
        {"P,\"A\",\"-4\",\"t\",10", true, "A", "t", -4, 10},
        {"L, \"no id\", 3", false, "", "", 0, 0},
        {"L, \"Road\", \"7\"", false, "", "", 0, 0},
        {"L, \"Road\", \"x\", 2", true, "Road", "", 0, 2},
        {"L, \"unterminated, 2", false, "", "", 0, 0},
    };
    for (const Case &c : cases) {
        SdlHeader h;
        ASSERT_EQ(ParseSdlHeader(c.line, &h), c.ok) << c.line;
        // The fields are compared only after a successful parse; the values in the failing rows
        // are fillers.
        if (!c.ok)
            continue;
        EXPECT_EQ(h.name, c.name);
        EXPECT_EQ(h.text, c.text);
        EXPECT_EQ(h.id, c.id);
        EXPECT_EQ(h.count, c.count);
    }
    // Overlong strings are cut, not refused: 600 characters of name become 511 and 300 of text
    // become 255. The fields after them must still be found, or the parse would fail.
    SdlHeader h;
    ASSERT_TRUE(ParseSdlHeader("L, \"" + std::string(600, 'n') + "\", \"1\", \"" + std::string(300, 't') + "\", 2", &h));
    EXPECT_EQ(h.name.size(), 511u);
    EXPECT_EQ(h.text.size(), 255u);
}

TEST(SdlReader, RecordsRingsAndAttributes)
{
    // The count of a P record covers all its rings: 9 is 5 points for the first and 4 for the
    // second. Comment lines and the empty line ahead of the records are passed over, and so is the
    // line of other text after the last one.
    const char *text = "; comment\n"
                       "! another\n"
                       "\n"
                       "L, \"Road\", \"7\", \"paved\", 3\n"
                       "0,0\n10,0\n10,10\n"
                       // Two rings of one polygon, each closed by its first point.
                       "P, \"Lake\", \"8\", 9\n"
                       "0,0\n4,0\n4,4\n0,4\n0,0\n"
                       "20,20\n24,20\n22,24\n20,20\n"
                       "M, \"Well\", \"9\", 1\n"
                       "5.5,6.5\n"
                       "L, \"Track\", \"10\", 2\n"
                       "1,1\n2,2\n"
                       "M, \"Spring\", \"11\", \"cold\", 1\n"
                       "7,8\n"
                       "something else\n";
    for (const char *eol : kLineEnds) {
        TempDir dir;
        ReadResult r;
        ReadWith(SdlReader(), WriteFixture(dir, "map.sdl", text, eol), CExportMapping::Image(), r);
        ASSERT_EQ(r.ok, TRUE);
        // Lake becomes two chains, both with ID 8. Its fifth point repeats the first, (0, 0),
        // which closes the ring, so (20, 20) starts the next one. Lines and points go to separate
        // lists, so Well and Spring do not appear here.
        EXPECT_EQ(Lines(r.lines), (LineTable{{7.0f, {0, 0, 10, 0, 10, 10}},
                                             {8.0f, {0, 0, 4, 0, 4, 4, 0, 4, 0, 0}},
                                             {8.0f, {20, 20, 24, 20, 22, 24, 20, 20}},
                                             {10.0f, {1, 1, 2, 2}}}));
        for (const CChain *c : r.lines)
            EXPECT_EQ(c->m_layer, 0);
        std::vector<std::vector<float>> points;
        for (const PtItem *p : r.points) {
            points.push_back({p->x, p->y, p->id});
            EXPECT_EQ(p->symbolSize, 4);
            // A COLORREF keeps red in its lowest byte, so 0x0000FF is pure red and not blue.
            EXPECT_EQ(p->color, static_cast<COLORREF>(0x0000FF));
        }
        EXPECT_EQ(points, (std::vector<std::vector<float>>{{5.5f, 6.5f, 9}, {7, 8, 11}}));
        std::vector<std::string> attributes;
        for (const AttribEntry *e : r.attributes)
            attributes.push_back(std::to_string(e->id) + "|" + e->name + "|" + e->text);
        // There is one attribute entry per record, not per chain: Lake is listed once despite its
        // two rings. Entries of line, polygon and point records stand together in file order, and
        // a record without a text keeps an empty one.
        EXPECT_EQ(attributes, (std::vector<std::string>{"7|Road|paved", "8|Lake|", "9|Well|", "10|Track|",
                                                        "11|Spring|cold"}));
    }
}

// Every record holds the coordinate lines its header counts, as whole
// pairs: a record that stops short, a file cut inside one and a file with
// no record are refused with how far they got.
TEST(SdlReader, RecordsThatStopShortAreRefused)
{
    const char *head = "; comment\nL, \"Road\", \"7\", 2\n0.5,0.5\n10.5,0.5\n";
    const struct {
        const char *tail;
        const char *refusal;
    } cases[] = {
        {"L, \"Track\", \"10\", 5\n1,1\n2,2\nM, \"Well\", \"9\", 1\n5,6\n",
         "line 8: \"M, \"Well\", \"9\", 1\" stands where coordinate 3 of the 5 of record 2 (L \"Track\") belongs"},
        {"L, \"Path\", \"12\", 2\n1 1\n2 2\n", "line 6: \"1 1\" stands where coordinate 1 of the 2 of record 2"},
        {"P, \"Lake\", \"8\", 5\n0,0\n4,0\n", "the file ends inside its record 2 (P \"Lake\"), after 2 of its 5 "
                                             "coordinates."},
        {"M, \"Well\", \"9\", 1\n", "the file ends inside its record 2 (M \"Well\"), after 0 of its 1"},
        {"L, \"Track\", \"10\", 2\n1.5,1.5\n2.5,2", "the file ends inside its record 2 (L \"Track\") in line 7 "
                                                   "(\"2.5,2\"), after 1 of its 2 coordinates."},
        {"L, \"Tra", "the file ends inside line 5 (\"L, \"Tra\"), a record's header, after 1 whole records."},
        {"L, \"Track\", \"10\", 2\n1,1\nnan,2\n", "line 7: \"nan,2\" holds a coordinate that is not a finite"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tail);
        TempDir dir;
        RecordingUiServices rec;
        ScopedUi ui(rec);
        ReadResult r;
        // The tail "2.5,2" has no line end and may be a cut number, so it is not counted: the
        // message says 1 of 2 coordinates, not 2.
        ReadWith(SdlReader(), WriteFixture(dir, "map.sdl", std::string(head) + c.tail, "\n"), CExportMapping::Image(),
                 r);
        EXPECT_EQ(r.ok, FALSE);
        EXPECT_NE(MessageText(rec).find(std::string("LoadVector map.sdl: ") + c.refusal), std::string::npos)
            << MessageText(rec);
    }
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi ui(rec);
    ReadResult r;
    // Unlike the stray last line in the test above, this text has no record before it, so the file
    // is refused as being of another kind and not as cut.
    ReadWith(SdlReader(), WriteFixture(dir, "passwd.sdl", "root:x:0:0:root:/root:/bin/bash\n", "\n"),
             CExportMapping::Image(), r);
    EXPECT_EQ(r.ok, FALSE);
    EXPECT_NE(MessageText(rec).find("LoadVector passwd.sdl: this is not a vector file this program reads: no line is "
                                    "the header of an SDL record"),
              std::string::npos)
        << MessageText(rec);
}

TEST(SdlReader, MissingFile)
{
    RecordingUiServices rec;
    ScopedUi ui(rec);
    ReadResult r;
    ReadWith(SdlReader(), "/nonexistent/map.sdl", CExportMapping::Image(), r);
    EXPECT_EQ(r.ok, FALSE);
    // The list is compared whole, so this must be the only message. Its wording differs from the
    // one the GEN reader gives for a missing file.
    EXPECT_EQ(rec.Messages(), std::vector<std::string>{"Can not open the file."});
}

// Reads sample files made outside this program. The flat and the 2.5D file of each pair are held
// to the same table, which shows that the extra coordinate changes neither the vertices nor their
// number.
TEST(GenReader, GdalGenerateFiles)
{
    // Third coordinates (2.5D files) are beyond the pair and ignored.
    struct Case {
        const char *file;
        LineTable expected;
    };
    const LineTable twoLines{{1.0f, {2, 49, 3, 50}}, {2.0f, {3, 50, 2, 49}}};
    // The closing point is stored like any other vertex, so four corners give five pairs, with (2,
    // 49) both first and last.
    const std::vector<float> square{2, 49, 2, 50, 3, 50, 3, 49, 2, 49};
    const Case cases[] = {
        {"lines.gen", twoLines},
        {"lines25d.gen", twoLines},
        {"polygons.gen", {{1.0f, square}, {2.0f, square}}},
        {"polygons25d.gen", {{1.0f, square}, {2.0f, square}}},
    };
    for (const Case &c : cases) {
        const std::string path = SharedDataFile(std::string("gdal-autotest/autotest/ogr/data/arcgen/") + c.file);
        // The skip leaves the whole test, not just this round of the loop, so one missing sample
        // also drops the files after it.
        if (path.empty() || !FileExists(path))
            GTEST_SKIP() << "the shared sample files are missing";
        ReadResult r;
        ReadWith(GenReader(), path, CExportMapping::Image(), r);
        EXPECT_EQ(r.ok, TRUE) << c.file;
        EXPECT_EQ(Lines(r.lines), c.expected) << c.file;
    }
}
