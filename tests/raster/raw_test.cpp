/*
 * Tests raw images described by a text header: writing and parsing the header, finding the data
 * file it names, and loading the samples. Most tests put a data file in a temporary folder, pass
 * header text to ReadHeaderText and compare the record's pixels with the bytes that went into the
 * file. The fixture also records user interface events, because whether a failure is reported or
 * silent is part of what is checked. The same record is reused from one read to the next, so stale
 * contents after a failure would show.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/SafeFile.h"
#include "platform/UiServices.h"
#include "raster/ImageFile.h"
#include "raster/RawFile.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Binary mode keeps CR LF and sample bytes exactly as given. A failed ASSERT_NE returns from this
// helper only; the calling test carries on with the failure recorded.
void WriteBytes(const std::string &path, const Bytes &bytes)
{
    FILE *fp = std::fopen(path.c_str(), "wb");
    ASSERT_NE(fp, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), fp);
    std::fclose(fp);
}

void WriteText(const std::string &path, const std::string &text)
{
    WriteBytes(path, Bytes(text.begin(), text.end()));
}

// Repeatable bytes from a linear congruential generator, whose seed wraps modulo 2^32. Bits 16 to
// 23 are used because the low bits of such a generator repeat quickly. Seed 1 becomes 0x41C67EA6,
// so the first byte is 0xC6. Equal seeds give equal sequences, which lets a test rebuild a file's
// contents instead of reading them back.
Bytes PseudoRandomBytes(size_t n, uint32_t seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1103515245u + 12345u;
        b[i] = static_cast<uint8_t>(seed >> 16);
    }
    return b;
}

class RawTest : public ::testing::Test {
protected:
    RawTest() : scope(ui) {}

    // Overwrites the same h.hdr on each call and reads into the shared img. A relative FILENAME
    // such as d.raw is found because the header lies in the same folder as the data.
    int ReadHeaderText(const std::string &text)
    {
        WriteText(dir.File("h.hdr"), text);
        return ReadRawImageByHeader(dir.File("h.hdr").c_str(), &img);
    }

    // The size is compared before the bytes, so std::equal cannot run past the pixel block, and a
    // block of the wrong size fails even if its beginning matches.
    bool PixelsAre(const Bytes &expect) const
    {
        const int64_t n = img.GetBlockBytes();
        return img.pixels && n == static_cast<int64_t>(expect.size()) &&
               std::equal(expect.begin(), expect.end(), img.pixels);
    }

    // scope is built from ui, so ui must stay declared first: members are constructed in
    // declaration order and destroyed in reverse.
    RecordingUiServices ui;
    ScopedUi scope;
    TempDir dir;
    CRasterImage img;
};

// SKIPBYTES -1 means that the image is the end of the file: the data is 300 + 1048576 bytes, so
// reading starts at offset 300. The leading bytes use another seed, so starting at 0 would not
// match.
TEST_F(RawTest, TheDefaultHeaderReadsTheLastMebibyteOfItsDataFile)
{
    const Bytes image = PseudoRandomBytes(1024 * 1024, 1);
    Bytes data = PseudoRandomBytes(300, 2);
    data.insert(data.end(), image.begin(), image.end());
    WriteBytes(dir.File("scan.raw"), data);

    RawImageHeader h; // what the import dialog starts with
    h.fileName = dir.File("scan.raw");
    h.columns = 1024;
    h.rows = 1024;
    h.planes = 1;
    h.bitsPerPixel = 8;
    h.skipBytes = -1;
    h.photometric = RAW_MINISWHITE;
    ASSERT_TRUE(WriteRawImageHeader(dir.File("scan.hdr"), h));

    Bytes written;
    ASSERT_TRUE(ReadWholeFile(dir.File("scan.hdr"), written));
    // Compares the whole text, which pins the order of the keys, the CR LF line ends and the
    // LITTLEENDIAN line, for which the test sets no field.
    EXPECT_EQ(std::string(written.begin(), written.end()),
              "FILENAME " + dir.File("scan.raw") +
                  "\r\nCOLS 1024\r\nROWS 1024\r\nPLANES 1\r\nBITSPERPIXEL 8\r\nSKIPBYTES -1\r\n"
                  "LITTLEENDIAN\r\nMINISWHITE\r\n");

    ASSERT_EQ(ReadRawImageByHeader(dir.File("scan.hdr").c_str(), &img), 1);
    EXPECT_EQ(img.width, 1024);
    EXPECT_EQ(img.height, 1024);
    EXPECT_EQ(img.planes, 1);
    EXPECT_EQ(img.bitsPerSample, 8);
    EXPECT_EQ(img.kind, RI_KIND_WHITE_IS_ZERO);
    EXPECT_TRUE(PixelsAre(image));
    EXPECT_TRUE(ui.events.empty());

    // The loader recognises the header by its first bytes.
    CRasterImage loaded;
    EXPECT_EQ(GetImageFileType(dir.File("scan.hdr").c_str()), IMAGE_FILE_RAW_HEADER);
    ASSERT_EQ(LoadImageFile(dir.File("scan.hdr").c_str(), &loaded), 1);
    EXPECT_EQ(loaded.width, 1024);
}

// The folder is renamed after the headers are written, so the absolute path in a.hdr no longer
// exists. The others name Windows paths with either slash, a path relative to the header, and a
// drive letter without a slash.
TEST_F(RawTest, AMovedDataFileIsFoundByItsName)
{
    const Bytes image = PseudoRandomBytes(6 * 4, 3);
    const std::string old = dir.File("old");
    std::filesystem::create_directories(old + "/sub");
    WriteBytes(old + "/map.raw", image);
    WriteBytes(old + "/sub/inner.raw", image);
    const std::string rest = "COLS 6\nROWS 4\nPLANES 1\nBITSPERPIXEL 8\nSKIPBYTES 0\n";
    WriteText(old + "/a.hdr", "FILENAME " + old + "/map.raw\n" + rest);
    WriteText(old + "/b.hdr", "FILENAME C:\\Scans\\2019\\map.raw\r\n" + rest);
    WriteText(old + "/c.hdr", "FILENAME D:/Scans/map.raw\n" + rest);
    // inner.raw exists only in sub, so this header needs the relative path resolved from its own
    // folder; looking for the bare name beside the header would fail.
    WriteText(old + "/d.hdr", "FILENAME sub/inner.raw\n" + rest);
    WriteText(old + "/e.hdr", "FILENAME X:map.raw\n" + rest);
    std::filesystem::rename(old, dir.File("new"));

    for (const char *header : {"a.hdr", "b.hdr", "c.hdr", "d.hdr", "e.hdr"}) {
        const std::string path = dir.File("new") + "/" + header;
        ASSERT_EQ(ReadRawImageByHeader(path.c_str(), &img), 1) << header;
        EXPECT_TRUE(PixelsAre(image)) << header;
    }
    EXPECT_EQ(LocateRawDataFile(dir.File("new/a.hdr"), old + "/map.raw"), dir.File("new") + "/map.raw");
    // No file of that name lies beside the header, so the result is an empty string. An empty name
    // gives the same.
    EXPECT_EQ(LocateRawDataFile(dir.File("new/a.hdr"), old + "/gone.raw"), "");
    EXPECT_EQ(LocateRawDataFile(dir.File("new/a.hdr"), ""), "");
}

TEST_F(RawTest, SampleLayoutsAndTheirKinds)
{
    WriteBytes(dir.File("d.raw"), PseudoRandomBytes(4096, 4));
    // Same seed as the file, hence the same bytes.
    const Bytes all = PseudoRandomBytes(4096, 4);
    struct Case {
        const char *lines;
        int width, height, bits, planes, kind;
        int64_t bytes, skip;
    } cases[] = {
        {"COLS 5\nROWS 3\nPLANES 1\nBITSPERPIXEL 8\nSKIPBYTES 10\nCOLOR\n", 5, 3, 8, 1, RI_KIND_BLACK_IS_ZERO, 15, 10},
        {"COLS 5\nROWS 3\nPLANES 3\nBITSPERPIXEL 8\nCOLOR\n", 5, 3, 8, 3, RI_KIND_RGB, 45, 0},
        {"COLS 5\nROWS 3\nPLANES 1\nBITSPERPIXEL 8\n", 5, 3, 8, 1, RI_KIND_BLACK_IS_ZERO, 15, 0},
        {"COLS 5\nROWS 3\nPLANES 1\nBITSPERPIXEL 16\nMINISWHITE\nSKIPBYTES -1\n", 5, 3, 16, 1, RI_KIND_WHITE_IS_ZERO, 30,
         4096 - 30},
        {"COLS 13\nROWS 3\nPLANES 1\nBITSPERPIXEL 1\nMINISWHITE\n", 13, 3, 1, 1, RI_KIND_WHITE_IS_ZERO, 6, 0},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(ReadHeaderText("FILENAME d.raw\n" + std::string(c.lines)), 1) << c.lines;
        EXPECT_EQ(img.width, c.width);
        EXPECT_EQ(img.height, c.height);
        EXPECT_EQ(img.bitsPerSample, c.bits);
        EXPECT_EQ(img.planes, c.planes);
        EXPECT_EQ(img.kind, c.kind) << c.lines;
        // The record must equal a plain slice of the file: planes follow one another as stored,
        // and 16-bit samples are not byte-swapped.
        EXPECT_TRUE(PixelsAre(Bytes(all.begin() + c.skip, all.begin() + c.skip + c.bytes))) << c.lines;
    }
    EXPECT_TRUE(ui.events.empty());
}

TEST_F(RawTest, UnusableHeadersAreRefusedSilently)
{
    WriteBytes(dir.File("d.raw"), PseudoRandomBytes(4096, 5));
    std::filesystem::create_directories(dir.File("folder.raw"));
    // The last two entries fail on length alone: 100 x 100 needs 10000 of 4096 bytes, and 4000 +
    // 100 runs 4 bytes past the end. COLS 99999999999 does not fit in 32 bits, while 2000000000 x
    // 2000 has factors that fit but a product of 4 * 10^12 bytes. /dev/zero never runs out of
    // data, so a short read cannot be what refuses it.
    const char *cases[] = {
        "FILENAME d.raw\nCOLS 5\nPLANES 1\nBITSPERPIXEL 8\n",              // no ROWS
        "FILENAME d.raw\nROWS 5\nPLANES 1\nBITSPERPIXEL 8\n",              // no COLS
        "FILENAME d.raw\n  COLS 5\nROWS 5\nPLANES 1\nBITSPERPIXEL 8\n",    // indented key
        "FILENAME d.raw\ncols 5\nROWS 5\nPLANES 1\nBITSPERPIXEL 8\n",      // keys are case-sensitive
        "FILENAME d.raw\nCOLS 5\nROWS 5\nBITSPERPIXEL 8\n",                // no PLANES
        "FILENAME d.raw\nCOLS 5\nROWS 5\nPLANES 1\n",                      // no BITSPERPIXEL
        "FILENAME d.raw\nCOLS 5\nROWS 5\nPLANES 1\nBITSPERPIXEL 4\n",      // 4 bits
        "FILENAME d.raw\nCOLS 5\nROWS 5\nPLANES 1\nBITSPERPIXEL 12\n",     // 12 bits
        "FILENAME d.raw\nCOLS 5\nROWS 5\nPLANES 2\nBITSPERPIXEL 8\n",      // 2 planes
        "FILENAME d.raw\nCOLS 5\nROWS 5\nPLANES 3\nBITSPERPIXEL 16\n",     // 3 planes of 16 bits
        "FILENAME d.raw\nCOLS 5\nROWS 5\nPLANES 3\nBITSPERPIXEL 1\n",      // 3 planes of 1 bit
        "FILENAME d.raw\nCOLS -5\nROWS 5\nPLANES 1\nBITSPERPIXEL 8\n",     // negative size
        "FILENAME d.raw\nCOLS 99999999999\nROWS 5\nPLANES 1\nBITSPERPIXEL 8\n",
        "FILENAME d.raw\nCOLS 2000000000\nROWS 2000\nPLANES 1\nBITSPERPIXEL 8\n",
        "FILENAME\nCOLS 5\nROWS 5\nPLANES 1\nBITSPERPIXEL 8\n",            // no file name
        "FILENAME gone.raw\nCOLS 5\nROWS 5\nPLANES 1\nBITSPERPIXEL 8\n",   // no such file
        "FILENAME folder.raw\nCOLS 5\nROWS 5\nPLANES 1\nBITSPERPIXEL 8\n", // not a regular file
        "FILENAME /dev/zero\nCOLS 5\nROWS 5\nPLANES 1\nBITSPERPIXEL 8\n",
        "FILENAME d.raw\nCOLS 100\nROWS 100\nPLANES 1\nBITSPERPIXEL 8\nSKIPBYTES 0\n", // data too short
        "FILENAME d.raw\nCOLS 10\nROWS 10\nPLANES 1\nBITSPERPIXEL 8\nSKIPBYTES 4000\n",
    };
    for (const char *text : cases) {
        // Loads a valid 1 x 1 image first, so that the null pixels and zero width below show the
        // refused read clearing the record.
        ASSERT_EQ(ReadHeaderText("FILENAME d.raw\nCOLS 1\nROWS 1\nPLANES 1\nBITSPERPIXEL 8\n"), 1);
        EXPECT_EQ(ReadHeaderText(text), 0) << text;
        EXPECT_EQ(img.pixels, nullptr) << text;
        EXPECT_EQ(img.width, 0) << text;
    }
    EXPECT_TRUE(ui.events.empty());
    EXPECT_EQ(ReadRawImageByHeader(dir.File("none.hdr").c_str(), &img), 0);
}

// One byte is missing: 99 - 100 gives a start of -1. That is reported once for SKIPBYTES -1,
// whereas the same shortage with SKIPBYTES 0 fails without a message.
TEST_F(RawTest, ADataFileTooShortForANegativeSkipIsReported)
{
    WriteBytes(dir.File("d.raw"), PseudoRandomBytes(99, 6));
    EXPECT_EQ(ReadHeaderText("FILENAME d.raw\nCOLS 10\nROWS 10\nPLANES 1\nBITSPERPIXEL 8\nSKIPBYTES -1\n"), 0);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0], "Failed reading image: file size doesn't match image size.");
    EXPECT_EQ(img.pixels, nullptr);

    // Drops the first message, so the check below sees only the second read.
    ui.events.clear();
    EXPECT_EQ(ReadHeaderText("FILENAME d.raw\nCOLS 10\nROWS 10\nPLANES 1\nBITSPERPIXEL 8\nSKIPBYTES 0\n"), 0);
    EXPECT_TRUE(ui.events.empty());

    if (geteuid() != 0) { // the owner of everything can open anything
        std::filesystem::permissions(dir.File("d.raw"), std::filesystem::perms::none);
        // 9 x 11 is exactly the 99 bytes in the file, so the size fits and the failure comes from
        // opening it.
        EXPECT_EQ(ReadHeaderText("FILENAME d.raw\nCOLS 9\nROWS 11\nPLANES 1\nBITSPERPIXEL 8\n"), 0);
        EXPECT_TRUE(ui.Saw("Error: Can not open image to read."));
    }
}

TEST_F(RawTest, HeaderLinesAreReadAsWritten)
{
    // CR LF lines, a later line overriding an earlier one, keys matched by
    // their beginning in a fixed order, values after one separator.
    WriteText(dir.File("h.hdr"), "FILENAME first.raw\r\nFILENAME C:\\data\\second name.raw\r\nCOLS\t640\r\n"
                                 "COLSPAN 7\r\nROWS 480 rows\r\nPLANES 3\r\nBITSPERPIXEL 8\r\nSKIPBYTES 128\r\n"
                                 "COLOR\r\nMINISWHITE\r\nLITTLEENDIAN\r\n# comment\r\n");
    RawImageHeader h;
    ASSERT_TRUE(ReadRawImageHeader(dir.File("h.hdr"), &h));
    EXPECT_EQ(h.fileName, "C:\\data\\second name.raw");
    // The COLSPAN line also replaces the 640 read from the earlier COLS line; its text is not a
    // number, so the result is 0.
    EXPECT_EQ(h.columns, 0) << "COLSPAN is a COLS line whose value begins at 'P'";
    // Parsing stops after the digits, so the trailing word is ignored.
    EXPECT_EQ(h.rows, 480);
    EXPECT_EQ(h.planes, 3);
    EXPECT_EQ(h.bitsPerPixel, 8);
    EXPECT_EQ(h.skipBytes, 128);
    // COLOR comes earlier in the file, and the later MINISWHITE replaces it.
    EXPECT_EQ(h.photometric, RAW_MINISWHITE);

    // Items a file leaves out keep the values they had (the import dialog
    // reads a header over its own values).
    WriteText(dir.File("part.hdr"), "ROWS 9\nMINISBLACK\n");
    RawImageHeader dialog;
    dialog.fileName = "keep.raw";
    dialog.columns = 1024;
    dialog.skipBytes = -1;
    dialog.photometric = RAW_COLOR;
    // The file sets only ROWS and the photometric value, so the name, the columns and the skip
    // must come through untouched. Callers that want defaults have to fill them in before reading.
    ASSERT_TRUE(ReadRawImageHeader(dir.File("part.hdr"), &dialog));
    EXPECT_EQ(dialog.fileName, "keep.raw");
    EXPECT_EQ(dialog.columns, 1024);
    EXPECT_EQ(dialog.rows, 9);
    EXPECT_EQ(dialog.skipBytes, -1);
    EXPECT_EQ(dialog.photometric, RAW_MINISBLACK);
    EXPECT_FALSE(ReadRawImageHeader(dir.File("none.hdr"), &dialog));

    // Written and read back.
    RawImageHeader out;
    out.fileName = "C:\\maps\\sheet 4.raw";
    out.columns = 7;
    out.rows = 9;
    out.planes = 3;
    out.bitsPerPixel = 8;
    // Larger than 4294967295, so the offset must stay 64 bits wide both when written and when
    // parsed.
    out.skipBytes = 5000000000LL;
    out.photometric = RAW_COLOR;
    ASSERT_TRUE(WriteRawImageHeader(dir.File("out.hdr"), out));
    RawImageHeader back;
    ASSERT_TRUE(ReadRawImageHeader(dir.File("out.hdr"), &back));
    EXPECT_EQ(back.fileName, out.fileName);
    EXPECT_EQ(back.columns, 7);
    EXPECT_EQ(back.rows, 9);
    EXPECT_EQ(back.planes, 3);
    EXPECT_EQ(back.skipBytes, 5000000000LL);
    EXPECT_EQ(back.photometric, RAW_COLOR);
    EXPECT_FALSE(WriteRawImageHeader(dir.File("no/such/folder/x.hdr"), out));
}

// The 100 data bytes fit the 10 x 10 image exactly, leaving the injected failure of the first
// allocation as the only reason to fail. It must be silent and leave no pixels.
TEST_F(RawTest, OutOfMemoryFailsWithAnEmptyRecord)
{
    WriteBytes(dir.File("d.raw"), PseudoRandomBytes(100, 7));
    InjectAllocFailure fail(1);
    EXPECT_EQ(ReadHeaderText("FILENAME d.raw\nCOLS 10\nROWS 10\nPLANES 1\nBITSPERPIXEL 8\n"), 0);
    EXPECT_EQ(img.pixels, nullptr);
    EXPECT_TRUE(ui.events.empty());
}

} // namespace
