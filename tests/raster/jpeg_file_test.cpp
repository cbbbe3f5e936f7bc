/*
 * Checks the JPEG reader and writer by taking each file along a second path, the fixtures' own
 * libjpeg calls, and comparing pixels. Decoded samples must agree exactly, while samples that went
 * through the writer's lossy coding are compared within a tolerance. Two of the bad files are made
 * by encoding a good one and altering its bytes before it is read. Failing calls are also checked
 * for what they leave behind: an empty record after a read, the previous file after a write.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ImageFixtures.h"
#include "raster/ImageFile.h"
#include "raster/JpegFile.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

using namespace fixtures;

namespace {

// A gentle ramp survives lossy coding with small errors. The sizes used here keep it below 256, so
// the cast never wraps to a sharp edge: the 32x16 image with four components peaks at 31 * 3 + 15
// * 2 + 3 * 40 = 243.
std::vector<uint8_t> Smooth(int w, int h, int components)
{
    std::vector<uint8_t> d(static_cast<size_t>(w) * h * components);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int c = 0; c < components; c++)
                d[(static_cast<size_t>(y) * w + x) * components + c] = static_cast<uint8_t>(x * 3 + y * 2 + c * 40);
    return d;
}

int MaxDifference(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b)
{
    int worst = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); i++)
        worst = std::max(worst, std::abs(a[i] - b[i]));
    // Two 8-bit samples differ by at most 255, so 999 fails whatever tolerance the caller allows
    // when the sizes differ.
    return a.size() == b.size() ? worst : 999;
}

} // namespace

TEST(JpegRead, GreyAndColourAsLibjpegDecodesThem)
{
    TempDir dir;
    struct Case {
        int components;
        J_COLOR_SPACE space;
        int planes, kind;
    } cases[] = {{1, JCS_GRAYSCALE, 1, 1}, {3, JCS_RGB, 3, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.components);
        const int w = 37, h = 21;
        const std::string path = dir.File("t.jpg");
        ASSERT_TRUE(WriteJpeg(path, w, h, c.components, c.space, Smooth(w, h, c.components)));
        JpegContent want;
        ASSERT_TRUE(ReadJpeg(path, &want));
        CRasterImage img;
        ASSERT_EQ(ReadJpegImage(path.c_str(), &img), JPEG_OK);
        EXPECT_EQ(img.width, w);
        EXPECT_EQ(img.height, h);
        EXPECT_EQ(img.bitsPerSample, 8);
        EXPECT_EQ(img.planes, c.planes);
        EXPECT_EQ(img.kind, c.kind);
        // Both sides decode the same file, so the coding loss is already in each of them and
        // equality can be exact.
        EXPECT_EQ(Interleaved(img), want.data);
    }
}

TEST(JpegRead, FailuresEndWithAnEmptyRecord)
{
    TempDir dir;
    const int w = 32, h = 16;
    ASSERT_TRUE(WriteJpeg(dir.File("cmyk.jpg"), w, h, 4, JCS_CMYK, Smooth(w, h, 4)));
    ASSERT_TRUE(WriteJpeg(dir.File("good.jpg"), w, h, 3, JCS_RGB, Smooth(w, h, 3)));
    std::vector<uint8_t> bytes = ReadFileByteVector(dir.File("good.jpg"));
    // The frame header's sample precision: 7 bits is no JPEG libjpeg reads.
    for (size_t i = 0; i + 4 < bytes.size(); i++)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            // The marker takes two bytes and the segment length two more, which puts the precision
            // at i + 4.
            bytes[i + 4] = 7;
            break;
        }
    WriteFileBytes(dir.File("precision.jpg"), bytes);
    WriteFileBytes(dir.File("header-only.jpg"), std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xD9});

    RecordingUiServices ui;
    ScopedUi scope(ui);
    for (const char *name : {"cmyk.jpg", "precision.jpg", "header-only.jpg"}) {
        SCOPED_TRACE(name);
        // The record starts with pixels of its own, so the checks below show that a failed read
        // also drops what was there before.
        auto img = MakeImage(4, 4);
        EXPECT_EQ(ReadJpegImage(dir.File(name).c_str(), img.get()), JPEG_FAILED);
        EXPECT_EQ(img->pixels, nullptr);
        EXPECT_EQ(img->width, 0);
    }
    CRasterImage img;
    EXPECT_EQ(ReadJpegImage(dir.File("missing.jpg").c_str(), &img), JPEG_CANNOT_OPEN);
    EXPECT_TRUE(ui.events.empty()); // the reader itself shows nothing
}

TEST(JpegRead, ScanFloodIsRefused)
{
    // A progressive file whose first scan is repeated until the decoder
    // would be busy for ever: libjpeg only warns about each repeat.
    TempDir dir;
    const int w = 16, h = 16;
    const std::string path = dir.File("p.jpg");
    {
        FILE *fp = std::fopen(path.c_str(), "wb");
        ASSERT_NE(fp, nullptr);
        jpeg_compress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_compress(&cinfo);
        jpeg_stdio_dest(&cinfo, fp);
        cinfo.image_width = w;
        cinfo.image_height = h;
        cinfo.input_components = 1;
        cinfo.in_color_space = JCS_GRAYSCALE;
        jpeg_set_defaults(&cinfo);
        // Progressive coding spreads the image over several scans, which gives the search below a
        // second scan header to find.
        jpeg_simple_progression(&cinfo);
        jpeg_start_compress(&cinfo, TRUE);
        std::vector<uint8_t> row(w, 128);
        for (int y = 0; y < h; y++) {
            JSAMPROW r = row.data();
            jpeg_write_scanlines(&cinfo, &r, 1);
        }
        jpeg_finish_compress(&cinfo);
        jpeg_destroy_compress(&cinfo);
        std::fclose(fp);
    }
    std::vector<uint8_t> bytes = ReadFileByteVector(path);
    size_t sos = 0, next = 0;
    // The search starts behind the two-byte start-of-image marker. The first FF DA opens the first
    // scan and the second one ends the piece to repeat, including whatever tables stand between
    // the two scans.
    for (size_t i = 2; i + 1 < bytes.size(); i++)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) {
            if (!sos) {
                sos = i;
            } else {
                next = i;
                break;
            }
        }
    ASSERT_GT(next, sos);
    const std::vector<uint8_t> scan(bytes.begin() + static_cast<std::ptrdiff_t>(sos),
                                    bytes.begin() + static_cast<std::ptrdiff_t>(next));
    // This prefix already holds the headers and the first scan once, so the loop brings the total
    // to 1501 copies.
    std::vector<uint8_t> flood(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(next));
    for (int i = 0; i < 1500; i++)
        flood.insert(flood.end(), scan.begin(), scan.end());
    // FF D9 is the end-of-image marker: the file is complete, and its only oddity is the number of
    // scans.
    flood.push_back(0xFF);
    flood.push_back(0xD9);
    WriteFileBytes(path, flood);
    CRasterImage img;
    EXPECT_EQ(ReadJpegImage(path.c_str(), &img), JPEG_FAILED);
    EXPECT_EQ(img.pixels, nullptr);
}

TEST(JpegWrite, GreyAndRgb)
{
    TempDir dir;
    const int w = 40, h = 24;
    for (int kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        const int planes = kind == 2 ? 3 : 1;
        auto img = MakeImage(w, h, 8, planes, kind);
        for (int p = 0; p < planes; p++)
            Fill8(*img, [p](int x, int y) { return x * 3 + y * 2 + p * 40; }, p);
        const std::string path = dir.File("w.jpg");
        ASSERT_EQ(WriteJpegImage(path.c_str(), 50, img.get()), JPEG_OK);
        JpegContent f;
        ASSERT_TRUE(ReadJpeg(path, &f));
        EXPECT_FALSE(f.progressive); // baseline
        EXPECT_EQ(f.components, planes);
        EXPECT_EQ(f.space, planes == 3 ? JCS_YCbCr : JCS_GRAYSCALE);
        std::vector<uint8_t> want = Interleaved(*img);
        // An old 0 is expected as 255 in the file and an old 255 as 0, because a JPEG grey image
        // shows 0 as black.
        if (kind == 0) // 0 is white: written so that it looks the same
            for (uint8_t &v : want)
                v = static_cast<uint8_t>(255 - v);
        // Quality 50 loses detail, so each sample may be off by up to 12. The size check inside
        // MaxDifference still applies.
        EXPECT_LE(MaxDifference(f.data, want), 12);

        CRasterImage back;
        ASSERT_EQ(ReadJpegImage(path.c_str(), &back), JPEG_OK);
        EXPECT_EQ(Interleaved(back), f.data);
    }
}

TEST(JpegWrite, RefusalsAndFailures)
{
    TempDir dir;
    const std::string path = dir.File("x.jpg");
    for (int kind : {RI_KIND_PALETTE, RI_KIND_CLASSIFIED}) {
        auto img = MakeImage(8, 8, 8, 1, kind);
        EXPECT_EQ(WriteJpegImage(path.c_str(), 50, img.get()), JPEG_FAILED);
    }
    auto bits = MakeImage(8, 8, 1);
    EXPECT_EQ(WriteJpegImage(path.c_str(), 50, bits.get()), JPEG_FAILED);
    EXPECT_FALSE(std::filesystem::exists(path)); // refused without creating a file

    auto img = MakeImage(8, 8);
    // The directory "none" does not exist, so the file cannot be created, which has a result code
    // of its own.
    EXPECT_EQ(WriteJpegImage(dir.File("none/x.jpg").c_str(), 50, img.get()), JPEG_CANNOT_OPEN);

    // A library error (wider than JPEG allows) leaves the old file as it was.
    WriteFileBytes(path, "previous");
    // JPEG keeps the width in 16 bits, at most 65535, so 70000 columns cannot be written and the
    // error comes from the library, after the image's kind and depth have been accepted.
    auto wide = MakeImage(70000, 1);
    EXPECT_EQ(WriteJpegImage(path.c_str(), 50, wide.get()), JPEG_FAILED);
    const std::vector<uint8_t> bytes = ReadFileByteVector(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "previous");
    // Only x.jpg may be in the directory. A partial or temporary file left by one of the failed
    // writes would raise the count.
    int files = 0;
    for (const auto &e : std::filesystem::directory_iterator(dir.Path())) {
        (void)e;
        files++;
    }
    EXPECT_EQ(files, 1);
}
