// The coordinate system of a georeferenced sheet travels with its exports:
// GDAL, reading what a script wrote from a State Plane GeoTIFF, names the
// same system for the shapefile, the MIF file and the saved GeoTIFF.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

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

// The share of the pixels that GDAL burns for the shapefile's lines on the
// grid of the georeferenced image at gridPath (as GDAL reads its
// georeference) that are ink, at most inkLevel, in the same-sized image at
// inkPath; -1 when GDAL fails or burns nothing.
double OnInkShare(const TempDir &dir, const std::string &shp, const std::string &gridPath, const std::string &inkPath,
                  int inkLevel)
{
    const std::string lines = dir.File("lines.raw"), ink = dir.File("ink.raw");
    int status = 0;
    RunCapture("gdal_create -q -if '" + gridPath + "' -bands 1 -ot Byte -burn 0 -of ENVI '" + lines +
                   "' && gdal_rasterize -q -burn 1 '" + shp + "' '" + lines + "' && gdal_translate -q -b 1 -of ENVI '" +
                   inkPath + "' '" + ink + "' 2>&1",
               &status);
    const std::string burnt = ReadFileBytes(lines), pixels = ReadFileBytes(ink);
    if (status != 0 || burnt.empty() || burnt.size() != pixels.size())
        return -1;
    // The grid's width from the ENVI header ("samples = n").
    const std::string header = ReadFileBytes(dir.File("ink.hdr"));
    const size_t at = header.find("samples");
    const size_t width = at == std::string::npos ? 0 : std::stoul(header.substr(header.find('=', at) + 1));
    if (width == 0 || pixels.size() % width != 0)
        return -1;
    auto dark = [&](size_t i) { return static_cast<unsigned char>(pixels[i]) <= inkLevel; };
    // A pinhole (a light pixel whose four side neighbours are dark) is ink
    // to the thinning, so a line may run across it.
    auto pinhole = [&](size_t i) {
        const size_t x = i % width;
        return x > 0 && x + 1 < width && i >= width && i + width < pixels.size() && dark(i - 1) && dark(i + 1) &&
               dark(i - width) && dark(i + width);
    };
    size_t onLine = 0, onInk = 0;
    for (size_t i = 0; i < burnt.size(); i++)
        if (burnt[i]) {
            onLine++;
            onInk += dark(i) || pinhole(i);
        }
    return onLine ? double(onInk) / double(onLine) : -1;
}

std::string TrimOutput(const std::string &text)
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
        EXPECT_EQ(TrimOutput(RunCapture("gdalsrsinfo -o epsg '" + dir.File(name) + "' 2>&1")), "EPSG:26771") << name;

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

// The lines of a georeferenced sheet lie on its ink in the sheet's own
// system: GDAL burns the exported shapefile onto the sheet's grid, and the
// burnt pixels are the dark ones the lines were traced from, or pinholes
// among them (a line one pixel off would put a quarter to a third of them
// beside the ink). Two
// real sheets: a State Plane photograph in US feet and an atlas scan in
// longitude and latitude, whose grey image the script saves as the ink.
TEST(GeorefCrsInterop, SheetLinesFallOnTheirInk)
{
    if (!HaveProgram("gdal_rasterize") || !HaveProgram("gdal_create") || !HaveProgram("gdalsrsinfo"))
        GTEST_SKIP() << "gdal_rasterize or gdal_create missing (gdal-bin)";
    struct Case {
        const char *sheet;
        const char *script;
        const char *ink; // the image whose dark pixels are the ink
        const char *epsg;
    } cases[] = {
        {"rgdal/inst/pictures/SP27GTIF.TIF", "ImageSetThresh 0 100\r\nVectorize Map Center UserThresh\r\n"
                                             "ExportVector BiLinear SHP\r\n",
         "sheet.tif", "EPSG:26771"},
        {"map-vectorizer/test.tif", "ImageConvert GreyScale\r\nImageSetThresh 0 100\r\n"
                                    "Vectorize Map Center UserThresh\r\nExportVector BiLinear SHP\r\n"
                                    "SaveImage GeoTIFF\r\n",
         "sheet_0.tif", "EPSG:4326"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sheet);
        const std::string sheet = SharedDataFile(c.sheet);
        if (sheet.empty() || ReadFileBytes(sheet).empty())
            GTEST_SKIP() << "../shared/data/" << c.sheet << " is not there";
        TempDir dir;
        WriteFileBytes(dir.File("sheet.tif"), ReadFileBytes(sheet));
        WriteFileBytes(dir.File("run.cmd"), c.script);
        int status = 0;
        const std::string out = RunCapture("cd '" + dir.Path() + "' && '" + ZEL_PROGRAM +
                                               "' -i sheet.tif -s run.cmd -l run.log 2>&1",
                                           &status);
        ASSERT_EQ(status, 0) << out << ReadFileBytes(dir.File("run.log"));
        const std::string shp = dir.File("sheet.SHP");
        EXPECT_EQ(TrimOutput(RunCapture("gdalsrsinfo -o epsg '" + shp + "' 2>&1")), c.epsg);
        const double share = OnInkShare(dir, shp, dir.File("sheet.tif"), dir.File(c.ink), 100);
        EXPECT_GE(share, 0.95);
    }
}

// A sheet in longitude and latitude with pixels of 9e-7 degrees (a tenth
// of a metre): its lines go out as GEN, MIF and DXF and come back through
// LoadGeoVector as the shapefile they made the first time, every vertex
// within a hundredth of a pixel.
TEST(GeorefCrsInterop, DegreeSheetRoundTripsKeepEveryVertex)
{
    const std::string sheet = SharedDataFile("map-vectorizer/test.tif");
    if (sheet.empty() || ReadFileBytes(sheet).empty())
        GTEST_SKIP() << "../shared/data/map-vectorizer/test.tif is not there";
    if (!HaveProgram("ogrinfo"))
        GTEST_SKIP() << "ogrinfo missing (gdal-bin)";
    TempDir dir;
    WriteFileBytes(dir.File("sheet.tif"), ReadFileBytes(sheet));
    WriteFileBytes(dir.File("out.cmd"), "ImageConvert GreyScale\r\nImageSetThresh 0 100\r\n"
                                        "Vectorize Map Center UserThresh\r\nExportVector BiLinear GEN\r\n"
                                        "ExportVector BiLinear MIF\r\nExportVector BiLinear DXF\r\n"
                                        "ExportVector BiLinear SHP\r\n");
    int status = 0;
    std::string out = RunCapture("cd '" + dir.Path() + "' && '" + ZEL_PROGRAM +
                                     "' -i sheet.tif -s out.cmd -l out.log 2>&1",
                                 &status);
    ASSERT_EQ(status, 0) << out << ReadFileBytes(dir.File("out.log"));
    const std::vector<double> first = testcmd::OgrGeometryNumbers(dir.File("sheet.SHP"));
    ASSERT_GT(first.size(), 20000u);
    const std::vector<std::vector<std::string>> trips = {{"GEN"}, {"MIF", "MID"}, {"DXF"}};
    for (const std::vector<std::string> &files : trips) {
        SCOPED_TRACE(files[0]);
        TempDir again;
        WriteFileBytes(again.File("sheet.tif"), ReadFileBytes(sheet));
        for (const std::string &ext : files)
            WriteFileBytes(again.File("sheet." + ext), ReadFileBytes(dir.File("sheet." + ext)));
        WriteFileBytes(again.File("in.cmd"), "LoadGeoVector sheet." + files[0] + "\r\nExportVector BiLinear SHP\r\n");
        out = RunCapture("cd '" + again.Path() + "' && '" + ZEL_PROGRAM + "' -i sheet.tif -s in.cmd -l in.log 2>&1",
                         &status);
        ASSERT_EQ(status, 0) << out << ReadFileBytes(again.File("in.log"));
        const std::vector<double> back = testcmd::OgrGeometryNumbers(again.File("sheet.SHP"));
        ASSERT_EQ(back.size(), first.size());
        double worst = 0;
        for (size_t i = 0; i < back.size(); i++)
            worst = std::max(worst, std::fabs(back[i] - first[i]));
        EXPECT_LE(worst, 9e-9);
    }
}
