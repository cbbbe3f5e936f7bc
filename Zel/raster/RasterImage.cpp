/*
 * Holds a raster image's header and memory blocks and gives access to its samples. Pixels lie row
 * by row without padding between rows, except that a 1-bit row fills up its last byte, and further
 * planes follow the first one whole. GetBlockBytes is the size rule on which allocation and
 * copying rest, and GetRowBytes the matching stride for finding rows. The single-pixel accessors
 * mostly trust their coordinates, while the block methods move rectangles between the record and
 * buffers with one byte a pixel, packed bits or padded scan lines. Each block has a handle that
 * owns it and a pointer into it, and the two must be set and cleared together.
 */
#include "raster/RasterImage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// Allocates a global memory block and keeps it locked; null on failure.
template <class T> T *AllocLocked(size_t bytes, HGLOBAL *handle)
{
    return static_cast<T *>(GlobalAllocLocked(GMEM_MOVEABLE, bytes, handle));
}

// Takes the handle by reference and clears it, so a second release of the same block does nothing.
void ReleaseBlock(HGLOBAL &handle)
{
    if (handle) {
        GlobalRelease(handle);
        handle = nullptr;
    }
}

} // namespace

CRasterImage::CRasterImage()
{
    pixels = nullptr;
    width = 0;
    height = 0;
    planes = 1;
    bitsPerSample = 8;
    minValue = 0;
    maxValue = 255;
    xResolution = 0.0f;
    yResolution = 0.0f;
    kind = RI_KIND_BLACK_IS_ZERO;
    resolutionUnit = 0;
    colourCount = 0;
    hPixels = nullptr;
    hPalette = nullptr;
    red = green = blue = nullptr;
    hInverse = nullptr;
    inverse = nullptr;
    tiePointCount = 0;
    tiePoints = nullptr;
    hTiePoints = nullptr;
    std::fill(std::begin(pixelScale), std::end(pixelScale), 0.0);
    hasPixelScale = 0;
    std::fill(std::begin(modelTransform), std::end(modelTransform), 0.0);
    hasModelTransform = 0;
    geoCrsCode = 0;
    geoModelType = 0;
    sampleOffset = 0;
}

CRasterImage::~CRasterImage()
{
    Free();
}

// Returns -1 for a header that makes no sense or a size above the limit, and 0 for an image
// without rows or columns; callers have to tell the two apart.
int64_t CRasterImage::GetBlockBytes() const
{
    if (width < 0 || height < 0 || planes < 1 || bitsPerSample < 1 || bitsPerSample > 32)
        return -1;
    // Samples wider than one bit round up to whole bytes: 10 columns take 2 bytes at 1 bit, 10 at
    // 8 bits, and 20 at 12 or 16 bits.
    const int64_t row = bitsPerSample == 1 ? (static_cast<int64_t>(width) + 7) / 8
                                           : static_cast<int64_t>(width) * ((bitsPerSample + 7) / 8);
    const int64_t plane = row * height; // both factors below 2^32
    // Checked before multiplying by the planes, so that the second product starts from a bounded
    // number.
    if (plane > RI_MAX_BLOCK_BYTES)
        return -1;
    const int64_t all = plane * planes;
    return all > RI_MAX_BLOCK_BYTES ? -1 : all;
}

int CRasterImage::Alloc()
{
    const int64_t bytes = GetBlockBytes();
    if (bytes == 0)
        return 1;
    // The old block goes before the new one is requested, so both never need memory together; if
    // the request fails, the record is left without pixels but keeps its header.
    ReleaseBlock(hPixels);
    pixels = nullptr;
    if (bytes < 0)
        return 0;
    pixels = AllocLocked<unsigned char>(static_cast<size_t>(bytes), &hPixels);
    if (!pixels) {
        ReleaseBlock(hPixels);
        return 0;
    }
    return 1;
}

// Releases the blocks and leaves the header as it is, sizes and tie point count included. green
// and blue point into the palette block that starts at red, so one handle covers the three.
void CRasterImage::Free()
{
    ReleaseBlock(hPixels);
    pixels = nullptr;
    ReleaseBlock(hPalette);
    red = green = blue = nullptr;
    ReleaseBlock(hInverse);
    inverse = nullptr;
    ReleaseBlock(hTiePoints);
    tiePoints = nullptr;
}

void FreeRasterImage(CRasterImage *image)
{
    if (!image)
        return;
    image->Free();
    image->tiePointCount = 0;
}

// The copy is built in a scratch record and moved in only when every block
// could be had, so a failed copy leaves this record as it was.
int CRasterImage::CopyFrom(const CRasterImage &source, int withPixels, int copyPixels)
{
    if (&source == this)
        return 1;

    // Each early return below lets this record's destructor release the blocks gathered so far.
    CRasterImage copy;
    copy.width = source.width;
    copy.height = source.height;
    copy.planes = source.planes;
    copy.bitsPerSample = source.bitsPerSample;
    copy.minValue = source.minValue;
    copy.maxValue = source.maxValue;
    copy.sampleOffset = source.sampleOffset;
    copy.xResolution = source.xResolution;
    copy.yResolution = source.yResolution;
    copy.kind = source.kind;
    copy.resolutionUnit = source.resolutionUnit;
    copy.colourCount = source.colourCount;

    if (source.hPalette && source.red) {
        // One block holds three tables of 256 bytes: red at 0, green at 256 and blue at 512. The
        // tables are copied one by one, so the source's need not lie next to each other.
        copy.red = AllocLocked<unsigned char>(RI_PALETTE_BYTES, &copy.hPalette);
        if (!copy.red)
            return 0;
        std::memcpy(copy.red, source.red, 256);
        std::memcpy(copy.red + 256, source.green, 256);
        std::memcpy(copy.red + 512, source.blue, 256);
        copy.green = copy.red + 256;
        copy.blue = copy.red + 512;
    }
    if (source.tiePointCount > 0 && source.tiePoints) {
        const size_t bytes = static_cast<size_t>(source.tiePointCount) * RI_TIEPOINT_DOUBLES * sizeof(double);
        copy.tiePoints = AllocLocked<double>(bytes, &copy.hTiePoints);
        if (!copy.tiePoints)
            return 0;
        std::memcpy(copy.tiePoints, source.tiePoints, bytes);
        copy.tiePointCount = source.tiePointCount;
    }
    if (source.hasPixelScale) {
        copy.hasPixelScale = source.hasPixelScale;
        std::copy(std::begin(source.pixelScale), std::end(source.pixelScale), copy.pixelScale);
    }
    if (source.hasModelTransform) {
        copy.hasModelTransform = source.hasModelTransform;
        std::copy(std::begin(source.modelTransform), std::end(source.modelTransform), copy.modelTransform);
    }
    copy.geoCrsCode = source.geoCrsCode;
    copy.geoModelType = source.geoModelType;

    // withPixels decides whether the copy gets a pixel block and the inverse table; copyPixels
    // whether the pixel values are copied too. With the first set and the second zero, the new
    // block has the right size but not the source's picture.
    if (withPixels) {
        const int64_t bytes = source.GetBlockBytes();
        if (bytes < 0)
            return 0;
        if (bytes > 0) {
            copy.pixels = AllocLocked<unsigned char>(static_cast<size_t>(bytes), &copy.hPixels);
            if (!copy.pixels)
                return 0;
        }
        if (source.hInverse && source.inverse) {
            // The slot may also hold a colour-index image larger than the table.
            const size_t inverseBytes = std::max<size_t>(GlobalSize(source.hInverse), RI_INVERSE_TABLE_BYTES);
            copy.inverse = AllocLocked<unsigned char>(inverseBytes, &copy.hInverse);
            if (!copy.inverse)
                return 0;
            // The new block may be larger than the source's, so the length copied is limited to
            // what the source really has.
            std::memcpy(copy.inverse, source.inverse, std::min<size_t>(GlobalSize(source.hInverse), inverseBytes));
        }
        if (copyPixels && source.pixels && copy.pixels)
            std::memcpy(copy.pixels, source.pixels, static_cast<size_t>(bytes));
    }

    // Take over the scratch record's header and blocks.
    Free();
    CRasterImage *self = this;
    // Moves the header bit by bit, so for a moment two records point at the same blocks. The
    // scratch pointers must be cleared before copy is destroyed, or its destructor would free what
    // this record now uses. A member that manages its own memory could not be moved this way.
    std::memcpy(static_cast<void *>(self), static_cast<const void *>(&copy), sizeof(CRasterImage));
    // The scratch record no longer owns anything.
    copy.pixels = nullptr;
    copy.hPixels = copy.hPalette = copy.hInverse = copy.hTiePoints = nullptr;
    copy.red = copy.green = copy.blue = copy.inverse = nullptr;
    copy.tiePoints = nullptr;
    return 1;
}

int64_t CRasterImage::GetRowBytes() const
{
    if (bitsPerSample == 1)
        return (static_cast<int64_t>(width) + 7) / 8;
    return static_cast<int64_t>(width) * ((bitsPerSample + 7) / 8);
}

// Counts an unpacked sample, so a 1-bit image gives 1 here; 12 bits give 2. Clamping keeps odd
// header values within 0 to 4.
int CRasterImage::GetBytesPerSample() const
{
    const int bits = std::clamp(bitsPerSample, 0, 32);
    return (bits + 7) / 8;
}

// The row length with at least a byte for each 1-bit sample: 10 bilevel columns make 10 bytes
// here, against 2 in GetRowBytes.
int64_t CRasterImage::GetSampleRowBytes() const
{
    return static_cast<int64_t>(GetBytesPerSample()) * width;
}

// A plane outside the image gives 0, the same answer as the first plane, so a caller that must
// tell them apart has to check the number itself.
int64_t CRasterImage::GetPlaneOffset(int plane) const
{
    if (plane < 0 || plane >= planes)
        return 0;
    return static_cast<int64_t>(plane) * GetRowBytes() * height;
}

// These five tests need a pixel block, so a record with just a header answers no to each. IsRGB
// goes by the number of planes, while the other 8-bit tests go by the kind and ignore the planes.
bool CRasterImage::IsBilevel() const { return pixels && bitsPerSample == 1; }
bool CRasterImage::IsGrey() const { return pixels && bitsPerSample == 8 && kind < 2; }
bool CRasterImage::IsPalette() const { return pixels && bitsPerSample == 8 && kind == RI_KIND_PALETTE; }
bool CRasterImage::IsClassified() const { return pixels && bitsPerSample == 8 && kind == RI_KIND_CLASSIFIED; }
bool CRasterImage::IsRGB() const { return pixels && bitsPerSample == 8 && planes == 3; }

bool CRasterImage::IsSameKind(const CRasterImage &other) const
{
    return bitsPerSample == other.bitsPerSample && kind == other.kind;
}

// The leftmost pixel of a byte is its highest bit: column 10 is in byte 1, shifted down by 5. The
// coordinates are not checked and must lie in the image.
int CRasterImage::GetPixel1(int x, int y) const
{
    return (pixels[static_cast<int64_t>(y) * GetRowBytes() + x / 8] >> (7 - x % 8)) & 1;
}

void CRasterImage::SetPixel1(int x, int y, int bit)
{
    unsigned char &b = pixels[static_cast<int64_t>(y) * GetRowBytes() + x / 8];
    // Column 10 gives the mask 0x20; the other seven pixels of the byte keep their values.
    const unsigned char mask = static_cast<unsigned char>(0x80 >> (x % 8));
    b = bit ? (b | mask) : (b & ~mask);
}

void CRasterImage::ClearPixel1(int x, int y)
{
    SetPixel1(x, y, 0);
}

// Reads the first plane without checking the coordinates; the row length is the width, so this
// holds for 8-bit samples.
int CRasterImage::GetPixel8(int x, int y) const
{
    return pixels[static_cast<int64_t>(y) * width + x];
}

void CRasterImage::SetPixel8(int x, int y, int value)
{
    pixels[static_cast<int64_t>(y) * width + x] = static_cast<unsigned char>(value);
}

int CRasterImage::GetPlanePixel8(int x, int y, int plane) const
{
    // Plane p starts p * height rows further down. In an image 4 wide and 3 high, column 1 of row
    // 2 in plane 1 is at (2 + 3) * 4 + 1 = 21.
    return pixels[(static_cast<int64_t>(y) + static_cast<int64_t>(plane) * height) * width + x];
}

void CRasterImage::SetPlanePixel8(int x, int y, int plane, int value)
{
    pixels[(static_cast<int64_t>(y) + static_cast<int64_t>(plane) * height) * width + x] =
        static_cast<unsigned char>(value);
}

int CRasterImage::GetPixel(int x, int y) const
{
    if (IsBilevel())
        return GetPixel1(x, y);
    // Packs red highest and blue lowest: 1, 2, 3 gives 65536 + 512 + 3 = 66051. It is tested
    // before the kinds because those tests do not look at the planes. A 16-bit image matches no
    // test and gives 0.
    if (IsRGB())
        return GetPlanePixel8(x, y, 0) * 65536 + GetPlanePixel8(x, y, 1) * 256 + GetPlanePixel8(x, y, 2);
    if (IsGrey() || IsPalette() || IsClassified())
        return GetPixel8(x, y);
    return 0;
}

// Unlike GetPixel this checks the coordinates, reads 16-bit samples and takes the sample offset
// off, so a result can be negative. In an 8-bit RGB image it reads the red plane.
int CRasterImage::GetSampleValue(int x, int y) const
{
    if (!pixels || x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    if (bitsPerSample == 16)
        return reinterpret_cast<const uint16_t *>(pixels + y * GetRowBytes())[x] - SampleOffset();
    if (bitsPerSample == 8)
        return pixels[y * GetRowBytes() + x] - SampleOffset();
    return GetPixel(x, y);
}

int CRasterImage::GetPixelFirstPlane(int x, int y) const
{
    if (IsBilevel())
        return GetPixel1(x, y);
    if (pixels && bitsPerSample == 8)
        return GetPixel8(x, y);
    return 0;
}

bool CRasterImage::IsPixelEqual8(int x, int y, int value) const
{
    if (!pixels || x < 0 || y < 0 || x >= width || y >= height)
        return false;
    // The value is cut to a byte before comparing, so 256 matches a stored 0.
    return GetPixel8(x, y) == static_cast<unsigned char>(value);
}

// Gives one byte, 0 or 1, for each column, so the caller's buffer must hold width bytes; the row
// number is not checked.
int CRasterImage::GetRow1(int y, unsigned char *bytes) const
{
    if (!pixels || !bytes || bitsPerSample != 1)
        return 0;
    for (int x = 0; x < width; x++)
        bytes[x] = static_cast<unsigned char>(GetPixel1(x, y));
    return 1;
}

int CRasterImage::PutRow1(int y, const unsigned char *bytes)
{
    if (!pixels || !bytes || bitsPerSample != 1)
        return 0;
    unsigned char *row = pixels + static_cast<int64_t>(y) * GetRowBytes();
    // Clearing the row first means that just the set pixels need writing, and it leaves the unused
    // bits of the last byte at 0.
    std::memset(row, 0, GetRowBytes());
    for (int x = 0; x < width; x++)
        if (bytes[x])
            row[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
    return 1;
}

namespace {

// Unpacks columns x .. xEnd - 1 of a 1-bit row into 0/1 bytes, a byte of the
// row at a time where the columns allow it.
void UnpackBits(const unsigned char *row, int x, int xEnd, unsigned char *out)
{
    // Single columns lead up to a byte boundary, whole bytes follow, and the rest is again done
    // singly. Columns 5 to 17 take 3 single steps, one whole byte (8 to 15) and 2 single steps.
    int c = x;
    while (c < xEnd && (c & 7))
        *out++ = (row[c >> 3] >> (7 - (c & 7))) & 1, c++;
    while (c + 8 <= xEnd) {
        const unsigned b = row[c >> 3];
        out[0] = (b >> 7) & 1;
        out[1] = (b >> 6) & 1;
        out[2] = (b >> 5) & 1;
        out[3] = (b >> 4) & 1;
        out[4] = (b >> 3) & 1;
        out[5] = (b >> 2) & 1;
        out[6] = (b >> 1) & 1;
        out[7] = b & 1;
        out += 8;
        c += 8;
    }
    while (c < xEnd)
        *out++ = (row[c >> 3] >> (7 - (c & 7))) & 1, c++;
}

// Packs 0/1 bytes (any non-zero sets) into columns x .. x + n - 1 of a 1-bit
// row; the row's other bits stay.
void PackBits(const unsigned char *in, int x, int n, unsigned char *row)
{
    // Works in the same three stages as UnpackBits. The partial bytes at both ends are changed
    // through a mask to keep their neighbours, while a whole byte is simply replaced.
    int c = x;
    const int end = x + n;
    while (c < end && (c & 7)) {
        const unsigned char mask = static_cast<unsigned char>(0x80 >> (c & 7));
        row[c >> 3] = *in++ ? (row[c >> 3] | mask) : (row[c >> 3] & ~mask);
        c++;
    }
    while (c + 8 <= end) {
        unsigned b = 0;
        // After eight shifts the first input byte has reached the highest bit, which is the
        // leftmost column.
        for (int i = 0; i < 8; i++)
            b = (b << 1) | (in[i] != 0);
        row[c >> 3] = static_cast<unsigned char>(b);
        in += 8;
        c += 8;
    }
    while (c < end) {
        const unsigned char mask = static_cast<unsigned char>(0x80 >> (c & 7));
        row[c >> 3] = *in++ ? (row[c >> 3] | mask) : (row[c >> 3] & ~mask);
        c++;
    }
}

} // namespace

int CRasterImage::GetBlock(int x, int y, unsigned char *bytes, int w, int n) const
{
    if (!pixels || !bytes || (bitsPerSample != 1 && bitsPerSample != 8))
        return 0;
    // The sum is taken in 64 bits so that a large n cannot overflow. Rows past the last one are
    // left out, and their part of the buffer stays untouched.
    const int yEnd = std::min<int64_t>(static_cast<int64_t>(y) + n, height);
    const int64_t rowBytes = GetRowBytes();
    for (int r = y; r < yEnd; r++) {
        unsigned char *out = bytes + static_cast<int64_t>(r - y) * w;
        if (bitsPerSample == 8) {
            // Copies the full w columns, so the caller must keep x + w within the width for 8-bit
            // images. The 1-bit branch stops at the image's right edge instead and leaves the
            // remaining bytes as they were.
            std::memcpy(out, pixels + static_cast<int64_t>(r) * width + x, w);
        } else {
            const int xEnd = std::min<int64_t>(static_cast<int64_t>(x) + w, width);
            UnpackBits(pixels + static_cast<int64_t>(r) * rowBytes, x, xEnd, out);
        }
    }
    return 1;
}

int CRasterImage::GetPackedBlock(int x, int y, unsigned char *bytes, int w, int n) const
{
    if (!pixels || !bytes || (bitsPerSample != 1 && bitsPerSample != 8))
        return 0;
    if (bitsPerSample == 8)
        return GetBlock(x, y, bytes, w, n);
    // Rows are packed to whole bytes without further padding: 10 columns take 2 bytes. An 8-bit
    // image has been passed on to GetBlock, with w bytes a row.
    const int outRow = (w + 7) / 8;
    const int yEnd = std::min<int64_t>(static_cast<int64_t>(y) + n, height);
    const int xEnd = std::min<int64_t>(static_cast<int64_t>(x) + w, width);
    const int64_t rowBytes = GetRowBytes();
    for (int r = y; r < yEnd; r++) {
        unsigned char *out = bytes + static_cast<int64_t>(r - y) * outRow;
        // Cleared before any test, so rows above the image and columns beside it read as 0. Rows
        // below the image are not reached, and their bytes stay as the caller left them.
        std::memset(out, 0, outRow);
        if (r < 0)
            continue;
        const unsigned char *in = pixels + static_cast<int64_t>(r) * rowBytes;
        // A block that starts left of the image is built bit by bit, column c landing at c - x:
        // with x = -3, column 0 becomes bit 3 of the output row.
        if (x < 0) {
            for (int c = 0; c < xEnd; c++)
                if (in[c >> 3] >> (7 - (c & 7)) & 1)
                    out[(c - x) / 8] |= static_cast<unsigned char>(0x80 >> ((c - x) % 8));
            continue;
        }
        // Whole bytes, shifted into place; the bits past the last column
        // read are cleared.
        const int count = xEnd - x;
        if (count <= 0)
            continue;
        // Each output byte joins the low bits of one input byte with the high bits of the next.
        // For x = 10 and 12 columns, first is 1, shift is 2 and used is 2, so output byte 0 has
        // six bits of byte 1 and two of byte 2.
        const int64_t first = x >> 3;
        const int shift = x & 7, used = (count + 7) / 8;
        for (int k = 0; k < used; k++) {
            unsigned v = static_cast<unsigned>(in[first + k]) << shift;
            // The next byte is read only while it belongs to this row, which keeps the last column
            // from pulling in bits of the following row or from beyond the block.
            if (shift && first + k + 1 < rowBytes)
                v |= in[first + k + 1] >> (8 - shift);
            out[k] = static_cast<unsigned char>(v);
        }
        // With 12 columns, 4 bits of the last byte count and the mask is 0xF0.
        if (count & 7)
            out[used - 1] &= static_cast<unsigned char>(0xFF << (8 - (count & 7)));
    }
    return 1;
}

int CRasterImage::PutBlock(int x, int y, const unsigned char *bytes, int w, int n, int trim)
{
    if (!pixels || !bytes || (bitsPerSample != 1 && bitsPerSample != 8))
        return 0;
    // trim leaves out the last rows and columns of the block, while the step through the buffer
    // remains w: with w = 5 and trim = 1, four columns are stored and the next row still starts 5
    // bytes on. The target is not clipped, so it must lie inside the image.
    const int rows = n - trim, cols = w - trim;
    const int64_t rowBytes = GetRowBytes();
    for (int r = 0; r < rows; r++) {
        const unsigned char *in = bytes + static_cast<int64_t>(r) * w;
        if (cols <= 0)
            continue;
        if (bitsPerSample == 8)
            std::memcpy(pixels + static_cast<int64_t>(y + r) * width + x, in, cols);
        else
            PackBits(in, x, cols, pixels + static_cast<int64_t>(y + r) * rowBytes);
    }
    return 1;
}

int CRasterImage::PutScanRows(int x, int y, const unsigned char *bytes, int w, int n)
{
    if (!pixels || !bytes || (bitsPerSample != 1 && bitsPerSample != 8))
        return 0;
    const int yEnd = std::min<int64_t>(static_cast<int64_t>(y) + n, height);
    if (bitsPerSample == 1) {
        // Scan lines are padded to a multiple of 4 bytes, as in a Windows bitmap: 10 columns fill
        // 2 bytes and take 4, 33 columns fill 5 and take 8.
        const int64_t stride = ((static_cast<int64_t>(w) + 7) / 8 + 3) / 4 * 4;
        const int64_t rowBytes = GetRowBytes();
        const int end = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(x) + w, width));
        const int firstByte = (x + 7) / 8;
        const int fullEnd = end / 8; // bytes before this one are whole
        for (int r = y; r < yEnd; r++) {
            const unsigned char *in = bytes + (r - y) * stride;
            unsigned char *row = pixels + static_cast<int64_t>(r) * rowBytes;
            for (int b = firstByte; b < fullEnd && b < stride; b++)
                row[b] = in[b];
            // The last, partial byte: only the columns before `end` change,
            // and bits past the image's last pixel are cleared.
            if (end % 8 != 0 && fullEnd >= firstByte && fullEnd < stride && fullEnd < rowBytes) {
                // For end = 10, two columns of the last byte are new and keep is 0x3F, so the
                // row's other six bits survive unless the image ends there.
                const unsigned char keep = static_cast<unsigned char>(0xFF >> (end % 8));
                unsigned char v = static_cast<unsigned char>((row[fullEnd] & keep) | (in[fullEnd] & ~keep));
                if (end == width)
                    v &= static_cast<unsigned char>(~keep);
                row[fullEnd] = v;
            }
        }
        return 1;
    }
    if (planes == 1) {
        // 8-bit lines are padded in the same way: 5 columns take 8 bytes, of which w are copied.
        const int64_t stride = (static_cast<int64_t>(w) + 3) / 4 * 4;
        for (int r = y; r < yEnd; r++)
            std::memcpy(pixels + static_cast<int64_t>(r) * width + x, bytes + (r - y) * stride, w);
        return 1;
    }
    if (planes == 3) {
        // Three interleaved samples a pixel, padded to 4 bytes: 3 columns fill 9 bytes and take
        // 12. Sample p of each pixel goes to plane p, in the order the buffer has them.
        const int64_t stride = (3 * static_cast<int64_t>(w) + 3) / 4 * 4;
        for (int r = y; r < yEnd; r++) {
            const unsigned char *in = bytes + (r - y) * stride;
            for (int c = 0; c < w; c++)
                for (int p = 0; p < 3; p++)
                    SetPlanePixel8(x + c, r, p, in[3 * c + p]);
        }
    }
    return 1;
}

namespace {

// WritePixels and ReadPixels both take their length from here, so a plane written by one is read
// back with the same byte count as long as the header has not changed.
int64_t FirstPlaneBytes(const CRasterImage &img)
{
    if (img.bitsPerSample == 1)
        return (static_cast<int64_t>(img.width) + 7) / 8 * img.height;
    return static_cast<int64_t>(img.width) * img.height;
}

} // namespace

int CRasterImage::WritePixels(FILE *fp) const
{
    if (!pixels || !fp)
        return 0;
    std::rewind(fp);
    const size_t bytes = static_cast<size_t>(FirstPlaneBytes(*this));
    // Flushing here brings out a write error, such as a full disk, while the caller can still be
    // told of it.
    if (std::fwrite(pixels, 1, bytes, fp) != bytes || std::fflush(fp) != 0)
        return 0;
    return 1;
}

int CRasterImage::ReadPixels(FILE *fp)
{
    if (!pixels || !fp)
        return 0;
    std::rewind(fp);
    const size_t bytes = static_cast<size_t>(FirstPlaneBytes(*this));
    // A file that is too short gives 0, but the bytes it did have are already in the pixel block
    // by then.
    return std::fread(pixels, 1, bytes, fp) == bytes ? 1 : 0;
}

void CRasterImage::GetPaletteEntry(int index, unsigned char &r, unsigned char &g, unsigned char &b) const
{
    if (!red)
        return;
    // The index wraps round in both directions: 256 gives entry 0 and -1 gives entry 255. Without
    // a palette the caller's three values stay as they were.
    const int i = ((index % 256) + 256) % 256;
    r = red[i];
    g = green[i];
    b = blue[i];
}

int CRasterImage::NearestPaletteIndex(int r, int g, int b) const
{
    // Grey and bilevel images have no colour to search for, so the red value itself serves as the
    // index, as it does when a palette table is absent.
    if (IsGrey() || IsBilevel() || !red || !green || !blue)
        return r;
    int best = 0;
    float bestDist = 0.0f;
    for (int i = 0; i < 256; i++) {
        const float dr = static_cast<float>(r - red[i]);
        const float dg = static_cast<float>(g - green[i]);
        const float db = static_cast<float>(b - blue[i]);
        const float d = dr * dr + dg * dg + db * db;
        // The first entry always sets the starting distance. The strict comparison then lets the
        // lowest index win when several entries are equally near.
        if (i == 0 || d < bestDist) {
            best = i;
            bestDist = d;
        }
    }
    return best;
}

void CRasterImage::UpdateInverseColor(int r, int g, int b)
{
    if (!IsRGB() || !inverse)
        return;
    // The table is indexed by the top 5 bits of each channel, blue highest: red 255, green 128,
    // blue 64 gives 8 * 1024 + 16 * 32 + 31 = 8735. Colours that differ only in the low 3 bits
    // share a cell, so the latest update decides for all of them.
    const int cell = ((b & 0xFF) >> 3) * 1024 + ((g & 0xFF) >> 3) * 32 + ((r & 0xFF) >> 3);
    inverse[cell] = static_cast<unsigned char>(NearestPaletteIndex(r, g, b));
}
