// Region exports as a script or the desktop runs them: without the geometry
// engine nothing is written and the reason is given; what an export leaves
// out (open lines, a polygon layer's outer ring) is named.
#include <gtest/gtest.h>

#include <filesystem>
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
