// Shapefile sets: the bytes of the main and index files, the attribute
// table, the export through the document's options, and the import of sets
// written here and by shapelib's own SHP module, whole and damaged.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "formats/ExportTestSupport.h"
#include "formats/FormatRegistry.h"
#include "formats/ShpTestSupport.h"
#include "platform/UiServices.h"
#include "support/TestSupport.h"

namespace {

struct Header {
    int32_t code, fileWords, version, type;
    double box[4], zMin, zMax;
};

Header HeaderOf(const std::vector<uint8_t> &b)
{
    Header h{};
    if (b.size() < 100) {
        ADD_FAILURE() << "no header";
        return h;
    }
    h.code = GetBE32(&b[0]);
    h.fileWords = GetBE32(&b[24]);
    h.version = GetLE32(&b[28]);
    h.type = GetLE32(&b[32]);
    for (int i = 0; i < 4; i++)
        h.box[i] = GetDouble(&b[36 + 8 * i]);
    h.zMin = GetDouble(&b[68]);
    h.zMax = GetDouble(&b[76]);
    return h;
}

// The stored text of each field of each record.
std::vector<std::vector<std::string>> TableRows(const std::string &dbfPath, std::vector<std::string> *names = nullptr)
{
    std::vector<std::vector<std::string>> rows;
    DBFHandle h = DBFOpen(dbfPath.c_str(), "rb");
    if (!h) {
        ADD_FAILURE() << "no table " << dbfPath;
        return rows;
    }
    for (int f = 0; names && f < DBFGetFieldCount(h); f++) {
        char name[20] = {};
        DBFGetFieldInfo(h, f, name, nullptr, nullptr);
        names->push_back(name);
    }
    for (int r = 0; r < DBFGetRecordCount(h); r++) {
        const char *tuple = DBFReadTuple(h, r);
        std::vector<std::string> row;
        for (int f = 0; f < DBFGetFieldCount(h); f++)
            row.emplace_back(tuple + h->panFieldOffset[f], h->panFieldSize[f]);
        rows.push_back(row);
    }
    DBFClose(h);
    return rows;
}

std::string Trim(const std::string &s)
{
    const size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

class ShpPrompt : public ScriptedExportPrompt {
public:
    std::function<bool(CShpExportOptions &)> shp;
    ShpPrompt()
    {
        Scripted<CShpExportOptions>([this](CShpExportOptions &o, CRasterImage *) { return shp ? shp(o) : true; });
    }
};

void ReadInto(const std::string &path, CVectorReadTarget &target, const CExportMapping &m = CExportMapping::Image())
{
    ASSERT_TRUE(VectorFormats().ReaderForPath(path)->Read(path, m, target));
}

} // namespace

TEST(ShapefileExport, RecordsAndHeadersHaveTheirLengthsAndRanges)
{
    TempDir dir;
    const RECT ws{0, 0, 100, 50};
    {   // An empty line list: two bare headers and a table without records.
        CChainList lines;
        CAVFile set(dir.File("empty.shp"), lines, ws, CExportMapping::Image(), FALSE);
        ASSERT_EQ(set.Export(FALSE, FALSE), WriteStatus::Written);
        const auto shp = ReadFileByteVector(dir.File("empty.shp")), shx = ReadFileByteVector(dir.File("empty.shx"));
        EXPECT_EQ(shp.size(), 100u);
        EXPECT_EQ(shx.size(), 100u);
        EXPECT_EQ(HeaderOf(shp).fileWords, 50);
        EXPECT_EQ(HeaderOf(shx).fileWords, 50);
        EXPECT_EQ(HeaderOf(shp).code, 9994);
        EXPECT_EQ(HeaderOf(shp).version, 1000);
        EXPECT_EQ(HeaderOf(shp).type, kShapePolyLine);
        EXPECT_EQ(HeaderOf(shp).box[2], 100.0);
        EXPECT_TRUE(TableRows(dir.File("empty.dbf")).empty());
        EXPECT_EQ(ReadFileBytes(dir.File("empty.cpg")), "UTF-8");
    }
    {   // A line of three points: 48 words of content, 104 bytes with its header.
        CChainList lines;
        AddLine(lines, 0, 5, {{1, 2}, {3, 4}, {5, 6}});
        CAVFile set(dir.File("line.shp"), lines, ws, CExportMapping::Image(), FALSE);
        ASSERT_EQ(set.Export(FALSE, FALSE), WriteStatus::Written);
        const auto shp = ReadFileByteVector(dir.File("line.shp")), shx = ReadFileByteVector(dir.File("line.shx"));
        ASSERT_EQ(shp.size(), 204u);
        EXPECT_EQ(HeaderOf(shp).fileWords, 102);
        EXPECT_EQ(GetBE32(&shp[100]), 1);
        EXPECT_EQ(GetBE32(&shp[104]), 48);
        EXPECT_EQ(GetLE32(&shp[108]), kShapePolyLine);
        // The record's box holds its points.
        EXPECT_EQ(GetDouble(&shp[112]), 1.0);
        EXPECT_EQ(GetDouble(&shp[136]), 6.0);
        ASSERT_EQ(shx.size(), 108u);
        EXPECT_EQ(HeaderOf(shx).fileWords, 54);
        EXPECT_EQ(GetBE32(&shx[100]), 50);
        EXPECT_EQ(GetBE32(&shx[104]), 48);
    }
    {   // PointZ with ID 7: Z 7, M 0, 18 words; the index keeps Z range 0.
        CPtList points;
        points.AddPoint(10, 20, 7, 3, 0);
        CAVFile set(dir.File("pz.shp"), points, ws, CExportMapping::Image());
        ASSERT_EQ(set.Export(FALSE, TRUE), WriteStatus::Written);
        const auto shp = ReadFileByteVector(dir.File("pz.shp")), shx = ReadFileByteVector(dir.File("pz.shx"));
        ASSERT_EQ(shp.size(), 100u + 8 + 36);
        EXPECT_EQ(HeaderOf(shp).type, kShapePointZ);
        EXPECT_EQ(GetBE32(&shp[104]), 18);
        EXPECT_EQ(GetDouble(&shp[128]), 7.0);
        EXPECT_EQ(GetDouble(&shp[136]), 0.0);
        EXPECT_EQ(HeaderOf(shp).zMin, 7.0);
        EXPECT_EQ(HeaderOf(shp).zMax, 7.0);
        EXPECT_EQ(HeaderOf(shx).zMin, 0.0);
        EXPECT_EQ(HeaderOf(shx).zMax, 0.0);
    }
}

TEST(ShapefileExport, CompanionPathsFollowTheMainFilesExtension)
{
    EXPECT_EQ(ShapefileSiblingPath("/d/MAP.SHP", "shx"), "/d/MAP.SHX");
    EXPECT_EQ(ShapefileSiblingPath("/d/MAP.SHP", "dbf"), "/d/MAP.DBF");
    EXPECT_EQ(ShapefileSiblingPath("/d/map.shp", "dbf"), "/d/map.dbf");
    EXPECT_EQ(ShapefileSiblingPath("/d.x/map", "shx"), "/d.x/map.shx");
    EXPECT_EQ(ShapefileMainPath("/d.x/map"), "/d.x/map.shp");
    EXPECT_EQ(ShapefileMainPath("/d/map.SHP"), "/d/map.SHP");

    TempDir dir;
    CChainList lines;
    AddLine(lines, 0, 1, {{0, 0}, {1, 1}});
    CAVFile set(dir.File("roads"), lines, RECT{0, 0, 10, 10}, CExportMapping::Image(), FALSE);
    ASSERT_EQ(set.Export(FALSE, FALSE), WriteStatus::Written);
    for (const char *name : {"roads.shp", "roads.shx", "roads.dbf", "roads.cpg"})
        EXPECT_TRUE(FileExists(dir.File(name))) << name;
    EXPECT_EQ(CAVFile("", lines, RECT{}, CExportMapping::Image(), FALSE).Export(FALSE, FALSE), WriteStatus::Failed);
    EXPECT_EQ(CAVFile(dir.File("none/x.shp"), lines, RECT{}, CExportMapping::Image(), FALSE).Export(FALSE, FALSE),
              WriteStatus::Failed);
}

TEST(ShapefileExport, TablesHoldIdsAttributesAndNoteTexts)
{
    TempDir dir;
    CChainList lines;
    lines.AddAttributeColumn("Description");
    lines.AddAttributeColumn("Kind");
    CChain *a = AddLine(lines, 0, 12.5f, {{0, 0}, {1, 1}});
    a->SetAttribute(0, std::string(40, 'x'));
    a->SetAttribute(1, "road");
    AddLine(lines, 0, 3, {{0, 0}, {2, 2}});
    CAVFile set(dir.File("attr.shp"), lines, RECT{0, 0, 10, 10}, CExportMapping::Image(), FALSE);
    ASSERT_EQ(set.Export(TRUE, FALSE), WriteStatus::Written);
    std::vector<std::string> names;
    const auto rows = TableRows(dir.File("attr.dbf"), &names);
    EXPECT_EQ(names, (std::vector<std::string>{"ID", "Descriptio", "Kind"}));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "         12.5000");
    EXPECT_EQ(Trim(rows[0][1]), std::string(29, 'x'));
    EXPECT_EQ(rows[0][2], "road" + std::string(26, ' '));
    EXPECT_EQ(Trim(rows[1][1]), "");

    // Whole-number IDs; one too large for its field is left empty.
    CPtList points;
    points.AddPoint(1, 1, 42, 3, 0);
    points.AddPoint(2, 2, 3e30f, 3, 0);
    ASSERT_EQ(CAVFile(dir.File("pts.shp"), points, RECT{}, CExportMapping::Image()).Export(FALSE, FALSE),
              WriteStatus::Written);
    const auto prow = TableRows(dir.File("pts.dbf"));
    ASSERT_EQ(prow.size(), 2u);
    EXPECT_EQ(Trim(prow[0][0]), "42");
    EXPECT_EQ(Trim(prow[1][0]).find_first_of("0123456789"), std::string::npos) << prow[1][0];

    // Notes: the centre of the rectangle, the record number, the text cut to 50.
    CNoteList notes;
    notes.AddNote(RECT{10, 20, 15, 27}, std::string(60, 'n'));
    notes.AddNote(RECT{0, 0, 4, 4}, "Main Street");
    ASSERT_EQ(CAVFile(dir.File("notes.shp"), notes, RECT{0, 0, 99, 99}, CExportMapping::Image()).Export(FALSE, FALSE),
              WriteStatus::Written);
    const auto shp = ReadFileByteVector(dir.File("notes.shp"));
    EXPECT_EQ(GetDouble(&shp[112]), 12.0);
    EXPECT_EQ(GetDouble(&shp[120]), 23.0);
    const auto nrows = TableRows(dir.File("notes.dbf"), &names);
    ASSERT_EQ(nrows.size(), 2u);
    EXPECT_EQ(nrows[1][0], "2" + std::string(15, ' '));
    EXPECT_EQ(nrows[0][1], std::string(50, 'n'));
    EXPECT_EQ(Trim(nrows[1][1]), "Main Street");
}

TEST(ShapefileExport, PolygonsTakeClosedLinesWithHolesInMapOrientation)
{
    TempDir dir;
    CChainList lines;
    // Outer ring and a hole inside it, both drawn the same way round, and an
    // open line that a polygon set leaves out.
    AddLine(lines, 0, 9, {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}});
    AddLine(lines, 0, 2, {{40, 40}, {60, 40}, {60, 60}, {40, 60}, {40, 40}});
    AddLine(lines, 0, 5, {{0, 0}, {50, 50}});
    // Image rows grow downward; the flip puts them into map orientation.
    CAVFile set(dir.File("poly.shp"), lines, RECT{0, 0, 100, 100}, CExportMapping::VerticalFlip(RECT{0, 0, 100, 100}),
                TRUE);
    ASSERT_EQ(set.Export(FALSE, TRUE), WriteStatus::Written);
    const auto shp = ReadFileByteVector(dir.File("poly.shp"));
    EXPECT_EQ(HeaderOf(shp).type, kShapePolygonZ);
    ASSERT_GT(shp.size(), 160u);
    const uint8_t *c = &shp[108];
    const int32_t parts = GetLE32(c + 36), points = GetLE32(c + 40);
    ASSERT_EQ(parts, 2);
    ASSERT_EQ(points, 10);
    EXPECT_EQ(GetBE32(&shp[104]), 38 + 2 * parts + 16 * points);
    EXPECT_EQ(GetLE32(c + 48), 5);
    auto area = [&](int first) {
        double s = 0;
        for (int i = first; i < first + 4; i++) {
            const uint8_t *p = c + 52 + 16 * i;
            s += GetDouble(p) * GetDouble(p + 24) - GetDouble(p + 16) * GetDouble(p + 8);
        }
        return s / 2;
    };
    EXPECT_LT(area(0), 0.0) << "outer ring clockwise";
    EXPECT_GT(area(5), 0.0) << "hole counter-clockwise";
    // Z is the outer ring's ID throughout.
    const uint8_t *z = c + 52 + 16 * points;
    EXPECT_EQ(GetDouble(z), 9.0);
    EXPECT_EQ(GetDouble(z + 16 + 8 * 3), 9.0);
    EXPECT_EQ(TableRows(dir.File("poly.dbf")).size(), 1u);
}

TEST(ShapefileExport, DocumentExportFollowsTheOptions)
{
    TempDir dir;
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    doc.SetWorkspace(RECT{0, 0, 100, 100});
    AddLine(*doc.Vectors().EditLines(), 0, 1, {{0, 0}, {10, 10}});
    AddAffineCornerPoints(doc);
    ShpPrompt prompt;
    ScopedPrompts<CExportOptionsPrompt> scoped(prompt);

    // Control points preselect Bi-Linear.
    prompt.shp = [](CShpExportOptions &o) {
        EXPECT_EQ(o.method, 1);
        EXPECT_TRUE(o.IsMethodEnabled(2));
        EXPECT_FALSE(o.IsMethodEnabled(3));
        return true;
    };
    const std::string path = dir.File("geo.shp");
    ASSERT_TRUE(doc.ExportVector(path.c_str(), VectorExportCodeFromPath(path)));
    const auto shp = ReadFileByteVector(path);
    ASSERT_EQ(shp.size(), 100u + 8 + 2 * (24 + 8 * 2));
    EXPECT_NEAR(GetDouble(&shp[108 + 48 + 16]), 2 * 10 + 100, 1e-6);
    EXPECT_NEAR(GetDouble(&shp[108 + 48 + 24]), 0.25 * 10 - 1.5 * 10 + 500, 1e-6);

    // Cancel writes nothing; a set of points without points says so.
    prompt.shp = [](CShpExportOptions &) { return false; };
    EXPECT_TRUE(doc.ExportVector(dir.File("cancel.shp").c_str(), kExportShape));
    EXPECT_FALSE(FileExists(dir.File("cancel.shp")));
    prompt.shp = [](CShpExportOptions &o) {
        o.layer = kShpPoints;
        return true;
    };
    EXPECT_TRUE(doc.ExportVector(dir.File("pts.shp").c_str(), kExportShape));
    EXPECT_FALSE(FileExists(dir.File("pts.shp")));
    ASSERT_FALSE(ui.Messages().empty());
    EXPECT_EQ(ui.Messages().back(), "No points digitized. Cannot save.");
    prompt.shp = [](CShpExportOptions &o) {
        o.layer = kShpNotes;
        return true;
    };
    EXPECT_TRUE(doc.ExportVector(dir.File("notes.shp").c_str(), kExportShape));
    EXPECT_EQ(ui.Messages().back(), "No text notes available. No data is saved.");

    // The batch form writes lines in image coordinates.
    ASSERT_TRUE(doc.ExportVector(dir.File("batch.shp").c_str(), kExportShape, CVectorExport::BatchLines(FALSE)));
    EXPECT_EQ(GetDouble(&ReadFileByteVector(dir.File("batch.shp"))[108 + 48 + 16]), 10.0);
}

TEST(ShapefileImport, RoundTripKeepsFloatsIdsAndAttributes)
{
    TempDir dir;
    CChainList lines;
    lines.AddAttributeColumn("NAME");
    CChain *a = AddLine(lines, 0, 4, {{0.1f, 1e-7f}, {123.456f, 9876.543f}, {3.3333333f, 2.7182817f}});
    a->SetAttribute(0, "first");
    AddLine(lines, 0, 8, {{1, 1}, {2, 2}});
    ASSERT_EQ(CAVFile(dir.File("rt.shp"), lines, RECT{0, 0, 10, 10}, CExportMapping::Image(), FALSE).Export(FALSE, FALSE),
              WriteStatus::Written);

    CChainList back;
    CPtList points;
    CLayerList layers;
    layers.AddNewLayer()->m_color = RGB(1, 2, 3);
    layers.SetCurrentLayer("Layer1");
    CVectorReadTarget target;
    target.lines = &back;
    target.points = &points;
    target.layers = &layers;
    ReadInto(dir.File("rt.shp"), target);
    ASSERT_EQ(back.GetCount(), 2);
    // The ID field is the lines' IDs again, no column of its own: a round
    // trip keeps the columns it read.
    EXPECT_EQ(back.m_columnNames, (std::vector<std::string>{"NAME"}));
    const CChain *first = back.GetHead();
    ASSERT_EQ(first->GetCount(), 3);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(first->At(i).x, a->At(i).x);
        EXPECT_EQ(first->At(i).y, a->At(i).y);
    }
    EXPECT_EQ(first->m_id, 4.0f);
    EXPECT_EQ(first->m_layer, layers.GetCurrentLayerId());
    EXPECT_EQ(first->m_color, RGB(1, 2, 3));
    // The blanks that pad a value to its field are not part of it.
    EXPECT_EQ(first->GetAttribute(0), "first");
    EXPECT_EQ(back.GetTail()->m_id, 8.0f);
    // Written and read once more: the same columns.
    ASSERT_EQ(CAVFile(dir.File("rt2.shp"), back, RECT{0, 0, 10, 10}, CExportMapping::Image(), FALSE).Export(FALSE, FALSE),
              WriteStatus::Written);
    CChainList again;
    target.lines = &again;
    ReadInto(dir.File("rt2.shp"), target);
    EXPECT_EQ(again.m_columnNames, back.m_columnNames);
    target.lines = &back;

    // IDs a line's ID cannot hold (decimals, more than 24 bits) keep their
    // field's text in a column of its own.
    CChainList fine;
    AddLine(fine, 0, 2.25f, {{1, 1}, {2, 2}});
    ASSERT_EQ(CAVFile(dir.File("fine.shp"), fine, RECT{0, 0, 10, 10}, CExportMapping::Image(), FALSE).Export(TRUE, FALSE),
              WriteStatus::Written);
    CChainList fineBack;
    target.lines = &fineBack;
    ReadInto(dir.File("fine.shp"), target);
    EXPECT_EQ(fineBack.m_columnNames, (std::vector<std::string>{"ID0"}));
    EXPECT_EQ(fineBack.GetHead()->GetAttribute(0), "2.2500");
    target.lines = &back;

    CPtList pts;
    pts.AddPoint(1.25f, 1e6f + 0.5f, 6.5f, 3, 0);
    ASSERT_EQ(CAVFile(dir.File("p.shp"), pts, RECT{}, CExportMapping::Image()).Export(TRUE, FALSE), WriteStatus::Written);
    ReadInto(dir.File("p.shp"), target);
    ASSERT_EQ(points.GetCount(), 1);
    EXPECT_EQ(points.GetHead()->x, 1.25f);
    EXPECT_EQ(points.GetHead()->y, 1e6f + 0.5f);
    EXPECT_EQ(points.GetHead()->id, 6.5f);
}

TEST(ShapefileImport, ReadsForeignSetsPartByPart)
{
    TempDir dir;
    CChainList lines;
    CPtList points;
    CVectorReadTarget target;
    target.lines = &lines;
    target.points = &points;

    // A two-part line: one line per part, each with the record's values.
    WriteShapelibSet(dir.File("multi.shp"), SHPT_ARC, {TestShape{{{0, 1}, {5, 6, 7}}, {{0, 1}, {5, 6, 7}}, {}}},
                     {"ID", "NAME"}, {{"17", "two"}});
    ReadInto(dir.File("multi.shp"), target);
    ASSERT_EQ(lines.GetCount(), 2);
    EXPECT_EQ(lines.m_columnNames, (std::vector<std::string>{"ID0", "NAME"}));
    EXPECT_EQ(lines.GetHead()->GetCount(), 2);
    EXPECT_EQ(lines.GetTail()->GetCount(), 3);
    EXPECT_EQ(lines.GetHead()->m_id, 17.0f);
    EXPECT_EQ(lines.GetHead()->GetAttribute(1).substr(0, 3), "two");
    EXPECT_EQ(lines.GetTail()->GetAttribute(1).substr(0, 3), "two");

    // PolyLineZ: the ID is the Z of the second point, not the table's.
    lines.DeleteAll();
    WriteShapelibSet(dir.File("z.shp"), SHPT_ARCZ, {TestShape{{{0, 1, 2}}, {{0, 1, 2}}, {{4, 5, 6}}}}, {"ID"},
                     {{"99"}});
    ReadInto(dir.File("z.shp"), target);
    ASSERT_EQ(lines.GetCount(), 1);
    EXPECT_EQ(lines.GetHead()->m_id, 5.0f);

    // Points with Z take it as their ID; a multipoint gives one point per
    // position, each with the record's values (and its own Z as the ID).
    WriteShapelibSet(dir.File("pz.shp"), SHPT_POINTZ, {TestShape{{{3}}, {{4}}, {{11}}}});
    ReadInto(dir.File("pz.shp"), target);
    ASSERT_EQ(points.GetCount(), 1);
    EXPECT_EQ(points.GetHead()->id, 11.0f);
    const struct {
        int type;
        std::vector<float> ids;
    } multi[] = {{SHPT_MULTIPOINT, {7, 7}}, {SHPT_MULTIPOINTZ, {8, 9}}, {SHPT_MULTIPOINTM, {7, 7}},
                 {SHPT_POINTM, {7}}};
    for (const auto &m : multi) {
        SCOPED_TRACE(m.type);
        CPtList read;
        CVectorReadTarget only;
        only.points = &read;
        const bool one = m.type == SHPT_POINTM;
        WriteShapelibSet(dir.File("mp.shp"), m.type,
                         {TestShape{{one ? std::vector<double>{3} : std::vector<double>{3, 681480.123}},
                                    {one ? std::vector<double>{4} : std::vector<double>{4, 4301234.567}},
                                    {{8, 9}}}},
                         {"ID", "NAME"}, {{"7", "many"}});
        ReadInto(dir.File("mp.shp"), only);
        std::vector<float> ids;
        for (const PtItem *p : read) {
            ids.push_back(p->id);
            EXPECT_EQ(p->attributes.at(1), "many");
        }
        EXPECT_EQ(ids, m.ids);
        EXPECT_EQ(read.GetHead()->x, 3.0f);
        if (!one) {
            EXPECT_EQ(read.GetTail()->y, 4301234.567f);
        }
    }
    EXPECT_EQ(lines.GetCount(), 1);

    // Multipatch shapes are not read: alone they fail the reading, and
    // the message names them.
    RecordingUiServices ui;
    ScopedUi scope(ui);
    WriteShapelibSet(dir.File("patch.shp"), SHPT_MULTIPATCH, {TestShape{{{0, 1, 1, 0}}, {{0, 0, 1, 0}}, {{0, 0, 0, 0}}}});
    EXPECT_FALSE(VectorFormats().ReaderForPath("x.SHP")->Read(dir.File("patch.shp"), CExportMapping::Image(), target));
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"LoadVector patch.shp: nothing read; 1 MultiPatch record not read"});
    ui.events.clear();

    // A missing main file fails the reading; the import says so once.
    EXPECT_FALSE(VectorFormats().ReaderForPath("x.SHP")->Read(dir.File("none.shp"), CExportMapping::Image(), target));
    CZelDoc doc;
    EXPECT_FALSE(doc.ImportVector(dir.File("none.shp").c_str()));
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Error reading Shape file."});
}

TEST(ShapefileImport, DamagedRecordsAreSkippedOrRefuseTheFile)
{
    TempDir dir;
    // Three two-point lines; each case damages the middle record.
    const std::string path = dir.File("d.shp");
    auto original = [&] {
        WriteShapelibSet(path, SHPT_ARC,
                         {TestShape{{{0, 1}}, {{0, 1}}, {}}, TestShape{{{2, 3}}, {{2, 3}}, {}},
                          TestShape{{{4, 5}}, {{4, 5}}, {}}},
                         {"ID"}, {{"1"}, {"2"}, {"3"}});
        return ReadFileByteVector(path);
    };
    const size_t second = 100 + 8 + 2 * (24 + 8 * 2); // the middle record's header
    const struct {
        const char *what;
        std::function<void(std::vector<uint8_t> &)> damage;
        std::vector<float> ids; // of the lines read
        int lastPoints;         // points of the middle line where it is read
    } cases[] = {
        {"null shape", [&](std::vector<uint8_t> &b) { std::memset(&b[second + 8], 0, 4); }, {1, 3}, 0},
        {"unknown type", [&](std::vector<uint8_t> &b) { b[second + 8] = 31; }, {1, 3}, 0},
        {"zero content", [&](std::vector<uint8_t> &b) {
             // The header names no content: the next header follows at once.
             b.erase(b.begin() + static_cast<long>(second + 8), b.begin() + static_cast<long>(second + 8 + 80));
             std::memset(&b[second + 4], 0, 4);
         }, {1, 3}, 0},
        {"too many points", [&](std::vector<uint8_t> &b) { b[second + 8 + 40 + 3] = 0x7f; }, {1, 2, 3}, 2},
        {"too many parts", [&](std::vector<uint8_t> &b) { b[second + 8 + 36 + 3] = 0x7f; }, {1, 3}, 0},
        {"part start beyond the points", [&](std::vector<uint8_t> &b) { b[second + 8 + 44] = 9; }, {1, 3}, 0},
        {"negative points", [&](std::vector<uint8_t> &b) { b[second + 8 + 40 + 3] = 0x80; }, {1, 3}, 0},
        // A record that runs past the end of the file, as in a file cut
        // short, refuses the file: the part before it is not all of it.
        {"content beyond the end", [&](std::vector<uint8_t> &b) { b[second + 5] = 0x40; }, {}, 0},
        {"cut short", [&](std::vector<uint8_t> &b) { b.resize(second + 20); }, {}, 0},
    };
    for (const auto &c : cases) {
        std::vector<uint8_t> bytes = original();
        c.damage(bytes);
        ASSERT_TRUE(WriteFileSafely(path, bytes.data(), bytes.size()));
        CChainList lines;
        CVectorReadTarget target;
        target.lines = &lines;
        if (c.ids.empty()) {
            QuietUiServices quiet;
            ScopedUi scope(quiet);
            EXPECT_FALSE(VectorFormats().ReaderForPath(path)->Read(path, CExportMapping::Image(), target)) << c.what;
            continue;
        }
        ReadInto(path, target);
        std::vector<float> ids;
        for (const CChain *l : lines)
            ids.push_back(l->m_id);
        EXPECT_EQ(ids, c.ids) << c.what;
        if (c.lastPoints && lines.GetCount() == 3) {
            const CChain *mid = *std::next(lines.begin());
            EXPECT_EQ(mid->GetCount(), c.lastPoints) << c.what;
        }
    }
}

namespace {

const char *const kSetMembers[] = {"scan.shp", "scan.shx", "scan.dbf", "scan.cpg", "scan.prj"};
const char kWkt[] = "PROJCS[\"NAD_1927_StatePlane_Illinois_East_FIPS_1201\",GEOGCS[\"GCS_North_American_1927\"]]";

std::vector<std::string> MemberBytes(const TempDir &dir)
{
    std::vector<std::string> bytes;
    for (const char *name : kSetMembers)
        bytes.push_back(ReadFileBytes(dir.File(name)));
    return bytes;
}

// A set of count lines with the .prj of projection ("" takes it away).
WriteStatus ExportLines(const std::string &path, int count, const std::string &projection = kWkt)
{
    CChainList lines;
    for (int i = 0; i < count; i++)
        AddLine(lines, 0, static_cast<float>(i + 1), {{0, 0}, {10.0f + i, 10}});
    CAVFile set(path, lines, RECT{0, 0, 100, 100}, CExportMapping::Image(), FALSE);
    set.SetProjection(projection);
    return set.Export(FALSE, FALSE);
}

mode_t ModeOf(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

} // namespace

TEST(ShapefileExport, TheTableIsReplacedAsSafelyAsTheShapes)
{
    TempDir dir;
    const std::string path = dir.File("scan.shp"), table = dir.File("scan.dbf");
    ASSERT_EQ(ExportLines(path, 1), WriteStatus::Written);

    // A private table stays private.
    ASSERT_EQ(::chmod(table.c_str(), 0600), 0);
    ASSERT_EQ(ExportLines(path, 2), WriteStatus::Written);
    EXPECT_EQ(ModeOf(table), 0600u);
    EXPECT_EQ(TableRows(table).size(), 2u);

    // A table that is a link stays one; the file it names gets the table.
    ASSERT_EQ(::mkdir(dir.File("tables").c_str(), 0700), 0);
    ASSERT_EQ(::rename(table.c_str(), dir.File("tables/real.dbf").c_str()), 0);
    ASSERT_EQ(::symlink("tables/real.dbf", table.c_str()), 0);
    ASSERT_EQ(ExportLines(path, 3), WriteStatus::Written);
    struct stat st;
    ASSERT_EQ(::lstat(table.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(TableRows(dir.File("tables/real.dbf")).size(), 3u);
    EXPECT_EQ(ModeOf(dir.File("tables/real.dbf")), 0600u);

    // A read-only table is not replaced, and neither is the rest of the set;
    // the document's export fails.
    ASSERT_EQ(::chmod(dir.File("tables/real.dbf").c_str(), 0400), 0);
    const std::vector<std::string> before = MemberBytes(dir);
    EXPECT_EQ(ExportLines(path, 4), WriteStatus::Failed);
    EXPECT_EQ(MemberBytes(dir), before);
    {
        RecordingUiServices ui;
        ScopedUi scope(ui);
        CZelDoc doc;
        doc.SetWorkspace(RECT{0, 0, 100, 100});
        AddLine(*doc.Vectors().EditLines(), 0, 1, {{0, 0}, {10, 10}});
        EXPECT_FALSE(doc.ExportVector(path.c_str(), kExportShape, CVectorExport::BatchLines(FALSE)));
    }
    EXPECT_EQ(MemberBytes(dir), before);
}

TEST(ShapefileExport, ASetIsAllOldOrAllNew)
{
    TempDir dir;
    const std::string path = dir.File("scan.shp");
    ASSERT_EQ(ExportLines(path, 1), WriteStatus::Written);
    const std::vector<std::string> old = MemberBytes(dir);

    // Each member in turn cannot be written (a folder stands at its name):
    // every other member keeps its old bytes.
    for (const char *failing : kSetMembers) {
        const std::string blocked = dir.File(failing);
        ASSERT_EQ(::rename(blocked.c_str(), dir.File("aside").c_str()), 0);
        ASSERT_EQ(::mkdir(blocked.c_str(), 0700), 0);
        EXPECT_EQ(ExportLines(path, 2), WriteStatus::Failed) << failing;
        ASSERT_EQ(::rmdir(blocked.c_str()), 0);
        ASSERT_EQ(::rename(dir.File("aside").c_str(), blocked.c_str()), 0);
        EXPECT_EQ(MemberBytes(dir), old) << failing;
    }
    // A full disk: all old, no staging file left.
    {
        FileSizeLimit full(150);
        EXPECT_EQ(ExportLines(path, 50), WriteStatus::Failed);
    }
    EXPECT_EQ(MemberBytes(dir), old);
    int entries = 0;
    for (const auto &e : std::filesystem::directory_iterator(dir.Path())) {
        (void)e;
        entries++;
    }
    EXPECT_EQ(entries, 5);

    ASSERT_EQ(ExportLines(path, 2), WriteStatus::Written);
    EXPECT_EQ(TableRows(dir.File("scan.dbf")).size(), 2u);
    EXPECT_EQ(ReadFileBytes(dir.File("scan.cpg")), "UTF-8");
    EXPECT_EQ(ReadFileBytes(dir.File("scan.prj")), kWkt);
}

// Tables larger than what the writer gathers before it writes (a megabyte)
// arrive whole; a table the disk cuts short fails the set, whether the cut
// comes while records are still written or only at the close.
TEST(ShapefileExport, LongTablesArriveWholeOrFailTheSet)
{
    struct Case {
        int lines;
        rlim_t limit; // 0: none
        WriteStatus expected;
    };
    // Each record takes 1 + 16 + 8 x 30 bytes, each line 88 bytes of shapes.
    const Case cases[] = {
        {10000, 0, WriteStatus::Written},           // 2.6 MB of table
        {10000, 1500000, WriteStatus::Failed},      // cut while writing records
        {3000, 500000, WriteStatus::Failed},        // cut at the close
    };
    for (const Case &c : cases) {
        TempDir dir;
        const std::string path = dir.File("scan.shp");
        ASSERT_EQ(ExportLines(path, 1), WriteStatus::Written);
        const std::vector<std::string> old = MemberBytes(dir);
        CChainList lines;
        for (int k = 0; k < 8; k++)
            lines.AddAttributeColumn("Column" + std::to_string(k));
        for (int i = 0; i < c.lines; i++) {
            CChain *line = AddLine(lines, 0, static_cast<float>(i), {{0, 0}, {1, 1}});
            for (int k = 0; k < 8; k++)
                line->SetAttribute(k, std::to_string(i * 8 + k));
        }
        WriteStatus status;
        {
            FileSizeLimit limit(c.limit ? c.limit : RLIM_INFINITY);
            status = CAVFile(path, lines, RECT{0, 0, 10, 10}, CExportMapping::Image(), FALSE).Export(TRUE, FALSE);
        }
        ASSERT_EQ(status, c.expected) << c.lines << " lines, limit " << c.limit;
        if (status != WriteStatus::Written) {
            EXPECT_EQ(MemberBytes(dir), old);
            continue;
        }
        const auto rows = TableRows(dir.File("scan.dbf"));
        ASSERT_EQ(rows.size(), static_cast<size_t>(c.lines));
        // Around the first megabyte and elsewhere.
        for (int i : {0, 1, 4079, 4080, 4081, c.lines / 2, c.lines - 1}) {
            if (i >= c.lines)
                continue;
            EXPECT_EQ(Trim(rows[i][0]), std::to_string(i) + ".0000") << i;
            for (int k = 0; k < 8; k++)
                EXPECT_EQ(Trim(rows[i][1 + k]), std::to_string(i * 8 + k)) << i << " " << k;
        }
    }
}

// The .prj goes with the set: written with it, taken away with it when the
// coordinates are pixels, and back when the set fails. A project under the
// same name (the default names of both follow the image) is never touched.
TEST(ShapefileExport, TheProjectionFileIsAMemberOfTheSet)
{
    const std::string project("\x01\x00\x00\x00\x0b\x00\x00\x00binary project", 22);
    struct Case {
        const char *what;
        std::string before;     // at scan.prj; "-" none
        const char *blocked;    // a member that cannot be written, or null
        std::string projection; // what the export asks for
        WriteStatus status;
        std::string after; // at scan.prj; "-" none
        bool warned;
    } cases[] = {
        {"new prj", "-", nullptr, kWkt, WriteStatus::Written, kWkt, false},
        {"stale prj, pixels", "PROJCS[\"old\"]", nullptr, "", WriteStatus::Written, "-", false},
        {"stale prj, pixels, table blocked", "PROJCS[\"old\"]", "scan.dbf", "", WriteStatus::Failed,
         "PROJCS[\"old\"]", false},
        {"old prj replaced", "GEOGCS[\"old\"]", nullptr, kWkt, WriteStatus::Written, kWkt, false},
        // Never a shapefile without the .prj that places it: the set fails.
        {"project kept, map coordinates", project, nullptr, kWkt, WriteStatus::Failed, project, true},
        {"project kept, pixels", project, nullptr, "", WriteStatus::Written, project, false},
    };
    for (const Case &c : cases) {
        TempDir dir;
        const std::string path = dir.File("scan.shp"), prj = dir.File("scan.prj");
        ASSERT_EQ(ExportLines(path, 1, ""), WriteStatus::Written);
        if (c.before != "-")
            WriteFileBytes(prj, c.before);
        if (c.blocked) {
            ASSERT_EQ(::unlink(dir.File(c.blocked).c_str()), 0);
            ASSERT_EQ(::mkdir(dir.File(c.blocked).c_str(), 0700), 0);
        }
        RecordingUiServices ui;
        ScopedUi scope(ui);
        EXPECT_EQ(ExportLines(path, 2, c.projection), c.status) << c.what;
        if (c.after == "-")
            EXPECT_FALSE(std::filesystem::exists(prj)) << c.what;
        else
            EXPECT_EQ(ReadFileBytes(prj), c.after) << c.what;
        if (c.status == WriteStatus::Written) {
            EXPECT_EQ(TableRows(dir.File("scan.dbf")).size(), 2u) << c.what;
        }
        EXPECT_EQ(ui.Messages().size(), c.warned ? 1u : 0u) << c.what;
        int entries = 0;
        for (const auto &e : std::filesystem::directory_iterator(dir.Path()))
            entries += e.path().filename().string().find(".tmp") != std::string::npos ||
                       e.path().filename().string().find(".old") != std::string::npos;
        EXPECT_EQ(entries, 0) << c.what << ": staging files left";
    }
}
