// The decimals of the text formats' coordinates: a hundredth of the sheet's
// pixel as the export's mapping writes it, never fewer than six, in every
// text writer.
#include <gtest/gtest.h>

#include <regex>

#include "formats/ExportTestSupport.h"
#include "formats/FormatRegistry.h"
#include "georef/ControlPt.h"
#include "georef/Triangle.h"

namespace {

CExportSource SheetOf(const RECT &workspace)
{
    CExportSource source;
    source.workspace = workspace;
    return source;
}

// A world file of square pixels of `pixel` units, north up, at (x0, y0).
CExportMapping NorthUp(double pixel, double x0, double y0)
{
    const double x[4] = {pixel, 0.0, x0, 0.0};
    const double y[4] = {0.0, -pixel, y0, 0.0};
    return CExportMapping::Records(x, y, kTransformAffine);
}

} // namespace

TEST(ExportDecimals, AHundredthOfThePixelAtLeastSix)
{
    const CExportSource sheet = SheetOf(RECT{0, 0, 2000, 1500});
    struct Case {
        const char *name;
        CExportMapping mapping;
        int decimals;
    } cases[] = {
        {"image pixels", CExportMapping::Image(), 6},
        {"the vertical flip", CExportMapping::VerticalFlip(sheet.workspace), 6},
        {"UTM metres of half a metre", NorthUp(0.5, 500000, 4400000), 6},
        {"State Plane feet", NorthUp(2.5, 681480, 1913050), 6},
        {"degrees of 9e-7 (a tenth of a metre)", NorthUp(9.0e-7, -74.0, 40.72), 9},
        {"degrees of 1e-5", NorthUp(1.0e-5, 10.0, 50.0), 7},
        {"degrees of 1e-4", NorthUp(1.0e-4, 10.0, 50.0), 6},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExportDecimals(sheet, c.mapping), c.decimals) << c.name;

    // A bilinear fit whose pixels shrink across the sheet (to 1.07e-6 at
    // the bottom): the smallest pixel counts.
    const double x[4] = {1.0e-4, 0.0, -6.6e-8, 10.0};
    const double y[4] = {0.0, -1.0e-4, 0.0, 50.0};
    EXPECT_EQ(ExportDecimals(sheet, CExportMapping::Records(x, y, kTransformBilinear)), 8);

    // A triangulation in degrees, as an affine one would.
    CControlPtList cps;
    for (const auto &p : {std::pair<int, int>{0, 0}, {2000, 0}, {0, 1500}, {2000, 1500}, {700, 400}}) {
        CControlPt *cp = cps.AddNew();
        cp->m_sourceX = p.first;
        cp->m_sourceY = p.second;
        cp->m_targetX = -74.0 + 9.0e-7 * p.first;
        cp->m_targetY = 40.72 - 9.0e-7 * p.second;
    }
    CTriangleList triangles;
    ASSERT_TRUE(triangles.Triangulate(cps, sheet.workspace, FALSE));
    EXPECT_EQ(ExportDecimals(sheet, CExportMapping::Triangles(&triangles)), 9);

    // Nothing mappable (no triangles): the formats' six.
    CTriangleList none;
    EXPECT_EQ(ExportDecimals(sheet, CExportMapping::Triangles(&none)), 6);
}

// Every text format of a sheet in degrees writes the vertex, the point and
// the note corner with the nine decimals that keep a tenth of a metre's
// pixels apart; the same sheet in pixels keeps the six it always had.
TEST(ExportDecimals, EveryTextWriterOfADegreeSheet)
{
    CZelDoc doc;
    RECT ws{0, 0, 2000, 1500};
    ASSERT_TRUE(doc.SetWorkspaceRect(&ws));
    doc.Georef().EditWorldFile()->Set(9.0e-7, 0.0, -74.0, 0.0, -9.0e-7, 40.72);
    doc.Settings().mappingMethod = MappingMethodToStored(MappingMethod::UseTfw);
    AddLine(*doc.Vectors().EditLines(), 0, 3, {{10.5f, 20.5f}, {11.5f, 20.5f}});
    doc.Vectors().EditPoints()->AddPoint(10.5f, 20.5f, 7.0f, 11, 0);
    doc.Vectors().EditNotes()->AddNote(RECT{10, 20, 60, 40}, "N");
    struct Case {
        int code;
        const char *file;
        const char *x; // the line's first vertex (or the point) as written
    } cases[] = {
        {kExportGen, "a.gen", "-73.999990550"}, {kExportDxf, "a.dxf", "-73.999990550"},
        {kExportMif, "a.mif", "-73.999990550"}, {kExportXyz, "a.xyz", "-73.999990550"},
        {kExportSdl, "a.sdl", "-73.999990550"}, {kExportPnt, "a.pnt", "-73.999990550"},
    };
    TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir.File(c.file);
        // Each format's initial options (no dialog here) map through the world file.
        ASSERT_EQ(doc.ExportVector(path.c_str(), c.code), TRUE);
        std::string text = ReadFileBytes(path);
        // The DXF header's extents are floats, as they always were.
        text = text.substr(text.find("ENTITIES") == std::string::npos ? 0 : text.find("ENTITIES"));
        EXPECT_NE(text.find(c.x), std::string::npos) << text.substr(0, 600);
        EXPECT_FALSE(std::regex_search(text, std::regex("-73\\.[0-9]{6}[^0-9]"))) << "six decimals somewhere";
    }
    // The note's corner in the MIF and DXF files.
    EXPECT_NE(ReadFileBytes(dir.File("a.mif")).find("-73.999991000 40.719964000"), std::string::npos);
    EXPECT_NE(ReadFileBytes(dir.File("a.dxf")).find("10\r\n-73.999991000\r\n20\r\n40.719982000"),
              std::string::npos);

    // In pixels: six decimals, as before.
    ASSERT_EQ(doc.ExportVector(dir.File("p.gen").c_str(), kExportGen, CVectorExport::BatchLines(FALSE)), TRUE);
    EXPECT_NE(ReadFileBytes(dir.File("p.gen")).find("10.500000,"), std::string::npos);
}
