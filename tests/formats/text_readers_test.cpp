// The GEN, PNT, XYZ and SDL readers of the format registry: their fixture
// tables, each file written with LF and with CR LF line ends.
#include <gtest/gtest.h>

#include <fstream>

#include "formats/ExportTestSupport.h"
#include "formats/FormatRegistry.h"
#include "formats/SdlReader.h"
#include "platform/UiServices.h"
#include "support/TestSupport.h"
#include "vector/AttribList.h"

namespace {

const char *const kLineEnds[] = {"\n", "\r\n"};

// Writes text with every "\n" turned into the given line end.
std::string WriteFixture(const TempDir &dir, const std::string &name, const std::string &text, const char *eol)
{
    std::string out;
    for (char c : text)
        out += c == '\n' ? std::string(eol) : std::string(1, c);
    const std::string path = dir.File(name);
    std::ofstream(path, std::ios::binary) << out;
    return path;
}

struct ReadResult {
    CChainList lines;
    CPtList points;
    CNoteList notes;
    CAttribList attributes;
    BOOL ok = FALSE;
};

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
        out.emplace_back(c->m_id, v);
    }
    return out;
}

using LineTable = std::vector<std::pair<float, std::vector<float>>>;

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
    };
    const Case cases[] = {
        {"commas", "1\n10,20\n30,40\nEND\nEND\n", false, {{1.0f, {10, 20, 30, 40}}}},
        {"blanks", "1\n10 20\n30 40\nEND\nEND\n", false, {{1.0f, {10, 20, 30, 40}}}},
        {"decimal ids and two records", "2.5\n1.5,2.25\n3,4\nEND\n-7\n5,6\nEND\nEND\n", false,
         {{2.5f, {1.5f, 2.25f, 3, 4}}, {-7.0f, {5, 6}}}},
        // Any line holding END ends a record in pixel files ...
        {"END with a blank, plain", "1\n10,20\n30,40\nEND \nEND\n", false, {{1.0f, {10, 20, 30, 40}}}},
        // ... only an exact END in map files: "END " repeats the last vertex.
        {"END with a blank, mapped", "1\n10,20\n30,40\nEND \nEND\nEND\n", true, {{1.0f, {10, 20, 30, 40, 30, 40}}}},
        {"no vertices", "3\nEND\nEND\n", false, {{3.0f, {}}}},
        // A line without a pair repeats the previous vertex; before the first it adds nothing.
        {"bad point lines", "4\nx,y\n1,2\nx\n5,6\nEND\nEND\n", false, {{4.0f, {1, 2, 1, 2, 5, 6}}}},
        // The form is the second line's: blank pairs in a comma file are not pairs.
        {"mixed forms", "5\n1,2\n3 4\nEND\nEND\n", false, {{5.0f, {1, 2, 1, 2}}}},
        // A file cut short keeps what it had, the unfinished record too.
        {"no final END", "6\n1,2\n3,4\nEND\n7\n8,9\n", false, {{6.0f, {1, 2, 3, 4}}, {7.0f, {8, 9}}}},
        {"no final END, mapped", "6\n1,2\nEND\n", true, {{6.0f, {1, 2}}}},
        {"empty file", "", false, {}},
        {"only END", "END\n", false, {}},
    };
    for (const char *eol : kLineEnds) {
        for (const Case &c : cases) {
            TempDir dir;
            const std::string path = WriteFixture(dir, "lines.gen", c.text, eol);
            ReadResult r;
            const CExportMapping mapping =
                c.mapped ? CExportMapping::Records(kIdentity4X, kIdentity4Y, 4) : CExportMapping::Image();
            ReadWith(GenReader(), path, mapping, r);
            // A file of no bytes is no line file; one of no records is.
            EXPECT_EQ(r.ok, c.text[0] ? TRUE : FALSE) << c.name;
            EXPECT_EQ(Lines(r.lines), c.expected) << c.name << (eol[0] == '\r' ? " (CR LF)" : " (LF)");
        }
    }
}

TEST(GenReader, MapsThroughRecordsAndRefusesMissingFile)
{
    TempDir dir;
    const std::string path = WriteFixture(dir, "map.gen", "1\n500010.5,4000020.25\n500030,4000040\nEND\nEND\n", "\n");
    // Pixel = map - (500000, 4000000) in double precision: single precision
    // would lose the fractions at these magnitudes.
    const double x[4] = {1, 0, 0, -500000}, y[4] = {0, 1, 0, -4000000};
    ReadResult r;
    ReadWith(GenReader(), path, CExportMapping::Records(x, y, 4), r);
    EXPECT_EQ(Lines(r.lines), (LineTable{{1.0f, {10.5f, 20.25f, 30, 40}}}));

    RecordingUiServices rec;
    ScopedUi ui(rec);
    ReadResult missing;
    ReadWith(GenReader(), dir.File("none.gen"), CExportMapping::Image(), missing);
    EXPECT_EQ(missing.ok, FALSE);
    EXPECT_EQ(rec.Messages(), std::vector<std::string>{"Error reading line file."});
}

TEST(PointReaders, PntAndXyzFixtures)
{
    struct Case {
        const CVectorReader &reader;
        const char *text;
        std::vector<std::vector<float>> expected; // x, y, id
    };
    const Case cases[] = {
        // Comma form from the first line; END ends the file.
        {PntReader(), "5,10,20\n6,30.5,40\nEND\n7,1,1\n", {{10, 20, 5}, {30.5f, 40, 6}}},
        {PntReader(), "5 10 20\n6 30 40\n", {{10, 20, 5}, {30, 40, 6}}},
        // The first line that is not three numbers ends a PNT file ...
        {PntReader(), "1,2,3\nx\n4,5,6\n", {{2, 3, 1}}},
        // ... and is passed over in an XYZ file, whose third number is the ID.
        {XyzReader(), "X Y Z\n1 2 3\nEND\n4 5 6.5\n", {{1, 2, 3}, {4, 5, 6.5f}}},
    };
    for (const char *eol : kLineEnds) {
        for (const Case &c : cases) {
            TempDir dir;
            ReadResult r;
            ReadWith(c.reader, WriteFixture(dir, "points.txt", c.text, eol), CExportMapping::Image(), r);
            EXPECT_EQ(r.ok, TRUE) << c.text;
            std::vector<std::vector<float>> got;
            for (const PtItem *p : r.points)
                got.push_back({p->x, p->y, p->id});
            EXPECT_EQ(got, c.expected) << c.text;
        }
    }
}

TEST(SdlReader, HeaderTable)
{
    struct Case {
        const char *line;
        bool ok;
        const char *name, *text;
        long id;
        int count;
    };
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
        if (!c.ok)
            continue;
        EXPECT_EQ(h.name, c.name);
        EXPECT_EQ(h.text, c.text);
        EXPECT_EQ(h.id, c.id);
        EXPECT_EQ(h.count, c.count);
    }
    SdlHeader h;
    ASSERT_TRUE(ParseSdlHeader("L, \"" + std::string(600, 'n') + "\", \"1\", \"" + std::string(300, 't') + "\", 2", &h));
    EXPECT_EQ(h.name.size(), 511u);
    EXPECT_EQ(h.text.size(), 255u);
}

TEST(SdlReader, RecordsRingsAndAttributes)
{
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
                       // A count beyond the record: the next header is not swallowed.
                       "L, \"Track\", \"10\", 5\n"
                       "1,1\n2,2\n"
                       "M, \"Spring\", \"11\", \"cold\", 1\n"
                       "7,8\n"
                       // Blank-separated coordinates end the record.
                       "L, \"Path\", \"12\", 2\n"
                       "1 1\n"
                       "something else\n";
    for (const char *eol : kLineEnds) {
        TempDir dir;
        ReadResult r;
        ReadWith(SdlReader(), WriteFixture(dir, "map.sdl", text, eol), CExportMapping::Image(), r);
        ASSERT_EQ(r.ok, TRUE);
        EXPECT_EQ(Lines(r.lines), (LineTable{{7.0f, {0, 0, 10, 0, 10, 10}},
                                             {8.0f, {0, 0, 4, 0, 4, 4, 0, 4, 0, 0}},
                                             {8.0f, {20, 20, 24, 20, 22, 24, 20, 20}},
                                             {10.0f, {1, 1, 2, 2}},
                                             {12.0f, {}}}));
        for (const CChain *c : r.lines)
            EXPECT_EQ(c->m_layer, 0);
        std::vector<std::vector<float>> points;
        for (const PtItem *p : r.points) {
            points.push_back({p->x, p->y, p->id});
            EXPECT_EQ(p->symbolSize, 4);
            EXPECT_EQ(p->color, static_cast<COLORREF>(0x0000FF));
        }
        EXPECT_EQ(points, (std::vector<std::vector<float>>{{5.5f, 6.5f, 9}, {7, 8, 11}}));
        std::vector<std::string> attributes;
        for (const AttribEntry *e : r.attributes)
            attributes.push_back(std::to_string(e->id) + "|" + e->name + "|" + e->text);
        EXPECT_EQ(attributes, (std::vector<std::string>{"7|Road|paved", "8|Lake|", "9|Well|", "10|Track|",
                                                        "11|Spring|cold", "12|Path|"}));
    }
}

TEST(SdlReader, MissingFile)
{
    RecordingUiServices rec;
    ScopedUi ui(rec);
    ReadResult r;
    ReadWith(SdlReader(), "/nonexistent/map.sdl", CExportMapping::Image(), r);
    EXPECT_EQ(r.ok, FALSE);
    EXPECT_EQ(rec.Messages(), std::vector<std::string>{"Can not open the file."});
}

TEST(GenReader, GdalGenerateFiles)
{
    // Third coordinates (2.5D files) are beyond the pair and ignored.
    struct Case {
        const char *file;
        LineTable expected;
    };
    const LineTable twoLines{{1.0f, {2, 49, 3, 50}}, {2.0f, {3, 50, 2, 49}}};
    const std::vector<float> square{2, 49, 2, 50, 3, 50, 3, 49, 2, 49};
    const Case cases[] = {
        {"lines.gen", twoLines},
        {"lines25d.gen", twoLines},
        {"polygons.gen", {{1.0f, square}, {2.0f, square}}},
        {"polygons25d.gen", {{1.0f, square}, {2.0f, square}}},
    };
    for (const Case &c : cases) {
        const std::string path = SharedDataFile(std::string("gdal-autotest/autotest/ogr/data/arcgen/") + c.file);
        if (path.empty() || !FileExists(path))
            GTEST_SKIP() << "the shared sample files are missing";
        ReadResult r;
        ReadWith(GenReader(), path, CExportMapping::Image(), r);
        EXPECT_EQ(r.ok, TRUE) << c.file;
        EXPECT_EQ(Lines(r.lines), c.expected) << c.file;
    }
}
