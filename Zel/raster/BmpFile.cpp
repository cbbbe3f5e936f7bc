#include "raster/BmpFile.h"
#include "raster/ImageReader.h"

#include "platform/SafeFile.h"
#include "raster/ImageFile.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr int kFileHeaderBytes = 14;
constexpr int kInfoHeaderBytes = 40;
constexpr int kCoreHeaderBytes = 12;
constexpr int kMaxPaletteEntries = 256;

uint16_t Le16(const unsigned char *p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Le32(const unsigned char *p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Gives the record back the state of a new one, so that no field of an
// earlier image survives a read.
int64_t FileLength(FILE *fp)
{
    struct stat st;
    if (fstat(fileno(fp), &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

struct BmpHeader {
    uint32_t dataOffset = 0;
    uint32_t headerSize = 0;
    int32_t width = 0;
    int64_t height = 0; // rows, always positive
    bool topDown = false;
    int bits = 0;
    uint32_t compression = 0;
    uint32_t coloursUsed = 0;
};

// The colour table as read: blue, green, red, reserved per entry.
struct ColourTable {
    int count = 0;
    unsigned char bgrx[kMaxPaletteEntries * 4] = {};

    int Red(int i) const { return bgrx[i * 4 + 2]; }
    int Green(int i) const { return bgrx[i * 4 + 1]; }
    int Blue(int i) const { return bgrx[i * 4]; }

    // True when every entry shows its own index as a grey level, so the
    // values can be taken as grey without a palette lookup.
    bool IsIdentityGreyRamp() const
    {
        for (int i = 0; i < count; i++)
            if (Red(i) != i || Green(i) != i || Blue(i) != i)
                return false;
        return true;
    }
};

int ReadHeaders(FILE *fp, BmpHeader *h)
{
    unsigned char b[kFileHeaderBytes + kInfoHeaderBytes];
    if (std::fread(b, 1, kFileHeaderBytes, fp) != kFileHeaderBytes || b[0] != 'B' || b[1] != 'M')
        return BMP_ERROR_FORMAT;
    h->dataOffset = Le32(b + 10);

    unsigned char *info = b + kFileHeaderBytes;
    if (std::fread(info, 1, kInfoHeaderBytes, fp) != kInfoHeaderBytes)
        return BMP_ERROR_FORMAT;
    h->headerSize = Le32(info);
    // Core headers carry 16-bit sizes and 3-byte colours; shorter headers
    // than the 40-byte one do not hold the fields read below.
    if (h->headerSize == kCoreHeaderBytes || h->headerSize < kInfoHeaderBytes)
        return BMP_ERROR_FORMAT;

    h->width = static_cast<int32_t>(Le32(info + 4));
    const int32_t height = static_cast<int32_t>(Le32(info + 8));
    h->bits = Le16(info + 14);
    h->compression = Le32(info + 16);
    h->coloursUsed = Le32(info + 32);

    // A negative height marks rows stored from the top.
    if (h->width <= 0 || height == 0)
        return BMP_ERROR_FORMAT;
    h->topDown = height < 0;
    h->height = h->topDown ? -static_cast<int64_t>(height) : height;
    if (h->height > INT32_MAX)
        return BMP_ERROR_FORMAT;

    if (h->bits != 1 && h->bits != 4 && h->bits != 8 && h->bits != 24)
        return BMP_ERROR_FORMAT;
    const bool runLength = h->bits == 8 && h->compression == 1;
    if (h->compression != 0 && !runLength)
        return BMP_ERROR_FORMAT;
    // Run-length data always begin with the bottom row.
    if (runLength && h->topDown)
        return BMP_ERROR_FORMAT;
    return BMP_READ_OK;
}

// Entries of the colour table that the file holds: "colours used", where 0
// stands for the full table of a palette image.
int64_t TableEntriesInFile(const BmpHeader &h)
{
    if (h.coloursUsed != 0)
        return h.coloursUsed;
    return h.bits <= 8 ? (int64_t{1} << h.bits) : 0;
}

int ReadColourTable(FILE *fp, const BmpHeader &h, ColourTable *table)
{
    table->count = 0;
    if (h.bits > 8)
        return BMP_READ_OK; // a table in a 24-bit file only suggests display colours
    const int64_t entries = TableEntriesInFile(h);
    const int count = static_cast<int>(entries < kMaxPaletteEntries ? entries : kMaxPaletteEntries);
    if (fseeko(fp, static_cast<off_t>(kFileHeaderBytes) + h.headerSize, SEEK_SET) != 0)
        return BMP_ERROR_FORMAT;
    if (std::fread(table->bgrx, 4, static_cast<size_t>(count), fp) != static_cast<size_t>(count))
        return BMP_ERROR_FORMAT;
    table->count = count;
    return BMP_READ_OK;
}

// A cleared 768-byte palette with the table's colours and white after them.
bool AttachPalette(CRasterImage *image, const ColourTable &table)
{
    if (!AllocClearedPalette(image))
        return false;
    for (int i = 0; i < 256; i++) {
        const bool inTable = i < table.count;
        image->red[i] = static_cast<unsigned char>(inTable ? table.Red(i) : 255);
        image->green[i] = static_cast<unsigned char>(inTable ? table.Green(i) : 255);
        image->blue[i] = static_cast<unsigned char>(inTable ? table.Blue(i) : 255);
    }
    return true;
}

// Rows stored as they are, bottom row first unless the height was negative.
// Every row's pixel bytes must be present; the padding of the last row may
// be missing.
int ReadUncompressedRows(FILE *fp, const BmpHeader &h, int64_t dataStart, CRasterImage *image)
{
    const int64_t bitsPerRow = static_cast<int64_t>(h.bits) * h.width;
    const int64_t rowDataBytes = (bitsPerRow + 7) / 8;
    const int64_t stride = (bitsPerRow + 31) / 32 * 4;
    if (fseeko(fp, static_cast<off_t>(dataStart), SEEK_SET) != 0)
        return BMP_ERROR_READ;

    std::unique_ptr<unsigned char[]> row(new (std::nothrow) unsigned char[static_cast<size_t>(rowDataBytes)]);
    if (!row)
        return BMP_ERROR_MEMORY;

    const int width = h.width;
    const int height = static_cast<int>(h.height);
    const int64_t planeBytes = static_cast<int64_t>(image->GetRowBytes()) * height;
    for (int r = 0; r < height; r++) {
        if (std::fread(row.get(), 1, static_cast<size_t>(rowDataBytes), fp) != static_cast<size_t>(rowDataBytes))
            return BMP_ERROR_READ;
        if (r + 1 < height && stride > rowDataBytes &&
            fseeko(fp, static_cast<off_t>(stride - rowDataBytes), SEEK_CUR) != 0)
            return BMP_ERROR_READ;

        const int y = h.topDown ? r : height - 1 - r;
        unsigned char *dst = image->pixels + static_cast<int64_t>(y) * image->GetRowBytes();
        switch (h.bits) {
        case 1:
            std::memcpy(dst, row.get(), static_cast<size_t>(rowDataBytes));
            if (width % 8)
                dst[rowDataBytes - 1] &= static_cast<unsigned char>(0xFF << (8 - width % 8));
            break;
        case 4:
            for (int x = 0; x < width; x++) {
                const unsigned char b = row[x / 2];
                dst[x] = (x % 2) ? (b & 0x0F) : (b >> 4);
            }
            break;
        case 8:
            std::memcpy(dst, row.get(), static_cast<size_t>(width));
            break;
        case 24:
            for (int x = 0; x < width; x++) {
                const unsigned char *bgr = row.get() + 3 * static_cast<int64_t>(x);
                dst[x] = bgr[2];
                dst[planeBytes + x] = bgr[1];
                dst[2 * planeBytes + x] = bgr[0];
            }
            break;
        }
    }
    return BMP_READ_OK;
}

// 8-bit run-length data: (count, value) runs, and after a 0 byte an escape:
// 0 end of row, 1 end of bitmap, 2 a move right and up by the next two bytes,
// 3..255 that many literal bytes padded to an even length. Rows begin at the
// bottom. Runs are cut at the row's end; pixels never reached stay 0. Data
// that end early leave the rest of the image 0, as an early end-of-bitmap does.
int ReadRunLengthRows(FILE *fp, const BmpHeader &h, int64_t dataStart, CRasterImage *image)
{
    if (fseeko(fp, static_cast<off_t>(dataStart), SEEK_SET) != 0)
        return BMP_ERROR_READ;
    const int64_t width = h.width;
    const int64_t height = h.height;
    int64_t x = 0;
    int64_t row = 0; // counted from the bottom
    auto put = [&](int value) {
        if (x < width && row < height)
            image->pixels[(height - 1 - row) * width + x] = static_cast<unsigned char>(value);
        x++;
    };
    while (row < height) {
        const int count = std::getc(fp);
        const int value = std::getc(fp);
        if (count == EOF || value == EOF)
            break;
        if (count > 0) {
            if (x < width) {
                const int64_t n = count < width - x ? count : width - x;
                std::memset(image->pixels + (height - 1 - row) * width + x, value, static_cast<size_t>(n));
            }
            x += count;
            continue;
        }
        if (value == 0) {
            row++;
            x = 0;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            const int dx = std::getc(fp);
            const int dy = std::getc(fp);
            if (dx == EOF || dy == EOF)
                break;
            x += dx;
            row += dy;
        } else {
            bool ended = false;
            for (int i = 0; i < value && !ended; i++) {
                const int c = std::getc(fp);
                if (c == EOF)
                    ended = true;
                else
                    put(c);
            }
            if (ended)
                break;
            if (value % 2)
                std::getc(fp);
        }
    }
    return BMP_READ_OK;
}

int ReadInto(FILE *fp, CRasterImage *image)
{
    BmpHeader h;
    int result = ReadHeaders(fp, &h);
    if (result != BMP_READ_OK)
        return result;

    image->width = h.width;
    image->height = static_cast<int32_t>(h.height);
    image->planes = h.bits == 24 ? 3 : 1;
    image->bitsPerSample = h.bits == 1 ? 1 : 8;
    const int64_t blockBytes = image->GetBlockBytes();
    if (blockBytes <= 0)
        return BMP_ERROR_FORMAT;

    ColourTable table;
    result = ReadColourTable(fp, h, &table);
    if (result != BMP_READ_OK)
        return result;

    switch (h.bits) {
    case 1:
        image->kind = table.count >= 2 && table.Red(0) > table.Red(1) && table.Green(0) > table.Green(1) &&
                              table.Blue(0) > table.Blue(1)
                          ? RI_KIND_WHITE_IS_ZERO
                          : RI_KIND_BLACK_IS_ZERO;
        break;
    case 4:
    case 8:
        if (!AttachPalette(image, table))
            return BMP_ERROR_MEMORY;
        if (table.IsIdentityGreyRamp()) {
            image->kind = RI_KIND_BLACK_IS_ZERO;
        } else {
            image->kind = RI_KIND_PALETTE;
            image->colourCount = table.count;
        }
        break;
    case 24:
        image->kind = RI_KIND_RGB;
        break;
    }

    const int64_t dataStart = h.dataOffset != 0
                                  ? static_cast<int64_t>(h.dataOffset)
                                  : kFileHeaderBytes + static_cast<int64_t>(h.headerSize) + 4 * TableEntriesInFile(h);
    // Uncompressed pixel data must all be there (the last row's padding
    // aside); a file cut short fails before its pixel block is taken.
    if (h.compression == 0) {
        const int64_t bitsPerRow = static_cast<int64_t>(h.bits) * h.width;
        const int64_t stride = (bitsPerRow + 31) / 32 * 4;
        const int64_t fileLength = FileLength(fp);
        if (fileLength < 0 || dataStart + stride * (h.height - 1) + (bitsPerRow + 7) / 8 > fileLength)
            return BMP_ERROR_READ;
    }

    if (!AllocClearedPixels(image))
        return BMP_ERROR_MEMORY;
    if (h.compression == 1)
        return ReadRunLengthRows(fp, h, dataStart, image);
    return ReadUncompressedRows(fp, h, dataStart, image);
}

} // namespace

int ReadBmpImage(const char *path, CRasterImage *image)
{
    if (!image)
        return BMP_ERROR_READ;
    ResetImageRecord(image);
    FilePtr fp(path ? std::fopen(path, "rb") : nullptr);
    if (!fp)
        return BMP_ERROR_READ;
    const int result = ReadInto(fp.get(), image);
    if (result != BMP_READ_OK)
        ResetImageRecord(image);
    return result;
}

namespace {

// "BM": Windows bitmaps, with a message for each of the reader's failures.
class CBmpImageReader : public CImageReader {
public:
    int Id() const override { return IMAGE_FILE_BMP; }
    const char *Name() const override { return "BMP"; }
    std::vector<std::string> Extensions() const override { return {"bmp"}; }
    bool Recognises(const unsigned char *b, int n) const override { return n >= 2 && b[0] == 'B' && b[1] == 'M'; }
    int Read(const char *path, CRasterImage *image, const CImageFileReporter &reporter, CImageReadInfo *info,
             bool) const override
    {
        const int r = info->readerResult = ReadBmpImage(path, image);
        switch (r) {
        case BMP_ERROR_READ: reporter.Message("Error reading this BMP image file.", MsgIcon::None); break;
        case BMP_ERROR_MEMORY: reporter.Message("Error, Out of memory.", MsgIcon::None); break;
        case BMP_ERROR_FORMAT: reporter.Message("Invalid image parameters or wrong BMP format.", MsgIcon::None); break;
        default: break;
        }
        return r > 0 ? 1 : 0;
    }
};

} // namespace

const CImageReader &BmpImageReader()
{
    static const CBmpImageReader reader;
    return reader;
}
