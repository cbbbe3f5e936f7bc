// The coordinate system of a georeferenced sheet travels with its exports:
// GDAL, reading what a script wrote from a State Plane GeoTIFF, names the
// same system for the shapefile, the MIF file and the saved GeoTIFF.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/Commands.h"
#include "support/TestSupport.h"

using testcmd::HaveProgram;
using testcmd::RunCapture;

namespace {

// The four numbers of ogrinfo's "Extent: (x1, y1) - (x2, y2)".
bool OgrExtent(const std::string &info, double box[4])
{
    const size_t at = info.find("Extent: ");
    return at != std::string::npos &&
           std::sscanf(info.c_str() + at, "Extent: (%lf, %lf) - (%lf, %lf)", &box[0], &box[1], &box[2], &box[3]) == 4;
}

std::string Trim(const std::string &text)
{
    const size_t first = text.find_first_not_of(" \r\n");
    const size_t last = text.find_last_not_of(" \r\n");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

} // namespace

TEST(GeorefCrsInterop, StatePlaneGeoTiffSheetExportsNameItsSystem)
{
    const std::string sheet = SharedDataFile("rgdal/inst/pictures/SP27GTIF.TIF");
    if (sheet.empty() || ReadFileBytes(sheet).empty())
        GTEST_SKIP() << "../shared/data/rgdal/inst/pictures/SP27GTIF.TIF is not there";
    if (!HaveProgram("gdalsrsinfo") || !HaveProgram("ogrinfo"))
        GTEST_SKIP() << "gdalsrsinfo or ogrinfo missing (gdal-bin)";
    TempDir dir;
    WriteFileBytes(dir.File("sheet.tif"), ReadFileBytes(sheet));
    WriteFileBytes(dir.File("run.cmd"), "Vectorize Map Center\r\nExportVector BiLinear SHP\r\n"
                                        "ExportVector BiLinear MIF\r\nSaveImage GeoTIFF\r\n");
    int status = 0;
    const std::string out = RunCapture("cd '" + dir.Path() + "' && '" + ZEL_PROGRAM +
                                           "' -i sheet.tif -s run.cmd -l run.log 2>&1",
                                       &status);
    ASSERT_EQ(status, 0) << out << ReadFileBytes(dir.File("run.log"));

    for (const char *name : {"sheet.SHP", "sheet_0.tif"})
        EXPECT_EQ(Trim(RunCapture("gdalsrsinfo -o epsg '" + dir.File(name) + "' 2>&1")), "EPSG:26771") << name;

    const std::string mif = ReadFileBytes(dir.File("sheet.MIF"));
    EXPECT_NE(mif.find("CoordSys Earth Projection 8, 62, \"survey ft\""), std::string::npos) << mif.substr(0, 300);
    // GDAL reads the clause as the sheet's NAD27 transverse Mercator.
    EXPECT_EQ(RunCapture("gdalsrsinfo -o proj4 '" + dir.File("sheet.MIF") + "' 2>&1"),
              RunCapture("gdalsrsinfo -o proj4 EPSG:26771 2>&1"));
    const std::string info = RunCapture("ogrinfo -ro -al -so '" + dir.File("sheet.MIF") + "' 2>&1");
    // The data lie in the sheet's State Plane feet.
    double box[4];
    ASSERT_TRUE(OgrExtent(info, box)) << info;
    EXPECT_GE(box[0], 681480 - 1);
    EXPECT_LE(box[2], 681480 + 699 * 32.8 + 1);
    EXPECT_LE(box[3], 1913050 + 1);
    EXPECT_GE(box[1], 1913050 - 929 * 32.8 - 1);
}
