// Writes a generated map scan to an image file, for samples and for trying
// the program on scans of any size:
//   make_map <output.png|.tif|.pbm> <width> <height> [bilevel|grey] [seed]
// A .pbm (bilevel only) is written here, for outside tools that read no
// other format and for sizes image converters refuse.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "MapGenerator.h"
#include "raster/ImageFile.h"

namespace {

// Binary PBM: a set bit is black, rows of (width + 7) / 8 bytes, as the
// bilevel record holds them.
bool WritePbm(const char *path, const CRasterImage &image)
{
    FILE *f = std::fopen(path, "wb");
    if (!f)
        return false;
    const size_t bytes = static_cast<size_t>(image.GetBlockBytes());
    bool ok = std::fprintf(f, "P4\n%d %d\n", image.width, image.height) > 0 &&
              std::fwrite(image.pixels, 1, bytes, f) == bytes;
    return std::fclose(f) == 0 && ok;
}

bool EndsWith(const std::string &s, const std::string &end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s output width height [bilevel|grey] [seed]\n", argv[0]);
        return 2;
    }
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    const bool bilevel = argc > 4 && std::strcmp(argv[4], "bilevel") == 0;
    const uint32_t seed = argc > 5 ? static_cast<uint32_t>(std::strtoul(argv[5], nullptr, 10)) : 20261214u;
    if (width < 16 || height < 16) {
        std::fprintf(stderr, "make_map: the map must be at least 16 x 16 pixels\n");
        return 2;
    }
    CRasterImage image;
    MapContent content;
    if (!GenerateMap(image, width, height, bilevel ? MapPixels::Bilevel : MapPixels::Grey8, seed, &content)) {
        std::fprintf(stderr, "make_map: not enough memory\n");
        return 1;
    }
    const bool pbm = EndsWith(argv[1], ".pbm");
    if (pbm && !bilevel) {
        std::fprintf(stderr, "make_map: a .pbm map must be bilevel\n");
        return 2;
    }
    if (pbm ? !WritePbm(argv[1], image) : !SaveImageFile(argv[1], image)) {
        std::fprintf(stderr, "make_map: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %d x %d, %ld lines, %ld rings, %ld areas, %ld marks\n", argv[1], width, height, content.lines,
                content.rings, content.areas, content.marks);
    return 0;
}
