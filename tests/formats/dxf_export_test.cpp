// DXF export: the stored examples in pixel and paper space, colour numbers,
// coordinate systems, the batch forms and what a failure leaves behind.
#include <gtest/gtest.h>

#include <algorithm>

#include "formats/DxfFile.h"
#include "formats/ExportTestSupport.h"
#include "formats/FormatRegistry.h"
#include "platform/UiServices.h"
#include "support/TestSupport.h"

namespace {

// Workspace (0, 0, 999, 499); layers "0", "Roads" (red) and a name with a
// line break; lines on each, one on a layer the table does not have and
// one without vertices.
void MakeDxfExampleDocument(CZelDoc &doc)
{
    RECT ws{0, 0, 999, 499};
    ASSERT_TRUE(doc.SetWorkspaceRect(&ws));
    CLayer *roads = doc.Vectors().EditLayers()->AddNewLayer();
    roads->m_name = "Roads";
    roads->m_color = RGB(255, 0, 0);
    CLayer *water = doc.Vectors().EditLayers()->AddNewLayer();
    water->m_name = "Water\r\nways";
    water->m_color = RGB(0, 0, 255);
    AddLine(*doc.Vectors().EditLines(), 0, 7, {{0, 0}, {250, 0}, {999, 499}});
    AddLine(*doc.Vectors().EditLines(), roads->m_id, 2.5f, {{10.5f, 20.25f}, {30, 40}});
    AddLine(*doc.Vectors().EditLines(), 9, -1, {{100, 100}, {200, 150}});
    AddLine(*doc.Vectors().EditLines(), water->m_id, 3, {});
}

CDxfExportOptions DxfOptions(int coordinates, BOOL idAsZ = TRUE)
{
    CDxfExportOptions o(nullptr);
    o.coordinates = coordinates;
    o.idAsZ = idAsZ;
    return o;
}

// The values of a group code in file order.
std::vector<std::string> GroupValues(const std::string &text, const std::string &code)
{
    const std::vector<std::string> lines = CrLfLines(text);
    std::vector<std::string> out;
    for (size_t i = 0; i + 1 < lines.size(); i += 2)
        if (lines[i] == code)
            out.push_back(lines[i + 1]);
    return out;
}

// What follows the opening of the ENTITIES section.
std::string EntitiesSection(const std::string &text)
{
    const std::string opening = "2\r\nENTITIES\r\n";
    const size_t at = text.find(opening);
    return at == std::string::npos ? std::string() : text.substr(at + opening.size());
}

} // namespace

TEST(DxfExport, StoredExamples)
{
    struct Case {
        int coordinates;
        BOOL idAsZ;
        const char *golden;
    };
    const Case cases[] = {
        {kDxfPixelSpace, TRUE, "dxf_pixel_idz.dxf"},
        {kDxfPixelSpace, FALSE, "dxf_pixel.dxf"},
        {kDxfPaperSpace, TRUE, "dxf_paper_idz.dxf"},
        {kDxfPaperSpace, FALSE, "dxf_paper.dxf"},
    };
    for (const Case &c : cases) {
        TempDir dir;
        CZelDoc doc;
        MakeDxfExampleDocument(doc);
        doc.Raster().EditImage()->xResolution = doc.Raster().EditImage()->yResolution = 100.0f;
        const std::string path = dir.File("out.dxf");
        ASSERT_EQ(doc.ExportVector(path.c_str(), kExportDxf, CVectorExport::Given(DxfOptions(c.coordinates, c.idAsZ))),
                  TRUE)
            << c.golden;
        ExpectMatchesGolden(path, c.golden);
    }
}

TEST(DxfExport, PixelAndPaperSpaceValues)
{
    TempDir dir;
    CZelDoc doc;
    MakeDxfExampleDocument(doc);
    const std::string path = dir.File("a.dxf");
    // Pixel space: y mirrored inside the workspace; extents (0, 0) - (999, 499).
    ASSERT_EQ(doc.ExportVector(path.c_str(), kExportDxf, CVectorExport::Given(DxfOptions(kDxfPixelSpace, FALSE))),
              TRUE);
    std::string text = ReadFileBytes(path);
    std::vector<std::string> ys = GroupValues(EntitiesSection(text), "20");
    ASSERT_GE(ys.size(), 3u);
    EXPECT_EQ(ys[0], "499.000000");
    EXPECT_EQ(ys[2], "0.000000");
    const std::string pixelHeader = text.substr(0, text.find("ENDSEC"));
    EXPECT_EQ(GroupValues(pixelHeader, "10"), (std::vector<std::string>{"0.000000", "999.000000", "0.000000", "999.000000"}));
    EXPECT_EQ(GroupValues(pixelHeader, "20"), (std::vector<std::string>{"0.000000", "499.000000", "0.000000", "499.000000"}));

    // Paper space with resolution 0 falls back to pixel space.
    doc.Raster().EditImage()->xResolution = 0.0f;
    doc.Raster().EditImage()->yResolution = 100.0f;
    const std::string pixel = text;
    ASSERT_EQ(doc.ExportVector(path.c_str(), kExportDxf, CVectorExport::Given(DxfOptions(kDxfPaperSpace, FALSE))),
              TRUE);
    EXPECT_EQ(ReadFileBytes(path), pixel);
    // Any value no button has writes as pixel space.
    ASSERT_EQ(doc.ExportVector(path.c_str(), kExportDxf, CVectorExport::Given(DxfOptions(5, FALSE))), TRUE);
    EXPECT_EQ(ReadFileBytes(path), pixel);

    // Paper space at 100 pixels per unit: (250, 0) becomes (2.5, 4.99); the
    // extents are in the same units.
    doc.Raster().EditImage()->xResolution = 100.0f;
    ASSERT_EQ(doc.ExportVector(path.c_str(), kExportDxf, CVectorExport::Given(DxfOptions(kDxfPaperSpace, FALSE))),
              TRUE);
    text = ReadFileBytes(path);
    const std::vector<std::string> xs = GroupValues(EntitiesSection(text), "10");
    ys = GroupValues(EntitiesSection(text), "20");
    EXPECT_EQ(xs[1], "2.500000");
    EXPECT_EQ(ys[1], "4.990000");
    const std::vector<std::string> headerX = GroupValues(text.substr(0, text.find("ENDSEC")), "10");
    const std::vector<std::string> headerY = GroupValues(text.substr(0, text.find("ENDSEC")), "20");
    EXPECT_EQ(headerX, (std::vector<std::string>{"0.000000", "9.990000", "0.000000", "9.990000"}));
    EXPECT_EQ(headerY, (std::vector<std::string>{"0.000000", "4.990000", "0.000000", "4.990000"}));
}

TEST(DxfExport, ColorToAciTable)
{
    struct Case {
        int r, g, b;
        int aci;
    };
    const Case cases[] = {
        {255, 0, 0, 1},     {255, 255, 0, 2},   {0, 255, 0, 3},     {0, 255, 255, 4},   {0, 0, 255, 5},
        {255, 0, 255, 6},   {255, 255, 255, 7}, {128, 128, 128, 8}, {192, 192, 192, 9}, {0, 0, 0, 3},
        {0, 192, 192, 3},   {0, 250, 0, 3},     {63, 0, 0, 3},      {64, 0, 0, 3},      {63, 255, 63, 3},
        {255, 63, 0, 1},    {0, 63, 255, 5},    {127, 127, 127, 3}, {191, 191, 191, 8}, {254, 254, 254, 9},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ColorToAci(RGB(c.r, c.g, c.b)), c.aci) << c.r << "," << c.g << "," << c.b;
}

TEST(DxfExport, LayerTableAndNames)
{
    TempDir dir;
    CZelDoc doc;
    MakeDxfExampleDocument(doc);
    const std::string path = dir.File("a.dxf");
    ASSERT_EQ(doc.ExportVector(path.c_str(), kExportDxf, CVectorExport::Given(DxfOptions(kDxfPixelSpace))), TRUE);
    const std::string text = ReadFileBytes(path);
    // Table: count then each layer with its colour; the line break became a space.
    EXPECT_EQ(GroupValues(text, "70")[0], "3");
    EXPECT_EQ(GroupValues(text, "62"), (std::vector<std::string>{"3", "1", "5"}));
    const std::vector<std::string> names = GroupValues(EntitiesSection(text), "8");
    EXPECT_EQ(names.front(), "0");
    EXPECT_NE(std::find(names.begin(), names.end(), "Roads"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "Default"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "Water  ways"), names.end());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(text.begin(), text.end(), '\r'));
    EXPECT_EQ(DxfText("a\nb\rc"), "a b c");

    // An empty table writes no TABLES section.
    doc.Vectors().EditLayers()->RemoveAll();
    ASSERT_EQ(doc.ExportVector(path.c_str(), kExportDxf, CVectorExport::Given(DxfOptions(kDxfPixelSpace))), TRUE);
    EXPECT_EQ(ReadFileBytes(path).find("TABLES"), std::string::npos);
}

TEST(DxfExport, IncludedKindsAndPresetCoordinateSystems)
{
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi ui(rec);
    CZelDoc doc;
    MakeDxfExampleDocument(doc);
    const std::string path = dir.File("a.dxf");
    CDxfExportOptions o = DxfOptions(kDxfPixelSpace);
    o.lines = FALSE;
    ASSERT_EQ(doc.ExportVector(path.c_str(), kExportDxf, CVectorExport::Given(o)), TRUE);
    EXPECT_EQ(EntitiesSection(ReadFileBytes(path)), "0\r\nENDSEC\r\n0\r\nEOF\r\n");

    // A remembered Use TFW without a world file: the identity, unflipped.
    doc.Settings().mappingMethod = 2;
    ASSERT_EQ(doc.ExportVector(path.c_str(), kExportDxf), TRUE);
    std::vector<std::string> ys = GroupValues(EntitiesSection(ReadFileBytes(path)), "20");
    EXPECT_EQ(ys[1], "0.000000");
    EXPECT_EQ(ys[3], "499.000000");
    // Bi-Linear with 2 control points or fewer: the identity too.
    doc.Settings().mappingMethod = 0;
    ASSERT_EQ(doc.ExportVector(path.c_str(), kExportDxf), TRUE);
    EXPECT_EQ(GroupValues(EntitiesSection(ReadFileBytes(path)), "20")[3], "499.000000");
    EXPECT_EQ(doc.Settings().mappingMethod, 0); // the DXF export does not change it

    // A remembered Triangulation with too few control points fails before writing.
    doc.Settings().mappingMethod = 1;
    std::ofstream(path) << "previous";
    EXPECT_EQ(doc.ExportVector(path.c_str(), kExportDxf), FALSE);
    EXPECT_EQ(rec.Messages(), std::vector<std::string>{"Bad control points for mapping, please reselect."});
    EXPECT_EQ(ReadFileBytes(path), "previous");

    EXPECT_EQ(
        doc.ExportVector("/nonexistent-folder/a.dxf", kExportDxf, CVectorExport::Given(DxfOptions(kDxfPixelSpace))),
        FALSE);
    // The writer's own text, then the file and the system's reason.
    EXPECT_EQ(rec.Messages().back(), "Error opening DXF file. Not saved.\n/nonexistent-folder/a.dxf: No such file or "
                                     "directory.");
}

TEST(DxfExport, MappedCoordinatesAndExtents)
{
    TempDir dir;
    CZelDoc doc;
    RECT ws{0, 0, 100, 100};
    ASSERT_TRUE(doc.SetWorkspaceRect(&ws));
    AddLine(*doc.Vectors().EditLines(), 0, 7, {{10, 20}});
    // A rotated world file: the header's extents hold all four corners.
    doc.Georef().EditWorldFile()->Set(0, 1, 1000, 1, 0, 2000);
    const std::string path = dir.File("a.dxf");
    ASSERT_EQ(doc.ExportVector(path.c_str(), kExportDxf, CVectorExport::Given(DxfOptions(kDxfUseTfw, FALSE))), TRUE);
    std::string text = ReadFileBytes(path);
    EXPECT_EQ(GroupValues(EntitiesSection(text), "10")[0], "1020.000000");
    EXPECT_EQ(GroupValues(EntitiesSection(text), "20")[0], "2010.000000");
    const std::string header = text.substr(0, text.find("ENDSEC"));
    EXPECT_EQ(GroupValues(header, "10")[0], "1000.000000");
    EXPECT_EQ(GroupValues(header, "10")[1], "1100.000000");
    EXPECT_EQ(GroupValues(header, "20")[0], "2000.000000");
    EXPECT_EQ(GroupValues(header, "20")[1], "2100.000000");

    // Triangulation of corner points on X = 2x + 100, Y = 0.25x - 1.5y + 500.
    for (double x : {0.0, 100.0})
        for (double y : {0.0, 100.0})
            AddControlPoint(doc, x, y, 2 * x + 100, 0.25 * x - 1.5 * y + 500);
    ASSERT_EQ(doc.ExportVector(path.c_str(), kExportDxf, CVectorExport::Given(DxfOptions(kDxfTriangulation, TRUE))),
              TRUE);
    text = ReadFileBytes(path);
    EXPECT_EQ(GroupValues(EntitiesSection(text), "10")[1], "120.000000");
    EXPECT_EQ(GroupValues(EntitiesSection(text), "20")[1], "472.500000");
    EXPECT_EQ(GroupValues(EntitiesSection(text), "30"), (std::vector<std::string>{"7.000000", "7.000000"}));
    EXPECT_FALSE(doc.Vectors().Triangles().IsEmpty());

    // A vertex the triangulation cannot place fails the export.
    doc.Vectors().Lines().GetHead()->AddPoint(60000, 60000);
    RecordingUiServices rec;
    ScopedUi ui(rec);
    std::ofstream(path) << "previous";
    EXPECT_EQ(doc.ExportVector(path.c_str(), kExportDxf, CVectorExport::Given(DxfOptions(kDxfTriangulation))), FALSE);
    EXPECT_EQ(ReadFileBytes(path), "previous");
    EXPECT_TRUE(rec.Saw("Bad control points for mapping, please reselect."));
}

TEST(DxfExport, BatchFormsAndTheQuietFlag)
{
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi ui(rec);
    CZelDoc doc;
    RECT ws{0, 0, 999, 499};
    ASSERT_TRUE(doc.SetWorkspaceRect(&ws));
    doc.Raster().EditImage()->xResolution = doc.Raster().EditImage()->yResolution = 100.0f;
    AddLine(*doc.Vectors().EditLines(), 0, 5, {{0, 0}, {0, 499}});
    const std::string path = dir.File("a.dxf");

    // Batch image coordinates at 100 pixels per unit: y 0 gives 4.99, y 499 gives 0.
    doc.SetQuiet(TRUE);
    ASSERT_EQ(doc.ExportVector(path.c_str(), kExportDxf, CVectorExport::BatchLines(FALSE)), TRUE);
    std::string text = ReadFileBytes(path);
    EXPECT_EQ(GroupValues(EntitiesSection(text), "20"), (std::vector<std::string>{"4.990000", "0.000000"}));
    EXPECT_TRUE(GroupValues(text, "30").empty());
    EXPECT_EQ(doc.Settings().vectorPath, "");
    doc.SetQuiet(FALSE);
    ASSERT_EQ(doc.ExportVector(path.c_str(), kExportDxf, CVectorExport::BatchLines(FALSE)), TRUE);
    EXPECT_EQ(GroupValues(ReadFileBytes(path), "30").size(), 3u);

    // The geo form asks about IDs only outside batch runs.
    AddControlPoint(doc, 0, 0, 10, 10);
    rec.answers.push_back(Answer::Yes);
    ASSERT_EQ(doc.ExportVector(path.c_str(), kExportDxf, CVectorExport::BatchLines(FALSE, true)), TRUE);
    EXPECT_TRUE(rec.Saw("Save vector ID as Z value?"));
    text = ReadFileBytes(path);
    EXPECT_EQ(GroupValues(EntitiesSection(text), "20"), (std::vector<std::string>{"0.0", "0.000000", "499.000000"}));
    EXPECT_EQ(GroupValues(text, "30").size(), 3u);
    rec.events.clear();
    doc.SetQuiet(TRUE);
    ASSERT_EQ(doc.ExportVector(path.c_str(), kExportDxf, CVectorExport::BatchLines(FALSE, true)), TRUE);
    EXPECT_FALSE(rec.Saw("Save vector ID as Z value?"));
    EXPECT_TRUE(GroupValues(ReadFileBytes(path), "30").empty());

    // Points of the point layer command: a DXF of the header and the end.
    ASSERT_EQ(doc.ExportVector(path.c_str(), PointLayerFormat(1), CVectorExport::PointLayer()), TRUE);
    EXPECT_EQ(EntitiesSection(ReadFileBytes(path)), "0\r\nENDSEC\r\n0\r\nEOF\r\n");
}

// A drawing written in pixel or paper space comes back where its lines
// were when imported into a document with the same workspace and
// resolution; into another document it is read as it stands.
TEST(DxfExport, PixelAndPaperSpaceDrawingsImportWhereTheyWere)
{
    QuietUiServices quiet;
    ScopedUi scope(quiet);
    for (const int coordinates : {kDxfPixelSpace, kDxfPaperSpace}) {
        SCOPED_TRACE(coordinates == kDxfPixelSpace ? "pixel space" : "paper space");
        TempDir dir;
        CZelDoc doc;
        MakeDxfExampleDocument(doc);
        doc.Raster().EditImage()->xResolution = 300.0f;
        doc.Raster().EditImage()->yResolution = 200.0f;
        const std::string path = dir.File("round.dxf");
        ASSERT_EQ(doc.ExportVector(path.c_str(), kExportDxf, CVectorExport::Given(DxfOptions(coordinates, FALSE))),
                  TRUE);

        CZelDoc back;
        RECT ws{0, 0, 999, 499};
        ASSERT_TRUE(back.SetWorkspaceRect(&ws));
        back.Raster().EditImage()->xResolution = 300.0f;
        back.Raster().EditImage()->yResolution = 200.0f;
        ASSERT_TRUE(back.ImportVector(path.c_str()));
        std::vector<const CChain *> written, read;
        for (const CChain *c : doc.Vectors().Lines())
            if (c->GetCount() > 0)
                written.push_back(c);
        for (const CChain *c : back.Vectors().Lines())
            read.push_back(c);
        ASSERT_EQ(read.size(), written.size());
        for (size_t i = 0; i < read.size(); i++) {
            ASSERT_EQ(read[i]->GetCount(), written[i]->GetCount());
            for (int k = 0; k < read[i]->GetCount(); k++) {
                EXPECT_NEAR(read[i]->At(k).x, written[i]->At(k).x, 2e-3) << i << ' ' << k;
                EXPECT_NEAR(read[i]->At(k).y, written[i]->At(k).y, 2e-3) << i << ' ' << k;
            }
        }

        // Another workspace: the file's coordinates as they stand (paper
        // space units are then too small and get scaled on the way in).
        if (coordinates != kDxfPixelSpace)
            continue;
        CZelDoc other;
        RECT small{0, 0, 99, 99};
        ASSERT_TRUE(other.SetWorkspaceRect(&small));
        ASSERT_TRUE(other.ImportVector(path.c_str()));
        const CChain *first = *other.Vectors().Lines().begin();
        EXPECT_FLOAT_EQ(first->At(0).y, 499.0f);
    }
}
