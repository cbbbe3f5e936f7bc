// Regions through the desktop as a person has them, under a window manager:
// File > Import Vector... of a shapefile written by ogr2ogr (an integer id
// and a text column: two overlapping squares, a square with a hole, a
// multipolygon), then File > Export Vector... with polygons for closed
// lines to a shapefile and with regions to a MIF file, each through its
// real option dialog. GDAL's reader and shapely find the same features with
// the same holes, IDs and names, each within 1e-6 of its area.
#include <gtest/gtest.h>

#include <QCheckBox>

#include <fstream>
#include <string>

#include "app_ui_xvfb/KeptPictures.h"
#include "app_ui_xvfb/XvfbInput.h"
#include "formats/ui/ExportDlgs.h"
#include "raster/TiffFile.h"
#include "support/Commands.h"
#include "support/TestImages.h"

namespace {

// Pairs the features of two files by id: "ok", or each fault.
const char *const kCompare = R"(
import sys
from osgeo import ogr
from shapely import wkb
def read(path):
    source = ogr.Open(path)
    layer = source.GetLayer(0)
    out = {}
    for f in layer:
        g = f.GetGeometryRef()
        if g is None or 'POLYGON' not in g.GetGeometryName():
            continue
        values = {layer.GetLayerDefn().GetFieldDefn(i).GetName().lower(): f.GetField(i) for i in range(f.GetFieldCount())}
        out.setdefault(int(values['id']), []).append((values, wkb.loads(bytes(g.ExportToWkb()))))
    return out
def shape(g):
    parts = list(getattr(g, 'geoms', [g]))
    return len(parts), sum(len(p.interiors) for p in parts)
want, got = read(sys.argv[1]), read(sys.argv[2])
faults = []
if sorted(want) != sorted(got) or any(len(v) != 1 for v in got.values()):
    faults.append('ids %s became %s' % (sorted(want), sorted((k, len(v)) for k, v in got.items())))
for k, [(values, g)] in want.items():
    if len(got.get(k, [])) != 1:
        continue
    other, h = got[k][0]
    if not h.is_valid or shape(g) != shape(h) or g.symmetric_difference(h).area > 1e-6 * g.area:
        faults.append('%d: %s became %s' % (k, g.wkt, h.wkt))
    if str(values['name']).strip() != str(other.get('name')).strip():
        faults.append('%d: name %s became %s' % (k, values['name'], other.get('name')))
print('\n'.join(faults) or 'ok')
)";

class RegionRoundTripXvfbTest : public ScanXvfbFixture {};

} // namespace

TEST_F(RegionRoundTripXvfbTest, ImportedPolygonsExportAsTheFeaturesTheyWere)
{
    const std::string python = testcmd::FindPythonWith("shapely.wkb, osgeo.ogr");
    if (python.empty() || !testcmd::HaveProgram("ogr2ogr"))
        GTEST_SKIP() << "ogr2ogr, python3-shapely or python3-gdal is not installed";
    // The polygons, in the pixels of a 64 x 48 sheet, written by ogr2ogr.
    {
        std::ofstream csv(dir.File("src.csv")), types(dir.File("src.csvt"));
        csv << "WKT,id,name\n"
               "\"POLYGON((2 2,22 2,22 22,2 22,2 2))\",1,first\n"
               "\"POLYGON((12 12,32 12,32 32,12 32,12 12))\",2,over the first\n"
               "\"POLYGON((36 2,60 2,60 26,36 26,36 2),(42 8,42 20,54 20,54 8,42 8))\",3,with a hole\n"
               "\"MULTIPOLYGON(((2 36,12 36,12 46,2 46,2 36)),((20 36,30 36,30 46,20 46,20 36)))\",4,two parts\n";
        types << "WKT,Integer,String\n";
    }
    int status = -1;
    testcmd::RunCapture("ogr2ogr -f 'ESRI Shapefile' '" + dir.File("src.shp") + "' '" + dir.File("src.csv") +
                            "' -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO 2>&1",
                        &status);
    ASSERT_EQ(status, 0);
    std::ofstream(dir.File("compare.py")) << kCompare;
    auto sheet = MakeImage(64, 48, 8, 1, RI_KIND_BLACK_IS_ZERO, 255);
    ASSERT_EQ(WriteTiffImage(dir.File("sheet.tif").c_str(), sheet.get(), 1), 1);
    ASSERT_NE(OpenImage(dir.File("sheet.tif")), nullptr);

    // File > Import Vector..., the shapefile chosen.
    QAction *import = MenuItem(ID_FILE_IMPORT_VECTOR);
    ASSERT_NE(import, nullptr);
    ASSERT_TRUE(import->isEnabled());
    ui.fileNames.push_back(dir.File("src.shp"));
    import->trigger();
    Pump(100);
    EXPECT_TRUE(ui.Messages().empty()) << ui.Messages().front();
    ASSERT_GT(doc->Vectors().Lines().GetCount(), 0);
    KeepPicture(frame, "region_round_trip_imported.png");

    // File > Export Vector... to a shapefile, "Use Polygon for Closed
    // Lines" ticked, and to a MIF file, regions ticked.
    const auto exported = [&](const std::string &name, const std::function<void()> &expectDialog) {
        ui.fileNames.push_back(dir.File(name));
        QAction *exportVector = MenuItem(ID_FILE_EXPORT_VECTOR);
        EXPECT_TRUE(exportVector && exportVector->isEnabled());
        if (exportVector)
            expectDialog(), exportVector->trigger();
        Pump(50);
        EXPECT_TRUE(ui.Messages().empty()) << ui.Messages().front();
        return dir.File(name);
    };
    bool shpSeen = false, mifSeen = false;
    const std::string shp = exported("out.shp", [&] {
        WhenModal<CAVDialog>(
            [](CAVDialog *d) {
                d->Polygons()->setChecked(true);
                KeepPicture(d, "region_round_trip_shp_options.png");
                d->accept();
            },
            &shpSeen);
    });
    const std::string mif = exported("out.mif", [&] {
        WhenModal<CMIFDialog>(
            [](CMIFDialog *d) {
                d->Regions()->setChecked(true);
                d->CreateMid()->setChecked(true);
                d->accept();
            },
            &mifSeen);
    });
    EXPECT_TRUE(shpSeen);
    EXPECT_TRUE(mifSeen);
    for (const std::string &out : {shp, mif}) {
        SCOPED_TRACE(out);
        EXPECT_EQ(testcmd::RunCapture(python + " '" + dir.File("compare.py") + "' '" + dir.File("src.shp") + "' '" +
                                      out + "' 2>&1"),
                  "ok\n");
    }
}
