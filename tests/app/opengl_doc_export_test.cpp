// The 3-D model exports of the 3-D document: STL read back by a reader that
// checks the file's size against its triangle count, DXF faces, VRML points
// and colours, XYZ points, and the writer chosen by the file's extension.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "app/OpenGLDoc.h"
#include "app/ZelDoc.h"
#include "formats/ElevationGrid.h"
#include "draw/ColorRamp.h"
#include "platform/UiServices.h"
#include "support/TestSupport.h"
#include "support/TestUi.h"

namespace {

// A document over an ASCII grid of C columns and R rows; heights row * 10 + column.
void OpenGrid(COpenGLDoc &doc, const TempDir &dir, int C, int R, float cell = 2.0f)
{
    std::string text = "ncols " + std::to_string(C) + "\nnrows " + std::to_string(R) +
                       "\nxllcorner 0\nyllcorner 0\ncellsize " + std::to_string(cell) + "\nNODATA_value -9999\n";
    for (int i = 0; i < R; i++) {
        for (int k = 0; k < C; k++)
            text += std::to_string(i * 10 + k) + " ";
        text += "\n";
    }
    WriteFileBytes(dir.File("m.grd"), text);
    ASSERT_TRUE(doc.OnOpenDocument(dir.File("m.grd")));
}

struct StlTriangle {
    float normal[3];
    float v[3][3];
};

// Binary STL: 80-byte header, count, 50 bytes a triangle; the count must
// match the file's size exactly.
bool ReadStl(const std::string &bytes, std::vector<StlTriangle> &out)
{
    if (bytes.size() < 84)
        return false;
    uint32_t count;
    std::memcpy(&count, bytes.data() + 80, 4);
    if (bytes.size() != 84 + 50 * uint64_t(count))
        return false;
    out.resize(count);
    for (uint32_t t = 0; t < count; t++)
        std::memcpy(&out[t], bytes.data() + 84 + 50 * t, 48);
    return true;
}

size_t Count(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

} // namespace

// Every edge of a closed, consistently wound solid is run once in each
// direction; returns the edges that are not (as mesh checkers count them).
int OpenOrFlippedEdges(const std::vector<StlTriangle> &tris)
{
    std::map<std::pair<std::array<float, 3>, std::array<float, 3>>, int> directed;
    for (const StlTriangle &t : tris)
        for (int e = 0; e < 3; e++) {
            const std::array<float, 3> a{t.v[e][0], t.v[e][1], t.v[e][2]};
            const std::array<float, 3> b{t.v[(e + 1) % 3][0], t.v[(e + 1) % 3][1], t.v[(e + 1) % 3][2]};
            directed[{a, b}]++;
        }
    int bad = 0;
    for (const auto &[edge, n] : directed) {
        const auto reverse = directed.find({edge.second, edge.first});
        bad += n != 1 || reverse == directed.end() || reverse->second != 1;
    }
    return bad;
}

// Facets whose stored normal is not the unit vector of (v1 - v0) x (v2 - v0).
int WrongNormals(const std::vector<StlTriangle> &tris)
{
    int wrong = 0;
    for (const StlTriangle &t : tris) {
        double u[3], w[3];
        for (int c = 0; c < 3; c++) {
            u[c] = double(t.v[1][c]) - t.v[0][c];
            w[c] = double(t.v[2][c]) - t.v[0][c];
        }
        const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        bool ok = length > 0.0;
        for (int c = 0; ok && c < 3; c++)
            ok = std::abs(t.normal[c] - n[c] / length) < 1e-5;
        wrong += ok ? 0 : 1;
    }
    return wrong;
}

TEST(ModelExport, StlOfAThreeByThreeGrid)
{
    ScopedRecording rec;
    TempDir dir;
    COpenGLDoc doc;
    OpenGrid(doc, dir, 3, 3);
    ASSERT_TRUE(doc.ExportModel(dir.File("model.Stl"), 0.0f));
    const std::string bytes = ReadFileBytes(dir.File("model.Stl"));
    // 8 surface, 8 side, 8 front and back, 8 base triangles.
    ASSERT_EQ(StlTriangleCount(3, 3), 32u);
    ASSERT_EQ(bytes.size(), 84u + 32 * 50);
    // A binary header that does not read as the start of an ASCII STL.
    EXPECT_EQ(bytes.substr(0, 13), std::string("Zel 3D model\0", 13));
    EXPECT_NE(bytes.rfind("solid", 0), 0u);
    std::vector<StlTriangle> tris;
    ASSERT_TRUE(ReadStl(bytes, tris));
    ASSERT_EQ(tris.size(), 32u);
    // The first surface triangle (B, D, C) of cell (0, 0), in map
    // coordinates: easting 1 + 2k, northing 5 - 2i (row 0 is the northern
    // one), the height third.
    const float first[3][3] = {{1, 5, 0}, {3, 3, 11}, {3, 5, 1}};
    for (int v = 0; v < 3; v++)
        for (int c = 0; c < 3; c++)
            EXPECT_EQ(tris[0].v[v][c], first[v][c]);
    // The base closes the solid 40 below the lowest node, within the
    // grid's corners.
    for (int t = 24; t < 32; t++)
        for (int v = 0; v < 3; v++) {
            EXPECT_EQ(tris[t].v[v][2], kModelBaseHeight);
            EXPECT_LE(std::abs(tris[t].v[v][0] - 3), 2);
            EXPECT_LE(std::abs(tris[t].v[v][1] - 3), 2);
        }
}

TEST(ModelExport, StlSolidIsClosedConsistentlyWoundAndNormalsFollowTheWinding)
{
    ScopedRecording rec;
    TempDir dir;
    for (const auto &[C, R] : {std::pair{3, 3}, std::pair{4, 2}, std::pair{7, 5}, std::pair{2, 6}}) {
        SCOPED_TRACE(std::to_string(C) + " x " + std::to_string(R));
        COpenGLDoc doc;
        OpenGrid(doc, dir, C, R);
        ASSERT_TRUE(doc.ExportModel(dir.File("m.stl"), 1.0f));
        std::vector<StlTriangle> tris;
        ASSERT_TRUE(ReadStl(ReadFileBytes(dir.File("m.stl")), tris));
        EXPECT_EQ(tris.size(), StlTriangleCount(C, R));
        EXPECT_EQ(OpenOrFlippedEdges(tris), 0);
        EXPECT_EQ(WrongNormals(tris), 0);
    }
}

TEST(ModelExport, VerticalScaleDoublesEveryHeightButTheBase)
{
    ScopedRecording rec;
    TempDir dir;
    COpenGLDoc doc;
    OpenGrid(doc, dir, 4, 2);
    ASSERT_TRUE(doc.ExportModel(dir.File("a.xyz"), 1.0f));
    ASSERT_TRUE(doc.ExportModel(dir.File("b.xyz"), 2.0f));
    const std::string one = ReadFileBytes(dir.File("a.xyz")), two = ReadFileBytes(dir.File("b.xyz"));
    EXPECT_EQ(Count(one, "\r\n"), 8u);
    // Easting, northing, height of the nodes, each the centre of its cell
    // (half a cell in from xllcorner): row 0 is the northern one.
    EXPECT_EQ(one.substr(0, one.find('\r')), "1.000000 3.000000 0.000000");
    EXPECT_NE(two.find("3.000000 1.000000 22.000000\r\n"), std::string::npos) << two; // row 1, column 1: 11 * 2
    EXPECT_EQ(doc.m_verticalExaggeration, 2.0f);

    ASSERT_TRUE(doc.ExportModel(dir.File("scaled.stl"), 2.0f));
    std::vector<StlTriangle> tris;
    ASSERT_TRUE(ReadStl(ReadFileBytes(dir.File("scaled.stl")), tris));
    float top = 0;
    for (const StlTriangle &t : tris)
        for (const auto &v : t.v) {
            top = std::max(top, v[2]);
            EXPECT_GE(v[2], kModelBaseHeight);
        }
    EXPECT_EQ(top, 26.0f);
}

TEST(ModelExport, WriterByExtension)
{
    ScopedRecording rec;
    TempDir dir;
    COpenGLDoc doc;
    OpenGrid(doc, dir, 3, 3);
    struct Case {
        const char *name;
        const char *starts;
    } cases[] = {{"model.txt", "0\r\nSECTION\r\n"}, {"model", "0\r\nSECTION\r\n"}, {"m.DXF", "0\r\nSECTION\r\n"},
                 {"m.wrl", "#VRML V2.0 utf8\r\n"}, {"m.XYZ", "1.000000 5.000000 0.000000\r\n"},
                 {"m.stl", "Zel 3D model"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(doc.ExportModel(dir.File(c.name), 1.0f));
        EXPECT_EQ(ReadFileBytes(dir.File(c.name)).rfind(c.starts, 0), 0u);
    }
    // A file that cannot be created: the message, no file.
    EXPECT_FALSE(doc.ExportModel(dir.File("no/such/folder/m.stl"), 1.0f));
    EXPECT_TRUE(rec.ui.Saw("Error opening file for STL export."));
}

TEST(ModelExport, DxfFacesAndVrmlCounts)
{
    ScopedRecording rec;
    TempDir dir;
    struct Size {
        int C, R;
    } sizes[] = {{3, 3}, {5, 2}, {2, 4}};
    for (const Size &s : sizes) {
        SCOPED_TRACE(std::to_string(s.C) + "x" + std::to_string(s.R));
        COpenGLDoc doc;
        OpenGrid(doc, dir, s.C, s.R);
        const int triangles = 2 * (s.C - 1) * (s.R - 1) + 4 * (s.R - 1) + 4 * (s.C - 1) + 2;
        ASSERT_TRUE(doc.ExportDxf(dir.File("f.dxf")));
        const std::string dxf = ReadFileBytes(dir.File("f.dxf"));
        EXPECT_EQ(Count(dxf, "3DFACE"), size_t(triangles));
        EXPECT_EQ(dxf.substr(dxf.size() - 8), "0\r\nEOF\r\n");

        ASSERT_TRUE(doc.ExportVrml(dir.File("f.wrl")));
        const std::string wrl = ReadFileBytes(dir.File("f.wrl"));
        const size_t points = 4 * size_t(s.C - 1) * (s.R - 1) + 4 * s.R + 4 * s.C + 4;
        const size_t pointsAt = wrl.find("point [ "), colorsAt = wrl.find("color [ "), indexAt = wrl.find("coordIndex");
        ASSERT_TRUE(pointsAt < colorsAt && colorsAt < indexAt);
        const std::string pointPart = wrl.substr(pointsAt, colorsAt - pointsAt);
        const std::string colorPart = wrl.substr(colorsAt, indexAt - colorsAt);
        // Less the closing bracket's line and the colour list's opening.
        EXPECT_EQ(Count(pointPart, "\t\t\t") - 2, points);
        EXPECT_EQ(Count(colorPart, "\t\t\t") - 1, points);
        EXPECT_EQ(Count(pointPart, ",\r\n"), points - 1);
        EXPECT_EQ(Count(wrl.substr(indexAt), "-1"), size_t(triangles));
        EXPECT_EQ(Count(wrl.substr(indexAt), "-1,"), size_t(triangles - 1));
        EXPECT_EQ(Count(colorPart, "0.2 0.2 0.2"), size_t(4 * s.R + 4 * s.C + 4));
    }
}

TEST(ModelExport, VrmlColoursFromTheRampOrTheDrape)
{
    ScopedRecording rec;
    TempDir dir;
    COpenGLDoc doc;
    OpenGrid(doc, dir, 2, 2); // heights 0, 1, 10, 11: range 11
    ASSERT_TRUE(doc.ExportVrml(dir.File("r.wrl")));
    const ColorRamp ramp = BuildColorRamp(kRampTerrain);
    const std::string wrl = ReadFileBytes(dir.File("r.wrl"));
    char line[80];
    // Node (0, 0) has entry 0; the top node (1, 1) entry 255 (one past the
    // last band, held to the last entry).
    std::snprintf(line, sizeof line, "\t\t\t%f %f %f,", ramp[0].r, ramp[0].g, ramp[0].b);
    EXPECT_NE(wrl.find(std::string("color [ \r\n") + line), std::string::npos);
    std::snprintf(line, sizeof line, "%f %f %f,", ramp[255].r, ramp[255].g, ramp[255].b);
    EXPECT_NE(wrl.find(line), std::string::npos);
    EXPECT_EQ(RampIndex(5.5f, 11.0f, 1.0f), 128);
    EXPECT_EQ(RampIndex(3.0f, 0.0f, 1.0f), 0);
    EXPECT_EQ(RampIndex(-1.0f, 11.0f, 1.0f), 0);

    // The drape colours each node; a pixel not read repeats the one before.
    DrapeColorFn drape = [](int column, int row, uint8_t rgb[3]) {
        if (column == 1 && row == 1)
            return false;
        rgb[0] = static_cast<uint8_t>(column * 128);
        rgb[1] = static_cast<uint8_t>(row * 64);
        rgb[2] = 32;
        return true;
    };
    ASSERT_TRUE(doc.ExportVrml(dir.File("d.wrl"), &drape));
    const std::string draped = ReadFileBytes(dir.File("d.wrl"));
    EXPECT_NE(draped.find("color [ \r\n\t\t\t0.000000 0.000000 0.125000,\r\n\t\t\t0.500000 0.000000 0.125000,\r\n"
                          "\t\t\t0.500000 0.000000 0.125000,\r\n\t\t\t0.000000 0.250000 0.125000,\r\n"),
              std::string::npos);
}

TEST(ElevationGridExport, ExportVectorWritesTheGridOfTheVisibleLayers)
{
    ScopedRecording rec;
    TempDir dir;
    CZelDoc doc;
    doc.SetWorkspace(RECT{0, 0, 40, 20});
    auto addPoint = [](CPtList &list, float x, float y, float id) {
        auto p = std::make_unique<PtItem>();
        p->x = x;
        p->y = y;
        p->id = id;
        list.AddTail(std::move(p));
    };
    addPoint(*doc.Vectors().EditPoints(), 40, 20, 30.0f);
    addPoint(*doc.Vectors().EditPoints(), 0, 0, 10.0f);
    addPoint(*doc.Vectors().EditPoints({}, OnLayers::Hidden), 20, 10, 500.0f); // hidden: no part of the grid
    ASSERT_TRUE(doc.ExportVector(dir.File("hill.grd").c_str(), kExportGrid));
    ASSERT_TRUE(doc.ExportVector(dir.File("hill.dem").c_str(), kExportDem));
    COpenGLDoc grid, dem;
    ASSERT_TRUE(grid.OnOpenDocument(dir.File("hill.grd")));
    ASSERT_TRUE(dem.OnOpenDocument(dir.File("hill.dem")));
    // The dialogs' cell size: 5 pixels.
    EXPECT_EQ(grid.Columns(), 9);
    EXPECT_EQ(grid.Rows(), 5);
    EXPECT_EQ(dem.Rows(), 9);
    EXPECT_EQ(dem.Columns(), 5);
    EXPECT_EQ(grid.HeightRange(), 20.0f);
    EXPECT_EQ(dem.HeightRange(), 20.0f);

    // No sample in the workspace: refused with a message, no file.
    doc.Vectors().EditPoints()->Clear();
    EXPECT_FALSE(doc.ExportVector(dir.File("none.grd").c_str(), kExportGrid));
    EXPECT_FALSE(ReadFileBytes(dir.File("none.grd")).size());
    EXPECT_EQ(rec.ui.Messages().size(), 2u); // the DEM's record A box and the refusal
}
