// What the round trips of regions share: the comparison of the polygons
// of files by GDAL's reader and shapely, and a fixture that writes a
// document's regions as the script's ExportVector Region does.
#ifndef ZEL_TESTS_APP_REGIONROUNDTRIP_H
#define ZEL_TESTS_APP_REGIONROUNDTRIP_H

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/ZelDoc.h"
#include "formats/FormatRegistry.h"
#include "platform/UiServices.h"
#include "support/Commands.h"
#include "support/TestSupport.h"

namespace region_round_trip {

// Compares the polygons of files with those of the last one: "id" pairs
// them by their ID field and
// also compares the other fields; "shape" pairs each with one of the same
// area and place. Either way the counts, each pair's parts and holes and
// validity, and each pair's symmetric difference (at most 1e-6 of its area)
// are checked. Prints "ok" or the faults.
const char *const kCompare = R"(
import sys
from osgeo import ogr
from shapely import wkb
def read(path):
    ds = ogr.Open(path)
    layer = ds.GetLayer(0)
    out = []
    for f in layer:
        values = {layer.GetLayerDefn().GetFieldDefn(i).GetName().lower(): f.GetField(i) for i in range(f.GetFieldCount())}
        out.append((values, wkb.loads(bytes(f.GetGeometryRef().ExportToWkb()))))
    return out
def shape(g):
    parts = list(getattr(g, 'geoms', [g]))
    return len(parts), sum(len(p.interiors) for p in parts)
mode, want, got = sys.argv[1], [x for p in sys.argv[2:-1] for x in read(p)], read(sys.argv[-1])
faults = []
if len(want) != len(got):
    faults.append('%d features in, %d out' % (len(want), len(got)))
left = {}
for x in got:
    left.setdefault(tuple(round(b) for b in x[1].bounds), []).append(x)
for values, g in want:
    near = left.get(tuple(round(b) for b in g.bounds), [])
    if mode == 'id':
        match = [x for xs in left.values() for x in xs if int(x[0]['id']) == int(values['id'])]
    else:
        match = [x for x in near if x[1].symmetric_difference(g).area <= 1e-6 * g.area]
    if not match:
        faults.append('lost: %s %s' % (values, g.wkt))
        continue
    other, h = match[0]
    for xs in left.values():
        xs[:] = [x for x in xs if x is not match[0]]
    if not h.is_valid:
        faults.append('invalid: %s' % h.wkt)
    if shape(g) != shape(h):
        faults.append('parts and holes %s became %s: %s' % (shape(g), shape(h), h.wkt))
    if g.symmetric_difference(h).area > 1e-6 * g.area:
        faults.append('moved: %s became %s' % (g.wkt, h.wkt))
    for k, v in values.items():
        if mode == 'id' and k != 'id' and str(v).strip() != str(other.get(k, other.get(k[:10]))).strip():
            faults.append('%s %s became %s' % (k, v, other.get(k)))
for values, h in [x for xs in left.values() for x in xs]:
    faults.append('more: %s %s' % (values, h.wkt))
print('\n'.join(faults) or 'ok')
)";

class RegionRoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_python = testcmd::FindPythonWith("shapely.wkb, osgeo.ogr");
        if (m_python.empty() || !testcmd::HaveProgram("ogr2ogr"))
            GTEST_SKIP() << "ogr2ogr, python3-shapely or python3-gdal is not installed";
        std::ofstream(m_dir.File("compare.py")) << kCompare;
    }

    // The polygons of the wanted files against those of got: "ok\n" or the faults.
    std::string Compare(const char *mode, const std::vector<std::string> &want, const std::string &got) const
    {
        std::string files;
        for (const std::string &w : want)
            files += " '" + w + "'";
        return testcmd::RunCapture(m_python + " '" + m_dir.File("compare.py") + "' " + mode + files + " '" + got +
                                   "' 2>&1");
    }

    // The document's regions written as the script's ExportVector Region
    // writes them, into dir; the file's path.
    static std::string Export(CZelDoc &doc, const TempDir &dir, const char *format)
    {
        const bool shp = std::string(format) == "SHP";
        const std::string path = dir.File(shp ? "regions.shp" : "regions.mif");
        EXPECT_TRUE(doc.ExportVector(path.c_str(), shp ? kExportShape : kExportMif, CVectorExport::BatchLines(TRUE)));
        return path;
    }

    QuietUiServices m_quiet;
    ScopedUi m_scope{m_quiet};
    TempDir m_dir;
    std::string m_python;
};

} // namespace region_round_trip

#endif
