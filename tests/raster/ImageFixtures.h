// Image files for the image file tests, written straight through libtiff,
// libpng and libjpeg (not through the program's writers), and a netpbm
// reader for the files the command-line tools make.
#ifndef ZEL_TESTS_RASTER_IMAGEFIXTURES_H
#define ZEL_TESTS_RASTER_IMAGEFIXTURES_H

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <xtiffio.h>

#include "raster/RasterImage.h"
#include "support/TestSupport.h"

namespace fixtures {

// ---- TIFF ----

struct TiffSpec {
    uint32_t width = 0;
    uint32_t height = 0;
    // The numeric tags are plain int because TIFFSetField is variadic and reads its 16-bit tags as
    // promoted ints.
    int bits = 8;
    int samples = 1;
    int photometric = PHOTOMETRIC_MINISBLACK;
    int planar = PLANARCONFIG_CONTIG;
    int compression = COMPRESSION_NONE;
    uint32_t rowsPerStrip = 0; // 0: libtiff's default
    uint32_t tileWidth = 0;    // non-zero: tiled
    uint32_t tileLength = 0;
    int extraSamples = 0;      // 1: the last sample is unassociated alpha
    std::vector<uint16_t> colormap; // 3 x 2^bits entries, red then green then blue
    // Zero leaves the tag out of the file, as it does for xres, yres and unit, and as an empty
    // vector does for the lists, so a test can have files without them.
    int orientation = 0;
    float xres = 0, yres = 0;
    int unit = 0;
    std::vector<double> tiePoints, pixelScale, matrix;
};

// The fields every fixture file takes from its TiffSpec.
inline void SetTiffShape(TIFF *tif, const TiffSpec &s)
{
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, s.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, s.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, s.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, s.samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, s.photometric);
}

// data: file rows of TIFFScanlineSize bytes, top first; for separate planes,
// one sample plane after another. Returns true when written.
inline bool WriteTiff(const std::string &path, const TiffSpec &s, const std::vector<uint8_t> &data)
{
    // XTIFFOpen makes the GeoTIFF tags known to libtiff; with plain TIFFOpen the three geo fields
    // set below would be unknown tags.
    TIFF *tif = XTIFFOpen(path.c_str(), "w");
    if (!tif)
        return false;
    SetTiffShape(tif, s);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, s.planar);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, s.compression);
    // Any non-zero value writes one entry, so samples must already count the alpha sample: 4 for
    // RGB with alpha.
    if (s.extraSamples) {
        uint16_t kind = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &kind);
    }
    if (!s.colormap.empty()) {
        // libtiff takes three separate arrays. With 8 bits the map has 768 entries, so n is 256,
        // green starts at 256 and blue at 512.
        const size_t n = s.colormap.size() / 3;
        TIFFSetField(tif, TIFFTAG_COLORMAP, s.colormap.data(), s.colormap.data() + n, s.colormap.data() + 2 * n);
    }
    if (s.orientation)
        TIFFSetField(tif, TIFFTAG_ORIENTATION, s.orientation);
    if (s.xres > 0)
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, s.xres);
    if (s.yres > 0)
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, s.yres);
    if (s.unit)
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, s.unit);
    if (!s.tiePoints.empty())
        TIFFSetField(tif, TIFFTAG_GEOTIEPOINTS, static_cast<int>(s.tiePoints.size()), s.tiePoints.data());
    if (!s.pixelScale.empty())
        TIFFSetField(tif, TIFFTAG_GEOPIXELSCALE, static_cast<int>(s.pixelScale.size()), s.pixelScale.data());
    if (!s.matrix.empty())
        TIFFSetField(tif, TIFFTAG_GEOTRANSMATRIX, static_cast<int>(s.matrix.size()), s.matrix.data());

    // The size follows from width, bits, samples and planar, so it is asked for only after those
    // tags are set. Ten 8-bit RGB pixels give 30 bytes when interleaved and 10 when the planes are
    // separate.
    const tmsize_t line = TIFFScanlineSize(tif);
    const int planes = s.planar == PLANARCONFIG_SEPARATE ? s.samples : 1;
    bool ok = true;
    if (s.tileWidth) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, s.tileWidth);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, s.tileLength);
        const tmsize_t tileRow = TIFFTileRowSize(tif);
        // libtiff takes whole tiles even at the right and bottom edges, so the buffer has the full
        // tile size and is used again for each tile.
        std::vector<uint8_t> tile(static_cast<size_t>(TIFFTileSize(tif)));
        const int pixelBits = s.bits * (s.planar == PLANARCONFIG_SEPARATE ? 1 : s.samples);
        for (int p = 0; p < planes; p++)
            for (uint32_t ty = 0; ty < s.height; ty += s.tileLength)
                for (uint32_t tx = 0; tx < s.width; tx += s.tileWidth) {
                    // Edge tiles fill only part of the buffer; without this the rest would hold
                    // pixels of the tile before.
                    std::fill(tile.begin(), tile.end(), 0);
                    // Byte offset of the tile's left edge in a file row. TIFF tile widths are
                    // multiples of 16, so the division is exact: at tx 16 it is 2 bytes for 1-bit
                    // grey and 48 for interleaved 8-bit RGB.
                    const size_t off = static_cast<size_t>(tx) * pixelBits / 8;
                    for (uint32_t r = 0; r < s.tileLength && ty + r < s.height; r++) {
                        // The last tile across takes only what the row still has. With 8-bit grey,
                        // width 20 and tiles 16 wide, the second tile has off 16 and len 4.
                        const size_t len = std::min<size_t>(tileRow, line - off);
                        // Rows in the tile are tileRow apart and those in data are line apart.
                        // Plane p starts p * height rows into data, so with height 10 the first
                        // row of plane 2 is row 20.
                        std::memcpy(tile.data() + r * tileRow,
                                    data.data() + (static_cast<size_t>(p) * s.height + ty + r) * line + off, len);
                    }
                    // Once a write fails, ok stays false and the && skips the remaining tiles, but
                    // the loops still end normally and the file is closed.
                    ok = ok && TIFFWriteTile(tif, tile.data(), tx, ty, 0, static_cast<uint16_t>(p)) > 0;
                }
    } else {
        if (s.rowsPerStrip)
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, s.rowsPerStrip);
        // Rows go through a buffer of their own because libtiff takes a non-const pointer and may
        // change the bytes in place while encoding; the caller's data stay as they were.
        std::vector<uint8_t> row(static_cast<size_t>(line));
        for (int p = 0; p < planes; p++)
            for (uint32_t y = 0; y < s.height; y++) {
                std::memcpy(row.data(), data.data() + (static_cast<size_t>(p) * s.height + y) * line, line);
                ok = ok && TIFFWriteScanline(tif, row.data(), y, static_cast<uint16_t>(p)) == 1;
            }
    }
    // Closing also flushes pending strip data and writes the directory, so the file can't be read
    // before this.
    XTIFFClose(tif);
    return ok;
}

// Writes the strips as given, undecoded: for files whose data are broken.
inline bool WriteTiffRawStrips(const std::string &path, const TiffSpec &s, const std::vector<std::vector<uint8_t>> &strips)
{
    TIFF *tif = XTIFFOpen(path.c_str(), "w");
    if (!tif)
        return false;
    // Apart from this shape, only compression and rowsPerStrip are used; the other fields of the
    // spec have no effect here.
    SetTiffShape(tif, s);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, s.compression);
    // Set without a test for zero, unlike in WriteTiff: libtiff rejects zero rows per strip, so
    // the spec must give a count.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, s.rowsPerStrip);
    bool ok = true;
    // No codec runs on these bytes, yet the compression tag tells a reader to decode them, which
    // is how a strip comes to hold data its codec can't take. Strip k holds the rows from k *
    // rowsPerStrip.
    for (size_t k = 0; k < strips.size(); k++)
        ok = ok && TIFFWriteRawStrip(tif, static_cast<uint32_t>(k), const_cast<uint8_t *>(strips[k].data()),
                                     static_cast<tmsize_t>(strips[k].size())) > 0;
    XTIFFClose(tif);
    return ok;
}

// ---- PNG ----

struct PngSpec {
    uint32_t width = 0;
    uint32_t height = 0;
    int depth = 8;
    int colourType = PNG_COLOR_TYPE_GRAY;
    bool interlaced = false;
    // Needed for the palette colour type; when empty, no PLTE chunk is written.
    std::vector<png_color> palette;
};

// rows: the file's rows as libpng takes them (packed below 8 bits, 16-bit
// samples most significant byte first), rowBytes each.
inline bool WritePng(const std::string &path, const PngSpec &s, const std::vector<uint8_t> &rows)
{
    FILE *fp = std::fopen(path.c_str(), "wb");
    if (!fp)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error handler given, libpng reports an error by jumping here, so this must come
    // before the calls that write. The return value is false and both the structs and the file are
    // released.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(fp);
        return false;
    }
    png_init_io(png, fp);
    png_set_IHDR(png, info, s.width, s.height, s.depth, s.colourType,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!s.palette.empty())
        png_set_PLTE(png, info, s.palette.data(), static_cast<int>(s.palette.size()));
    png_write_info(png, info);
    // libpng works out the row size from the header fields, padded to whole bytes: ten 1-bit grey
    // pixels take 2 bytes. rows must hold height times this many.
    const size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<png_bytep> pointers(s.height);
    for (uint32_t y = 0; y < s.height; y++)
        pointers[y] = const_cast<png_bytep>(rows.data() + y * rowBytes);
    // Taking all rows at once lets libpng make the Adam7 passes itself, so interlaced files need
    // no loop here.
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(fp);
    return true;
}

struct PngContent {
    // colourType starts at -1 because 0 is a real PNG type, grey.
    uint32_t width = 0, height = 0;
    int depth = 0, colourType = -1, interlace = 0;
    int paletteCount = 0;
    std::vector<png_color> palette;
    std::vector<uint8_t> rows; // as stored in the file, rowBytes each
    size_t rowBytes = 0;
};

// No sample conversion is asked for, so palette indices, packed bits and 16-bit byte order come
// back in the form WritePng takes, and the two can be compared byte for byte.
inline bool ReadPng(const std::string &path, PngContent *c)
{
    FILE *fp = std::fopen(path.c_str(), "rb");
    if (!fp)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(fp);
        return false;
    }
    png_init_io(png, fp);
    png_read_info(png, info);
    png_get_IHDR(png, info, &c->width, &c->height, &c->depth, &c->colourType, &c->interlace, nullptr, nullptr);
    png_colorp entries = nullptr;
    // entries points into memory owned by info, so the palette is copied before the structs are
    // destroyed. Without a PLTE chunk the count stays as the caller left it.
    if (png_get_PLTE(png, info, &entries, &c->paletteCount))
        c->palette.assign(entries, entries + c->paletteCount);
    // This must come before png_read_update_info, which settles the row layout; png_read_image
    // then merges the passes into full rows.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    c->rowBytes = png_get_rowbytes(png, info);
    c->rows.assign(c->rowBytes * c->height, 0);
    std::vector<png_bytep> pointers(c->height);
    for (uint32_t y = 0; y < c->height; y++)
        pointers[y] = c->rows.data() + y * c->rowBytes;
    png_read_image(png, pointers.data());
    // Reads on to the end chunk, so a file damaged after its pixels also gives false.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(fp);
    return true;
}

// ---- JPEG ----

struct JpegErrorJump {
    // Must stay the first member: libjpeg knows only this part, and JpegFixtureError casts its
    // address back to the whole struct.
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// Replaces libjpeg's default handler, which ends the process. An error_exit handler must not
// return, so it jumps back into RunJpeg.
inline void JpegFixtureError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<JpegErrorJump *>(cinfo->err)->jump, 1);
}

// Opens the file and runs run(cinfo, fp) on a libjpeg object (Cinfo: the
// compress or decompress one) whose errors come back here as false; the
// object and the file are given back either way.
template <class Cinfo, class Run> inline bool RunJpeg(const std::string &path, const char *mode, Run run)
{
    FILE *fp = std::fopen(path.c_str(), mode);
    if (!fp)
        return false;
    Cinfo cinfo;
    JpegErrorJump err;
    // Set before run creates the object, since creation can itself report an error. jpeg_std_error
    // fills in every handler, so error_exit has to be replaced after it.
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = JpegFixtureError;
    if (setjmp(err.jump)) {
        jpeg_destroy(reinterpret_cast<j_common_ptr>(&cinfo));
        std::fclose(fp);
        return false;
    }
    // run has to create the object before using it and must leave destroying it to the lines
    // below.
    run(cinfo, fp);
    jpeg_destroy(reinterpret_cast<j_common_ptr>(&cinfo));
    std::fclose(fp);
    return true;
}

// data: interleaved samples, components per pixel.
inline bool WriteJpeg(const std::string &path, int width, int height, int components, J_COLOR_SPACE space,
                      const std::vector<uint8_t> &data, int quality = 90)
{
    return RunJpeg<jpeg_compress_struct>(path, "wb", [&](jpeg_compress_struct &cinfo, FILE *fp) {
        jpeg_create_compress(&cinfo);
        jpeg_stdio_dest(&cinfo, fp);
        cinfo.image_width = width;
        cinfo.image_height = height;
        cinfo.input_components = components;
        cinfo.in_color_space = space;
        // The defaults depend on in_color_space, so that is set first; the quality comes after, as
        // the defaults would reset the quantisation tables.
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, quality, TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        for (int y = 0; y < height; y++) {
            JSAMPROW row = const_cast<JSAMPROW>(data.data() + static_cast<size_t>(y) * width * components);
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
    });
}

struct JpegContent {
    int width = 0, height = 0, components = 0;
    J_COLOR_SPACE space = JCS_UNKNOWN;
    bool progressive = false;
    std::vector<uint8_t> data; // interleaved, as libjpeg decodes it by default
};

inline bool ReadJpeg(const std::string &path, JpegContent *c)
{
    return RunJpeg<jpeg_decompress_struct>(path, "rb", [&](jpeg_decompress_struct &cinfo, FILE *fp) {
        jpeg_create_decompress(&cinfo);
        jpeg_stdio_src(&cinfo, fp);
        jpeg_read_header(&cinfo, TRUE);
        // This is the colour space stored in the file, not that of data: a YCbCr file is normally
        // decoded to RGB.
        c->space = cinfo.jpeg_color_space;
        c->progressive = cinfo.progressive_mode != 0;
        jpeg_start_decompress(&cinfo);
        // The output sizes are settled by jpeg_start_decompress, so they are read only after it.
        c->width = cinfo.output_width;
        c->height = cinfo.output_height;
        c->components = cinfo.output_components;
        c->data.assign(static_cast<size_t>(c->width) * c->height * c->components, 0);
        // libjpeg advances output_scanline itself, and it serves as both loop counter and row
        // index. With width 10 and 3 components, scanline 2 is stored from byte 60.
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = c->data.data() + static_cast<size_t>(cinfo.output_scanline) * c->width * c->components;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
    });
}

// ---- netpbm (binary P4, P5, P6; maximum 255 or 65535) ----

struct Pnm {
    int type = 0; // 4, 5 or 6
    int width = 0, height = 0, maxval = 1;
    std::vector<uint8_t> data; // as stored after the header
};

inline bool ReadPnm(const std::string &path, Pnm *p)
{
    const std::vector<uint8_t> bytes = ReadFileByteVector(path);
    if (bytes.size() < 3 || bytes[0] != 'P')
        return false;
    p->type = bytes[1] - '0';
    size_t pos = 2;
    int values[3] = {0, 0, 1};
    // P4 has no maximum in its header, so values[2] keeps its 1.
    const int needed = p->type == 4 ? 2 : 3;
    for (int i = 0; i < needed; i++) {
        // Blanks and comments may alternate before a number. In "P5\n# x\n3 2\n255\n" the first
        // round skips the newline, the comment and its newline, then reads 3.
        while (pos < bytes.size() && (std::isspace(bytes[pos]) || bytes[pos] == '#')) {
            if (bytes[pos] == '#')
                while (pos < bytes.size() && bytes[pos] != '\n')
                    pos++;
            else
                pos++;
        }
        int v = 0;
        while (pos < bytes.size() && std::isdigit(bytes[pos]))
            v = v * 10 + (bytes[pos++] - '0');
        values[i] = v;
    }
    // Only one byte is skipped, because pixel data may begin with a value that looks like white
    // space, such as 10 or 32.
    pos++; // the single whitespace after the header
    p->width = values[0];
    p->height = values[1];
    p->maxval = values[2];
    // A file that ends inside its header fails here, as pos is then one past the end. One that
    // ends just after the header passes with empty data.
    if (pos > bytes.size())
        return false;
    p->data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos), bytes.end());
    return true;
}

inline void WritePnm(const std::string &path, int type, int width, int height, int maxval,
                     const std::vector<uint8_t> &data)
{
    std::ostringstream head;
    head << 'P' << type << '\n' << width << ' ' << height << '\n';
    // For type 4 maxval is ignored. The data follow the last newline unchanged, so the caller
    // packs bits and orders 16-bit samples as netpbm stores them.
    if (type != 4)
        head << maxval << '\n';
    std::string s = head.str();
    std::vector<uint8_t> bytes(s.begin(), s.end());
    bytes.insert(bytes.end(), data.begin(), data.end());
    WriteFileBytes(path, bytes);
}

// ---- Records ----

// The record's 8-bit plane p as a vector.
inline std::vector<uint8_t> Plane(const CRasterImage &img, int p = 0)
{
    // Planes lie one after another, n bytes each: in a 4 x 3 image plane 2 is bytes 24 to 35. p
    // must be below the record's plane count.
    const size_t n = static_cast<size_t>(img.width) * img.height;
    return std::vector<uint8_t>(img.pixels + p * n, img.pixels + (p + 1) * n);
}

// The record's planes interleaved pixel by pixel (as netpbm and libjpeg keep them).
inline std::vector<uint8_t> Interleaved(const CRasterImage &img)
{
    const size_t n = static_cast<size_t>(img.width) * img.height;
    std::vector<uint8_t> out(n * img.planes);
    // Two pixels in three planes, RRGGBB, become RGBRGB: for i = 1 and p = 0, out[3] takes
    // pixels[1].
    for (size_t i = 0; i < n; i++)
        for (int p = 0; p < img.planes; p++)
            out[i * img.planes + p] = img.pixels[p * n + i];
    return out;
}

} // namespace fixtures

#endif
