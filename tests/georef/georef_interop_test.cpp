// Control-point fits checked against numpy's least squares, and the GeoTIFF
// georeference, world files and raster tables checked with gdalinfo and
// listgeo on files the program saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "georef/ControlPt.h"
#include "georef/GeoTiffGeoref.h"
#include "georef/Tfw.h"
#include "raster/TiffFile.h"
#include "support/Commands.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

using testcmd::FindNumpyPython;
using testcmd::HaveProgram;
using testcmd::RunCapture;

namespace {

// numpy's lstsq of the targets (sources with inverse) on the design rows
// (u, v, u v, 1) for type 4 or (u, v, 1) for type 3, where u and v are the
// input coordinates less their means: on raw map coordinates (x y near
// 2.4e12) lstsq would drop a singular value and fit a different plane. The
// result: the coefficients turned back to raw coordinates (x, then y), then
// the fitted x and y at every point.
std::vector<double> NumpyFit(const std::string &python, const TempDir &dir, const CControlPtList &points, int type,
                             bool inverse)
{
    const std::string data = dir.File("points.txt"), script = dir.File("fit.py");
    {
        std::ofstream f(data);
        f.precision(17);
        for (const CControlPt *p : points)
            f << p->m_sourceX << " " << p->m_sourceY << " " << p->m_targetX << " " << p->m_targetY << "\n";
    }
    {
        std::ofstream f(script);
        f << "import sys, numpy as np\n"
             "d = np.loadtxt(sys.argv[1], ndmin=2)\n"
             "sx, sy, tx, ty = d[:, 0], d[:, 1], d[:, 2], d[:, 3]\n"
             "if sys.argv[3] == '1':\n"
             "    sx, sy, tx, ty = tx, ty, sx, sy\n"
             "mx, my = sx.mean(), sy.mean()\n"
             "u, v = sx - mx, sy - my\n"
             "one = np.ones_like(u)\n"
             "bilinear = sys.argv[2] == '4'\n"
             "A = np.column_stack([u, v, u * v, one] if bilinear else [u, v, one])\n"
             "fits = []\n"
             "for t in (tx, ty):\n"
             "    c = np.linalg.lstsq(A, t, rcond=None)[0]\n"
             "    fits.append(A @ c)\n"
             "    if bilinear:\n"
             "        raw = [c[0] - c[2] * my, c[1] - c[2] * mx, c[2], c[3] - c[0] * mx - c[1] * my + c[2] * mx * my]\n"
             "    else:\n"
             "        raw = [c[0], c[1], c[2] - c[0] * mx - c[1] * my]\n"
             "    print(' '.join(repr(float(w)) for w in raw))\n"
             "for fx, fy in zip(*fits):\n"
             "    print(repr(float(fx)), repr(float(fy)))\n";
    }
    std::istringstream in(
        RunCapture(python + " " + script + " " + data + " " + std::to_string(type) + " " + (inverse ? "1" : "0")));
    std::vector<double> c;
    double v;
    while (in >> v)
        c.push_back(v);
    return c;
}

// gdalinfo's geotransform (C, A, B, F, D, E) of a file, empty when absent.
std::vector<double> GdalGeoTransform(const std::string &path)
{
    const std::string json = RunCapture("gdalinfo -json '" + path + "' 2>/dev/null");
    std::smatch m;
    std::vector<double> gt;
    if (!std::regex_search(json, m, std::regex("\"geoTransform\"\\s*:\\s*\\[([^\\]]*)\\]")))
        return gt;
    std::string list = m[1].str();
    for (char &ch : list)
        if (ch == ',')
            ch = ' ';
    std::istringstream in(list);
    double v;
    while (in >> v)
        gt.push_back(v);
    return gt;
}

std::unique_ptr<CRasterImage> SmallImage()
{
    auto img = MakeImage(64, 48, 8, 1, RI_KIND_BLACK_IS_ZERO, 128);
    img->xResolution = img->yResolution = 300;
    img->resolutionUnit = 2;
    return img;
}

} // namespace

TEST(GeorefInterop, FitsOf150NoisyPointsAgreeWithNumpy)
{
    const std::string python = FindNumpyPython();
    if (python.empty())
        GTEST_SKIP() << "no python3 with numpy (python3-numpy)";
    TempDir dir;
    std::mt19937 rng(4242u);
    std::uniform_real_distribution<double> coord(0.0, 3000.0);
    std::normal_distribution<double> noise(0.0, 0.8);
    CControlPtList points;
    for (int i = 0; i < 150; i++) {
        const double x = coord(rng), y = coord(rng);
        points.AddCopy(CControlPt(x, y, 0.5 * x + 0.01 * y + 2e-6 * x * y + 452000.0 + noise(rng),
                                  -0.02 * x - 0.5 * y - 1e-6 * x * y + 5412000.0 + noise(rng)));
    }
    for (int type : {kTransformAffine, kTransformBilinear})
        for (bool inverse : {false, true}) {
            double x[4], y[4];
            ASSERT_TRUE(points.FitTransform(x, y, type, inverse ? TRUE : FALSE));
            const std::vector<double> want = NumpyFit(python, dir, points, type, inverse);
            ASSERT_EQ(want.size(), static_cast<size_t>(2 * type + 2 * points.GetCount()));
            // The fitted positions, where it matters. Map to pixel, the raw
            // record's terms (x y near 2.4e12 times 1.6e-5) cancel down to
            // pixels, which costs about 1e-8 of a pixel in any evaluation.
            const double at = inverse ? 1e-7 : 0.0;
            const double *fitted = want.data() + 2 * type;
            for (const CControlPt *p : points) {
                const double u = inverse ? p->m_targetX : p->m_sourceX;
                const double v = inverse ? p->m_targetY : p->m_sourceY;
                double gx, gy;
                ApplyTransformRecord(x, y, type, u, v, &gx, &gy);
                EXPECT_NEAR(gx, fitted[0], at + 1e-9 * std::max(1.0, std::fabs(fitted[0])))
                    << "type " << type << " inverse " << inverse;
                EXPECT_NEAR(gy, fitted[1], at + 1e-9 * std::max(1.0, std::fabs(fitted[1])))
                    << "type " << type << " inverse " << inverse;
                fitted += 2;
            }
            // The coefficients themselves where the map coordinates are the
            // input, not the pixels, carry the cancellation of large numbers.
            const double tol = inverse ? 1e-6 : 1e-9;
            for (int i = 0; i < type; i++) {
                EXPECT_NEAR(x[i], want[static_cast<size_t>(i)], tol * std::max(1.0, std::fabs(want[i])))
                    << "type " << type << " inverse " << inverse << " x" << i;
                EXPECT_NEAR(y[i], want[static_cast<size_t>(type + i)], tol * std::max(1.0, std::fabs(want[type + i])))
                    << "type " << type << " inverse " << inverse << " y" << i;
            }
        }
}

TEST(GeorefInterop, GeoTiffSavedFromTheDocumentsGeoreferenceReadsBackInGdal)
{
    if (!HaveProgram("gdalinfo") || !HaveProgram("listgeo"))
        GTEST_SKIP() << "gdalinfo or listgeo missing (gdal-bin, geotiff-bin)";
    TempDir dir;
    struct Case {
        const char *name;
        CTfw tfw;
    };
    Case cases[2] = {{"north-up", {}}, {"rotated", {}}};
    cases[0].tfw.Set(2, 0, 100, 0, -2, 900);
    cases[1].tfw.Set(0.433, 0.25, 452000, 0.25, -0.433, 5412000);
    for (Case &c : cases) {
        auto img = SmallImage();
        ASSERT_TRUE(img);
        CControlPtList none;
        ASSERT_NE(SyncGeoTiffGeoreference(*img, none, c.tfw, kGeoTiffToImage), 0) << c.name;
        const std::string path = dir.File(std::string(c.name) + ".tif");
        ASSERT_EQ(WriteTiffImage(path.c_str(), img.get(), 0), 1) << c.name;

        const std::vector<double> gt = GdalGeoTransform(path);
        ASSERT_EQ(gt.size(), 6u) << c.name;
        const double want[6] = {c.tfw.m_C, c.tfw.m_A, c.tfw.m_B, c.tfw.m_F, c.tfw.m_D, c.tfw.m_E};
        for (int i = 0; i < 6; i++)
            EXPECT_NEAR(gt[static_cast<size_t>(i)], want[i], 1e-9 * std::max(1.0, std::fabs(want[i])))
                << c.name << " geotransform " << i;

        const std::string tags = RunCapture("listgeo '" + path + "' 2>/dev/null");
        if (c.tfw.m_B != 0)
            EXPECT_NE(tags.find("ModelTransformationTag"), std::string::npos) << tags;
        else
            EXPECT_NE(tags.find("ModelPixelScaleTag"), std::string::npos) << tags;

        // And back into a document.
        CRasterImage back;
        int orientation = 1;
        ASSERT_EQ(ReadTiffImage(path.c_str(), &back, &orientation), TIFF_READ_OK);
        CTfw read;
        ASSERT_NE(SyncGeoTiffGeoreference(back, none, read, kGeoTiffFromImage), 0);
        ASSERT_EQ(read.m_type, 3) << c.name;
        EXPECT_EQ(read.m_A, c.tfw.m_A) << c.name;
        EXPECT_EQ(read.m_B, c.tfw.m_B) << c.name;
        EXPECT_EQ(read.m_C, c.tfw.m_C) << c.name;
        EXPECT_EQ(read.m_D, c.tfw.m_D) << c.name;
        EXPECT_EQ(read.m_E, c.tfw.m_E) << c.name;
        EXPECT_EQ(read.m_F, c.tfw.m_F) << c.name;
    }
}

TEST(GeorefInterop, ControlPointsSavedAsTiePointsAreGcpsInGdal)
{
    if (!HaveProgram("gdalinfo"))
        GTEST_SKIP() << "gdalinfo missing (gdal-bin)";
    TempDir dir;
    auto img = SmallImage();
    ASSERT_TRUE(img);
    CControlPtList points;
    points.AddCopy(CControlPt(0, 0, 452000, 5412000));
    points.AddCopy(CControlPt(63, 0, 452031.5, 5411998));
    points.AddCopy(CControlPt(0, 47, 452002, 5411976.5));
    CTfw none;
    ASSERT_NE(SyncGeoTiffGeoreference(*img, points, none, kGeoTiffToImage), 0);
    const std::string path = dir.File("gcps.tif");
    ASSERT_EQ(WriteTiffImage(path.c_str(), img.get(), 0), 1);

    const std::string info = RunCapture("gdalinfo '" + path + "' 2>/dev/null");
    EXPECT_NE(info.find("GCP[  0]"), std::string::npos) << info;
    EXPECT_NE(info.find("GCP[  2]"), std::string::npos) << info;
    EXPECT_NE(info.find("(63,0) -> (452031.5,5411998,0)"), std::string::npos) << info;

    CRasterImage back;
    int orientation = 1;
    ASSERT_EQ(ReadTiffImage(path.c_str(), &back, &orientation), TIFF_READ_OK);
    CControlPtList read;
    ASSERT_NE(SyncGeoTiffGeoreference(back, read, none, kGeoTiffFromImage), 0);
    ASSERT_EQ(read.GetCount(), 3);
    EXPECT_EQ(read.GetAt(2)->m_sourceY, 47);
    EXPECT_EQ(read.GetAt(2)->m_targetY, 5411976.5);
    double x[4], y[4];
    ASSERT_TRUE(GetRecordGeoTransform(back, x, y, FALSE));
    double X, Y;
    ApplyTransformRecord(x, y, 4, 63, 0, &X, &Y);
    EXPECT_NEAR(X, 452031.5, 1e-6);
    EXPECT_NEAR(Y, 5411998, 1e-6);
}

// --- World files and raster tables beside a TIFF without georeference ---

namespace {

// gdalinfo's geotransform of a plain TIFF with the sidecar beside it.
std::vector<double> GdalSidecarGeoTransform(const TempDir &dir, const std::string &title)
{
    auto img = SmallImage();
    const std::string tif = dir.File(title + ".tif");
    if (!img || WriteTiffImage(tif.c_str(), img.get(), 0) != 1)
        return {};
    return GdalGeoTransform(tif);
}

void ExpectGeoTransform(const std::vector<double> &gt, const CTfw &want, const std::string &what)
{
    ASSERT_EQ(gt.size(), 6u) << what;
    const double w[6] = {want.m_C, want.m_A, want.m_B, want.m_F, want.m_D, want.m_E};
    for (int i = 0; i < 6; i++)
        EXPECT_NEAR(gt[static_cast<size_t>(i)], w[i], 1e-7 * std::max(1.0, std::fabs(w[i])))
            << what << " geotransform " << i;
}

void CopyFile(const std::string &from, const std::string &to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream(to, std::ios::binary) << in.rdbuf();
}

} // namespace

// The world file and the raster table written from one set of control
// points give gdalinfo one geotransform: the affine fit of the points.
TEST(GeorefInterop, GdalReadsOurWorldFileAndTableAsTheSameGeoreference)
{
    if (!HaveProgram("gdalinfo"))
        GTEST_SKIP() << "gdalinfo missing (gdal-bin)";
    TempDir dir;
    struct Case {
        const char *name;
        CControlPt pts[3];
    } cases[] = {
        {"northup", {{0, 0, 452000, 5412000}, {64, 0, 452032, 5412000}, {0, 48, 452000, 5411976}}},
        {"rotated", {{0, 0, 452000.25, 5412000.5}, {63, 0.5, 452031.5, 5411998}, {0.5, 47, 452002, 5411976.5}}},
        {"degrees", {{0, 0, -123.4567, 49.87654}, {64, 0, -123.4512, 49.87654}, {0, 48, -123.4567, 49.87242}}},
    };
    for (const Case &c : cases) {
        CControlPtList points;
        for (const CControlPt &p : c.pts)
            points.AddCopy(p);
        double x[3], y[3];
        ASSERT_TRUE(points.FitTransform(x, y, kTransformAffine, FALSE));
        CTfw fit;
        fit.Set(x[0], x[1], x[2], y[0], y[1], y[2]);

        const std::string world = std::string(c.name) + "_w", table = std::string(c.name) + "_t";
        ASSERT_TRUE(points.SaveGeoreferenceFile(dir.File(world + ".tfw").c_str(), "", FALSE));
        ASSERT_TRUE(points.SaveGeoreferenceFile(dir.File(table + ".tab").c_str(), (table + ".tif").c_str(), TRUE));
        ExpectGeoTransform(GdalSidecarGeoTransform(dir, world), fit, std::string(c.name) + " .tfw");
        ExpectGeoTransform(GdalSidecarGeoTransform(dir, table), fit, std::string(c.name) + " .tab");
    }

    // A world transform as loaded, rotation terms included.
    CTfw tfw;
    tfw.Set(0.433, 0.25, 452000, 0.25, -0.433, 5412000);
    ASSERT_TRUE(tfw.WriteWorldFile(dir.File("loaded.tfw").c_str()));
    ExpectGeoTransform(GdalSidecarGeoTransform(dir, "loaded"), tfw, "loaded .tfw");
}

// A grid of control points, as a sheet's graticule gives them: the table's
// three points span the sheet (not one column of the grid), and gdalinfo
// places the image's corners within half a pixel of the fit of all nine.
// A system not known is declared as none, which GDAL accepts.
TEST(GeorefInterop, GdalPlacesTheSheetFromATableOfAGridOfPoints)
{
    if (!HaveProgram("gdalinfo"))
        GTEST_SKIP() << "gdalinfo missing (gdal-bin)";
    TempDir dir;
    CControlPtList points;
    // Half-metre pixels, slightly rotated, the points a little off (up to
    // 0.15 pixel) as picked by hand.
    const double jitter[9][2] = {{0.05, -0.03}, {-0.07, 0.02}, {0.0, 0.06}, {0.03, 0.07}, {-0.02, -0.05},
                                 {0.07, 0.0},   {-0.04, 0.04}, {0.06, -0.06}, {-0.01, 0.03}};
    int n = 0;
    for (double col : {0.0, 32.0, 64.0})
        for (double row : {0.0, 24.0, 48.0}) {
            const double x = 452000.0 + 0.5 * col + 0.01 * row + jitter[n][0];
            const double y = 5412000.0 + 0.01 * col - 0.5 * row + jitter[n][1];
            points.AddCopy(CControlPt(col, row, x, y));
            n++;
        }
    ASSERT_TRUE(points.SaveGeoreferenceFile(dir.File("grid.tab").c_str(), "grid.tif", TRUE));
    std::ifstream in(dir.File("grid.tab"));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("CoordSys NonEarth Units \"m\""), std::string::npos) << text;
    const std::vector<double> gt = GdalSidecarGeoTransform(dir, "grid");
    ASSERT_EQ(gt.size(), 6u) << text;
    double ix[3], iy[3];
    ASSERT_TRUE(points.FitTransform(ix, iy, kTransformAffine, TRUE));
    for (const auto &corner : {std::pair<double, double>{0, 0}, {64, 0}, {0, 48}, {64, 48}}) {
        const double X = gt[0] + gt[1] * corner.first + gt[2] * corner.second;
        const double Y = gt[3] + gt[4] * corner.first + gt[5] * corner.second;
        const double col = ix[0] * X + ix[1] * Y + ix[2], row = iy[0] * X + iy[1] * Y + iy[2];
        EXPECT_LT(std::hypot(col - corner.first, row - corner.second), 0.5)
            << "corner " << corner.first << ", " << corner.second << "\n" << text;
    }
}

// Real world files and tables read by us and by gdalinfo, beside a plain
// TIFF of ours so that nothing else georeferences it.
TEST(GeorefInterop, RealWorldFilesAndTablesReadAsGdalReadsThem)
{
    if (!HaveProgram("gdalinfo"))
        GTEST_SKIP() << "gdalinfo missing (gdal-bin)";
    const std::string shared = SharedDataFile("mapserver");
    if (shared.empty())
        GTEST_SKIP() << "../shared/data is absent";
    TempDir dir;
    const char *files[] = {
        "mapserver/msautotest/config/data/toronto.tfw",    "mapserver/msautotest/gdal/data/grey.wld",
        "mapserver/msautotest/gdal/data/grey_rot.wld",     "mapserver/msautotest/gdal/data/grey_upsidedown.wld",
        "gdal-autotest/autotest/gdrivers/data/png/test.wld", "gdal-autotest/autotest/gcore/data/byte_nogeoref.tfw",
        "gdal-autotest/autotest/gcore/data/byte_nogeoref.tab",
    };
    int n = 0;
    for (const char *file : files) {
        const std::string source = SharedDataFile(file);
        const std::string ext = source.substr(source.size() - 4);
        const std::string title = "real" + std::to_string(n++);
        CopyFile(source, dir.File(title + ext));
        CTfw ours;
        if (ext == ".tab") {
            CControlPtList points;
            std::string coordSys;
            ASSERT_TRUE(points.ReadTabFile(dir.File(title + ext).c_str(), coordSys)) << file;
            EXPECT_NE(coordSys.find("CoordSys Earth Projection 8, 79"), std::string::npos) << coordSys;
            double x[3], y[3];
            ASSERT_TRUE(points.FitTransform(x, y, kTransformAffine, FALSE)) << file;
            ours.Set(x[0], x[1], x[2], y[0], y[1], y[2]);
        } else {
            ASSERT_TRUE(ours.ReadWorldFile(dir.File(title + ext).c_str())) << file;
        }
        ExpectGeoTransform(GdalSidecarGeoTransform(dir, title), ours, file);
    }
}
