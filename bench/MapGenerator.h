// Reproducible synthetic scans of maps and drawings for the benchmarks:
// lines 1 to 8 pixels wide, rings, filled areas and text-like marks, with
// the same density of content per square pixel at every size. The same
// seed and size always give the same pixels, on every platform.
#ifndef ZEL_BENCH_MAPGENERATOR_H
#define ZEL_BENCH_MAPGENERATOR_H

#include <cstdint>

#include "raster/RasterImage.h"

enum class MapPixels {
    Bilevel,  // 1 bit, kind 0: a set bit is ink (black)
    Binary8,  // 8 bits, 0/1 samples, ink 1: what binarisation hands to thinning
    Grey8,    // 8 bits, kind 1: dark ink on light paper with a little noise, as scanned
};

struct MapContent {
    long lines = 0;      // polylines, 1 to 8 pixels wide
    long rings = 0;
    long areas = 0;      // filled ellipses and broad bars
    long marks = 0;      // letters of the text-like words
    int64_t inkPixels = 0;
};

// Allocates the record's pixels for width x height and draws a map into
// them. 0 when the pixels cannot be allocated.
int GenerateMap(CRasterImage &image, int width, int height, MapPixels pixels, uint32_t seed = 20261214,
                MapContent *content = nullptr);

#endif
