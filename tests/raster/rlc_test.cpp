/*
 * Small run-length files are built in memory, written to a temporary folder and read back as
 * one-bit images, whose rows are compared as text. MakeRlc produces the bytes, the fixture's Write
 * and Read pass them through a real file into its image record, and RowText draws a row for the
 * comparison. Single rows are also fetched through an open reader, with and without its index, and
 * the bit run helpers are called directly. The record is reused between reads within a test, so a
 * failed read has to leave it empty.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "raster/ImageFile.h"
#include "raster/RlcFile.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;
using RlcRow = std::vector<uint16_t>; // the positions t[0] .. t[2n - 1]

// The row count is separate from the runs, so a test can declare 3 rows but supply one or four. A
// row takes 2 bytes for its pair count and 4 for each pair: {3, 5} becomes 00 01 00 03 00 05.
Bytes MakeRlc(int rows, int columns, const std::vector<RlcRow> &runs)
{
    Bytes b;
    // Words are 16 bits, high byte first: 60000 is stored as EA 60.
    auto word = [&](uint32_t v) {
        b.push_back((v >> 8) & 0xFF);
        b.push_back(v & 0xFF);
    };
    word(static_cast<uint32_t>(rows));
    word(static_cast<uint32_t>(columns));
    for (const RlcRow &r : runs) {
        word(static_cast<uint32_t>(r.size() / 2));
        for (uint16_t t : r)
            word(t);
    }
    return b;
}

// The row as text, '#' for black.
std::string RowText(const CRasterImage &img, int y)
{
    std::string s;
    for (int x = 0; x < img.width; x++)
        s += img.GetPixel1(x, y) ? '#' : '.';
    return s;
}

class RlcTest : public ::testing::Test {
protected:
    // A second write under the same name replaces the file. A folder within the name must exist
    // beforehand, since fopen creates none.
    std::string Write(const Bytes &bytes, const char *name = "t.rlc")
    {
        const std::string path = dir.File(name);
        FILE *fp = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), fp);
        std::fclose(fp);
        return path;
    }
    // The temporary path string lives until the call returns, so its c_str() stays valid
    // throughout.
    int Read(const Bytes &bytes) { return ReadRlcImage(Write(bytes).c_str(), &img); }

    TempDir dir;
    CRasterImage img;
};

// Positions count from the right end and the second one is exclusive. In 16 columns {3, 5}
// blackens positions 3 and 4, which are columns 11 and 12 from the left.
TEST_F(RlcTest, PairsMeasureBlackRunsFromTheRightEnd)
{
    ASSERT_EQ(Read(MakeRlc(2, 16, {{3, 5}, {}})), 1);
    EXPECT_EQ(img.width, 16);
    EXPECT_EQ(img.height, 2);
    EXPECT_EQ(img.bitsPerSample, 1);
    EXPECT_EQ(img.planes, 1);
    EXPECT_EQ(img.kind, RI_KIND_WHITE_IS_ZERO);
    EXPECT_EQ(RowText(img, 0), "...........##...");
    EXPECT_EQ(RowText(img, 1), "................");

    struct Case {
        int columns;
        RlcRow runs;
        const char *row;
    } cases[] = {
        {16, {0, 16}, "################"},
        {16, {0, 1, 14, 16}, "##.............#"},
        {13, {2, 3, 5, 9, 10, 12}, ".##.####..#.."},
        {21, {0, 20}, ".####################"},
        // Positions past the row or out of order: each run is clamped.
        {10, {3, 60000}, "#######..."},
        {10, {7, 2}, ".........."},
        {10, {5, 8, 6, 9}, ".######..."},
        // Rows of odd width can hold a pair more than half their width.
        {1, {0, 1}, "#"},
        {5, {0, 1, 2, 3, 4, 5}, "#.#.#"},
    };
    // For {5, 8, 6, 9} the expected row equals the run lengths laid end to end from the left: 1
    // white, 3 black, a negative white run taken as 0, then 3 black. Painting the two spans
    // independently would blacken only four pixels.
    for (const Case &c : cases) {
        std::vector<RlcRow> rows = {{0, 1}, c.runs}; // the first row passes the open check
        ASSERT_EQ(Read(MakeRlc(2, c.columns, rows)), 1) << c.row;
        EXPECT_EQ(RowText(img, 1), c.row);
        const int rowBytes = (c.columns + 7) / 8;
        if (c.columns % 8) {
            // This is the last byte of the second row. With 13 columns a row takes 2 bytes, so
            // byte 3 is tested with mask 0x07, its three unused bits.
            EXPECT_EQ(img.pixels[2 * rowBytes - 1] & (0xFF >> (c.columns % 8)), 0) << "bits after the row";
        }
    }
}

// With n pairs, the first half is t[0] to t[n - 1]. The last case puts an invalid pair after the
// declared 3 rows, so the search must stop at the row count.
TEST_F(RlcTest, TheOpenCheckLooksAtTheFirstRowWithPairs)
{
    struct Case {
        const char *name;
        Bytes file;
        int result;
    } cases[] = {
        {"columns 0", MakeRlc(2, 0, {{}, {}}), 0},
        {"rows 0", MakeRlc(0, 16, {}), 0},
        {"two bytes", Bytes{0, 2}, 0},
        {"a first-half position equal to the columns", MakeRlc(3, 16, {{}, {16, 16}, {}}), 0},
        {"a second-half position is not checked", MakeRlc(3, 16, {{}, {2, 16}, {}}), 1},
        {"a later row is not checked", MakeRlc(3, 16, {{1, 2}, {40, 50}, {}}), 1},
        {"the file ends while looking for pairs", MakeRlc(3, 16, {{}}), 0},
        {"the file ends inside the first pairs", Bytes{0, 3, 0, 16, 0, 0, 0, 2, 0, 1}, 0},
        {"all rows empty", MakeRlc(3, 16, {{}, {}, {}}), 1},
        {"all rows empty, more after them", MakeRlc(3, 16, {{}, {}, {}, {16, 16}}), 1},
    };
    // Failures also follow successes here, so the empty record shows that a failed read drops the
    // previous image.
    for (const Case &c : cases) {
        EXPECT_EQ(Read(c.file), c.result) << c.name;
        if (c.result == 0) {
            EXPECT_EQ(img.pixels, nullptr) << c.name;
            EXPECT_EQ(img.width, 0) << c.name;
        }
    }
    EXPECT_EQ(ReadRlcImage(dir.File("missing.rlc").c_str(), &img), 0);
}

TEST_F(RlcTest, AFileCutShortKeepsTheRowsBeforeTheCut)
{
    std::vector<RlcRow> rows;
    for (int y = 0; y < 20; y++)
        rows.push_back({0, static_cast<uint16_t>(y + 1)});
    Bytes file = MakeRlc(20, 24, rows);
    // The 68 bytes are the header, ten rows of 6 bytes, and row 10's pair count and first
    // position. Its second position is lost, so the whole row stays white.
    file.resize(4 + 10 * 6 + 4); // inside row 10
    ASSERT_EQ(Read(file), 1);
    for (int y = 0; y < 20; y++) {
        const std::string expect = y < 10 ? std::string(23 - y, '.') + std::string(y + 1, '#') : std::string(24, '.');
        EXPECT_EQ(RowText(img, y), expect) << y;
    }
}

TEST_F(RlcTest, ARowWithMorePairsThanFitEndsTheReading)
{
    // 8 columns hold at most 4 pairs a row (black, white, ... black, white).
    RlcRow tooMany;
    // Ten positions make 5 pairs, one over the limit. Each position is below 8, so only the count
    // is wrong.
    for (uint16_t i = 0; i < 10; i++)
        tooMany.push_back(i % 8);
    ASSERT_EQ(Read(MakeRlc(3, 8, {{0, 1}, tooMany, {0, 8}})), 1);
    EXPECT_EQ(RowText(img, 0), ".......#");
    EXPECT_EQ(RowText(img, 1), "........");
    // Row 2 would be solid black if reading resumed after the bad row.
    EXPECT_EQ(RowText(img, 2), "........");
}

TEST_F(RlcTest, RowsAreFoundWithAndWithoutTheIndex)
{
    std::vector<RlcRow> rows = {{0, 1}, {}, {1, 2, 3, 4}, {0, 8}, {2, 6}};
    const std::string path = Write(MakeRlc(5, 8, rows));
    const char *text[] = {".......#", "........", "....#.#.", "########", "..####.."};
    for (bool index : {true, false}) {
        std::unique_ptr<RlcReader> reader = RlcOpen(path);
        ASSERT_TRUE(reader);
        if (index) {
            EXPECT_EQ(RlcBuildRowIndex(*reader), 1);
            // A row starts 2 + 4 * pairs bytes after the one before: 4, then +6, +2 for the empty
            // row, +10 for two pairs, +6.
            EXPECT_EQ(reader->rowOffsets, (std::vector<int64_t>{4, 10, 12, 22, 28}));
        }
        CRasterImage one;
        one.width = 8;
        one.height = 1;
        one.bitsPerSample = 1;
        one.kind = RI_KIND_WHITE_IS_ZERO;
        ASSERT_TRUE(one.Alloc());
        // The order skips ahead, goes back and repeats a row, so no read may depend on where the
        // last one ended. Empty row 1 follows solid row 3 in the same buffer, so old black pixels
        // must be cleared.
        for (int row : {4, 2, 0, 3, 3, 1, 4}) {
            ASSERT_EQ(RlcReadRow(*reader, one.pixels, row), 1) << row;
            EXPECT_EQ(RowText(one, 0), text[row]) << row << (index ? " with index" : " without");
        }
        EXPECT_EQ(RlcReadRow(*reader, one.pixels, 5), -1);
        RlcClose(*reader);
        EXPECT_EQ(RlcReadRow(*reader, one.pixels, 0), -1);
    }
    // An index that stops where the file ends.
    Bytes cut = MakeRlc(5, 8, rows);
    cut.resize(22); // the pair count of row 3 is missing
    std::unique_ptr<RlcReader> reader = RlcOpen(Write(cut, "cut.rlc"));
    ASSERT_TRUE(reader);
    // Row 3 would start at byte 22, exactly the end of the file. Its offset is still recorded, but
    // the result is 0 because its count can't be read.
    EXPECT_EQ(RlcBuildRowIndex(*reader), 0);
    EXPECT_EQ(reader->rowOffsets, (std::vector<int64_t>{4, 10, 12, 22}));
}

// Three bytes let a run stay within one byte, cross a boundary or cover the whole middle byte.
// Setting starts from zeros and clearing from ones, so a stray change shows up; length 0 must
// change nothing.
TEST_F(RlcTest, BitRunsTouchOnlyTheirOwnBits)
{
    for (int first = 0; first < 20; first++) {
        for (int length = 0; first + length <= 24; length++) {
            unsigned char row[3] = {0x00, 0x00, 0x00};
            EXPECT_EQ(SetBitRun(row, first, length), length);
            unsigned char cleared[3] = {0xFF, 0xFF, 0xFF};
            ClearBitRun(cleared, first, length);
            for (int p = 0; p < 24; p++) {
                const bool inside = p >= first && p < first + length;
                // The leftmost pixel is the highest bit: pixel 11 is in byte 1, shifted down by 4.
                ASSERT_EQ((row[p / 8] >> (7 - p % 8)) & 1, inside ? 1 : 0) << first << "+" << length << " @" << p;
                ASSERT_EQ((cleared[p / 8] >> (7 - p % 8)) & 1, inside ? 0 : 1) << first << "+" << length;
            }
        }
    }
}

TEST_F(RlcTest, TheLoaderSendsFilesByTheirName)
{
    const Bytes file = MakeRlc(2, 16, {{3, 5}, {}});
    Write(file, "map.rlc");
    ASSERT_EQ(LoadImageFile(dir.File("map.rlc").c_str(), &img), 1);
    EXPECT_EQ(RowText(img, 0), "...........##...");
    // The file itself has no extension; only its folder's name contains .RLC, in capitals, and the
    // file must still load as this format.
    std::filesystem::create_directories(dir.File("old.RLC"));
    Write(file, "old.RLC/scan");
    EXPECT_EQ(LoadImageFile(dir.File("old.RLC/scan").c_str(), &img), 1);
    EXPECT_EQ(img.width, 16);
}

TEST_F(RlcTest, OutOfMemoryFailsWithAnEmptyRecord)
{
    const Bytes file = MakeRlc(2, 16, {{3, 5}, {}});
    {
        // The inner braces end the injected failure before the same bytes are read again, this
        // time successfully.
        InjectAllocFailure fail(1);
        EXPECT_EQ(Read(file), 0);
        EXPECT_EQ(img.pixels, nullptr);
    }
    EXPECT_EQ(Read(file), 1);
}

} // namespace
