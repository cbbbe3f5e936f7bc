/*
 * Tests conversion between PNG files and CRasterImage records in both directions. For reading,
 * sample values come from a formula, PngRows packs them into file rows, WritePng stores them and
 * ReadPngImage loads the result, which is compared with the same formula. For writing, a patterned
 * image goes through WritePngImage and ReadPng hands back the raw file rows, so in the write table
 * the reader under test plays no part in judging the writer. The remaining tests cover damaged
 * files, failed allocations and refused images, where the state left behind matters as much as the
 * result code.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ImageFixtures.h"
#include "raster/ImageFile.h"
#include "raster/PngFile.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

using namespace fixtures;

namespace {

// Samples stored per pixel in the file, alpha included. The default covers grey and palette
// images, where a pixel is a single grey level or palette index.
int Channels(int colourType)
{
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
    }
}

// The file rows of a PNG whose sample c of pixel (x, y) is value(x, y, c),
// packed as the format keeps them.
std::vector<uint8_t> PngRows(int w, int h, int depth, int channels,
                             const std::function<int(int, int, int)> &value)
{
    // Rounded up because a file row starts on a byte boundary: 13 pixels of one 4-bit sample are
    // 52 bits, so 7 bytes.
    const size_t rowBytes = (static_cast<size_t>(w) * channels * depth + 7) / 8;
    // Must start zeroed, since samples under 8 bits are ORed in and the padding bits at a row's
    // end are not written.
    std::vector<uint8_t> rows(rowBytes * h, 0);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int c = 0; c < channels; c++) {
                const int v = value(x, y, c);
                const size_t bit = (static_cast<size_t>(x) * channels + c) * depth;
                uint8_t *row = rows.data() + y * rowBytes;
                // PNG stores 16-bit samples high byte first, so the bytes are split by hand
                // instead of copied in the host's order.
                if (depth == 16) {
                    row[bit / 8] = static_cast<uint8_t>(v >> 8);
                    row[bit / 8 + 1] = static_cast<uint8_t>(v & 0xFF);
                } else if (depth == 8) {
                    row[bit / 8] = static_cast<uint8_t>(v);
                } else {
                    // The leftmost pixel takes the highest bits. With depth 2 and one channel, x =
                    // 1 gives bit 2 and a shift of 8 - 2 - 2 = 4, filling bits 5 and 4. v must
                    // already fit in depth bits, or it would spill into its neighbours.
                    row[bit / 8] |= static_cast<uint8_t>(v << (8 - depth - bit % 8));
                }
            }
    return rows;
}

// Expected sample as a function of position, so it can be recomputed when checking. The modulo
// keeps it within depth bits, as PngRows requires. At 16 bits the x * 4000 term reaches the high
// byte: without it the largest value here would be 12 * 5 + 8 * 3 + 3 * 17 = 135, and checks on
// the high byte would only compare zeros.
int Value(int x, int y, int c, int depth)
{
    const int max = (1 << depth) - 1;
    return (x * 5 + y * 3 + c * 17 + (depth == 16 ? x * 4000 : 0)) % (max + 1);
}

// The three components follow different formulas, so mixed-up channels are noticed. The casts let
// values wrap to a byte: entry 255 gets green 200 - 255 = -55, stored as 201.
std::vector<png_color> Palette(int n)
{
    std::vector<png_color> p(n);
    for (int i = 0; i < n; i++)
        p[i] = png_color{static_cast<png_byte>(i * 3), static_cast<png_byte>(200 - i), static_cast<png_byte>(i ^ 0x55)};
    return p;
}

} // namespace

// Reads 15 layouts x 2 interlace settings x 2 widths = 60 files. The table fixes the mapping: 2-
// and 4-bit samples widen to a byte without scaling, so a 2-bit 3 stays 3 and does not become 255;
// 16-bit grey keeps its depth while 16-bit colour drops to 8 bits.
TEST(PngRead, ReadTable)
{
    TempDir dir;
    struct Case {
        int colourType, depth;
        int bits, planes, kind;
    } cases[] = {
        {PNG_COLOR_TYPE_GRAY, 1, 1, 1, 1},       {PNG_COLOR_TYPE_GRAY, 2, 8, 1, 1},
        {PNG_COLOR_TYPE_GRAY, 4, 8, 1, 1},       {PNG_COLOR_TYPE_GRAY, 8, 8, 1, 1},
        {PNG_COLOR_TYPE_GRAY, 16, 16, 1, 1},     {PNG_COLOR_TYPE_GRAY_ALPHA, 8, 8, 1, 1},
        {PNG_COLOR_TYPE_GRAY_ALPHA, 16, 16, 1, 1}, {PNG_COLOR_TYPE_PALETTE, 1, 1, 1, 3},
        {PNG_COLOR_TYPE_PALETTE, 2, 8, 1, 3},    {PNG_COLOR_TYPE_PALETTE, 4, 8, 1, 3},
        {PNG_COLOR_TYPE_PALETTE, 8, 8, 1, 3},    {PNG_COLOR_TYPE_RGB, 8, 8, 3, 2},
        {PNG_COLOR_TYPE_RGB_ALPHA, 8, 8, 3, 2},  {PNG_COLOR_TYPE_RGB, 16, 8, 3, 2},
        {PNG_COLOR_TYPE_RGB_ALPHA, 16, 8, 3, 2},
    };
    // Both widths make rows of 1-, 2- and 4-bit samples end inside a byte, and 9 rows take an
    // interlaced file past the first 8 x 8 tile of the interlace pattern.
    for (const Case &c : cases)
        for (bool interlaced : {false, true})
            for (int w : {5, 13}) {
                SCOPED_TRACE("colour type " + std::to_string(c.colourType) + " depth " + std::to_string(c.depth) +
                             (interlaced ? " interlaced" : "") + " width " + std::to_string(w));
                const int h = 9, channels = Channels(c.colourType);
                PngSpec s;
                s.width = w;
                s.height = h;
                s.depth = c.depth;
                s.colourType = c.colourType;
                s.interlaced = interlaced;
                // Exactly 2^depth entries, so whatever Value returns is a valid index.
                if (c.colourType == PNG_COLOR_TYPE_PALETTE)
                    s.palette = Palette(1 << c.depth);
                auto value = [&](int x, int y, int ch) { return Value(x, y, ch, c.depth); };
                const std::string path = dir.File("t.png");
                ASSERT_TRUE(WritePng(path, s, PngRows(w, h, c.depth, channels, value)));

                CRasterImage img;
                ASSERT_EQ(ReadPngImage(path.c_str(), &img), PNG_READ_OK);
                EXPECT_EQ(img.bitsPerSample, c.bits);
                EXPECT_EQ(img.planes, c.planes);
                EXPECT_EQ(img.kind, c.kind);
                ASSERT_EQ(img.width, w);
                ASSERT_EQ(img.height, h);
                // Only c.planes samples are compared, so for types with alpha the loop stops
                // before the alpha sample, which gets no plane.
                for (int y = 0; y < h; y++)
                    for (int x = 0; x < w; x++)
                        for (int p = 0; p < c.planes; p++) {
                            int want = value(x, y, p);
                            int got;
                            if (c.bits == 1) {
                                got = img.GetPixel1(x, y);
                            } else if (c.bits == 16) {
                                uint16_t v;
                                // In memory the sample is in the host's byte order and rows are
                                // not padded. pixels points to bytes, so the value is copied out
                                // instead of read through a cast pointer.
                                std::memcpy(&v, img.pixels + 2 * (static_cast<size_t>(y) * w + x), 2);
                                got = v;
                            } else {
                                got = img.GetPlanePixel8(x, y, p);
                                // For x = 12, y = 0, p = 0 the file holds 48060 = 0xBBBC, and the
                                // record must hold 0xBB.
                                if (c.depth == 16)
                                    want >>= 8; // colour reduced to 8 bits a sample
                            }
                            ASSERT_EQ(got, want) << "x " << x << " y " << y << " plane " << p;
                        }
                if (c.colourType == PNG_COLOR_TYPE_PALETTE) {
                    ASSERT_NE(img.red, nullptr);
                    const int n = 1 << c.depth;
                    EXPECT_EQ(img.green[n - 1], static_cast<png_byte>(200 - (n - 1)));
                    EXPECT_EQ(img.blue[1], 1 ^ 0x55);
                } else {
                    EXPECT_EQ(img.red, nullptr);
                }
            }
}

// Palette's formulas would give green[3] = 197 and blue[255] = 170, so the zeros expected here
// show that entries beyond the file's three are cleared.
TEST(PngRead, ShortPaletteLeavesTheRestBlack)
{
    TempDir dir;
    PngSpec s;
    s.width = 4;
    s.height = 1;
    s.colourType = PNG_COLOR_TYPE_PALETTE;
    s.palette = Palette(3);
    ASSERT_TRUE(WritePng(dir.File("p.png"), s, {0, 1, 2, 2}));
    CRasterImage img;
    ASSERT_EQ(ReadPngImage(dir.File("p.png").c_str(), &img), PNG_READ_OK);
    EXPECT_EQ(img.red[2], 6);
    EXPECT_EQ(img.green[3], 0);
    EXPECT_EQ(img.blue[255], 0);
}

TEST(PngRead, BrokenFilesAndMemory)
{
    TempDir dir;
    PngSpec s;
    s.width = 64;
    s.height = 64;
    s.colourType = PNG_COLOR_TYPE_PALETTE;
    s.palette = Palette(256);
    std::vector<uint8_t> rows(64 * 64);
    // 7919 leaves 138 modulo 251, so the indices jump about within 0 to 250 and stay inside the
    // 256-entry palette.
    for (size_t i = 0; i < rows.size(); i++)
        rows[i] = static_cast<uint8_t>(i * 7919 % 251);
    const std::string good = dir.File("good.png");
    ASSERT_TRUE(WritePng(good, s, rows));
    const std::vector<uint8_t> bytes = ReadFileByteVector(good);

    // Cut inside the image data; a bad header checksum; a missing file.
    WriteFileBytes(dir.File("cut.png"), std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2));
    std::vector<uint8_t> crc = bytes;
    // First byte of the header chunk's checksum: 8 signature bytes + 4 length + 4 type + 13 data =
    // 29.
    crc[29] ^= 0xFF;
    WriteFileBytes(dir.File("crc.png"), crc);
    for (const char *name : {"cut.png", "crc.png", "missing.png"}) {
        SCOPED_TRACE(name);
        // The record starts with pixels, so null afterwards proves that a failed read drops the
        // old contents.
        auto img = MakeImage(4, 4);
        EXPECT_EQ(ReadPngImage(dir.File(name).c_str(), img.get()), PNG_READ_FAILED);
        EXPECT_EQ(img->pixels, nullptr);
        EXPECT_EQ(img->hPalette, nullptr);
    }
    {
        CRasterImage img;
        InjectAllocFailure fail(1); // the palette comes first
        EXPECT_EQ(ReadPngImage(good.c_str(), &img), PNG_READ_NO_PALETTE_MEMORY);
        EXPECT_EQ(img.hPalette, nullptr);
    }
    {
        CRasterImage img;
        // The palette already exists when this allocation fails, so a null hPalette shows that it
        // was released again.
        InjectAllocFailure fail(2); // then the pixels
        EXPECT_EQ(ReadPngImage(good.c_str(), &img), PNG_READ_FAILED);
        EXPECT_EQ(img.hPalette, nullptr);
    }
}

TEST(PngWrite, WriteTable)
{
    TempDir dir;
    struct Case {
        const char *name;
        int bits, planes, kind;
        bool palette;
        int colourType, depth;
        // Set where 0 means white in the record. Grey in PNG has 0 as black, so the file must hold
        // the complement.
        bool inverted;
    } cases[] = {
        {"RGB", 8, 3, 2, false, PNG_COLOR_TYPE_RGB, 8, false},
        {"palette", 8, 1, 3, true, PNG_COLOR_TYPE_PALETTE, 8, false},
        {"grey", 8, 1, 1, false, PNG_COLOR_TYPE_GRAY, 8, false},
        {"grey 0 is white", 8, 1, 0, false, PNG_COLOR_TYPE_GRAY, 8, true},
        {"bilevel", 1, 1, 1, false, PNG_COLOR_TYPE_GRAY, 1, false},
        {"bilevel 0 is white", 1, 1, 0, false, PNG_COLOR_TYPE_GRAY, 1, true},
        {"16-bit grey", 16, 1, 1, false, PNG_COLOR_TYPE_GRAY, 16, false},
        {"16-bit grey 0 is white", 16, 1, 0, false, PNG_COLOR_TYPE_GRAY, 16, true},
        {"classified", 8, 1, 5, true, PNG_COLOR_TYPE_GRAY, 8, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int w = 11, h = 4;
        auto img = MakeImage(w, h, c.bits, c.planes, c.kind);
        for (int64_t i = 0; i < img->GetBlockBytes(); i++)
            img->pixels[i] = static_cast<unsigned char>(i * 37 + 1);
        if (c.palette) {
            AddPalette(*img);
            // A reversed grey ramp. The "classified" case must store its samples unchanged as
            // grey; sending them through this palette would turn 1 into 254 and fail.
            for (int i = 0; i < 256; i++)
                img->red[i] = img->green[i] = img->blue[i] = static_cast<unsigned char>(255 - i);
        }
        const std::string path = dir.File("w.png");
        ASSERT_EQ(WritePngImage(path.c_str(), img.get()), 1);
        PngContent f;
        ASSERT_TRUE(ReadPng(path, &f));
        EXPECT_EQ(f.colourType, c.colourType);
        EXPECT_EQ(f.depth, c.depth);
        EXPECT_EQ(f.paletteCount, c.colourType == PNG_COLOR_TYPE_PALETTE ? 256 : 0);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                for (int p = 0; p < c.planes; p++) {
                    const uint8_t *row = f.rows.data() + y * f.rowBytes;
                    int got, want;
                    if (c.bits == 1) {
                        // Bit 7 is the leftmost pixel: x = 10 is bit 5 of byte 1.
                        got = (row[x / 8] >> (7 - x % 8)) & 1;
                        want = img->GetPixel1(x, y) ^ (c.inverted ? 1 : 0);
                    } else if (c.bits == 16) {
                        got = row[2 * x] << 8 | row[2 * x + 1];
                        uint16_t v;
                        std::memcpy(&v, img->pixels + 2 * (y * w + x), 2);
                        want = c.inverted ? 0xFFFF - v : v;
                    } else {
                        got = row[x * c.planes + p];
                        want = img->GetPlanePixel8(x, y, p);
                        if (c.inverted)
                            want = 255 - want;
                    }
                    ASSERT_EQ(got, want) << "x " << x << " y " << y << " plane " << p;
                }
    }
}

// The set pixel is inverted to 0 in the file and its clear neighbour to 1; reading then yields the
// opposite kind, so the bits differ but the picture does not.
TEST(PngWrite, BilevelOfKindZeroLooksTheSameAfterReading)
{
    TempDir dir;
    auto img = MakeImage(10, 3, 1, 1, RI_KIND_WHITE_IS_ZERO);
    img->SetPixel1(4, 1, 1); // one black pixel
    ASSERT_EQ(WritePngImage(dir.File("b.png").c_str(), img.get()), 1);
    CRasterImage back;
    ASSERT_EQ(ReadPngImage(dir.File("b.png").c_str(), &back), PNG_READ_OK);
    EXPECT_EQ(back.kind, RI_KIND_BLACK_IS_ZERO);
    EXPECT_EQ(back.GetPixel1(4, 1), 0); // still black
    EXPECT_EQ(back.GetPixel1(3, 1), 1);
}

// The first two calls aim at the existing file with images that cannot be written, and its text
// must survive. The third names a folder that does not exist.
TEST(PngWrite, RefusalsAndFailuresKeepTheOldFile)
{
    TempDir dir;
    const std::string path = dir.File("old.png");
    WriteFileBytes(path, "previous");
    auto wide16 = MakeImage(4, 4, 16, 3, RI_KIND_RGB);
    EXPECT_EQ(WritePngImage(path.c_str(), wide16.get()), 0);
    CRasterImage empty;
    EXPECT_EQ(WritePngImage(path.c_str(), &empty), 0);
    auto img = MakeImage(4, 4);
    EXPECT_EQ(WritePngImage(dir.File("none/x.png").c_str(), img.get()), 0);
    const std::vector<uint8_t> bytes = ReadFileByteVector(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "previous");
}
