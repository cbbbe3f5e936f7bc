/*
 * Compares the program's GIF reader with ImageMagick's convert, pixel by pixel. A picture is
 * written as PPM, turned into a GIF by convert, then decoded once by ReadGifImage and once by
 * convert, and the first difference is reported. Some GIFs are changed at byte level in between,
 * to move or reorder their colour tables, and sample files from a shared folder go through the
 * same comparison. The fixture keeps the last decoded image, so a test can check its depth and
 * kind after the comparison. Without convert the tests are skipped.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "MagickOracle.h"
#include "platform/SafeFile.h"
#include "raster/GifFile.h"
#include "raster/ImageFile.h"
#include "support/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Where the parts of a GIF file lie, up to its first image descriptor.
struct GifLayout {
    // Set last, so a file that is cut short or has no image descriptor leaves it false.
    bool ok = false;
    // Six signature bytes and seven of the screen descriptor come first.
    size_t globalTable = 13; // offset of the global table
    size_t globalBytes = 0;
    size_t descriptor = 0;   // offset of the ',' of the first image
    bool interlaced = false;
    bool localTable = false;
};

GifLayout LayoutOf(const Bytes &b)
{
    GifLayout l;
    if (b.size() < 13)
        return l;
    // Byte 10 has the table flag in its top bit and the size n in its low three bits, for 2^(n+1)
    // entries of three bytes. With n = 7 that is 3 << 8 = 768 bytes.
    if (b[10] & 0x80)
        l.globalBytes = 3u << ((b[10] & 7) + 1);
    size_t p = 13 + l.globalBytes;
    while (p < b.size() && b[p] == '!') {
        p += 2;
        // After '!' and the label come sub-blocks, each a length byte and that many bytes. A zero
        // length ends them, and the step after the loop passes that zero.
        while (p < b.size() && b[p] != 0)
            p += b[p] + 1;
        p++;
    }
    // A descriptor takes ten bytes: the comma, four 16-bit numbers and the flags at offset 9.
    if (p + 10 > b.size() || b[p] != ',')
        return l;
    l.descriptor = p;
    l.interlaced = (b[p + 9] & 0x40) != 0;
    l.localTable = (b[p + 9] & 0x80) != 0;
    l.ok = true;
    return l;
}

// The same file with its global colour table moved into the first image as
// a local one. With keepDecoy the global table stays, all black.
Bytes MoveTableToImage(const Bytes &b, bool keepDecoy)
{
    // An empty result means the table could not be moved: the file has no global one, or its first
    // image already has its own.
    const GifLayout l = LayoutOf(b);
    if (!l.ok || l.globalBytes == 0 || l.localTable)
        return Bytes();
    const Bytes table(b.begin() + 13, b.begin() + 13 + l.globalBytes);
    const uint8_t sizeBits = b[10] & 7;
    Bytes out(b.begin(), b.begin() + 13);
    if (keepDecoy)
        out.insert(out.end(), l.globalBytes, 0);
    else
        out[10] &= 0x70;
    // Copies the extensions and the ten descriptor bytes, so the last byte of the output is now
    // the image's flags.
    out.insert(out.end(), b.begin() + 13 + l.globalBytes, b.begin() + l.descriptor + 10);
    // Keeps the interlace bit and adds the local table flag with the size of the old global table.
    // The table must follow the descriptor directly, before the minimum code size.
    out.back() = static_cast<uint8_t>((out.back() & 0x40) | 0x80 | sizeBits);
    out.insert(out.end(), table.begin(), table.end());
    out.insert(out.end(), b.begin() + l.descriptor + 10, b.end());
    return out;
}

class GifInteropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so the bodies may take ui and
        // convert for granted.
        if (!magick::Available())
            GTEST_SKIP() << "ImageMagick's convert is not installed";
        ui = std::make_unique<RecordingUiServices>();
        scope = std::make_unique<ScopedUi>(*ui);
    }

    // Our decoding against convert's decoding of the file's first frame.
    void ExpectSamePixels(const std::string &gif)
    {
        // A failed ASSERT leaves this helper but not the calling test, which goes on with whatever
        // img holds.
        ASSERT_EQ(ReadGifImage(gif.c_str(), &img), 1) << gif;
        magick::Picture theirs;
        // "[0]" makes convert decode the first frame alone, the one the reader returns.
        ASSERT_TRUE(magick::Decode(gif + "[0]", dir.File("oracle.ppm"), &theirs)) << gif;
        EXPECT_EQ(magick::FirstDifference(magick::Colours(img), theirs), "") << gif;
        EXPECT_TRUE(ui->events.empty()) << gif;
    }

    Bytes Load(const std::string &path)
    {
        Bytes b;
        EXPECT_TRUE(ReadWholeFile(path, b)) << path;
        return b;
    }

    std::unique_ptr<RecordingUiServices> ui;
    // Declared after ui and so destroyed before it, as it was built on that object.
    std::unique_ptr<ScopedUi> scope;
    TempDir dir;
    CRasterImage img;
};

TEST_F(GifInteropTest, FilesWrittenByImageMagickDecodeToItsPixels)
{
    const std::string source = dir.File("source.ppm");
    ASSERT_TRUE(magick::WritePpm(source, magick::TestPicture(37, 23)));
    struct Case {
        const char *name;
        std::vector<std::string> options;
        // A kind of -1 is not checked: either entry of a two-colour table may be the dark one.
        int bits, kind;
        bool interlaced;
    } cases[] = {
        {"256 colours", {"-colors", "256"}, 8, RI_KIND_PALETTE, false},
        {"2 colours", {"-monochrome"}, 1, -1, false},
        {"interlaced", {"-colors", "100", "-interlace", "GIF"}, 8, RI_KIND_PALETTE, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string gif = dir.File("out.gif");
        std::vector<std::string> args = {"convert", source};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(gif);
        ASSERT_TRUE(magick::Run(args));
        const GifLayout layout = LayoutOf(Load(gif));
        ASSERT_TRUE(layout.ok);
        // Confirms that convert wrote the row order the case is about; otherwise the interlaced
        // case could pass on a plain file.
        EXPECT_EQ(layout.interlaced, c.interlaced);
        ExpectSamePixels(gif);
        EXPECT_EQ(img.bitsPerSample, c.bits);
        if (c.kind >= 0) {
            EXPECT_EQ(img.kind, c.kind);
        }
    }
}

TEST_F(GifInteropTest, TheFirstFrameOfAnAnimationAndLocalTables)
{
    const std::string a = dir.File("a.ppm"), b = dir.File("b.ppm");
    ASSERT_TRUE(magick::WritePpm(a, magick::TestPicture(41, 19)));
    magick::Picture other = magick::TestPicture(41, 19);
    // Inverts every pixel, so returning the second frame in place of the first could not go
    // unnoticed.
    for (uint32_t &c : other.rgb)
        c ^= 0xFFFFFF;
    ASSERT_TRUE(magick::WritePpm(b, other));
    const std::string anim = dir.File("anim.gif");
    ASSERT_TRUE(magick::Run({"convert", "-delay", "10", a, b, "-colors", "60", anim}));
    ExpectSamePixels(anim);

    // A 2-colour image read as bilevel shows its dark colour by its kind,
    // whichever of the two table entries holds it.
    const std::string mono = dir.File("mono.gif");
    ASSERT_TRUE(magick::Run({"convert", a, "-monochrome", mono}));
    Bytes swapped = Load(mono);
    // The mask takes the table flag and the size bits: flag set and size 0 mean two entries, bytes
    // 13 to 18.
    ASSERT_EQ(swapped[10] & 0x87, 0x80) << "a 2-entry global table";
    // Exchanges the two entries and leaves the pixel codes alone, so dark and light change places
    // in the picture.
    std::swap_ranges(swapped.begin() + 13, swapped.begin() + 16, swapped.begin() + 16);
    const std::string monoSwapped = dir.File("swapped.gif");
    ASSERT_TRUE(WriteFileSafely(monoSwapped, swapped.data(), swapped.size()));
    std::vector<int> kinds;
    for (const std::string &path : {mono, monoSwapped}) {
        ASSERT_EQ(ReadGifImage(path.c_str(), &img), 1);
        ASSERT_EQ(img.bitsPerSample, 1);
        kinds.push_back(img.kind);
        img.colourCount = 0; // judge by the kind alone
        magick::Picture theirs;
        ASSERT_TRUE(magick::Decode(path, dir.File("oracle.ppm"), &theirs));
        EXPECT_EQ(magick::FirstDifference(magick::Colours(img), theirs), "") << path;
    }
    // The pixel bits are the same in both files, so the swapped table has to show in the kind.
    EXPECT_NE(kinds[0], kinds[1]);

    // The first image carrying the table itself, with and without a
    // (misleading) global table beside it.
    const Bytes file = Load(anim);
    // With the decoy, a reader that preferred the global table would return a black picture.
    for (bool decoy : {false, true}) {
        SCOPED_TRACE(decoy ? "local table beside a black global one" : "local table only");
        const Bytes moved = MoveTableToImage(file, decoy);
        ASSERT_FALSE(moved.empty());
        ASSERT_TRUE(LayoutOf(moved).localTable);
        const std::string path = dir.File("local.gif");
        ASSERT_TRUE(WriteFileSafely(path, moved.data(), moved.size()));
        ExpectSamePixels(path);
        EXPECT_EQ(img.kind, RI_KIND_PALETTE);
    }

    // Through the loader.
    ASSERT_EQ(LoadImageFile(anim.c_str(), &img), 1);
    EXPECT_EQ(img.width, 41);
}

TEST_F(GifInteropTest, SampleFilesDecodeToImageMagicksPixels)
{
    const std::string images = SharedDataFile("pillow/Tests/images");
    if (images.empty())
        GTEST_SKIP() << "../shared/data/pillow is absent";
    for (const char *name : {"hopper.gif", "chi.gif", "text_mono.gif", "test.colors.gif", "hopper_resized.gif",
                             "hopper_zero_comment_subblocks.gif", "multiple_comments.gif"}) {
        SCOPED_TRACE(name);
        ExpectSamePixels(images + "/" + name);
    }
}

} // namespace
