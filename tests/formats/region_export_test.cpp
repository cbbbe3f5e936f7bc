// Region exports as a script or the desktop runs them: without the geometry
// engine nothing is written and the reason is given; what an export leaves
// out (open lines, a polygon layer's outer ring) is named.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "formats/ExportTestSupport.h"
#include "formats/FormatRegistry.h"
#include "geometry/GeosLibrary.h"
#include "platform/UiServices.h"
#include "support/TestSupport.h"

namespace {

// Two cells of a polygon layer and the outer ring round them, an open line.
void MakeLayerDocument(CZelDoc &doc)
{
    AddLine(*doc.Vectors().EditLines(), 0, 1.0f, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    AddLine(*doc.Vectors().EditLines(), 0, 2.0f, {{10, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 0}});
    AddLine(*doc.Vectors().EditLines(), 0, 3.0f, {{0, 0}, {0, 10}, {10, 10}, {20, 10}, {20, 0}, {10, 0}, {0, 0}});
    AddLine(*doc.Vectors().EditLines(), 0, 4.0f, {{30, 0}, {40, 10}});
    doc.UpdateWorkspaceRect();
}

class GeosMissing {
public:
    GeosMissing() { PretendGeosMissing(true); }
    ~GeosMissing() { PretendGeosMissing(false); }
    GeosMissing(const GeosMissing &) = delete;
    GeosMissing &operator=(const GeosMissing &) = delete;
};

} // namespace

TEST(RegionExport, WithoutGeosAPolygonLayerIsNotWrittenAndTheReasonGiven)
{
    TempDir dir;
    CZelDoc doc;
    doc.SetQuiet(TRUE);
    MakeLayerDocument(doc);
    for (CChain *c : *doc.Vectors().EditLines())
        c->m_polygonEdge = true;
    RecordingUiServices rec;
    ScopedUi ui(rec);
    GeosMissing missing;
    for (const auto &[name, code] : {std::pair<const char *, int>{"cells.shp", kExportShape}, {"cells.mif", kExportMif}}) {
        SCOPED_TRACE(name);
        rec.events.clear();
        EXPECT_FALSE(doc.ExportVector(dir.File(name).c_str(), code, CVectorExport::BatchLines(TRUE)));
        ASSERT_EQ(rec.Messages().size(), 1u) << rec.Messages().back();
        EXPECT_NE(rec.Messages()[0].find("GEOS"), std::string::npos) << rec.Messages()[0];
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "no file written";
    // Lines need no engine, nor do regions of closed lines that are no
    // polygon layer's.
    EXPECT_TRUE(doc.ExportVector(dir.File("lines.shp").c_str(), kExportShape, CVectorExport::BatchLines(FALSE)));
    CZelDoc outlines;
    outlines.SetQuiet(TRUE);
    AddLine(*outlines.Vectors().EditLines(), 0, 0.0f, {{10, 10}, {60, 10}, {60, 60}, {10, 60}, {10, 10}});
    outlines.UpdateWorkspaceRect();
    EXPECT_TRUE(outlines.ExportVector(dir.File("ring.shp").c_str(), kExportShape, CVectorExport::BatchLines(TRUE)));
    EXPECT_TRUE(outlines.ExportVector(dir.File("ring.mif").c_str(), kExportMif, CVectorExport::BatchLines(TRUE)));
}

TEST(RegionExport, WhatIsLeftOutIsNamed)
{
    if (!GeosContext())
        GTEST_SKIP() << "GEOS cannot be opened";
    TempDir dir;
    CZelDoc doc;
    MakeLayerDocument(doc);
    RecordingUiServices rec;
    ScopedUi ui(rec);
    ASSERT_TRUE(doc.ExportVector(dir.File("cells.shp").c_str(), kExportShape, CVectorExport::BatchLines(TRUE)));
    EXPECT_EQ(rec.Messages(), std::vector<std::string>{
                                  "1 open line is left out of the regions: a region needs a closed line. 1 closed "
                                  "line runs round the polygons of a polygon layer and is left out: the polygons "
                                  "inside fill it."});
    rec.events.clear();
    ASSERT_TRUE(doc.ExportVector(dir.File("cells.mif").c_str(), kExportMif, CVectorExport::BatchLines(TRUE)));
    EXPECT_EQ(rec.Messages(), std::vector<std::string>{"1 closed line runs round the polygons of a polygon layer "
                                                       "and is left out: the polygons inside fill it."});
    const std::string text = ReadFileBytes(dir.File("cells.mif"));
    EXPECT_NE(text.find("Pline 2\r\n"), std::string::npos) << text;
    size_t regions = 0;
    for (size_t at = text.find("Region 1"); at != std::string::npos; at = text.find("Region 1", at + 1))
        regions++;
    EXPECT_EQ(regions, 2u) << text;
}

namespace {

// Services on which the person has pressed Esc before the export began.
class EscPressed : public RecordingUiServices {
public:
    bool ProgressCancelled() override { return true; }
};

} // namespace

// The faces of a polygon layer are found under the export's stop: one ring
// of 2,000 vertices running back and forth along a slanting line (some
// 190,000 crossings, a quarter of a minute of the engine's work alone)
// stops within a moment of Esc, writing nothing, in both formats. The bound
// is wide, for loaded machines: it tells a stop inside the engine from one
// after it.
TEST(RegionExport, ThePolygonLayersFacesStopWhenAsked)
{
    if (!GeosContext())
        GTEST_SKIP() << "GEOS cannot be opened";
    TempDir dir;
    CZelDoc doc;
    doc.SetQuiet(TRUE);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> along(0, 1000);
    CChain *ring = AddLine(*doc.Vectors().EditLines(), 0, 1.0f, {});
    for (int i = 0; i < 1999; i++) {
        const float x = along(rng);
        ring->AddPoint({x, 0.5f * x + 100});
    }
    ring->AddPoint(ring->Points().front());
    ring->RecalcRect();
    ring->m_polygonEdge = true;
    doc.UpdateWorkspaceRect();
    for (const auto &[name, code] : {std::pair<const char *, int>{"ring.shp", kExportShape}, {"ring.mif", kExportMif}}) {
        SCOPED_TRACE(name);
        EscPressed esc;
        ScopedUi ui(esc);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(doc.ExportVector(dir.File(name).c_str(), code, CVectorExport::BatchLines(TRUE)));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
        ASSERT_FALSE(esc.Messages().empty());
        EXPECT_EQ(esc.Messages().back(), "The region export was stopped before it was done; no file was written.");
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "no file written";
}
