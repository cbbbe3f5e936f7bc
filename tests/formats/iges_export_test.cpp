// IGES export: a structural checker of the fixed-column sections, the
// example of two lines, long file names and long numbers, colour numbers,
// the coordinate choices and what a failure leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "app/VectorExportCommands.h"
#include "formats/ExportTestSupport.h"
#include "formats/FormatRegistry.h"
#include "formats/IgesFile.h"
#include "platform/UiServices.h"
#include "support/TestSupport.h"

namespace {

// What CheckIges read from one file. d counts directory records, two for each entity, so it is
// twice the size of parameters when the file is well formed. The strings in parameters have the
// padding removed, so tests can compare an entity's data without knowing where its records broke.
struct IgesCounts {
    long s = 0, g = 0, d = 0, p = 0;
    std::vector<std::string> parameters; // each entity's parameter data joined
};

// Columns count from 1, as in the IGES layout, hence the column - 1. A field that is not a number
// is reported with its whole record, but the check is non-fatal, so the caller goes on and can
// report later faults too.
long Field(const std::string &record, size_t column, size_t width)
{
    const std::string text = record.substr(column - 1, width);
    long value = 0;
    EXPECT_TRUE(ParseInt(text, &value)) << "'" << text << "' in " << record;
    return value;
}

// Checks what a reader relies on: 81-byte records ending in a line feed,
// the sections in order with their sequence numbers from 1, the counts of
// the terminate record, directory pairs of entity 106 form 12 with
// structure 0, and the pointers both ways between a directory entry and
// its parameter records (which keep the parameter columns 1 to 64).
IgesCounts CheckIges(const std::string &text)
{
    IgesCounts counts;
    // Empty text passes this test, but fails below where one S record is expected.
    EXPECT_EQ(text.size() % 81, 0u) << "not whole records";
    std::vector<std::string> records;
    // A partial record at the end is left out, so r[80] always exists.
    for (size_t at = 0; at + 81 <= text.size(); at += 81) {
        const std::string r = text.substr(at, 81);
        EXPECT_EQ(r[80], '\n') << "record " << records.size() + 1;
        EXPECT_EQ(r.substr(0, 80).find_first_of("\r\n"), std::string::npos) << r;
        records.push_back(r.substr(0, 80));
    }
    const std::string order = "SGDPT";
    size_t section = 0;
    std::map<char, long> seen;
    std::vector<std::string> d, p;
    for (const std::string &r : records) {
        // Column 73 holds the section letter, and columns 74 to 80 the number within that section.
        const char letter = r[72];
        const size_t index = order.find(letter);
        EXPECT_NE(index, std::string::npos) << r;
        // An unknown letter has no place in the order, so the walk ends here with the failure
        // recorded and all counts still zero.
        if (index == std::string::npos)
            return counts;
        // The same section may repeat and a section may be absent, as D and P are when no line has
        // vertices. Only a step back fails.
        EXPECT_GE(index, section) << "section out of order: " << r;
        section = index;
        // A letter seen for the first time starts from zero in the map, so the numbering is
        // expected to restart at 1 in each section.
        EXPECT_EQ(Field(r, 74, 7), ++seen[letter]) << r;
        if (letter == 'D')
            d.push_back(r);
        if (letter == 'P')
            p.push_back(r);
    }
    counts.s = seen['S'];
    counts.g = seen['G'];
    counts.d = seen['D'];
    counts.p = seen['P'];
    EXPECT_EQ(counts.s, 1);
    EXPECT_EQ(seen['T'], 1);
    // T comes last in the order, so the single T record is the last one. It holds four groups of
    // eight columns, a letter and a seven-digit count each, which puts the counts at columns 2,
    // 10, 18 and 26 and leaves columns 33 to 72 blank.
    if (seen['T'] == 1) {
        const std::string &t = records.back();
        EXPECT_EQ(t.substr(0, 1) + t.substr(8, 1) + t.substr(16, 1) + t.substr(24, 1), "SGDP") << t;
        EXPECT_EQ(Field(t, 2, 7), counts.s);
        EXPECT_EQ(Field(t, 10, 7), counts.g);
        EXPECT_EQ(Field(t, 18, 7), counts.d);
        EXPECT_EQ(Field(t, 26, 7), counts.p);
        EXPECT_EQ(t.substr(32, 40), std::string(40, ' '));
    }
    EXPECT_EQ(d.size() % 2, 0u);
    // The parameter record at which the next entity must begin. Entities have to follow one
    // another without a gap or an overlap.
    long next = 1;
    // Writing the bound as k + 1 < d.size() is right for an empty section and leaves out an
    // unpaired last record.
    for (size_t k = 0; k + 1 < d.size(); k += 2) {
        const std::string &a = d[k], &b = d[k + 1];
        EXPECT_EQ(Field(a, 1, 8), 106);
        EXPECT_EQ(Field(b, 1, 8), 106);
        EXPECT_EQ(Field(a, 17, 8), 0) << "structure";
        EXPECT_EQ(Field(b, 33, 8), 12) << "form";
        EXPECT_EQ(Field(b, 9, 8), 1) << "line weight";
        // The first record of the pair points at the parameter data and the second tells how many
        // records it takes. In the example of two lines the second entity has first 4 and count 4,
        // so next becomes 8 and the final check compares 7 with the P count.
        const long first = Field(a, 9, 8), count = Field(b, 25, 8);
        EXPECT_EQ(first, next) << "parameter records in directory order";
        EXPECT_GE(count, 1);
        std::string joined;
        // The bound on p.size() keeps a count that is too large from reading past the section. The
        // joined text then lacks its closing ";".
        for (long i = first; i < first + count && i <= static_cast<long>(p.size()); i++) {
            const std::string &pr = p[i - 1];
            // The back pointer names the first record of the pair by its sequence number: k = 2 is
            // the second entity, whose parameter records must carry 3.
            EXPECT_EQ(Field(pr, 66, 7), static_cast<long>(k + 1)) << "back pointer of " << pr;
            EXPECT_EQ(pr.substr(64, 1), " ") << "parameter columns overrun: " << pr;
            std::string data = pr.substr(0, 64);
            // For a record of blanks only, find_last_not_of gives npos, and npos + 1 is 0, so
            // everything is erased.
            data.erase(data.find_last_not_of(' ') + 1);
            joined += data;
        }
        EXPECT_EQ(joined.substr(0, 4), "106,");
        EXPECT_EQ(joined.back(), ';');
        counts.parameters.push_back(joined);
        next = first + count;
    }
    EXPECT_EQ(next - 1, counts.p) << "parameter records no entry points at";
    return counts;
}

// A fixed time, so that the global section can be compared byte for byte. The weekday is given by
// hand and must agree with the date if either is changed.
std::tm Moment()
{
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2; // March
    t.tm_mday = 7;
    t.tm_wday = 6; // Saturday
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 3;
    return t;
}

// Pads data to 72 columns and adds the tail, which must be eight characters (the letter and a
// right-aligned number) to give 81 bytes with the line feed. Data must fit in 72 columns, since
// resize would cut anything longer.
std::string Record(const std::string &data, const std::string &tail)
{
    std::string r = data;
    r.resize(72, ' ');
    return r + tail + "\n";
}

// Builds the text in memory with the fixed time. The name is only what the global section records;
// no file is written here.
std::string TextOf(const CChainList &lines, const CExportMapping &mapping, const std::string &name)
{
    std::string text;
    EXPECT_EQ(IgesFileText(lines, mapping, name, Moment(), &text), IgesTextStatus::Ready);
    return text;
}

} // namespace

TEST(IgesExport, TwoLinesOfThreeAndFourVertices)
{
    CChainList lines;
    // The argument 2 returns in the last number of the entity's first directory record and 5 as
    // the z of each vertex. Yellow becomes colour 5 in the second record, and the dark grey of the
    // next line becomes 1.
    AddLine(lines, 2, 5, {{1, 2}, {3.5f, 4.25f}, {10, 20}})->m_color = RGB(255, 255, 0);
    AddLine(lines, 0, -1.5f, {{0, 0}, {100, 0}, {100, 100}, {0, 100}})->m_color = RGB(40, 40, 40);
    AddLine(lines, 1, 9, {}); // no vertices: no entity
    const std::string text = TextOf(lines, CExportMapping::Image(), "plan.igs");

    // The global parameters break only after a delimiter.
    std::string expected = Record("IGES file created by Zel software.", "S      1");
    expected += Record(",,3HZEL,8Hplan.igs,7HZEL 5.5,", "G      1");
    // A string is preceded by its length: 52H covers the text from "ZEL" to "09:05:03". The commas
    // inside it are part of the string and delimit nothing.
    expected += Record("52HZEL 5.5 created Saturday, March 07, 2026 at 09:05:03,32,38,6,308,15,,", "G      2");
    expected += Record("1.0D0,2,2HMM,1,1.0D0,15H20260307.090503,.001D0,256.000D0,,,4,0;", "G      3");
    // Line weight 1 of the global section's one gradation.
    expected += Record("     106       1       0       1       2                        000000  ", "D      1");
    expected += Record("     106       1       5       3      12", "D      2");
    // The parameter pointer is 4 because the first line's three vertices took records 1 to 3.
    expected += Record("     106       4       0       1       0                        000000  ", "D      3");
    expected += Record("     106       1       1       4      12", "D      4");
    // The pointer ends at column 72, so the data is padded to 72 less the pointer's length.
    auto p = [](const std::string &data, const char *pointer) {
        std::string r = data;
        r.resize(72 - std::strlen(pointer), ' ');
        return r + pointer;
    };
    // Each vertex gets a record of its own, though two would fit. The first shares its record with
    // the entity header, whose 3 is the vertex count, and ";" in place of the last comma ends the
    // entity.
    expected += Record(p("106,2,3,1.000,2.000,5.000,", "1"), "P      1");
    expected += Record(p("3.500,4.250,5.000,", "1"), "P      2");
    expected += Record(p("10.000,20.000,5.000;", "1"), "P      3");
    expected += Record(p("106,2,4,0.000,0.000,-1.500,", "3"), "P      4");
    expected += Record(p("100.000,0.000,-1.500,", "3"), "P      5");
    expected += Record(p("100.000,100.000,-1.500,", "3"), "P      6");
    expected += Record(p("0.000,100.000,-1.500;", "3"), "P      7");
    expected += Record("S      1G      3D      4P      7", "T      1");
    EXPECT_EQ(text, expected);

    const IgesCounts counts = CheckIges(text);
    EXPECT_EQ(counts.d, 4);
    EXPECT_EQ(counts.p, 7);
}

TEST(IgesExport, EdgeFilesPassTheChecker)
{
    // Only lines without vertices: S, G and T alone.
    CChainList empty;
    AddLine(empty, 0, 1, {});
    IgesCounts counts = CheckIges(TextOf(empty, CExportMapping::Image(), "e.igs"));
    EXPECT_EQ(counts.d, 0);
    EXPECT_EQ(counts.p, 0);
    EXPECT_EQ(counts.g, 3);

    // One vertex: one record ending with ";".
    CChainList one;
    AddLine(one, 0, 2, {{7, 8}});
    counts = CheckIges(TextOf(one, CExportMapping::Image(), "o.igs"));
    ASSERT_EQ(counts.parameters.size(), 1u);
    EXPECT_EQ(counts.parameters[0], "106,2,1,7.000,8.000,2.000;");

    // A long file name gives more global records, and the T record counts them.
    counts = CheckIges(TextOf(one, CExportMapping::Image(), std::string(300, 'n') + ".iges"));
    EXPECT_EQ(counts.g, 7);

    // Numbers too long for one record per vertex go on over the next
    // records; no number is cut and the directory counts every record.
    CChainList wide;
    AddLine(wide, 0, 3.0e20f, {{1, 2}, {3, 4}});
    // At this scale x = 3 is written with 26 digits and three decimals, 30 characters. With a y as
    // long and a z of 25 characters, a vertex needs more than the 64 parameter columns.
    counts = CheckIges(TextOf(wide, CExportMapping::Scaled(1.0e25f, 1.0e25f, 0, 0), "w.igs"));
    ASSERT_EQ(counts.parameters.size(), 1u);
    EXPECT_GT(counts.p, 2);
    const std::string &joined = counts.parameters[0];
    // Three commas follow the entity header and five separate the six coordinates. A record break
    // must add none.
    EXPECT_EQ(std::count(joined.begin(), joined.end(), ','), 3 + 5);
    // The expected digits are formatted from the float itself, because 3.0e25f is not exactly 3
    // followed by zeros.
    EXPECT_NE(joined.find(FormatC("%.3f,", 3.0e25f)), std::string::npos) << joined;
}

TEST(IgesExport, ColourNumbers)
{
    // The cases put the threshold of a channel between 49 and 50: (49, 255, 49) is still plain
    // green, 3, while (50, 50, 50) has all three channels on and gives 8.
    const std::pair<COLORREF, int> cases[] = {
        {RGB(0, 0, 0), 1},       {RGB(40, 40, 40), 1},    {RGB(255, 0, 0), 2},     {RGB(0, 50, 0), 3},
        {RGB(0, 0, 200), 4},     {RGB(255, 255, 0), 5},   {RGB(255, 0, 255), 6},   {RGB(0, 255, 255), 7},
        {RGB(50, 50, 50), 8},    {RGB(49, 255, 49), 3},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IgesColorNumber(c.first), c.second) << std::hex << c.first;
}

namespace {

class IgesPrompt : public ScriptedExportPrompt {
public:
    int method = kIgesDontApply;
    IgesPrompt()
    {
        // The handler reads method when it is called, so a test can change it between exports. It
        // holds this, so the prompt must stay alive and in place while it is in use.
        Register<CIgesExportOptions>([this](CIgesExportOptions &o, CRasterImage *) {
            o.method = method;
            return true;
        });
    }
};

void MakeIgesDocument(CZelDoc &doc)
{
    // The line runs from row 0 to row 499, the first and last of the sheet, so a vertical flip
    // just exchanges its two y values. The point added below must not become an entity: the tests
    // expect one.
    RECT ws{0, 0, 999, 499};
    ASSERT_TRUE(doc.SetWorkspaceRect(&ws));
    AddLine(*doc.Vectors().EditLines(), 0, 4, {{10, 0}, {20, 499}});
    doc.Vectors().EditPoints()->AddPoint(3, 4, 7.0f, 3, RGB(0, 0, 255));
}

} // namespace

TEST(IgesExport, ThroughTheExportCommand)
{
    TempDir dir;
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    MakeIgesDocument(doc);
    doc.Raster().EditImage()->xResolution = doc.Raster().EditImage()->yResolution = 10.0f;
    // Control points of a shift by (100, 200).
    AddControlPoint(doc, 0, 0, 100, 200);
    AddControlPoint(doc, 10, 0, 110, 200);
    AddControlPoint(doc, 0, 10, 100, 210);
    EXPECT_EQ(VectorFormats().WriterForPath("x.IGES"), &IgesWriter());

    // For the vertex (10, 0), the flip gives y = 499 - 0. Paper space flips too and divides by the
    // resolution of 10, giving 1.000 and 49.900. The control points shift it to (110, 200) without
    // a flip.
    struct Case {
        int method;
        const char *parameters;
    } cases[] = {
        {kIgesDontApply, "106,2,2,10.000,0.000,4.000,20.000,499.000,4.000;"},
        {kIgesFlipVertical, "106,2,2,10.000,499.000,4.000,20.000,0.000,4.000;"},
        {kIgesPaperSpace, "106,2,2,1.000,49.900,4.000,2.000,0.000,4.000;"},
        {kIgesBiLinear, "106,2,2,110.000,200.000,4.000,120.000,699.000,4.000;"},
    };
    for (const Case &c : cases) {
        IgesPrompt prompt;
        prompt.method = c.method;
        ScopedPrompts<CExportOptionsPrompt> scoped(prompt);
        const std::string path = dir.File("out.igs");
        ASSERT_TRUE(doc.ExportVector(path.c_str(), VectorExportCodeFromPath(path))) << c.method;
        const std::string text = ReadFileBytes(path);
        const IgesCounts counts = CheckIges(text);
        ASSERT_EQ(counts.parameters.size(), 1u);
        EXPECT_EQ(counts.parameters[0], c.parameters) << c.method;
        // The file records the bare name, seven characters, without the folder it was saved in.
        EXPECT_NE(text.find("7Hout.igs,"), std::string::npos);
    }
    EXPECT_EQ(doc.Settings().mappingMethod, -1) << "the IGES export remembers no method";
    EXPECT_TRUE(ui.Messages().empty()) << testing::PrintToString(ui.Messages());
}

TEST(IgesExport, FailuresLeaveNoFile)
{
    TempDir dir;
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    // This document has neither control points nor a world file, which is what makes the bilinear
    // and TFW methods fail below.
    MakeIgesDocument(doc);
    IgesPrompt prompt;
    ScopedPrompts<CExportOptionsPrompt> scoped(prompt);

    // The fit fails before the file is created.
    prompt.method = kIgesBiLinear;
    const std::string path = dir.File("fit.igs");
    EXPECT_FALSE(doc.ExportVector(path.c_str(), kExportIges));
    EXPECT_FALSE(FileExists(path));
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Bad control points for mapping, please reselect."});

    prompt.method = kIgesUseTfw;
    // Messages accumulate, and each step compares the whole list, so the earlier ones are cleared
    // first.
    ui.events.clear();
    EXPECT_FALSE(doc.ExportVector(path.c_str(), kExportIges));
    EXPECT_FALSE(FileExists(path));
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Cannot apply TFW data. File not saved."});

    // A folder that does not exist: the export command says it once, with
    // the file and the system's reason, which the writer leaves to it.
    prompt.method = kIgesDontApply;
    ui.events.clear();
    ui.fileNames.push_back(dir.File("none/x.igs"));
    EXPECT_FALSE(RunExportVectorCommand(doc));
    EXPECT_EQ(ui.Messages(),
              std::vector<std::string>{"Error saving vector file.\n" + dir.File("none/x.igs") + ": No such file or directory."});

    // An earlier file stays whole when a later export fails.
    ASSERT_TRUE(doc.ExportVector(path.c_str(), kExportIges));
    const std::string before = ReadFileBytes(path);
    prompt.method = kIgesBiLinear;
    EXPECT_FALSE(doc.ExportVector(path.c_str(), kExportIges));
    EXPECT_EQ(ReadFileBytes(path), before);
}

TEST(IgesExport, OptionsOfferWhatTheDocumentHas)
{
    CExportFacts facts;
    CIgesExportOptions none(&facts);
    EXPECT_EQ(none.method, kIgesDontApply);
    // With empty facts and a resolution of 0, only the choices that need nothing from the document
    // remain.
    for (int v : {kIgesBiLinear, kIgesTriangulation, kIgesUseTfw, kIgesPaperSpace})
        EXPECT_FALSE(none.IsMethodEnabled(v, 0.0f)) << v;
    EXPECT_TRUE(none.IsMethodEnabled(kIgesFlipVertical, 0.0f));
    // Three control points are enough for both the bilinear and the triangulation method. Paper
    // space depends on the resolution passed in, 300 below.
    facts.controlPointCount = 3;
    facts.worldTransform = true;
    CIgesExportOptions all(&facts);
    for (int v : {kIgesDontApply, kIgesBiLinear, kIgesTriangulation, kIgesUseTfw, kIgesPaperSpace, kIgesFlipVertical})
        EXPECT_TRUE(all.IsMethodEnabled(v, 300.0f)) << v;
    // 6 is none of the methods tested above, and is refused even when the document has everything.
    EXPECT_FALSE(all.IsMethodEnabled(6, 300.0f));
}
