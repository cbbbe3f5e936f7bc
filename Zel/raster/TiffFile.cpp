#include "raster/TiffFile.h"
#include "raster/ImageReader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include <geotiff.h>
#include <geotiffio.h>
#include <geovalues.h>
#include <tiffio.h>
#include <xtiffio.h>

#include "platform/SafeFile.h"
#include "platform/SharedLibrary.h"
#include "platform/TextFile.h"
#include "raster/GlobalScratch.h"
#include "raster/ImageFile.h"

namespace {

// A cleared scratch block of global memory (so that tests can make it
// fail); false when the size is not positive, exceeds the limit or memory
// fails.
bool AllocScratch(CGlobalScratch<unsigned char> &block, int64_t bytes, int64_t limit = RI_MAX_BLOCK_BYTES)
{
    block.Release();
    return bytes > 0 && bytes <= limit && block.Alloc(bytes, GHND);
}

const char kMake[] = "Tovi Software Corp.";
const char kArtist[] = "Zel for Windows";
const char kHostComputer[] = "PC/MS WINDOWS";
const char kCitation[] = "Tovi Software GeoTIFF";

// libtiff, with the codec libraries it brings along, is opened the first
// time a TIFF is read or written; other runs never map it. Its table is all
// null when it cannot be opened, which PrepareTiff checks before anything
// else calls it.
#define ZEL_TIFF_FUNCTIONS(X) \
    X(TIFFClose) X(TIFFFdOpen) X(TIFFFieldReadCount) X(TIFFFieldWithTag) X(TIFFFieldWriteCount) \
    X(TIFFFileno) X(TIFFFlush) X(TIFFGetField) X(TIFFGetFieldDefaulted) X(TIFFGetStrileByteCountWithErr) \
    X(TIFFGetStrileOffsetWithErr) X(TIFFIsTiled) X(TIFFMergeFieldInfo) X(TIFFNumberOfStrips) \
    X(TIFFNumberOfTiles) X(TIFFOpen) X(TIFFReadEncodedStrip) X(TIFFReadScanline) X(TIFFReadTile) \
    X(TIFFSetErrorHandler) X(TIFFSetField) X(TIFFSetTagExtender) X(TIFFSetWarningHandler) \
    X(TIFFWriteScanline) X(TIFFScanlineSize64) X(TIFFTileSize64) X(TIFFTileRowSize64)
ZEL_SHARED_LIBRARY(TiffLibrary, Tiff, ZEL_TIFF_FUNCTIONS, ZEL_TIFF_SONAME)

// Why the last read of this thread failed (TiffReadFailure).
thread_local std::string t_readFailure;
// libtiff's last error of this thread, kept for that reason.
thread_local std::string t_lastTiffError;

// The program judges libtiff by its return values; the library's warnings
// would otherwise go to stderr, and its errors are kept for the reason of
// a read that failed.
void SilentTiffHandler(const char *, const char *, va_list) {}
void KeepTiffError(const char *, const char *format, va_list args)
{
    char text[512];
    if (format && std::vsnprintf(text, sizeof text, format, args) > 0)
        t_lastTiffError = text;
}

// GeoTIFF's tags, known to libtiff in every file the program opens, so that
// reading tie points, pixel scale and model transformation and writing them
// need no GeoTIFF library; it is opened only to write the keys.
char kPixelScaleName[] = "ModelPixelScale";
char kTiePointsName[] = "ModelTiepoint";
char kTransformName[] = "ModelTransformation";
char kKeyDirectoryName[] = "GeoKeyDirectory";
char kDoubleParamsName[] = "GeoDoubleParams";
char kAsciiParamsName[] = "GeoAsciiParams";
const TIFFFieldInfo kGeoTiffFields[] = {
    {TIFFTAG_GEOPIXELSCALE, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, kPixelScaleName},
    {TIFFTAG_GEOTIEPOINTS, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, kTiePointsName},
    {TIFFTAG_GEOTRANSMATRIX, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, kTransformName},
    {TIFFTAG_GEOKEYDIRECTORY, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_SHORT, FIELD_CUSTOM, 1, 1, kKeyDirectoryName},
    {TIFFTAG_GEODOUBLEPARAMS, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, kDoubleParamsName},
    {TIFFTAG_GEOASCIIPARAMS, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_ASCII, FIELD_CUSTOM, 1, 0, kAsciiParamsName},
};

TIFFExtendProc g_nextTagExtender = nullptr;

void AddGeoTiffTags(TIFF *tif)
{
    Tiff().TIFFMergeFieldInfo(tif, kGeoTiffFields, sizeof kGeoTiffFields / sizeof kGeoTiffFields[0]);
    if (g_nextTagExtender)
        g_nextTagExtender(tif);
}

// Once, before the first file is opened; false when libtiff cannot be
// opened.
bool PrepareTiff()
{
    if (!Tiff().TIFFOpen)
        return false;
    static const bool prepared = [] {
        Tiff().TIFFSetWarningHandler(SilentTiffHandler);
        Tiff().TIFFSetErrorHandler(KeepTiffError);
        g_nextTagExtender = Tiff().TIFFSetTagExtender(AddGeoTiffTags);
        return true;
    }();
    return prepared;
}

// libgeotiff, opened the first time a georeferenced TIFF is written: the
// projection library it brings along, with that library's network and
// database libraries, stays out of every other run.
#define ZEL_GEOTIFF_FUNCTIONS(X) X(GTIFNew) X(GTIFKeySet) X(GTIFWriteKeys) X(GTIFFree)
ZEL_SHARED_LIBRARY(GeoTiffLibrary, GeoTiffTable, ZEL_GEOTIFF_FUNCTIONS, ZEL_GEOTIFF_SONAME)

// The library's functions, or null when it cannot be opened.
const GeoTiffLibrary *GeoTiff()
{
    return GeoTiffTable().GTIFNew ? &GeoTiffTable() : nullptr;
}

class CTiffHandle {
public:
    explicit CTiffHandle(TIFF *tif) : m_tif(tif) {}
    ~CTiffHandle() { Close(); }
    CTiffHandle(const CTiffHandle &) = delete;
    CTiffHandle &operator=(const CTiffHandle &) = delete;
    TIFF *Get() const { return m_tif; }
    void Close()
    {
        if (m_tif)
            Tiff().TIFFClose(m_tif);
        m_tif = nullptr;
    }

private:
    TIFF *m_tif;
};

// How the file's samples are laid out and how they map onto the record.
struct TiffLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    int bits = 1;         // file bits per sample: 1, 4, 8 or 16
    int samples = 1;      // file samples per pixel
    int samplesRead = 1;  // 1 or 3: the record's planes
    bool separate = false; // one sample plane after another in the file
    bool tiled = false;
    bool half = false;    // record is the half-size fallback
    int64_t lineBytes = 0; // bytes of one file row (of one sample plane when separate)
};

// Reads a counted array of doubles of a GeoTIFF tag; false when absent.
bool GetTagArray(TIFF *tif, uint32_t tag, uint32_t *count, const void **values)
{
    const TIFFField *field = Tiff().TIFFFieldWithTag(tif, tag);
    if (!field)
        return false;
    void *data = nullptr;
    if (Tiff().TIFFFieldReadCount(field) == TIFF_VARIABLE2) {
        uint32_t n = 0;
        if (!Tiff().TIFFGetField(tif, tag, &n, &data))
            return false;
        *count = n;
    } else {
        uint16_t n = 0;
        if (!Tiff().TIFFGetField(tif, tag, &n, &data))
            return false;
        *count = n;
    }
    *values = data;
    return data != nullptr;
}

bool GetDoubles(TIFF *tif, uint32_t tag, uint32_t *count, const double **values)
{
    const void *data = nullptr;
    if (!GetTagArray(tif, tag, count, &data))
        return false;
    *values = static_cast<const double *>(data);
    return true;
}

// The coordinate system the key directory names by EPSG code: a projected
// system's code, else a geographic one's. Codes of 32767 mean "user
// defined" and name nothing the program could carry on. The result: whether
// the raster type key says the model positions are those of pixel centres
// (PixelIsPoint) rather than of their top-left corners.
bool ReadGeoKeys(TIFF *tif, CRasterImage &img)
{
    uint32_t count = 0;
    const void *data = nullptr;
    if (!GetTagArray(tif, TIFFTAG_GEOKEYDIRECTORY, &count, &data) || count < 4)
        return false;
    const uint16_t *keys = static_cast<const uint16_t *>(data);
    const uint32_t entries = std::min<uint32_t>(keys[3], (count - 4) / 4);
    int projected = 0, geographic = 0, rasterType = RasterPixelIsArea;
    for (uint32_t i = 0; i < entries; i++) {
        const uint16_t *entry = keys + 4 + 4 * i;
        if (entry[1] != 0) // the value lives in another tag: no code
            continue;
        const int value = entry[3];
        if (entry[0] == ProjectedCSTypeGeoKey)
            projected = value;
        else if (entry[0] == GeographicTypeGeoKey)
            geographic = value;
        else if (entry[0] == GTRasterTypeGeoKey)
            rasterType = value;
    }
    if (projected > 0 && projected < KvUserDefined) {
        img.geoCrsCode = projected;
        img.geoModelType = ModelTypeProjected;
    } else if (geographic > 0 && geographic < KvUserDefined) {
        img.geoCrsCode = geographic;
        img.geoModelType = ModelTypeGeographic;
    }
    return rasterType == RasterPixelIsPoint;
}

// The record holds positions as the rest of the program does: pixel x
// spans x to x + 1. A PixelIsPoint file ties model positions to pixel
// centres, so its raster positions move half a pixel on, as GDAL reads
// them; the record is then the same georeference as pixel-is-area, and is
// written so.
void PixelIsPointToArea(CRasterImage &img)
{
    for (int i = 0; img.tiePoints && i < img.tiePointCount; i++) {
        img.tiePoints[static_cast<size_t>(i) * RI_TIEPOINT_DOUBLES + 0] += 0.5;
        img.tiePoints[static_cast<size_t>(i) * RI_TIEPOINT_DOUBLES + 1] += 0.5;
    }
    if (img.hasModelTransform) {
        double *m = img.modelTransform;
        m[3] -= 0.5 * (m[0] + m[1]);
        m[7] -= 0.5 * (m[4] + m[5]);
    }
}

// Writes a counted array of doubles of a GeoTIFF tag.
void SetDoubles(TIFF *tif, uint32_t tag, uint32_t count, const double *values)
{
    const TIFFField *field = Tiff().TIFFFieldWithTag(tif, tag);
    if (!field)
        return;
    if (Tiff().TIFFFieldWriteCount(field) == TIFF_VARIABLE2) {
        Tiff().TIFFSetField(tif, tag, count, values);
    } else {
        // A 16-bit count: whole tie points only.
        const uint32_t fit = count <= 0xFFFF ? count : 0xFFFF / 6 * 6;
        Tiff().TIFFSetField(tif, tag, static_cast<int>(fit), values);
    }
}

// Stores one decoded file row (of sample plane `sample` when the file keeps
// its samples apart) into the record.
void StoreRow(CRasterImage &img, const TiffLayout &lay, uint32_t fileRow, int sample, const unsigned char *line)
{
    int64_t y = fileRow;
    int step = 1;
    if (lay.half) {
        if (fileRow & 1)
            return;
        y = fileRow / 2;
        step = 2;
    }
    if (y >= img.height)
        return;
    const int64_t w = img.width;
    const int64_t planeBytes = static_cast<int64_t>(img.GetRowBytes()) * img.height;
    if (lay.separate) {
        if (sample >= img.planes)
            return;
        unsigned char *dst = img.pixels + sample * planeBytes + y * w;
        for (int64_t x = 0; x < w; x++)
            dst[x] = line[x * step];
        return;
    }
    switch (lay.bits) {
    case 1:
        std::memcpy(img.pixels + y * img.GetRowBytes(), line, static_cast<size_t>(img.GetRowBytes()));
        break;
    case 4: {
        unsigned char *dst = img.pixels + y * w;
        for (int64_t x = 0; x < w; x++)
            dst[x] = (x & 1) ? (line[x / 2] & 0x0F) : (line[x / 2] >> 4);
        break;
    }
    case 16:
        std::memcpy(img.pixels + y * w * 2, line, static_cast<size_t>(w * 2));
        break;
    default:
        if (lay.samples == 1) {
            unsigned char *dst = img.pixels + y * w;
            for (int64_t x = 0; x < w; x++)
                dst[x] = line[x * step];
        } else {
            // Pixels of several samples: the first three go to the planes,
            // any further one (alpha) is skipped.
            for (int p = 0; p < img.planes; p++) {
                unsigned char *dst = img.pixels + p * planeBytes + y * w;
                for (int64_t x = 0; x < w; x++)
                    dst[x] = line[x * step * lay.samples + p];
            }
        }
        break;
    }
}

// Strips whose rows are laid out exactly as the record's rows go straight
// into the pixel block. Returns the number of strips decoded.
int64_t ReadStripsDirect(TIFF *tif, CRasterImage &img)
{
    uint32_t rowsPerStrip = 0;
    Tiff().TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    if (rowsPerStrip == 0)
        rowsPerStrip = 1;
    const int64_t rowBytes = img.GetRowBytes();
    const uint32_t strips = Tiff().TIFFNumberOfStrips(tif);
    int64_t decoded = 0;
    for (uint32_t k = 0; k < strips; k++) {
        const int64_t first = static_cast<int64_t>(k) * rowsPerStrip;
        if (first >= img.height)
            break;
        const int64_t rows = std::min<int64_t>(rowsPerStrip, img.height - first);
        if (Tiff().TIFFReadEncodedStrip(tif, k, img.pixels + first * rowBytes, static_cast<tmsize_t>(rows * rowBytes)) > 0)
            decoded++;
    }
    return decoded;
}

// Any other strip layout: row by row through one row buffer. Returns the
// number of rows decoded.
int64_t ReadScanlines(TIFF *tif, CRasterImage &img, const TiffLayout &lay, unsigned char *line)
{
    int64_t decoded = 0;
    const int passes = lay.separate ? img.planes : 1;
    for (int s = 0; s < passes; s++) {
        for (uint32_t row = 0; row < lay.height; row++) {
            // Every row is decoded, in order, even where the half-size
            // record keeps only the even ones.
            std::memset(line, 0, static_cast<size_t>(lay.lineBytes));
            if (Tiff().TIFFReadScanline(tif, line, row, static_cast<uint16_t>(s)) == 1)
                decoded++;
            StoreRow(img, lay, row, s, line);
        }
    }
    return decoded;
}

// Tiled files: each band of tile rows is assembled from its tiles into whole
// file rows, which are then stored as scan lines would be. Returns the
// number of tiles decoded, or -1 when a buffer cannot be had.
int64_t ReadTiles(TIFF *tif, CRasterImage &img, const TiffLayout &lay)
{
    uint32_t tileWidth = 0, tileLength = 0;
    Tiff().TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    Tiff().TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength);
    const int64_t tileBytes = static_cast<int64_t>(Tiff().TIFFTileSize64(tif));
    const int64_t tileRowBytes = static_cast<int64_t>(Tiff().TIFFTileRowSize64(tif));
    if (tileWidth == 0 || tileLength == 0 || tileBytes <= 0 || tileRowBytes <= 0 ||
        tileRowBytes * tileLength > tileBytes)
        return 0;
    const int64_t bandRows = std::min<int64_t>(tileLength, lay.height);
    CGlobalScratch<unsigned char> tile, band;
    if (!AllocScratch(tile, tileBytes, ImageReadLimit()) ||
        !AllocScratch(band, bandRows * lay.lineBytes, ImageReadLimit()))
        return -1;
    // Bits of one pixel column in a file row of the sample layout.
    const int64_t pixelBits = static_cast<int64_t>(lay.bits) * (lay.separate ? 1 : lay.samples);
    int64_t decoded = 0;
    const int passes = lay.separate ? img.planes : 1;
    for (int s = 0; s < passes; s++) {
        for (uint32_t ty = 0; ty < lay.height; ty += tileLength) {
            std::memset(band.Get(), 0, static_cast<size_t>(band.Count()));
            const int64_t rows = std::min<int64_t>(tileLength, lay.height - static_cast<int64_t>(ty));
            for (uint32_t tx = 0; tx < lay.width; tx += tileWidth) {
                std::memset(tile.Get(), 0, static_cast<size_t>(tile.Count()));
                if (Tiff().TIFFReadTile(tif, tile.Get(), tx, ty, 0, static_cast<uint16_t>(s)) > 0)
                    decoded++;
                const int64_t offset = static_cast<int64_t>(tx) * pixelBits / 8;
                const int64_t length = std::min<int64_t>(tileRowBytes, lay.lineBytes - offset);
                if (length <= 0)
                    continue;
                for (int64_t r = 0; r < rows; r++)
                    std::memcpy(band.Get() + r * lay.lineBytes + offset, tile.Get() + r * tileRowBytes,
                                static_cast<size_t>(length));
            }
            for (int64_t r = 0; r < rows; r++)
                StoreRow(img, lay, static_cast<uint32_t>(ty + r), s, band.Get() + r * lay.lineBytes);
            if (static_cast<uint64_t>(ty) + tileLength > UINT32_MAX)
                break;
        }
    }
    return decoded;
}

// Takes the file's GeoTIFF tags into the record, which holds none yet.
void ReadGeoTiffFields(TIFF *tif, CRasterImage &img)
{
    uint32_t count = 0;
    const double *values = nullptr;
    if (GetDoubles(tif, TIFFTAG_GEOTIEPOINTS, &count, &values) && count / RI_TIEPOINT_DOUBLES > 0) {
        const int points = static_cast<int>(std::min<uint32_t>(count / RI_TIEPOINT_DOUBLES, INT32_MAX / 64));
        const size_t bytes = static_cast<size_t>(points) * RI_TIEPOINT_DOUBLES * sizeof(double);
        img.tiePoints = static_cast<double *>(GlobalAllocLocked(GMEM_MOVEABLE, bytes, &img.hTiePoints));
        if (img.tiePoints) {
            std::memcpy(img.tiePoints, values, bytes);
            img.tiePointCount = points;
        } else {
            img.hTiePoints = nullptr; // left out when memory is short
        }
    }
    if (GetDoubles(tif, TIFFTAG_GEOPIXELSCALE, &count, &values) && count == 3) {
        std::copy(values, values + 3, img.pixelScale);
        img.hasPixelScale = 1;
    }
    // A matrix is only meaningful whole.
    if (GetDoubles(tif, TIFFTAG_GEOTRANSMATRIX, &count, &values) && count == 16) {
        std::copy(values, values + 16, img.modelTransform);
        img.hasModelTransform = 1;
    }
    if (ReadGeoKeys(tif, img))
        PixelIsPointToArea(img);
}

// Whether the strips or tiles the file holds could decode to the whole
// image: their bytes, each clipped to the file's end, times the most a
// byte expands under the file's compression. A header declaring more than
// that is refused before anything is allocated for it. Scans compressed
// in the fax codes cost at least one bit a row; codes without a known
// bound need data at all.
bool FileCanBackImage(TIFF *tif, const TiffLayout &lay, int64_t rowBytes)
{
    struct stat st;
    const int fd = Tiff().TIFFFileno(tif);
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return true;
    const uint64_t fileSize = static_cast<uint64_t>(st.st_size);
    const uint32_t count = lay.tiled ? Tiff().TIFFNumberOfTiles(tif) : Tiff().TIFFNumberOfStrips(tif);
    uint64_t present = 0;
    for (uint32_t k = 0; k < count; k++) {
        int error = 0;
        const uint64_t offset = Tiff().TIFFGetStrileOffsetWithErr(tif, k, &error);
        const uint64_t length = Tiff().TIFFGetStrileByteCountWithErr(tif, k, &error);
        if (error == 0 && offset < fileSize)
            present += std::min<uint64_t>(length, fileSize - offset);
    }
    const uint64_t planes = lay.separate ? lay.samplesRead : 1;
    const uint64_t rows = static_cast<uint64_t>(lay.height) * planes;
    const uint64_t needed = rows * static_cast<uint64_t>(rowBytes);
    uint16_t compression = COMPRESSION_NONE;
    Tiff().TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    switch (compression) {
    case COMPRESSION_NONE:
        return present >= needed;
    case COMPRESSION_PACKBITS:
        return present * 64 >= needed; // two bytes repeat one byte up to 128 times
    case COMPRESSION_LZW:
        return present * 4096 >= needed; // a code of 9 bits or more stands for 4096 bytes at most
    case COMPRESSION_DEFLATE:
    case COMPRESSION_ADOBE_DEFLATE:
        return present * 1032 >= needed; // the format's own limit
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
        return present * 8 >= rows;
    default:
        return present > 0;
    }
}

// Two's complement samples become offset ones (the top bit turned over:
// -32768 becomes 0, 0 becomes 32768), whose unsigned order is their signed
// order; the display range becomes the smallest and largest value read.
void StoreSignedSamples(CRasterImage &img)
{
    const int64_t count = static_cast<int64_t>(img.width) * img.height;
    int32_t low = INT32_MAX, high = INT32_MIN;
    if (img.bitsPerSample == 16) {
        img.sampleOffset = 32768;
        uint16_t *s = reinterpret_cast<uint16_t *>(img.pixels);
        for (int64_t i = 0; i < count; i++) {
            s[i] ^= 0x8000;
            low = std::min<int32_t>(low, s[i]);
            high = std::max<int32_t>(high, s[i]);
        }
    } else {
        img.sampleOffset = 128;
        unsigned char *s = img.pixels;
        for (int64_t i = 0; i < count; i++) {
            s[i] ^= 0x80;
            low = std::min<int32_t>(low, s[i]);
            high = std::max<int32_t>(high, s[i]);
        }
    }
    if (count > 0) {
        img.minValue = low - img.sampleOffset;
        img.maxValue = high - img.sampleOffset;
    }
}

// Offset samples go back to two's complement as the row is written.
void UnoffsetRow(unsigned char *row, int64_t bytes, int bits)
{
    if (bits == 16) {
        for (int64_t i = 0; i + 1 < bytes; i += 2) {
            uint16_t v;
            std::memcpy(&v, row + i, 2);
            v ^= 0x8000;
            std::memcpy(row + i, &v, 2);
        }
    } else {
        for (int64_t i = 0; i < bytes; i++)
            row[i] ^= 0x80;
    }
}

// The sample layout of the file, checked against what the record can hold
// (TIFF_READ_OK or the reason it cannot); photometric is what the samples
// are read as.
int ReadLayout(TIFF *tif, TiffLayout &lay, uint16_t &photometric)
{
    if (!Tiff().TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &lay.width) || !Tiff().TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &lay.height) ||
        lay.width == 0 || lay.height == 0 || lay.width > INT32_MAX || lay.height > INT32_MAX)
        return TIFF_READ_NO_SIZE;

    uint16_t bits = 1, samples = 1, planar = PLANARCONFIG_CONTIG;
    photometric = PHOTOMETRIC_MINISBLACK;
    Tiff().TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    Tiff().TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    Tiff().TIFFGetField(tif, TIFFTAG_PLANARCONFIG, &planar);
    Tiff().TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    uint16_t compression = COMPRESSION_NONE;
    Tiff().TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    // Orthophotos and colour scans are mostly JPEG-compressed YCbCr, often in
    // tiles; libtiff's codec hands them out as RGB when asked to, and the
    // sizes it reports from then on are those of the RGB samples.
    if (photometric == PHOTOMETRIC_YCBCR && compression == COMPRESSION_JPEG && bits == 8 && samples == 3 &&
        Tiff().TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB) == 1)
        photometric = PHOTOMETRIC_RGB;
    const bool grey = photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK;
    // 16 bits only for a single grey sample: the record keeps 16-bit grey images.
    if (!(bits == 1 || bits == 4 || bits == 8 || (bits == 16 && grey && samples == 1)))
        return TIFF_READ_BAD_BITS;
    if (!(grey || photometric == PHOTOMETRIC_RGB || photometric == PHOTOMETRIC_PALETTE || photometric == 5))
        return TIFF_READ_BAD_PHOTOMETRIC;
    if (photometric == PHOTOMETRIC_RGB) {
        if (samples != 3 && samples != 4)
            return TIFF_READ_BAD_SAMPLES;
    } else if (grey) {
        if (samples != 1 && samples != 3)
            return TIFF_READ_BAD_SAMPLES;
    } else if (samples != 1) {
        // A colour map indexes single samples.
        return TIFF_READ_BAD_SAMPLES;
    }
    // Packed samples below a byte cannot be split into planes.
    if (bits < 8 && samples > 1)
        return TIFF_READ_BAD_SAMPLES;
    lay.bits = bits;
    lay.samples = samples;
    lay.samplesRead = samples == 1 ? 1 : 3;
    lay.separate = planar == PLANARCONFIG_SEPARATE && samples > 1;
    lay.tiled = Tiff().TIFFIsTiled(tif) != 0;
    if (lay.tiled) {
        uint32_t tileWidth = 0, tileLength = 0;
        if (!Tiff().TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth) || !Tiff().TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength) ||
            tileWidth == 0 || tileLength == 0 ||
            (static_cast<int64_t>(tileWidth) * bits * (lay.separate ? 1 : samples)) % 8 != 0)
            return TIFF_READ_BAD_PHOTOMETRIC;
    }
    return TIFF_READ_OK;
}

void ReadResolution(TIFF *tif, CRasterImage &img, int *orientation)
{
    float xres = 0.0f, yres = 0.0f;
    uint16_t unit = 0, orient = 0;
    if (Tiff().TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres))
        img.xResolution = xres;
    if (Tiff().TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres))
        img.yResolution = yres;
    img.resolutionUnit = Tiff().TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit) ? unit : 0;
    if (Tiff().TIFFGetField(tif, TIFFTAG_ORIENTATION, &orient) && orientation)
        *orientation = orient;
}

// The record's pixels for the layout: at half size for an 8-bit file too
// large for memory (lay.half then says so). false when memory ran out.
bool AllocRecordPixels(CRasterImage &img, TiffLayout &lay, uint16_t photometric)
{
    img.width = static_cast<int32_t>(lay.width);
    img.height = static_cast<int32_t>(lay.height);
    img.planes = lay.samplesRead;
    img.bitsPerSample = lay.bits == 4 ? 8 : lay.bits;
    img.kind = photometric;
    if (AllocClearedPixels(&img))
        return true;
    if (lay.bits != 8 || lay.width < 2 || lay.height < 2)
        return false;
    img.width = static_cast<int32_t>(lay.width / 2);
    img.height = static_cast<int32_t>(lay.height / 2);
    if (!AllocClearedPixels(&img))
        return false;
    lay.half = true;
    return true;
}

// The colour map of a palette file into the record's palette
// (TIFF_READ_OK or the reason it cannot).
int ReadColourMap(TIFF *tif, CRasterImage &img, int bits)
{
    uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (!Tiff().TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) || !r || !g || !b)
        return TIFF_READ_NO_COLORMAP;
    if (!AllocClearedPalette(&img))
        return TIFF_READ_NO_MEMORY;
    // libtiff's map has 2^bits entries per channel, 65535 the full
    // intensity: an entry is the byte of v / 257, as GDAL reads it. A
    // map of bytes times 256 (every low byte 0, as this program wrote
    // them once) gives its bytes back.
    const int entries = 1 << std::min(bits, 8);
    bool timesHigh = true;
    for (int i = 0; i < entries && timesHigh; i++)
        timesHigh = ((r[i] | g[i] | b[i]) & 0xFF) == 0;
    const auto byteOf = [timesHigh](uint16_t v) {
        return static_cast<unsigned char>(timesHigh ? v >> 8 : v / 257);
    };
    for (int i = 0; i < entries; i++) {
        img.red[i] = byteOf(r[i]);
        img.green[i] = byteOf(g[i]);
        img.blue[i] = byteOf(b[i]);
    }
    // A bilevel image is shown and vectorized by its kind alone: the
    // kind says which of the two entries is the dark one, as a viewer
    // shows them (the one of less luminance, weights in thousandths).
    if (bits == 1) {
        auto luminance = [&](int i) { return 299 * img.red[i] + 587 * img.green[i] + 114 * img.blue[i]; };
        img.kind = luminance(1) < luminance(0) ? RI_KIND_WHITE_IS_ZERO : RI_KIND_BLACK_IS_ZERO;
    }
    return TIFF_READ_OK;
}

int ReadTiffInto(TIFF *tif, CRasterImage &img, int *orientation)
{
    TiffLayout lay;
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    const int layout = ReadLayout(tif, lay, photometric);
    if (layout != TIFF_READ_OK)
        return layout;
    const int bits = lay.bits, samples = lay.samples;
    const bool grey = photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK;
    ReadResolution(tif, img, orientation);

    // One file row of the sample layout; libtiff may report more than the
    // samples need, never less than the buffer must hold.
    const int64_t pixelBits = static_cast<int64_t>(bits) * (lay.separate ? 1 : samples);
    const int64_t needed = (static_cast<int64_t>(lay.width) * pixelBits + 7) / 8;
    lay.lineBytes = std::max<int64_t>(needed, static_cast<int64_t>(Tiff().TIFFScanlineSize64(tif)));
    if (!FileCanBackImage(tif, lay, needed)) {
        struct stat st;
        const long long bytes = fstat(Tiff().TIFFFileno(tif), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
        t_readFailure = FormatC("its header describes %u x %u pixels, more than its %lld bytes can hold: the file is "
                                "cut short or damaged.",
                                static_cast<unsigned>(lay.width), static_cast<unsigned>(lay.height), bytes);
        return TIFF_READ_CANNOT_OPEN;
    }
    CGlobalScratch<unsigned char> line;
    if (!AllocScratch(line, lay.lineBytes, ImageReadLimit()))
        return TIFF_READ_NO_MEMORY;
    if (!AllocRecordPixels(img, lay, photometric))
        return TIFF_READ_NO_MEMORY;

    int64_t decoded = 0;
    if (lay.tiled) {
        decoded = ReadTiles(tif, img, lay);
        if (decoded < 0)
            return TIFF_READ_NO_MEMORY;
    } else if (!lay.half && samples == 1 && bits != 4 &&
               static_cast<int64_t>(Tiff().TIFFScanlineSize64(tif)) == img.GetRowBytes()) {
        decoded = ReadStripsDirect(tif, img);
    } else {
        decoded = ReadScanlines(tif, img, lay, line.Get());
    }
    line.Release();
    // Nothing decoded would show an empty image as if it were the file.
    if (decoded == 0) {
        t_readFailure = "none of its pixel rows could be decoded" +
                        (t_lastTiffError.empty() ? std::string(".") : " (" + t_lastTiffError + ").");
        return TIFF_READ_CANNOT_OPEN;
    }

    if (photometric == PHOTOMETRIC_PALETTE || photometric == 5) {
        const int colours = ReadColourMap(tif, img, bits);
        if (colours != TIFF_READ_OK)
            return colours;
    }

    uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    Tiff().TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    if (sampleFormat == SAMPLEFORMAT_INT && grey && img.planes == 1 && (bits == 8 || bits == 16))
        StoreSignedSamples(img);

    ReadGeoTiffFields(tif, img);
    return TIFF_READ_OK;
}

// PhotometricInterpretation the writer gives a record.
int PhotometricFor(const CRasterImage &img, bool withMap)
{
    if (img.planes == 3)
        return PHOTOMETRIC_RGB;
    if (img.kind == RI_KIND_RGB)
        return PHOTOMETRIC_MINISBLACK; // a single plane cannot be RGB
    if (img.kind >= RI_KIND_PALETTE && !withMap)
        return PHOTOMETRIC_MINISBLACK;
    return img.kind;
}

} // namespace

int ReadTiffImage(const char *path, CRasterImage *image, int *orientation)
{
    if (!image)
        return TIFF_READ_CANNOT_OPEN;
    ResetImageRecord(image);
    if (!path)
        return TIFF_READ_CANNOT_OPEN;
    t_readFailure.clear();
    t_lastTiffError.clear();
    if (!PrepareTiff()) {
        t_readFailure = "the TIFF library could not be loaded.";
        return TIFF_READ_CANNOT_OPEN;
    }
    // A file the system will not give (missing, unreadable, a folder) says
    // so; one that libtiff cannot take says what libtiff found.
    if (FILE *fp = OpenRegularFile(path)) {
        std::fclose(fp);
    } else {
        t_readFailure = FileErrorText(errno);
        return TIFF_READ_CANNOT_OPEN;
    }
    CTiffHandle tif(Tiff().TIFFOpen(path, "r"));
    if (!tif.Get()) {
        t_readFailure = t_lastTiffError.empty() ? "it is no TIFF file libtiff can open." : t_lastTiffError + ".";
        return TIFF_READ_CANNOT_OPEN;
    }
    CRasterImage img;
    const int code = ReadTiffInto(tif.Get(), img, orientation);
    if (code == TIFF_READ_OK)
        MoveImageRecord(&img, image);
    return code;
}

std::string TiffReadFailure()
{
    return t_readFailure;
}

namespace {

// The GeoTIFF keys of one file being written; empty for a record without
// georeferencing.
class CGeoKeys {
public:
    CGeoKeys(TIFF *tif, const GeoTiffLibrary *lib) : m_lib(lib), m_gtif(lib ? lib->GTIFNew(tif) : nullptr) {}
    ~CGeoKeys()
    {
        if (m_gtif)
            m_lib->GTIFFree(m_gtif);
    }
    CGeoKeys(const CGeoKeys &) = delete;
    CGeoKeys &operator=(const CGeoKeys &) = delete;
    GTIF *Get() const { return m_gtif; }

    // The program's keys: the model, pixel is area, citation, and the
    // record's coordinate system by its EPSG code when it has one (a
    // record without one is written as a projected model, as always).
    void SetProgramKeys(const CRasterImage &img)
    {
        const bool geographic = img.geoCrsCode > 0 && img.geoModelType == ModelTypeGeographic;
        m_lib->GTIFKeySet(m_gtif, GTModelTypeGeoKey, TYPE_SHORT, 1, geographic ? ModelTypeGeographic : ModelTypeProjected);
        m_lib->GTIFKeySet(m_gtif, GTRasterTypeGeoKey, TYPE_SHORT, 1, RasterPixelIsArea);
        m_lib->GTIFKeySet(m_gtif, GTCitationGeoKey, TYPE_ASCII, 0, kCitation);
        if (img.geoCrsCode > 0 && img.geoCrsCode < KvUserDefined)
            m_lib->GTIFKeySet(m_gtif, geographic ? GeographicTypeGeoKey : ProjectedCSTypeGeoKey, TYPE_SHORT, 1,
                              img.geoCrsCode);
    }
    bool Write() { return m_lib->GTIFWriteKeys(m_gtif) != 0; }

private:
    const GeoTiffLibrary *m_lib;
    GTIF *m_gtif;
};

int WriteTiffTo(TIFF *tif, const CRasterImage &img, int compression)
{
    const bool georeferenced = (img.tiePointCount > 0 && img.tiePoints) || img.hasModelTransform;
    const GeoTiffLibrary *lib = georeferenced ? GeoTiff() : nullptr;
    // Without the library a georeferenced image would lose its georeferencing: no file then.
    if (georeferenced && !lib)
        return 0;
    CGeoKeys keys(tif, lib);
    if (georeferenced && !keys.Get())
        return 0;
    const int fileBits = img.bitsPerSample == 1 ? 1 : img.bitsPerSample <= 8 ? 8 : 16;
    Tiff().TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
    Tiff().TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(img.width));
    Tiff().TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(img.height));
    Tiff().TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, fileBits);
    Tiff().TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    Tiff().TIFFSetField(tif, TIFFTAG_MAKE, kMake);
    Tiff().TIFFSetField(tif, TIFFTAG_ARTIST, kArtist);
    Tiff().TIFFSetField(tif, TIFFTAG_HOSTCOMPUTER, kHostComputer);
    Tiff().TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, img.planes);
    Tiff().TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<double>(img.xResolution));
    Tiff().TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<double>(img.yResolution));
    Tiff().TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Signed samples read from a file are written signed again.
    const bool signedSamples = img.SampleOffset() != 0 && img.planes == 1 && img.kind < RI_KIND_RGB;
    if (signedSamples)
        Tiff().TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_INT);
    // The record's own unit; inch when it has none.
    const int unit = img.resolutionUnit >= RESUNIT_NONE && img.resolutionUnit <= RESUNIT_CENTIMETER
                         ? img.resolutionUnit
                         : RESUNIT_INCH;
    Tiff().TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, unit);

    if (keys.Get()) {
        if (img.tiePointCount > 0 && img.tiePoints) {
            SetDoubles(tif, TIFFTAG_GEOTIEPOINTS, static_cast<uint32_t>(img.tiePointCount) * RI_TIEPOINT_DOUBLES,
                       img.tiePoints);
            if (img.hasPixelScale)
                SetDoubles(tif, TIFFTAG_GEOPIXELSCALE, 3, img.pixelScale);
            keys.SetProgramKeys(img);
        } else if (img.hasModelTransform) {
            SetDoubles(tif, TIFFTAG_GEOTRANSMATRIX, 16, img.modelTransform);
            keys.SetProgramKeys(img);
        }
    }

    const int64_t lineBytes = static_cast<int64_t>(Tiff().TIFFScanlineSize64(tif));
    CGlobalScratch<unsigned char> line;
    if (lineBytes <= 0 || !AllocScratch(line, lineBytes))
        return 0;
    Tiff().TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(std::max<int64_t>(1, 16384 / lineBytes)));

    bool withMap = false;
    if (img.kind >= RI_KIND_PALETTE && img.red && img.planes == 1 && fileBits <= 8) {
        const int entries = 1 << fileBits;
        CGlobalScratch<unsigned char> map;
        if (AllocScratch(map, static_cast<int64_t>(entries) * 3 * sizeof(uint16_t))) {
            uint16_t *r = reinterpret_cast<uint16_t *>(map.Get());
            uint16_t *g = r + entries;
            uint16_t *b = g + entries;
            // 16-bit map entries: 255 becomes 65535, so that readers that
            // divide by 257 (or take the high byte) get the byte back.
            for (int i = 0; i < entries; i++) {
                r[i] = static_cast<uint16_t>(img.red[i] * 257);
                g[i] = static_cast<uint16_t>(img.green[i] * 257);
                b[i] = static_cast<uint16_t>(img.blue[i] * 257);
            }
            withMap = Tiff().TIFFSetField(tif, TIFFTAG_COLORMAP, r, g, b) == 1;
        }
    }
    Tiff().TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PhotometricFor(img, withMap));

    const int64_t rowBytes = img.GetRowBytes();
    const int bytesPerSample = img.GetBytesPerSample();
    const int64_t planeBytes = rowBytes * img.height;
    for (int64_t y = 0; y < img.height; y++) {
        unsigned char *out = line.Get();
        if (img.planes == 1) {
            std::memcpy(out, img.pixels + y * rowBytes, static_cast<size_t>(std::min(rowBytes, lineBytes)));
            if (signedSamples)
                UnoffsetRow(out, std::min(rowBytes, lineBytes), img.bitsPerSample);
        } else {
            // Samples of a pixel together, plane after plane.
            for (int64_t x = 0; x < img.width; x++)
                for (int p = 0; p < img.planes; p++) {
                    const int64_t at = (x * img.planes + p) * bytesPerSample;
                    if (at + bytesPerSample <= lineBytes)
                        std::memcpy(out + at, img.pixels + p * planeBytes + y * rowBytes + x * bytesPerSample,
                                    static_cast<size_t>(bytesPerSample));
                }
        }
        if (Tiff().TIFFWriteScanline(tif, out, static_cast<uint32_t>(y), 0) != 1)
            return 0;
    }
    if (keys.Get() && !keys.Write())
        return 0;
    return Tiff().TIFFFlush(tif) == 1 ? 1 : 0;
}

} // namespace

int WriteTiffImage(const char *path, const CRasterImage *image, int compression, SafeFileSet *set)
{
    if (!path || !image || !image->pixels)
        return 0;
    const CRasterImage &img = *image;
    // Samples below a byte are written packed, which only a single plane can be.
    if (img.bitsPerSample < 1 || img.bitsPerSample > 16 || img.width <= 0 || img.height <= 0 || img.planes < 1 ||
        (img.planes > 1 && img.bitsPerSample < 8) || img.GetBlockBytes() < 0)
        return 0;
    if (compression == 0)
        compression = TIFF_COMPRESS_NONE;
    if (!PrepareTiff())
        return 0;
    std::unique_ptr<SafeFileWriter> own;
    SafeFileWriter &out = set ? set->Add(path) : *(own = std::make_unique<SafeFileWriter>(path));
    if (!out.IsOpen())
        return 0;
    // libtiff writes through its own descriptor, a duplicate of the
    // temporary file's; the writer then commits the file by renaming it.
    const int fd = dup(fileno(out.Stream()));
    if (fd < 0) {
        NoteFileError(path, errno);
        out.Abandon();
        return 0;
    }
    // libtiff writes the file's header at once: on a full disk it fails
    // here, and the file says why.
    errno = 0;
    TIFF *tif = Tiff().TIFFFdOpen(fd, path, "w");
    if (!tif) {
        const int openError = errno;
        close(fd);
        errno = openError;
        out.Fail();
        return 0;
    }
    errno = 0;
    const int ok = WriteTiffTo(tif, img, compression);
    // libtiff says only that a write failed; the system's reason (a full
    // disk, a file too large) is errno of its last write.
    const int writeError = errno;
    Tiff().TIFFClose(tif);
    if (!ok) {
        if (writeError)
            NoteFileError(path, writeError);
        out.Fail();
        return 0;
    }
    return set || out.Commit() ? 1 : 0;
}

namespace {

// "II" or "MM": TIFF and GeoTIFF. A failure is shown only for the
// document's own image.
class CTiffImageReader : public CImageReader {
public:
    int Id() const override { return IMAGE_FILE_TIFF; }
    const char *Name() const override { return "TIFF"; }
    std::vector<std::string> Extensions() const override { return {"tif", "tiff"}; }
    bool Recognises(const unsigned char *b, int n) const override
    {
        return n >= 2 && ((b[0] == 'M' && b[1] == 'M') || (b[0] == 'I' && b[1] == 'I'));
    }
    int Read(const char *path, CRasterImage *image, const CImageFileReporter &reporter, CImageReadInfo *info,
             bool documentImage) const override
    {
        info->orientation = 1;
        info->readerResult = ReadTiffImage(path, image, &info->orientation);
        if (info->readerResult == TIFF_READ_OK)
            return 1;
        if (documentImage)
            ShowTiffReadError(info->readerResult, reporter,
                              info->readerResult == TIFF_READ_CANNOT_OPEN && !TiffReadFailure().empty()
                                  ? std::string(path) + ": " + TiffReadFailure()
                                  : std::string());
        return 0;
    }
};

} // namespace

const CImageReader &TiffImageReader()
{
    static const CTiffImageReader reader;
    return reader;
}
