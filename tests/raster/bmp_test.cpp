/*
 * Builds bitmap files byte by byte and checks the record or the error code that ReadBmpImage
 * returns for them. PackRows turns rows of values into stored pixel data, a BmpSpec holds these
 * with the header fields, and MakeBmp joins them into a file image. The fixture's Read puts that
 * on disk and decodes it into img, which the test then inspects and the next read uses again.
 * Expected values come from the same patterns the files are built from, so no second decoder is
 * needed; the last test reads a shared suite where there is one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "raster/BmpFile.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Stores the low byte first. The buffer must already reach past at + 1, since nothing grows here.
void Put16(Bytes &b, size_t at, uint32_t v)
{
    b[at] = v & 0xFF;
    b[at + 1] = (v >> 8) & 0xFF;
}

// Low byte first again, four bytes in place. A height of -5 arrives as 0xFFFFFFFB and is stored as
// FB FF FF FF.
void Put32(Bytes &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = (v >> (8 * i)) & 0xFF;
}

// A bitmap file as a writer lays it out. Colours are 0xRRGGBB.
struct BmpSpec {
    int32_t width = 0;
    int32_t height = 0;
    int bits = 8;
    uint32_t compression = 0;
    std::vector<uint32_t> table;
    int64_t coloursUsed = -1; // -1: the table's size
    // Must be at least 36, because MakeBmp writes fields up to byte 49 of a buffer that starts
    // with 14 + headerSize bytes. Tests that need a smaller value patch the finished file.
    uint32_t headerSize = 40;
    Bytes data;                // pixel data as stored
    bool zeroDataOffset = false;
};

// Lays out the file header, information header, colour table and pixel data in that order. The two
// fields that depend on lengths, the data offset and the file size, are filled in once the parts
// before them are in place.
Bytes MakeBmp(const BmpSpec &s)
{
    Bytes b(14 + s.headerSize, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 14, s.headerSize);
    Put32(b, 18, static_cast<uint32_t>(s.width));
    Put32(b, 22, static_cast<uint32_t>(s.height));
    Put16(b, 26, 1);
    Put16(b, 28, static_cast<uint32_t>(s.bits));
    Put32(b, 30, s.compression);
    // Uncompressed data may leave their size as 0, since it follows from the width, height and
    // depth; run-length data cannot be measured that way.
    Put32(b, 34, s.compression ? static_cast<uint32_t>(s.data.size()) : 0);
    Put32(b, 46, static_cast<uint32_t>(s.coloursUsed < 0 ? s.table.size() : s.coloursUsed));
    // A table entry is stored as blue, green, red and a zero byte, so 0xFF0000 becomes 00 00 FF
    // 00.
    for (uint32_t c : s.table) {
        b.push_back(c & 0xFF);
        b.push_back((c >> 8) & 0xFF);
        b.push_back((c >> 16) & 0xFF);
        b.push_back(0);
    }
    // At this point the buffer ends with the table, so its size is where the pixels begin: 14 + 40
    // + 4 * 256 = 1078 for a full 8-bit table.
    Put32(b, 10, s.zeroDataOffset ? 0 : static_cast<uint32_t>(b.size()));
    b.insert(b.end(), s.data.begin(), s.data.end());
    Put32(b, 2, static_cast<uint32_t>(b.size()));
    return b;
}

// Stored rows from values given top row first: packed at the bit depth,
// padded to 4 bytes, bottom row first unless topDown. 24-bit values are
// 0xRRGGBB.
Bytes PackRows(int bits, int width, const std::vector<std::vector<uint32_t>> &rows, bool topDown = false)
{
    // Rounds the row up to whole 32-bit words. Five 24-bit pixels are 120 bits, (120 + 31) / 32 =
    // 4 words, so 16 bytes.
    const size_t stride = (static_cast<size_t>(bits) * width + 31) / 32 * 4;
    Bytes out;
    for (size_t i = 0; i < rows.size(); i++) {
        const auto &row = rows[topDown ? i : rows.size() - 1 - i];
        Bytes r(stride, 0);
        for (int x = 0; x < width; x++) {
            const uint32_t v = row[x];
            switch (bits) {
            // The leftmost pixel takes the highest bit: x = 9 goes to byte 1, shifted by 6. At 4
            // bits the even x takes the high half of the byte in the same way.
            case 1: r[x / 8] |= (v & 1) << (7 - x % 8); break;
            case 4: r[x / 2] |= (v & 15) << (x % 2 ? 0 : 4); break;
            case 8: r[x] = v & 0xFF; break;
            case 24:
                // Blue comes first in the file, the reverse of the order in 0xRRGGBB.
                r[3 * x] = v & 0xFF;
                r[3 * x + 1] = (v >> 8) & 0xFF;
                r[3 * x + 2] = (v >> 16) & 0xFF;
                break;
            }
        }
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}

// Gives values that change from one pixel to the next along a row and down a column, unless modulo
// divides 7 or 3, so that a shifted or flipped row shows up. With modulo 16 the top row runs 1, 8,
// 15, 6.
std::vector<std::vector<uint32_t>> IndexPattern(int width, int height, uint32_t modulo)
{
    std::vector<std::vector<uint32_t>> rows(height, std::vector<uint32_t>(width));
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            rows[y][x] = (x * 7 + y * 3 + 1) % modulo;
    return rows;
}

// Entry i is the grey i itself, not a ramp stretched to 255: entry 3 is 0x030303 even when n is
// 16. A pixel's index is then also its grey level, which lets the reader treat the image as grey.
std::vector<uint32_t> GreyRamp(int n)
{
    std::vector<uint32_t> t;
    for (int i = 0; i < n; i++)
        t.push_back(static_cast<uint32_t>(i * 0x010101));
    return t;
}

// Keeps one record for the whole test, so a second read also shows whether the image before it is
// properly replaced or cleared.
class BmpTest : public ::testing::Test {
protected:
    int Read(const Bytes &bytes)
    {
        // The same name serves each read; opening with "wb" cuts the old file to nothing, so a
        // shorter file keeps no tail of a longer one.
        const std::string path = dir.File("t.bmp");
        FILE *fp = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), fp);
        std::fclose(fp);
        return ReadBmpImage(path.c_str(), &img);
    }

    TempDir dir;
    CRasterImage img;
};

// The record's colour of a pixel, as 0xRRGGBB, by its kind.
uint32_t ColourAt(const CRasterImage &img, int x, int y)
{
    // A 1-bit image is judged by its kind alone: with white-is-zero a set bit is black, otherwise
    // a clear bit is.
    if (img.bitsPerSample == 1) {
        const bool set = img.GetPixel1(x, y) != 0;
        const bool black = img.kind == RI_KIND_WHITE_IS_ZERO ? set : !set;
        return black ? 0 : 0xFFFFFF;
    }
    if (img.planes == 3)
        return static_cast<uint32_t>(img.GetPixel(x, y));
    const int v = img.GetPixel8(x, y);
    if (img.kind == RI_KIND_PALETTE)
        return (img.red[v] << 16) | (img.green[v] << 8) | img.blue[v];
    // White-is-zero grey runs backwards, so a sample of 10 stands for 245.
    const int g = img.kind == RI_KIND_WHITE_IS_ZERO ? 255 - v : v;
    return static_cast<uint32_t>(g * 0x010101);
}

// White-is-zero needs a first entry brighter than the second. A tie, whether in the whole colour
// or in green alone, gives black-is-zero.
TEST_F(BmpTest, MonochromeKindFollowsWhichColourIsBrighter)
{
    struct Case {
        uint32_t c0, c1;
        int kind;
    } cases[] = {{0xFFFFFF, 0x000000, RI_KIND_WHITE_IS_ZERO},
                 {0x000000, 0xFFFFFF, RI_KIND_BLACK_IS_ZERO},
                 {0xFFFFFF, 0xFFFFFF, RI_KIND_BLACK_IS_ZERO},
                 {0xFFFFFF, 0x00FF00, RI_KIND_BLACK_IS_ZERO}}; // not brighter in green
    const auto rows = IndexPattern(9, 3, 2);
    for (const Case &c : cases) {
        BmpSpec s;
        s.width = 9;
        s.height = 3;
        s.bits = 1;
        s.table = {c.c0, c.c1};
        s.data = PackRows(1, 9, rows);
        ASSERT_EQ(Read(MakeBmp(s)), BMP_READ_OK);
        EXPECT_EQ(img.kind, c.kind) << std::hex << c.c0 << " " << c.c1;
        EXPECT_EQ(img.bitsPerSample, 1);
        EXPECT_EQ(img.planes, 1);
        EXPECT_EQ(img.hPalette, nullptr);
        // The bits must come through as stored; the kind alone carries the meaning of 0 and 1, so
        // nothing is inverted.
        for (int y = 0; y < 3; y++) {
            for (int x = 0; x < 9; x++)
                EXPECT_EQ(img.GetPixel1(x, y), static_cast<int>(rows[y][x])) << x << "," << y;
            // Nine pixels take two bytes a row in the record, against four in the file. The second
            // byte holds only pixel 8, in its top bit, so the other seven must be 0.
            EXPECT_EQ(img.pixels[y * 2 + 1] & 0x7F, 0) << "bits after the row's last pixel";
        }
    }
}

TEST_F(BmpTest, ColoursUsedZeroMeansAFullTable)
{
    // A 1-bit file with colours used 0 still has its two entries.
    BmpSpec s;
    s.width = 8;
    s.height = 1;
    s.bits = 1;
    s.table = {0xFFFFFF, 0x000000};
    // The table is still written in full; only the count in the header says 0, and the reader has
    // to derive the size from the depth.
    s.coloursUsed = 0;
    s.data = PackRows(1, 8, {{1, 0, 1, 0, 1, 0, 1, 0}});
    ASSERT_EQ(Read(MakeBmp(s)), BMP_READ_OK);
    EXPECT_EQ(img.kind, RI_KIND_WHITE_IS_ZERO);

    // An 8-bit file with colours used 0 and a grey ramp is a grey image.
    s = BmpSpec();
    s.width = 3;
    s.height = 2;
    s.table = GreyRamp(256);
    s.coloursUsed = 0;
    const auto rows = IndexPattern(3, 2, 256);
    s.data = PackRows(8, 3, rows);
    ASSERT_EQ(Read(MakeBmp(s)), BMP_READ_OK);
    EXPECT_EQ(img.kind, RI_KIND_BLACK_IS_ZERO);
    // The pattern gives 2 * 7 + 1 * 3 + 1 = 18 here, and with the grey ramp this is the grey level
    // too.
    EXPECT_EQ(img.GetPixel8(2, 1), static_cast<int>(rows[1][2]));
}

TEST_F(BmpTest, PaletteTablesKeepTheirColoursAndFillTheRestWithWhite)
{
    std::vector<uint32_t> table;
    // Entry 3 works out as red 3 * 16 = 48, green 255 - 3 = 252 and blue 7, the values checked
    // below. The channels differ, so the table cannot pass for grey.
    for (int i = 0; i < 16; i++)
        table.push_back(static_cast<uint32_t>((i * 16) << 16 | (255 - i) << 8 | 7));
    const auto rows = IndexPattern(5, 4, 16);
    BmpSpec s;
    s.width = 5;
    s.height = 4;
    s.table = table;
    s.data = PackRows(8, 5, rows);
    ASSERT_EQ(Read(MakeBmp(s)), BMP_READ_OK);
    EXPECT_EQ(img.kind, RI_KIND_PALETTE);
    EXPECT_EQ(img.colourCount, 16);
    ASSERT_NE(img.red, nullptr);
    EXPECT_EQ(img.red[3], 48);
    EXPECT_EQ(img.green[3], 252);
    EXPECT_EQ(img.blue[3], 7);
    // An 8-bit sample can name any of 256 entries, so those beyond the 16 in the file need a
    // defined colour as well.
    for (int i = 16; i < 256; i++)
        ASSERT_TRUE(img.red[i] == 255 && img.green[i] == 255 && img.blue[i] == 255) << i;
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 5; x++)
            EXPECT_EQ(img.GetPixel8(x, y), static_cast<int>(rows[y][x]));
}

TEST_F(BmpTest, FourBitRowsUnpackToOneValueEach)
{
    // Seven pixels fill three and a half bytes, so the last pixel sits alone in the high half of
    // its byte. Indexes run up to 15, beyond the three-colour table of the second case, and must
    // still come through unchanged.
    const auto rows = IndexPattern(7, 3, 16);
    struct Case {
        std::vector<uint32_t> table;
        int kind;
    } cases[] = {{GreyRamp(16), RI_KIND_BLACK_IS_ZERO}, {{0xFF0000, 0x00FF00, 0x0000FF}, RI_KIND_PALETTE}};
    for (const Case &c : cases) {
        BmpSpec s;
        s.width = 7;
        s.height = 3;
        s.bits = 4;
        s.table = c.table;
        s.data = PackRows(4, 7, rows);
        ASSERT_EQ(Read(MakeBmp(s)), BMP_READ_OK);
        EXPECT_EQ(img.width, 7);
        EXPECT_EQ(img.bitsPerSample, 8);
        EXPECT_EQ(img.kind, c.kind);
        for (int y = 0; y < 3; y++)
            for (int x = 0; x < 7; x++)
                EXPECT_EQ(img.GetPixel8(x, y), static_cast<int>(rows[y][x])) << x << "," << y;
    }
    // The record still holds the second case, whose entry 2 is 0x0000FF.
    EXPECT_EQ(img.blue[2], 255);
    EXPECT_EQ(img.red[2], 0);
}

TEST_F(BmpTest, TwentyFourBitPixelsGoToRedGreenBluePlanes)
{
    // Width 5: 15 bytes of pixels and one byte of padding a row.
    std::vector<std::vector<uint32_t>> rows(2, std::vector<uint32_t>(5));
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 5; x++)
            rows[y][x] = static_cast<uint32_t>((x * 40) << 16 | (y * 100 + 3) << 8 | (200 - x));
    BmpSpec s;
    s.width = 5;
    s.height = 2;
    s.bits = 24;
    // Stored bottom row first with blue leading, while the comparison below is in 0xRRGGBB from
    // the top row, so a mix-up of channels or of rows would show.
    s.data = PackRows(24, 5, rows);
    ASSERT_EQ(s.data.size(), 32u);
    // Bytes 15 and 31 are the padding of the two rows. Filling them with a value other than 0
    // exposes a reader that steps by 15 bytes instead of 16.
    for (size_t i = 15; i < s.data.size(); i += 16)
        s.data[i] = 0xEE; // padding is not a pixel
    ASSERT_EQ(Read(MakeBmp(s)), BMP_READ_OK);
    EXPECT_EQ(img.planes, 3);
    EXPECT_EQ(img.kind, RI_KIND_RGB);
    EXPECT_EQ(img.hPalette, nullptr);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 5; x++)
            EXPECT_EQ(static_cast<uint32_t>(img.GetPixel(x, y)), rows[y][x]) << x << "," << y;
}

TEST_F(BmpTest, NegativeHeightStoresRowsFromTheTop)
{
    const auto rows = IndexPattern(6, 5, 200);
    BmpSpec s;
    s.width = 6;
    // The sign only says how rows are stored, so it has to match the topDown argument of PackRows
    // below; the record reports the plain height 5. Row y begins with 3 * y + 1, which gives away
    // a flipped picture.
    s.height = -5;
    s.table = GreyRamp(256);
    s.data = PackRows(8, 6, rows, true);
    ASSERT_EQ(Read(MakeBmp(s)), BMP_READ_OK);
    EXPECT_EQ(img.height, 5);
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 6; x++)
            EXPECT_EQ(img.GetPixel8(x, y), static_cast<int>(rows[y][x]));
}

TEST_F(BmpTest, ZeroDataOffsetMeansDataRightAfterTheTable)
{
    const auto rows = IndexPattern(4, 2, 2);
    BmpSpec s;
    s.width = 4;
    s.height = 2;
    s.table = GreyRamp(2);
    s.coloursUsed = 2;
    // With two entries the pixels begin at 14 + 40 + 8 = 62. Taking the stored offset 0 literally
    // would read the file header as pixels.
    s.zeroDataOffset = true;
    s.data = PackRows(8, 4, rows);
    ASSERT_EQ(Read(MakeBmp(s)), BMP_READ_OK);
    EXPECT_EQ(img.GetPixel8(1, 0), static_cast<int>(rows[0][1]));
    EXPECT_EQ(img.GetPixel8(3, 1), static_cast<int>(rows[1][3]));
}

// Run-length data of a 6 x 4 image; rows listed bottom row first.
struct RleCase {
    const char *name;
    Bytes data;
    std::vector<std::vector<int>> bottomUp;
};

TEST_F(BmpTest, RunLengthDataFollowTheEscapesAndStayInsideTheirRow)
{
    // The data are pairs: a count and a value, or a 0 that starts an escape. In the delta case 2,
    // 1 paints x 0 and 1; 0, 2, 1, 2 moves one right and two up, to x = 3 in the third row from
    // the bottom; 1, 3 paints one pixel there. A cut absolute run must still consume its dropped
    // bytes: of eight values six are kept, and the next row starts with the 9 that follows.
    const RleCase cases[] = {
        {"runs and end of line adding up to the width",
         {3, 1, 3, 2, 0, 0, 6, 9, 0, 0, 2, 4, 4, 5, 0, 0, 1, 7, 5, 8, 0, 1},
         {{1, 1, 1, 2, 2, 2}, {9, 9, 9, 9, 9, 9}, {4, 4, 5, 5, 5, 5}, {7, 8, 8, 8, 8, 8}}},
        {"absolute run of odd length with its pad byte",
         {0, 3, 10, 11, 12, 0, 3, 13, 0, 0, 0, 1},
         {{10, 11, 12, 13, 13, 13}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}}},
        {"delta moves right and up",
         {2, 1, 0, 2, 1, 2, 1, 3, 0, 1},
         {{1, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 3, 0, 0}, {0, 0, 0, 0, 0, 0}}},
        {"a run longer than the row is cut at its end",
         {9, 4, 0, 0, 2, 6, 0, 0, 0, 1},
         {{4, 4, 4, 4, 4, 4}, {6, 6, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}}},
        {"an absolute run longer than the row is cut too",
         {0, 8, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 1, 9, 0, 1},
         {{1, 2, 3, 4, 5, 6}, {9, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}}},
        {"data ending without end of bitmap leave the rest 0",
         {6, 5, 0, 0, 2},
         {{5, 5, 5, 5, 5, 5}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}}},
        {"rows beyond the top and moves beyond the edge are ignored",
         {0, 2, 200, 200, 6, 1, 0, 0, 6, 2, 0, 0, 6, 3, 0, 0, 6, 4, 0, 0, 6, 5, 0, 1},
         {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}}},
    };
    for (const RleCase &c : cases) {
        BmpSpec s;
        s.width = 6;
        s.height = 4;
        s.compression = 1;
        // Two colours that are not greys make the record a palette image, so GetPixel8 returns the
        // indexes themselves. Indexes such as 13 lie beyond this table and have to survive as
        // well.
        s.table = {0xFF0000, 0x00FF00};
        s.data = c.data;
        ASSERT_EQ(Read(MakeBmp(s)), BMP_READ_OK) << c.name;
        EXPECT_EQ(img.kind, RI_KIND_PALETTE);
        // Row r counts from the bottom, as the cases are written, so r = 0 is image row 3.
        for (int r = 0; r < 4; r++)
            for (int x = 0; x < 6; x++)
                EXPECT_EQ(img.GetPixel8(x, 3 - r), c.bottomUp[r][x]) << c.name << ": row " << r << " x " << x;
    }
}

TEST_F(BmpTest, UnsupportedOrImpossibleHeadersAreRefused)
{
    // A plain 8-bit image of two 4-byte rows without padding. The cases start from it and alter
    // the header fields or the length they are about.
    auto base = [] {
        BmpSpec s;
        s.width = 4;
        s.height = 2;
        s.table = GreyRamp(256);
        s.data = Bytes(8, 1);
        return s;
    };
    struct Case {
        const char *name;
        Bytes file;
    };
    std::vector<Case> cases;
    {
        // The spec is changed step by step, so a later case keeps what an earlier one set, here
        // the emptied table.
        BmpSpec s = base();
        s.bits = 16;
        s.table.clear();
        cases.push_back({"16 bits", MakeBmp(s)});
        s.bits = 32;
        cases.push_back({"32 bits", MakeBmp(s)});
        s.bits = 2;
        cases.push_back({"2 bits", MakeBmp(s)});
    }
    {
        BmpSpec s = base();
        s.compression = 2;
        cases.push_back({"8 bits with compression 2", MakeBmp(s)});
        s.compression = 3;
        cases.push_back({"8 bits with bit fields", MakeBmp(s)});
        // Compression 2 does belong to 4-bit files in the format, yet this reader does not take
        // it, so the answer is still a format error.
        s.bits = 4;
        s.compression = 2;
        s.table = GreyRamp(16);
        cases.push_back({"4-bit run-length", MakeBmp(s)});
        s.bits = 24;
        s.compression = 1;
        s.table.clear();
        cases.push_back({"24 bits with run-length", MakeBmp(s)});
    }
    {
        BmpSpec s = base();
        s.compression = 1;
        s.height = -2;
        cases.push_back({"top-down run-length", MakeBmp(s)});
    }
    for (int32_t w : {0, -4}) {
        BmpSpec s = base();
        s.width = w;
        cases.push_back({"width 0 or less", MakeBmp(s)});
    }
    {
        BmpSpec s = base();
        s.height = 0;
        cases.push_back({"height 0", MakeBmp(s)});
        // -2^31 has no positive counterpart in 32 bits, so it cannot be turned into a row count by
        // changing its sign.
        s.height = INT32_MIN;
        cases.push_back({"height -2^31", MakeBmp(s)});
        s = base();
        s.width = 0x7FFFFFFF;
        s.height = 0x7FFFFFFF;
        cases.push_back({"larger than a record can hold", MakeBmp(s)});
    }
    {
        Bytes b = MakeBmp(base());
        // Only the size field of a finished file is patched. Asking MakeBmp for a 12-byte header
        // would leave too little room for the fields it writes.
        Put32(b, 14, 12);
        cases.push_back({"core header", b});
        Put32(b, 14, 24);
        cases.push_back({"header shorter than 40 bytes", b});
        // 14 + 0x7FFFFFF0 = 0x7FFFFFFE just fits a signed 32-bit number, but adding the 1024 bytes
        // of the table passes the limit.
        Put32(b, 14, 0x7FFFFFF0);
        cases.push_back({"colour table beyond the end of the file", b});
        b = MakeBmp(base());
        b[1] = 'A';
        cases.push_back({"wrong signature", b});
        b = MakeBmp(base());
        // Shorter than the 14-byte file header, though the signature is right. The cut to 30 bytes
        // then leaves 16 of the 40 bytes of the information header, and the cut to 154 leaves 25
        // of the 256 table entries.
        b.resize(10);
        cases.push_back({"10 bytes beginning with BM", b});
        b = MakeBmp(base());
        b.resize(30);
        cases.push_back({"short information header", b});
        b = MakeBmp(base());
        b.resize(54 + 100);
        cases.push_back({"short colour table", b});
    }
    // Damage in the headers or the table is a format error; the read error is for files that
    // cannot be opened or lack pixel data.
    for (const Case &c : cases) {
        EXPECT_EQ(Read(c.file), BMP_ERROR_FORMAT) << c.name;
        EXPECT_EQ(img.pixels, nullptr) << c.name;
        EXPECT_EQ(img.hPalette, nullptr) << c.name;
    }
}

TEST_F(BmpTest, AFailedReadLeavesAnEmptyRecord)
{
    // The record holds an earlier image with a palette and tie points.
    BmpSpec s;
    s.width = 4;
    s.height = 3;
    s.table = {0xFF0000, 0x00FF00};
    s.data = PackRows(8, 4, IndexPattern(4, 3, 2));
    ASSERT_EQ(Read(MakeBmp(s)), BMP_READ_OK);
    // Sets fields that the bitmap itself does not supply, so the checks below show that a failed
    // read clears the whole record and not only the image parts.
    img.tiePointCount = 1;
    img.tiePoints = static_cast<double *>(GlobalAllocLocked(GHND, 48, &img.hTiePoints));
    img.xResolution = 300;

    Bytes cut = MakeBmp(s);
    // Of the 12 pixel bytes 7 remain: the bottom row and three bytes of the next. Headers and
    // table are complete, hence a read error and not a format error.
    cut.resize(cut.size() - 5); // the top rows are stored last
    EXPECT_EQ(Read(cut), BMP_ERROR_READ);
    // A newly made record supplies the default values, so the test need not spell them out.
    CRasterImage fresh;
    EXPECT_EQ(img.pixels, nullptr);
    EXPECT_EQ(img.hPixels, nullptr);
    EXPECT_EQ(img.hPalette, nullptr);
    EXPECT_EQ(img.red, nullptr);
    EXPECT_EQ(img.hTiePoints, nullptr);
    EXPECT_EQ(img.tiePointCount, 0);
    EXPECT_EQ(img.width, fresh.width);
    EXPECT_EQ(img.kind, fresh.kind);
    EXPECT_EQ(img.colourCount, 0);
    EXPECT_EQ(img.xResolution, 0.0f);

    // Only the padding of the last row stored may be missing.
    s.width = 3;
    // Three pixels and one padding byte make a row, so the file's last byte is padding. Dropping
    // it is harmless; dropping one more loses the top row's last pixel.
    s.data = PackRows(8, 3, IndexPattern(3, 3, 2));
    cut = MakeBmp(s);
    cut.resize(cut.size() - 1);
    EXPECT_EQ(Read(cut), BMP_READ_OK);
    cut.resize(cut.size() - 1);
    EXPECT_EQ(Read(cut), BMP_ERROR_READ);

    EXPECT_EQ(ReadBmpImage(dir.File("missing.bmp").c_str(), &img), BMP_ERROR_READ);
    EXPECT_EQ(img.pixels, nullptr);
}

TEST_F(BmpTest, OutOfMemoryGivesMinusTwoAndAnEmptyRecord)
{
    BmpSpec s;
    s.width = 4;
    s.height = 3;
    s.table = {0xFF0000, 0x00FF00};
    s.data = PackRows(8, 4, IndexPattern(4, 3, 2));
    const Bytes file = MakeBmp(s);
    for (long n = 1; n <= 2; n++) { // the palette, then the pixels
        // On the second pass the palette already exists when the pixels fail, so the reader has to
        // release it again. The guard lasts for one pass only, and the read after the loop
        // succeeds.
        InjectAllocFailure fail(n);
        EXPECT_EQ(Read(file), BMP_ERROR_MEMORY) << n;
        EXPECT_EQ(img.pixels, nullptr);
        EXPECT_EQ(img.hPalette, nullptr);
    }
    EXPECT_EQ(Read(file), BMP_READ_OK);
}

// Files of the BMP suite: the same picture stored in several ways reads to
// the same colours; broken and questionable files never crash and leave
// either an image or an empty record.
TEST_F(BmpTest, SuiteFilesOfOnePictureAgree)
{
    const std::string suite = SharedDataFile("pillow/Tests/images/bmp");
    if (suite.empty())
        GTEST_SKIP() << "../shared/data/pillow is absent";
    // Reads one file, checks the result code and returns its colours from the top row down, or
    // nothing when a failure is expected. The record stays in img, so checks right after a call
    // refer to that file.
    auto colours = [&](const std::string &name, int expect) {
        std::vector<uint32_t> out;
        const std::string path = suite + "/" + name;
        EXPECT_EQ(ReadBmpImage(path.c_str(), &img), expect) << name;
        if (expect != BMP_READ_OK)
            return out;
        for (int y = 0; y < img.height; y++)
            for (int x = 0; x < img.width; x++)
                out.push_back(ColourAt(img, x, y));
        return out;
    };
    const auto pal8 = colours("g/pal8.bmp", BMP_READ_OK);
    EXPECT_EQ(img.width, 127);
    EXPECT_EQ(img.height, 64);
    EXPECT_EQ(img.kind, RI_KIND_PALETTE);
    // These files store the picture in other ways, so equal colours show that the way of storing
    // leaves no trace in the result.
    for (const char *same : {"g/pal8rle.bmp", "g/pal8topdown.bmp", "g/pal8-0.bmp", "g/pal8v4.bmp", "g/pal8v5.bmp"})
        EXPECT_EQ(colours(same, BMP_READ_OK), pal8) << same;
    const auto pal4 = colours("g/pal4.bmp", BMP_READ_OK);
    EXPECT_EQ(img.kind, RI_KIND_PALETTE);
    colours("g/pal4rle.bmp", BMP_ERROR_FORMAT);
    const auto pal1 = colours("g/pal1.bmp", BMP_READ_OK);
    EXPECT_EQ(img.bitsPerSample, 1);
    // Colours are compared, not bits, so two files may store opposite bits and still agree.
    EXPECT_EQ(colours("g/pal1wb.bmp", BMP_READ_OK), pal1);
    colours("g/rgb24.bmp", BMP_READ_OK);
    EXPECT_EQ(img.kind, RI_KIND_RGB);
    colours("g/pal8os2.bmp", BMP_ERROR_FORMAT); // core header
    colours("g/rgb16.bmp", BMP_ERROR_FORMAT);
    colours("g/rgb32.bmp", BMP_ERROR_FORMAT);

    // Which of these files can be read is left open. The test only asks that the code and the
    // record agree: pixels on success, otherwise a known error and no pixels or palette left over
    // from the file before.
    for (const char *folder : {"b", "q"}) {
        for (const auto &entry : std::filesystem::directory_iterator(suite + "/" + folder)) {
            const std::string path = entry.path().string();
            const int r = ReadBmpImage(path.c_str(), &img);
            if (r == BMP_READ_OK) {
                EXPECT_NE(img.pixels, nullptr) << path;
            } else {
                EXPECT_TRUE(r == BMP_ERROR_READ || r == BMP_ERROR_FORMAT || r == BMP_ERROR_MEMORY) << path;
                EXPECT_EQ(img.pixels, nullptr) << path;
                EXPECT_EQ(img.hPalette, nullptr) << path;
            }
        }
    }
}

} // namespace
