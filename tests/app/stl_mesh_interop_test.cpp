// The binary STL model checked by an independent mesh program: admesh reads
// every facet, finds the solid closed and consistently wound, and keeps
// every stored normal (it recomputes each and counts those it had to fix);
// models that leave voids out are one closed part too.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <regex>
#include <string>

#include "app/OpenGLDoc.h"
#include "app/ZelDoc.h"
#include "formats/ElevationGrid.h"
#include "platform/UiServices.h"
#include "support/Commands.h"
#include "support/TestSupport.h"

namespace {

// The number admesh prints after a label such as "Normals fixed"; -1 when
// the label is missing.
long AdmeshFigure(const std::string &report, const std::string &label)
{
    std::smatch m;
    if (!std::regex_search(report, m, std::regex(label + "\\s*:\\s*(-?[0-9]+)")))
        return -1;
    return std::stol(m[1]);
}

} // namespace

TEST(StlMeshInterop, AdmeshKeepsEveryNormalOfAClosedSolid)
{
    if (!testcmd::HaveProgram("admesh"))
        GTEST_SKIP() << "admesh is not installed";
    RecordingUiServices ui;
    ScopedUi scope(ui);
    TempDir dir;
    // A slope with a ridge, so that the facets face many ways.
    std::string grid = "ncols 6\nnrows 5\nxllcorner 0\nyllcorner 0\ncellsize 10\nNODATA_value -9999\n";
    for (int i = 0; i < 5; i++) {
        for (int k = 0; k < 6; k++)
            grid += std::to_string(i * 7 + (k == 3 ? 25 : k * 3)) + " ";
        grid += "\n";
    }
    WriteFileBytes(dir.File("m.grd"), grid);
    COpenGLDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(dir.File("m.grd")));
    ASSERT_TRUE(doc.ExportModel(dir.File("m.stl"), 1.5f));

    int status = 0;
    const std::string report = testcmd::RunCapture("admesh '" + dir.File("m.stl") + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << report;
    EXPECT_EQ(AdmeshFigure(report, "Number of facets"), static_cast<long>(StlTriangleCount(6, 5))) << report;
    EXPECT_EQ(AdmeshFigure(report, "Normals fixed"), 0) << report;
    EXPECT_EQ(AdmeshFigure(report, "Facets reversed"), 0) << report;
    EXPECT_EQ(AdmeshFigure(report, "Backwards edges"), 0) << report;
    EXPECT_EQ(AdmeshFigure(report, "Edges fixed"), 0) << report;
}

namespace {

// admesh's verdict on a model: one part, no facet with an open edge.
void ExpectOneClosedPart(const std::string &stl)
{
    int status = 0;
    const std::string report = testcmd::RunCapture("admesh '" + stl + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << report;
    EXPECT_GT(AdmeshFigure(report, "Number of facets"), 0) << report;
    EXPECT_EQ(AdmeshFigure(report, "Number of parts"), 1) << report;
    EXPECT_EQ(AdmeshFigure(report, "Total disconnected facets"), 0) << report;
    EXPECT_EQ(AdmeshFigure(report, "Backwards edges"), 0) << report;
}

} // namespace

// Nested contour rings imported as a line file, gridded as the Create 3D
// Grid File command does, and the grid's model: the nodes beyond the
// outermost ring have no height, and the solid that leaves them out is
// still one closed part, walls going down along the void to the base.
TEST(StlMeshInterop, ContourGridModelIsOneClosedSolid)
{
    if (!testcmd::HaveProgram("admesh"))
        GTEST_SKIP() << "admesh is not installed";
    RecordingUiServices ui;
    ScopedUi scope(ui);
    TempDir dir;
    const double cx = 250, cy = 200, pi = std::acos(-1.0);
    std::string gen;
    for (int j = 0; j < 9; j++) {
        gen += std::to_string(200 + 50 * j) + "\n";
        for (int v = 0; v <= 72; v++) {
            const double t = 2 * pi * (v % 72) / 72;
            gen += std::to_string(cx + (220 - 22 * j) * std::cos(t)) + "," +
                   std::to_string(cy + (170 - 17 * j) * std::sin(t)) + "\n";
        }
        gen += "END\n";
    }
    WriteFileBytes(dir.File("rings.gen"), gen + "END\n");
    CZelDoc doc;
    doc.SetQuiet(TRUE);
    ASSERT_TRUE(doc.ImportVector(dir.File("rings.gen").c_str()));
    const RECT ws = doc.Workspace();
    CGrid grid(&doc.Vectors().Lines(), &doc.Vectors().Points(), ws, 5, dir.File("rings.grd"));
    ASSERT_TRUE(grid.WriteAsciiGridFile());
    // A node outside the outermost ring has no height; one well inside it has.
    int outside = 0;
    for (int r = 0; r < grid.Rows(); r++)
        for (int c = 0; c < grid.Columns(); c++) {
            const double dx = (ws.left + 5.0 * c - cx) / 220, dy = (ws.top + 5.0 * r - cy) / 170;
            const double e = dx * dx + dy * dy;
            const float v = grid.NodeValues()[size_t(r) * grid.Columns() + c];
            if (e > 1.0) {
                outside++;
                EXPECT_TRUE(IsNoElevation(v)) << r << " " << c << ": " << v;
            } else if (e < 0.95) {
                EXPECT_FALSE(IsNoElevation(v)) << r << " " << c;
            }
        }
    EXPECT_GT(outside, 1000);

    COpenGLDoc model;
    ASSERT_TRUE(model.OnOpenDocument(dir.File("rings.grd")));
    ASSERT_TRUE(model.ExportModel(dir.File("rings.stl"), 1.0f));
    ExpectOneClosedPart(dir.File("rings.stl"));
    // The DXF faces are the same triangles.
    ASSERT_TRUE(model.ExportModel(dir.File("rings.dxf"), 1.0f));
    const std::string stl = ReadFileBytes(dir.File("rings.stl")), dxf = ReadFileBytes(dir.File("rings.dxf"));
    ASSERT_GE(stl.size(), 84u);
    uint32_t facets = 0;
    std::memcpy(&facets, stl.data() + 80, 4);
    size_t faces = 0;
    for (size_t at = dxf.find("3DFACE"); at != std::string::npos; at = dxf.find("3DFACE", at + 1))
        faces++;
    EXPECT_EQ(faces, facets);
}

// A real DEM whose profiles leave voids at the corners of its frame.
TEST(StlMeshInterop, DemWithVoidsIsOneClosedSolid)
{
    if (!testcmd::HaveProgram("admesh"))
        GTEST_SKIP() << "admesh is not installed";
    const std::string dem = SharedDataFile("vtkdata/Data/SainteHelens.dem");
    if (dem.empty())
        GTEST_SKIP() << "../shared/data is absent";
    RecordingUiServices ui;
    ScopedUi scope(ui);
    TempDir dir;
    COpenGLDoc model;
    ASSERT_TRUE(model.OnOpenDocument(dem));
    ASSERT_TRUE(model.HasVoids());
    ASSERT_TRUE(model.ExportModel(dir.File("dem.stl"), 1.0f));
    ExpectOneClosedPart(dir.File("dem.stl"));
}
