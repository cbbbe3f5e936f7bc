// The elevation grid builder: sample collection, the quadrant search, and
// the DEM and ASCII grid layouts, read back through the 3-D document.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <string>

#include "app/OpenGLDoc.h"
#include "formats/ElevationGrid.h"
#include "formats/FormatRegistry.h"
#include "platform/FilePath.h"
#include "platform/UiServices.h"
#include "support/TestRect.h"
#include "support/TestSupport.h"
#include "support/TestUi.h"
#include "vector/ChainList.h"
#include "vector/PtList.h"

namespace {

// Records the messages of one test.
void AddGridLine(CChainList &lines, float id, std::initializer_list<CPointf> points)
{
    auto c = std::make_unique<CChain>();
    for (const CPointf &p : points)
        c->AddPoint(p);
    c->m_id = id;
    lines.AddTail(std::move(c));
}

void AddPoint(CPtList &points, float x, float y, float id)
{
    auto p = std::make_unique<PtItem>();
    p->x = x;
    p->y = y;
    p->id = id;
    points.AddTail(std::move(p));
}

float NodeAt(const CGrid &g, int c, int r)
{
    return g.NodeValues()[static_cast<size_t>(r) * g.Columns() + c];
}

} // namespace

TEST(ElevationGrid, QuadrantSearchRules)
{
    ScopedRecording rec;
    // Workspace 0..20, cell 10: nodes at 0, 10, 20 on both axes.
    const RECT ws = Rect(0, 0, 20, 20);
    {
        // A sample on the node belongs to quadrant 3 and gives its value unchanged.
        CPtList pts;
        AddPoint(pts, 10.9f, 10.9f, 7.0f); // truncated to (10, 10)
        AddPoint(pts, 19.0f, 19.0f, 100.0f);
        CGrid g(nullptr, &pts, ws, 10, "x");
        ASSERT_TRUE(g.CollectSamples());
        ASSERT_TRUE(g.Interpolate());
        EXPECT_EQ(NodeAt(g, 1, 1), 7.0f);
    }
    {
        // Samples in one quadrant only, farther than a cell: nothing tells
        // the node's height. Between samples of opposite quadrants, or
        // within a cell of one, a node has one.
        CPtList pts;
        AddPoint(pts, 18.0f, 18.0f, 5.0f);
        AddPoint(pts, 2.0f, 2.0f, 9.0f);
        CGrid g(nullptr, &pts, ws, 10, "x");
        ASSERT_TRUE(g.CollectSamples() && g.Interpolate());
        EXPECT_TRUE(IsNoElevation(NodeAt(g, 2, 0))); // both below and left of it, 18 away
        EXPECT_TRUE(IsNoElevation(NodeAt(g, 0, 2)));
        EXPECT_FLOAT_EQ(NodeAt(g, 2, 2), 5.0f); // within a cell of (18, 18)
        EXPECT_FLOAT_EQ(NodeAt(g, 1, 1), 7.0f); // between them
        EXPECT_EQ(g.InformedNodes(), 7);
    }
    {
        // An ID of 0 is no label: such samples are not taken.
        CPtList pts;
        AddPoint(pts, 5.0f, 5.0f, 0.0f);
        AddPoint(pts, 15.0f, 15.0f, 30.0f);
        CGrid g(nullptr, &pts, ws, 10, "x");
        ASSERT_TRUE(g.CollectSamples());
        ASSERT_EQ(g.Samples().size(), 1u);
        EXPECT_EQ(g.Samples()[0].z, 30.0f);
    }
    {
        // Two samples within one cell in quadrant 0 of node (0, 0): the one
        // visited first wins, though the other is nearer.
        CPtList pts;
        AddPoint(pts, 9.0f, 9.0f, 1.0f);
        AddPoint(pts, 2.0f, 2.0f, 2.0f);
        CGrid g(nullptr, &pts, ws, 10, "x");
        ASSERT_TRUE(g.CollectSamples() && g.Interpolate());
        EXPECT_FLOAT_EQ(NodeAt(g, 0, 0), 1.0f);
    }
    {
        // A line vertex rounds (10.5 -> 11), a point truncates (10.9 -> 10).
        CChainList lines;
        AddGridLine(lines, 3.0f, {{10.5f, 4.0f}, {12.0f, 12.0f}});
        CPtList pts;
        AddPoint(pts, 10.9f, 4.0f, 4.0f);
        CGrid g(&lines, &pts, ws, 10, "x");
        ASSERT_TRUE(g.CollectSamples());
        ASSERT_EQ(g.Samples().size(), 3u);
        EXPECT_EQ(g.Samples()[0].x, 11);
        EXPECT_EQ(g.Samples()[2].x, 10);
    }
    {
        // Beyond the left or top edge, or a cell size or more beyond the
        // right or bottom edge, a sample is dropped; just inside it stays.
        CPtList pts;
        AddPoint(pts, -1.0f, 5.0f, 1.0f);
        AddPoint(pts, 5.0f, -1.0f, 1.0f);
        AddPoint(pts, 30.0f, 5.0f, 1.0f);
        AddPoint(pts, 5.0f, 30.0f, 1.0f);
        AddPoint(pts, 29.0f, 29.0f, 9.0f);
        CGrid g(nullptr, &pts, Rect(0, 0, 20, 20), 10, "x");
        ASSERT_TRUE(g.CollectSamples());
        ASSERT_EQ(g.Samples().size(), 1u);
        EXPECT_EQ(g.Samples()[0].z, 9.0f);
    }
    EXPECT_TRUE(rec.ui.Messages().empty());
}

TEST(ElevationGrid, BucketsCoverTheWorkspaceInRowOrder)
{
    ScopedRecording rec;
    // 400 vertices: two buckets a side.
    CChainList lines;
    auto c = std::make_unique<CChain>();
    for (int i = 0; i < 400; i++)
        c->AddPoint(static_cast<float>((i * 37) % 101), static_cast<float>((i * 53) % 101));
    c->m_id = 1.0f;
    lines.AddTail(std::move(c));
    CGrid g(&lines, nullptr, Rect(0, 0, 101, 101), 5, "x");
    ASSERT_TRUE(g.CollectSamples());
    ASSERT_EQ(g.Buckets().size(), 4u);
    EXPECT_EQ(g.Buckets()[1].rect.left, 50);
    EXPECT_EQ(g.Buckets()[1].rect.right, 50 + 50 + 1 + 5); // the last column reaches a cell beyond
    EXPECT_EQ(g.Buckets()[2].rect.top, 50);
    // Grouped by bucket, buckets in order, collection order inside.
    size_t k = 0;
    for (const SampleBucket &b : g.Buckets()) {
        EXPECT_EQ(static_cast<size_t>(b.first), k);
        for (int n = 0; n < b.count; n++, k++) {
            const ElevationSample &s = g.Samples()[k];
            EXPECT_TRUE(s.x >= b.rect.left && s.x < b.rect.right && s.y >= b.rect.top && s.y < b.rect.bottom);
        }
    }
    EXPECT_EQ(k, 400u);
}

TEST(ElevationGrid, SizesAndRefusals)
{
    ScopedRecording rec;
    TempDir dir;
    CPtList pts;
    AddPoint(pts, 3.0f, 3.0f, 1.0f);
    CGrid wide(nullptr, &pts, Rect(0, 0, 1000, 10), 5, dir.File("w.grd"));
    ASSERT_TRUE(wide.CollectSamples());
    EXPECT_EQ(wide.Columns(), 201);
    EXPECT_EQ(wide.Rows(), 3);

    // No sample: refused with a message, no file, no undefined node values.
    CPtList none;
    AddPoint(none, 500.0f, 500.0f, 1.0f); // outside
    CGrid empty(nullptr, &none, Rect(0, 0, 100, 100), 5, dir.File("e.grd"));
    EXPECT_FALSE(empty.WriteAsciiGridFile());
    EXPECT_EQ(rec.ui.Messages().size(), 1u);
    EXPECT_FALSE(CFilePath(dir.File("e.grd")).Exists());

    // No path: nothing written, nothing said.
    CGrid noPath(nullptr, &pts, Rect(0, 0, 100, 100), 5, "");
    EXPECT_FALSE(noPath.WriteDemFile());
    EXPECT_EQ(rec.ui.Messages().size(), 1u);

    // A grid too large to hold is refused before allocating.
    CGrid huge(nullptr, &pts, Rect(0, 0, 2000000000, 2000000000), 1, dir.File("h.grd"));
    EXPECT_FALSE(huge.WriteAsciiGridFile());
    EXPECT_EQ(rec.ui.Messages().size(), 2u);

    // A file that cannot be written keeps the one there.
    WriteFileBytes(dir.File("keep.grd"), "old");
    chmod(dir.Path().c_str(), 0500);
    CGrid locked(nullptr, &pts, Rect(0, 0, 10, 10), 5, dir.File("keep.grd"));
    const BOOL written = locked.WriteAsciiGridFile();
    chmod(dir.Path().c_str(), 0700);
    if (geteuid() != 0) {
        EXPECT_FALSE(written);
        EXPECT_EQ(ReadFileBytes(dir.File("keep.grd")), "old");
    }
}

// A grid in map coordinates and its .prj are replaced together or not at
// all, whichever of the two cannot be written.
TEST(ElevationGrid, TheProjectionFileGoesWithTheGrid)
{
    ScopedRecording rec;
    TempDir dir;
    CPtList pts;
    AddPoint(pts, 0.0f, 0.0f, 10.0f);
    AddPoint(pts, 20.0f, 10.0f, 60.0f);
    const double xCoef[4] = {500000.0, 2.0, 0.0, 0.0}, yCoef[4] = {5000000.0, 0.0, -2.0, 0.0};
    const CExportMapping mapped = CExportMapping::Records(xCoef, yCoef, 3);
    const std::string path = dir.File("g.grd"), prj = dir.File("g.prj");
    const auto write = [&](const char *coordSys, const CExportMapping &mapping) {
        CGrid g(nullptr, &pts, Rect(0, 0, 20, 10), 10, path);
        g.PlaceBy(mapping, coordSys);
        return g.WriteAsciiGridFile();
    };
    ASSERT_TRUE(write("EPSG:32633", mapped));
    const std::string grid = ReadFileBytes(path), wkt = ReadFileBytes(prj);
    ASSERT_EQ(wkt.compare(0, 7, "PROJCS["), 0) << wkt;

    for (const std::string &blocked : {path, prj}) {
        ASSERT_EQ(::rename(blocked.c_str(), dir.File("aside").c_str()), 0);
        ASSERT_EQ(::mkdir(blocked.c_str(), 0700), 0);
        EXPECT_FALSE(write("EPSG:32634", CExportMapping::Scaled(1, 1, 5, 5))) << blocked;
        EXPECT_FALSE(write("EPSG:32634", mapped)) << blocked;
        ASSERT_EQ(::rmdir(blocked.c_str()), 0);
        ASSERT_EQ(::rename(dir.File("aside").c_str(), blocked.c_str()), 0);
        EXPECT_EQ(ReadFileBytes(path), grid) << blocked;
        EXPECT_EQ(ReadFileBytes(prj), wkt) << blocked;
    }
    // In pixels the stale .prj goes; a project of that name stays.
    ASSERT_TRUE(write("EPSG:32633", CExportMapping::Image()));
    EXPECT_FALSE(CFilePath(prj).Exists());
    WriteFileBytes(prj, std::string("\x01\x00project", 9));
    ASSERT_TRUE(write("EPSG:32633", CExportMapping::Image()));
    // In map coordinates the grid is not written without its .prj.
    EXPECT_FALSE(write("EPSG:32633", mapped));
    EXPECT_EQ(ReadFileBytes(prj), std::string("\x01\x00project", 9));
}

TEST(ElevationGrid, AsciiGridLayout)
{
    ScopedRecording rec;
    TempDir dir;
    CPtList pts;
    // From the bottom right, so that each corner node takes its own sample.
    AddPoint(pts, 20.0f, 10.0f, 60.0f);
    AddPoint(pts, 0.0f, 10.0f, 40.0f);
    AddPoint(pts, 20.0f, 0.0f, 30.0f);
    AddPoint(pts, 0.0f, 0.0f, 10.0f);
    const std::string path = dir.File("g.grd");
    CGrid g(nullptr, &pts, Rect(0, 0, 20, 10), 10, path);
    ASSERT_TRUE(g.WriteAsciiGridFile());
    EXPECT_EQ(g.Columns(), 3);
    EXPECT_EQ(g.Rows(), 2);
    const std::string text = ReadFileBytes(path);
    // Each node is the centre of its cell: the corner lies half a cell
    // beyond the first node, where the lines it was built from begin.
    const std::string head = "ncols         3\r\nnrows         2\r\nxllcorner     -5.000\r\nyllcorner     -5.000\r\n"
                             "cellsize      10.000\r\nNODATA_value  -9999\r\n";
    ASSERT_EQ(text.substr(0, head.size()), head);
    const std::string rows = text.substr(head.size());
    EXPECT_EQ(rows.substr(0, 7), "10.000 ");
    size_t lines = 0;
    for (size_t at = rows.find("\r\n"); at != std::string::npos; at = rows.find("\r\n", at + 2), lines++)
        EXPECT_EQ(rows[at - 1], ' ');
    EXPECT_EQ(lines, 2u);
    EXPECT_EQ(g.Minimum(), 10.0f);
    EXPECT_EQ(g.Maximum(), 60.0f);
}

TEST(ElevationGrid, DemBlocksAndRecordA)
{
    ScopedRecording rec;
    TempDir dir;
    struct Case {
        int rows;
        int blocks;
    } cases[] = {{146, 1}, {147, 2}, {316, 2}, {317, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rows);
        CPtList pts;
        AddPoint(pts, 0.0f, 0.0f, 12.0f);
        AddPoint(pts, 1.0f, static_cast<float>(c.rows - 1), 345.0f);
        const std::string path = dir.File("d.dem");
        // With a node every pixel the last node's cell reaches the sheet's
        // edge half a pixel past its last pixel: rows - 1 pixels down.
        DemHeader header = DefaultDemHeader(Rect(0, 0, 1, c.rows - 2), 1);
        header.quadName = "SHORT NAME";
        CGrid g(nullptr, &pts, Rect(0, 0, 1, c.rows - 2), 1, path, &header);
        ASSERT_TRUE(g.WriteDemFile());
        ASSERT_EQ(g.Columns(), 3);
        const std::string bytes = ReadFileBytes(path);
        ASSERT_EQ(bytes.size(), 1024u * (1 + 3 * c.blocks));
        EXPECT_EQ(bytes.find_first_of("\r\n"), std::string::npos);
        EXPECT_EQ(bytes.substr(0, 14), "SHORT NAME    ");
        EXPECT_EQ(bytes.substr(144, 6), "     3");
        EXPECT_EQ(bytes.substr(816, 36), " 1.00000E+00 1.00000E+00 1.00000E+00");
        EXPECT_EQ(bytes.substr(852, 12), "     1     3");
        EXPECT_EQ(bytes.substr(1020, 4), "    ");
        // The first profile: header, then the south end's elevation first.
        const std::string profile = bytes.substr(1024, 1024 * c.blocks);
        EXPECT_EQ(profile.substr(0, 24), "     1     1" + std::string(6 - std::to_string(c.rows).size(), ' ') +
                                             std::to_string(c.rows) + "     1");
        // The last elevation is the top row's, the exact sample at (0, 0).
        const int last = c.rows - 1;
        const size_t at = last < 146 ? 144 + 6 * last : 1024 * (1 + (last - 146) / 170) + 6 * ((last - 146) % 170);
        EXPECT_EQ(profile.substr(at, 6), "    12");
        EXPECT_EQ(profile.find_first_not_of(' ', at + 6), std::string::npos) << "blanks after the last elevation";
        for (int b = 0; b < c.blocks; b++)
            EXPECT_EQ(profile.substr(1024 * b + 1020, 4), "    ");
    }
}

TEST(ElevationGrid, DemReadsBackThroughTheDocument)
{
    ScopedRecording rec;
    TempDir dir;
    // 20 columns and 30 rows of nodes.
    CPtList pts;
    for (int y = 0; y <= 29; y += 29)
        for (int x = 0; x <= 19; x += 19)
            AddPoint(pts, static_cast<float>(x), static_cast<float>(y), static_cast<float>(100 + x + 2 * y));
    const std::string path = dir.File("t.dem");
    const RECT ws = Rect(0, 0, 18, 28);
    DemHeader header = DefaultDemHeader(ws, 1);
    header.resolution = 30.0f;
    CGrid g(nullptr, &pts, ws, 1, path, &header);
    ASSERT_TRUE(g.WriteDemFile());
    ASSERT_EQ(g.Columns(), 20);
    ASSERT_EQ(g.Rows(), 30);

    COpenGLDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_EQ(doc.Rows(), 20);
    EXPECT_EQ(doc.Columns(), 30);
    EXPECT_EQ(doc.CellSize(), 30.0f);
    EXPECT_EQ(doc.ReferenceX(), 0.0f); // the lower-left corner: (left, bottom)
    EXPECT_EQ(doc.ReferenceY(), 29.0f);
    // Profile 0 is the west column, from the south: node (0, 29) first.
    EXPECT_EQ(doc.Height(0, 0) + 100.0f, std::trunc(NodeAt(g, 0, 29)));
    EXPECT_EQ(doc.Height(19, 29) + 100.0f, std::trunc(NodeAt(g, 19, 0)));
    EXPECT_EQ(doc.HeightRange(), std::trunc(g.Maximum()) - std::trunc(g.Minimum()));
    ASSERT_FALSE(rec.ui.events.empty());
    EXPECT_EQ(rec.ui.Messages()[0].rfind("Quad name field: BOSTON-E\n", 0), 0u);
}

TEST(ElevationGrid, RegistryOffersTheGridFiles)
{
    EXPECT_EQ(VectorFormats().WriterForPath("/maps/hill.DEM"), &DemWriter());
    EXPECT_EQ(VectorFormats().WriterForPath("hill.grd"), &AsciiGridWriter());
    EXPECT_EQ(DemWriter().Id(), kExportDem);
    bool offered = false;
    for (const FileFilterEntry &e : VectorExportFilters())
        offered |= e.description == "Grid File (*.grd)";
    EXPECT_TRUE(offered);
}
