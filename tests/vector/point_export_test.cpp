// The document's points in the vector exports: PNT with its mapping
// methods, XYZ after the lines, DXF POINT entities; hidden points never.
#include <gtest/gtest.h>

#include "formats/ExportTestSupport.h"
#include "formats/FormatRegistry.h"
#include "support/TestSupport.h"

namespace {

// Workspace (0, 0, 100, 100); two visible points on layers "0" and
// "Wells", one hidden point, one line.
void MakeDocument(CZelDoc &doc)
{
    RECT ws{0, 0, 100, 100};
    ASSERT_TRUE(doc.SetWorkspaceRect(&ws));
    CLayer *wells = doc.Vectors().EditLayers()->AddNewLayer();
    wells->m_name = "Wells";
    doc.Vectors().EditPoints()->AddPoint(10.0f, 20.0f, 12.75f, 11, 0);
    doc.Vectors().EditPoints()->AddPoint(30.5f, 7.25f, -3.5f, 11, 0)->layer = wells->m_id;
    doc.Vectors().EditPoints({}, OnLayers::Hidden)->AddPoint(50.0f, 50.0f, 99.0f, 11, 0);
    AddLine(*doc.Vectors().EditLines(), 0, 5.0f, {{1, 2}, {3, 4}});
}

CArcExportOptions Arc(int method, BOOL integerIds)
{
    CArcExportOptions o(nullptr);
    o.method = method;
    o.saveIdAsInteger = integerIds;
    return o;
}

} // namespace

TEST(PointExport, PntByMappingMethod)
{
    TempDir dir;
    CZelDoc doc;
    MakeDocument(doc);
    // X = 2x + 100, Y = -y + 500 at the workspace corners (an exact bilinear fit).
    for (auto c : {std::pair<double, double>{0, 0}, {100, 0}, {0, 100}, {100, 100}})
        AddControlPoint(doc, c.first, c.second, 2 * c.first + 100, 500 - c.second);

    const std::string plain = dir.File("plain.pnt");
    ASSERT_EQ(doc.ExportVector(plain.c_str(), kExportPnt, CVectorExport::Given(Arc(0, TRUE))), TRUE);
    EXPECT_EQ(ReadFileBytes(plain), "12,10.000000,20.000000\r\n-3,30.500000,7.250000\r\nEND\r\n");
    EXPECT_EQ(doc.Settings().pointPath, plain);

    const std::string flipped = dir.File("flipped.pnt");
    ASSERT_EQ(doc.ExportVector(flipped.c_str(), kExportPnt, CVectorExport::Given(Arc(4, FALSE))), TRUE);
    EXPECT_EQ(ReadFileBytes(flipped), "12.750000,10.000000,80.000000\r\n-3.500000,30.500000,92.750000\r\nEND\r\n");
    EXPECT_EQ(doc.Vectors().Points().GetHead()->y, 20.0f); // the document stays as it was
    EXPECT_EQ(doc.Settings().pointPath, plain);

    const std::string bilinear = dir.File("bilinear.pnt");
    ASSERT_EQ(doc.ExportVector(bilinear.c_str(), kExportPnt, CVectorExport::Given(Arc(1, TRUE))), TRUE);
    const std::vector<std::string> lines = CrLfLines(ReadFileBytes(bilinear));
    ASSERT_EQ(lines.size(), 3u);
    double id, x, y;
    ASSERT_EQ(std::sscanf(lines[1].c_str(), "%lf,%lf,%lf", &id, &x, &y), 3);
    EXPECT_EQ(id, -3);
    EXPECT_NEAR(x, 161.0, 1e-6);
    EXPECT_NEAR(y, 492.75, 1e-6);

    const std::string triangulated = dir.File("tri.pnt");
    ASSERT_EQ(doc.ExportVector(triangulated.c_str(), kExportPnt, CVectorExport::Given(Arc(2, TRUE))), TRUE);
    ASSERT_EQ(std::sscanf(CrLfLines(ReadFileBytes(triangulated))[0].c_str(), "%lf,%lf,%lf", &id, &x, &y), 3);
    EXPECT_EQ(id, 12); // the integer option holds for the triangulation too
    EXPECT_NEAR(x, 120.0, 1e-6);
    EXPECT_NEAR(y, 480.0, 1e-6);
}

TEST(PointExport, XyzAfterTheLinesAndDxfPoints)
{
    TempDir dir;
    CZelDoc doc;
    MakeDocument(doc);
    CXyzExportOptions xyz(nullptr);
    xyz.lines = TRUE;
    xyz.points = TRUE;
    const std::string path = dir.File("a.xyz");
    ASSERT_EQ(doc.ExportVector(path.c_str(), kExportXyz, CVectorExport::Given(xyz)), TRUE);
    EXPECT_EQ(CrLfLines(ReadFileBytes(path)),
              (std::vector<std::string>{"1.000000 2.000000 5.000000", "3.000000 4.000000 5.000000",
                                        "10.000000 20.000000 12.750000", "30.500000 7.250000 -3.500000"}));

    // The point layer's DXF: image units (no resolution), not mirrored, Z = ID.
    const std::string dxf = dir.File("p.dxf");
    ASSERT_EQ(doc.ExportVector(dxf.c_str(), PointLayerFormat(1), CVectorExport::PointLayer()), TRUE);
    const std::string text = ReadFileBytes(dxf);
    EXPECT_NE(text.find("0\r\nPOINT\r\n8\r\n0\r\n10\r\n10.000000\r\n20\r\n20.000000\r\n30\r\n12.750000\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("0\r\nPOINT\r\n8\r\nWells\r\n10\r\n30.500000\r\n20\r\n7.250000\r\n30\r\n-3.500000\r\n"),
              std::string::npos);
    EXPECT_EQ(text.find("99.000000"), std::string::npos); // the hidden point
}
