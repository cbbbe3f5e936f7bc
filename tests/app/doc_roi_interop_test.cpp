// The crop by ROI against a mask that GDAL's rasterizer draws from the same
// polygons: every pixel clear of the outlines is kept or blanked alike.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "app/ZelDoc.h"
#include "support/Commands.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

struct Poly {
    std::vector<CPointf> points; // closed: the first point again at the end
};

double SegmentDistance(double px, double py, const CPointf &a, const CPointf &b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / len2 : 0;
    t = std::fmax(0, std::fmin(1, t));
    return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

// GeoJSON of the polygons. Our pixel (x, y) is the point (x, y) of the
// outlines; GDAL burns a cell whose centre lies inside, and cell (x, y)
// of a north-up grid from (0, 0) has its centre at (x + 0.5, -(y + 0.5)).
std::string GeoJson(const std::vector<Poly> &polys)
{
    std::ostringstream o;
    o << "{\"type\":\"FeatureCollection\",\"features\":[";
    for (size_t i = 0; i < polys.size(); i++) {
        o << (i ? "," : "") << "{\"type\":\"Feature\",\"properties\":{},\"geometry\":{\"type\":\"Polygon\","
          << "\"coordinates\":[[";
        for (size_t k = 0; k < polys[i].points.size(); k++)
            o << (k ? "," : "") << "[" << polys[i].points[k].x + 0.5 << "," << -(polys[i].points[k].y + 0.5) << "]";
        o << "]]}}";
    }
    o << "]}";
    return o.str();
}

} // namespace

TEST(CropImageByROIInterop, MatchesTheRasterizedPolygons)
{
    if (!testcmd::HaveProgram("gdal_rasterize"))
        GTEST_SKIP() << "gdal_rasterize is not installed";
    constexpr int W = 100, H = 80;
    const std::vector<Poly> polys = {
        {{{10, 5}, {90, 30}, {25, 75}, {10, 5}}},                 // a triangle inside the image
        {{{70, 50}, {130, 60}, {120, 100}, {60, 90}, {70, 50}}}, // a quadrilateral reaching outside
    };

    TempDir dir;
    const std::string json = dir.File("roi.geojson"), mask = dir.File("mask.bil");
    std::ofstream(json) << GeoJson(polys);
    std::ostringstream cmd;
    cmd << "gdal_rasterize -q -burn 1 -init 0 -ot Byte -of EHdr -te 0 " << -H << " " << W << " 0 -ts " << W << " "
        << H << " '" << json << "' '" << mask << "' 2>&1";
    int status = 0;
    const std::string out = testcmd::RunCapture(cmd.str(), &status);
    ASSERT_EQ(status, 0) << out;
    const std::string bytes = ReadFileBytes(mask);
    ASSERT_EQ(bytes.size(), size_t(W * H));

    CZelDoc doc;
    doc.Raster().EditImage()->CopyFrom(*MakeImage(W, H, 8, 1, RI_KIND_BLACK_IS_ZERO, 0), TRUE, TRUE);
    Fill8(*doc.Raster().EditImage(), [](int x, int y) { return (x + 2 * y) % 200; });
    for (const Poly &p : polys) {
        auto line = std::make_unique<CChain>(2, 0.0f, kROIColour);
        for (const CPointf &pt : p.points)
            line->AddPoint(pt);
        doc.Vectors().EditROI()->AddTail(std::move(line));
    }
    ASSERT_EQ(doc.Raster().Apply(CImageOp::CropImageByROI()), 1);

    int compared = 0, inside = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            // Pixels on or next to an outline, or at the image's last row or
            // column where the quadrilateral is cut, may go either way.
            double nearest = 1e9;
            for (const Poly &p : polys)
                for (size_t k = 0; k + 1 < p.points.size(); k++)
                    nearest = std::fmin(nearest, SegmentDistance(x, y, p.points[k], p.points[k + 1]));
            if (nearest < 1.5 || x >= W - 2 || y >= H - 2)
                continue;
            const bool in = bytes[size_t(y * W + x)] != 0;
            const int want = in ? (x + 2 * y) % 200 : 255;
            ASSERT_EQ(doc.Raster().Image().GetPixel8(x, y), want) << x << "," << y << (in ? " inside" : " outside");
            compared++;
            inside += in;
        }
    EXPECT_GT(compared, W * H / 2);
    EXPECT_GT(inside, 1500);
}
