/*
 * Reads the first image of a GIF stream into an image record. ReadGifImage opens the file and
 * ReadInto drives one GifDecoder through a fixed order: screen header, image descriptor, then one
 * GifNextPixel call per pixel from DecodeRows. The decoder carries the state between the steps:
 * sub-blocks fill its byte buffer, bytes move into a bit accumulator, codes are cut from that, and
 * the string of a code goes on a stack from which pixels are popped. Header errors fail the read,
 * while an error in the pixel data only ends the decoding early.
 */
#include "raster/GifFile.h"
#include "raster/ImageReader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/SafeFile.h"
#include "platform/TextFile.h"
#include "raster/ImageFile.h"
#include "platform/UiServices.h"

namespace {

// Low byte first: the bytes 0x40 0x01 give 64 + 256 = 320.
int Le16(const unsigned char *p)
{
    return p[0] | (p[1] << 8);
}

// A short read counts as a failure. Zero bytes succeed without touching the stream, which lets the
// terminator of length 0 pass through GifReadSubBlock.
bool GifReadBytes(GifDecoder &d, unsigned char *bytes, int n)
{
    return n == 0 || std::fread(bytes, 1, static_cast<size_t>(n), d.stream) == static_cast<size_t>(n);
}

// n may be at most 256, the room in rgb and in the output arrays; the callers pass 1 << bits with
// bits in 1 .. 8. The outputs are written only after the whole table was read.
bool GifReadColorTable(GifDecoder &d, int n, unsigned char *red, unsigned char *green, unsigned char *blue)
{
    unsigned char rgb[3 * 256];
    if (!GifReadBytes(d, rgb, 3 * n))
        return false;
    for (int i = 0; i < n; i++) {
        red[i] = rgb[3 * i];
        green[i] = rgb[3 * i + 1];
        blue[i] = rgb[3 * i + 2];
    }
    return true;
}

// Loads the next data sub-block: its length (0 for the terminator), or -1
// when the stream ends inside it.
int GifReadSubBlock(GifDecoder &d)
{
    const int length = std::getc(d.stream);
    if (length == EOF)
        return -1;
    // The length is a single byte, so at most 255, and always fits the 256-byte buffer.
    if (!GifReadBytes(d, d.buffer, length))
        return -1;
    d.bufferLength = length;
    d.bufferPos = 0;
    return length;
}

// Expects the '!' to be consumed already and leaves the stream at the next block. The skipped data
// pass through the decoder's own buffer, which is why GifReadImageDescriptor resets the buffer
// counters before any LZW data are read.
int GifSkipExtension(GifDecoder &d)
{
    if (std::getc(d.stream) == EOF) // the label
        return GIF_ERROR_READ;
    for (;;) {
        const int length = GifReadSubBlock(d);
        if (length < 0)
            return GIF_ERROR_READ;
        if (length == 0)
            return GIF_OK;
    }
}

void GifShowError(GifDecoder &d, const char *text)
{
    if (d.errorShown)
        return;
    d.errorShown = true;
    Ui().Message(FormatC("Error reading GIF file: %s", text), MsgIcon::None);
}

// The state at the start of the data and after a clear code. For 2-bit values the clear code is 4
// and the end code 5, so codes start 3 bits wide with mask 7, and 6 is the first free entry. Old
// entries need no wiping, because a code is looked up only below nextFree.
void GifResetCodes(GifDecoder &d)
{
    d.codeSize = d.minCodeSize + 1;
    d.codeMask = (1 << d.codeSize) - 1;
    d.nextFree = d.endCode + 1;
    d.previous = GifDecoder::kNone;
}

// Pushes the string of a code so that its first value ends on top. Table
// entries only ever point to lower codes, but the walk is bounded anyway so
// that no table content can keep it going.
bool GifPushString(GifDecoder &d, int code)
{
    for (int links = 0; code != GifDecoder::kNone; links++) {
        if (d.stackDepth >= kGifMaxCodes || links >= kGifMaxCodes) {
            GifShowError(d, "pixel stack overflow in PUSH_PIXEL()");
            return false;
        }
        // The suffix is the last value of the code's string, so following the prefixes pushes the
        // string back to front and popping gives it in reading order.
        d.stack[d.stackDepth++] = d.suffix[code];
        code = d.prefix[code];
    }
    return true;
}

// Defines the next free code as the previous string plus one value. previous must be a real code,
// so the first code after a clear does not come here.
void GifAddCode(GifDecoder &d, int first)
{
    if (d.nextFree >= kGifMaxCodes)
        return; // a full table takes no entries until the next clear code
    d.prefix[d.nextFree] = static_cast<short>(d.previous);
    d.suffix[d.nextFree] = static_cast<unsigned short>(first);
    // Once the highest number of the current width is taken, later codes need one more bit: with
    // 3-bit codes, filling entry 7 moves on to 4 bits and mask 15. The width stops at 12 bits,
    // which is enough for all 4096 entries.
    if (d.nextFree == d.codeMask && d.codeSize < 12) {
        d.codeSize++;
        d.codeMask = (1 << d.codeSize) - 1;
    }
    d.nextFree++;
}

int GifBadCode(GifDecoder &d)
{
    GifShowError(d, "invalid code in the image data");
    return GIF_ERROR_BAD_CODE;
}

} // namespace

int GifOpenScreen(GifDecoder &d, FILE *stream)
{
    if (d.open)
        return GIF_ERROR_OPEN;
    // Marked open before anything is checked, so even after a failure below the decoder needs
    // GifClose before it can be opened again.
    d.open = true;
    d.stream = stream;

    unsigned char b[7];
    if (!GifReadBytes(d, b, 6) || (std::memcmp(b, "GIF87a", 6) != 0 && std::memcmp(b, "GIF89a", 6) != 0))
        return GIF_ERROR_SIGNATURE;
    if (!GifReadBytes(d, b, 7))
        return GIF_ERROR_READ;
    d.screenWidth = Le16(b);
    d.screenHeight = Le16(b + 2);
    // For example 0xF7 means a global table is present, a colour resolution of 7 + 1 = 8 bits, and
    // 1 << 8 = 256 table entries.
    d.hasGlobalTable = (b[4] & 0x80) != 0;
    d.colourResolution = ((b[4] >> 4) & 7) + 1;
    d.globalTableBits = (b[4] & 7) + 1;
    d.background = b[5];
    if (b[6] != 0)
        return GIF_ERROR_ASPECT;

    d.globalCount = 0;
    if (d.hasGlobalTable) {
        const int n = 1 << d.globalTableBits;
        if (!GifReadColorTable(d, n, d.globalRed, d.globalGreen, d.globalBlue))
            return GIF_ERROR_READ;
        d.globalCount = n;
    }
    return GIF_OK;
}

int GifReadImageDescriptor(GifDecoder &d)
{
    if (!d.open)
        return GIF_ERROR_NOT_OPEN;
    if (d.imageRead)
        return GIF_ERROR_DESCRIPTOR;
    // Set before the reading starts, so a decoder gives at most one image per opening and a failed
    // attempt cannot simply be repeated.
    d.imageRead = true;

    for (;;) {
        const int c = std::getc(d.stream);
        if (c == EOF)
            return GIF_ERROR_READ;
        if (c == ';')
            return GIF_TRAILER;
        if (c == ',')
            break;
        if (c != '!')
            return GIF_ERROR_BLOCK;
        const int result = GifSkipExtension(d);
        if (result != GIF_OK)
            return result;
    }

    unsigned char b[9];
    if (!GifReadBytes(d, b, 9))
        return GIF_ERROR_READ;
    d.left = Le16(b);
    d.top = Le16(b + 2);
    d.width = Le16(b + 4);
    d.height = Le16(b + 6);
    d.hasLocalTable = (b[8] & 0x80) != 0;
    d.interlaced = (b[8] & 0x40) != 0;
    d.localTableBits = (b[8] & 7) + 1;
    d.localCount = 0;
    if (d.hasLocalTable) {
        const int n = 1 << d.localTableBits;
        if (!GifReadColorTable(d, n, d.localRed, d.localGreen, d.localBlue))
            return GIF_ERROR_READ;
        d.localCount = n;
    }

    const int m = std::getc(d.stream);
    if (m == EOF)
        return GIF_ERROR_READ;
    // The upper limit of 8 keeps every single value within a byte and the first code width at 9
    // bits or less.
    if (m < 2 || m > 8)
        return GIF_ERROR_CODE_SIZE;
    d.minCodeSize = m;
    d.clearCode = 1 << m;
    d.endCode = d.clearCode + 1;
    GifResetCodes(d);
    d.accumulator = 0;
    d.accumulatedBits = 0;
    d.bufferLength = 0;
    d.bufferPos = 0;
    d.stackDepth = 0;
    // Each code below clearCode stands for itself: no prefix, its own number as suffix. GifAddCode
    // writes only from endCode + 1 up, so these entries survive clear codes and are set once per
    // image.
    for (int i = 0; i < kGifMaxCodes; i++) {
        d.prefix[i] = GifDecoder::kNone;
        d.suffix[i] = static_cast<unsigned short>(i);
    }
    return GIF_OK;
}

// Decodes until the stack holds something, then pops one value. A code for five pixels is thus
// decoded by one call and also serves the next four. On an error *value is not written.
int GifNextPixel(GifDecoder &d, int *value)
{
    if (!d.open || !d.imageRead)
        return GIF_ERROR_NOT_OPEN;
    while (d.stackDepth == 0) {
        // Codes are packed low bits first and may straddle bytes and sub-blocks. At most 11 bits
        // are waiting when a byte is added, so no more than 19 are held and the 32-bit accumulator
        // cannot overflow.
        while (d.accumulatedBits < d.codeSize) {
            if (d.bufferPos >= d.bufferLength) {
                const int length = GifReadSubBlock(d);
                if (length < 0)
                    return GIF_ERROR_READ;
                if (length == 0)
                    return GIF_ERROR_EMPTY_BLOCK;
            }
            d.accumulator |= static_cast<uint32_t>(d.buffer[d.bufferPos++]) << d.accumulatedBits;
            d.accumulatedBits += 8;
        }
        const int code = static_cast<int>(d.accumulator & static_cast<uint32_t>(d.codeMask));
        d.accumulator >>= d.codeSize;
        d.accumulatedBits -= d.codeSize;

        if (code == d.clearCode) {
            GifResetCodes(d);
            continue;
        }
        // The regular end of the data is reported like a failed read. DecodeRows asks for no more
        // pixels than the frame has, so it meets this only when the data are too short.
        if (code == d.endCode)
            return GIF_ERROR_READ;

        if (d.previous == GifDecoder::kNone) {
            // Only single values can follow the start or a clear code.
            if (code >= d.clearCode)
                return GifBadCode(d);
            d.stack[d.stackDepth++] = static_cast<unsigned short>(code);
        } else if (code < d.nextFree) {
            if (!GifPushString(d, code))
                return GIF_ERROR_BAD_CODE;
            // The top of the stack is the first value of the string just pushed, and that value
            // completes the entry begun by the previous code.
            GifAddCode(d, d.stack[d.stackDepth - 1]);
        } else if (code == d.nextFree) {
            // The code being defined right now: the previous string and its
            // own first value. That value goes to the bottom, the previous
            // string on top of it.
            const int placeholder = d.stackDepth++;
            if (!GifPushString(d, d.previous))
                return GIF_ERROR_BAD_CODE;
            // If the previous string is A B, the new code means A B A: the stack holds A at the
            // bottom, then B, then A, and pops as A B A.
            const unsigned short first = d.stack[d.stackDepth - 1];
            d.stack[placeholder] = first;
            GifAddCode(d, first);
        } else {
            return GifBadCode(d);
        }
        // Only codes that gave pixels get here. A clear code continues the loop above and leaves
        // previous at kNone.
        d.previous = code;
    }
    *value = d.stack[--d.stackDepth];
    return GIF_OK;
}

// Forgets the stream without closing it, as it belongs to the caller. The tables and errorShown
// keep their contents.
int GifClose(GifDecoder &d)
{
    if (!d.open)
        return GIF_ERROR_NOT_OPEN;
    d.open = false;
    d.imageRead = false;
    d.stream = nullptr;
    return GIF_OK;
}

namespace {

// One code of at least 3 bits stands for at most 4096 pixels, so the bytes
// left in the file bound the pixels a frame can have. A header declaring
// more is refused before its frame is allocated.
bool FileCanHoldFrame(FILE *stream, int width, int height)
{
    struct stat st;
    const long at = std::ftell(stream);
    if (at < 0 || fstat(fileno(stream), &st) != 0 || !S_ISREG(st.st_mode))
        return true; // nothing to measure against: the early end decides
    // With 10 bytes left there are 80 / 3 = 26 codes, so at most 26 * 4096 = 106496 pixels: a
    // frame of 300 x 300 passes and one of 400 x 400 is refused.
    const int64_t left = std::max<int64_t>(0, static_cast<int64_t>(st.st_size) - at);
    const int64_t codes = left * 8 / 3;
    return static_cast<int64_t>(width) * height <= codes * 4096;
}

// The pixel block must start out as zeros: bilevel rows only set bits, and pixels not reached
// after an early end keep their 0. Returns false when the data stop before the last row.
bool DecodeRows(GifDecoder &d, CRasterImage *image)
{
    static const int kPassStart[4] = {0, 4, 2, 1};
    static const int kPassStep[4] = {8, 8, 4, 2};
    const int64_t rowBytes = image->GetRowBytes();
    const bool bilevel = image->bitsPerSample == 1;

    auto decodeRow = [&](int y) {
        unsigned char *row = image->pixels + static_cast<int64_t>(y) * rowBytes;
        for (int x = 0; x < image->width; x++) {
            int value = 0;
            if (GifNextPixel(d, &value) != GIF_OK)
                return false;
            if (!bilevel)
                row[x] = static_cast<unsigned char>(value);
            else if (value != 0)
                row[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
        }
        return true;
    };

    // Interlaced rows are stored in four passes. For a height of 10 they arrive as 0 8, then 4,
    // then 2 6, then 1 3 5 7 9.
    if (d.interlaced) {
        for (int pass = 0; pass < 4; pass++)
            for (int y = kPassStart[pass]; y < image->height; y += kPassStep[pass])
                if (!decodeRow(y))
                    return false;
    } else {
        for (int y = 0; y < image->height; y++)
            if (!decodeRow(y))
                return false;
    }
    return true;
}

int ReadInto(GifDecoder &d, CRasterImage *image)
{
    if (GifOpenScreen(d, d.stream) != GIF_OK || GifReadImageDescriptor(d) != GIF_OK)
        return 0;
    if (d.width == 0 || d.height == 0)
        return 0;

    const int tableBits = d.hasLocalTable ? d.localTableBits : d.globalTableBits;
    image->width = d.width;
    image->height = d.height;
    image->planes = 1;
    image->bitsPerSample = tableBits == 1 ? 1 : 8;
    const int64_t blockBytes = image->GetBlockBytes();
    if (blockBytes <= 0 || !FileCanHoldFrame(d.stream, d.width, d.height)) {
        GifShowError(d, FormatC("the image of %d x %d pixels is larger than the file's data can hold.", d.width,
                                d.height).c_str());
        return 0;
    }

    if (!AllocClearedPalette(image))
        return 0;
    const int count = d.hasLocalTable ? d.localCount : d.globalCount;
    const unsigned char *r = d.hasLocalTable ? d.localRed : d.globalRed;
    const unsigned char *g = d.hasLocalTable ? d.localGreen : d.globalGreen;
    const unsigned char *b = d.hasLocalTable ? d.localBlue : d.globalBlue;
    // Without a table count is 0 and nothing is copied.
    std::memcpy(image->red, r, static_cast<size_t>(count));
    std::memcpy(image->green, g, static_cast<size_t>(count));
    std::memcpy(image->blue, b, static_cast<size_t>(count));
    image->colourCount = count;

    if (image->bitsPerSample == 1) {
        // A bilevel image is shown by its kind alone, so the kind has to say
        // which of the two colours is the dark one.
        const bool firstBrighter = count >= 2 && r[0] > r[1] && g[0] > g[1] && b[0] > b[1];
        // All three samples must be strictly greater. White before black gives white is zero, but
        // pure red before black does not, since its green 0 is not above 0.
        image->kind = firstBrighter ? RI_KIND_WHITE_IS_ZERO : RI_KIND_BLACK_IS_ZERO;
    } else {
        image->kind = count > 0 ? RI_KIND_PALETTE : RI_KIND_BLACK_IS_ZERO;
    }

    if (!AllocClearedPixels(image))
        return 0;
    DecodeRows(d, image); // an early end keeps what was decoded
    return 1;
}

} // namespace

int ReadGifImage(const char *path, CRasterImage *image)
{
    if (!image)
        return 0;
    // Emptied before the path is tried, so a file that cannot be opened also leaves an empty
    // record.
    ResetImageRecord(image);
    FilePtr fp(path ? std::fopen(path, "rb") : nullptr);
    if (!fp)
        return 0;
    // The code tables and the stack make the decoder over 24 KB, so it lives on the heap rather
    // than on the stack.
    std::unique_ptr<GifDecoder> d(new (std::nothrow) GifDecoder());
    if (!d)
        return 0;
    d->stream = fp.get();
    const int result = ReadInto(*d, image);
    GifClose(*d);
    // ReadInto may fail after it has set the size or taken a palette, and this clears what it left
    // behind.
    if (!result)
        ResetImageRecord(image);
    return result;
}

namespace {

// "GIF8": GIF.
class CGifImageReader : public CImageReader {
public:
    int Id() const override { return IMAGE_FILE_GIF; }
    const char *Name() const override { return "GIF"; }
    std::vector<std::string> Extensions() const override { return {"gif"}; }
    bool Recognises(const unsigned char *b, int n) const override
    {
        // The length is tested first so that a shorter header is not read past its end.
        return n >= 4 && std::memcmp(b, "GIF8", 4) == 0;
    }
    int Read(const char *path, CRasterImage *image, const CImageFileReporter &, CImageReadInfo *info,
             bool) const override
    {
        // info must not be null: it keeps the reader's own result, while the return value is
        // reduced to 1 or 0.
        info->readerResult = ReadGifImage(path, image);
        return info->readerResult > 0 ? 1 : 0;
    }
};

} // namespace

const CImageReader &GifImageReader()
{
    // Built on the first call and shared from then on, which works because the reader has no
    // fields.
    static const CGifImageReader reader;
    return reader;
}
