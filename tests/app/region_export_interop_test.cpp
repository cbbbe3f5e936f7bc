// Region polygons of traced outlines, exported as a shapefile set, checked
// by GDAL's reader and shapely's validity test: the sample scan and a
// generated map, in one Python run.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "MapGenerator.h"
#include "app/ZelDoc.h"
#include "formats/FormatRegistry.h"
#include "support/Commands.h"
#include "support/TestSupport.h"

namespace {

// The document's outlines as a region set at path.
void ExportOutlineRegions(CZelDoc &doc, const std::string &path)
{
    doc.SetQuiet(TRUE);
    ASSERT_TRUE(doc.VectorizeImage(RECT{0, 0, 0, 0}, FALSE, TRUE, FALSE, FALSE));
    ASSERT_TRUE(doc.BatchExportVector(path.c_str(), kExportShape, TRUE));
}

} // namespace

TEST(RegionExportInterop, OutlinePolygonsAreValidForShapely)
{
    const std::string python = testcmd::FindPythonWith("shapely.wkb, osgeo.ogr");
    if (python.empty())
        GTEST_SKIP() << "python3-shapely or python3-gdal is not installed";
    TempDir dir;
    const std::string sample = dir.File("sample.shp"), generated = dir.File("generated.shp");
    {
        CZelDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument((std::string(ZEL_SOURCE_DIR) + "/samples/map.png").c_str()));
        ExportOutlineRegions(doc, sample);
    }
    {
        // Pixel outlines of every kind: strokes of 1 to 8 pixels, rings,
        // filled areas with holes, text-like marks, specks.
        CZelDoc doc;
        ASSERT_TRUE(GenerateMap(*doc.EditImage(), 1200, 1200, MapPixels::Bilevel, 63));
        doc.UpdateWorkspaceRect();
        ExportOutlineRegions(doc, generated);
    }
    const std::string script = dir.File("valid.py");
    {
        std::ofstream py(script);
        py << "import sys\n"
              "from osgeo import ogr\n"
              "from shapely import wkb\n"
              "from shapely.validation import explain_validity\n"
              "for path in sys.argv[1:]:\n"
              "    source = ogr.Open(path)\n"
              "    layer = source.GetLayer(0)\n"
              "    n = bad = holes = 0\n"
              "    for f in layer:\n"
              "        g = wkb.loads(bytes(f.GetGeometryRef().ExportToWkb()))\n"
              "        n += 1\n"
              "        holes += sum(len(p.interiors) for p in getattr(g, 'geoms', [g]))\n"
              "        if not g.is_valid:\n"
              "            bad += 1\n"
              "            print('invalid', f.GetFID(), explain_validity(g))\n"
              "    print(path.split('/')[-1], 'polygons', n, 'holes', holes, 'invalid', bad)\n";
    }
    const std::string verdict = testcmd::RunCapture(python + " " + script + " " + sample + " " + generated + " 2>&1");
    auto count = [&verdict](const std::string &name, const std::string &what) {
        const size_t at = verdict.find(name + " polygons");
        if (at == std::string::npos)
            return -1L;
        const size_t field = verdict.find(" " + what + " ", at);
        return field == std::string::npos ? -1L : std::stol(verdict.substr(field + what.size() + 2));
    };
    EXPECT_EQ(count("sample.shp", "invalid"), 0) << verdict;
    EXPECT_EQ(count("generated.shp", "invalid"), 0) << verdict;
    EXPECT_GT(count("sample.shp", "polygons"), 50) << verdict;
    EXPECT_GT(count("generated.shp", "polygons"), 50) << verdict;
    EXPECT_GT(count("generated.shp", "holes"), 10) << verdict;
}
