/*
 * Moves images between PNG files and the planar raster record through a libpng opened at run time.
 * Both directions have three layers: the entry point owns the file and the buffers, a guarded
 * function creates the libpng state and catches its error jump, and a worker makes the library
 * calls in the order libpng needs. A read fills a scratch record that reaches the caller's record
 * on success alone. A write goes through a SafeFileWriter, which is committed here or left to the
 * caller's set. The reader class at the end ties this to the format list and reports libpng's
 * reason in batch runs.
 */
#include "raster/PngFile.h"
#include "raster/ImageReader.h"

#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <png.h>

#include "platform/SafeFile.h"
#include "platform/SharedLibrary.h"
#include "raster/ImageFile.h"

// libpng reports errors by jumping back to the setjmp of the function that
// created its state. Those functions and the workers they call keep only
// plain data (no object with a destructor lives between the setjmp and the
// library), and every buffer they allocate is recorded in a job owned by
// the caller, which releases it whichever way the work ended.

namespace {

// Carries the read's state across the jump. It lives in ReadPngImage, outside the function that
// calls setjmp, so a rows pointer stored by the worker is still valid there after an error and can
// be freed.
struct PngReadJob {
    FILE *fp = nullptr;
    CRasterImage *img = nullptr; // a scratch record of the caller
    unsigned char *rows = nullptr; // one row, or every row of an interlaced image
};

// The colour type, depth and invert flag are settled by WritePngImage before libpng starts; the
// row buffer is allocated by the worker and freed by WritePngImage.
struct PngWriteJob {
    FILE *fp = nullptr;
    const CRasterImage *img = nullptr;
    int colourType = 0;
    int depth = 0;
    bool invert = false;
    unsigned char *row = nullptr;
};

// libpng is opened the first time a PNG is read or written. Its table is
// all null when it cannot be opened, which the entry points check.
#define ZEL_PNG_FUNCTIONS(X) \
    X(png_create_info_struct) X(png_create_read_struct) X(png_create_write_struct) \
    X(png_destroy_read_struct) X(png_destroy_write_struct) X(png_get_IHDR) X(png_get_PLTE) \
    X(png_get_rowbytes) X(png_get_valid) X(png_init_io) X(png_longjmp) X(png_read_end) X(png_read_info) \
    X(png_read_row) X(png_read_update_info) X(png_set_IHDR) X(png_set_PLTE) \
    X(png_set_interlace_handling) X(png_set_longjmp_fn) X(png_set_sig_bytes) X(png_set_strip_16) \
    X(png_set_strip_alpha) X(png_write_end) X(png_write_info) X(png_write_row)
// The calls below go through this table, so a further libpng function must be added to the list
// above before it can be used.
ZEL_SHARED_LIBRARY(PngLibrary, Png, ZEL_PNG_FUNCTIONS, ZEL_PNG_SONAME)

// libpng's png_jmpbuf, through the opened library.
jmp_buf &PngJumpBuffer(png_structp png)
{
    // libpng hands back a pointer to the jump buffer inside its own state; the size passed lets it
    // check that both sides agree on the type.
    return *Png().png_set_longjmp_fn(png, longjmp, sizeof(jmp_buf));
}

// libpng's reason for the last read that failed on this thread, for a
// batch run's log.
thread_local std::string t_pngError;

// The error callback must not return to libpng. The text is stored before the jump because the
// frames in between are abandoned, and the read entry of the reader class picks it up later.
[[noreturn]] void PngError(png_structp png, png_const_charp message)
{
    t_pngError = message ? message : "";
    Png().png_longjmp(png, 1);
    std::abort(); // png_longjmp does not return
}

// An empty handler keeps libpng from printing its warnings to stderr, which it does when given
// none.
void PngWarning(png_structp, png_const_charp) {}

// Bytes one record row needs from the file row, by the depth as delivered.
int64_t PngRowNeeds(int64_t width, int depth, bool rgb)
{
    // RGB needs three bytes a pixel whatever the file's depth, since 16-bit colour samples are
    // stripped to 8 before rows are delivered.
    if (rgb)
        return 3 * width;
    // Packed depths round up to whole bytes: a width of 10 needs 2 bytes at depth 1, 3 at depth 2
    // and 5 at depth 4.
    switch (depth) {
    case 1: return (width + 7) / 8;
    case 2: return (width + 3) / 4;
    case 4: return (width + 1) / 2;
    case 16: return 2 * width;
    default: return width;
    }
}

// Converts one delivered row to the record's layout. Samples of 2 and 4 bits are widened to a byte
// each without scaling, so palette indices keep their meaning.
void StorePngRow(CRasterImage *img, const unsigned char *in, int64_t y, int depth, bool rgb)
{
    const int64_t w = img->width;
    if (rgb) {
        // The record keeps red, green and blue as separate planes, so the samples of one pixel lie
        // width * height bytes apart.
        const int64_t plane = w * img->height;
        unsigned char *r = img->pixels + y * w;
        for (int64_t x = 0; x < w; x++) {
            r[x] = in[3 * x];
            r[plane + x] = in[3 * x + 1];
            r[2 * plane + x] = in[3 * x + 2];
        }
        return;
    }
    switch (depth) {
    case 16: {
        unsigned char *out = img->pixels + y * 2 * w;
        for (int64_t x = 0; x < w; x++) {
            // PNG puts the high byte first: 0x12, 0x34 becomes the value 0x1234, which memcpy then
            // stores in the machine's own byte order without needing an aligned address.
            const uint16_t v = static_cast<uint16_t>((in[2 * x] << 8) | in[2 * x + 1]);
            std::memcpy(out + 2 * x, &v, 2);
        }
        break;
    }
    case 1:
        std::memcpy(img->pixels + y * ((w + 7) / 8), in, static_cast<size_t>((w + 7) / 8));
        break;
    case 4: {
        // The left pixel of each pair is in the high half: the byte 0xA3 gives 10 and then 3.
        unsigned char *out = img->pixels + y * w;
        for (int64_t x = 0; x < w; x++)
            out[x] = (x & 1) ? (in[x / 2] & 0x0F) : (in[x / 2] >> 4);
        break;
    }
    case 2: {
        unsigned char *out = img->pixels + y * w;
        // The leftmost pixel has the top two bits, so the shift runs 6, 4, 2, 0: the byte 0x1B
        // gives 0, 1, 2, 3.
        for (int64_t x = 0; x < w; x++)
            out[x] = static_cast<unsigned char>((in[x / 4] >> (6 - 2 * (x % 4))) & 3);
        break;
    }
    default:
        std::memcpy(img->pixels + y * w, in, static_cast<size_t>(w));
        break;
    }
}

// May leave through libpng's jump.
int ReadPngWork(png_structp png, png_infop info, PngReadJob *job)
{
    CRasterImage *img = job->img;
    Png().png_init_io(png, job->fp);
    // No signature bytes were read beforehand, so libpng reads and checks the signature itself
    // from the start of the file.
    Png().png_set_sig_bytes(png, 0);
    Png().png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0, interlace = 0;
    Png().png_get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX)
        return PNG_READ_FAILED;

    // A palette image also carries libpng's colour bit, so it must be ruled out by name or its
    // indices would be taken for RGB triples.
    const bool rgb = (colourType & PNG_COLOR_MASK_COLOR) && colourType != PNG_COLOR_TYPE_PALETTE;
    img->width = static_cast<int32_t>(width);
    img->height = static_cast<int32_t>(height);
    img->planes = 1;
    img->kind = RI_KIND_BLACK_IS_ZERO;
    // Depths 2 and 4 become 8 here, which is the widening StorePngRow performs.
    img->bitsPerSample = depth == 1 ? 1 : depth == 16 ? 16 : 8;
    if (rgb) {
        // The record's RGB images have 8 bits per sample.
        img->planes = 3;
        img->kind = RI_KIND_RGB;
        img->bitsPerSample = 8;
        if (depth == 16)
            Png().png_set_strip_16(png);
    } else if (colourType == PNG_COLOR_TYPE_PALETTE) {
        img->kind = RI_KIND_PALETTE;
        if (!AllocClearedPalette(img))
            return PNG_READ_NO_PALETTE_MEMORY;
        png_colorp entries = nullptr;
        int count = 0;
        if (Png().png_get_valid(png, info, PNG_INFO_PLTE) && Png().png_get_PLTE(png, info, &entries, &count) && entries) {
            // The file may define fewer than 256 colours; the loop copies what is there and never
            // writes past the record's 256 entries.
            for (int i = 0; i < count && i < 256; i++) {
                img->red[i] = entries[i].red;
                img->green[i] = entries[i].green;
                img->blue[i] = entries[i].blue;
            }
        }
    }
    if (colourType & PNG_COLOR_MASK_ALPHA)
        Png().png_set_strip_alpha(png);
    // Yields 1 for a plain file and 7 for an interlaced one. This and the strip requests must come
    // before png_read_update_info, which makes the row size below describe the rows as they will
    // be delivered.
    const int passes = Png().png_set_interlace_handling(png);
    Png().png_read_update_info(png, info);

    const int storeDepth = rgb ? 8 : depth;
    const int64_t rowBytes = static_cast<int64_t>(Png().png_get_rowbytes(png, info));
    // Guards the copying below: StorePngRow reads as many bytes as the width and depth imply, so a
    // shorter delivered row is refused first.
    if (rowBytes < PngRowNeeds(width, storeDepth, rgb))
        return PNG_READ_FAILED;
    if (!AllocClearedPixels(img))
        return PNG_READ_FAILED;

    // Depth 16 is left out because its bytes may need swapping, and RGB because it has to be split
    // into planes. The row sizes must match exactly, as libpng writes rowBytes bytes at each row's
    // place in the record.
    if (passes <= 1 && !rgb && (storeDepth == 1 || storeDepth == 8) && rowBytes == img->GetRowBytes()) {
        // Rows stored as the file has them go straight into the record.
        for (png_uint_32 y = 0; y < height; y++)
            Png().png_read_row(png, img->pixels + static_cast<int64_t>(y) * rowBytes, nullptr);
    } else if (passes <= 1) {
        job->rows = static_cast<unsigned char *>(std::calloc(1, static_cast<size_t>(rowBytes)));
        if (!job->rows)
            return PNG_READ_FAILED;
        for (png_uint_32 y = 0; y < height; y++) {
            Png().png_read_row(png, job->rows, nullptr);
            StorePngRow(img, job->rows, y, storeDepth, rgb);
        }
    } else {
        // Each pass adds its pixels to the rows the earlier passes began.
        const int64_t all = rowBytes * static_cast<int64_t>(height);
        // An interlaced image is held whole in the file's layout besides the record, so its size
        // is checked against the read limit and against what size_t can hold.
        if (all > ImageReadLimit() || static_cast<uint64_t>(all) > SIZE_MAX)
            return PNG_READ_FAILED;
        job->rows = static_cast<unsigned char *>(std::calloc(1, static_cast<size_t>(all)));
        if (!job->rows)
            return PNG_READ_FAILED;
        // The same buffer rows are passed again in each pass, since libpng fills in just that
        // pass's pixels. Conversion waits until the last pass, when the rows are complete.
        for (int pass = 0; pass < passes; pass++)
            for (png_uint_32 y = 0; y < height; y++)
                Png().png_read_row(png, job->rows + y * rowBytes, nullptr);
        for (png_uint_32 y = 0; y < height; y++)
            StorePngRow(img, job->rows + y * rowBytes, y, storeDepth, rgb);
    }
    // Reads the chunks after the image data; an error raised there still makes the whole read
    // fail, although the pixels are already in place.
    Png().png_read_end(png, nullptr);
    return PNG_READ_OK;
}

// Owns the libpng state and destroys it on each way out. The worker runs below this frame, so the
// jump buffer stays valid for as long as libpng may use it.
int ReadPngGuarded(PngReadJob *job)
{
    png_structp png = Png().png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!png)
        return PNG_READ_FAILED;
    png_infop info = Png().png_create_info_struct(png);
    if (!info) {
        Png().png_destroy_read_struct(&png, nullptr, nullptr);
        return PNG_READ_FAILED;
    }
    // Reached a second time when PngError jumps. png and info are not changed between setjmp and
    // the jump, so their values can still be relied on to destroy the state.
    if (setjmp(PngJumpBuffer(png))) {
        Png().png_destroy_read_struct(&png, &info, nullptr);
        return PNG_READ_FAILED;
    }
    const int result = ReadPngWork(png, info, job);
    Png().png_destroy_read_struct(&png, &info, nullptr);
    return result;
}

// One file row from record row y: RGB interleaved, otherwise the row's
// samples as stored (16 bits most significant byte first), inverted for a
// record whose 0 is white.
void FillOutputRow(const PngWriteJob *job, int64_t y)
{
    const CRasterImage *img = job->img;
    const int64_t w = img->width;
    unsigned char *out = job->row;
    if (job->colourType == PNG_COLOR_TYPE_RGB) {
        const int64_t plane = w * img->height;
        const unsigned char *r = img->pixels + y * w;
        for (int64_t x = 0; x < w; x++) {
            out[3 * x] = r[x];
            out[3 * x + 1] = r[plane + x];
            out[3 * x + 2] = r[2 * plane + x];
        }
        return;
    }
    if (job->depth == 16) {
        const unsigned char *in = img->pixels + y * 2 * w;
        for (int64_t x = 0; x < w; x++) {
            uint16_t v;
            std::memcpy(&v, in + 2 * x, 2);
            if (job->invert)
                v = static_cast<uint16_t>(0xFFFF - v);
            // Written high byte first whatever the machine's order: the value 0x1234 goes out as
            // 0x12, 0x34.
            out[2 * x] = static_cast<unsigned char>(v >> 8);
            out[2 * x + 1] = static_cast<unsigned char>(v & 0xFF);
        }
        return;
    }
    const int64_t bytes = img->GetRowBytes();
    std::memcpy(out, img->pixels + y * bytes, static_cast<size_t>(bytes));
    // Works on whole bytes, which suits 8-bit and 1-bit rows alike: 0 becomes 255, and eight
    // packed pixels flip at once. The unused bits at the end of a 1-bit row flip too, but belong
    // to no pixel.
    if (job->invert)
        for (int64_t i = 0; i < bytes; i++)
            out[i] = static_cast<unsigned char>(~out[i]);
}

// May leave through libpng's jump.
int WritePngWork(png_structp png, png_infop info, PngWriteJob *job)
{
    const CRasterImage *img = job->img;
    Png().png_init_io(png, job->fp);
    Png().png_set_IHDR(png, info, static_cast<png_uint_32>(img->width), static_cast<png_uint_32>(img->height), job->depth,
                 job->colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (job->colourType == PNG_COLOR_TYPE_PALETTE) {
        // A plain array may live here, as it needs no destructor when libpng jumps out. The full
        // 256 entries are written, whatever number of colours the record states.
        png_color entries[256];
        for (int i = 0; i < 256; i++) {
            entries[i].red = img->red[i];
            entries[i].green = img->green[i];
            entries[i].blue = img->blue[i];
        }
        Png().png_set_PLTE(png, info, entries, 256);
    }
    Png().png_write_info(png, info);
    const size_t rowBytes = Png().png_get_rowbytes(png, info);
    // Kept in the job at once, so that the caller can free it if a later library call jumps away.
    // The minimum of 1 keeps a null result meaning out of memory.
    job->row = static_cast<unsigned char *>(std::calloc(1, rowBytes ? rowBytes : 1));
    if (!job->row)
        return 0;
    // Without interlacing one pass from top to bottom is enough, so a single row buffer serves the
    // whole image.
    for (int64_t y = 0; y < img->height; y++) {
        FillOutputRow(job, y);
        Png().png_write_row(png, job->row);
    }
    Png().png_write_end(png, info);
    return 1;
}

// The writing twin of ReadPngGuarded: it destroys the state on each way out and turns an error
// jump into 0, leaving the row buffer and the stream to the caller.
int WritePngGuarded(PngWriteJob *job)
{
    png_structp png = Png().png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!png)
        return 0;
    png_infop info = Png().png_create_info_struct(png);
    if (!info) {
        Png().png_destroy_write_struct(&png, nullptr);
        return 0;
    }
    if (setjmp(PngJumpBuffer(png))) {
        Png().png_destroy_write_struct(&png, &info);
        return 0;
    }
    const int result = WritePngWork(png, info, job);
    Png().png_destroy_write_struct(&png, &info);
    return result;
}

} // namespace

int ReadPngImage(const char *path, CRasterImage *image)
{
    if (!image)
        return PNG_READ_FAILED;
    ResetImageRecord(image);
    // A null function pointer means libpng could not be opened; the test must come before the
    // first call through the table.
    if (!path || !Png().png_create_read_struct)
        return PNG_READ_FAILED;
    FILE *fp = std::fopen(path, "rb");
    if (!fp)
        return PNG_READ_FAILED;
    CRasterImage img;
    PngReadJob job;
    job.fp = fp;
    job.img = &img;
    const int result = ReadPngGuarded(&job);
    // Runs after success and after an error jump alike; rows is still null when the direct path
    // was taken or the work ended early, and free accepts that. Whatever a failed read left in img
    // is released by its destructor.
    std::free(job.rows);
    std::fclose(fp);
    if (result == PNG_READ_OK)
        MoveImageRecord(&img, image);
    return result;
}

int WritePngImage(const char *path, const CRasterImage *image, SafeFileSet *set)
{
    // A negative block size marks a header with impossible values or an image over the size limit,
    // whose row offsets must not be computed.
    if (!path || !image || !image->pixels || image->width <= 0 || image->height <= 0 || image->GetBlockBytes() < 0)
        return 0;
    if (!Png().png_create_write_struct)
        return 0;
    PngWriteJob job;
    job.img = image;
    if (image->bitsPerSample == 8 && image->planes == 3) {
        job.colourType = PNG_COLOR_TYPE_RGB;
        job.depth = 8;
    } else if (image->planes != 1) {
        return 0;
    } else if (image->bitsPerSample == 8) {
        // A palette image without its tables falls back to grey, as does a classified one, so the
        // stored indices are written as grey values.
        const bool palette = image->kind == RI_KIND_PALETTE && image->red;
        job.colourType = palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_GRAY;
        job.depth = 8;
        job.invert = image->kind == RI_KIND_WHITE_IS_ZERO;
    } else if (image->bitsPerSample == 1 || image->bitsPerSample == 16) {
        job.colourType = PNG_COLOR_TYPE_GRAY;
        job.depth = image->bitsPerSample;
        job.invert = image->kind == RI_KIND_WHITE_IS_ZERO;
    } else {
        return 0;
    }
    std::unique_ptr<SafeFileWriter> own;
    // With a set the writer belongs to the set and outlives this call; otherwise own holds it
    // until the function returns. Either way out refers to a writer that lives through the work
    // below.
    SafeFileWriter &out = set ? set->Add(path) : *(own = std::make_unique<SafeFileWriter>(path));
    if (!out.IsOpen())
        return 0;
    job.fp = out.Stream();
    // Clears an error number left by earlier work, so that it is not mistaken for the reason this
    // write failed.
    errno = 0;
    const int result = WritePngGuarded(&job);
    std::free(job.row);
    if (!result) {
        // The file refused the bytes (a full disk, a size limit): that
        // reason is kept for the message.
        out.Fail();
        return 0;
    }
    // The condition groups as (set || Commit()): with a set nothing is committed here and staging
    // counts as success; without one the result is the commit's.
    return set || out.Commit() ? 1 : 0;
}

namespace {

// The first four bytes of the PNG signature.
class CPngImageReader : public CImageReader {
public:
    int Id() const override { return IMAGE_FILE_PNG; }
    const char *Name() const override { return "PNG"; }
    std::vector<std::string> Extensions() const override { return {"png"}; }
    bool Recognises(const unsigned char *b, int n) const override
    {
        // The length is tested first, so a shorter buffer is never indexed past its end.
        return n >= 4 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G';
    }
    int Read(const char *path, CRasterImage *image, const CImageFileReporter &reporter, CImageReadInfo *info,
             bool) const override
    {
        // The reason is kept per thread and outlives a read, so an old one must be cleared before
        // it could be reported for this file.
        t_pngError.clear();
        info->readerResult = ReadPngImage(path, image);
        // The palette message is shown in both modes, while libpng's reason goes to batch runs
        // alone. A failure without a libpng error, such as a file that cannot be opened, leaves
        // the text empty and reports nothing here.
        if (info->readerResult == PNG_READ_NO_PALETTE_MEMORY)
            reporter.Message("Not enough memory for color map.", MsgIcon::None);
        else if (info->readerResult != PNG_READ_OK && reporter.Batch() && !t_pngError.empty())
            reporter.Message("Error reading PNG file: " + t_pngError + ".", MsgIcon::None);
        return info->readerResult == PNG_READ_OK ? 1 : 0;
    }
};

} // namespace

const CImageReader &PngImageReader()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers that store it.
    static const CPngImageReader reader;
    return reader;
}
