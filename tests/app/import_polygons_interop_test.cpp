// Polygon layers through an import and an export without being asked for
// polygons: what GDAL reads from the source and from what we write must
// agree in geometry type, feature count, total area, holes and validity.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>

#include "app/ZelDoc.h"
#include "platform/UiServices.h"
#include "support/Commands.h"
#include "support/TestSupport.h"

namespace {

struct LayerSums {
    long features = 0;
    double area = 0.0;
    long valid = 0;
    long holes = 0;
    std::string types; // the geometry types, sorted
};

// GDAL's sums over the layer (its SQLite dialect with the spatial functions).
LayerSums Sums(const std::string &path, const std::string &layer)
{
    const std::string sql = "SELECT COUNT(*) AS n, SUM(ST_Area(geometry)) AS a, SUM(ST_IsValid(geometry)) AS v, "
                            "SUM(ST_NumInteriorRing(geometry)) AS h, GROUP_CONCAT(DISTINCT GeometryType(geometry)) "
                            "AS t FROM \"" + layer + "\"";
    const std::string out =
        testcmd::RunCapture("ogrinfo -ro -q '" + path + "' -dialect SQLite -sql '" + sql + "' 2>/dev/null");
    LayerSums s;
    std::smatch m;
    if (std::regex_search(out, m, std::regex(R"(n \(Integer\) = (\d+))")))
        s.features = std::atol(m[1].str().c_str());
    if (std::regex_search(out, m, std::regex(R"(a \(Real\) = (\S+))")))
        s.area = std::atof(m[1].str().c_str());
    if (std::regex_search(out, m, std::regex(R"(v \(Integer\) = (\d+))")))
        s.valid = std::atol(m[1].str().c_str());
    if (std::regex_search(out, m, std::regex(R"(h \(Integer\) = (\d+))")))
        s.holes = std::atol(m[1].str().c_str());
    if (std::regex_search(out, m, std::regex(R"(t \(String\) = (\S+))")))
        s.types = m[1].str();
    return s;
}

} // namespace

TEST(ImportPolygonsInterop, PolygonLayersGoOutAsPolygonsWithTheirHoles)
{
    if (!testcmd::HaveProgram("ogrinfo"))
        GTEST_SKIP() << "ogrinfo is not installed";
    if (SharedDataFile("shapelib/tests/shape_eg_data/polygon.shp").empty())
        GTEST_SKIP() << "../shared/data is absent";
    struct Case {
        const char *source;
        const char *layer;
    };
    const Case cases[] = {
        {"shapelib/tests/shape_eg_data/polygon.shp", "polygon"},           // a coverage, 29 holes
        {"mapinfo2kml/mapinfo2kml/TestData/g5615f_r.mif", "g5615f_r"},     // regions, 138 holes
        {"fiona/tests/data/coutwildrnp.shp", "coutwildrnp"},               // longitude and latitude
    };
    QuietUiServices quiet;
    ScopedUi scope(quiet);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        const std::string source = SharedDataFile(c.source);
        const LayerSums want = Sums(source, c.layer);
        ASSERT_GT(want.features, 0);
        ASSERT_EQ(want.types, "POLYGON");
        TempDir dir;
        CZelDoc doc;
        doc.m_quiet = TRUE;
        ASSERT_TRUE(doc.ImportVector(source.c_str()));
        for (const char *output : {"out.shp", "out.mif"}) {
            SCOPED_TRACE(output);
            const std::string out = dir.File(output);
            ASSERT_TRUE(doc.BatchExportVector(out.c_str(), output[4] == 's' ? 3 : 2, FALSE));
            const LayerSums got = Sums(out, "out");
            EXPECT_EQ(got.types, "POLYGON");
            EXPECT_EQ(got.features, want.features);
            EXPECT_EQ(got.holes, want.holes);
            // Vertices are held in single precision.
            EXPECT_NEAR(got.area, want.area, 1e-5 * want.area);
            EXPECT_GE(got.valid, want.valid);
        }
    }
}
