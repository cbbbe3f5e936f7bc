// Points in a DXF file next to lines, read back by GDAL's ogrinfo: every
// point on its layer's name with its ID as Z, at the position written.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "formats/DxfFile.h"
#include "formats/PointRecords.h"
#include "formats/ExportTestSupport.h"
#include "support/Commands.h"
#include "support/TestSupport.h"
#include "vector/ChainList.h"
#include "vector/Layer.h"
#include "vector/PtList.h"

namespace {

using testcmd::HaveProgram;
using testcmd::RunCapture;

struct SeenPoint {
    std::string layer;
    double x, y, z;
};

// The point features of ogrinfo -al, keyed by their Z.
std::map<double, SeenPoint> PointsOf(const std::string &report, int *lines)
{
    // The Layer field of a feature comes before its geometry in the report, so the last name read
    // belongs to the POINT Z line that follows. Points with equal Z would overwrite each other in
    // the map, so the tests give each exported point its own ID.
    std::map<double, SeenPoint> points;
    *lines = 0;
    std::string layer;
    const std::regex layerRe("^  Layer \\(String\\) = (.*)$");
    const std::regex pointRe("^  POINT Z \\((\\S+) (\\S+) (\\S+)\\)$");
    std::smatch m;
    size_t start = 0;
    while (start < report.size()) {
        size_t end = report.find('\n', start);
        // A last line without a line break is still read; start then passes the end and the loop
        // stops.
        if (end == std::string::npos)
            end = report.size();
        const std::string line = report.substr(start, end - start);
        start = end + 1;
        if (std::regex_match(line, m, layerRe))
            layer = m[1];
        else if (std::regex_match(line, m, pointRe))
            points[std::stod(m[3])] = SeenPoint{layer, std::stod(m[1]), std::stod(m[2]), std::stod(m[3])};
        else if (line.rfind("  LINESTRING", 0) == 0)
            (*lines)++;
    }
    return points;
}

} // namespace

TEST(PointsInterop, DxfPointsCarryTheirIdAsZOnTheirLayers)
{
    if (!HaveProgram("ogrinfo"))
        GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
    CLayerList layers;
    CLayer *wells = layers.AddNewLayer();
    wells->m_name = "Wells";
    CLayer *springs = layers.AddNewLayer();
    springs->m_name = "Springs";

    CChainList lines;
    for (int i = 0; i < 3; i++) {
        CChain *c = lines.NewChain();
        c->m_layer = i == 1 ? wells->m_id : 0;
        c->m_id = static_cast<float>(100 + i);
        c->AddPoint(10.0f * i, 5.0f);
        c->AddPoint(10.0f * i + 7.5f, 40.25f);
        c->RecalcRect();
    }
    CPtList points;
    const int pointLayers[3] = {0, wells->m_id, springs->m_id};
    // The IDs run from -4 to 10.5 in halves, distinct and exact in float, so the Z read back can
    // be looked up by equality. The three layers take turns, ten points each.
    for (int i = 0; i < 30; i++) {
        PtItem *p = points.AddPoint(3.5f * i, 2.25f * i + 1.0f, 0.5f * i - 4.0f, 11, 0);
        p->layer = pointLayers[i % 3];
    }
    points.AddPoint(1.0f, 2.0f, 77.0f, 11, 0)->layer = 42; // a layer the table lacks

    // Pixel space with the y axis turned up inside the workspace (0..499).
    TempDir dir;
    const std::string path = dir.File("points.dxf");
    {
        // The lines and points share one writer and go between WriteDxfSections and WriteDxfEnd.
        // The file is closed before ogrinfo opens it.
        TextFileWriter file(path);
        ASSERT_TRUE(file.IsOpen());
        WriteDxfSections(file, 0, 0, 999, 499, layers);
        // y becomes 499 - y, so the first point, at y = 1, is written at 498.
        const CExportMapping pixelSpace = CExportMapping::Scaled(1.0f, -1.0f, 0.0f, 499.0f);
        ASSERT_TRUE(WriteDxfLines(lines, file, pixelSpace, 6, TRUE, &layers));
        ASSERT_TRUE(WriteDxfPoints(points, file, pixelSpace, 6, TRUE, &layers));
        WriteDxfEnd(file);
        ASSERT_TRUE(file.Close());
    }

    int lineCount = 0;
    // Error output joins the report, so a failed check shows it too.
    const std::string report = RunCapture("ogrinfo -ro -al '" + path + "' 2>&1");
    const std::map<double, SeenPoint> seen = PointsOf(report, &lineCount);
    EXPECT_EQ(lineCount, 3) << report;
    // Thirty points on known layers plus the one on layer 42. A point written without Z would not
    // match the pattern and would be missing from this count.
    ASSERT_EQ(seen.size(), 31u) << report;
    for (const PtItem *p : points) {
        const auto it = seen.find(p->id);
        ASSERT_NE(it, seen.end()) << "no point with Z = " << p->id << "\n" << report;
        std::string layer;
        // The expected name comes from the table itself, even for layer 42, which it does not
        // hold; the last check pins that name to Default.
        layers.GetLayerName(layer, p->layer);
        EXPECT_EQ(it->second.layer, layer);
        EXPECT_NEAR(it->second.x, p->x, 1e-6);
        EXPECT_NEAR(it->second.y, 499.0 - p->y, 1e-6);
    }
    EXPECT_EQ(seen.at(77.0).layer, "Default");
}

TEST(PointsInterop, DocumentExportedAsDxf)
{
    if (!HaveProgram("ogrinfo"))
        GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
    CZelDoc doc;
    RECT ws{0, 0, 999, 499};
    ASSERT_TRUE(doc.SetWorkspaceRect(&ws));
    CLayer *wells = doc.Vectors().EditLayers()->AddNewLayer();
    wells->m_name = "Wells";
    AddLine(*doc.Vectors().EditLines(), 0, 1.0f, {{0, 0}, {100, 50}});
    AddLine(*doc.Vectors().EditLines(), wells->m_id, 2.0f, {{10, 10}, {20, 30}, {40, 5}});
    // Odd points go to Wells and even ones to layer 0, with the distinct IDs 10 to 29.
    for (int i = 0; i < 20; i++)
        doc.Vectors().EditPoints()->AddPoint(7.0f * i, 3.0f * i, 10.0f + i, 11, 0)->layer = i % 2 ? wells->m_id : 0;
    // Added through the access to hidden layers, this point must stay out of the export: the count
    // below is 20 without it. The loop over Points() would also fail on ID 500 if that list
    // returned it.
    doc.Vectors().EditPoints({}, OnLayers::Hidden)->AddPoint(1, 1, 500.0f, 11, 0);

    CDxfExportOptions options;
    options.coordinates = kDxfPixelSpace;
    options.text = FALSE;
    TempDir dir;
    const std::string path = dir.File("doc.dxf");
    ASSERT_EQ(doc.ExportVector(path.c_str(), kExportDxf, CVectorExport::Given(options)), TRUE);

    int lineCount = 0;
    const std::string report = RunCapture("ogrinfo -ro -al '" + path + "' 2>&1");
    const std::map<double, SeenPoint> seen = PointsOf(report, &lineCount);
    EXPECT_EQ(lineCount, 2) << report;
    ASSERT_EQ(seen.size(), 20u) << report;
    for (const PtItem *p : doc.Vectors().Points()) {
        const auto it = seen.find(p->id);
        ASSERT_NE(it, seen.end()) << "no point with Z = " << p->id;
        EXPECT_EQ(it->second.layer, p->layer ? "Wells" : "0");
        EXPECT_NEAR(it->second.x, p->x, 1e-6);
        EXPECT_NEAR(it->second.y, 499.0 - p->y, 1e-6);
    }
}
