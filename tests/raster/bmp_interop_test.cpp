/*
 * Checks our bitmap reader against ImageMagick's convert. A test takes a file that convert has
 * just written, or one from the shared suite, decodes it into the fixture's img, has convert
 * decode the same picture to a PPM in the temporary directory, and compares the two as 0xRRGGBB
 * pictures. ShapeOf looks at the raw header on its own, to prove that a file has the depth and
 * compression the test is about. Tests are skipped where convert or the suite is absent.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "MagickOracle.h"
#include "raster/BmpFile.h"
#include "raster/ImageFile.h"
#include "support/TestSupport.h"

namespace {

// Header facts read without our decoder; bits stays 0 when the file cannot be opened or is shorter
// than 54 bytes.
struct BmpShape {
    int bits = 0;
    int compression = 0;
    bool topDown = false;
};

BmpShape ShapeOf(const std::string &path)
{
    BmpShape s;
    unsigned char b[54] = {};
    FILE *fp = std::fopen(path.c_str(), "rb");
    if (!fp)
        return s;
    const size_t n = std::fread(b, 1, sizeof b, fp);
    std::fclose(fp);
    if (n < sizeof b)
        return s;
    // Header numbers are little-endian, so byte 28 is the low half of the depth.
    s.bits = b[28] | (b[29] << 8);
    // The low byte is enough to tell 0, uncompressed, from 1, 8-bit run-length.
    s.compression = b[30];
    // Bytes 22 to 25 hold the signed height, so the top bit of byte 25 is its sign. A height of
    // -64 is stored as C0 FF FF FF and counts as top-down.
    s.topDown = (b[25] & 0x80) != 0;
    return s;
}

class BmpInteropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!magick::Available())
            GTEST_SKIP() << "ImageMagick's convert is not installed";
    }

    // Our decoding of a file against convert's decoding of the oracle file
    // (the same file unless told otherwise), pixel for pixel.
    void ExpectSamePixels(const std::string &bmp, const std::string &oracle = std::string())
    {
        ASSERT_EQ(ReadBmpImage(bmp.c_str(), &img), BMP_READ_OK) << bmp;
        magick::Picture theirs;
        ASSERT_TRUE(magick::Decode(oracle.empty() ? bmp : oracle, dir.File("oracle.ppm"), &theirs)) << bmp;
        EXPECT_EQ(magick::FirstDifference(magick::Colours(img), theirs), "") << bmp;
    }

    TempDir dir;
    CRasterImage img;
};

// Run-length files are compared with the uncompressed file they were made
// from: convert's own run-length decoder goes wrong on the extra runs its
// encoder writes past the end of narrow rows.
TEST_F(BmpInteropTest, FilesWrittenByImageMagickDecodeToItsPixels)
{
    struct Case {
        const char *name;
        std::vector<std::string> options;
        int bits, planes;
    } cases[] = {
        {"24-bit", {"-type", "TrueColor"}, 24, 3},
        {"8-bit palette", {"-colors", "200", "-type", "Palette", "-compress", "None"}, 8, 1},
        {"8-bit grey", {"-colorspace", "Gray", "-colors", "256", "-type", "Palette", "-compress", "None"}, 8, 1},
        {"4-bit palette", {"-colors", "16", "-type", "Palette", "-compress", "None"}, 4, 1},
        {"1-bit", {"-monochrome"}, 1, 1},
        {"1-bit with the table upside down", {"-monochrome", "-negate"}, 1, 1},
    };
    // At width 37 the stored rows need padding at each depth used: 111 bytes grow to 112 at 24
    // bits, 37 to 40 at 8, 19 to 20 at 4 and 5 to 8 at 1. Width 1 is the smallest row.
    for (int width : {37, 1}) {
        const std::string source = dir.File("source.ppm");
        ASSERT_TRUE(magick::WritePpm(source, magick::TestPicture(width, 23)));
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", width " + std::to_string(width));
            // Named by depth, so cases of equal depth overwrite each other. After the loop 8.bmp
            // holds the grey case, the last one with 8 bits, and the run-length step below starts
            // from it.
            const std::string bmp = dir.File(std::to_string(c.bits) + ".bmp");
            std::vector<std::string> args = {"convert", source};
            args.insert(args.end(), c.options.begin(), c.options.end());
            args.push_back("BMP3:" + bmp);
            ASSERT_TRUE(magick::Run(args));
            // Checked before decoding: had convert picked another depth, the comparison could pass
            // without testing this case.
            ASSERT_EQ(ShapeOf(bmp).bits, c.bits);
            ASSERT_EQ(ShapeOf(bmp).compression, 0);
            ExpectSamePixels(bmp);
            EXPECT_EQ(img.width, width);
            EXPECT_EQ(img.height, 23);
            EXPECT_EQ(img.planes, c.planes);
        }
        SCOPED_TRACE("8-bit run-length, width " + std::to_string(width));
        const std::string rle = dir.File("rle.bmp");
        ASSERT_TRUE(magick::Run({"convert", dir.File("8.bmp"), "-compress", "RLE", "BMP3:" + rle}));
        ASSERT_EQ(ShapeOf(rle).compression, 1);
        ExpectSamePixels(rle, dir.File("8.bmp"));
    }
}

TEST_F(BmpInteropTest, LargeRunLengthImageThroughTheLoader)
{
    // Long runs pass the 255-pixel limit of one run; the loader dispatches
    // by the file's first bytes.
    magick::Picture p = magick::TestPicture(1001, 57);
    // Columns 301 to 1000 become one flat grey, 700 pixels a row. Kept as one colour, that takes
    // at least three runs, such as 255 + 255 + 190.
    for (size_t i = 0; i < p.rgb.size(); i++)
        if ((i % 1001) > 300)
            p.rgb[i] = 0x808080;
    const std::string source = dir.File("source.ppm");
    ASSERT_TRUE(magick::WritePpm(source, p));
    const std::string plain = dir.File("plain.bmp");
    const std::string rle = dir.File("big.bmp");
    ASSERT_TRUE(magick::Run({"convert", source, "-colors", "64", "-type", "Palette", "-compress", "None",
                             "BMP3:" + plain}));
    ASSERT_TRUE(magick::Run({"convert", plain, "-compress", "RLE", "BMP3:" + rle}));
    ASSERT_EQ(ShapeOf(rle).compression, 1);
    ASSERT_EQ(LoadImageFile(rle.c_str(), &img), 1);
    magick::Picture theirs;
    // The oracle decodes the uncompressed file, so convert's own run-length decoder has no part in
    // the expected pixels.
    ASSERT_TRUE(magick::Decode(plain, dir.File("oracle.ppm"), &theirs));
    EXPECT_EQ(magick::FirstDifference(magick::Colours(img), theirs), "");
}

// Suite files written by other programs: top-down rows, later header
// versions, colours used 0, run-length data.
TEST_F(BmpInteropTest, SuiteFilesDecodeToImageMagicksPixels)
{
    const std::string images = SharedDataFile("pillow/Tests/images");
    if (images.empty())
        GTEST_SKIP() << "../shared/data/pillow is absent";
    for (const char *name : {"bmp/g/pal8topdown.bmp", "bmp/g/pal8.bmp", "bmp/g/pal8rle.bmp", "bmp/g/pal8-0.bmp",
                             "bmp/g/pal8v4.bmp", "bmp/g/pal8v5.bmp", "bmp/g/pal8w124.bmp", "bmp/g/pal8w125.bmp",
                             "bmp/g/pal8w126.bmp", "bmp/g/pal8nonsquare.bmp", "bmp/g/pal4.bmp", "bmp/g/pal4gs.bmp",
                             "bmp/g/pal1.bmp", "bmp/g/pal1wb.bmp", "bmp/g/rgb24.bmp", "bmp/q/pal8offs.bmp",
                             "hopper.bmp", "hopper_rle8.bmp", "hopper_rle8_grayscale.bmp"}) {
        const std::string path = images + "/" + name;
        // ShapeOf reports 0 bits for a file it cannot open, which serves here as the test for
        // absence.
        if (ShapeOf(path).bits == 0)
            continue; // not in this copy of the suite
        SCOPED_TRACE(name);
        ExpectSamePixels(path);
        // Makes sure this file really has a negative height, so that the comparison above did
        // cover rows stored from the top.
        if (std::string(name) == "bmp/g/pal8topdown.bmp") {
            EXPECT_TRUE(ShapeOf(path).topDown);
        }
    }
}

} // namespace
