// Writes a generated map scan to an image file, for samples and for trying
// the program on scans of any size:
//   make_map <output.png|.tif> <width> <height> [bilevel|grey] [seed]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "MapGenerator.h"
#include "raster/ImageFile.h"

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
    if (!SaveImageFile(argv[1], image)) {
        std::fprintf(stderr, "make_map: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %d x %d, %ld lines, %ld rings, %ld areas, %ld marks\n", argv[1], width, height, content.lines,
                content.rings, content.areas, content.marks);
    return 0;
}
