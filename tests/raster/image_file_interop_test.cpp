// Our image files checked with independent programs: libtiff's tiffinfo and
// tiffcp, libgeotiff's listgeo, GDAL's gdalinfo, libjpeg's cjpeg and djpeg,
// and ImageMagick's convert and identify. Fixtures are made by the tools at
// test time from netpbm files the tests write.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "ImageFixtures.h"
#include "raster/ImageFile.h"
#include "raster/JpegFile.h"
#include "raster/PngFile.h"
#include "raster/TiffFile.h"
#include "support/Commands.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

using namespace fixtures;

namespace {

// The standard output of a command line (our own temporary paths only), its
// errors dropped; *status receives the exit status.
std::string RunTool(const std::string &command, int *status = nullptr)
{
    // The redirection is put after the whole command, so in a chain joined with && it covers only
    // the last program.
    return testcmd::RunCapture(command + " 2>/dev/null", status);
}

bool Have(const char *tool)
{
    return testcmd::HaveProgram(tool);
}

// GTEST_SKIP returns from the function it stands in, so the macro belongs directly in a test body
// and before any tool is run. The first missing program ends the test as skipped, not failed.
#define REQUIRE_TOOLS(...)                                                                   \
    for (const char *tool : {__VA_ARGS__})                                                   \
        if (!Have(tool))                                                                     \
            GTEST_SKIP() << tool << " is not installed (tools/bootstrap installs it)";

// A fatal assertion leaves only this helper: the test is marked as failed but carries on with its
// next line. Later steps may then fail as well because their input file was not made.
void Tool(const std::string &command)
{
    int status = 0;
    RunTool(command, &status);
    ASSERT_EQ(status, 0) << command;
}

// The sum wraps at 256, so neighbouring samples differ strongly. Pixel (0, 0) has 0, 90 and 180 in
// its three channels, which makes swapped channels visible, and x = 7 gives 259, stored as 3.
uint8_t SourceSample(int x, int y, int c)
{
    return static_cast<uint8_t>(x * 37 + y * 23 + c * 90);
}

// Source images as netpbm files.
void WriteSources(const TempDir &dir, int w, int h)
{
    // Only the bitmap is packed. Its rows are filled up to whole bytes, so a width of 45 takes (45
    // + 7) / 8 = 6 bytes a row.
    std::vector<uint8_t> grey(static_cast<size_t>(w) * h), rgb(static_cast<size_t>(w) * h * 3),
        bits(static_cast<size_t>((w + 7) / 8) * h, 0), nibbles(static_cast<size_t>(w) * h),
        twoBits(static_cast<size_t>(w) * h), oneBit(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const size_t i = static_cast<size_t>(y) * w + x;
            grey[i] = SourceSample(x, y, 0);
            for (int c = 0; c < 3; c++)
                rgb[i * 3 + c] = SourceSample(x, y, c);
            // PBM stores the leftmost pixel in the highest bit, with 1 for black. Pixel 10 is in
            // byte 1 under the mask 0x80 >> 2 = 0x20.
            if ((x * y + x) % 5 == 0)
                bits[y * ((w + 7) / 8) + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            nibbles[i] = static_cast<uint8_t>((x + 2 * y) % 16);
            twoBits[i] = static_cast<uint8_t>((x + y) % 4);
            oneBit[i] = static_cast<uint8_t>((x + y) % 2);
        }
    // The second argument is the digit of the netpbm type: 5 for grey, 6 for RGB and 4 for packed
    // bits.
    WritePnm(dir.File("g.pgm"), 5, w, h, 255, grey);
    WritePnm(dir.File("c.ppm"), 6, w, h, 255, rgb);
    WritePnm(dir.File("b.pbm"), 4, w, h, 1, bits);
    // The largest value is given as 15, so a tool takes 15 as white and spreads the 16 steps over
    // its own range. The next two files do the same with 3 and 1.
    WritePnm(dir.File("q15.pgm"), 5, w, h, 15, nibbles);
    WritePnm(dir.File("q3.pgm"), 5, w, h, 3, twoBits);
    WritePnm(dir.File("q1.pgm"), 5, w, h, 1, oneBit);
}

// How the record looks: 8-bit grey or RGB samples for every pixel, with
// palettes applied, 1-bit images in black 0 and white 255, and samples of
// fewer than 8 bits (depth) scaled to 0..255.
std::vector<uint8_t> Appearance(const CRasterImage &img, int depth = 8)
{
    // Colour decides the length of the result: three bytes a pixel for RGB and palette images, one
    // for the rest, which is the layout of ppm and pgm data.
    const bool colour = img.planes == 3 || img.kind == RI_KIND_PALETTE;
    std::vector<uint8_t> out;
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++) {
            // One-bit images are handled first because their pixels are packed and must be read
            // with GetPixel1, even when a palette gives them colours.
            if (img.bitsPerSample == 1) {
                int bit = img.GetPixel1(x, y);
                if (img.kind == RI_KIND_PALETTE) {
                    out.push_back(img.red[bit]);
                    out.push_back(img.green[bit]);
                    out.push_back(img.blue[bit]);
                    continue;
                }
                // The same stored bit means opposite colours in the two bilevel kinds, so the kind
                // decides which value counts as white.
                const bool white = img.kind == RI_KIND_WHITE_IS_ZERO ? bit == 0 : bit == 1;
                out.push_back(white ? 255 : 0);
            } else if (img.planes == 3) {
                // The record keeps its planes apart, while the result has the three samples of a
                // pixel side by side.
                for (int p = 0; p < 3; p++)
                    out.push_back(static_cast<uint8_t>(img.GetPlanePixel8(x, y, p)));
            } else if (colour) {
                const int v = img.GetPixel8(x, y);
                out.push_back(img.red[v]);
                out.push_back(img.green[v]);
                out.push_back(img.blue[v]);
            } else {
                // At depth 4 the divisor is 15, so 7 becomes 7 * 255 / 15 = 119 and 15 becomes
                // 255. At depth 8 the value comes out unchanged. White-is-zero is turned round
                // after the scaling, when the full range is 255.
                const int v = img.GetPixel8(x, y) * 255 / ((1 << depth) - 1);
                out.push_back(static_cast<uint8_t>(img.kind == RI_KIND_WHITE_IS_ZERO ? 255 - v : v));
            }
        }
    return out;
}

// ImageMagick's own decoding of a file, as 8-bit grey (pgm) or RGB (ppm).
std::vector<uint8_t> Decoded(const TempDir &dir, const std::string &file, const char *format)
{
    const std::string out = dir.File(std::string("decoded.") + format);
    RunTool("convert '" + file + "' -depth 8 " + format + ":'" + out + "'");
    Pnm p;
    // Output that cannot be read gives an empty vector, which cannot equal the appearance of an
    // image that has pixels.
    if (!ReadPnm(out, &p))
        return {};
    return p.data;
}

// The stored bytes as they are, without applying kind or palette, for checking that two records
// are identical and not merely look alike.
std::vector<uint8_t> Bits(const CRasterImage &img)
{
    return std::vector<uint8_t>(img.pixels, img.pixels + img.GetBlockBytes());
}

} // namespace

TEST(TiffInterop, BilevelAndPaletteSavesAsTiffinfoSeesThem)
{
    REQUIRE_TOOLS("tiffinfo");
    TempDir dir;
    auto bits = MakeImage(1000, 40, 1, 1, RI_KIND_WHITE_IS_ZERO);
    bits->xResolution = bits->yResolution = 300.0f;
    // One pixel is set in each row, 20 columns further on every time, so the last is at column 780
    // of 1000 and the compressed data are not blank.
    for (int y = 0; y < 40; y++)
        bits->SetPixel1(y * 20, y, 1);
    ASSERT_EQ(SaveImageFile(dir.File("b.tif").c_str(), *bits), 1);
    const std::string info = RunTool("tiffinfo '" + dir.File("b.tif") + "'");
    EXPECT_NE(info.find("Compression Scheme: CCITT Group 4"), std::string::npos) << info;
    // A row of 1000 bits takes 125 bytes, so 131 rows make 16375 bytes and one more would go past
    // 16384. The image has only 40 rows, so it fits in a single strip.
    EXPECT_NE(info.find("Rows/Strip: 131"), std::string::npos) << info;
    EXPECT_NE(info.find("Resolution: 300, 300 pixels/inch"), std::string::npos) << info;
    EXPECT_NE(info.find("Make: Tovi Software Corp."), std::string::npos) << info;
    EXPECT_NE(info.find("Artist: Zel for Windows"), std::string::npos) << info;
    EXPECT_NE(info.find("HostComputer: PC/MS WINDOWS"), std::string::npos) << info;
    EXPECT_NE(info.find("Bits/Sample: 1"), std::string::npos) << info;

    auto palette = MakeImage(30, 10, 8, 1, RI_KIND_PALETTE);
    AddPalette(*palette);
    // Unit 3 is the centimetre, so this file also covers the unit that the bilevel one does not
    // use.
    palette->resolutionUnit = 3;
    palette->xResolution = palette->yResolution = 40.0f;
    ASSERT_EQ(SaveImageFile(dir.File("p.tif").c_str(), *palette), 1);
    const std::string pinfo = RunTool("tiffinfo '" + dir.File("p.tif") + "'");
    // The compression follows the image type: PackBits for the 8-bit palette image, Group 4 for
    // the bilevel one above.
    EXPECT_NE(pinfo.find("Compression Scheme: PackBits"), std::string::npos) << pinfo;
    EXPECT_NE(pinfo.find("palette color"), std::string::npos) << pinfo;
    EXPECT_NE(pinfo.find("pixels/cm"), std::string::npos) << pinfo;
}

// A palette TIFF read and saved again: GDAL reads the saved colour table
// entry for entry as the original's (255 is written 65535, not 65280).
TEST(TiffInterop, SavedPaletteIsTheOriginalsAsGdalReadsIt)
{
    REQUIRE_TOOLS("gdalinfo");
    const std::string original = SharedDataFile("libtiff/test/images/palette-1c-8b.tiff");
    // Missing sample data skip the test, as a missing tool does, so that a failure here means that
    // the image code is wrong.
    if (original.empty() || ReadFileBytes(original).empty())
        GTEST_SKIP() << "../shared/data/libtiff/test/images/palette-1c-8b.tiff is not there";
    TempDir dir;
    CRasterImage image;
    ASSERT_EQ(LoadImageFile(original.c_str(), &image), 1);
    ASSERT_EQ(SaveImageFile(dir.File("saved.tif").c_str(), image), 1);
    // Only the text from the colour table on is kept, because the report before it names the file
    // and describes its other properties, which may differ between the two.
    const auto table = [](const std::string &path) {
        const std::string info = RunTool("gdalinfo '" + path + "'");
        const size_t at = info.find("Color Table");
        return at == std::string::npos ? std::string() : info.substr(at);
    };
    const std::string before = table(original);
    // The lambda gives an empty string when there is no table. Without this check, two files
    // without tables would compare as equal.
    ASSERT_NE(before.find("256 entries"), std::string::npos) << before;
    EXPECT_EQ(table(dir.File("saved.tif")), before);
}

TEST(TiffInterop, GeoTiffAsListgeoAndGdalSeeIt)
{
    REQUIRE_TOOLS("listgeo", "gdalinfo");
    TempDir dir;
    auto img = MakeImage(50, 30);
    // A tie point is six numbers, the raster position followed by the model position. This one
    // puts the upper left corner of the image at x 440720 and y 3751320.
    const double ties[6] = {0, 0, 0, 440720, 3751320, 0};
    // The tie points live in a block of their own, and the record holds both its handle and the
    // locked pointer, so the two are set in the same call.
    img->tiePoints = static_cast<double *>(GlobalAllocLocked(GMEM_MOVEABLE, sizeof ties, &img->hTiePoints));
    std::memcpy(img->tiePoints, ties, sizeof ties);
    img->tiePointCount = 1;
    // Both scales are positive in the record and in the file. GDAL shows the vertical one as -60
    // because y falls as the rows go down.
    img->pixelScale[0] = 60;
    img->pixelScale[1] = 60;
    img->hasPixelScale = 1;
    const std::string path = dir.File("geo.tif");
    ASSERT_EQ(SaveImageFile(path.c_str(), *img), 1);

    const std::string keys = RunTool("listgeo '" + path + "'");
    // No coordinate system was set on the record, yet the model type is still written, as
    // projected.
    EXPECT_NE(keys.find("GTModelTypeGeoKey (Short,1): ModelTypeProjected"), std::string::npos) << keys;
    EXPECT_NE(keys.find("GTRasterTypeGeoKey (Short,1): RasterPixelIsArea"), std::string::npos) << keys;
    EXPECT_NE(keys.find("\"Tovi Software GeoTIFF\""), std::string::npos) << keys;
    const std::string gdal = RunTool("gdalinfo '" + path + "'");
    EXPECT_NE(gdal.find("Origin = (440720.000000000000000,3751320.000000000000000)"), std::string::npos) << gdal;
    EXPECT_NE(gdal.find("Pixel Size = (60.000000000000000,-60.000000000000000)"), std::string::npos) << gdal;

    CRasterImage back;
    ASSERT_EQ(LoadImageFile(path.c_str(), &back), 1);
    // The count is asserted first because the next line reads six doubles through the pointer.
    ASSERT_EQ(back.tiePointCount, 1);
    EXPECT_EQ(std::vector<double>(back.tiePoints, back.tiePoints + 6), std::vector<double>(ties, ties + 6));
    EXPECT_EQ(back.hasPixelScale, 1);
    EXPECT_EQ(back.pixelScale[0], 60.0);
    // Position and scale come back in the form in which they were written, not turned into a
    // transformation matrix.
    EXPECT_EQ(back.hasModelTransform, 0);
}

// The coordinate system the record carries is written as its EPSG key, a
// geographic one under the geographic model, and read back from the keys.
TEST(TiffInterop, GeoTiffKeepsTheCoordinateSystemsEpsgCode)
{
    REQUIRE_TOOLS("listgeo", "gdalsrsinfo");
    TempDir dir;
    const struct {
        // The model numbers are those of the GeoTIFF key, 1 for projected and 2 for geographic.
        // EPSG 4326 is in degrees and 26716 in metres, which is why the tie point and the scale
        // below depend on the code.
        int code, model;
        const char *modelKey;
    } cases[] = {{4326, 2, "ModelTypeGeographic"}, {26716, 1, "ModelTypeProjected"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        auto img = MakeImage(50, 30);
        const double ties[6] = {0, 0, 0, c.code == 4326 ? 10.0 : 440720.0, c.code == 4326 ? 50.0 : 3751320.0, 0};
        img->tiePoints = static_cast<double *>(GlobalAllocLocked(GMEM_MOVEABLE, sizeof ties, &img->hTiePoints));
        std::memcpy(img->tiePoints, ties, sizeof ties);
        img->tiePointCount = 1;
        img->pixelScale[0] = img->pixelScale[1] = c.code == 4326 ? 0.001 : 60;
        img->hasPixelScale = 1;
        img->geoCrsCode = c.code;
        img->geoModelType = c.model;
        // Each pass writes over the same file, so the tools and the loader must run before the
        // next case begins.
        const std::string path = dir.File("crs.tif");
        ASSERT_EQ(SaveImageFile(path.c_str(), *img), 1);
        const std::string keys = RunTool("listgeo '" + path + "'");
        EXPECT_NE(keys.find(std::string("GTModelTypeGeoKey (Short,1): ") + c.modelKey), std::string::npos) << keys;
        // Listgeo shows only that the model key is there; this asks GDAL to resolve the coordinate
        // system to its EPSG code on its own.
        EXPECT_NE(RunTool("gdalsrsinfo -o epsg '" + path + "'").find("EPSG:" + std::to_string(c.code)),
                  std::string::npos);
        CRasterImage back;
        ASSERT_EQ(LoadImageFile(path.c_str(), &back), 1);
        EXPECT_EQ(back.geoCrsCode, c.code);
        EXPECT_EQ(back.geoModelType, c.model);
    }
}

TEST(TiffInterop, ReadTableOfToolMadeFiles)
{
    REQUIRE_TOOLS("convert", "tiffcp", "tiffinfo");
    TempDir dir;
    // The size is no multiple of 8 or 16, so bit rows end inside a byte and edge tiles are only
    // partly used. With tiles of 16 x 16 the last column holds 13 real pixels and the last row 3.
    const int w = 45, h = 19;
    WriteSources(dir, w, h);
    const std::string g = dir.File("g.pgm"), c = dir.File("c.ppm"), b = dir.File("b.pbm");
    Pnm grey, rgb, bits;
    ASSERT_TRUE(ReadPnm(g, &grey));
    ASSERT_TRUE(ReadPnm(c, &rgb));
    ASSERT_TRUE(ReadPnm(b, &bits));
    // The bitmap is unpacked into the form Appearance returns: a set PBM bit is black and becomes
    // 0, a clear one becomes 255.
    std::vector<uint8_t> bitLook;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            bitLook.push_back(((bits.data[y * ((w + 7) / 8) + x / 8] >> (7 - x % 8)) & 1) ? 0 : 255);

    // The order matters, because the tiffcp commands start from files made here: separate and
    // tiled-rgb need rgb.tif, tiled-rgba needs rgba.tif, tiled-grey needs lzw.tif and tiled-g4
    // needs g4.tif.
    Tool("convert '" + g + "' -compress LZW '" + dir.File("lzw.tif") + "'");
    Tool("convert '" + g + "' -compress RLE '" + dir.File("packbits.tif") + "'");
    Tool("convert '" + b + "' -compress Group4 '" + dir.File("g4.tif") + "'");
    Tool("convert '" + c + "' -compress None '" + dir.File("rgb.tif") + "'");
    Tool("tiffcp -p separate '" + dir.File("rgb.tif") + "' '" + dir.File("separate.tif") + "'");
    // Alpha is set to half, yet the table expects the plain RGB source for both rgba files: the
    // fourth sample has to be dropped, not blended into the colours.
    Tool("convert '" + c + "' -alpha set -channel A -evaluate set 50% +channel '" + dir.File("rgba.tif") + "'");
    Tool("tiffcp -t -w 16 -l 16 '" + dir.File("rgb.tif") + "' '" + dir.File("tiled-rgb.tif") + "'");
    Tool("tiffcp -t -w 16 -l 16 -p separate '" + dir.File("rgba.tif") + "' '" + dir.File("tiled-rgba.tif") + "'");
    Tool("tiffcp -t -w 32 -l 16 '" + dir.File("lzw.tif") + "' '" + dir.File("tiled-grey.tif") + "'");
    Tool("tiffcp -t -w 16 -l 16 '" + dir.File("g4.tif") + "' '" + dir.File("tiled-g4.tif") + "'");
    Tool("convert '" + dir.File("q15.pgm") + "' -depth 4 -type Palette '" + dir.File("palette4.tif") + "'");
    // These two look at the tools' output and not at our reader: if the file were not tiled, or
    // not 4 bits deep, the cases below would pass without testing that path.
    ASSERT_NE(RunTool("tiffinfo '" + dir.File("tiled-rgb.tif") + "'").find("Tile Width: 16"), std::string::npos);
    ASSERT_NE(RunTool("tiffinfo '" + dir.File("palette4.tif") + "'").find("Bits/Sample: 4"), std::string::npos);

    // A kind of -1 means that it is not compared: either bilevel kind will do as long as the
    // picture looks right. A null want marks the palette file, which has its own check.
    struct Case {
        const char *file;
        int bits, planes, kind;
        const std::vector<uint8_t> *want;
    } cases[] = {
        {"lzw.tif", 8, 1, 1, &grey.data},         {"packbits.tif", 8, 1, 1, &grey.data},
        {"g4.tif", 1, 1, -1, &bitLook},           {"rgb.tif", 8, 3, 2, &rgb.data},
        {"separate.tif", 8, 3, 2, &rgb.data},     {"rgba.tif", 8, 3, 2, &rgb.data},
        {"tiled-rgb.tif", 8, 3, 2, &rgb.data},    {"tiled-rgba.tif", 8, 3, 2, &rgb.data},
        {"tiled-grey.tif", 8, 1, 1, &grey.data},  {"tiled-g4.tif", 1, 1, -1, &bitLook},
        {"palette4.tif", 8, 1, 3, nullptr},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.file);
        CRasterImage img;
        ASSERT_EQ(LoadImageFile(dir.File(k.file).c_str(), &img), 1);
        EXPECT_EQ(img.bitsPerSample, k.bits);
        EXPECT_EQ(img.planes, k.planes);
        if (k.kind >= 0) {
            EXPECT_EQ(img.kind, k.kind);
        }
        ASSERT_EQ(img.width, w);
        ASSERT_EQ(img.height, h);
        if (k.want) {
            EXPECT_EQ(Appearance(img), *k.want);
        } else {
            // The 4-bit palette: values 0 to 15 whose colours are the source's greys.
            const std::vector<uint8_t> look = Appearance(img);
            // The tool may number its palette as it likes, so indices are only held to 0..15 and
            // the colours are compared instead. A source value of 15 becomes 15 * 17 = 255, the
            // full range. Looking at red is enough to recognise a grey.
            Pnm q;
            ASSERT_TRUE(ReadPnm(dir.File("q15.pgm"), &q));
            for (size_t i = 0; i < q.data.size(); i++) {
                ASSERT_LE(img.pixels[i], 15);
                ASSERT_EQ(look[i * 3], q.data[i] * 17) << i;
            }
        }
    }
}

TEST(TiffInterop, OrientationAsImageMagickTurnsIt)
{
    REQUIRE_TOOLS("convert", "tiffset");
    TempDir dir;
    // The sides differ, so a quarter turn shows in the size: orientations 5 to 8 must give 4 x 7
    // instead of 7 x 4.
    WriteSources(dir, 7, 4);
    // Orientation 1 is the upright one and needs no turning, so the loop starts at 2.
    for (int o = 2; o <= 8; o++) {
        SCOPED_TRACE("orientation " + std::to_string(o));
        const std::string path = dir.File("o.tif");
        Tool("convert '" + dir.File("c.ppm") + "' -compress None '" + path + "'");
        // Tag 274 is the TIFF orientation. Only the tag changes and the samples stay as they are,
        // so turning the picture is left to the reader.
        Tool("tiffset -s 274 " + std::to_string(o) + " '" + path + "'");
        CRasterImage img;
        // This goes through ReadDocumentImage, where the picture is expected upright, and not
        // through LoadImageFile as in the other tests.
        ASSERT_EQ(ReadDocumentImage(path.c_str(), &img, CImageFileReporter(true)), 1);
        Tool("convert '" + path + "' -auto-orient ppm:'" + dir.File("upright.ppm") + "'");
        Pnm want;
        ASSERT_TRUE(ReadPnm(dir.File("upright.ppm"), &want));
        ASSERT_EQ(img.width, want.width);
        ASSERT_EQ(img.height, want.height);
        EXPECT_EQ(Appearance(img), want.data);
    }
}

TEST(PngInterop, ReadTableOfToolMadeFiles)
{
    REQUIRE_TOOLS("convert");
    TempDir dir;
    // Five pixels of 1, 2 or 4 bits do not fill whole bytes, and with interlacing the passes have
    // rows of different lengths, so errors in unpacking show even in this tiny image.
    const int w = 5, h = 7;
    WriteSources(dir, w, h);
    // Here bits is what the record should hold and depth is what the file has. Samples of 2 and 4
    // bits are widened to 8, 16-bit RGB is cut to 8, and only 16-bit grey keeps its full depth.
    struct Case {
        const char *name;
        std::string command;
        int bits, planes, kind, depth;
    } cases[] = {
        {"grey1", "'q1.pgm' -define png:bit-depth=1 -define png:color-type=0", 1, 1, 1, 1},
        {"grey2", "'q3.pgm' -define png:bit-depth=2 -define png:color-type=0", 8, 1, 1, 2},
        {"grey4", "'q15.pgm' -define png:bit-depth=4 -define png:color-type=0", 8, 1, 1, 4},
        {"grey8", "'g.pgm' -define png:bit-depth=8 -define png:color-type=0", 8, 1, 1, 8},
        {"grey16", "'g.pgm' -define png:bit-depth=16 -define png:color-type=0", 16, 1, 1, 16},
        {"palette1", "'c.ppm' -colors 2 -define png:exclude-chunk=bKGD -define png:bit-depth=1 -define png:color-type=3", 1, 1, 3, 1},
        {"palette4", "'c.ppm' -colors 9 -define png:bit-depth=4 -define png:color-type=3", 8, 1, 3, 4},
        {"palette8", "'c.ppm' -define png:bit-depth=8 -define png:color-type=3", 8, 1, 3, 8},
        {"rgb", "'c.ppm' -define png:color-type=2", 8, 3, 2, 8},
        {"rgba", "'c.ppm' -alpha set -channel A -evaluate set 40% +channel -define png:color-type=6", 8, 3, 2, 8},
        {"rgb16", "'c.ppm' -depth 16 -define png:color-type=2 -define png:bit-depth=16", 8, 3, 2, 16},
    };
    // The plain file has to be made before the interlaced one, which is compared with it at the
    // end of the pass.
    for (const Case &c : cases)
        for (bool interlaced : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (interlaced ? " interlaced" : ""));
            const std::string png = dir.File(std::string(c.name) + (interlaced ? "-i" : "") + ".png");
            // The commands in the table name their sources without a path, so the shell first
            // changes into the temporary directory.
            Tool("cd '" + dir.Path() + "' && convert " + c.command + (interlaced ? " -interlace PNG" : "") + " '" +
                 png + "'");
            const std::vector<uint8_t> bytes = ReadFileByteVector(png);
            ASSERT_GT(bytes.size(), 28u);
            // The 8 byte signature, the chunk length and type, and the width and height fill bytes
            // 0 to 23. Byte 24 is then the bit depth and byte 28 the interlace method. Checking
            // them shows that the tool really wrote the intended variant.
            ASSERT_EQ(bytes[24], c.depth); // IHDR as intended
            ASSERT_EQ(bytes[28], interlaced ? 1 : 0);
            CRasterImage img;
            ASSERT_EQ(LoadImageFile(png.c_str(), &img), 1);
            EXPECT_EQ(img.bitsPerSample, c.bits);
            EXPECT_EQ(img.planes, c.planes);
            EXPECT_EQ(img.kind, c.kind);
            ASSERT_EQ(img.width, w);
            // Sixteen-bit grey is compared sample by sample at full depth, because Appearance
            // yields only 8 bits.
            if (c.bits == 16) {
                RunTool("convert '" + png + "' -depth 16 pgm:'" + dir.File("d16.pgm") + "'");
                Pnm want;
                ASSERT_TRUE(ReadPnm(dir.File("d16.pgm"), &want));
                for (int i = 0; i < w * h; i++) {
                    // The record holds samples in the machine's byte order, while a 16-bit PGM has
                    // the high byte first: 0x12 followed by 0x34 is 0x1234. The copy avoids
                    // reading through a pointer that may not be aligned.
                    uint16_t v;
                    std::memcpy(&v, img.pixels + 2 * i, 2);
                    ASSERT_EQ(v, want.data[2 * i] << 8 | want.data[2 * i + 1]) << i;
                }
                continue;
            }
            const bool colour = c.planes == 3 || c.kind == RI_KIND_PALETTE;
            EXPECT_EQ(Appearance(img, c.depth), Decoded(dir, png, colour ? "ppm" : "pgm"));
            if (interlaced) {
                CRasterImage twin;
                ASSERT_EQ(LoadImageFile(dir.File(std::string(c.name) + ".png").c_str(), &twin), 1);
                // Interlacing changes only the order in the file, so the stored samples must match
                // bit for bit, a stricter check than equal looks.
                EXPECT_EQ(Bits(img), Bits(twin));
            }
        }
}

TEST(PngInterop, WrittenFilesAsIdentifySeesThem)
{
    REQUIRE_TOOLS("identify", "convert");
    TempDir dir;
    struct Case {
        const char *name;
        int bits, planes, kind;
        const char *typeAndDepth;
    } cases[] = {
        {"rgb", 8, 3, 2, "2 8"},     {"palette", 8, 1, 3, "3 8"}, {"grey", 8, 1, 1, "0 8"},
        {"bits", 1, 1, 0, "0 1"},    {"grey16", 16, 1, 1, "0 16"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto img = MakeImage(17, 5, c.bits, c.planes, c.kind);
        // The whole block is filled by byte, whatever the sample size, and the values wrap: byte
        // 20 gets 260 - 256 = 4.
        for (int64_t i = 0; i < img->GetBlockBytes(); i++)
            img->pixels[i] = static_cast<unsigned char>(i * 13);
        if (c.kind == RI_KIND_PALETTE) {
            AddPalette(*img);
            // Red rises while blue falls, so swapped palette channels would be noticed.
            for (int i = 0; i < 256; i++) {
                img->red[i] = static_cast<unsigned char>(i);
                img->blue[i] = static_cast<unsigned char>(255 - i);
            }
        }
        const std::string png = dir.File(std::string(c.name) + ".png");
        ASSERT_EQ(SaveImageFile(png.c_str(), *img), 1);
        // The first number is the PNG colour type, 0 for grey, 2 for RGB and 3 for palette, and
        // the second is the bit depth. Both are taken from the header as stored, not from the
        // tool's converted image.
        EXPECT_EQ(RunTool("identify -format '%[png:IHDR.color-type-orig] %[png:IHDR.bit-depth-orig]' '" + png + "'"),
                  c.typeAndDepth);
        if (c.bits != 16) {
            const bool colour = c.planes == 3 || c.kind == RI_KIND_PALETTE;
            // For the bits case this also checks polarity. In the record 0 is white, but in a grey
            // PNG it is black, so the writer has to turn the bits round for the two pictures to
            // agree.
            EXPECT_EQ(Decoded(dir, png, colour ? "ppm" : "pgm"), Appearance(*img));
        }
    }
}

TEST(JpegInterop, CjpegFilesAsDjpegDecodesThem)
{
    REQUIRE_TOOLS("cjpeg", "djpeg");
    TempDir dir;
    // Neither side is a multiple of 8, so the blocks at the right and lower edges are only partly
    // used.
    WriteSources(dir, 61, 27);
    Tool("cjpeg -grayscale -outfile '" + dir.File("g.jpg") + "' '" + dir.File("g.pgm") + "'");
    Tool("cjpeg -quality 80 -outfile '" + dir.File("c.jpg") + "' '" + dir.File("c.ppm") + "'");
    // The progressive file carries its coefficients in several scans; the picture must still come
    // out as djpeg gives it.
    Tool("cjpeg -progressive -outfile '" + dir.File("p.jpg") + "' '" + dir.File("c.ppm") + "'");
    struct Case {
        const char *jpg;
        int planes, kind;
    } cases[] = {{"g.jpg", 1, 1}, {"c.jpg", 3, 2}, {"p.jpg", 3, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.jpg);
        Tool("djpeg -pnm -outfile '" + dir.File("d.pnm") + "' '" + dir.File(c.jpg) + "'");
        Pnm want;
        ASSERT_TRUE(ReadPnm(dir.File("d.pnm"), &want));
        CRasterImage img;
        ASSERT_EQ(LoadImageFile(dir.File(c.jpg).c_str(), &img), 1);
        EXPECT_EQ(img.planes, c.planes);
        EXPECT_EQ(img.kind, c.kind);
        // Equality is exact, with no tolerance for rounding, so the loader has to decode just as
        // djpeg does with its default settings.
        EXPECT_EQ(Interleaved(img), want.data);
    }

    // Corrupt data: a bad Huffman table ends the read with 0 and an empty record.
    std::vector<uint8_t> bytes = ReadFileByteVector(dir.File("c.jpg"));
    // FF C4 marks a Huffman table. After the marker come two length bytes and one byte for class
    // and number, so the 16 code counts are at i + 5 to i + 20. The loop's bound keeps the last of
    // them inside the file.
    for (size_t i = 0; i + 20 < bytes.size(); i++)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC4) {
            for (size_t k = i + 5; k < i + 21; k++)
                bytes[k] = 0xFF; // code counts far beyond 256 codes
            // Spoiling the first table is enough, and the search must not run on into bytes it has
            // just overwritten.
            break;
        }
    WriteFileBytes(dir.File("bad.jpg"), bytes);
    int status = 0;
    RunTool("djpeg -outfile /dev/null '" + dir.File("bad.jpg") + "'", &status);
    EXPECT_NE(status, 0); // libjpeg's own tool gives up too
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CRasterImage img;
    EXPECT_EQ(LoadImageFile(dir.File("bad.jpg").c_str(), &img), 0);
    // The output record must hold no pixels after a failure, so a caller cannot show a
    // half-decoded picture.
    EXPECT_EQ(img.pixels, nullptr);
    // LoadImageFile reports this failure by its return value alone and puts nothing before the
    // user.
    EXPECT_TRUE(ui.events.empty());
}

TEST(JpegInterop, SavedJpegAsIdentifySeesIt)
{
    REQUIRE_TOOLS("identify");
    TempDir dir;
    auto img = MakeImage(64, 32, 8, 3, RI_KIND_RGB);
    // Each plane gets the same slope from a different starting level, so the picture has real
    // colour and not three equal channels.
    for (int p = 0; p < 3; p++)
        Fill8(*img, [p](int x, int y) { return x * 4 + y * 2 + p * 60; }, p);
    ASSERT_EQ(SaveImageFile(dir.File("c.jpg").c_str(), *img), 1);
    // The saved settings are fixed here: quality 50 as the tool estimates it, three colour
    // channels and no progressive scans.
    EXPECT_EQ(RunTool("identify -format '%Q %[channels] %[interlace] %w %h' '" + dir.File("c.jpg") + "'"),
              "50 srgb None 64 32");
}

TEST(TiffInterop, SharedGeoTiffsAgreeWithGdal)
{
    REQUIRE_TOOLS("gdalinfo");
    for (const char *name : {"rasterio/tests/data/RGB.byte.tif", "rgdal/inst/pictures/SP27GTIF.TIF"}) {
        SCOPED_TRACE(name);
        const std::string path = SharedDataFile(name);
        if (path.empty())
            GTEST_SKIP() << "shared sample data are not available";
        CRasterImage img;
        ASSERT_EQ(LoadImageFile(path.c_str(), &img), 1);
        // The report is kept in a named string because the match results point into it and are
        // read after each search.
        const std::string gdal = RunTool("gdalinfo '" + path + "'");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(gdal, m, std::regex("Size is (\\d+), (\\d+)")));
        EXPECT_EQ(img.width, std::stoi(m[1]));
        EXPECT_EQ(img.height, std::stoi(m[2]));
        ASSERT_TRUE(std::regex_search(gdal, m, std::regex("Origin = \\(([-0-9.]+),([-0-9.]+)\\)")));
        ASSERT_GE(img.tiePointCount, 1);
        // A tie point need not be at the corner, so the origin is worked out from it. With a tie
        // at column 10, x 1000 and a scale of 60, the left edge is 1000 - 600 = 400. For y the
        // product is added, since y grows towards the top.
        EXPECT_NEAR(img.tiePoints[3] - img.tiePoints[0] * img.pixelScale[0], std::stod(m[1]), 1e-6);
        EXPECT_NEAR(img.tiePoints[4] + img.tiePoints[1] * img.pixelScale[1], std::stod(m[2]), 1e-6);
        ASSERT_TRUE(std::regex_search(gdal, m, std::regex("Pixel Size = \\(([-0-9.]+),([-0-9.]+)\\)")));
        ASSERT_EQ(img.hasPixelScale, 1);
        EXPECT_NEAR(img.pixelScale[0], std::stod(m[1]), 1e-9);
        // GDAL reports the pixel height as negative for rows that run downwards, while the record
        // keeps it positive, hence the change of sign.
        EXPECT_NEAR(-img.pixelScale[1], std::stod(m[2]), 1e-9);
    }
}

// JPEG-compressed YCbCr in tiles, as orthophotos and colour scans come:
// every sample as GDAL decodes it (band-sequential raw through gdal_translate).
TEST(TiffInterop, JpegTiledTiffsAgreeWithGdalAtEverySample)
{
    REQUIRE_TOOLS("gdalinfo", "gdal_translate");
    for (const char *name : {"pillow/Tests/images/tiff_tiled_ycbcr_jpeg_2x2_sampling.tif",
                             "pillow/Tests/images/tiff_tiled_ycbcr_jpeg_1x1_sampling.tif",
                             "libtiff/test/images/quad-tile.jpg.tiff", "rasterio/tests/data/goes.tif"}) {
        SCOPED_TRACE(name);
        const std::string path = SharedDataFile(name);
        // This ends the whole test at the first file that is missing, so the names after it are
        // not tried.
        if (path.empty())
            GTEST_SKIP() << "shared sample data are not available";
        CRasterImage img;
        ASSERT_EQ(LoadImageFile(path.c_str(), &img), 1);
        TempDir dir;
        const std::string gdal = RunTool("gdalinfo '" + path + "'");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(gdal, m, std::regex("Size is (\\d+), (\\d+)")));
        ASSERT_EQ(img.width, std::stoi(m[1]));
        ASSERT_EQ(img.height, std::stoi(m[2]));
        ASSERT_EQ(img.planes, 3);
        // Band-sequential output holds all of band 1, then band 2, then band 3, one byte a sample
        // and without a header in the file. That is the record's own layout, so the same index
        // works for both.
        Tool("gdal_translate -q -of ENVI -co INTERLEAVE=BSQ '" + path + "' '" + dir.File("raw.bin") + "'");
        const std::string raw = ReadFileBytes(dir.File("raw.bin"));
        const size_t plane = static_cast<size_t>(img.width) * img.height;
        // The size is asserted before the loop because the index runs over all three planes of the
        // raw data. It also shows that GDAL wrote one byte for each sample.
        ASSERT_EQ(raw.size(), plane * 3);
        // Differences are counted and checked once at the end, so a bad file gives one total
        // instead of a failure for every sample. The raw bytes are cast to unsigned because char
        // may be signed, and values above 127 would then never match.
        size_t differ = 0;
        for (int p = 0; p < 3; p++)
            for (int y = 0; y < img.height; y++)
                for (int x = 0; x < img.width; x++)
                    differ += img.pixels[p * plane + static_cast<size_t>(y) * img.width + x] !=
                              static_cast<uint8_t>(raw[p * plane + static_cast<size_t>(y) * img.width + x]);
        EXPECT_EQ(differ, 0u);
    }
}
