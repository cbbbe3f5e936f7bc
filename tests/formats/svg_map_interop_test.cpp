// An SVG file in map coordinates rendered by an independent program: the
// sheet's top (north) edge stays at the top of the picture, its left edge
// at the left, in the sheet's proportion, and the line's width is the
// pixels' own.
#include <gtest/gtest.h>

#include <string>

#include "formats/ExportTestSupport.h"
#include "support/Commands.h"
#include "support/TestSupport.h"

TEST(SvgMapInterop, RsvgConvertDrawsTheMapNorthUp)
{
    if (!testcmd::HaveProgram("rsvg-convert") || !testcmd::HaveProgram("convert"))
        GTEST_SKIP() << "rsvg-convert (librsvg2-bin) or ImageMagick is not installed";
    TempDir dir;
    CZelDoc doc;
    doc.SetQuiet(TRUE);
    RECT ws{0, 0, 399, 199};
    ASSERT_TRUE(doc.SetWorkspaceRect(&ws));
    // A red line near the sheet's top edge, a blue one down its left side.
    AddLine(*doc.Vectors().EditLines(), 0, 1, {{20.5f, 10.5f}, {380.5f, 10.5f}})->m_color = RGB(255, 0, 0);
    AddLine(*doc.Vectors().EditLines(), 0, 2, {{10.5f, 40.5f}, {10.5f, 190.5f}})->m_color = RGB(0, 0, 255);
    // Half-metre pixels of a UTM sheet.
    doc.Georef().EditWorldFile()->Set(0.5, 0.0, 500000.0, 0.0, -0.5, 5200000.0);
    doc.Georef().SetCoordSys("EPSG:32633");
    const std::string path = dir.File("map.svg"), png = dir.File("map.png");
    ASSERT_TRUE(doc.ExportVector(path.c_str(), kExportSvg));
    ASSERT_NE(ReadFileBytes(path).find("viewBox=\"500000 -5200000 200 100\""), std::string::npos);

    int status = -1;
    const std::string errors =
        testcmd::RunCapture("rsvg-convert -w 400 -b white -o '" + png + "' '" + path + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << errors;
    auto pixel = [&](int x, int y) {
        return testcmd::RunCapture("convert '" + png + "' -format '%[pixel:p{" + std::to_string(x) + "," +
                                   std::to_string(y) + "}]' info: 2>&1");
    };
    EXPECT_EQ(testcmd::RunCapture("identify -format '%w %h' '" + png + "' 2>&1"), "400 200");
    // One picture pixel per sheet pixel: the lines where the sheet has them.
    EXPECT_EQ(pixel(200, 10), "srgb(255,0,0)");
    EXPECT_EQ(pixel(200, 189), "srgb(255,255,255)");
    EXPECT_EQ(pixel(10, 120), "srgb(0,0,255)");
    EXPECT_EQ(pixel(389, 120), "srgb(255,255,255)");
    // Two sheet pixels wide, as the pixel files draw them.
    EXPECT_EQ(pixel(200, 12), "srgb(255,255,255)");
}
