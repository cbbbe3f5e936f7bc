#include "raster/JpegFile.h"
#include "raster/ImageReader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/SafeFile.h"
#include "platform/SharedLibrary.h"
#include "raster/ImageFile.h"

// libjpeg's fatal errors come back through JpegErrorExit, which jumps to the
// setjmp of the function that created the library state. Those functions
// and the workers they call keep only plain data (no object with a
// destructor lives between the setjmp and the library); the buffers they
// allocate are recorded in a job owned by the caller, which releases them
// whichever way the work ended.

namespace {

// More scans than any sensible progressive file has: such a file is made to
// keep the decoder busy.
const int kMaxScans = 1000;

struct JpegErrorManager {
    jpeg_error_mgr pub;
    jmp_buf recovery;
    char message[JMSG_LENGTH_MAX];
};

struct JpegReadJob {
    FILE *fp = nullptr;
    CRasterImage *img = nullptr; // a scratch record of the caller
};

struct JpegWriteJob {
    FILE *fp = nullptr;
    const CRasterImage *img = nullptr;
    int quality = 50;
    bool invert = false;
    unsigned char *row = nullptr;
};

// libjpeg is opened the first time a JPEG is read or written. Its table is
// all null when it cannot be opened, which the entry points check.
#define ZEL_JPEG_FUNCTIONS(X) \
    X(jpeg_CreateCompress) X(jpeg_CreateDecompress) X(jpeg_calc_output_dimensions) \
    X(jpeg_destroy_compress) X(jpeg_destroy_decompress) X(jpeg_finish_compress) \
    X(jpeg_finish_decompress) X(jpeg_read_header) X(jpeg_read_scanlines) X(jpeg_set_defaults) \
    X(jpeg_set_quality) X(jpeg_start_compress) X(jpeg_start_decompress) X(jpeg_std_error) \
    X(jpeg_stdio_dest) X(jpeg_stdio_src) X(jpeg_write_scanlines)
ZEL_SHARED_LIBRARY(JpegLibrary, Jpeg, ZEL_JPEG_FUNCTIONS, ZEL_JPEG_SONAME)

// Formats the library's message and keeps it; nothing is shown.
void JpegOutputMessage(j_common_ptr cinfo)
{
    JpegErrorManager *err = reinterpret_cast<JpegErrorManager *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
}

// The fatal-error routine: the reader or writer ends with 0 instead of the
// process ending.
[[noreturn]] void JpegErrorExit(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    JpegErrorManager *err = reinterpret_cast<JpegErrorManager *>(cinfo->err);
    std::longjmp(err->recovery, 1);
}

void JpegProgress(j_common_ptr cinfo)
{
    if (cinfo->is_decompressor) {
        j_decompress_ptr d = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (d->input_scan_number > kMaxScans) {
            cinfo->err->msg_code = JERR_NOT_COMPILED; // any fatal code: the text is never shown
            (*cinfo->err->error_exit)(cinfo);
        }
    }
}

void SetUpErrors(JpegErrorManager *err)
{
    Jpeg().jpeg_std_error(&err->pub);
    err->pub.error_exit = JpegErrorExit;
    err->pub.output_message = JpegOutputMessage;
    err->message[0] = '\0';
}

// Huffman coding spends at least one bit on every 8 x 8 block of every
// component (its DC difference), so the file's bits bound the blocks a
// header may declare. One that declares more is refused before the decoder
// allocates its buffers. Arithmetic coding has no such floor.
bool FileCanHoldBlocks(const jpeg_decompress_struct &cinfo, FILE *fp)
{
    struct stat st;
    if (cinfo.arith_code || fstat(fileno(fp), &st) != 0 || !S_ISREG(st.st_mode))
        return true;
    uint64_t blocks = 0;
    for (int c = 0; c < cinfo.num_components; c++) {
        const jpeg_component_info &comp = cinfo.comp_info[c];
        blocks = std::max<uint64_t>(blocks, static_cast<uint64_t>(comp.width_in_blocks) * comp.height_in_blocks);
    }
    return blocks <= static_cast<uint64_t>(st.st_size) * 8;
}

// May leave through JpegErrorExit.
int ReadJpegWork(jpeg_decompress_struct *cinfo, JpegReadJob *job)
{
    CRasterImage *img = job->img;
    Jpeg().jpeg_stdio_src(cinfo, job->fp);
    Jpeg().jpeg_read_header(cinfo, TRUE);
    if (!FileCanHoldBlocks(*cinfo, job->fp))
        return JPEG_FAILED;
    cinfo->out_color_space = cinfo->jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
    cinfo->quantize_colors = FALSE;
    Jpeg().jpeg_calc_output_dimensions(cinfo);
    Jpeg().jpeg_start_decompress(cinfo);

    const int components = cinfo->output_components;
    if ((components != 1 && components != 3) || cinfo->output_width == 0 || cinfo->output_height == 0)
        return JPEG_FAILED;
    img->width = static_cast<int32_t>(cinfo->output_width);
    img->height = static_cast<int32_t>(cinfo->output_height);
    img->bitsPerSample = 8;
    img->planes = components;
    img->kind = components == 3 ? RI_KIND_RGB : RI_KIND_BLACK_IS_ZERO;
    if (!AllocClearedPixels(img))
        return JPEG_FAILED;

    const int64_t w = img->width;
    const int64_t plane = w * img->height;
    JSAMPARRAY line = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                  static_cast<JDIMENSION>(w * components), 1);
    while (cinfo->output_scanline < cinfo->output_height) {
        if (Jpeg().jpeg_read_scanlines(cinfo, line, 1) != 1)
            return JPEG_FAILED;
        const int64_t y = cinfo->output_scanline - 1;
        const unsigned char *in = line[0];
        if (components == 3) {
            unsigned char *r = img->pixels + y * w;
            for (int64_t x = 0; x < w; x++) {
                r[x] = in[3 * x];
                r[plane + x] = in[3 * x + 1];
                r[2 * plane + x] = in[3 * x + 2];
            }
        } else {
            std::memcpy(img->pixels + y * w, in, static_cast<size_t>(w));
        }
    }
    Jpeg().jpeg_finish_decompress(cinfo);
    return JPEG_OK;
}

int ReadJpegGuarded(JpegReadJob *job)
{
    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
    jpeg_progress_mgr progress;
    SetUpErrors(&err);
    cinfo.err = &err.pub;
    if (setjmp(err.recovery)) {
        Jpeg().jpeg_destroy_decompress(&cinfo);
        return JPEG_FAILED;
    }
    Jpeg().jpeg_CreateDecompress(&cinfo, JPEG_LIB_VERSION, sizeof(cinfo));
    progress.progress_monitor = JpegProgress;
    cinfo.progress = &progress;
    const int result = ReadJpegWork(&cinfo, job);
    Jpeg().jpeg_destroy_decompress(&cinfo);
    return result;
}

// May leave through JpegErrorExit.
int WriteJpegWork(jpeg_compress_struct *cinfo, JpegWriteJob *job)
{
    const CRasterImage *img = job->img;
    Jpeg().jpeg_stdio_dest(cinfo, job->fp);
    cinfo->image_width = static_cast<JDIMENSION>(img->width);
    cinfo->image_height = static_cast<JDIMENSION>(img->height);
    cinfo->input_components = img->planes;
    cinfo->in_color_space = img->planes == 3 ? JCS_RGB : JCS_GRAYSCALE;
    Jpeg().jpeg_set_defaults(cinfo);
    Jpeg().jpeg_set_quality(cinfo, job->quality, TRUE);
    Jpeg().jpeg_start_compress(cinfo, TRUE);

    const int64_t w = img->width;
    const int64_t plane = w * img->height;
    job->row = static_cast<unsigned char *>(std::malloc(static_cast<size_t>(w * img->planes)));
    if (!job->row)
        return JPEG_FAILED;
    JSAMPROW rows[1] = {job->row};
    for (int64_t y = 0; y < img->height; y++) {
        const unsigned char *r = img->pixels + y * w;
        if (img->planes == 3) {
            for (int64_t x = 0; x < w; x++) {
                job->row[3 * x] = r[x];
                job->row[3 * x + 1] = r[plane + x];
                job->row[3 * x + 2] = r[2 * plane + x];
            }
        } else if (job->invert) {
            for (int64_t x = 0; x < w; x++)
                job->row[x] = static_cast<unsigned char>(255 - r[x]);
        } else {
            std::memcpy(job->row, r, static_cast<size_t>(w));
        }
        Jpeg().jpeg_write_scanlines(cinfo, rows, 1);
    }
    Jpeg().jpeg_finish_compress(cinfo);
    return JPEG_OK;
}

int WriteJpegGuarded(JpegWriteJob *job)
{
    jpeg_compress_struct cinfo;
    JpegErrorManager err;
    SetUpErrors(&err);
    cinfo.err = &err.pub;
    if (setjmp(err.recovery)) {
        Jpeg().jpeg_destroy_compress(&cinfo);
        return JPEG_FAILED;
    }
    Jpeg().jpeg_CreateCompress(&cinfo, JPEG_LIB_VERSION, sizeof(cinfo));
    const int result = WriteJpegWork(&cinfo, job);
    Jpeg().jpeg_destroy_compress(&cinfo);
    return result;
}

} // namespace

int ReadJpegImage(const char *path, CRasterImage *image)
{
    if (!image)
        return JPEG_FAILED;
    ResetImageRecord(image);
    if (!Jpeg().jpeg_std_error)
        return JPEG_FAILED;
    FILE *fp = path ? std::fopen(path, "rb") : nullptr;
    if (!fp)
        return JPEG_CANNOT_OPEN;
    CRasterImage img;
    JpegReadJob job;
    job.fp = fp;
    job.img = &img;
    const int result = ReadJpegGuarded(&job);
    std::fclose(fp);
    if (result == JPEG_OK)
        MoveImageRecord(&img, image);
    return result;
}

int WriteJpegImage(const char *path, int quality, const CRasterImage *image, SafeFileSet *set)
{
    if (!path || !image || !(image->IsGrey() || image->IsRGB()) || image->width <= 0 || image->height <= 0)
        return JPEG_FAILED;
    if (!Jpeg().jpeg_std_error)
        return JPEG_FAILED;
    std::unique_ptr<SafeFileWriter> own;
    SafeFileWriter &out = set ? set->Add(path) : *(own = std::make_unique<SafeFileWriter>(path));
    if (!out.IsOpen())
        return JPEG_CANNOT_OPEN;
    JpegWriteJob job;
    job.fp = out.Stream();
    job.img = image;
    job.quality = quality;
    job.invert = image->planes == 1 && image->kind == RI_KIND_WHITE_IS_ZERO;
    errno = 0;
    const int result = WriteJpegGuarded(&job);
    std::free(job.row);
    if (result != JPEG_OK) {
        // The file refused the bytes (a full disk, a size limit): that
        // reason is kept for the message.
        out.Fail();
        return JPEG_FAILED;
    }
    return set || out.Commit() ? JPEG_OK : JPEG_FAILED;
}

namespace {

// 0xFF 0xD8: JPEG.
class CJpegImageReader : public CImageReader {
public:
    int Id() const override { return IMAGE_FILE_JPEG; }
    const char *Name() const override { return "JPEG"; }
    std::vector<std::string> Extensions() const override { return {"jpg", "jpeg"}; }
    bool Recognises(const unsigned char *b, int n) const override { return n >= 2 && b[0] == 0xFF && b[1] == 0xD8; }
    int Read(const char *path, CRasterImage *image, const CImageFileReporter &reporter, CImageReadInfo *info,
             bool) const override
    {
        info->readerResult = ReadJpegImage(path, image);
        if (info->readerResult == JPEG_CANNOT_OPEN)
            reporter.Message("can't open file", MsgIcon::None);
        return info->readerResult == JPEG_OK ? 1 : 0;
    }
};

} // namespace

const CImageReader &JpegImageReader()
{
    static const CJpegImageReader reader;
    return reader;
}
