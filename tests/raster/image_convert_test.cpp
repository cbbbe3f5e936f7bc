// Image type conversions: the values each conversion gives, the chain of
// conversions through every kind, and records left byte for byte as they
// were when memory fails.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/UiServices.h"
#include "raster/ImageConvert.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

// Every field and block of a record, for comparing it before and after.
struct RecordSnapshot {
    // An absent block leaves its vector empty, so a missing palette and a present one never
    // compare equal.
    std::vector<BYTE> header, pixels, palette, inverse;
    explicit RecordSnapshot(const CRasterImage &img)
    {
        const CRasterImage *p = &img;
        // The raw bytes include the record's pointers and handles, so a block freed and rebuilt at
        // another address counts as a change even when its contents match. For the same reason,
        // two separate images can be compared by block but not by whole snapshot.
        header.assign(reinterpret_cast<const BYTE *>(p), reinterpret_cast<const BYTE *>(p) + sizeof(CRasterImage));
        if (img.pixels)
            pixels.assign(img.pixels, img.pixels + img.GetBlockBytes());
        // The palette is copied as a single run of RI_PALETTE_BYTES starting at red, so red has to
        // point at the start of the block.
        if (img.red)
            palette.assign(img.red, img.red + RI_PALETTE_BYTES);
        if (img.inverse)
            inverse.assign(img.inverse, img.inverse + RI_INVERSE_TABLE_BYTES);
    }
    bool operator==(const RecordSnapshot &o) const
    {
        return header == o.header && pixels == o.pixels && palette == o.palette && inverse == o.inverse;
    }
};

// Colours fill the image in row order: in a 3×2 image the third lands at (2, 0), and pixels beyond
// the list keep what MakeImage gave them. The list must not hold more than w × h colours, since
// nothing here stops the row number from running past h.
std::unique_ptr<CRasterImage> RgbImage(int w, int h, std::initializer_list<std::array<int, 3>> colours)
{
    auto img = MakeImage(w, h, 8, 3, RI_KIND_RGB);
    int i = 0;
    for (const auto &c : colours) {
        for (int p = 0; p < 3; p++)
            img->SetPlanePixel8(i % w, i / w, p, c[p]);
        i++;
    }
    return img;
}

} // namespace

TEST(ImageConvert, BilevelRowToGreyByKind)
{
    // Bits 1,0,1,1,0,0,0,0 then 1,0 (a partial last byte).
    for (int kind : {RI_KIND_BLACK_IS_ZERO, RI_KIND_WHITE_IS_ZERO}) {
        auto img = MakeImage(10, 1, 1, 1, kind);
        // 0xB0 is 1011 0000 with the leftmost pixel in the top bit; the next byte supplies pixels
        // 8 and 9, and its other six bits lie outside the row.
        img->pixels[0] = 0xB0;
        img->pixels[1] = 0x80;
        ASSERT_EQ(img->BilevelToGrey(), 1);
        EXPECT_EQ(img->bitsPerSample, 8);
        EXPECT_EQ(img->kind, RI_KIND_BLACK_IS_ZERO);
        // The result is black-is-zero for both kinds, so for a white-is-zero source the values
        // themselves have to flip: a set bit becomes 0 and a clear one 255.
        const int set = kind == RI_KIND_WHITE_IS_ZERO ? 0 : 255;
        const int expected[10] = {set, 255 - set, set, set, 255 - set, 255 - set, 255 - set, 255 - set, set, 255 - set};
        for (int x = 0; x < 10; x++)
            EXPECT_EQ(img->GetPixel8(x, 0), expected[x]) << "kind " << kind << " x " << x;
    }
}

TEST(ImageConvert, LuminanceOfPaletteAndRgb)
{
    auto pal = MakeImage(2, 1, 8, 1, RI_KIND_PALETTE);
    AddPalette(*pal);
    // The grey of 76 is red's share alone (255 × 0.299 = 76.2), so it also relies on green and
    // blue of entry 7 adding nothing.
    pal->red[7] = 255;
    pal->pixels[0] = 7;
    ASSERT_EQ(PaletteToGreyInPlace(*pal), ConvertResult::Done);
    EXPECT_EQ(pal->GetPixel8(0, 0), 76);
    EXPECT_EQ(pal->hPalette, nullptr);
    EXPECT_EQ(pal->red, nullptr);
    EXPECT_EQ(pal->kind, RI_KIND_BLACK_IS_ZERO);

    auto rgb = RgbImage(2, 1, {{255, 0, 0}, {255, 255, 255}});
    // An RGB image can carry a palette too; it is attached here so that the check on hPalette
    // below shows the conversion dropping it.
    AddPalette(*rgb);
    ASSERT_EQ(RGBToGreyImage(*rgb), ConvertResult::Done);
    EXPECT_EQ(rgb->GetPixel8(0, 0), 76);
    // With weights of 0.299, 0.587 and 0.114 the parts are 76 + 149 + 29 = 254; truncating just
    // the sum would give 255.
    EXPECT_EQ(rgb->GetPixel8(1, 0), 254); // each weight truncated on its own
    EXPECT_EQ(rgb->planes, 1);
    EXPECT_EQ(rgb->hPalette, nullptr);
}

// Bilevel -> grey -> RGB (through a ramp) -> palette -> grey keeps black and
// white as the luminance gives them.
TEST(ImageConvert, ChainThroughEveryKind)
{
    auto img = MakeImage(16, 2, 1, 1, RI_KIND_BLACK_IS_ZERO);
    // Pixels 0 and 4 are the first on either side of the edge, and the rest of the test follows
    // these two through each conversion.
    img->pixels[0] = 0xF0; // row 0: four white pixels first
    ASSERT_EQ(img->BilevelToGrey(), 1);
    EXPECT_EQ(img->GetPixel8(0, 0), 255);
    EXPECT_EQ(img->GetPixel8(4, 0), 0);

    const std::array<BYTE, 256> table = IdentityTable();
    const BYTE *ramp = table.data();
    // One identity ramp serves all three channels, so a grey v becomes (v, v, v) and black and
    // white stay exact up to this point.
    ASSERT_EQ(img->GreyToRGB(ramp, ramp, ramp), 1);
    EXPECT_TRUE(img->IsRGB());
    EXPECT_EQ(img->GetPlanePixel8(0, 0, 2), 255);
    EXPECT_EQ(img->GetPlanePixel8(4, 0, 1), 0);

    ASSERT_EQ(RGBToPaletteImage(*img), ConvertResult::Done);
    EXPECT_TRUE(img->IsPalette());
    EXPECT_EQ(img->planes, 1);
    EXPECT_EQ(img->inverse, nullptr);
    ASSERT_NE(img->red, nullptr);
    unsigned char r = 0, g = 0, b = 0;
    img->GetPaletteEntry(img->GetPixel8(0, 0), r, g, b);
    // The bounds allow for a colour anywhere in a cell eight levels wide: 248 to 255 per channel
    // for white, 0 to 7 for black.
    EXPECT_GE(r + g + b, 3 * 248); // white's cell
    img->GetPaletteEntry(img->GetPixel8(4, 0), r, g, b);
    EXPECT_LE(r + g + b, 3 * 7);

    ASSERT_EQ(img->PaletteToRGB(), 1);
    ASSERT_EQ(RGBToPaletteImage(*img), ConvertResult::Done);
    ASSERT_EQ(PaletteToGreyInPlace(*img), ConvertResult::Done);
    // One lower than the cell's 248, because truncating each weight can cost a level: (248, 248,
    // 248) gives 74 + 145 + 28 = 247.
    EXPECT_GE(img->GetPixel8(0, 0), 247);
    EXPECT_LE(img->GetPixel8(4, 0), 7);
    EXPECT_TRUE(img->IsGrey());
}

TEST(ImageConvert, RgbToPaletteUsesAnExistingTable)
{
    auto img = RgbImage(2, 1, {{200, 10, 10}, {10, 10, 200}});
    // This call gives the image both a palette and an inverse table, which the lines below
    // overwrite in place.
    ASSERT_EQ(Frequency24to8(img.get()), 1);
    // A table of our own: every cell to entry 9, whose colour is marked.
    std::memset(img->inverse, 9, RI_INVERSE_TABLE_BYTES);
    img->red[9] = 1;
    img->green[9] = 2;
    img->blue[9] = 3;
    ASSERT_EQ(RGBToPaletteImage(*img), ConvertResult::Done);
    // The two pixels differ strongly in colour, so sharing entry 9 shows that the index came from
    // the table and not from a nearest-colour search.
    EXPECT_EQ(img->GetPixel8(0, 0), 9);
    EXPECT_EQ(img->GetPixel8(1, 0), 9);
    EXPECT_EQ(img->red[9], 1); // the palette was not rebuilt
    EXPECT_EQ(img->hInverse, nullptr);
}

// The display palette of an RGB image is that of its pixels, whatever it
// carried before; when memory fails at any step it has none, never a stale
// one or a table without its palette. Other images keep what they have.
TEST(ImageConvert, DisplayPaletteIsBuiltFromThePixelsOrNotAtAll)
{
    const auto twoColours = [] { return RgbImage(2, 1, {{200, 10, 10}, {10, 10, 200}}); };
    auto expected = twoColours();
    // The reference is built on a fresh image, so nothing carried over can have influenced it.
    ASSERT_EQ(Frequency24to8(expected.get()), 1);

    auto stale = twoColours();
    ASSERT_EQ(Frequency24to8(stale.get()), 1);
    // Both blocks are filled with values the pixels would not produce, so any reuse of them shows
    // up in the comparison with the reference.
    std::memset(stale->inverse, 9, RI_INVERSE_TABLE_BYTES);
    std::memset(stale->red, 1, RI_PALETTE_BYTES);
    ASSERT_EQ(BuildDisplayPalette(*stale), 1);
    EXPECT_TRUE(RecordSnapshot(*stale).palette == RecordSnapshot(*expected).palette);
    EXPECT_TRUE(RecordSnapshot(*stale).inverse == RecordSnapshot(*expected).inverse);

    bool built = false;
    // Each round fails a later allocation, until n exceeds the number the build makes and it
    // succeeds. With two allocations, rounds 1 and 2 fail and round 3 ends the loop.
    for (long n = 1; !built && n < 10; n++) {
        auto img = twoColours();
        ASSERT_EQ(Frequency24to8(img.get()), 1);
        // Created after the image has its first palette, so that n applies to the allocations of
        // BuildDisplayPalette and not to those of the set-up.
        InjectAllocFailure fail(n);
        built = BuildDisplayPalette(*img) == 1;
        if (!built) {
            EXPECT_EQ(img->hPalette, nullptr) << "allocation " << n;
            EXPECT_EQ(img->red, nullptr) << "allocation " << n;
            EXPECT_EQ(img->hInverse, nullptr) << "allocation " << n;
            EXPECT_EQ(img->inverse, nullptr) << "allocation " << n;
        }
    }
    EXPECT_TRUE(built);

    auto pal = MakeImage(4, 2, 8, 1, RI_KIND_PALETTE, 2);
    AddPalette(*pal);
    pal->red[2] = 77;
    const RecordSnapshot before(*pal);
    // An image that isn't RGB still reports 1, so a caller can't take that result to mean that a
    // palette was built.
    EXPECT_EQ(BuildDisplayPalette(*pal), 1);
    EXPECT_TRUE(RecordSnapshot(*pal) == before);
}

TEST(ImageConvert, ClassToBilevelByTheCentreValue)
{
    auto img = MakeImage(10, 2, 8, 1, RI_KIND_CLASSIFIED, 3);
    AddPalette(*img);
    // Two pixels of class 4 in a field of class 3, one in each row, so the packed result shows
    // both bit position and row start.
    img->SetPixel8(5, 1, 4);
    img->SetPixel8(9, 0, 4);
    // Left and right are both 2, so the rectangle has no width and no centre to take a class from;
    // the image must stay classified for the next call.
    EXPECT_EQ(ClassToBilevelImage(*img, RECT{2, 0, 2, 2}), ConvertResult::NotApplicable); // empty
    EXPECT_TRUE(img->IsClassified());
    ASSERT_EQ(ClassToBilevelImage(*img, RECT{0, 0, 4, 2}), ConvertResult::Done); // centre (2, 1): class 3
    EXPECT_TRUE(img->IsBilevel());
    EXPECT_EQ(img->kind, RI_KIND_BLACK_IS_ZERO);
    EXPECT_EQ(img->hPalette, nullptr);
    // Pixels of the centre's class become 0 and the others 1. Ten pixels take two bytes, so row 1
    // starts at byte 2, and its pixel 5 is 0x80 >> 5 = 0x04.
    EXPECT_EQ(img->pixels[0], 0x00);
    EXPECT_EQ(img->pixels[1], 0x40); // pixel 9 set, the six bits after it clear
    EXPECT_EQ(img->pixels[2], 0x04); // row 1: pixel 5
    EXPECT_EQ(img->pixels[3], 0x00);
}

TEST(ImageConvert, WrongKindsChangeNothing)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    auto grey = MakeImage(4, 4);
    const RecordSnapshot before(*grey);
    // Refusal has two forms: the members return 0, while the free functions return NotApplicable.
    // One snapshot comparison after the whole run covers them all.
    EXPECT_EQ(grey->BilevelToGrey(), 0);
    EXPECT_EQ(grey->PaletteToRGB(), 0);
    EXPECT_EQ(RGBToGreyImage(*grey), ConvertResult::NotApplicable);
    EXPECT_EQ(RGBToPaletteImage(*grey), ConvertResult::NotApplicable);
    EXPECT_EQ(PaletteToGreyInPlace(*grey), ConvertResult::NotApplicable);
    EXPECT_EQ(ClassToBilevelImage(*grey, RECT{0, 0, 2, 2}), ConvertResult::NotApplicable);
    EXPECT_TRUE(RecordSnapshot(*grey) == before);
    // A palette image without its palette cannot be read through it.
    auto bare = MakeImage(4, 4, 8, 1, RI_KIND_PALETTE);
    EXPECT_EQ(bare->PaletteToRGB(), 0);
    EXPECT_EQ(PaletteToGreyInPlace(*bare), ConvertResult::NotApplicable);
    // A wrong kind is refused silently; a message is expected when memory runs out, as the next
    // test checks.
    EXPECT_TRUE(ui.events.empty());
}

// Every allocation of every conversion failing in turn leaves the record as
// it was, byte for byte; the members say so in their message.
TEST(ImageConvert, FailedAllocationLeavesTheRecordIdentical)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    const std::array<BYTE, 256> table = IdentityTable();
    const BYTE *ramp = table.data();
    struct Case {
        const char *name;
        // A fresh image is made for each round, because a successful run changes its kind and a
        // failed one must be compared with its own snapshot.
        std::function<std::unique_ptr<CRasterImage>()> make;
        // Reduces both result styles, 1 and ConvertResult::Done, to a single bool, so one loop can
        // drive every conversion.
        std::function<bool(CRasterImage &)> run;
    };
    // The bilevel cases are 9 pixels wide, so each packed row ends in a partly used byte.
    const Case cases[] = {
        {"bilevel to grey", [] { return MakeImage(9, 3, 1, 1, RI_KIND_BLACK_IS_ZERO, 0x5A); },
         [](CRasterImage &i) { return i.BilevelToGrey() == 1; }},
        {"grey to RGB", [] { return MakeImage(5, 3, 8, 1, RI_KIND_BLACK_IS_ZERO, 77); },
         [&](CRasterImage &i) { return i.GreyToRGB(ramp, ramp, ramp) == 1; }},
        {"palette to RGB",
         [] {
             auto i = MakeImage(5, 3, 8, 1, RI_KIND_PALETTE, 2);
             AddPalette(*i);
             return i;
         },
         [](CRasterImage &i) { return i.PaletteToRGB() == 1; }},
        {"RGB to grey", [] { return RgbImage(3, 2, {{1, 2, 3}, {200, 100, 0}}); },
         [](CRasterImage &i) { return RGBToGreyImage(i) == ConvertResult::Done; }},
        {"RGB to palette", [] { return RgbImage(3, 2, {{1, 2, 3}, {200, 100, 0}, {0, 0, 255}}); },
         [](CRasterImage &i) { return RGBToPaletteImage(i) == ConvertResult::Done; }},
        {"class to bilevel", [] { return MakeImage(9, 3, 8, 1, RI_KIND_CLASSIFIED, 1); },
         [](CRasterImage &i) { return ClassToBilevelImage(i, RECT{0, 0, 2, 2}) == ConvertResult::Done; }},
    };
    for (const Case &c : cases) {
        bool done = false;
        for (long n = 1; !done && n < 20; n++) {
            auto img = c.make();
            ASSERT_TRUE(img) << c.name;
            // Taken before the failure is armed, and from this very image, since the header bytes
            // hold its own addresses.
            const RecordSnapshot before(*img);
            InjectAllocFailure fail(n);
            done = c.run(*img);
            if (!done) {
                EXPECT_TRUE(RecordSnapshot(*img) == before) << c.name << ", allocation " << n;
            }
        }
        // Guards against a conversion that fails for some other reason, which would otherwise pass
        // every round by leaving the record alone.
        EXPECT_TRUE(done) << c.name << " never succeeded";
    }
    // The recorder spans all the cases, so this asks for the message at least once, not once per
    // conversion.
    EXPECT_TRUE(ui.Saw("Conversion error: out of memory."));
}
