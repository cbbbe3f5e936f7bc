/*
 * Tests the GIF reader on files built in memory, so that every expected pixel is known. A GifSpec
 * describes a file, MakeGif lays out its bytes using EncodeLzw and CodeWriter, and the fixture
 * writes them to a temporary folder and reads them into an image shared by the reads of one test.
 * Damaged input is made by cutting or patching those bytes or by writing LZW codes by hand.
 * Container errors must refuse the file and leave the image empty, while errors in the pixel data
 * keep what was decoded. Other tests drive the decoder step by step, make allocations fail and
 * read sample files.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/UiServices.h"
#include "raster/GifFile.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Codes packed least significant bit first into data sub-blocks.
class CodeWriter {
public:
    // A code goes in above the bits still waiting, and full bytes leave from the bottom. Code 4
    // and then 5, three bits each, give 4 | 5 << 3 = 0x2C. The code must fit its size, or its
    // extra bits would spoil the next one. Fewer than 8 bits stay behind, so a 12-bit code always
    // fits the accumulator.
    void Put(int code, int size)
    {
        m_acc |= static_cast<uint32_t>(code) << m_bits;
        m_bits += size;
        while (m_bits >= 8) {
            m_bytes.push_back(m_acc & 0xFF);
            m_acc >>= 8;
            m_bits -= 8;
        }
    }
    // The sub-blocks and their terminator.
    Bytes Finish()
    {
        // The last partial byte is filled up with zero bits.
        if (m_bits > 0)
            m_bytes.push_back(m_acc & 0xFF);
        Bytes out;
        // A sub-block holds at most 255 bytes after its length byte: 600 bytes go out as 255, 255
        // and 90.
        for (size_t i = 0; i < m_bytes.size(); i += 255) {
            const size_t n = std::min<size_t>(255, m_bytes.size() - i);
            out.push_back(static_cast<uint8_t>(n));
            out.insert(out.end(), m_bytes.begin() + i, m_bytes.begin() + i + n);
        }
        out.push_back(0);
        return out;
    }

private:
    Bytes m_bytes;
    uint32_t m_acc = 0;
    int m_bits = 0;
};

// A plain LZW encoder for test images. With clearWhenFull false a full table
// is kept and the stream goes on with 12-bit codes and no new entries.
Bytes EncodeLzw(const std::vector<int> &pixels, int m, bool clearWhenFull = true)
{
    // The values below 1 << m stand for themselves, followed by the clear code, the end code and
    // the first free entry. With m = 2 these are 4, 5 and 6, and codes start at 3 bits. The pixel
    // list must not be empty, as its first value starts the prefix.
    const int clear = 1 << m, end = clear + 1;
    int size = m + 1, next = end + 1;
    std::map<std::pair<int, int>, int> table;
    CodeWriter w;
    w.Put(clear, size);
    int prefix = pixels[0];
    for (size_t i = 1; i < pixels.size(); i++) {
        const int k = pixels[i];
        auto found = table.find({prefix, k});
        if (found != table.end()) {
            // The string is already known, so it grows by this pixel and nothing is written yet.
            prefix = found->second;
            continue;
        }
        w.Put(prefix, size);
        if (next < 4096) {
            // The width grows just before the first entry that needs it is numbered. With m = 2,
            // entries 6 and 7 leave the codes at 3 bits, and making entry 8 turns them to 4. A
            // reader adds its entries one code later, so both sides change width at the same code.
            // Twelve bits is the limit.
            if (next == (1 << size) && size < 12)
                size++;
            table[{prefix, k}] = next++;
        } else if (clearWhenFull) {
            // The clear code still goes out at the full 12 bits; the table, the width and the
            // numbering start again after it.
            w.Put(clear, size);
            table.clear();
            size = m + 1;
            next = end + 1;
        }
        prefix = k;
    }
    w.Put(prefix, size);
    // Reading the last prefix adds one more entry on the reader's side, which can widen the codes.
    // The end code must follow that width or it would be misread.
    if (next < 4096 && next == (1 << size) && size < 12)
        size++;
    w.Put(end, size);
    return w.Finish();
}

// Low byte first: 300 becomes 0x2C, 0x01.
void Push16(Bytes &b, int v)
{
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}

Bytes ColourTable(const std::vector<uint32_t> &colours)
{
    Bytes t;
    for (uint32_t c : colours) {
        t.push_back((c >> 16) & 0xFF);
        t.push_back((c >> 8) & 0xFF);
        t.push_back(c & 0xFF);
    }
    return t;
}

int TableBits(size_t n)
{
    // Starts at 1 because the smallest GIF table has two entries. The file stores this number less
    // one: 256 colours give 8 and are stored as 7.
    int bits = 1;
    while ((1u << bits) < n)
        bits++;
    return bits;
}

struct GifSpec {
    int width = 0, height = 0;
    std::vector<uint32_t> global; // 0xRRGGBB, a power of two entries
    std::vector<uint32_t> local;
    bool interlaced = false;
    // Need not match the table's size. Two-colour images use 2, the least the format allows.
    int minCodeSize = 8;
    int aspect = 0;
    Bytes beforeImage;       // extension blocks
    std::vector<int> pixels; // in stored order
    Bytes data;              // image data in place of an encoding of pixels
    bool clearWhenFull = true;
};

Bytes MakeGif(const GifSpec &s)
{
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    Push16(b, s.width);
    Push16(b, s.height);
    // The table flag, the colour resolution bits and the size: 256 colours give 0xF7, and no table
    // gives 0. This is byte 10, which one test patches afterwards.
    b.push_back(s.global.empty() ? 0 : static_cast<uint8_t>(0x80 | 0x70 | (TableBits(s.global.size()) - 1)));
    b.push_back(0);
    // Byte 12, the end of the 13-byte header. The tests that cut or join files count from here:
    // the table takes three bytes per colour and the descriptor ten.
    b.push_back(static_cast<uint8_t>(s.aspect));
    const Bytes g = ColourTable(s.global);
    b.insert(b.end(), g.begin(), g.end());
    b.insert(b.end(), s.beforeImage.begin(), s.beforeImage.end());
    b.push_back(',');
    Push16(b, 0);
    Push16(b, 0);
    Push16(b, s.width);
    Push16(b, s.height);
    b.push_back(static_cast<uint8_t>((s.local.empty() ? 0 : 0x80 | (TableBits(s.local.size()) - 1)) |
                                     (s.interlaced ? 0x40 : 0)));
    const Bytes l = ColourTable(s.local);
    b.insert(b.end(), l.begin(), l.end());
    b.push_back(static_cast<uint8_t>(s.minCodeSize));
    // Data given by hand go in unchanged, for codes the encoder would not write. Otherwise pixels
    // must hold at least one value.
    const Bytes d = s.data.empty() ? EncodeLzw(s.pixels, s.minCodeSize, s.clearWhenFull) : s.data;
    b.insert(b.end(), d.begin(), d.end());
    b.push_back(';');
    return b;
}

// Even steps from black to white; n must be at least 2 because of the division by n - 1. Four
// entries give 0, 85, 170 and 255, and the multiplication copies the level into all three
// channels.
std::vector<uint32_t> Greys(int n)
{
    std::vector<uint32_t> t;
    for (int i = 0; i < n; i++)
        t.push_back(static_cast<uint32_t>((i * 255 / (n - 1)) * 0x010101));
    return t;
}

std::vector<int> Noise(int n, int modulo, uint32_t seed)
{
    // The same seed gives the same values on every run. They are taken from the upper bits, as the
    // low bits of such a generator repeat after few steps.
    std::vector<int> v(n);
    for (int i = 0; i < n; i++) {
        seed = seed * 1103515245u + 12345u;
        v[i] = static_cast<int>((seed >> 16) % static_cast<uint32_t>(modulo));
    }
    return v;
}

class GifTest : public ::testing::Test {
protected:
    GifTest() : scope(ui) {}

    // Writes the bytes to a file, replacing any earlier one of that name, and reads it into the
    // shared img. What an earlier read left there is still present when the next begins, so the
    // tests also see whether it is replaced or cleared.
    int Read(const Bytes &bytes, const char *name = "t.gif")
    {
        const std::string path = dir.File(name);
        FILE *fp = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), fp);
        std::fclose(fp);
        return ReadGifImage(path.c_str(), &img);
    }

    std::vector<int> Values() const
    {
        // Row by row from the top, the order of GifSpec::pixels when the image is not interlaced.
        std::vector<int> v;
        for (int y = 0; y < img.height; y++)
            for (int x = 0; x < img.width; x++)
                v.push_back(img.bitsPerSample == 1 ? img.GetPixel1(x, y) : img.GetPixel8(x, y));
        return v;
    }

    RecordingUiServices ui;
    // Declared after ui, since it is bound to it in the constructor and must be destroyed first.
    ScopedUi scope;
    TempDir dir;
    CRasterImage img;
};

TEST_F(GifTest, PaletteImagesDecodeToTheirValues)
{
    GifSpec s;
    s.width = 37;
    s.height = 23;
    s.global = Greys(256);
    // Three different bytes, so channels read in the wrong order would show.
    s.global[5] = 0x123456;
    s.pixels = Noise(37 * 23, 256, 7);
    ASSERT_EQ(Read(MakeGif(s)), 1);
    EXPECT_EQ(img.width, 37);
    EXPECT_EQ(img.height, 23);
    EXPECT_EQ(img.bitsPerSample, 8);
    EXPECT_EQ(img.planes, 1);
    EXPECT_EQ(img.kind, RI_KIND_PALETTE);
    EXPECT_EQ(img.colourCount, 256);
    EXPECT_EQ(img.red[5], 0x12);
    EXPECT_EQ(img.green[5], 0x34);
    EXPECT_EQ(img.blue[5], 0x56);
    EXPECT_EQ(Values(), s.pixels);
    EXPECT_TRUE(ui.events.empty());
}

TEST_F(GifTest, AFullTableKeepsDecodingWithTwelveBitCodes)
{
    GifSpec s;
    s.width = 300;
    s.height = 200;
    s.global = Greys(256);
    // In noise of 256 values most pairs are new, so nearly every code adds an entry. The 3838
    // entries free after the end code run out early in the 60000 pixels.
    s.pixels = Noise(300 * 200, 256, 99);
    // Without a clear code the reader has to stop adding entries at 4096 and stay at 12 bits. With
    // one it has to start again at 9 bits.
    for (bool clearWhenFull : {false, true}) {
        s.clearWhenFull = clearWhenFull;
        ASSERT_EQ(Read(MakeGif(s)), 1);
        EXPECT_EQ(Values(), s.pixels) << clearWhenFull;
    }
    // Few colours and long runs: long strings, the table fills slowly.
    s.pixels.assign(300 * 200, 0);
    for (size_t i = 0; i < s.pixels.size(); i++)
        s.pixels[i] = static_cast<int>((i / 977) % 3);
    s.minCodeSize = 2;
    ASSERT_EQ(Read(MakeGif(s)), 1);
    EXPECT_EQ(Values(), s.pixels);
}

TEST_F(GifTest, TwoColourImagesAreBilevelWithTheKindOfTheirDarkColour)
{
    // Black first gives kind 1 and white first gives kind 0. Red and blue have no black or white
    // between them and the same channel sum, 255, and are expected as kind 1.
    struct Case {
        std::vector<uint32_t> table;
        int kind;
    } cases[] = {{{0x000000, 0xFFFFFF}, RI_KIND_BLACK_IS_ZERO},
                 {{0xFFFFFF, 0x000000}, RI_KIND_WHITE_IS_ZERO},
                 {{0xFF0000, 0x0000FF}, RI_KIND_BLACK_IS_ZERO}};
    for (const Case &c : cases) {
        GifSpec s;
        s.width = 11;
        s.height = 3;
        s.global = c.table;
        s.minCodeSize = 2;
        s.pixels = Noise(33, 2, 3);
        ASSERT_EQ(Read(MakeGif(s)), 1);
        EXPECT_EQ(img.bitsPerSample, 1);
        EXPECT_EQ(img.kind, c.kind);
        EXPECT_EQ(img.colourCount, 2);
        EXPECT_EQ(img.red[1], (c.table[1] >> 16) & 0xFF);
        EXPECT_EQ(Values(), s.pixels);
    }
    // Values 2 and 3 of a 2-bit code stream are set bits.
    GifSpec s;
    s.width = 4;
    s.height = 1;
    s.global = {0, 0xFFFFFF};
    s.minCodeSize = 2;
    // The codes run up to 3 although the table has two entries. Any value but 0 sets the bit, so
    // the row is 0111 in the high half of its byte, and the low half must stay clear.
    s.pixels = {0, 1, 2, 3};
    ASSERT_EQ(Read(MakeGif(s)), 1);
    EXPECT_EQ(Values(), (std::vector<int>{0, 1, 1, 1}));
    EXPECT_EQ(img.pixels[0] & 0x0F, 0) << "bits after the row's last pixel";
}

TEST_F(GifTest, ALocalColourTableIsThePalette)
{
    GifSpec s;
    s.width = 5;
    s.height = 5;
    // No global table here, so these colours can only come from the image's own table.
    s.local = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    s.minCodeSize = 2;
    s.pixels = Noise(25, 4, 11);
    ASSERT_EQ(Read(MakeGif(s)), 1);
    EXPECT_EQ(img.bitsPerSample, 8);
    EXPECT_EQ(img.kind, RI_KIND_PALETTE);
    EXPECT_EQ(img.colourCount, 4);
    EXPECT_EQ(img.green[1], 255);
    EXPECT_EQ(img.blue[2], 255);
    // Entries beyond the four of the file read as zero.
    EXPECT_EQ(img.red[4], 0);
    EXPECT_EQ(Values(), s.pixels);

    // Over a global table, the local one wins.
    s.global = Greys(4);
    ASSERT_EQ(Read(MakeGif(s)), 1);
    // Entry 0 is black in the global table and red in the local one, so red 255 with green 0 shows
    // which was used.
    EXPECT_EQ(img.red[0], 255);
    EXPECT_EQ(img.green[0], 0);

    // Without any table the values are grey levels.
    s.global.clear();
    s.local.clear();
    s.width = 3;
    s.height = 1;
    s.minCodeSize = 8;
    s.pixels = {10, 200, 30};
    Bytes file = MakeGif(s);
    // Changes the size bits and leaves the table flag clear, so the reader must not skip 768 bytes
    // for a table that is not there.
    file[10] = 0x07; // no table, 8 table bits
    ASSERT_EQ(Read(file), 1);
    EXPECT_EQ(img.bitsPerSample, 8);
    EXPECT_EQ(img.kind, RI_KIND_BLACK_IS_ZERO);
    EXPECT_EQ(img.colourCount, 0);
    EXPECT_EQ(Values(), s.pixels);
}

TEST_F(GifTest, InterlacedRowsComeInFourPasses)
{
    GifSpec s;
    s.width = 3;
    s.height = 10;
    s.global = Greys(16);
    s.minCodeSize = 4;
    s.interlaced = true;
    // The stored order for ten rows: every eighth from 0, every eighth from 4, every fourth from
    // 2, then every second from 1. Each row is filled with its own number, so a misplaced row
    // shows its true place.
    for (int y : {0, 8, 4, 2, 6, 1, 3, 5, 7, 9})
        for (int x = 0; x < 3; x++)
            s.pixels.push_back(y);
    ASSERT_EQ(Read(MakeGif(s)), 1);
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 3; x++)
            EXPECT_EQ(img.GetPixel8(x, y), y) << x << "," << y;
}

TEST_F(GifTest, ExtensionsBeforeTheImageAreSkippedAndOnlyTheFirstImageIsRead)
{
    GifSpec s;
    s.width = 4;
    s.height = 2;
    s.global = Greys(4);
    s.minCodeSize = 2;
    s.pixels = {0, 1, 2, 3, 3, 2, 1, 0};
    s.beforeImage = {'!', 0xFE, 5, 'h', 'e', 'l', 'l', 'o', 0,        // comment
                     '!', 0xF9, 4, 0, 10, 0, 0, 0,                    // graphic control
                     '!', 0xFF, 3, 'a', 'b', 'c', 2, 'x', 'y', 0};    // application
    Bytes file = MakeGif(s);
    // A second image after the first.
    file.pop_back();
    GifSpec second = s;
    second.beforeImage.clear();
    // A single value all over, so reading on into the second image would change the result.
    second.pixels = {3, 3, 3, 3, 3, 3, 3, 3};
    const Bytes more = MakeGif(second);
    // Leaves out the second file's header and its table of 4 x 3 bytes and joins on the rest from
    // the comma. The first file's trailer was removed above, or the second image would lie behind
    // the end of the file.
    file.insert(file.end(), more.begin() + 13 + 12, more.end());
    ASSERT_EQ(Read(file), 1);
    EXPECT_EQ(Values(), s.pixels);
}

TEST_F(GifTest, ContainerErrorsRefuseTheFile)
{
    GifSpec good;
    good.width = 2;
    good.height = 2;
    good.global = Greys(4);
    good.minCodeSize = 2;
    good.pixels = {0, 1, 2, 3};
    const Bytes file = MakeGif(good);

    std::vector<std::pair<const char *, Bytes>> cases;
    Bytes b = file;
    b[4] = '8';
    cases.push_back({"signature GIF88a", b});
    b = file;
    // Refused although the format defines 49 as square pixels: (49 + 15) / 64 = 1.
    b[12] = 49;
    cases.push_back({"nonzero aspect byte", b});
    // Header and colour table only: the next byte is where a block should start.
    b = Bytes(file.begin(), file.begin() + 13 + 12);
    b.push_back(';');
    cases.push_back({"trailer alone", b});
    b = Bytes(file.begin(), file.begin() + 13 + 12);
    b.push_back('x');
    cases.push_back({"unknown block", b});
    // The table covers bytes 13 to 24 and the descriptor 25 to 34, so a cut at 20 falls in the
    // first and a cut at 30 in the second.
    b = Bytes(file.begin(), file.begin() + 20);
    cases.push_back({"cut in the colour table", b});
    b = Bytes(file.begin(), file.begin() + 30);
    cases.push_back({"cut in the image descriptor", b});
    for (int m : {0, 1, 9, 12}) {
        GifSpec s = good;
        s.minCodeSize = m;
        // Given by hand so that the encoder is not run with a code size outside its range.
        s.data = {1, 0, 0};
        cases.push_back({"minimum code size outside 2..8", MakeGif(s)});
    }
    // One side is 0 and the other 1: first the width, then the height.
    for (int w : {0, 1}) {
        GifSpec s = good;
        s.width = w;
        s.height = 1 - w;
        s.pixels = {0};
        cases.push_back({"no pixels", MakeGif(s)});
    }
    b = {'G', 'I', 'F'};
    cases.push_back({"three bytes", b});

    for (const auto &c : cases) {
        // A good read first fills the image, so the checks after the refusal prove that the old
        // picture and palette were cleared.
        ASSERT_EQ(Read(file), 1);
        EXPECT_EQ(Read(c.second), 0) << c.first;
        EXPECT_EQ(img.pixels, nullptr) << c.first;
        EXPECT_EQ(img.hPalette, nullptr) << c.first;
        EXPECT_EQ(img.width, 0) << c.first;
    }
    EXPECT_EQ(ReadGifImage(dir.File("missing.gif").c_str(), &img), 0);
    EXPECT_TRUE(ui.events.empty());
}

TEST_F(GifTest, PixelDataEndingEarlyKeepWhatWasDecoded)
{
    GifSpec s;
    s.width = 40;
    s.height = 30;
    s.global = Greys(256);
    // All values are made odd below, so a 0 in the result marks a pixel that was never decoded.
    s.pixels = Noise(40 * 30, 256, 5);
    for (auto &v : s.pixels)
        v = v | 1; // no pixel is 0
    Bytes file = MakeGif(s);
    // Header, table and descriptor take 791 bytes, and half the file is longer than that, so the
    // cut falls inside the pixel data.
    file.resize(file.size() / 2);
    ASSERT_EQ(Read(file), 1);
    const auto v = Values();
    size_t decoded = 0;
    // Counts the leading pixels that are right. From there on everything must be 0: no wrong pixel
    // may stand between the decoded part and the unfilled rest.
    while (decoded < v.size() && v[decoded] == s.pixels[decoded])
        decoded++;
    EXPECT_GT(decoded, 100u);
    EXPECT_LT(decoded, v.size());
    for (size_t i = decoded; i < v.size(); i++)
        ASSERT_EQ(v[i], 0) << i;
    EXPECT_TRUE(ui.events.empty());

    // An end code before the last pixel, and an empty sub-block while code
    // bits are needed, end the decoding as well.
    for (const Bytes &data : {Bytes{1, 0x04 | (0x05 << 3), 0}, Bytes{1, 0x04, 0}}) {
        // The byte 0x2C is clear then end, so no pixel is decoded. The byte 0x04 is clear, then
        // code 0 from its zero bits, and the two bits left over are too few for another code. Both
        // give 16 zeros.
        GifSpec t;
        t.width = 4;
        t.height = 4;
        t.global = Greys(4);
        t.minCodeSize = 2;
        t.data = data;
        ASSERT_EQ(Read(MakeGif(t)), 1);
        EXPECT_EQ(Values(), std::vector<int>(16, 0));
    }
}

// The data of a 4 x 4 image, minimum code size 2 (clear 4, end 5), written
// with 3-bit codes, then 4-bit codes after the table reached entry 7.
Bytes CodesOf(const std::vector<std::pair<int, int>> &codes)
{
    CodeWriter w;
    for (const auto &c : codes)
        w.Put(c.first, c.second);
    return w.Finish();
}

TEST_F(GifTest, CorruptCodesEndTheDecodingWithOneMessage)
{
    struct Case {
        const char *name;
        Bytes data;
        std::vector<int> start; // the pixels decoded before the bad code
    } cases[] = {
        // After the clear, entry 6 is defined through the stale entry 7,
        // whose own prefix is 6: a cycle that a decoder without checks
        // follows for ever.
        {"cyclic prefixes through a stale entry after a clear",
         CodesOf({{4, 3}, {0, 3}, {6, 3}, {0, 3}, {4, 4}, {7, 3}, {0, 3}, {6, 3}, {5, 3}}),
         {0, 0, 0, 0}},
        {"a code above the next free code", CodesOf({{4, 3}, {0, 3}, {7, 3}, {5, 3}}), {0}},
        {"a table code right after the start", CodesOf({{6, 3}, {5, 3}}), {}},
    };
    // In the first case code 0 gives one pixel, 6 is the entry being made at that moment and gives
    // two, and the next 0 gives one. That makes the four zeros expected before the 7 after the
    // clear. In the second case 6 is the next free entry, so 7 lies too high.
    for (const Case &c : cases) {
        // Emptied for each case, as exactly one message is expected per file.
        ui.events.clear();
        GifSpec s;
        s.width = 4;
        s.height = 4;
        s.global = {0x101010, 0x202020, 0x303030, 0x404040};
        s.minCodeSize = 2;
        s.data = c.data;
        const auto t0 = std::chrono::steady_clock::now();
        // A bad code does not fail the read: the result is 1, and the pixels after it stay 0.
        ASSERT_EQ(Read(MakeGif(s)), 1) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1)) << c.name;
        ASSERT_EQ(ui.Messages().size(), 1u) << c.name;
        EXPECT_EQ(ui.Messages()[0], "Error reading GIF file: invalid code in the image data");
        std::vector<int> expect = c.start;
        expect.resize(16, 0);
        EXPECT_EQ(Values(), expect) << c.name;
    }
}

TEST_F(GifTest, DecoderStepsReportTheirState)
{
    GifDecoder d;
    int value = 0;
    // The steps have a fixed order: screen, image descriptor, pixels, close. Before the screen is
    // opened, each of the others reports that nothing is open.
    EXPECT_EQ(GifReadImageDescriptor(d), GIF_ERROR_NOT_OPEN);
    EXPECT_EQ(GifNextPixel(d, &value), GIF_ERROR_NOT_OPEN);
    EXPECT_EQ(GifClose(d), GIF_ERROR_NOT_OPEN);

    GifSpec s;
    s.width = 2;
    s.height = 1;
    s.global = Greys(4);
    s.minCodeSize = 2;
    s.pixels = {3, 1};
    const Bytes file = MakeGif(s);
    const std::string path = dir.File("steps.gif");
    FILE *fp = std::fopen(path.c_str(), "wb");
    std::fwrite(file.data(), 1, file.size(), fp);
    std::fclose(fp);

    fp = std::fopen(path.c_str(), "rb");
    ASSERT_EQ(GifOpenScreen(d, fp), GIF_OK);
    // A second open, and below it a second descriptor, is refused without harm to the reading in
    // progress: the two pixels still come out right.
    EXPECT_EQ(GifOpenScreen(d, fp), GIF_ERROR_OPEN);
    ASSERT_EQ(GifReadImageDescriptor(d), GIF_OK);
    EXPECT_EQ(GifReadImageDescriptor(d), GIF_ERROR_DESCRIPTOR);
    ASSERT_EQ(GifNextPixel(d, &value), GIF_OK);
    EXPECT_EQ(value, 3);
    ASSERT_EQ(GifNextPixel(d, &value), GIF_OK);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(GifNextPixel(d, &value), GIF_ERROR_READ); // the end code
    EXPECT_EQ(GifClose(d), GIF_OK);
    // Closing the decoder leaves the FILE to its caller, who closes it here.
    std::fclose(fp);
}

TEST_F(GifTest, ReadsOneAfterAnotherAlsoAfterAFailure)
{
    GifSpec s;
    s.width = 6;
    s.height = 6;
    s.global = Greys(256);
    s.pixels = Noise(36, 256, 1);
    const Bytes file = MakeGif(s);
    {
        // The object lives in this block only, so the failure it sets up does not reach the later
        // reads.
        InjectAllocFailure fail(1);
        EXPECT_EQ(Read(file), 0);
    }
    {
        // A later allocation fails this time, and the image must not be left holding a palette.
        InjectAllocFailure fail(2);
        EXPECT_EQ(Read(file), 0);
        EXPECT_EQ(img.hPalette, nullptr);
    }
    EXPECT_EQ(Read(file), 1);
    EXPECT_EQ(Read(file, "u.gif"), 1);
    EXPECT_EQ(Values(), s.pixels);
}

// Sample GIFs from elsewhere never crash; those read have their size.
TEST_F(GifTest, SampleFilesReadOrFailCleanly)
{
    const std::string images = SharedDataFile("pillow/Tests/images");
    if (images.empty())
        GTEST_SKIP() << "../shared/data/pillow is absent";
    int read = 0;
    for (const auto &entry : std::filesystem::directory_iterator(images)) {
        if (entry.path().extension() != ".gif")
            continue;
        const std::string path = entry.path().string();
        // Emptied for each file, so that the limit of one message applies to a single read.
        ui.events.clear();
        if (ReadGifImage(path.c_str(), &img) == 1) {
            read++;
            EXPECT_NE(img.pixels, nullptr) << path;
            EXPECT_GT(img.width, 0) << path;
        } else {
            EXPECT_EQ(img.pixels, nullptr) << path;
        }
        EXPECT_LE(ui.Messages().size(), 1u) << path;
    }
    // Keeps the loop from passing when nearly every file is refused.
    EXPECT_GT(read, 20);
    ASSERT_EQ(ReadGifImage((images + "/hopper.gif").c_str(), &img), 1);
    EXPECT_EQ(img.width, 128);
    EXPECT_EQ(img.height, 128);
    EXPECT_EQ(img.kind, RI_KIND_PALETTE);
}

} // namespace
