// The position map of each geometric image operation is the one its pixels
// follow: a marked pixel of the old image is shown by exactly the new pixels
// whose centres the map's inverse takes into it, and, where pixels move whole
// (mirrors, transposes, quarter turns, resampling), the map carries the
// marked pixel's centre onto the centre of the one new pixel showing it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pixkit.h"
#include "raster/ImageGeometry.h"
#include "support/TestImages.h"

namespace {

constexpr BYTE kMark = 200;

struct MapCase {
    std::string name;
    int width, height;
    // Runs the operation on the image; returns its map for the sizes
    // before and after.
    std::function<CImagePositionMap(CRasterImage &)> run;
    bool whole; // pixels move whole: one new pixel per old one, centre on centre
};

std::vector<MapCase> PositionMapCases()
{
    std::vector<MapCase> cases;
    for (const auto &size : {std::pair<int, int>{40, 30}, std::pair<int, int>{41, 27}}) {
        const int w = size.first, h = size.second;
        const std::string dims = " " + std::to_string(w) + "x" + std::to_string(h);
        for (int mode : {0, 1})
            cases.push_back({"mirror " + std::to_string(mode) + dims, w, h,
                             [mode](CRasterImage &img) {
                                 EXPECT_EQ(MirrorInPlace(&img, 0, 0, img.width, img.height, 0, mode), 1);
                                 return CImagePositionMap::Mirror(mode, img.width, img.height);
                             },
                             true});
        cases.push_back({"transpose" + dims, w, h,
                         [](CRasterImage &img) {
                             EXPECT_EQ(TransposeImageInSteps(&img), 1);
                             return CImagePositionMap::Transpose();
                         },
                         true});
        for (float angle : {90.0f, 180.0f, 270.0f, -90.0f, 450.0f, 33.0f, -71.5f, 135.0f, 0.5f})
            cases.push_back({"rotate " + std::to_string(angle) + dims, w, h,
                             [angle](CRasterImage &img) {
                                 const int ow = img.width, oh = img.height;
                                 EXPECT_EQ(RotateImageInSteps(&img, angle), 1);
                                 return CImagePositionMap::Rotation(angle, ow, oh, img.width, img.height);
                             },
                             std::fmod(angle, 90.0f) == 0.0f});
        for (int quarters : {1, 2, 3})
            cases.push_back({"turn " + std::to_string(quarters) + dims, w, h,
                             [quarters](CRasterImage &img) {
                                 const int ow = img.width, oh = img.height;
                                 EXPECT_EQ(TurnImageQuarters(&img, quarters), 1);
                                 return CImagePositionMap::QuarterTurn(quarters, ow, oh);
                             },
                             true});
        for (int factor : {2, 3})
            for (int shrink : {0, 1})
                cases.push_back({(shrink ? "shrink " : "enlarge ") + std::to_string(factor) + dims, w, h,
                                 [factor, shrink](CRasterImage &img) {
                                     EXPECT_EQ(ZoomImageByFactor(&img, shrink, factor), 1);
                                     return CImagePositionMap::Zoom(shrink, factor);
                                 },
                                 shrink != 0});
    }
    return cases;
}

} // namespace

TEST(ImagePositionMap, EachOperationsMapIsTheOneItsPixelsFollow)
{
    // Marks near the corners and inside; for shrinking, pixels that are kept.
    const std::vector<std::pair<int, int>> marks = {{0, 0}, {6, 3}, {39, 0}, {0, 24}, {21, 12}, {36, 24}, {12, 18}};
    for (const MapCase &c : PositionMapCases()) {
        for (const auto &mark : marks) {
            const int mx = mark.first, my = mark.second;
            if (c.name.rfind("shrink", 0) == 0 && (mx % 6 || my % 6))
                continue;
            SCOPED_TRACE(c.name + " mark " + std::to_string(mx) + "," + std::to_string(my));
            auto img = MakeImage(c.width, c.height, 8, 1, RI_KIND_BLACK_IS_ZERO, 0);
            ASSERT_TRUE(img);
            img->SetPixel8(mx, my, kMark);
            const CImagePositionMap map = c.run(*img);
            CImagePositionMap back;
            ASSERT_TRUE(map.Invert(&back));
            int shown = 0;
            for (int y = 0; y < img->height; y++)
                for (int x = 0; x < img->width; x++) {
                    double ox = 0, oy = 0;
                    back.Apply(x + 0.5, y + 0.5, &ox, &oy);
                    // At an angle the rotation truncates toward zero: its
                    // first column and row also take the places from -1 to 0.
                    const bool inMark =
                        c.whole ? std::floor(ox) == mx && std::floor(oy) == my
                                : ox > -1.0 && oy > -1.0 && static_cast<int>(ox) == mx && static_cast<int>(oy) == my;
                    EXPECT_EQ(img->GetPixel8(x, y) == kMark, inMark) << "new pixel " << x << "," << y << " shows "
                                                                      << ox << "," << oy;
                    shown += img->GetPixel8(x, y) == kMark;
                }
            // Nearest sampling at an angle may pass over an old pixel.
            if (!c.whole)
                continue;
            EXPECT_GT(shown, 0);
            double nx = 0, ny = 0;
            map.Apply(mx + 0.5, my + 0.5, &nx, &ny);
            const int px = static_cast<int>(std::floor(nx)), py = static_cast<int>(std::floor(ny));
            EXPECT_NEAR(nx - px, 0.5, 1e-9);
            EXPECT_NEAR(ny - py, 0.5, 1e-9);
            ASSERT_TRUE(px >= 0 && py >= 0 && px < img->width && py < img->height) << nx << "," << ny;
            EXPECT_EQ(img->GetPixel8(px, py), kMark);
        }
    }
}

TEST(ImagePositionMap, InverseUndoesAndRefusesFlatMaps)
{
    const CImagePositionMap turn = CImagePositionMap::Rotation(33.0f, 41, 27, 49, 46);
    CImagePositionMap back;
    ASSERT_TRUE(turn.Invert(&back));
    double x = 0, y = 0, bx = 0, by = 0;
    turn.Apply(12.25, -3.5, &x, &y);
    back.Apply(x, y, &bx, &by);
    EXPECT_NEAR(bx, 12.25, 1e-12);
    EXPECT_NEAR(by, -3.5, 1e-12);
    CImagePositionMap flat;
    flat.e = 0.0;
    EXPECT_FALSE(flat.Invert(&back));
    EXPECT_TRUE(IsWholeTurn(0.0f));
    EXPECT_TRUE(IsWholeTurn(-720.0f));
    EXPECT_FALSE(IsWholeTurn(90.0f));
    EXPECT_FALSE(IsWholeTurn(std::nanf("")));
    EXPECT_EQ(QuarterTurnsOf(90.0f), 1);
    EXPECT_EQ(QuarterTurnsOf(450.0f), 1);
    EXPECT_EQ(QuarterTurnsOf(-180.0f), 2);
    EXPECT_EQ(QuarterTurnsOf(-90.0f), 3);
    EXPECT_EQ(QuarterTurnsOf(360.0f), 0);
    EXPECT_EQ(QuarterTurnsOf(90.5f), 0);
    EXPECT_EQ(QuarterTurnsOf(std::nanf("")), 0);
}
