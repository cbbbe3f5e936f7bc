// A document that does not know the system of its map coordinates takes
// the one an imported file declares (a shapefile's .prj, a MIF file's
// CoordSys clause), so that import then export keeps it: GDAL names the
// same system for what the program wrote as for what it read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/ZelDoc.h"
#include "formats/ExportOptions.h"
#include "georef/CoordSystem.h"
#include "platform/UiServices.h"
#include "support/Commands.h"
#include "support/TestSupport.h"

using testcmd::HaveProgram;
using testcmd::RunCapture;

namespace {

std::string Trim(const std::string &text)
{
    const size_t first = text.find_first_not_of(" \r\n");
    const size_t last = text.find_last_not_of(" \r\n");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The EPSG system GDAL finds for the file (it may first say how sure it
// is of a match).
std::string GdalEpsg(const std::string &path)
{
    const std::string out = Trim(RunCapture("gdalsrsinfo -o epsg '" + path + "' 2>&1"));
    return out.substr(out.find_last_of('\n') + 1);
}

class ImportCrsAdoptionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveProgram("gdalsrsinfo"))
            GTEST_SKIP() << "gdalsrsinfo missing (gdal-bin)";
        // The data lie far outside the sheet's pixel range: the scaling
        // offered is accepted, as a user does, and undone by the export.
        ui.answers.assign(4, Answer::Yes);
    }
    TempDir dir;
    RecordingUiServices ui;
    ScopedUi scope{ui};
};

// Kiritimati's roads in WGS 84 UTM zone 4 north, into an empty workspace,
// then out again as a shapefile and a MIF file.
TEST_F(ImportCrsAdoptionTest, ShapefileProjectionComesBackOnItsExports)
{
    const std::string shp = SharedDataFile("rgdal/inst/vectors/kiritimati_primary_roads.shp");
    if (shp.empty() || ReadFileBytes(shp).empty())
        GTEST_SKIP() << "../shared/data/rgdal/inst/vectors/kiritimati_primary_roads.shp is not there";
    const std::string stem = shp.substr(0, shp.size() - 3);
    for (const char *ext : {"shp", "shx", "dbf", "prj"})
        WriteFileBytes(dir.File(std::string("roads.") + ext), ReadFileBytes(stem + ext));
    ASSERT_EQ(GdalEpsg(dir.File("roads.shp")), "EPSG:32604");

    CZelDoc doc;
    ASSERT_TRUE(doc.ImportVector(dir.File("roads.shp").c_str()));
    EXPECT_EQ(doc.Georef().CoordSys(), "EPSG:32604");
    ASSERT_TRUE(doc.ExportVector(dir.File("out.shp").c_str(), kExportShape));
    EXPECT_EQ(GdalEpsg(dir.File("out.shp")), "EPSG:32604");
    // The coordinates are the file's own again, not scaled sheet pixels.
    const std::string in = RunCapture("ogrinfo -ro -so -al '" + dir.File("roads.shp") + "' 2>&1");
    const std::string out = RunCapture("ogrinfo -ro -so -al '" + dir.File("out.shp") + "' 2>&1");
    double a[4] = {}, b[4] = {};
    ASSERT_EQ(std::sscanf(in.c_str() + in.find("Extent: "), "Extent: (%lf, %lf) - (%lf, %lf)", &a[0], &a[1], &a[2],
                          &a[3]),
              4)
        << in;
    ASSERT_EQ(std::sscanf(out.c_str() + out.find("Extent: "), "Extent: (%lf, %lf) - (%lf, %lf)", &b[0], &b[1],
                          &b[2], &b[3]),
              4)
        << out;
    for (int i = 0; i < 4; i++)
        EXPECT_NEAR(a[i], b[i], 50.0) << i << "\n" << out;

    ASSERT_TRUE(doc.ExportVector(dir.File("out.mif").c_str(), kExportMif));
    const std::string mif = ReadFileBytes(dir.File("out.mif"));
    EXPECT_NE(mif.find("CoordSys Earth Projection 8, 104, \"m\", -159, 0, 0.9996, 500000, 0"), std::string::npos)
        << mif.substr(0, 300);
}

// A MIF file in UTM zone 4 north, its clause on one line or running over
// indented lines: import then export keeps the system.
TEST_F(ImportCrsAdoptionTest, MifCoordSysComesBackOnItsExports)
{
    const char *const headers[] = {
        "CoordSys Earth Projection 8, 104, \"m\", -159, 0, 0.9996, 500000, 0 Bounds (0, 0) (1000000, 2000000)\n",
        "Coordsys Earth\n    Projection 8, 104, \"m\", -159, 0, 0.9996, 500000, 0\n"
        "    Bounds (0, 0) (1000000, 2000000)\n",
    };
    int n = 0;
    for (const char *header : headers) {
        const std::string name = "line" + std::to_string(n++);
        WriteFileBytes(dir.File(name + ".mif"), std::string("Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\n") +
                                                    header +
                                                    "Columns 1\n  ID Integer\nData\n\n"
                                                    "Pline 3\n617000 210000\n621000 212000\n625000 209500\n"
                                                    "Pline 2\n618000 205000\n624000 215000\n");
        WriteFileBytes(dir.File(name + ".mid"), "1\n2\n");
        ASSERT_EQ(GdalEpsg(dir.File(name + ".mif")), "EPSG:32604") << header;

        CZelDoc doc;
        ASSERT_TRUE(doc.ImportVector(dir.File(name + ".mif").c_str())) << header;
        EXPECT_EQ(doc.Georef().CoordSys(), "EPSG:32604") << header;
        ASSERT_TRUE(doc.ExportVector(dir.File(name + "_out.mif").c_str(), kExportMif)) << header;
        EXPECT_EQ(GdalEpsg(dir.File(name + "_out.mif")), "EPSG:32604") << header;
        ASSERT_TRUE(doc.ExportVector(dir.File(name + "_out.shp").c_str(), kExportShape)) << header;
        EXPECT_EQ(GdalEpsg(dir.File(name + "_out.shp")), "EPSG:32604") << header;
    }
}

// The MIF files this program writes for a British National Grid, a
// Lambert-93 and a California zone 5 sheet, imported into an empty
// workspace and exported as shapefiles: GDAL names the same system for
// all of them.
TEST_F(ImportCrsAdoptionTest, MifOfEveryProjectionKeepsItsSystem)
{
    const struct {
        const char *epsg;
        const char *vertices;
    } sheets[] = {
        {"EPSG:27700", "Pline 3\n530000 180000\n531500 181200\n532000 179800\n"},
        {"EPSG:2154", "Pline 3\n652000 6862000\n653500 6863200\n654000 6861800\n"},
        {"EPSG:2229", "Pline 3\n6470000 1840000\n6475000 1844000\n6478000 1839000\n"},
    };
    for (const auto &sheet : sheets) {
        SCOPED_TRACE(sheet.epsg);
        const std::string clause = CoordSysMifClause(sheet.epsg);
        WriteFileBytes(dir.File("in.mif"), "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\n" + clause +
                                               "\nColumns 1\n  ID Integer\nData\n" + sheet.vertices);
        WriteFileBytes(dir.File("in.mid"), "1\n");
        ASSERT_EQ(GdalEpsg(dir.File("in.mif")), sheet.epsg) << clause;
        CZelDoc doc;
        ASSERT_TRUE(doc.ImportVector(dir.File("in.mif").c_str()));
        EXPECT_EQ(doc.Georef().CoordSys(), sheet.epsg);
        ASSERT_TRUE(doc.ExportVector(dir.File("out.shp").c_str(), kExportShape));
        EXPECT_EQ(GdalEpsg(dir.File("out.shp")), sheet.epsg);
        ASSERT_TRUE(doc.ExportVector(dir.File("out.mif").c_str(), kExportMif));
        EXPECT_EQ(GdalEpsg(dir.File("out.mif")), sheet.epsg);
    }
}

// Shapefiles in UTM (northings near 3.7e6 and 5.9e6) imported into an
// empty workspace, scaled for display or not, and exported again: no
// vertex moves by a millimetre.
TEST_F(ImportCrsAdoptionTest, UtmShapefileComesBackToTheMillimetre)
{
    for (const char *stem : {"mapserver/msautotest/wxs/data/inspire/TN.RoadTransportNetwork.RoadLink",
                             "mapserver/msautotest/gdal/data/tile_index_mixed_srs_26711"}) {
        SCOPED_TRACE(stem);
        const std::string shp = SharedDataFile(std::string(stem) + ".shp");
        if (shp.empty() || ReadFileBytes(shp).empty())
            GTEST_SKIP() << "../shared/data/" << stem << ".shp is not there";
        for (const char *ext : {"shp", "shx", "dbf", "prj"})
            WriteFileBytes(dir.File(std::string("utm.") + ext),
                           ReadFileBytes(shp.substr(0, shp.size() - 3) + ext));
        const std::vector<double> in = testcmd::OgrGeometryNumbers(dir.File("utm.shp"));
        ASSERT_FALSE(in.empty());
        for (const Answer scale : {Answer::Yes, Answer::No}) {
            SCOPED_TRACE(scale == Answer::Yes ? "scaled" : "not scaled");
            ui.answers.assign(4, scale);
            CZelDoc doc;
            ASSERT_TRUE(doc.ImportVector(dir.File("utm.shp").c_str()));
            ASSERT_TRUE(doc.ExportVector(dir.File("out.shp").c_str(), kExportShape));
            const std::vector<double> out = testcmd::OgrGeometryNumbers(dir.File("out.shp"));
            ASSERT_EQ(out.size(), in.size());
            double worst = 0;
            for (size_t i = 0; i < in.size(); i++)
                worst = std::max(worst, std::fabs(out[i] - in[i]));
            EXPECT_LE(worst, 0.001);
        }
    }
}

} // namespace
