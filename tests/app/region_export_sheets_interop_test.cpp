// Region exports of whole sheets, checked by GDAL's reader and shapely: a
// generated 3000-pixel map (a frame of thousands of holes, lines one pixel
// wide between them) and a real fax page whose outlines gave a hole turned
// like an outer ring. Every polygon valid, and the shapefile and the MIF
// pair holding the same area.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "MapGenerator.h"
#include "app/ZelDoc.h"
#include "formats/FormatRegistry.h"
#include "support/Commands.h"
#include "support/TestSupport.h"

namespace {

// The outlines of the document's image exported as regions to stem.shp
// and stem.mif.
void ExportSheetRegions(CZelDoc &doc, const std::string &stem)
{
    doc.SetQuiet(TRUE);
    ASSERT_TRUE(doc.VectorizeImage(RECT{0, 0, 0, 0}, FALSE, TRUE, FALSE, FALSE));
    ASSERT_TRUE(doc.BatchExportVector((stem + ".shp").c_str(), kExportShape, TRUE));
    ASSERT_TRUE(doc.BatchExportVector((stem + ".mif").c_str(), kExportMif, TRUE));
}

// One line per file: "<name> polygons <n> invalid <n> area <a>".
std::string SheetVerdict(const std::string &python, const std::string &script, const std::string &files)
{
    {
        std::ofstream py(script);
        py << "import sys\n"
              "from osgeo import ogr\n"
              "from shapely import wkb\n"
              "from shapely.validation import explain_validity\n"
              "for path in sys.argv[1:]:\n"
              "    source = ogr.Open(path)\n"
              "    n = bad = 0\n"
              "    area = 0.0\n"
              "    for f in source.GetLayer(0):\n"
              "        g = f.GetGeometryRef()\n"
              "        if g is None or 'POLYGON' not in g.GetGeometryName():\n"
              "            continue\n"
              "        g = wkb.loads(bytes(g.ExportToWkb()))\n"
              "        n += 1\n"
              "        area += g.area\n"
              "        if not g.is_valid:\n"
              "            bad += 1\n"
              "            print('invalid', f.GetFID(), explain_validity(g))\n"
              "    print(path.split('/')[-1], 'polygons', n, 'invalid', bad, 'area', round(area, 1))\n";
    }
    return testcmd::RunCapture(python + " " + script + " " + files + " 2>&1");
}

double SheetField(const std::string &verdict, const std::string &file, const std::string &what)
{
    const size_t at = verdict.find(file + " polygons");
    if (at == std::string::npos)
        return -1;
    const size_t field = verdict.find(" " + what + " ", at);
    return field == std::string::npos ? -1 : std::stod(verdict.substr(field + what.size() + 2));
}

} // namespace

TEST(RegionExportSheetsInterop, EveryPolygonOfWholeSheetsIsValid)
{
    const std::string python = testcmd::FindPythonWith("shapely.wkb, osgeo.ogr");
    if (python.empty())
        GTEST_SKIP() << "python3-shapely or python3-gdal is not installed";
    TempDir dir;
    std::string files;
    std::vector<std::string> stems{"map3000"};
    {
        CZelDoc doc;
        ASSERT_TRUE(GenerateMap(*doc.EditImage(), 3000, 3000, MapPixels::Bilevel, 1));
        doc.UpdateWorkspaceRect();
        ExportSheetRegions(doc, dir.File("map3000"));
    }
    const std::string fax = SharedDataFile("spandsp/test-data/itu/fax/itu7.pbm");
    if (!fax.empty() && testcmd::HaveProgram("convert")) {
        const std::string png = dir.File("itu7.png");
        int status = -1;
        testcmd::RunCapture("convert '" + fax + "' -type bilevel '" + png + "' 2>&1", &status);
        ASSERT_EQ(status, 0);
        CZelDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(png.c_str()));
        ExportSheetRegions(doc, dir.File("itu7"));
        stems.push_back("itu7");
    } else {
        std::cout << "../shared/data or ImageMagick is absent: the fax page is left out\n";
    }
    for (const std::string &stem : stems)
        files += " " + dir.File(stem) + ".shp " + dir.File(stem) + ".mif";
    const std::string verdict = SheetVerdict(python, dir.File("sheets.py"), files);
    for (const std::string &stem : stems) {
        SCOPED_TRACE(stem);
        for (const std::string &file : {stem + ".shp", stem + ".mif"}) {
            EXPECT_EQ(SheetField(verdict, file, "invalid"), 0) << verdict;
            EXPECT_GT(SheetField(verdict, file, "polygons"), 300) << verdict;
        }
        // Both writers make the same polygons: the MIF's six decimals move
        // a rebuilt vertex by a millionth at most.
        const double shp = SheetField(verdict, stem + ".shp", "area"), mif = SheetField(verdict, stem + ".mif", "area");
        EXPECT_NEAR(shp, mif, 1e-6 * shp + 1.0) << verdict;
    }
}
