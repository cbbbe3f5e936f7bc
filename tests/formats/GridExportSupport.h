// The grid exports' fixture: four straight lines of rising ID across a
// 200 x 120 workspace; and what gdalinfo says of a grid.
#ifndef ZEL_TESTS_FORMATS_GRIDEXPORTSUPPORT_H
#define ZEL_TESTS_FORMATS_GRIDEXPORTSUPPORT_H

#include <cmath>
#include <memory>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "app/OpenGLDoc.h"
#include "app/ZelDoc.h"
#include "support/Commands.h"
#include "support/TestSupport.h"
#include "vector/ChainList.h"

inline void MakeSlope(CZelDoc &doc)
{
    doc.SetWorkspace(RECT{0, 0, 200, 120});
    for (int i = 0; i < 4; i++) {
        auto c = std::make_unique<CChain>();
        c->AddPoint(CPointf(10.0f + 50 * i, 0));
        c->AddPoint(CPointf(10.0f + 50 * i, 120));
        c->m_id = 100.0f + 10 * i;
        doc.Vectors().EditLines()->AddTail(std::move(c));
    }
}

// gdalinfo's "Size is w, h".
inline bool GdalSize(const std::string &info, long long *w, long long *h)
{
    std::smatch m;
    if (!std::regex_search(info, m, std::regex("Size is (\\d+), (\\d+)")))
        return false;
    *w = std::stoll(m[1]);
    *h = std::stoll(m[2]);
    return true;
}

// The two numbers of the pair that follows label in gdalinfo's text.
inline bool GdalPairAfter(const std::string &info, const std::string &label, const std::string &pair, double *a,
                          double *b)
{
    std::smatch m;
    if (!std::regex_search(info, m, std::regex(label + pair)))
        return false;
    *a = std::stod(m[1]);
    *b = std::stod(m[2]);
    return true;
}

// gdalinfo's corner coordinates: upper left and lower right.
inline bool GdalCorners(const std::string &info, double *west, double *north, double *east, double *south)
{
    const std::string number = "\\s*([-0-9.]+),\\s*([-0-9.]+)\\)";
    return GdalPairAfter(info, "Upper Left\\s*\\(", number, west, north) &&
           GdalPairAfter(info, "Lower Right\\s*\\(", number, east, south);
}

// The contours of real 1:250 000 topographic data around a 1150 m summit
// (a 6 km square near 153.18 E, 28.25 S), elevation first, as a MIF file
// in the system srs ("EPSG:n"), and a scanned sheet of them: their ink
// burnt by GDAL into a GeoTIFF over `extent` ("west south east north") at
// `pixel` ("x y"). "" when made; else why not, and *skip says whether the
// test is to be skipped (the shared data or a GDAL program missing).
inline std::string MakeContourSheet(const std::string &srs, const std::string &extent, const std::string &pixel,
                                    const std::string &mif, const std::string &sheet, bool *skip)
{
    *skip = true;
    const char *source = "mapinfo2kml/mapinfo2kml/TestData/ART-g5615c_l.mif";
    const std::string contours = SharedDataFile(source);
    if (contours.empty() || ReadFileBytes(contours).empty())
        return std::string("../shared/data/") + source + " is not there";
    for (const char *tool : {"gdalinfo", "gdalsrsinfo", "ogrinfo", "ogr2ogr", "gdal_rasterize"})
        if (!testcmd::HaveProgram(tool))
            return std::string(tool) + " is not installed (tools/bootstrap installs it)";
    *skip = false;
    int status = 0;
    const std::string made = testcmd::RunCapture(
        "ogr2ogr -f 'MapInfo File' '" + mif + "' '" + contours + "' -t_srs " + srs +
            " -spat 153.15 -28.28 153.21 -28.22 -clipsrc spat_extent"
            " -sql \"SELECT ELEVATION FROM \\\"ART-g5615c_l\\\" WHERE FEAT_CODE LIKE 'contour%'\""
            " 2>&1 && gdal_rasterize -q -burn 0 -init 255 -ot Byte -a_srs " + srs + " -te " + extent + " -tr " + pixel +
            " '" + mif + "' '" + sheet + "' 2>&1",
        &status);
    return status == 0 ? std::string() : made;
}

// The 3-D viewer's XYZ points of the grid file `grid` (written to `xyz`):
// GDAL's XYZ reader opens them with the file's cells, on the file's lattice
// within its extent, within `slack`. Void nodes are left out of the XYZ,
// so rows and columns of voids along the edges are not in its extent.
inline void ExpectXyzWhereGdalPlacesTheGrid(const std::string &grid, const std::string &gridInfo,
                                            const std::string &xyz, double slack)
{
    long long w = 0, h = 0;
    double west, north, east, south;
    ASSERT_TRUE(GdalSize(gridInfo, &w, &h)) << gridInfo;
    ASSERT_TRUE(GdalCorners(gridInfo, &west, &north, &east, &south)) << gridInfo;
    COpenGLDoc model;
    ASSERT_TRUE(model.OnOpenDocument(grid));
    ASSERT_TRUE(model.ExportModel(xyz, 1.0f));
    const std::string x = testcmd::RunCapture("gdalinfo '" + xyz + "' 2>&1");
    EXPECT_NE(x.find("Driver: XYZ"), std::string::npos) << x;
    long long xw = 0, xh = 0;
    ASSERT_TRUE(GdalSize(x, &xw, &xh)) << x;
    EXPECT_LE(xw, w);
    EXPECT_LE(xh, h);
    EXPECT_GT(xw, 0);
    EXPECT_GT(xh, 0);
    double xWest, xNorth, xEast, xSouth;
    ASSERT_TRUE(GdalCorners(x, &xWest, &xNorth, &xEast, &xSouth)) << x;
    const double cellX = (east - west) / double(w), cellY = (north - south) / double(h);
    EXPECT_NEAR((xEast - xWest) / double(xw), cellX, slack);
    EXPECT_NEAR((xNorth - xSouth) / double(xh), cellY, slack);
    const double columns = (xWest - west) / cellX, rows = (north - xNorth) / cellY;
    EXPECT_NEAR(columns * cellX, std::round(columns) * cellX, slack);
    EXPECT_NEAR(rows * cellY, std::round(rows) * cellY, slack);
    EXPECT_GE(xWest, west - slack);
    EXPECT_LE(xNorth, north + slack);
    EXPECT_LE(xEast, east + slack);
    EXPECT_GE(xSouth, south - slack);
}

#endif
