// The fax and drawing scans of ../shared/data that the centre-line tests
// run on, read as 1-bit images with ink set.
#ifndef ZEL_TESTS_SUPPORT_BILEVELSHEETS_H
#define ZEL_TESTS_SUPPORT_BILEVELSHEETS_H

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "raster/ImageFile.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

// Paths below ../shared/data.
inline const char *const kBilevelSheets[] = {
    "libtiff/test/images/testfax4.tiff",  "libtiff/test/images/lzw-single-strip.tiff",
    "spandsp/test-data/itu/fax/itu1.pbm", "spandsp/test-data/itu/fax/itu2.pbm",
    "spandsp/test-data/itu/fax/itu3.pbm", "spandsp/test-data/itu/fax/itu4.pbm",
    "spandsp/test-data/itu/fax/itu5.pbm", "spandsp/test-data/itu/fax/itu6.pbm",
    "spandsp/test-data/itu/fax/itu7.pbm", "spandsp/test-data/itu/fax/itu8.pbm",
};

// A raw PBM page (set bits black) or a 1-bit image file as a 1-bit image
// whose set bits are ink; null when it cannot be read or has another depth.
inline std::unique_ptr<CRasterImage> LoadBilevelSheet(const std::string &path)
{
    if (path.size() > 4 && path.substr(path.size() - 4) == ".pbm") {
        std::ifstream in(path, std::ios::binary);
        std::string magic;
        int w = 0, h = 0;
        in >> magic >> w >> h;
        in.get();
        if (magic != "P4" || w <= 0 || h <= 0 || w > 20000 || h > 20000)
            return nullptr;
        auto img = MakeImage(w, h, 1, 1, RI_KIND_WHITE_IS_ZERO);
        for (int y = 0; y < h; y++)
            in.read(reinterpret_cast<char *>(img->pixels) + y * img->GetRowBytes(), (w + 7) / 8);
        return in ? std::move(img) : nullptr;
    }
    auto file = std::make_unique<CRasterImage>();
    if (!LoadImageFile(path.c_str(), file.get()) || file->bitsPerSample != 1)
        return nullptr;
    if (file->kind != RI_KIND_WHITE_IS_ZERO)
        for (int64_t i = 0; i < file->GetBlockBytes(); i++)
            file->pixels[i] = static_cast<unsigned char>(~file->pixels[i]);
    return file;
}

// f(name, page) for each sheet in turn, as long as f leaves no fatal
// failure; false when ../shared/data is absent (the caller skips), a sheet
// that cannot be read a failure of its own.
template <class F> bool ForEachBilevelSheet(F &&f)
{
    for (const char *sheet : kBilevelSheets) {
        const std::string path = SharedDataFile(sheet);
        if (path.empty())
            return false;
        const std::unique_ptr<CRasterImage> page = LoadBilevelSheet(path);
        EXPECT_TRUE(page) << sheet;
        if (page)
            f(sheet, *page);
        if (::testing::Test::HasFatalFailure())
            break;
    }
    return true;
}

#endif
