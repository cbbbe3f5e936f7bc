// SDL export: the stored examples, the file read back record by record
// against the document, the mapping methods against hand-computed
// coordinates, the attribute file, the options and what a failure leaves.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <regex>

#include "formats/ExportTestSupport.h"
#include "formats/FormatRegistry.h"
#include "platform/UiServices.h"
#include "support/TestSupport.h"
#include "vector/AttribList.h"

namespace {

// One record of an SDL file as its reading rules take it.
struct SdlRecord {
    char kind = 0;
    std::vector<std::string> quoted; // name, ID and, when present, the text
    int count = -1;
    std::vector<std::pair<double, double>> coordinates;
};

// Reads an SDL file the way its reader does, strictly: lines end in CR LF;
// comment lines begin with ";"; a header is a type letter followed by two
// or three quoted fields and the count; then exactly the count of
// coordinate lines ("x,y"; one for a point record); empty lines only
// between records. A line that fits nowhere fails the test.
std::vector<SdlRecord> ParseSdl(const std::string &text, int *comments = nullptr)
{
    static const std::regex header(R"re(^([LPM]), "([^"\r\n]*)", "(-?[0-9]+)"(?:, "([^"\r\n]*)")?, ([0-9]+)$)re");
    static const std::regex pair(R"(^(-?[0-9]+(?:\.[0-9]+)?),(-?[0-9]+(?:\.[0-9]+)?)$)");
    std::vector<SdlRecord> records;
    if (comments)
        *comments = 0;
    size_t expected = 0; // coordinate lines still owed by the last header
    for (const std::string &line : CrLfLines(text)) {
        EXPECT_EQ(line.find('\r'), std::string::npos) << "a carriage return inside a line";
        std::smatch m;
        if (expected > 0) {
            if (!std::regex_match(line, m, pair)) {
                ADD_FAILURE() << "not a coordinate line: " << line;
                return records;
            }
            records.back().coordinates.emplace_back(std::stod(m[1]), std::stod(m[2]));
            expected--;
        } else if (!line.empty() && line[0] == ';') {
            EXPECT_TRUE(records.empty()) << "a comment after the records";
            if (comments)
                ++*comments;
        } else if (line.empty()) {
            EXPECT_FALSE(records.empty()) << "an empty line before the records";
        } else if (std::regex_match(line, m, header)) {
            SdlRecord r;
            r.kind = std::string(m[1])[0];
            r.quoted = {m[2], m[3]};
            if (m[4].matched)
                r.quoted.push_back(m[4]);
            r.count = std::stoi(m[5]);
            expected = r.kind == 'M' ? 1 : static_cast<size_t>(r.count);
            records.push_back(r);
        } else {
            ADD_FAILURE() << "neither header nor comment: " << line;
            return records;
        }
    }
    EXPECT_EQ(expected, 0u) << "the last record lacks coordinate lines";
    return records;
}

std::string WriteFile(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Entries: 5 twice (the first names), 7 with a lone carriage return in its
// name and text.
std::string WriteExampleAttributes(const TempDir &dir)
{
    return WriteFile(dir.File("names.sda"), std::string(kSdaSignature) +
                                                "\r\n5\r\nPond\r\nfresh water\r\n5\r\nLake\r\nsecond entry\r\n"
                                                "7\r\nMain\rroad\r\ntwo\rlanes\r\nEND\r\n");
}

// Workspace (0, 0, 100, 100). Lines: ID 12.6 open with 4 vertices, ID 5
// closed with 5, ID 7 open, ID 3 without vertices, ID -2.5 closed with 3.
// Points (10.7, 20.2) ID 5 and (3, 4) ID 9.75; one note with a line break.
void MakeSdlExampleDocument(CZelDoc &doc)
{
    RECT ws{0, 0, 100, 100};
    ASSERT_TRUE(doc.SetWorkspaceRect(&ws));
    AddLine(*doc.Vectors().EditLines(), 0, 12.6f, {{10, 20}, {30.5f, 7.25f}, {40, 40}, {10, 60}});
    AddLine(*doc.Vectors().EditLines(), 0, 5, {{50, 50}, {60, 50}, {60, 60}, {50, 60}, {50, 50}});
    AddLine(*doc.Vectors().EditLines(), 1, 7, {{1, 2}, {3.125f, 4}});
    AddLine(*doc.Vectors().EditLines(), 0, 3, {});
    AddLine(*doc.Vectors().EditLines(), 0, -2.5f, {{70, 70}, {80, 75}, {70, 70}});
    doc.Vectors().EditPoints()->AddPoint(10.7f, 20.2f, 5, 3, RGB(0, 0, 255));
    doc.Vectors().EditPoints()->AddPoint(3, 4, 9.75f, 3, RGB(0, 0, 255));
    doc.Vectors().EditNotes()->AddNote(RECT{12, 34, 50, 60}, "Bridge\r\nnorth");
}

CSdlExportOptions SdlOptions(int method, const std::string &attributes = "")
{
    CSdlExportOptions o(nullptr);
    o.lines = o.points = o.text = TRUE;
    o.method = method;
    o.attributePath = attributes;
    o.mergeAttributes = attributes.empty() ? FALSE : TRUE;
    return o;
}

// The message boxes shown, with their icons.
std::vector<RecordingUiServices::Event> Shown(const RecordingUiServices &rec)
{
    std::vector<RecordingUiServices::Event> out;
    for (const RecordingUiServices::Event &e : rec.events)
        if (e.kind == "message")
            out.push_back(e);
    return out;
}

CChain *LineAt(CZelDoc &doc, int index)
{
    return *std::next(doc.Vectors().Lines().begin(), index);
}

int CountFilesIn(const std::string &folder)
{
    int n = 0;
    if (DIR *d = opendir(folder.c_str())) {
        while (const dirent *e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

} // namespace

TEST(SdlExport, StoredExamples)
{
    TempDir dir;
    CZelDoc doc;
    MakeSdlExampleDocument(doc);
    const std::string sda = WriteExampleAttributes(dir);
    ASSERT_EQ(doc.ExportVector(dir.File("plain.sdl").c_str(), kExportSdl, CVectorExport::Given(SdlOptions(0, sda))),
              TRUE);
    ExpectMatchesGolden(dir.File("plain.sdl"), "sdl_plain.sdl");

    AddAffineCornerPoints(doc);
    ASSERT_EQ(doc.ExportVector(dir.File("tri.sdl").c_str(), kExportSdl, CVectorExport::Given(SdlOptions(2))), TRUE);
    ExpectMatchesGolden(dir.File("tri.sdl"), "sdl_triangulated.sdl");

    CZelDoc empty;
    ASSERT_EQ(empty.ExportVector(dir.File("empty.sdl").c_str(), kExportSdl, CVectorExport::Given(SdlOptions(0))), TRUE);
    int comments = 0;
    EXPECT_TRUE(ParseSdl(ReadFileBytes(dir.File("empty.sdl")), &comments).empty());
    EXPECT_EQ(comments, 2);
}

// What a reader of the file gets back is the document: every line, point
// and note as one record in list order, with its kind, name, ID, text and
// coordinates.
TEST(SdlExport, ReadsBackAsTheDocument)
{
    TempDir dir;
    CZelDoc doc;
    MakeSdlExampleDocument(doc);
    const std::string path = dir.File("back.sdl");
    ASSERT_EQ(
        doc.ExportVector(path.c_str(), kExportSdl, CVectorExport::Given(SdlOptions(0, WriteExampleAttributes(dir)))),
        TRUE);
    const std::vector<SdlRecord> records = ParseSdl(ReadFileBytes(path));
    ASSERT_EQ(records.size(), 5u + 2u + 1u);

    struct Expected {
        char kind;
        std::vector<std::string> quoted;
    };
    const Expected expected[] = {
        {'L', {"Polyline 12", "12"}},         {'P', {"Pond", "5", "fresh water"}}, // the first entry of ID 5
        {'L', {"Main road", "7", "two lanes"}}, {'L', {"Polyline 3", "3"}},
        {'P', {"Polygon -2", "-2"}},          {'M', {"Pond", "5", "fresh water"}},
        {'M', {"Point 9", "9"}},              {'M', {"Bridge  north", "0000"}},
    };
    for (size_t i = 0; i < records.size(); i++) {
        EXPECT_EQ(records[i].kind, expected[i].kind) << i;
        EXPECT_EQ(records[i].quoted, expected[i].quoted) << i;
    }
    size_t i = 0;
    for (const CChain *c : doc.Vectors().Lines()) {
        const SdlRecord &r = records[i++];
        ASSERT_EQ(r.count, c->GetCount()) << i;
        ASSERT_EQ(r.coordinates.size(), static_cast<size_t>(c->GetCount()));
        for (int k = 0; k < c->GetCount(); k++)
            EXPECT_EQ(r.coordinates[k], std::make_pair(double(c->GetPoint(k).x), double(c->GetPoint(k).y))) << i;
    }
    // Points and notes in whole pixels: (10.7, 20.2) as 10,20; the note's top-left corner.
    EXPECT_EQ(records[5].coordinates, (std::vector<std::pair<double, double>>{{10, 20}}));
    EXPECT_EQ(records[6].coordinates, (std::vector<std::pair<double, double>>{{3, 4}}));
    EXPECT_EQ(records[7].coordinates, (std::vector<std::pair<double, double>>{{12, 34}}));
    for (size_t k = 5; k < 8; k++)
        EXPECT_EQ(records[k].count, 1);

    // The same line with its last vertex moved is a line record.
    LineAt(doc, 1)->SetPointAt(4, 50, 51);
    ASSERT_EQ(doc.ExportVector(path.c_str(), kExportSdl, CVectorExport::Given(SdlOptions(0))), TRUE);
    EXPECT_EQ(ParseSdl(ReadFileBytes(path))[1].quoted, (std::vector<std::string>{"Polyline 5", "5"}));
    EXPECT_EQ(ParseSdl(ReadFileBytes(path))[1].kind, 'L');
}

TEST(SdlExport, MappingMethodsGiveHandComputedCoordinates)
{
    struct Case {
        const char *name;
        int method;
        void (*setup)(CZelDoc &);
        const char *file; // after the comment lines
        int stored;
    };
    const Case cases[] = {
        {"don't apply", 0, nullptr,
         "L, \"Polyline 7\", \"7\", 2\r\n10.000000,20.000000\r\n30.500000,7.250000\r\n"
         "M, \"Point 4\", \"4\", 1\r\n10,20\r\nM, \"t\", \"0000\", 1\r\n12,34\r\n",
         -1},
        // X = 2x + 0.5y + 0.01xy + 100, Y = -x + 3y + 0.02xy + 200
        {"bilinear", 1,
         [](CZelDoc &d) {
             const double pts[5][2] = {{0, 0}, {100, 0}, {0, 100}, {100, 100}, {50, 30}};
             for (const auto &p : pts)
                 AddControlPoint(d, p[0], p[1], 2 * p[0] + 0.5 * p[1] + 0.01 * p[0] * p[1] + 100,
                                 -p[0] + 3 * p[1] + 0.02 * p[0] * p[1] + 200);
         },
         "L, \"Polyline 7\", \"7\", 2\r\n132.000000,254.000000\r\n166.836250,195.672500\r\n"
         "M, \"Point 4\", \"4\", 1\r\n133.251250,254.502500\r\nM, \"t\", \"0000\", 1\r\n145.080000,298.160000\r\n",
         0},
        // X = 2x + 100, Y = 0.25x - 1.5y + 500 in every triangle
        {"triangulation", 2, AddAffineCornerPoints,
         "L, \"Polyline 7\", \"7\", 2\r\n120.000000,472.500000\r\n161.000000,496.750000\r\n"
         "M, \"Point 4\", \"4\", 1\r\n121.000000,472.250000\r\nM, \"t\", \"0000\", 1\r\n124.000000,452.000000\r\n",
         1},
        // 0.5x + 0.1y + 1000, 0.2x - 0.5y + 2000
        {"world file", 3, [](CZelDoc &d) { d.Georef().EditWorldFile()->Set(0.5, 0.1, 1000, 0.2, -0.5, 2000); },
         "L, \"Polyline 7\", \"7\", 2\r\n1007.000000,1992.000000\r\n1015.975000,2002.475000\r\n"
         "M, \"Point 4\", \"4\", 1\r\n1007.275000,1991.975000\r\nM, \"t\", \"0000\", 1\r\n1009.400000,1985.400000\r\n",
         2},
    };
    for (const Case &c : cases) {
        TempDir dir;
        CZelDoc doc;
        RECT ws{0, 0, 100, 100};
        ASSERT_TRUE(doc.SetWorkspaceRect(&ws));
        AddLine(*doc.Vectors().EditLines(), 0, 7, {{10, 20}, {30.5f, 7.25f}});
        doc.Vectors().EditPoints()->AddPoint(10.5f, 20.25f, 4, 3, RGB(0, 0, 255));
        doc.Vectors().EditNotes()->AddNote(RECT{12, 34, 50, 60}, "t");
        if (c.setup)
            c.setup(doc);
        const std::string path = dir.File("m.sdl");
        ASSERT_EQ(doc.ExportVector(path.c_str(), kExportSdl, CVectorExport::Given(SdlOptions(c.method))), TRUE)
            << c.name;
        const std::string text = ReadFileBytes(path);
        const size_t body = text.find("L, ");
        ASSERT_NE(body, std::string::npos) << c.name;
        EXPECT_EQ(text.substr(body), c.file) << c.name;
        EXPECT_EQ(doc.Settings().mappingMethod, c.stored) << c.name;
        // The export names no file of the document's.
        EXPECT_EQ(doc.Settings().vectorPath, "") << c.name;
    }
}

TEST(SdlExport, TriangulatedRecordsAreSeparatedByEmptyLines)
{
    TempDir dir;
    CZelDoc doc;
    RECT ws{0, 0, 100, 100};
    ASSERT_TRUE(doc.SetWorkspaceRect(&ws));
    AddAffineCornerPoints(doc);
    for (int i = 0; i < 3; i++)
        AddLine(*doc.Vectors().EditLines(), 0, static_cast<float>(i), {{10, 10}, {20, 20}});
    doc.Vectors().EditPoints()->AddPoint(5, 5, 1, 3, RGB(0, 0, 255));
    doc.Vectors().EditPoints()->AddPoint(6, 6, 2, 3, RGB(0, 0, 255));
    const std::string path = dir.File("t.sdl");
    ASSERT_EQ(doc.ExportVector(path.c_str(), kExportSdl, CVectorExport::Given(SdlOptions(2))), TRUE);
    const std::vector<std::string> lines = CrLfLines(ReadFileBytes(path));
    // 2 comments, 3 line records of 3 lines with 2 empty lines between, 2 point records.
    ASSERT_EQ(lines.size(), 2u + 9u + 2u + 4u);
    std::vector<size_t> empty;
    for (size_t i = 0; i < lines.size(); i++)
        if (lines[i].empty())
            empty.push_back(i);
    EXPECT_EQ(empty, (std::vector<size_t>{5, 9}));
    EXPECT_EQ(ParseSdl(ReadFileBytes(path)).size(), 5u);
}

TEST(SdlExport, AttributeFile)
{
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi ui(rec);
    CZelDoc doc;
    MakeSdlExampleDocument(doc);
    const std::string path = dir.File("a.sdl");
    const std::string sda = WriteExampleAttributes(dir);

    // Merging off: generic names although a path is given.
    CSdlExportOptions off = SdlOptions(0, sda);
    off.mergeAttributes = FALSE;
    ASSERT_EQ(doc.ExportVector(path.c_str(), kExportSdl, CVectorExport::Given(off)), TRUE);
    EXPECT_EQ(ParseSdl(ReadFileBytes(path))[1].quoted, (std::vector<std::string>{"Polygon 5", "5"}));

    // A file without the signature: its reader says so, the export goes on
    // with generic names.
    const std::string wrong = WriteFile(dir.File("wrong.sda"), "5\r\nPond\r\nwater\r\nEND\r\n");
    ASSERT_EQ(doc.ExportVector(path.c_str(), kExportSdl, CVectorExport::Given(SdlOptions(0, wrong))), TRUE);
    EXPECT_EQ(rec.Messages(), std::vector<std::string>{"Invalid file format."});
    EXPECT_EQ(ParseSdl(ReadFileBytes(path))[1].quoted, (std::vector<std::string>{"Polygon 5", "5"}));

    // A missing file and an entry cut short: the entries read so far name.
    rec.events.clear();
    ASSERT_EQ(doc.ExportVector(path.c_str(), kExportSdl, CVectorExport::Given(SdlOptions(0, dir.File("none.sda")))),
              TRUE);
    EXPECT_EQ(ParseSdl(ReadFileBytes(path))[1].quoted, (std::vector<std::string>{"Polygon 5", "5"}));
    const std::string cut =
        WriteFile(dir.File("cut.sda"), std::string(kSdaSignature) + "\r\n5\r\nPond\r\nwater\r\n7\r\nRoad\r\n");
    ASSERT_EQ(doc.ExportVector(path.c_str(), kExportSdl, CVectorExport::Given(SdlOptions(0, cut))), TRUE);
    const std::vector<SdlRecord> records = ParseSdl(ReadFileBytes(path));
    EXPECT_EQ(records[1].quoted, (std::vector<std::string>{"Pond", "5", "water"}));
    EXPECT_EQ(records[2].quoted, (std::vector<std::string>{"Polyline 7", "7"}));
    EXPECT_TRUE(rec.Messages().empty());
}

TEST(SdlExport, OptionsInitialValuesAndEnableRules)
{
    struct Case {
        int controlPoints;
        bool world;
        int stored;
        int method;
    };
    // Bi-Linear, else the world file; a remembered method wins over both.
    const Case cases[] = {
        {0, false, -1, 0}, {2, false, -1, 0}, {3, false, -1, 1}, {0, true, -1, 3},
        {5, true, -1, 1},  {5, true, 1, 2},   {0, false, 0, 1},  {0, false, 3, 4},
    };
    for (const Case &c : cases) {
        CExportFacts facts;
        facts.controlPointCount = c.controlPoints;
        facts.worldTransform = c.world;
        facts.storedMappingMethod = c.stored;
        const CSdlExportOptions o = std::any_cast<CSdlExportOptions>(SdlWriter().InitialOptions(facts));
        EXPECT_EQ(o.method, c.method) << c.controlPoints << " " << c.world << " " << c.stored;
        EXPECT_TRUE(o.IsMethodEnabled(0));
        EXPECT_EQ(o.IsMethodEnabled(1), c.controlPoints > 2);
        EXPECT_EQ(o.IsMethodEnabled(2), c.controlPoints > 2);
        EXPECT_EQ(o.IsMethodEnabled(3), c.world);
        EXPECT_FALSE(o.IsMethodEnabled(4));
    }

    // The layers are on and enabled when the document has them.
    CExportFacts facts;
    facts.hasLines = true;
    facts.hasNotes = true;
    CSdlExportOptions o(&facts);
    EXPECT_EQ(o.lines, TRUE);
    EXPECT_EQ(o.points, FALSE);
    EXPECT_EQ(o.text, TRUE);
    EXPECT_TRUE(o.IsLinesEnabled());
    EXPECT_FALSE(o.IsPointsEnabled());
    EXPECT_TRUE(o.IsTextEnabled());
    // Without an attribute file path the merge box starts off and disabled.
    EXPECT_EQ(o.mergeAttributes, FALSE);
    EXPECT_FALSE(o.IsMergeEnabled());
    EXPECT_EQ(o.MergedAttributePath(), "");
    // Finding a file enables the box and keeps its state.
    o.SetAttributePath("/d/names.sda");
    EXPECT_TRUE(o.IsMergeEnabled());
    EXPECT_EQ(o.mergeAttributes, FALSE);
    EXPECT_EQ(o.MergedAttributePath(), "");
    o.mergeAttributes = TRUE;
    EXPECT_EQ(o.MergedAttributePath(), "/d/names.sda");
    // The document's path starts the box on.
    facts.attributePath = "/d/names.sda";
    EXPECT_EQ(CSdlExportOptions(&facts).mergeAttributes, TRUE);
    EXPECT_EQ(CSdlExportOptions(&facts).attributePath, "/d/names.sda");
}

// Export Vector with a ".sdl" name: the dialog over the document's values,
// cancel writes nothing, without a prompt the initial values are written.
TEST(SdlExport, ExportVectorOffersIt)
{
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi ui(rec);
    CZelDoc doc;
    MakeSdlExampleDocument(doc);
    doc.Settings().attributePath = WriteExampleAttributes(dir);
    const std::string path = dir.File("MAP.SDL");
    ASSERT_EQ(VectorExportCodeFromPath(path), kExportSdl);

    ScriptedExportPrompt prompt;
    {
        ScopedPrompts<CExportOptionsPrompt> scope(prompt);
        prompt.sdl = [&](CSdlExportOptions &o) {
            EXPECT_EQ(o.lines, TRUE);
            EXPECT_EQ(o.mergeAttributes, TRUE);
            EXPECT_EQ(o.attributePath, doc.Settings().attributePath);
            return false;
        };
        EXPECT_EQ(doc.ExportVector(path.c_str(), kExportSdl), TRUE);
        EXPECT_EQ(prompt.calls, 1);
        EXPECT_FALSE(FileExists(path));
        // The points only, through the world file: the method is remembered.
        doc.Georef().EditWorldFile()->Set(1, 0, 100, 0, 1, 200);
        prompt.sdl = [](CSdlExportOptions &o) {
            EXPECT_EQ(o.method, 3);
            o.lines = o.text = FALSE;
            return true;
        };
        EXPECT_EQ(doc.ExportVector(path.c_str(), kExportSdl), TRUE);
        EXPECT_EQ(doc.Settings().mappingMethod, 2);
        const std::vector<SdlRecord> records = ParseSdl(ReadFileBytes(path));
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].quoted, (std::vector<std::string>{"Pond", "5", "fresh water"}));
        // 20.2 held as a float: 20.2000008
        EXPECT_EQ(records[0].coordinates[0], std::make_pair(110.7, 220.200001));
    }
    // No prompt: the initial values; the remembered world file method.
    ASSERT_EQ(doc.ExportVector(path.c_str(), kExportSdl), TRUE);
    EXPECT_EQ(ParseSdl(ReadFileBytes(path)).size(), 8u);
    EXPECT_TRUE(rec.Messages().empty());

    // A remembered Vertical Flip selects no button: image pixels, remembered still.
    doc.Settings().mappingMethod = 3;
    ASSERT_EQ(doc.ExportVector(path.c_str(), kExportSdl), TRUE);
    EXPECT_EQ(ParseSdl(ReadFileBytes(path))[0].coordinates[0], std::make_pair(10.0, 20.0));
    EXPECT_EQ(doc.Settings().mappingMethod, 3);
}

TEST(SdlExport, FailuresLeaveThePreviousFile)
{
    struct Case {
        const char *name;
        int method;
        void (*setup)(CZelDoc &);
        const char *message;
        MsgIcon icon;
    };
    const Case cases[] = {
        {"collinear control points", 1,
         [](CZelDoc &d) {
             for (int i = 0; i < 3; i++)
                 AddControlPoint(d, i * 10, 0, i, 0);
         },
         "Bad control points for mapping, please reselect.", MsgIcon::Question},
        {"too few for triangles", 2, [](CZelDoc &d) { AddControlPoint(d, 0, 0, 0, 0); },
         "Bad control points. Reselect and then export.", MsgIcon::Error},
        {"no world file", 3, nullptr, "Cannot use TFW data. SDL file not saved.", MsgIcon::Question},
        // A vertex far outside every triangle cannot be mapped: the file is
        // not written with a stale value.
        {"vertex beyond the triangles", 2,
         [](CZelDoc &d) {
             AddAffineCornerPoints(d);
             LineAt(d, 2)->AddPoint(50000, 50000);
         },
         "Bad control points for mapping, please reselect.", MsgIcon::Question},
    };
    for (const Case &c : cases) {
        TempDir dir;
        RecordingUiServices rec;
        ScopedUi ui(rec);
        CZelDoc doc;
        MakeSdlExampleDocument(doc);
        if (c.setup)
            c.setup(doc);
        const std::string path = WriteFile(dir.File("old.sdl"), "previous");
        EXPECT_EQ(doc.ExportVector(path.c_str(), kExportSdl, CVectorExport::Given(SdlOptions(c.method))), FALSE)
            << c.name;
        const std::vector<RecordingUiServices::Event> shown = Shown(rec);
        ASSERT_EQ(shown.size(), 1u) << c.name;
        EXPECT_EQ(shown[0].text, c.message) << c.name;
        EXPECT_EQ(shown[0].icon, c.icon) << c.name;
        EXPECT_EQ(ReadFileBytes(path), "previous") << c.name;
        EXPECT_EQ(CountFilesIn(dir.Path()), 1) << c.name;
    }

    // A failed fit before any file exists leaves none.
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi ui(rec);
    CZelDoc doc;
    MakeSdlExampleDocument(doc);
    EXPECT_EQ(doc.ExportVector(dir.File("new.sdl").c_str(), kExportSdl, CVectorExport::Given(SdlOptions(3))), FALSE);
    EXPECT_EQ(CountFilesIn(dir.Path()), 0);
    rec.events.clear();
    EXPECT_EQ(doc.ExportVector("/nonexistent-folder/x.sdl", kExportSdl, CVectorExport::Given(SdlOptions(0))), FALSE);
    ASSERT_EQ(Shown(rec).size(), 1u);
    EXPECT_EQ(Shown(rec)[0].text, "Can not write the file.\n/nonexistent-folder/x.sdl: No such file or directory.");
    EXPECT_EQ(Shown(rec)[0].icon, MsgIcon::Error);

    // The file is the whole set: a read-only one is not replaced.
    const std::string readOnly = WriteFile(dir.File("kept.sdl"), "previous");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    rec.events.clear();
    EXPECT_EQ(doc.ExportVector(readOnly.c_str(), kExportSdl, CVectorExport::Given(SdlOptions(0))), FALSE);
    ASSERT_EQ(Shown(rec).size(), 1u);
    EXPECT_EQ(Shown(rec)[0].text, "Can not write the file.\n" + readOnly + ": Permission denied.");
    EXPECT_EQ(ReadFileBytes(readOnly), "previous");
    EXPECT_EQ(CountFilesIn(dir.Path()), 1);
}

TEST(SdlExport, LayersAskedForAndProgress)
{
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi ui(rec);
    CZelDoc doc;
    for (int i = 0; i < 45; i++)
        AddLine(*doc.Vectors().EditLines(), 0, static_cast<float>(i), {{static_cast<float>(i), 1}, {2, 2}});
    doc.Vectors().EditPoints()->AddPoint(3, 4, 1, 3, RGB(0, 0, 255));
    doc.Vectors().EditNotes()->AddNote(RECT{1, 2, 3, 4}, "n");
    const std::string path = dir.File("p.sdl");
    ASSERT_EQ(doc.ExportVector(path.c_str(), kExportSdl, CVectorExport::Given(SdlOptions(0))), TRUE);
    EXPECT_EQ(rec.progressUpper, 2);
    EXPECT_EQ(ParseSdl(ReadFileBytes(path)).size(), 47u);

    const struct {
        BOOL lines, points, text;
        std::string kinds;
    } cases[] = {{FALSE, TRUE, TRUE, "MM"}, {TRUE, FALSE, FALSE, std::string(45, 'L')}, {FALSE, FALSE, FALSE, ""}};
    for (const auto &c : cases) {
        CSdlExportOptions o = SdlOptions(0);
        o.lines = c.lines;
        o.points = c.points;
        o.text = c.text;
        ASSERT_EQ(doc.ExportVector(path.c_str(), kExportSdl, CVectorExport::Given(o)), TRUE);
        std::string kinds;
        for (const SdlRecord &r : ParseSdl(ReadFileBytes(path)))
            kinds += r.kind;
        EXPECT_EQ(kinds, c.kinds);
    }
}
