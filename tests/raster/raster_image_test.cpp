#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "raster/RasterImage.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

TEST(RasterImage, NewRecordIsEmpty)
{
    CRasterImage img;
    EXPECT_EQ(img.pixels, nullptr);
    EXPECT_EQ(img.planes, 1);
    EXPECT_EQ(img.bitsPerSample, 8);
    EXPECT_EQ(img.maxValue, 255);
    EXPECT_EQ(img.kind, 1);
    EXPECT_FALSE(img.IsGrey()); // no pixels: no predicate holds
    // Alloc of an empty header succeeds and allocates nothing.
    EXPECT_EQ(img.Alloc(), 1);
    EXPECT_EQ(img.pixels, nullptr);
}

TEST(RasterImage, Addressing)
{
    // 1-bit, width 9: rows of 2 bytes; pixel 8 of row 1 is bit 7 of byte 3.
    auto bits = MakeImage(9, 2, 1);
    EXPECT_EQ(bits->GetRowBytes(), 2);
    bits->SetPixel1(8, 1, 1);
    EXPECT_EQ(bits->pixels[3], 0x80);
    EXPECT_EQ(bits->GetPixel(8, 1), 1);
    bits->ClearPixel1(8, 1);
    EXPECT_EQ(bits->pixels[3], 0);

    // 3 planes of 10 x 4: green starts 40 bytes in; GetPixel packs R, G, B.
    auto rgb = MakeImage(10, 4, 8, 3, RI_KIND_RGB);
    EXPECT_EQ(rgb->GetPlaneOffset(1), 40);
    EXPECT_EQ(rgb->GetPlaneOffset(3), 0);
    rgb->pixels[0] = 1;
    rgb->pixels[40] = 2;
    rgb->pixels[80] = 3;
    EXPECT_EQ(rgb->GetPixel(0, 0), 0x010203);
    EXPECT_EQ(rgb->GetPixelFirstPlane(0, 0), 1);
    EXPECT_TRUE(rgb->IsRGB());
    EXPECT_FALSE(rgb->IsGrey());

    // 16-bit: no predicate's kind, GetPixel 0.
    auto deep = MakeImage(3, 3, 16);
    deep->pixels[0] = 7;
    EXPECT_EQ(deep->GetRowBytes(), 6);
    EXPECT_EQ(deep->GetBytesPerSample(), 2);
    EXPECT_FALSE(deep->IsBilevel() || deep->IsGrey() || deep->IsPalette() || deep->IsClassified() || deep->IsRGB());
    EXPECT_EQ(deep->GetPixel(0, 0), 0);

    auto grey = MakeImage(4, 4);
    grey->SetPixel8(3, 2, 200);
    EXPECT_TRUE(grey->IsPixelEqual8(3, 2, 200));
    EXPECT_TRUE(grey->IsPixelEqual8(3, 2, 200 + 256)); // compared as bytes
    EXPECT_FALSE(grey->IsPixelEqual8(-1, 2, 0));
    EXPECT_FALSE(grey->IsPixelEqual8(4, 0, 0));
    CRasterImage other;
    EXPECT_TRUE(grey->IsSameKind(other)); // pixels not required
}

TEST(RasterImage, AllocRefusesBlocksTooLarge)
{
    CRasterImage img;
    img.width = 100000;
    img.height = 100000;
    EXPECT_EQ(img.Alloc(), 0);
    EXPECT_EQ(img.pixels, nullptr);
    EXPECT_EQ(img.hPixels, nullptr);
    img.width = -5;
    img.height = 3;
    EXPECT_EQ(img.Alloc(), 0);
    img.width = 0x7FFFFFFF;
    img.height = 1;
    img.planes = 3;
    EXPECT_EQ(img.Alloc(), 0);
}

TEST(RasterImage, AllocFailureLeavesNoBlock)
{
    auto img = MakeImage(10, 10);
    img->width = 20;
    {
        InjectAllocFailure fail(1);
        EXPECT_EQ(img->Alloc(), 0);
    }
    EXPECT_EQ(img->pixels, nullptr);
    EXPECT_EQ(img->hPixels, nullptr);
}

TEST(RasterImage, CopyFromMakesAnIndependentRecord)
{
    auto src = MakeImage(5, 3, 8, 1, RI_KIND_PALETTE, 4);
    AddPalette(*src);
    src->red[7] = 70;
    src->tiePointCount = 1;
    src->tiePoints = static_cast<double *>(GlobalAllocLocked(GMEM_MOVEABLE, 48, &src->hTiePoints));
    for (int i = 0; i < 6; i++)
        src->tiePoints[i] = i;
    src->hasPixelScale = 1;
    src->pixelScale[0] = 2.5;
    src->xResolution = 300;

    CRasterImage copy;
    ASSERT_EQ(copy.CopyFrom(*src, 1, 1), 1);
    EXPECT_NE(copy.pixels, src->pixels);
    EXPECT_NE(copy.hPalette, src->hPalette);
    EXPECT_NE(copy.tiePoints, src->tiePoints);
    EXPECT_EQ(copy.pixels[14], 4);
    EXPECT_EQ(copy.red[7], 70);
    EXPECT_EQ(copy.green, copy.red + 256);
    EXPECT_EQ(copy.tiePoints[5], 5.0);
    EXPECT_EQ(copy.pixelScale[0], 2.5);
    EXPECT_EQ(copy.xResolution, 300.0f);
    src->pixels[0] = 99;
    src->red[7] = 1;
    EXPECT_EQ(copy.pixels[0], 4);
    EXPECT_EQ(copy.red[7], 70);

    // Header only: own palette and tie points, no pixels.
    CRasterImage header;
    ASSERT_EQ(header.CopyFrom(*src, 0, 0), 1);
    EXPECT_EQ(header.pixels, nullptr);
    EXPECT_NE(header.red, nullptr);
    EXPECT_NE(header.red, src->red);
    EXPECT_EQ(header.tiePointCount, 1);

    // Onto itself: nothing changes.
    unsigned char *before = copy.pixels;
    EXPECT_EQ(copy.CopyFrom(copy, 1, 1), 1);
    EXPECT_EQ(copy.pixels, before);
    EXPECT_EQ(copy.pixels[14], 4);
}

TEST(RasterImage, FailedCopyLeavesTheRecordAsItWas)
{
    auto src = MakeImage(5, 3, 8, 1, RI_KIND_PALETTE, 4);
    AddPalette(*src);
    auto dst = MakeImage(2, 2, 8, 1, 1, 9);
    unsigned char *oldPixels = dst->pixels;
    for (long failAt : {1L, 2L}) {
        InjectAllocFailure fail(failAt); // the palette, then the pixels
        EXPECT_EQ(dst->CopyFrom(*src, 1, 1), 0);
        EXPECT_EQ(dst->width, 2);
        EXPECT_EQ(dst->pixels, oldPixels);
        EXPECT_EQ(dst->pixels[3], 9);
        EXPECT_EQ(dst->hPalette, nullptr);
    }
}

TEST(RasterImage, FreeKeepsTiePointCountFreeRasterImageDropsIt)
{
    auto img = MakeImage(2, 2);
    img->tiePointCount = 2;
    img->tiePoints = static_cast<double *>(GlobalAllocLocked(GMEM_MOVEABLE, 96, &img->hTiePoints));
    AddPalette(*img);
    img->Free();
    EXPECT_EQ(img->pixels, nullptr);
    EXPECT_EQ(img->red, nullptr);
    EXPECT_EQ(img->blue, nullptr);
    EXPECT_EQ(img->tiePoints, nullptr);
    EXPECT_EQ(img->tiePointCount, 2);
    EXPECT_EQ(img->width, 2);
    FreeRasterImage(img.get());
    EXPECT_EQ(img->tiePointCount, 0);
}

TEST(RasterImage, PackedBlocksMatchPixelByPixel)
{
    // Blocks read a byte at a time give what reading each pixel gives, at
    // every bit offset, past the right and bottom edges and left of the
    // image, with set bits in the rows' padding that must not leak in.
    auto img = MakeImage(45, 9, 1);
    uint32_t seed = 7;
    for (int64_t i = 0; i < img->GetBlockBytes(); i++)
        img->pixels[i] = static_cast<unsigned char>((seed = seed * 1664525u + 1013904223u) >> 24);
    const int boxes[][4] = {{0, 0, 45, 9}, {3, 1, 8, 2}, {7, 0, 9, 3}, {13, 2, 30, 7}, {40, 5, 20, 10},
                            {44, 8, 1, 1}, {-3, 0, 12, 2}, {1, 0, 17, 9}, {8, 4, 16, 1}, {45, 0, 4, 2}};
    for (const auto &b : boxes) {
        const int x = b[0], y = b[1], w = b[2], n = b[3], outRow = (w + 7) / 8;
        std::vector<unsigned char> fast(static_cast<size_t>(outRow) * n, 0xAA), slow(fast.size(), 0xAA);
        ASSERT_EQ(img->GetPackedBlock(x, y, fast.data(), w, n), 1);
        for (int r = y; r < std::min(y + n, img->height); r++) {
            std::fill_n(slow.begin() + (r - y) * outRow, outRow, 0);
            for (int c = std::max(x, 0); c < std::min(x + w, img->width); c++)
                if (img->GetPixel1(c, r))
                    slow[(r - y) * outRow + (c - x) / 8] |= static_cast<unsigned char>(0x80 >> ((c - x) % 8));
        }
        EXPECT_EQ(fast, slow) << "block at " << x << "," << y << " of " << w << " x " << n;
    }
}

TEST(RasterImage, RowsAndBlocks)
{
    auto bits = MakeImage(10, 3, 1);
    const unsigned char row[10] = {1, 0, 1, 1, 0, 0, 0, 0, 1, 1};
    ASSERT_EQ(bits->PutRow1(1, row), 1);
    EXPECT_EQ(bits->pixels[2], 0xB0);
    EXPECT_EQ(bits->pixels[3], 0xC0); // bits after the last pixel are 0
    unsigned char back[10];
    bits->GetRow1(1, back);
    EXPECT_EQ(std::vector<unsigned char>(back, back + 10), std::vector<unsigned char>(row, row + 10));

    // A packed block starting at column 2: column 2 becomes the top bit.
    unsigned char packed[2 * 2] = {0};
    ASSERT_EQ(bits->GetPackedBlock(2, 1, packed, 8, 2), 1);
    EXPECT_EQ(packed[0], 0xC0 | 0x03); // columns 2,3 and 8,9
    EXPECT_EQ(packed[1], 0);

    // PutBlock with trim 1 leaves the block's last row and column alone; a
    // 1-bit block inside one byte changes only its own bits.
    auto grey = MakeImage(4, 4, 8, 1, 1, 0);
    const unsigned char block[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_EQ(grey->PutBlock(1, 1, block, 3, 3, 1), 1);
    EXPECT_EQ(grey->GetPixel8(1, 1), 1);
    EXPECT_EQ(grey->GetPixel8(2, 2), 5);
    EXPECT_EQ(grey->GetPixel8(3, 1), 0);
    EXPECT_EQ(grey->GetPixel8(1, 3), 0);
    auto b2 = MakeImage(8, 1, 1, 1, 1, 0xFF);
    const unsigned char zeros[3] = {0, 0, 0};
    b2->PutBlock(2, 0, zeros, 3, 1, 0);
    EXPECT_EQ(b2->pixels[0], 0xC7);

    // Reads stop at the bottom row.
    std::vector<unsigned char> out(4 * 6, 0xEE);
    ASSERT_EQ(grey->GetBlock(0, 2, out.data(), 4, 6), 1);
    EXPECT_EQ(out[4 * 2], 0xEE);

    auto deep = MakeImage(2, 2, 16);
    EXPECT_EQ(deep->GetBlock(0, 0, out.data(), 2, 2), 0);
    EXPECT_EQ(grey->GetBlock(0, 0, nullptr, 2, 2), 0);
}

TEST(RasterImage, ScanRows)
{
    // 1-bit rows of width 12: 2 bytes padded to 4; the last partial byte is
    // written too, with the bits past the width cleared.
    auto bits = MakeImage(12, 2, 1);
    const unsigned char in[8] = {0xAB, 0xFF, 0, 0, 0x12, 0x3F, 0, 0};
    ASSERT_EQ(bits->PutScanRows(0, 0, in, 12, 2), 1);
    EXPECT_EQ(bits->pixels[0], 0xAB);
    EXPECT_EQ(bits->pixels[1], 0xF0);
    EXPECT_EQ(bits->pixels[2], 0x12);
    EXPECT_EQ(bits->pixels[3], 0x30);

    // RGB triples go to the three planes; rows padded to 4 bytes.
    auto rgb = MakeImage(1, 2, 8, 3, RI_KIND_RGB);
    const unsigned char triples[8] = {1, 2, 3, 0, 4, 5, 6, 0};
    ASSERT_EQ(rgb->PutScanRows(0, 0, triples, 1, 2), 1);
    EXPECT_EQ(rgb->GetPixel(0, 1), 0x040506);

    auto grey = MakeImage(3, 3);
    const unsigned char g[8] = {1, 2, 3, 0, 4, 5, 6, 0};
    ASSERT_EQ(grey->PutScanRows(0, 1, g, 3, 5), 1); // stops at the last row
    EXPECT_EQ(grey->GetPixel8(2, 2), 6);
}

TEST(RasterImage, PixelsThroughAStream)
{
    auto img = MakeImage(9, 3, 1, 1, 1, 0x5A);
    FILE *fp = std::tmpfile();
    ASSERT_NE(fp, nullptr);
    ASSERT_EQ(img->WritePixels(fp), 1);
    img->pixels[0] = 0;
    ASSERT_EQ(img->ReadPixels(fp), 1);
    EXPECT_EQ(img->pixels[0], 0x5A);

    // A stream shorter than the plane: a failed read.
    auto bigger = MakeImage(9, 4, 1);
    EXPECT_EQ(bigger->ReadPixels(fp), 0);
    std::fclose(fp);
    EXPECT_EQ(img->WritePixels(nullptr), 0);
}

TEST(RasterImage, PaletteAndInverseTable)
{
    auto pal = MakeImage(2, 2, 8, 1, RI_KIND_PALETTE);
    AddPalette(*pal);
    // Entries 1 and 2 lie at equal distance from (10, 0, 0): the lower wins.
    pal->red[1] = 5;
    pal->red[2] = 15;
    for (int i = 3; i < 256; i++)
        pal->red[i] = pal->green[i] = pal->blue[i] = 255;
    pal->red[0] = pal->green[0] = pal->blue[0] = 200;
    EXPECT_EQ(pal->NearestPaletteIndex(10, 0, 0), 1);
    unsigned char r = 0, g = 0, b = 0;
    pal->GetPaletteEntry(258, r, g, b);
    EXPECT_EQ(r, 15);

    auto grey = MakeImage(2, 2);
    AddPalette(*grey);
    EXPECT_EQ(grey->NearestPaletteIndex(77, 1, 2), 77);

    auto rgb = MakeImage(2, 2, 8, 3, RI_KIND_RGB);
    AddPalette(*rgb);
    rgb->red[4] = 255;
    rgb->green[4] = 0;
    rgb->blue[4] = 0;
    rgb->inverse = static_cast<unsigned char *>(
        GlobalAllocLocked(GMEM_MOVEABLE | GMEM_ZEROINIT, RI_INVERSE_TABLE_BYTES, &rgb->hInverse));
    rgb->UpdateInverseColor(250, 3, 0);
    EXPECT_EQ(rgb->inverse[(0 >> 3) * 1024 + (3 >> 3) * 32 + (250 >> 3)], 4);
}
