/*
 * Checks TIFF reading and writing by making small files in a temporary folder and comparing
 * records sample by sample. Read tests describe a file in a TiffSpec, fill it from the pattern
 * helpers, write it with WriteTiff and load it with ReadTiffImage, so expected values can be
 * recomputed from the coordinates. Write tests go the other way: WriteTiffImage saves a record,
 * ReadTags looks at the raw tags through libtiff, and ReadTiffImage brings the pixels back. Two
 * settings reach beyond one call, the read size limit and the injected allocation failure, so both
 * are held by scoped objects.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <geotiff.h>
#include <geotiffio.h>

#include "ImageFixtures.h"
#include "raster/ImageFile.h"
#include "raster/TiffFile.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

using namespace fixtures;

namespace {

// Gives each position a value that can be recomputed later, so no expected image has to be stored.
// The three factors differ, so swapped axes or planes show up as wrong values.
uint8_t PatternSample(int x, int y, int p = 0)
{
    // The cast keeps the sum modulo 256: x = 39, y = 20, p = 0 gives 273 + 260 = 533, stored as
    // 21.
    return static_cast<uint8_t>(x * 7 + y * 13 + p * 50);
}

// Rows of 8-bit samples, `samples` per pixel, contiguous or plane after plane.
std::vector<uint8_t> Samples8(int w, int h, int samples, bool separate)
{
    // Widening the first factor makes the whole product a size_t calculation rather than an int
    // one.
    std::vector<uint8_t> d(static_cast<size_t>(w) * h * samples);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int p = 0; p < samples; p++) {
                // With w = 11, h = 6 and 3 samples, the sample x = 3, y = 2, p = 1 lands at (1 * 6
                // + 2) * 11 + 3 = 91 when planes are apart, and at (2 * 11 + 3) * 3 + 1 = 76 when
                // they are together.
                const size_t at = separate ? (static_cast<size_t>(p) * h + y) * w + x
                                           : (static_cast<size_t>(y) * w + x) * samples + p;
                d[at] = PatternSample(x, y, p);
            }
    return d;
}

// Packed 1-bit rows: pixel set when (x + y) % 3 == 0.
std::vector<uint8_t> Bits1(int w, int h)
{
    // Rows start on a byte boundary, so 13 pixels take (13 + 7) / 8 = 2 bytes.
    const int rb = (w + 7) / 8;
    // The zero fill matters because the loop only sets bits. It also leaves the spare bits at the
    // end of each row at 0, so whole buffers can be compared byte for byte.
    std::vector<uint8_t> d(static_cast<size_t>(rb) * h, 0);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if ((x + y) % 3 == 0)
                d[y * rb + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    return d;
}

// Compares each sample with the pattern value at (x * step, y * step); a step of 2 therefore
// expects a half-size image made of every second pixel and row. The size checks come first because
// the loops index by the expected size, not by the record's. A failed ASSERT here returns from
// this helper only, and the calling test goes on.
void ExpectPlanes(const CRasterImage &img, int w, int h, int planes, int step = 1)
{
    ASSERT_NE(img.pixels, nullptr);
    ASSERT_EQ(img.width, w);
    ASSERT_EQ(img.height, h);
    ASSERT_EQ(img.planes, planes);
    for (int p = 0; p < planes; p++)
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                ASSERT_EQ(img.GetPlanePixel8(x, y, p), PatternSample(x * step, y * step, p))
                    << "plane " << p << " x " << x << " y " << y;
}

// Sets the read limit for one scope. SetImageReadLimit hands back the limit it replaces, and the
// destructor restores that one, even when a failed ASSERT leaves the test early; otherwise later
// tests would run under the small limit.
class LimitGuard {
public:
    explicit LimitGuard(int64_t limit) : m_prev(SetImageReadLimit(limit)) {}
    ~LimitGuard() { SetImageReadLimit(m_prev); }

private:
    int64_t m_prev;
};

} // namespace

TEST(TiffRead, GreyAcrossCompressionsAndStrips)
{
    TempDir dir;
    // Seven rows do not divide by 3, so the 3-row setting ends in a strip of a single row, and the
    // odd width gives rows of 13 bytes.
    const int w = 13, h = 7;
    for (int compression : {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_PACKBITS, COMPRESSION_ADOBE_DEFLATE})
        for (uint32_t rps : {1u, 3u, 0u}) {
            SCOPED_TRACE("compression " + std::to_string(compression) + " rows per strip " + std::to_string(rps));
            TiffSpec s;
            s.width = w;
            s.height = h;
            s.compression = compression;
            s.rowsPerStrip = rps;
            const std::string path = dir.File("grey.tif");
            ASSERT_TRUE(WriteTiff(path, s, Samples8(w, h, 1, false)));
            CRasterImage img;
            int orientation = 1;
            ASSERT_EQ(ReadTiffImage(path.c_str(), &img, &orientation), TIFF_READ_OK);
            EXPECT_EQ(img.bitsPerSample, 8);
            EXPECT_EQ(img.kind, 1);
            EXPECT_EQ(img.hPalette, nullptr);
            EXPECT_EQ(orientation, 1);
            ExpectPlanes(img, w, h, 1);
        }
}

// Bits come back exactly as stored in both photometric senses; the reader does not invert them but
// reports the sense through kind.
TEST(TiffRead, Bilevel)
{
    TempDir dir;
    const int w = 13, h = 5;
    const std::vector<uint8_t> bits = Bits1(w, h);
    for (int photometric : {PHOTOMETRIC_MINISWHITE, PHOTOMETRIC_MINISBLACK})
        for (int compression : {COMPRESSION_CCITTFAX4, COMPRESSION_NONE}) {
            TiffSpec s;
            s.width = w;
            s.height = h;
            s.bits = 1;
            s.photometric = photometric;
            s.compression = compression;
            const std::string path = dir.File("bits.tif");
            ASSERT_TRUE(WriteTiff(path, s, bits));
            CRasterImage img;
            int orientation = 1;
            ASSERT_EQ(ReadTiffImage(path.c_str(), &img, &orientation), TIFF_READ_OK);
            EXPECT_EQ(img.bitsPerSample, 1);
            // The kind numbers equal the TIFF photometric values here, 0 for min-is-white and 1
            // for min-is-black, so the tag value serves as the expected kind.
            EXPECT_EQ(img.kind, photometric);
            EXPECT_EQ(img.planes, 1);
            ASSERT_EQ(img.width, w);
            // The range is 5 rows of 2 bytes, so this also requires the record to hold its 1-bit
            // rows with no padding between them.
            EXPECT_EQ(std::vector<uint8_t>(img.pixels, img.pixels + bits.size()), bits);
        }

    // With a colour map the darker entry is black, as a viewer shows it:
    // white then black reads as its min-is-white twin (a map as GDAL writes
    // one for such a sheet), black then white as min-is-black, and of two
    // colours the one of less luminance is the dark one.
    struct MapCase {
        // The first index is the pixel value, 0 or 1, and the second the channel, red, green or
        // blue.
        uint16_t rgb[2][3];
        int kind;
    };
    // In the third case value 0 is yellow and value 1 is blue. Blue has less luminance, so 1
    // counts as black and the kind is white-is-zero; the fourth case swaps the two entries and the
    // answer.
    for (const MapCase &m : {MapCase{{{65535, 65535, 65535}, {0, 0, 0}}, RI_KIND_WHITE_IS_ZERO},
                             MapCase{{{0, 0, 0}, {65535, 65535, 65535}}, RI_KIND_BLACK_IS_ZERO},
                             MapCase{{{65535, 65535, 0}, {0, 0, 65535}}, RI_KIND_WHITE_IS_ZERO},
                             MapCase{{{0, 0, 65535}, {65535, 65535, 0}}, RI_KIND_BLACK_IS_ZERO}}) {
        TiffSpec s;
        s.width = w;
        s.height = h;
        s.bits = 1;
        s.photometric = PHOTOMETRIC_PALETTE;
        s.compression = COMPRESSION_CCITTFAX4;
        // A TIFF colour map holds the reds of all entries, then the greens, then the blues, so the
        // channel has to be the outer loop.
        for (int c = 0; c < 3; c++)
            for (int i = 0; i < 2; i++)
                s.colormap.push_back(m.rgb[i][c]);
        const std::string path = dir.File("mapped.tif");
        ASSERT_TRUE(WriteTiff(path, s, bits));
        CRasterImage img;
        int orientation = 1;
        ASSERT_EQ(ReadTiffImage(path.c_str(), &img, &orientation), TIFF_READ_OK);
        EXPECT_EQ(img.bitsPerSample, 1);
        EXPECT_EQ(img.kind, m.kind) << m.rgb[0][0] << "," << m.rgb[0][2];
        EXPECT_EQ(std::vector<uint8_t>(img.pixels, img.pixels + bits.size()), bits);
    }
}

// Two pixels share a byte in the file but get one byte each in the record, with the index values
// unchanged and the palette cut down to 8 bits per channel.
TEST(TiffRead, FourBitPaletteBecomesEightBit)
{
    TempDir dir;
    const int w = 7, h = 3;
    std::vector<uint8_t> packed(static_cast<size_t>((w + 1) / 2) * h, 0);
    // The even x goes into the high half of the byte and the odd x into the low half. The 4 is the
    // row length in bytes, (7 + 1) / 2, and has to change together with w.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            packed[y * 4 + x / 2] |= static_cast<uint8_t>(((x + 3 * y) % 16) << ((x & 1) ? 0 : 4));
    TiffSpec s;
    s.width = w;
    s.height = h;
    s.bits = 4;
    s.photometric = PHOTOMETRIC_PALETTE;
    // 16-bit entries, 65535 the full intensity: the byte b is b * 257.
    for (int c = 0; c < 3; c++)
        for (int i = 0; i < 16; i++)
            s.colormap.push_back(static_cast<uint16_t>((i * 16 + c) * 257));
    const std::string path = dir.File("p4.tif");
    ASSERT_TRUE(WriteTiff(path, s, packed));
    CRasterImage img;
    int orientation = 1;
    ASSERT_EQ(ReadTiffImage(path.c_str(), &img, &orientation), TIFF_READ_OK);
    EXPECT_EQ(img.bitsPerSample, 8);
    EXPECT_EQ(img.kind, RI_KIND_PALETTE);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            ASSERT_EQ(img.GetPixel8(x, y), (x + 3 * y) % 16);
    // An ASSERT because the loop below reads through the palette pointers.
    ASSERT_NE(img.red, nullptr);
    // Entry 15 of blue was written as (15 * 16 + 2) * 257 = 62194 and must come back as 242. The
    // channels differ by 1 or 2, so exchanged channels would be noticed.
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(img.red[i], i * 16);
        EXPECT_EQ(img.green[i], i * 16 + 1);
        EXPECT_EQ(img.blue[i], i * 16 + 2);
    }
    // A 4-bit map fills only the first 16 entries; the next one must read as 0, not as leftover
    // memory.
    EXPECT_EQ(img.red[16], 0);
}

// Whatever the file layout, the record ends up with three separate planes, and a fourth sample is
// left out. The pattern adds 50 per plane, so mixing up planes or taking in the alpha changes the
// values.
TEST(TiffRead, ColourLayouts)
{
    TempDir dir;
    const int w = 11, h = 6;
    // The tiled cases use 16 by 16 tiles for an 11 by 6 image, so one tile covers more than the
    // whole picture and the reader must drop the extra columns and rows.
    struct Case {
        const char *name;
        int samples;
        int planar;
        uint32_t tile;
        int compression;
    } cases[] = {
        {"RGB together", 3, PLANARCONFIG_CONTIG, 0, COMPRESSION_NONE},
        {"RGB apart", 3, PLANARCONFIG_SEPARATE, 0, COMPRESSION_LZW},
        {"RGBA together", 4, PLANARCONFIG_CONTIG, 0, COMPRESSION_NONE},
        {"RGBA apart", 4, PLANARCONFIG_SEPARATE, 0, COMPRESSION_NONE},
        {"RGB tiles together", 3, PLANARCONFIG_CONTIG, 16, COMPRESSION_NONE},
        {"RGBA tiles apart", 4, PLANARCONFIG_SEPARATE, 16, COMPRESSION_ADOBE_DEFLATE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TiffSpec s;
        s.width = w;
        s.height = h;
        s.samples = c.samples;
        s.photometric = PHOTOMETRIC_RGB;
        s.planar = c.planar;
        s.compression = c.compression;
        s.extraSamples = c.samples == 4;
        s.tileWidth = s.tileLength = c.tile;
        const std::string path = dir.File("rgb.tif");
        // The sample buffer has to be in the same order as the planar tag announces, hence the
        // flag taken from c.planar.
        ASSERT_TRUE(WriteTiff(path, s, Samples8(w, h, c.samples, c.planar == PLANARCONFIG_SEPARATE)));
        CRasterImage img;
        int orientation = 1;
        ASSERT_EQ(ReadTiffImage(path.c_str(), &img, &orientation), TIFF_READ_OK);
        EXPECT_EQ(img.kind, RI_KIND_RGB);
        EXPECT_TRUE(img.IsRGB());
        ExpectPlanes(img, w, h, 3);
    }
}

TEST(TiffRead, TiledFilesReadTileByTile)
{
    TempDir dir;
    // With 16-pixel tiles this needs 3 across and 2 down. The last column of tiles has 40 - 32 = 8
    // useful pixels and the last row 21 - 16 = 5 useful lines, so both edges are partly filled.
    const int w = 40, h = 21;
    {
        TiffSpec s;
        s.width = w;
        s.height = h;
        s.tileWidth = s.tileLength = 16;
        s.compression = COMPRESSION_LZW;
        ASSERT_TRUE(WriteTiff(dir.File("g.tif"), s, Samples8(w, h, 1, false)));
        CRasterImage img;
        int orientation = 1;
        ASSERT_EQ(ReadTiffImage(dir.File("g.tif").c_str(), &img, &orientation), TIFF_READ_OK);
        ExpectPlanes(img, w, h, 1);
    }
    {
        TiffSpec s;
        s.width = w;
        s.height = h;
        // A 1-bit tile row is 2 bytes, so three tiles span 6 bytes while an image row has only 5.
        // Copying the last tile in full would run into the next row.
        s.bits = 1;
        s.tileWidth = s.tileLength = 16;
        const std::vector<uint8_t> bits = Bits1(w, h);
        ASSERT_TRUE(WriteTiff(dir.File("b.tif"), s, bits));
        CRasterImage img;
        int orientation = 1;
        ASSERT_EQ(ReadTiffImage(dir.File("b.tif").c_str(), &img, &orientation), TIFF_READ_OK);
        ASSERT_EQ(img.bitsPerSample, 1);
        EXPECT_EQ(std::vector<uint8_t>(img.pixels, img.pixels + bits.size()), bits);
    }
}

TEST(TiffRead, SixteenBitGreyKeepsItsSamples)
{
    TempDir dir;
    const int w = 5, h = 3;
    std::vector<uint16_t> v(w * h);
    // The values run from 0x1234 to 0x1234 + 14 * 0x0F01 = 0xE442 without overflow, and their high
    // and low bytes differ, so swapped or dropped bytes cannot pass unnoticed.
    for (int i = 0; i < w * h; i++)
        v[i] = static_cast<uint16_t>(0x1234 + i * 0x0F01);
    // The samples are handed over as raw bytes in the machine's own order, and the result is read
    // back through a uint16_t pointer in the same order.
    std::vector<uint8_t> bytes(reinterpret_cast<uint8_t *>(v.data()), reinterpret_cast<uint8_t *>(v.data() + v.size()));
    TiffSpec s;
    s.width = w;
    s.height = h;
    s.bits = 16;
    s.compression = COMPRESSION_LZW;
    ASSERT_TRUE(WriteTiff(dir.File("g16.tif"), s, bytes));
    CRasterImage img;
    int orientation = 1;
    ASSERT_EQ(ReadTiffImage(dir.File("g16.tif").c_str(), &img, &orientation), TIFF_READ_OK);
    EXPECT_EQ(img.bitsPerSample, 16);
    EXPECT_EQ(img.kind, 1);
    const uint16_t *got = reinterpret_cast<const uint16_t *>(img.pixels);
    EXPECT_EQ(std::vector<uint16_t>(got, got + w * h), v);
}

// Each unsupported combination has its own result code, and a refused read must also empty the
// record it was given.
TEST(TiffRead, RefusedFiles)
{
    TempDir dir;
    // The codes depend on combinations rather than single tags: 16 bits is refused for RGB though
    // grey allows it, and PHOTOMETRIC_SEPARATED fails on its sample count with 4 samples but on
    // the missing colour map with 1.
    struct Case {
        const char *name;
        int bits, samples, photometric;
        int expected;
    } cases[] = {
        {"16-bit RGB", 16, 3, PHOTOMETRIC_RGB, TIFF_READ_BAD_BITS},
        {"2-bit grey", 2, 1, PHOTOMETRIC_MINISBLACK, TIFF_READ_BAD_BITS},
        {"32-bit grey", 32, 1, PHOTOMETRIC_MINISBLACK, TIFF_READ_BAD_BITS},
        {"CMYK", 8, 4, PHOTOMETRIC_SEPARATED, TIFF_READ_BAD_SAMPLES},
        {"grey with alpha", 8, 2, PHOTOMETRIC_MINISBLACK, TIFF_READ_BAD_SAMPLES},
        {"RGB of 2 samples", 8, 2, PHOTOMETRIC_RGB, TIFF_READ_BAD_SAMPLES},
        {"1-bit of 3 samples", 1, 3, PHOTOMETRIC_MINISBLACK, TIFF_READ_BAD_SAMPLES},
        {"CIE Lab", 8, 3, PHOTOMETRIC_CIELAB, TIFF_READ_BAD_PHOTOMETRIC},
        {"classified without map", 8, 1, PHOTOMETRIC_SEPARATED, TIFF_READ_NO_COLORMAP},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TiffSpec s;
        s.width = 4;
        s.height = 2;
        s.bits = c.bits;
        s.samples = c.samples;
        s.photometric = c.photometric;
        s.extraSamples = c.samples == 2;
        const std::string path = dir.File("bad.tif");
        // One buffer serves all cases: the largest, 4 by 2 pixels of three 16-bit samples, needs
        // only 48 of the 4096 bytes.
        ASSERT_TRUE(WriteTiff(path, s, std::vector<uint8_t>(4096, 7)));
        CRasterImage img;
        // The record is filled with another image first, so the null pointer and zero width below
        // show that the failed read cleared it, not that it began empty.
        auto old = MakeImage(3, 3);
        ASSERT_TRUE(img.CopyFrom(*old, 1, 1));
        int orientation = 1;
        EXPECT_EQ(ReadTiffImage(path.c_str(), &img, &orientation), c.expected);
        EXPECT_EQ(img.pixels, nullptr);
        EXPECT_EQ(img.width, 0);
    }
    CRasterImage img;
    int orientation = 1;
    EXPECT_EQ(ReadTiffImage(dir.File("missing.tif").c_str(), &img, &orientation), TIFF_READ_CANNOT_OPEN);
    // The header is a valid little-endian TIFF start, but its directory offset is 0x7FFFFFFF, far
    // past the end of these 11 bytes, so opening fails.
    WriteFileBytes(dir.File("junk.tif"), std::vector<uint8_t>{'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3});
    EXPECT_EQ(ReadTiffImage(dir.File("junk.tif").c_str(), &img, &orientation), TIFF_READ_CANNOT_OPEN);
}

TEST(TiffRead, PaletteAndClassifiedMaps)
{
    TempDir dir;
    const int w = 6, h = 4;
    // libtiff itself reads an 8-bit palette file without a map as grey.
    TiffSpec s;
    s.width = w;
    s.height = h;
    s.photometric = PHOTOMETRIC_PALETTE;
    ASSERT_TRUE(WriteTiff(dir.File("nomap.tif"), s, Samples8(w, h, 1, false)));
    // The same record takes both reads, so the second has to replace the grey image of the first.
    CRasterImage img;
    int orientation = 1;
    ASSERT_EQ(ReadTiffImage(dir.File("nomap.tif").c_str(), &img, &orientation), TIFF_READ_OK);
    EXPECT_EQ(img.kind, 1);
    EXPECT_EQ(img.red, nullptr);

    s.photometric = PHOTOMETRIC_SEPARATED; // the program's classified kind
    // Entries are the byte times 256 here, not 257. Red 255 is stored as 65280 and must still read
    // as 255, which the high byte gives and a division by 257 would not (254).
    for (int c = 0; c < 3; c++)
        for (int i = 0; i < 256; i++)
            s.colormap.push_back(static_cast<uint16_t>(((i + c * 10) & 0xFF) * 256));
    ASSERT_TRUE(WriteTiff(dir.File("classes.tif"), s, Samples8(w, h, 1, false)));
    ASSERT_EQ(ReadTiffImage(dir.File("classes.tif").c_str(), &img, &orientation), TIFF_READ_OK);
    EXPECT_EQ(img.kind, RI_KIND_CLASSIFIED);
    EXPECT_TRUE(img.IsClassified());
    ASSERT_NE(img.red, nullptr);
    EXPECT_EQ(img.red[255], 255);
    // Green is shifted by 10 and wraps: (255 + 10) & 0xFF = 9. Blue is shifted by 20, so entry 3
    // is 23.
    EXPECT_EQ(img.green[255], 9);
    EXPECT_EQ(img.blue[3], 23);
    ExpectPlanes(img, w, h, 1);
}

TEST(TiffRead, ResolutionUnitAndOrientation)
{
    TempDir dir;
    TiffSpec s;
    s.width = 4;
    s.height = 2;
    s.xres = 300;
    s.yres = 200;
    s.unit = RESUNIT_CENTIMETER;
    s.orientation = ORIENTATION_BOTRIGHT;
    ASSERT_TRUE(WriteTiff(dir.File("r.tif"), s, Samples8(4, 2, 1, false)));
    CRasterImage img;
    int orientation = 1;
    ASSERT_EQ(ReadTiffImage(dir.File("r.tif").c_str(), &img, &orientation), TIFF_READ_OK);
    EXPECT_FLOAT_EQ(img.xResolution, 300.0f);
    EXPECT_FLOAT_EQ(img.yResolution, 200.0f);
    EXPECT_EQ(img.resolutionUnit, RESUNIT_CENTIMETER);
    // The orientation comes back as the tag's own number, and ORIENTATION_BOTRIGHT is 3.
    EXPECT_EQ(orientation, 3);

    // A file without resolution tags, read into the same record, must give zeros and not the 300
    // and centimetres of the previous file.
    TiffSpec plain;
    plain.width = 4;
    plain.height = 2;
    ASSERT_TRUE(WriteTiff(dir.File("p.tif"), plain, Samples8(4, 2, 1, false)));
    // Set again because the read above left 3 in it.
    orientation = 1;
    ASSERT_EQ(ReadTiffImage(dir.File("p.tif").c_str(), &img, &orientation), TIFF_READ_OK);
    EXPECT_EQ(img.xResolution, 0.0f);
    EXPECT_EQ(img.resolutionUnit, 0);
    EXPECT_EQ(orientation, 1);
}

// Covers which GeoTIFF arrays are accepted by their length: tie points in whole groups of 6, a
// pixel scale of exactly 3 values and a matrix of exactly 16. It then checks that nothing is
// carried over between reads into one record.
TEST(TiffRead, GeoTiffFieldsDescribeThisFileAlone)
{
    TempDir dir;
    TiffSpec s;
    s.width = 4;
    s.height = 2;
    s.tiePoints = {0, 0, 0, 500000, 4000000, 0, 9}; // 7 values: one whole point
    s.pixelScale = {2, 3};                           // not 3 values: ignored
    s.matrix = std::vector<double>(16, 1.5);
    ASSERT_TRUE(WriteTiff(dir.File("geo.tif"), s, Samples8(4, 2, 1, false)));
    CRasterImage img;
    int orientation = 1;
    ASSERT_EQ(ReadTiffImage(dir.File("geo.tif").c_str(), &img, &orientation), TIFF_READ_OK);
    // Seven values make 7 / 6 = 1 point; the trailing 9 belongs to no point and is dropped. The
    // ASSERT guards the read of six doubles just below.
    ASSERT_EQ(img.tiePointCount, 1);
    EXPECT_EQ(std::vector<double>(img.tiePoints, img.tiePoints + 6),
              std::vector<double>({0, 0, 0, 500000, 4000000, 0}));
    EXPECT_EQ(img.hasPixelScale, 0);
    EXPECT_EQ(img.hasModelTransform, 1);
    EXPECT_EQ(img.modelTransform[15], 1.5);

    // A matrix of other than 16 values is not taken.
    s.tiePoints.clear();
    s.pixelScale = {2, 3, 0};
    s.matrix = std::vector<double>(9, 1.0);
    ASSERT_TRUE(WriteTiff(dir.File("geo2.tif"), s, Samples8(4, 2, 1, false)));
    ASSERT_EQ(ReadTiffImage(dir.File("geo2.tif").c_str(), &img, &orientation), TIFF_READ_OK);
    EXPECT_EQ(img.tiePointCount, 0);
    EXPECT_EQ(img.hasPixelScale, 1);
    EXPECT_EQ(img.pixelScale[1], 3.0);
    EXPECT_EQ(img.hasModelTransform, 0);

    // A plain file read into the same record leaves nothing of the GeoTIFF.
    ASSERT_EQ(ReadTiffImage(dir.File("geo.tif").c_str(), &img, &orientation), TIFF_READ_OK);
    // The record has just been filled again from geo.tif, so it holds a tie point and a matrix
    // that the next read must clear.
    TiffSpec plain;
    plain.width = 4;
    plain.height = 2;
    ASSERT_TRUE(WriteTiff(dir.File("plain.tif"), plain, Samples8(4, 2, 1, false)));
    ASSERT_EQ(ReadTiffImage(dir.File("plain.tif").c_str(), &img, &orientation), TIFF_READ_OK);
    EXPECT_EQ(img.tiePointCount, 0);
    EXPECT_EQ(img.tiePoints, nullptr);
    EXPECT_EQ(img.hasPixelScale, 0);
    EXPECT_EQ(img.hasModelTransform, 0);
}

// A strip that cannot be decoded does not by itself fail the read; only when no strip decodes is
// the file refused.
TEST(TiffRead, UndecodableStrips)
{
    TempDir dir;
    TiffSpec s;
    s.width = 8;
    s.height = 4;
    s.rowsPerStrip = 2;
    s.compression = COMPRESSION_ADOBE_DEFLATE;
    // A zlib stream needs 8 in the low four bits of its first byte and 0xAB has 11 there, so
    // decoding stops at the header.
    const std::vector<uint8_t> junk(20, 0xAB);
    ASSERT_TRUE(WriteTiffRawStrips(dir.File("junk.tif"), s, {junk, junk}));
    CRasterImage img;
    int orientation = 1;
    EXPECT_EQ(ReadTiffImage(dir.File("junk.tif").c_str(), &img, &orientation), TIFF_READ_CANNOT_OPEN);
    EXPECT_EQ(img.pixels, nullptr);

    // One good strip is enough: the broken one's rows stay cleared.
    TiffSpec good = s;
    ASSERT_TRUE(WriteTiff(dir.File("good.tif"), good, std::vector<uint8_t>(32, 0x55)));
    // Borrows a correctly compressed strip from a valid file by reading its raw bytes, without
    // decoding. They fit into the half-broken file because both files use the same size, strip
    // height and compression.
    TIFF *tif = TIFFOpen(dir.File("good.tif").c_str(), "r");
    ASSERT_NE(tif, nullptr);
    std::vector<uint8_t> strip0(static_cast<size_t>(TIFFRawStripSize(tif, 0)));
    TIFFReadRawStrip(tif, 0, strip0.data(), static_cast<tmsize_t>(strip0.size()));
    TIFFClose(tif);
    ASSERT_TRUE(WriteTiffRawStrips(dir.File("half.tif"), s, {strip0, junk}));
    ASSERT_EQ(ReadTiffImage(dir.File("half.tif").c_str(), &img, &orientation), TIFF_READ_OK);
    // With 2 rows per strip, (7, 1) is the last pixel of the good strip and (0, 2) the first of
    // the broken one.
    EXPECT_EQ(img.GetPixel8(7, 1), 0x55);
    EXPECT_EQ(img.GetPixel8(0, 2), 0);
}

TEST(TiffRead, HalfSizeWhenTheImageIsTooLarge)
{
    TempDir dir;
    const int w = 10, h = 6;
    for (int samples : {1, 3})
        for (int planar : {PLANARCONFIG_CONTIG, PLANARCONFIG_SEPARATE}) {
            SCOPED_TRACE(std::to_string(samples) + " samples, planar " + std::to_string(planar));
            TiffSpec s;
            s.width = w;
            s.height = h;
            s.samples = samples;
            s.planar = planar;
            s.photometric = samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
            ASSERT_TRUE(WriteTiff(dir.File("big.tif"), s, Samples8(w, h, samples, planar == PLANARCONFIG_SEPARATE)));
            // The limit is one byte below the full image: 10 * 6 * 3 - 1 = 179 for RGB, where the
            // half-size image needs only 5 * 3 * 3 = 45. The guard ends with each pass, so the
            // next one starts from the old limit.
            LimitGuard limit(w * h * samples - 1);
            CRasterImage img;
            int orientation = 1;
            ASSERT_EQ(ReadTiffImage(dir.File("big.tif").c_str(), &img, &orientation), TIFF_READ_OK);
            // Step 2 ties each pixel to its source: (4, 2) must equal the pattern at (8, 4), which
            // is 56 + 52 = 108 in plane 0.
            ExpectPlanes(img, w / 2, h / 2, samples, 2);
        }
    // 1-bit files have no half-size fallback.
    TiffSpec s;
    s.width = 64;
    s.height = 4;
    s.bits = 1;
    ASSERT_TRUE(WriteTiff(dir.File("bits.tif"), s, Bits1(64, 4)));
    // Rows of 64 pixels take 8 bytes, so the 4 rows need 32 bytes, twice this limit.
    LimitGuard limit(16);
    CRasterImage img;
    int orientation = 1;
    EXPECT_EQ(ReadTiffImage(dir.File("bits.tif").c_str(), &img, &orientation), TIFF_READ_NO_MEMORY);
}

// Fails one chosen allocation per read. The numbers depend on the order in which the reader
// allocates, so a new or moved allocation there means renumbering here.
TEST(TiffRead, MemoryFailures)
{
    TempDir dir;
    TiffSpec s;
    s.width = 8;
    s.height = 2;
    s.bits = 4;
    s.photometric = PHOTOMETRIC_PALETTE;
    // Three channels of 16 entries, the map size for 4 bits.
    s.colormap.assign(48, 0x8000);
    s.tiePoints = {0, 0, 0, 1, 2, 3};
    ASSERT_TRUE(WriteTiff(dir.File("p.tif"), s, std::vector<uint8_t>(8, 0x12)));
    // Row buffer, pixel block, palette: each failure gives code 2 and an empty record.
    for (long n = 1; n <= 3; n++) {
        CRasterImage img;
        int orientation = 1;
        {
            // The inner scope limits the injected failure to this one read, so the checks after it
            // and the next pass run with normal allocation.
            InjectAllocFailure fail(n);
            EXPECT_EQ(ReadTiffImage(dir.File("p.tif").c_str(), &img, &orientation), TIFF_READ_NO_MEMORY) << n;
        }
        EXPECT_EQ(img.pixels, nullptr);
        EXPECT_EQ(img.hPalette, nullptr);
    }
    // Without memory for the tie points the image is read without them.
    CRasterImage img;
    int orientation = 1;
    {
        // The fourth allocation is the one for the tie points. They are treated as optional, so
        // the read succeeds with a count of 0 and the palette stays.
        InjectAllocFailure fail(4);
        ASSERT_EQ(ReadTiffImage(dir.File("p.tif").c_str(), &img, &orientation), TIFF_READ_OK);
    }
    EXPECT_EQ(img.tiePointCount, 0);
    EXPECT_NE(img.red, nullptr);
}

// ---- Writing ----

namespace {

// The starting values stand for tags that are absent. subfile starts at 99 because 0 is a real
// value for that tag, and a test expecting 0 must not pass when the tag is missing.
struct TiffTags {
    uint32_t width = 0, height = 0, rowsPerStrip = 0, subfile = 99;
    uint16_t bits = 0, samples = 0, compression = 0, photometric = 0, planar = 0, unit = 0;
    float xres = 0, yres = 0;
    std::string make, artist, host;
    bool colormap = false;
    std::vector<uint16_t> red;
};

// Reads the tags through libtiff alone, so the writer is checked without relying on the program's
// own reader. If the file does not open, the starting values come back and the caller's
// comparisons fail.
TiffTags ReadTags(const std::string &path)
{
    TiffTags t;
    TIFF *tif = TIFFOpen(path.c_str(), "r");
    if (!tif)
        return t;
    // TIFFGetField takes variable arguments, so the compiler cannot check these pointers. Each
    // field must have the exact type libtiff stores: 32 bits for the sizes, 16 for the short tags,
    // float for the resolutions.
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &t.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &t.height);
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &t.rowsPerStrip);
    TIFFGetField(tif, TIFFTAG_SUBFILETYPE, &t.subfile);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &t.bits);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &t.samples);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &t.compression);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &t.photometric);
    TIFFGetField(tif, TIFFTAG_PLANARCONFIG, &t.planar);
    TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &t.unit);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &t.xres);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &t.yres);
    // libtiff owns the text it points to and frees it on close, so each string is copied into the
    // result before TIFFClose.
    char *text = nullptr;
    if (TIFFGetField(tif, TIFFTAG_MAKE, &text))
        t.make = text;
    if (TIFFGetField(tif, TIFFTAG_ARTIST, &text))
        t.artist = text;
    if (TIFFGetField(tif, TIFFTAG_HOSTCOMPUTER, &text))
        t.host = text;
    uint16_t *r, *g, *b;
    if (TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b)) {
        t.colormap = true;
        // The map has one entry per pixel value, 1 << 8 = 256 for 8 bits, so bits must have been
        // read before this. The copy is needed because the array also belongs to libtiff.
        t.red.assign(r, r + (1 << t.bits));
    }
    TIFFClose(tif);
    return t;
}

} // namespace

TEST(TiffWrite, BilevelSaveTags)
{
    TempDir dir;
    auto img = MakeImage(1000, 20, 1, 1, RI_KIND_WHITE_IS_ZERO);
    img->xResolution = img->yResolution = 300.0f;
    // Sets one pixel per row along a slope, from x = 0 to x = 19 * 7 = 133, so a row or bit shift
    // changes the block.
    for (int y = 0; y < 20; y++)
        img->SetPixel1(y * 7, y, 1);
    ASSERT_EQ(WriteTiffImage(dir.File("b.tif").c_str(), img.get(), TiffCompressionFor(*img)), 1);
    const TiffTags t = ReadTags(dir.File("b.tif"));
    EXPECT_EQ(t.compression, COMPRESSION_CCITTFAX4);
    // The strip height comes from the row length alone and is not cut down to the 20 rows the
    // image has.
    EXPECT_EQ(t.rowsPerStrip, 131u); // 16384 / 125 row bytes
    EXPECT_EQ(t.bits, 1);
    EXPECT_EQ(t.subfile, 0u);
    EXPECT_EQ(t.planar, PLANARCONFIG_CONTIG);
    EXPECT_EQ(t.photometric, PHOTOMETRIC_MINISWHITE);
    EXPECT_EQ(t.unit, RESUNIT_INCH); // the record has no unit
    EXPECT_FLOAT_EQ(t.xres, 300.0f);
    EXPECT_EQ(t.make, "Tovi Software Corp.");
    EXPECT_EQ(t.artist, "Zel for Windows");
    EXPECT_EQ(t.host, "PC/MS WINDOWS");

    CRasterImage back;
    int orientation = 1;
    ASSERT_EQ(ReadTiffImage(dir.File("b.tif").c_str(), &back, &orientation), TIFF_READ_OK);
    EXPECT_EQ(back.kind, RI_KIND_WHITE_IS_ZERO);
    EXPECT_EQ(0, std::memcmp(back.pixels, img->pixels, static_cast<size_t>(img->GetBlockBytes())));
}

// Saves one record of each kind, checks compression and photometric tags, then reads it back and
// compares pixels and palette byte for byte.
TEST(TiffWrite, RoundTripsOfEveryKind)
{
    TempDir dir;
    struct Case {
        const char *name;
        // In each case the kind equals the photometric number written for it, for example kind 5
        // and PHOTOMETRIC_SEPARATED, which is why the reader can restore it.
        int bits, planes, kind;
        bool palette;
        int compression, photometric;
    } cases[] = {
        {"bilevel kind 1", 1, 1, 1, false, COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISBLACK},
        {"grey kind 0", 8, 1, 0, false, COMPRESSION_NONE, PHOTOMETRIC_MINISWHITE},
        {"grey", 8, 1, 1, false, COMPRESSION_NONE, PHOTOMETRIC_MINISBLACK},
        {"palette", 8, 1, 3, true, COMPRESSION_PACKBITS, PHOTOMETRIC_PALETTE},
        {"classified", 8, 1, 5, true, COMPRESSION_NONE, PHOTOMETRIC_SEPARATED},
        {"RGB", 8, 3, 2, false, COMPRESSION_NONE, PHOTOMETRIC_RGB},
        {"16-bit grey", 16, 1, 1, false, COMPRESSION_NONE, PHOTOMETRIC_MINISBLACK},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto img = MakeImage(37, 9, c.bits, c.planes, c.kind);
        // Because 31 is odd, the sequence passes through all 256 byte values before it repeats.
        for (int64_t i = 0; i < img->GetBlockBytes(); i++)
            img->pixels[i] = static_cast<unsigned char>(i * 31 + 7);
        // A row of 37 pixels fills 5 bytes with 3 bits to spare, and 0xF8 keeps the top 5 bits,
        // pixels 32 to 36. Fax coding stores only the pixels, so set spare bits would not come
        // back and the block comparison would fail.
        if (c.bits == 1)
            for (int y = 0; y < img->height; y++)
                img->pixels[y * 5 + 4] &= 0xF8; // bits past the last pixel hold nothing
        if (c.palette) {
            AddPalette(*img);
            // The three tables differ so that exchanged channels are noticed: entry 100 is red
            // 100, green 155 and blue 300 - 256 = 44.
            for (int i = 0; i < 256; i++) {
                img->red[i] = static_cast<unsigned char>(i);
                img->green[i] = static_cast<unsigned char>(255 - i);
                img->blue[i] = static_cast<unsigned char>(i * 3);
            }
        }
        const std::string path = dir.File("k.tif");
        ASSERT_EQ(WriteTiffImage(path.c_str(), img.get(), TiffCompressionFor(*img)), 1);
        const TiffTags t = ReadTags(path);
        EXPECT_EQ(t.compression, c.compression);
        EXPECT_EQ(t.photometric, c.photometric);
        EXPECT_EQ(t.samples, c.planes);
        EXPECT_EQ(t.colormap, c.palette);
        if (c.palette) {
            ASSERT_EQ(t.red.size(), 256u);
            // 16-bit entries: the byte times 257, so 255 is 65535.
            EXPECT_EQ(t.red[200], 200 * 257);
            EXPECT_EQ(t.red[255], 65535);
        }
        CRasterImage back;
        int orientation = 1;
        ASSERT_EQ(ReadTiffImage(path.c_str(), &back, &orientation), TIFF_READ_OK);
        EXPECT_EQ(back.kind, c.kind);
        EXPECT_EQ(back.bitsPerSample, c.bits);
        EXPECT_EQ(back.planes, c.planes);
        // Equal sizes are asserted first because the memcmp below reads that many bytes from both
        // blocks.
        ASSERT_EQ(back.GetBlockBytes(), img->GetBlockBytes());
        EXPECT_EQ(0, std::memcmp(back.pixels, img->pixels, static_cast<size_t>(img->GetBlockBytes())));
        if (c.palette) {
            ASSERT_NE(back.red, nullptr);
            EXPECT_EQ(0, std::memcmp(back.red, img->red, RI_PALETTE_BYTES));
        }
    }
}

// Covers a unit set in the record, which must be kept instead of the inch default, and a row too
// long for the usual strip size.
TEST(TiffWrite, ResolutionUnitAndStripRows)
{
    TempDir dir;
    auto img = MakeImage(6000, 2, 8, 3, RI_KIND_RGB);
    img->resolutionUnit = RESUNIT_CENTIMETER;
    img->xResolution = 118.0f;
    img->yResolution = 120.0f;
    // A compression of 0 is written as COMPRESSION_NONE, whose own value is 1.
    ASSERT_EQ(WriteTiffImage(dir.File("w.tif").c_str(), img.get(), 0), 1);
    const TiffTags t = ReadTags(dir.File("w.tif"));
    // 16384 / 18000 is 0 in whole numbers, so the writer has to raise the strip height to at least
    // one row.
    EXPECT_EQ(t.rowsPerStrip, 1u); // 18000 bytes a row
    EXPECT_EQ(t.compression, COMPRESSION_NONE);
    EXPECT_EQ(t.unit, RESUNIT_CENTIMETER);
    EXPECT_FLOAT_EQ(t.yres, 120.0f);
}

TEST(TiffWrite, GeoTiffTagsAndKeys)
{
    TempDir dir;
    auto img = MakeImage(20, 10);
    // Two points of six values each, raster position then map position. They agree with the scale
    // of 2 set below: 300000 + 19 * 2 = 300038 and 5000000 - 9 * 2 = 4999982.
    const double ties[12] = {0, 0, 0, 300000, 5000000, 0, 19, 9, 0, 300038, 4999982, 0};
    // The record keeps the memory handle as well as the pointer, so the block has to come from
    // this allocator and not from new or malloc.
    img->tiePoints = static_cast<double *>(GlobalAllocLocked(GMEM_MOVEABLE, sizeof ties, &img->hTiePoints));
    std::memcpy(img->tiePoints, ties, sizeof ties);
    img->tiePointCount = 2;
    img->pixelScale[0] = 2.0;
    img->pixelScale[1] = 2.0;
    img->hasPixelScale = 1;
    img->hasModelTransform = 1; // not written beside tie points
    img->modelTransform[0] = 5.0;
    const std::string path = dir.File("geo.tif");
    ASSERT_EQ(WriteTiffImage(path.c_str(), img.get(), 1), 1);

    CRasterImage back;
    int orientation = 1;
    ASSERT_EQ(ReadTiffImage(path.c_str(), &back, &orientation), TIFF_READ_OK);
    ASSERT_EQ(back.tiePointCount, 2);
    EXPECT_EQ(std::vector<double>(back.tiePoints, back.tiePoints + 12), std::vector<double>(ties, ties + 12));
    EXPECT_EQ(back.hasPixelScale, 1);
    EXPECT_EQ(back.pixelScale[0], 2.0);
    EXPECT_EQ(back.hasModelTransform, 0);

    // XTIFFOpen makes the GeoTIFF tags known to libtiff, which the key reader needs to find them.
    TIFF *tif = XTIFFOpen(path.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    GTIF *gtif = GTIFNew(tif);
    ASSERT_NE(gtif, nullptr);
    unsigned short model = 0, raster = 0;
    char citation[64] = {};
    // GTIFKeyGet returns the number of values it found, 1 for these short keys; for the text key
    // below it only has to be above 0.
    EXPECT_EQ(GTIFKeyGet(gtif, GTModelTypeGeoKey, &model, 0, 1), 1);
    EXPECT_EQ(GTIFKeyGet(gtif, GTRasterTypeGeoKey, &raster, 0, 1), 1);
    EXPECT_GT(GTIFKeyGet(gtif, GTCitationGeoKey, citation, 0, sizeof citation), 0);
    EXPECT_EQ(model, 1);
    EXPECT_EQ(raster, 1);
    EXPECT_STREQ(citation, "Tovi Software GeoTIFF");
    // The key reader was created on the open TIFF handle, so it is released before that handle is
    // closed.
    GTIFFree(gtif);
    XTIFFClose(tif);

    // Without tie points the matrix is written.
    FreeRasterImage(img.get());
    // Freeing dropped the pixels and the tie points, but the size and the matrix stay in the
    // record. A new pixel block is therefore enough to save it again, and the 5.0 set earlier is
    // what must come back.
    img->Alloc();
    ASSERT_EQ(WriteTiffImage(path.c_str(), img.get(), 1), 1);
    ASSERT_EQ(ReadTiffImage(path.c_str(), &back, &orientation), TIFF_READ_OK);
    EXPECT_EQ(back.tiePointCount, 0);
    EXPECT_EQ(back.hasModelTransform, 1);
    EXPECT_EQ(back.modelTransform[0], 5.0);
}

// A save that fails at any of these points returns 0, keeps the existing file byte for byte and
// leaves nothing else in the folder.
TEST(TiffWrite, FailuresLeaveTheOldFile)
{
    TempDir dir;
    const std::string path = dir.File("old.tif");
    WriteFileBytes(path, "previous contents");
    auto img = MakeImage(8, 8);
    {
        InjectAllocFailure fail(1); // the row buffer
        EXPECT_EQ(WriteTiffImage(path.c_str(), img.get(), 1), 0);
    }
    auto wide = MakeImage(8, 8);
    // Only the field changes; the block keeps the size it was made with, so the writer must refuse
    // from the field before it reads any pixels.
    wide->bitsPerSample = 32;
    EXPECT_EQ(WriteTiffImage(path.c_str(), wide.get(), 1), 0);
    // One bit per sample is accepted with a single plane only.
    auto packedPlanes = MakeImage(30, 2, 1, 3);
    EXPECT_EQ(WriteTiffImage(path.c_str(), packedPlanes.get(), 1), 0);
    // A record without pixels must be refused too.
    CRasterImage empty;
    EXPECT_EQ(WriteTiffImage(path.c_str(), &empty, 1), 0);
    EXPECT_EQ(WriteTiffImage(dir.File("no/such/folder/x.tif").c_str(), img.get(), 1), 0);
    const std::vector<uint8_t> bytes = ReadFileByteVector(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "previous contents");
    int files = 0;
    for (const auto &e : std::filesystem::directory_iterator(dir.Path())) {
        (void)e;
        files++;
    }
    EXPECT_EQ(files, 1); // no temporary file left behind
}

// Compares the reader with sample files from outside these tests, each present both as TIFF and as
// a Netpbm image of the same picture.
TEST(TiffRead, SharedSamplesMatchTheirNetpbmTwins)
{
    struct Case {
        const char *tiff;
        const char *pnm;
    } cases[] = {
        {"libtiff/test/images/minisblack-1c-8b.tiff", "libtiff/test/images/minisblack-1c-8b.pgm"},
        {"libtiff/test/images/rgb-3c-8b.tiff", "libtiff/test/images/rgb-3c-8b.ppm"},
        {"libtiff/test/images/miniswhite-1c-1b.tiff", "libtiff/test/images/miniswhite-1c-1b.pbm"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tiff);
        // An empty path means the sample was not found. GTEST_SKIP then leaves the whole test, not
        // just this pass of the loop.
        const std::string tiff = SharedDataFile(c.tiff), pnm = SharedDataFile(c.pnm);
        if (tiff.empty() || pnm.empty())
            GTEST_SKIP() << "shared sample data are not available";
        Pnm want;
        ASSERT_TRUE(ReadPnm(pnm, &want));
        CRasterImage img;
        int orientation = 1;
        ASSERT_EQ(ReadTiffImage(tiff.c_str(), &img, &orientation), TIFF_READ_OK);
        ASSERT_EQ(img.width, want.width);
        ASSERT_EQ(img.height, want.height);
        // Type 4 data are packed bits like the record's own, so the bytes compare directly. The
        // grey and colour types store the samples of a pixel side by side, so the record's planes
        // are first put into that order.
        if (want.type == 4) {
            // P4: 1 is black, as in a kind-0 record.
            EXPECT_EQ(img.kind, RI_KIND_WHITE_IS_ZERO);
            EXPECT_EQ(std::vector<uint8_t>(img.pixels, img.pixels + want.data.size()), want.data);
        } else {
            EXPECT_EQ(Interleaved(img), want.data);
        }
    }
}
