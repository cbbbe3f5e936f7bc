// The batch run's GEN output for the sample map and for generated map scans,
// compared with checksums of known good output: the output must not change
// by a byte. (The outlines are those the program wrote before the vectorizer
// was split into stages, but for an outline that passes its first pixel
// twice, now traced whole once instead of as its first loop and again from
// a later start, and for the holes whose start pixels all lay beside pixels
// of other outlines, now traced, with every hole traced from its first start
// in scan order; the centre lines are those of thinning that does not
// depend on its tiles, with rings closed, lines reaching the image's edge and
// the junctions' knots untied.)
#ifndef ZEL_TESTS_APP_GOLDENBATCH_H
#define ZEL_TESTS_APP_GOLDENBATCH_H

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "app/CommandLine.h"
#include "support/TestSupport.h"
#include "MapGenerator.h"
#include "raster/ImageFile.h"

namespace golden {

// FNV-1a, 64 bits, over the file's bytes; 0 when it cannot be read.
inline uint64_t FileHash(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return 0;
    uint64_t h = 0xcbf29ce484222325ULL;
    for (std::istreambuf_iterator<char> it(in), end; it != end; ++it)
        h = (h ^ static_cast<unsigned char>(*it)) * 0x100000001b3ULL;
    return h;
}

struct Expected {
    uint64_t centre; // "-c"
    uint64_t outline; // "-b"
};

// Vectorizes the image as "zel -i <image> -o <gen> -c" and "-b" do and
// compares the GEN files' hashes.
inline void ExpectBatchOutput(const TempDir &dir, const std::string &image, const Expected &expected)
{
    for (bool outline : {false, true}) {
        SCOPED_TRACE(outline ? "-b" : "-c");
        const std::string gen = dir.File(outline ? "outline.gen" : "centre.gen");
        ASSERT_EQ(RunCommandLine({"-i", image, "-o", gen, outline ? "-b" : "-c"}), 0);
        EXPECT_EQ(FileHash(gen), outline ? expected.outline : expected.centre);
    }
}

// The same for a generated map (the generator's default seed), written as
// PNG first as "make_map map.png <size> <size> <bilevel|grey>" does.
inline void ExpectGeneratedMapOutput(int size, bool bilevel, const Expected &expected)
{
    TempDir dir;
    const std::string png = dir.File("map.png");
    {
        CRasterImage image;
        ASSERT_TRUE(GenerateMap(image, size, size, bilevel ? MapPixels::Bilevel : MapPixels::Grey8));
        ASSERT_TRUE(SaveImageFile(png.c_str(), image));
    }
    ExpectBatchOutput(dir, png, expected);
}

} // namespace golden

#endif
