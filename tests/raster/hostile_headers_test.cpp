// Headers that declare images far larger than their files: every reader
// refuses them before taking memory the file's bytes cannot back.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/UiServices.h"
#include "raster/ImageFile.h"
#include "support/HostileImages.h"
#include "support/TestSupport.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEL_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZEL_UNDER_ASAN 1
#endif

namespace {

// A BMP of w×h at the given bits with 16 bytes of pixel data.
Bytes Bmp(int32_t w, int32_t h, uint16_t bits)
{
    const uint32_t colours = bits <= 8 ? (1u << bits) : 0;
    const uint32_t dataAt = 14 + 40 + colours * 4;
    Bytes b = {'B', 'M'};
    Le32(b, dataAt + 16);
    Le32(b, 0);
    Le32(b, dataAt);
    Le32(b, 40);
    Le32(b, static_cast<uint32_t>(w));
    Le32(b, static_cast<uint32_t>(h));
    Le16(b, 1);
    Le16(b, bits);
    Le32(b, 0);
    Le32(b, 0);
    Le32(b, 2835);
    Le32(b, 2835);
    Le32(b, colours);
    Le32(b, 0);
    b.insert(b.end(), colours * 4 + 16, 0x40);
    return b;
}

// A PNG of w×h with an IHDR, a tiny IDAT and IEND.
Bytes Png(uint32_t w, uint32_t h, uint8_t bits, uint8_t colourType)
{
    Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    auto chunk = [&b](const char *type, const Bytes &data) {
        Be32(b, static_cast<uint32_t>(data.size()));
        Bytes body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        b.insert(b.end(), body.begin(), body.end());
        Be32(b, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
    };
    Bytes ihdr;
    Be32(ihdr, w);
    Be32(ihdr, h);
    ihdr.insert(ihdr.end(), {bits, colourType, 0, 0, 0});
    chunk("IHDR", ihdr);
    chunk("IDAT", Bytes{0x78, 0x9c, 0x63, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01});
    chunk("IEND", Bytes());
    return b;
}

// A baseline grey JPEG of w×h whose scan holds a few bytes: the standard
// tables, one component.
Bytes Jpeg(uint16_t w, uint16_t h)
{
    Bytes b = {0xFF, 0xD8, 0xFF, 0xDB, 0, 67, 0};
    b.insert(b.end(), 64, 1);
    b.insert(b.end(), {0xFF, 0xC0, 0, 11, 8, static_cast<uint8_t>(h >> 8), static_cast<uint8_t>(h),
                       static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w), 1, 1, 0x11, 0});
    // DC table 0: one code of length 1 for category 0; AC table 0: one code of length 1 for EOB.
    Bytes dht = {0xFF, 0xC4, 0, 0};
    for (uint8_t cls : {0x00, 0x10}) {
        dht.push_back(cls);
        dht.push_back(1);
        dht.insert(dht.end(), 15, 0);
        dht.push_back(0);
    }
    dht[3] = static_cast<uint8_t>(dht.size() - 2);
    b.insert(b.end(), dht.begin(), dht.end());
    b.insert(b.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 63, 0});
    b.insert(b.end(), 16, 0x00);
    b.insert(b.end(), {0xFF, 0xD9});
    return b;
}

#ifndef ZEL_UNDER_ASAN
long AddressSpaceBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    statm >> pages;
    return pages * sysconf(_SC_PAGESIZE);
}
#endif

// Reads the file in a child that may take 64 MB beyond what it holds at
// the start (unchecked under the address sanitizer, whose shadow is
// reserved up front); a guard ends a read that would run for minutes.
// 0: refused, 1: read, -1: the child died.
int ReadInChild(const std::string &path)
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        alarm(60);
#ifndef ZEL_UNDER_ASAN
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(AddressSpaceBytes()) + (64u << 20);
        setrlimit(RLIMIT_AS, &limit);
#endif
        RecordingUiServices quiet;
        ScopedUi scope(quiet);
        CRasterImage image;
        const int read = LoadImageFile(path.c_str(), &image);
        _exit(read ? 1 : 0);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

TEST(HostileHeaders, ImagesTheFileCannotBackAreRefused)
{
    TempDir dir;
    struct Case {
        std::string name;
        Bytes bytes;
    };
    std::vector<Case> cases;
    for (uint32_t w = (1u << 31) - 8; w <= (1u << 31) - 1; w++)
        for (uint16_t bits : {1, 4, 8, 16})
            cases.push_back({"wide" + std::to_string(w) + "x" + std::to_string(bits) + ".tif", Tiff({w, 1, bits})});
    for (uint16_t compression : {1, 5, 8, 32773, 4}) {
        // 65536 × 65537 at 8 bits, and a strip beyond the file's end.
        TiffHeader tall{65536, 65537, 8};
        tall.compression = compression;
        if (compression == 4) {
            tall.bits = 1;
            tall.photometric = 0;
        }
        cases.push_back({"tall" + std::to_string(compression) + ".tif", Tiff(tall)});
        TiffHeader away{4000, 4000, 8};
        away.compression = compression;
        away.stripOffset = 1u << 30;
        away.stripBytes = 1u << 24;
        cases.push_back({"away" + std::to_string(compression) + ".tif", Tiff(away)});
    }
    TiffHeader rgb{(1u << 31) - 1, (1u << 31) - 1, 8, 3};
    rgb.photometric = 2;
    cases.push_back({"rgb.tif", Tiff(rgb)});
    for (int tableBits : {1, 8})
        cases.push_back({"frame" + std::to_string(tableBits) + ".gif", Gif(65535, 65535, tableBits)});
    for (uint16_t bits : {1, 8, 24})
        for (int32_t w : {INT32_MAX - 7, INT32_MAX})
            cases.push_back({"wide" + std::to_string(w) + "x" + std::to_string(bits) + ".bmp", Bmp(w, 1, bits)});
    cases.push_back({"tall.bmp", Bmp(65536, -65537, 8)});
    cases.push_back({"big.jpg", Jpeg(40000, 40000)});
    cases.push_back({"big.rlc", Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}});
    cases.push_back({"wide.png", Png((1u << 31) - 1, 1, 1, 0)});
    cases.push_back({"big.png", Png(65535, 65535, 8, 2)});

    for (const Case &c : cases) {
        const std::string path = dir.File(c.name);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(c.bytes.data()),
                                                     static_cast<std::streamsize>(c.bytes.size()));
        EXPECT_EQ(ReadInChild(path), 0) << c.name << " (" << c.bytes.size() << " bytes)";
    }
    // The crafted files are sound where their sizes are: small ones read.
    const std::vector<Case> sound = {{"small.jpg", Jpeg(64, 64)}, {"small.gif", Gif(16, 16, 8)},
                                     {"small.tif", Tiff({64, 2, 1})}, {"small.rlc", Bytes{0, 2, 0, 8, 0, 0, 0, 0}}};
    for (const Case &c : sound) {
        const std::string path = dir.File(c.name);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(c.bytes.data()),
                                                     static_cast<std::streamsize>(c.bytes.size()));
        EXPECT_EQ(ReadInChild(path), 1) << c.name;
    }
}

TEST(HostileHeaders, RowSizesOfWideImagesDoNotOverflow)
{
    CRasterImage image;
    image.width = INT32_MAX;
    image.height = 1;
    image.planes = 1;
    image.bitsPerSample = 1;
    EXPECT_EQ(image.GetRowBytes(), (int64_t(INT32_MAX) + 7) / 8);
    image.bitsPerSample = 16;
    EXPECT_EQ(image.GetRowBytes(), int64_t(INT32_MAX) * 2);
    image.planes = 3;
    image.height = 1000;
    EXPECT_EQ(image.GetPlaneOffset(2), int64_t(INT32_MAX) * 2 * 1000 * 2);
    EXPECT_EQ(image.GetBlockBytes(), -1); // too large to hold
}

// The fuzz targets see the sizes of every header refused for its size.
TEST(HostileHeaders, HeadersBeyondTheReadLimitReachTheHook)
{
    static int calls = 0;
    static int64_t rowBytes = 0;
    SetRefusedHeaderHook([](const CRasterImage &header) {
        calls++;
        rowBytes = header.GetRowBytes();
    });
    const int64_t previous = SetImageReadLimit(1 << 20);
    CRasterImage image;
    image.width = INT32_MAX - 6;
    image.height = 1;
    image.planes = 1;
    image.bitsPerSample = 1;
    EXPECT_EQ(AllocClearedPixels(&image), 0);
    SetImageReadLimit(previous);
    SetRefusedHeaderHook(nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(rowBytes, (int64_t(INT32_MAX) + 1) / 8);
    EXPECT_EQ(image.pixels, nullptr);
}
