/*
 * Combines raster images in memory: pastes or averages one image into another, colours a grey
 * image, fuses bands into RGB and lays tiles out as a mosaic. The placing functions share Clip,
 * which cuts a source at any offset down to the part inside the target, and PlaneRow, which turns
 * plane and row into an address. MergeImages enlarges the canvas and then brings both images to a
 * common form. BuildMosaic loads tiles one after another and places them by grid, by matching
 * overlaps or by georeference. New pixel blocks are built in a local record and then handed over.
 */
#include "raster/CombineImages.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include "raster/RasterImage.h"
#include "platform/TextFile.h"
#include "platform/UiHelpers.h"
#include "platform/UiServices.h"
#include "raster/ImageFile.h"

namespace {

// Image sides are stored as 32-bit signed numbers, so sizes worked out in 64 bits are held against
// this limit before they are cast down.
constexpr int64_t kMaxSide = std::numeric_limits<int32_t>::max();

bool IsWhiteZero(const CRasterImage &image)
{
    return image.kind == RI_KIND_WHITE_IS_ZERO;
}

// Black in the image's own convention, as a bit.
int IsBlackBit(const CRasterImage &image, int bit)
{
    // With kind white-is-zero a set bit is black, otherwise a clear bit is; the result is 1 for
    // black in both cases.
    return IsWhiteZero(image) ? bit : !bit;
}

// The columns and rows of the source placed at (x, y) that lie in the
// target, and in the source's first w x h pixels.
struct Overlap {
    int x0 = 0, y0 = 0; // first target column and row
    int sx0 = 0, sy0 = 0; // matching source column and row
    int w = 0, h = 0;
    bool Empty() const { return w <= 0 || h <= 0; }
};

// Works in 64 bits because x + w could overflow an int. The requested w and h are first cut to the
// source's size. Example for the columns: a source 20 wide placed at x = -5 in a target 100 wide
// gives right = 15 and left = 0, so x0 = 0, sx0 = 5 and w = 15. Without any common pixel the
// result keeps its zero sizes, and loops over it do nothing.
Overlap Clip(const CRasterImage &target, int x, int y, int64_t w, int64_t h, const CRasterImage &source)
{
    Overlap o;
    const int64_t right = std::min<int64_t>({static_cast<int64_t>(x) + std::min<int64_t>(w, source.width),
                                             static_cast<int64_t>(target.width)});
    const int64_t bottom = std::min<int64_t>({static_cast<int64_t>(y) + std::min<int64_t>(h, source.height),
                                              static_cast<int64_t>(target.height)});
    const int64_t left = std::max<int64_t>(x, 0);
    const int64_t top = std::max<int64_t>(y, 0);
    if (right <= left || bottom <= top)
        return o;
    o.x0 = static_cast<int>(left);
    o.y0 = static_cast<int>(top);
    o.sx0 = static_cast<int>(left - x);
    o.sy0 = static_cast<int>(top - y);
    o.w = static_cast<int>(right - left);
    o.h = static_cast<int>(bottom - top);
    return o;
}

// The caller must pass a plane and row inside the image, as nothing is checked here. The pointer
// is writable even for a const record, because const covers the record's fields and not the block
// they point to.
unsigned char *PlaneRow(const CRasterImage &image, int plane, int y)
{
    return image.pixels + image.GetPlaneOffset(plane) + static_cast<int64_t>(y) * image.GetRowBytes();
}

// Fills a new block of the image's header with white: 255 in every byte,
// 0 for kind 0.
void FillWhite(CRasterImage &image)
{
    // GetBlockBytes can be negative for sizes that do not fit, hence the test before the cast to
    // size_t.
    const int64_t bytes = image.GetBlockBytes();
    if (image.pixels && bytes > 0)
        std::memset(image.pixels, IsWhiteZero(image) ? 0 : 255, static_cast<size_t>(bytes));
}

// Averages the common part sample by sample and rounds down: 100 and 201 become 150. Fusing
// further images one by one does not weigh them equally, since the newest counts one half and the
// earlier ones share the rest. Both images need 8-bit samples and the same number of planes, which
// FuseGrey and FuseRGB check beforehand.
int FuseSamples(CRasterImage &target, const CRasterImage &source, int x, int y)
{
    const Overlap o = Clip(target, x, y, source.width, source.height, source);
    for (int p = 0; p < target.planes; p++)
        for (int r = 0; r < o.h; r++) {
            unsigned char *t = PlaneRow(target, p, o.y0 + r) + o.x0;
            const unsigned char *s = PlaneRow(source, p, o.sy0 + r) + o.sx0;
            for (int c = 0; c < o.w; c++)
                t[c] = static_cast<unsigned char>((t[c] + s[c]) / 2);
        }
    return 1;
}

// Maps a grey level to itself. Used for red, green and blue alike, it makes GreyToRGB give three
// equal planes, so the picture keeps its look. The table is filled on the first call and shared by
// later ones.
const BYTE *IdentityTable()
{
    static BYTE table[256];
    static bool ready = false;
    if (!ready) {
        for (int i = 0; i < 256; i++)
            table[i] = static_cast<BYTE>(i);
        ready = true;
    }
    return table;
}

// True when equal bytes stand for equal colours in both images, so that a raw copy needs no
// conversion. Grey images of opposite polarity fail on the kind, and palette images fail when
// either one has no table.
bool DirectlyCopyable(const CRasterImage &target, const CRasterImage &source)
{
    if (target.bitsPerSample != source.bitsPerSample || target.planes != source.planes || target.kind != source.kind)
        return false;
    // Indices mean the same colours only through the same palette.
    if (target.IsPalette())
        return target.red && source.red && std::memcmp(target.red, source.red, 256) == 0 &&
               std::memcmp(target.green, source.green, 256) == 0 && std::memcmp(target.blue, source.blue, 256) == 0;
    return true;
}

// Sample of a single-plane 8-bit image at the position scaled from a
// width x height grid, the ratios in single precision.
inline int ScaledSample(const CRasterImage &image, int plane, int x, int y, int width, int height)
{
    // Picks one source pixel without interpolation, cutting the scaled position down to a whole
    // number. For an image 50 wide and a grid 100 wide fx is 0.5, so x = 99 gives 49.5 and column
    // 49.
    const float fx = static_cast<float>(image.width) / static_cast<float>(width);
    const float fy = static_cast<float>(image.height) / static_cast<float>(height);
    int sx = static_cast<int>(static_cast<float>(x) * fx);
    int sy = static_cast<int>(static_cast<float>(y) * fy);
    // Single-precision products can round up to the image's width or height, which would read past
    // the last column or row.
    sx = std::clamp(sx, 0, image.width - 1);
    sy = std::clamp(sy, 0, image.height - 1);
    return image.pixels[image.GetPlaneOffset(plane) + static_cast<int64_t>(sy) * image.width + sx];
}

} // namespace

// Enlarges the image so that it covers the rectangle as well as its old area. The rectangle may be
// given with its corners swapped; it is put in order for the caller too, and MergeImages takes its
// width and height from it afterwards. Growing to the left or top moves the old pixels: an image
// of 100 x 80 with the rectangle (-10, 0, 50, 90) becomes 110 x 90, and its old corner lies at
// (10, 0).
int ExtendCanvas(CRasterImage &image, RECT &rect)
{
    if (rect.left > rect.right)
        std::swap(rect.left, rect.right);
    if (rect.top > rect.bottom)
        std::swap(rect.top, rect.bottom);
    if (!image.pixels || (image.bitsPerSample != 1 && image.bitsPerSample != 8))
        return 0;
    int64_t left = 0, top = 0, right = image.width, bottom = image.height;
    // A rectangle without width or height asks for no room, so the canvas keeps its size and the
    // call succeeds.
    if (rect.right > rect.left && rect.bottom > rect.top) {
        left = std::min<int64_t>(left, rect.left);
        top = std::min<int64_t>(top, rect.top);
        right = std::max<int64_t>(right, rect.right);
        bottom = std::max<int64_t>(bottom, rect.bottom);
    }
    if (left == 0 && top == 0 && right == image.width && bottom == image.height)
        return 1;
    if (right - left > kMaxSide || bottom - top > kMaxSide)
        return 0;

    // The new block is built in a record of its own, so a failed allocation leaves the image as it
    // was.
    CRasterImage grown;
    grown.width = static_cast<int32_t>(right - left);
    grown.height = static_cast<int32_t>(bottom - top);
    grown.planes = image.planes;
    grown.bitsPerSample = image.bitsPerSample;
    grown.kind = image.kind;
    if (grown.GetBlockBytes() < 0)
        return 0;
    if (!grown.Alloc()) {
        Ui().Message("SizeImage error: out of memory.", MsgIcon::None);
        return 0;
    }
    // The copy below writes just the old area, so the added margins must be white before it.
    FillWhite(grown);
    const int done = CopyImageBlock(grown, static_cast<int>(-left), static_cast<int>(-top), image.width,
                                    image.height, image);
    // The record keeps its header, palette and tables; only the block and
    // the size change.
    GlobalRelease(image.hPixels);
    // The block changes owner here. The local record's pointers are cleared afterwards, so that
    // the block does not belong to two records when the local one goes out of scope.
    image.hPixels = grown.hPixels;
    image.pixels = grown.pixels;
    image.width = grown.width;
    image.height = grown.height;
    grown.hPixels = nullptr;
    grown.pixels = nullptr;
    return done;
}

// Copies raw samples without looking at kind or palette, so the caller has to make sure that both
// images mean the same by them. The two records must not share a block, since memcpy does not
// allow overlapping ranges. A block that lies wholly outside the target counts as success.
int CopyImageBlock(CRasterImage &target, int x, int y, int w, int h, const CRasterImage &source)
{
    if (!target.pixels || !source.pixels)
        return 0;
    const int bits = target.bitsPerSample;
    if ((bits != 1 && bits != 8 && bits != 16) || source.bitsPerSample != bits || source.planes != target.planes)
        return 0;
    const Overlap o = Clip(target, x, y, w, h, source);
    if (o.Empty())
        return 1;
    // Source and target columns need not start at the same bit of a byte, for instance column 0
    // going to column 3, so bits are moved one at a time.
    if (bits == 1) {
        for (int r = 0; r < o.h; r++)
            for (int c = 0; c < o.w; c++)
                target.SetPixel1(o.x0 + c, o.y0 + r, source.GetPixel1(o.sx0 + c, o.sy0 + r));
        return 1;
    }
    // Two bytes per sample for 16-bit images: the column offsets and the copied length are counted
    // in samples and must be scaled.
    const int bytes = bits / 8;
    for (int p = 0; p < target.planes; p++)
        for (int r = 0; r < o.h; r++)
            std::memcpy(PlaneRow(target, p, o.y0 + r) + static_cast<int64_t>(o.x0) * bytes,
                        PlaneRow(source, p, o.sy0 + r) + static_cast<int64_t>(o.sx0) * bytes,
                        static_cast<size_t>(o.w) * bytes);
    return 1;
}

// Adds the source's black to the target and leaves the target alone where the source is white, so
// black from either image survives. The images may differ in polarity: black is recognised by the
// source's kind and written as the target's. With a white-is-zero source and a black-is-zero
// target, a set source bit clears the target bit.
int MergeBilevel(CRasterImage &target, const CRasterImage &source, int x, int y)
{
    if (!target.IsBilevel() || !source.IsBilevel())
        return 0;
    const Overlap o = Clip(target, x, y, source.width, source.height, source);
    const int blackBit = IsWhiteZero(target) ? 1 : 0;
    for (int r = 0; r < o.h; r++)
        for (int c = 0; c < o.w; c++)
            if (IsBlackBit(source, source.GetPixel1(o.sx0 + c, o.sy0 + r)))
                target.SetPixel1(o.x0 + c, o.y0 + r, blackBit);
    return 1;
}

// Accepts single-plane 8-bit images of any kind, so the caller must have matched polarity
// beforehand; averaging samples of opposite polarity would mix black with white.
int FuseGrey(CRasterImage &target, const CRasterImage &source, int x, int y)
{
    if (!target.pixels || !source.pixels || target.bitsPerSample != 8 || source.bitsPerSample != 8 ||
        target.planes != 1 || source.planes != 1)
        return 0;
    return FuseSamples(target, source, x, y);
}

int FuseRGB(CRasterImage &target, const CRasterImage &source, int x, int y)
{
    if (!target.IsRGB() || !source.IsRGB())
        return 0;
    return FuseSamples(target, source, x, y);
}

// Puts the source into the target at the rectangle, either replacing pixels (paste) or blending
// them. Both records may be converted in place on the way, so the source can come back with
// another depth, kind or polarity. The conversions run from bilevel to grey and from palette to
// RGB, and what is left is then handled as a grey pair, a mixed pair or an RGB pair.
int MergeImages(CRasterImage &target, CRasterImage &source, RECT rect, int paste)
{
    if (!target.pixels || !source.pixels)
        return 0;
    if (!ExtendCanvas(target, rect))
        return 0;
    // When the canvas has grown to the left, its new column 0 is the old rect.left, so a negative
    // start becomes 0. A positive start has not moved. The same holds for the rows.
    const int x = std::max<int>(rect.left, 0);
    const int y = std::max<int>(rect.top, 0);
    const int w = rect.right - rect.left; // both ends inside the canvas now
    const int h = rect.bottom - rect.top;

    // Pixels of the same form are copied as they are; anything else would
    // mean other planes, polarity or palette behind the same bytes.
    if (paste && DirectlyCopyable(target, source))
        return CopyImageBlock(target, x, y, w, h, source);

    // Two bilevel images stay bilevel. A paste also comes here when their polarities differ, and
    // then black is added and nothing is erased.
    if (target.IsBilevel() && source.IsBilevel())
        return MergeBilevel(target, source, x, y);
    // From here on at most one image is bilevel, and it has to become grey before it can be
    // combined with 8-bit data.
    if (target.IsBilevel() && !target.BilevelToGrey())
        return 0;
    if (source.IsBilevel() && !source.BilevelToGrey())
        return 0;
    // Averaged palette indices would point at unrelated colours, so palette images become RGB
    // first.
    if (target.IsPalette() && !target.PaletteToRGB())
        return 0;
    if (source.IsPalette() && !source.PaletteToRGB())
        return 0;

    // Worked out after the conversions above, so a former bilevel image is judged by its new form.
    const bool targetGrey = target.IsGrey() && target.planes == 1;
    const bool sourceGrey = source.IsGrey() && source.planes == 1;
    if (targetGrey && sourceGrey) {
        if (IsWhiteZero(target) != IsWhiteZero(source)) {
            // White stays white: the source's samples are turned to the
            // target's polarity.
            const int64_t bytes = source.GetBlockBytes();
            // 255 - v turns the scale round: 0 becomes 255 and 200 becomes 55. The kind is changed
            // along with the samples, since one without the other would show a negative.
            for (int64_t i = 0; i < bytes; i++)
                source.pixels[i] = static_cast<unsigned char>(255 - source.pixels[i]);
            source.kind = target.kind;
        }
        return paste ? CopyImageBlock(target, x, y, w, h, source) : FuseGrey(target, source, x, y);
    }
    // A grey image meeting a colour one becomes RGB, as it looks: a
    // white-is-zero scan is turned to black-is-zero first.
    CRasterImage *grey = targetGrey && source.IsRGB() ? &target : sourceGrey && target.IsRGB() ? &source : nullptr;
    // The polarity must be turned before GreyToRGB, because RGB has no white-is-zero form and the
    // identity tables pass the samples on unchanged.
    if (grey) {
        if (IsWhiteZero(*grey)) {
            const int64_t bytes = grey->GetBlockBytes();
            for (int64_t i = 0; i < bytes; i++)
                grey->pixels[i] = static_cast<unsigned char>(255 - grey->pixels[i]);
            grey->kind = RI_KIND_BLACK_IS_ZERO;
        }
        if (!grey->GreyToRGB(IdentityTable(), IdentityTable(), IdentityTable()))
            return 0;
    }
    if (target.IsRGB() && source.IsRGB())
        return paste ? CopyImageBlock(target, x, y, w, h, source) : FuseRGB(target, source, x, y);
    return 1; // e.g. a classified image: nothing to merge it with
}

// Gives a grey image the colours of three source planes while keeping its own brightness. The
// sources may have other sizes than the image, as they are sampled in proportion, and one RGB
// image can serve as all three with planes 0, 1 and 2. The image is replaced only after the whole
// colour block has been computed.
int ColorizeGrey(CRasterImage &image, const CRasterImage &red, int redPlane, const CRasterImage &green,
                 int greenPlane, const CRasterImage &blue, int bluePlane)
{
    if (!image.IsGrey() || image.planes != 1)
        return 0;
    const CRasterImage *sources[3] = {&red, &green, &blue};
    const int planes[3] = {redPlane, greenPlane, bluePlane};
    for (int i = 0; i < 3; i++)
        if (!sources[i]->pixels || sources[i]->bitsPerSample != 8 || planes[i] < 0 ||
            planes[i] >= sources[i]->planes || sources[i]->width < 1 || sources[i]->height < 1)
            return 0;

    CRasterImage colour;
    colour.width = image.width;
    colour.height = image.height;
    colour.planes = 3;
    colour.bitsPerSample = 8;
    colour.kind = RI_KIND_RGB;
    if (colour.GetBlockBytes() < 0 || !colour.Alloc())
        return 0;

    CZelProgress progress;
    progress.SetRange(0, image.height + 8);
    // The offset of plane 1 is the size of one plane, so plane * c reaches plane c.
    const int64_t plane = colour.GetPlaneOffset(1);
    for (int y = 0; y < image.height; y++) {
        for (int x = 0; x < image.width; x++) {
            const int r = ScaledSample(red, redPlane, x, y, image.width, image.height);
            const int g = ScaledSample(green, greenPlane, x, y, image.width, image.height);
            const int b = ScaledSample(blue, bluePlane, x, y, image.width, image.height);
            // The weights add up to 1, so a source pixel with three equal values has that value as
            // its luminance.
            const float luminance = 0.587f * g + 0.299f * r + 0.114f * b;
            const int64_t at = static_cast<int64_t>(y) * image.width + x;
            int out[3] = {0, 0, 0};
            if (luminance > 0.0f) {
                // Scales the colour until its luminance equals the grey value. Grey 100 with the
                // colour (200, 100, 50) has luminance 124.2 and k about 0.805, giving (161, 80,
                // 40). A channel that would pass 255 is cut off there, so very bright colours lose
                // some saturation. Where the source is black there is no hue to scale, and the
                // pixel stays black.
                const float k = static_cast<float>(image.pixels[at]) / luminance;
                const int in[3] = {r, g, b};
                for (int c = 0; c < 3; c++)
                    out[c] = std::min(255, static_cast<int>(static_cast<float>(in[c]) * k));
            }
            for (int c = 0; c < 3; c++)
                colour.pixels[plane * c + at] = static_cast<unsigned char>(out[c]);
        }
        if (y % 20 == 0)
            progress.SetPos(y);
    }

    // The old grey block is released before the record takes over the colour block; the width and
    // height stay valid because both blocks have the same size.
    GlobalRelease(image.hPixels);
    image.hPixels = colour.hPixels;
    image.pixels = colour.pixels;
    colour.hPixels = nullptr;
    colour.pixels = nullptr;
    image.planes = 3;
    image.kind = RI_KIND_RGB;
    image.minValue = 0;
    image.maxValue = 255;
    return 1;
}

// Builds an RGB image from up to three files, one per channel. The target must be empty on entry.
// A path that is null or empty means that the channel is not wanted, and its plane is filled with
// zeros.
int FuseColorPlanes(CRasterImage &target, const char *redPath, const char *greenPath, const char *bluePath)
{
    if (target.pixels)
        return 0;
    CBusyCursor busy;
    CRasterImage channels[3];
    bool present[3] = {false, false, false};
    const char *paths[3] = {redPath, greenPath, bluePath};
    const char *errors[3] = {"Error reading red source image.", "Error reading green source image.",
                             "Error reading blue source image."};
    for (int c = 0; c < 3; c++) {
        if (!paths[c] || !*paths[c])
            continue;
        if (LoadImageFile(paths[c], &channels[c])) {
            present[c] = true;
            continue;
        }
        Ui().Message(errors[c], MsgIcon::Warning);
        if (c == 2)
            return 0;
    }
    int first = -1;
    for (int c = 0; c < 3; c++) {
        if (!present[c])
            continue;
        if (channels[c].bitsPerSample != 8 || channels[c].width < 1 || channels[c].height < 1) {
            Ui().Message("Error: image types do not match.", MsgIcon::Warning);
            return 0;
        }
        // The first channel that is present, in the order red, green, blue, sets the size and
        // resolution of the result. The others are scaled to it.
        if (first < 0)
            first = c;
    }
    if (first < 0) {
        Ui().Message("Error, no image source available.", MsgIcon::Warning);
        return 0;
    }

    CRasterImage fused;
    fused.width = channels[first].width;
    fused.height = channels[first].height;
    fused.planes = 3;
    fused.bitsPerSample = 8;
    fused.kind = RI_KIND_RGB;
    fused.xResolution = channels[first].xResolution;
    fused.yResolution = channels[first].yResolution;
    fused.resolutionUnit = channels[first].resolutionUnit;
    if (fused.GetBlockBytes() < 0 || !fused.Alloc()) {
        Ui().Message("Fusion: Out of memory.", MsgIcon::Warning);
        return 0;
    }
    CZelProgress progress;
    progress.SetRange(0, fused.height);
    const int64_t plane = fused.GetPlaneOffset(1);
    for (int y = 0; y < fused.height; y++) {
        for (int c = 0; c < 3; c++) {
            unsigned char *row = fused.pixels + plane * c + static_cast<int64_t>(y) * fused.width;
            if (!present[c]) {
                std::memset(row, 0, static_cast<size_t>(fused.width));
                continue;
            }
            // Plane 0 is used whatever the file holds, so an RGB file given for a channel
            // contributes its first plane.
            for (int x = 0; x < fused.width; x++)
                row[x] = static_cast<unsigned char>(ScaledSample(channels[c], 0, x, y, fused.width, fused.height));
        }
        if (y % 20 == 0)
            progress.SetPos(y);
    }
    // The record is moved first because the next call works on the target.
    MoveImageRecord(&fused, &target);
    Frequency24to8(&target);
    return 1;
}

// ---------------------------------------------------------------------------
// Mosaic

int ResizeToMatch(CRasterImage &target, const CRasterImage &source)
{
    // Kinds are not compared, so polarity and palette are the caller's concern.
    if (!target.pixels || !source.pixels || target.bitsPerSample != source.bitsPerSample ||
        target.planes != source.planes || source.width < 1 || source.height < 1)
        return 0;
    const int tw = target.width, th = target.height;
    switch (target.bitsPerSample) {
    case 1:
        return SizeImage1(source.pixels, source.width, source.height, 0, 0, source.width, source.height,
                          target.pixels, tw, th, 0, 0, tw, th, 0);
    case 8:
        // Planes are scaled separately, since they lie one after another in the block. If one
        // fails, the earlier planes have already been overwritten.
        for (int p = 0; p < target.planes; p++)
            if (!SizeImage8(source.pixels + source.GetPlaneOffset(p), source.width, source.height, 0, 0,
                            source.width, source.height, target.pixels + target.GetPlaneOffset(p), tw, th, 0, 0, tw,
                            th, 0))
                return 0;
        return 1;
    case 16:
        for (int p = 0; p < target.planes; p++)
            if (!SizeImage16(reinterpret_cast<const uint16_t *>(source.pixels + source.GetPlaneOffset(p)),
                             source.width, source.height, 0, 0, source.width, source.height, 0,
                             reinterpret_cast<uint16_t *>(target.pixels + target.GetPlaneOffset(p)), tw, th, 0, 0,
                             tw, th, 0))
                return 0;
        return 1;
    default:
        return 0;
    }
}

// Softens the line where a tile was placed: the tile's top row becomes the mean of the rows above
// and below it, and its left column the mean of the columns on either side. It must run after the
// tile is copied, as it reads the tile's second row and column. The right and bottom edges are not
// touched; a neighbour placed there later treats its own top and left. Bilevel images are left
// alone, having no values in between.
void BlendSeams(CRasterImage &mosaic, int x, int y, int w, int h)
{
    if (!mosaic.pixels || (mosaic.bitsPerSample != 8 && mosaic.bitsPerSample != 16))
        return;
    const bool wide = mosaic.bitsPerSample == 16;
    // Samples are widened to int, so the sum of two 16-bit values, up to 131070, does not
    // overflow.
    auto at = [&](int p, int px, int py) -> int {
        const unsigned char *row = PlaneRow(mosaic, p, py);
        return wide ? reinterpret_cast<const uint16_t *>(row)[px] : row[px];
    };
    auto put = [&](int p, int px, int py, int v) {
        unsigned char *row = PlaneRow(mosaic, p, py);
        if (wide)
            reinterpret_cast<uint16_t *>(row)[px] = static_cast<uint16_t>(v);
        else
            row[px] = static_cast<unsigned char>(v);
    };
    // The seam is cut off at the mosaic's edges, and the 64-bit sum keeps x + w from overflowing
    // before the limit applies.
    const int x1 = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(x) + w, mosaic.width));
    const int y1 = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(y) + h, mosaic.height));
    for (int p = 0; p < mosaic.planes; p++) {
        // With y at 0 or 1, or on the last row, no seam is blended; this also keeps y - 1 and y +
        // 1 inside the mosaic.
        if (y > 1 && y < mosaic.height - 1)
            for (int c = std::max(x, 0); c < x1; c++)
                put(p, c, y, (at(p, c, y - 1) + at(p, c, y + 1)) / 2);
        if (x > 1 && x < mosaic.width - 1)
            for (int r = std::max(y, 0); r < y1; r++)
                put(p, x, r, (at(p, x - 1, r) + at(p, x + 1, r)) / 2);
    }
}

// Finds where the template, a part of the tile, fits the mosaic best by trying each top-left
// position in the search rectangle. A lower score is better: the share of differing pixels for
// bilevel images, the mean squared difference for the others. Rectangles include their right and
// bottom edges. The position is meaningful only with result 1, because x and y are written for
// each better candidate and a search cancelled later has already changed them. Only the first
// plane is compared.
int MatchOverlap(const CRasterImage &mosaic, RECT search, RECT overlap, const CRasterImage &tile, RECT templ, int *x,
                 int *y, CZelProgress *running)
{
    if (!mosaic.pixels || !tile.pixels || tile.bitsPerSample != mosaic.bitsPerSample || !x || !y)
        return 0;
    const int bits = mosaic.bitsPerSample;
    if (bits != 1 && bits != 8 && bits != 16)
        return 0;
    // Left and top may stay negative, so a template hanging over the mosaic's upper or left edge
    // can still be tried.
    search.right = std::min<LONG>(search.right, mosaic.width - 1);
    search.bottom = std::min<LONG>(search.bottom, mosaic.height - 1);
    if (templ.left > templ.right)
        std::swap(templ.left, templ.right);
    if (templ.top > templ.bottom)
        std::swap(templ.top, templ.bottom);
    // The template is cut from the tile: parts outside it are left out.
    templ.left = std::max<LONG>(templ.left, 0);
    templ.top = std::max<LONG>(templ.top, 0);
    templ.right = std::min<LONG>(templ.right, tile.width - 1);
    templ.bottom = std::min<LONG>(templ.bottom, tile.height - 1);
    // The edges are inclusive, so a template from column 0 to column 100 is 101 wide.
    const int tw = templ.right - templ.left + 1;
    const int th = templ.bottom - templ.top + 1;
    if (tw < 1 || th < 1 || search.right < search.left || search.bottom < search.top)
        return 0;

    auto sample = [](const CRasterImage &image, int px, int py) -> int {
        if (image.bitsPerSample == 1)
            return image.GetPixel1(px, py);
        const unsigned char *row = image.pixels + static_cast<int64_t>(py) * image.GetRowBytes();
        return image.bitsPerSample == 16 ? reinterpret_cast<const uint16_t *>(row)[px] : row[px];
    };
    // A candidate must be judged on at least an eighth of the template, 1000 pixels for one of 80
    // x 100. Otherwise a corner with a few pixels that happen to agree could win.
    const int64_t needed = static_cast<int64_t>(tw) * th / 8;

    // Inside a mosaic the mosaic's bar runs; alone, the search shows its own.
    std::unique_ptr<CZelProgress> own;
    if (!running) {
        own = std::make_unique<CZelProgress>();
        own->SetRange(search.top, search.bottom);
    }
    // Higher than any possible score, since a squared 16-bit difference is at most 65535 * 65535,
    // about 4.3e9. The first candidate with enough pixels is therefore accepted.
    double best = 999999995904.0;
    bool found = false;
    for (int i = search.top; i <= search.bottom; i++) {
        // Cancelling is tested once per search row, so the response takes as long as one row of
        // candidates.
        if ((own ? own.get() : running)->Cancelled())
            return kMosaicCancelled;
        if (own)
            own->SetPos(i);
        // Rows above the mosaic do not count; a candidate with more than
        // half the template above it is no candidate.
        if (i < 0 && -static_cast<int64_t>(i) > th / 2)
            continue;
        for (int j = search.left; j <= search.right; j++) {
            int64_t counted = 0;
            double sum = 0.0;
            for (int r = 0; r < th; r++) {
                const int my = i + r;
                if (my < 0)
                    continue;
                if (my >= mosaic.height)
                    break;
                for (int k = 0; k < tw; k++) {
                    const int mx = j + k;
                    if (mx < 0)
                        continue;
                    if (mx >= mosaic.width)
                        break;
                    const int m = sample(mosaic, mx, my);
                    const int t = sample(tile, templ.left + k, templ.top + r);
                    if (bits == 1) {
                        // For bilevel images only pixels inside the expected overlap count,
                        // because the blank canvas beyond it has valid bits that would be compared
                        // with the tile.
                        if (mx < overlap.left || mx > overlap.right || my < overlap.top || my > overlap.bottom)
                            continue;
                        sum += m != t ? 1.0 : 0.0;
                    } else {
                        // Zero in the mosaic is taken as no data, so it neither helps nor harms a
                        // candidate.
                        if (m == 0)
                            continue;
                        const double d = static_cast<double>(m - t);
                        sum += d * d;
                    }
                    counted++;
                }
            }
            if (counted == 0 || counted < needed)
                continue;
            // Dividing by the number of pixels compared makes candidates with different coverage
            // comparable; the bare sum would favour those with few pixels.
            const double score = sum / static_cast<double>(counted);
            // The strict comparison keeps the first of equal scores, which is the topmost and then
            // the leftmost.
            if (score < best) {
                best = score;
                *x = j;
                *y = i;
                found = true;
            }
        }
    }
    return found ? 1 : 0;
}

namespace {

// The running position of the overlap-matched mosaic.
// The file's name without its folder, for the messages.
std::string TileName(const std::string &path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A mosaic that would leave out pixels of a tile is not made: the reason.
int RefuseMosaic(const std::string &why)
{
    Ui().Message("The mosaic is not made: " + why, MsgIcon::Error);
    return 0;
}

// The whole tile must fit: CopyImageBlock would silently cut off what hangs over. The sums are
// made in 64 bits to avoid overflow.
bool InsideMosaic(const CRasterImage &mosaic, int x, int y, int w, int h)
{
    return x >= 0 && y >= 0 && int64_t(x) + w <= mosaic.width && int64_t(y) + h <= mosaic.height;
}

// Carries the position from one tile to the next, so tiles must be placed in file order. Within a
// row x0 advances while y0 stays at the row's top; after the last column x0 returns to 0 and y0
// moves down by a tile's height.
struct OverlapCursor {
    int x0 = 0;     // where the next tile of the row would start
    int y0 = 0;     // the current row's top
    int rowTop = 0; // the top the row's first tile fixed
};

// Places a tile of the overlap-matched mosaic: 1 placed, 0 when it would
// reach beyond the mosaic, kMosaicCancelled when the person stopped the
// search.
int PlaceByOverlap(CRasterImage &target, const CRasterImage &tile, int column, int row, int columns, double fx,
                   double fy, OverlapCursor &cur, CZelProgress &progress)
{
    const int W = tile.width, H = tile.height;
    // The overlaps are fractions of the tile's size: fx = 0.1 on a tile 1000 wide gives 100
    // columns.
    const int ow = static_cast<int>(W * fx);
    const int oh = static_cast<int>(H * fy);
    int found = 0, x = 0, y = 0;
    if (column > 0) {
        // A later tile in a row is matched by its left strip against the columns just before the
        // cursor. With x0 = 1000 and ow = 100 columns 900 to 999 are searched, and rows up to half
        // of oh above or below the row's top.
        const RECT overlap{cur.x0 - ow, cur.y0, cur.x0 - 1, cur.y0 + H - 1};
        const RECT search{cur.x0 - ow, std::max(cur.y0 - oh / 2, 0), cur.x0 - 1, cur.y0 + oh / 2};
        found = MatchOverlap(target, search, overlap, tile, RECT{0, 0, ow, H - 1}, &x, &y, &progress);
    } else if (row > 0) {
        // The first tile of a later row is matched by its top strip against the rows just above
        // the cursor.
        const RECT overlap{cur.x0, cur.y0 - oh, cur.x0 + W - 1, cur.y0 - 1};
        const RECT search{std::max(cur.x0 - ow / 2, 0), cur.y0 - oh, cur.x0 + W - 1, cur.y0 - 1};
        found = MatchOverlap(target, search, overlap, tile, RECT{0, 0, W - 1, oh}, &x, &y, &progress);
    }
    if (found == kMosaicCancelled)
        return kMosaicCancelled;
    if (found == 1) {
        if (!InsideMosaic(target, x, y, W, H))
            return 0;
        CopyImageBlock(target, x, y, W, H, tile);
        BlendSeams(target, x, y, W, H);
        // The next tile is expected after where this one really landed: a match at 905 with a
        // width of 1000 puts the cursor at 1905, not at a multiple of the width.
        cur.x0 = x + W;
        // Only the first tile of a row fixes the row's top. The vertical shifts of later tiles are
        // not carried over, so they do not add up along the row. In a mosaic of one column both
        // this step and the next apply, in this order, and the cursor ends up below the tile just
        // placed.
        if (column == 0)
            cur.rowTop = cur.y0 = y;
        if (column == columns - 1) {
            cur.y0 = cur.rowTop + H;
            cur.x0 = 0;
        }
        return 1;
    }
    // Without a match the tile goes right at the cursor, edge to edge with its neighbour, and no
    // seam is blended.
    if (!InsideMosaic(target, cur.x0, cur.y0, W, H))
        return 0;
    CopyImageBlock(target, cur.x0, cur.y0, W, H, tile);
    if (column == 0)
        cur.rowTop = cur.y0;
    cur.x0 += W;
    if (column == columns - 1) {
        cur.y0 += H;
        cur.rowTop = cur.y0;
        cur.x0 = 0;
    }
    return 1;
}

} // namespace

namespace {

// A tile of the georeferenced mosaic: where its top-left corner falls in
// the first image's pixels, and its size.
struct GeoTile {
    int64_t x = 0, y = 0;
    int width = 0, height = 0;
};

// Where the tile's corner (u, v) falls in the first image's pixels.
void ToFirst(const double tileX[4], const double tileY[4], const double firstInvX[4], const double firstInvY[4],
             double u, double v, double *px, double *py)
{
    // Goes through map coordinates: the tile's transform gives a map point and the first image's
    // inverse turns it into a pixel. In both, the four coefficients belong to u, v, the product u
    // * v and the constant, in that order.
    const double mx = tileX[0] * u + tileX[1] * v + tileX[2] * u * v + tileX[3];
    const double my = tileY[0] * u + tileY[1] * v + tileY[2] * u * v + tileY[3];
    *px = firstInvX[0] * mx + firstInvX[1] * my + firstInvX[2] * mx * my + firstInvX[3];
    *py = firstInvY[0] * mx + firstInvY[1] * my + firstInvY[2] * mx * my + firstInvY[3];
}

// Every tile placed by its own georeference, in whatever order the files
// come: the canvas spans them all, and the mosaic's georeference is the
// first image's moved to the canvas's corner. A tile that cannot be placed
// whole (no georeference, pixels of another size or direction than the
// first image's) refuses the mosaic, naming it.
int BuildGeoreferencedMosaic(const std::vector<std::string> &files, size_t count, CRasterImage &target,
                             const MosaicGeoTransform &geo, MosaicGeoreference *placed, CZelProgress &progress)
{
    CRasterImage first;
    if (!LoadImageFile(files[0].c_str(), &first))
        return 0;
    // The same callback is asked twice, with FALSE for pixel to map and with TRUE for map to
    // pixel.
    double firstX[4], firstY[4], firstInvX[4], firstInvY[4];
    if (!geo(files[0].c_str(), first, firstX, firstY, FALSE) ||
        !geo(files[0].c_str(), first, firstInvX, firstInvY, TRUE))
        return RefuseMosaic(TileName(files[0]) + " has no georeference, so the images cannot be placed by it.");
    // Each tile's place, read before any pixel is placed.
    std::vector<GeoTile> tiles(count);
    // The bounds start from the first image, whose corner is the origin, so left and top end at
    // zero or below.
    int64_t left = 0, top = 0, right = first.width, bottom = first.height;
    for (size_t i = 0; i < count; i++) {
        CRasterImage tile;
        // Pixels are loaded here only to learn size, type and georeference, and are dropped again
        // with the loop's record. Besides the first image, one tile at a time is held in memory.
        if (i > 0 && !LoadImageFile(files[i].c_str(), &tile))
            return 0;
        const CRasterImage &t = i > 0 ? tile : first;
        const std::string name = TileName(files[i]);
        if (t.bitsPerSample != first.bitsPerSample || t.kind != first.kind || t.planes != first.planes)
            return RefuseMosaic(name + " is not an image of the first one's type; the tiles must be of one type.");
        double tx[4], ty[4];
        if (!geo(files[i].c_str(), t, tx, ty, FALSE))
            return RefuseMosaic(name + " has no georeference.");
        double x0, y0, x1, y1, x2, y2;
        // Three corners are enough to compare width, height and direction. For a tile 1000 wide
        // the top-right corner must fall within one pixel of 1000 columns to the right of the
        // top-left one and within one pixel of the same row: 1000.6 passes and 1002 is refused.
        ToFirst(tx, ty, firstInvX, firstInvY, 0, 0, &x0, &y0);
        ToFirst(tx, ty, firstInvX, firstInvY, t.width, 0, &x1, &y1);
        ToFirst(tx, ty, firstInvX, firstInvY, 0, t.height, &x2, &y2);
        // Tiles are placed as they are, not resampled: the tile's rows and
        // columns must run along the first image's, pixel for pixel.
        if (!std::isfinite(x0) || !std::isfinite(y0) || std::fabs(x1 - x0 - t.width) > 1 ||
            std::fabs(y1 - y0) > 1 || std::fabs(x2 - x0) > 1 || std::fabs(y2 - y0 - t.height) > 1)
            return RefuseMosaic(name + " has pixels of another size or direction than " + TileName(files[0]) +
                                "'s, so it cannot be placed without resampling.");
        // Tested before rounding, because a value beyond the 32-bit range might not fit the long
        // that lround returns.
        if (std::fabs(x0) > kMaxSide || std::fabs(y0) > kMaxSide)
            return RefuseMosaic(name + " lies too far from " + TileName(files[0]) + " to share a mosaic with it.");
        tiles[i] = {static_cast<int64_t>(std::lround(x0)), static_cast<int64_t>(std::lround(y0)), t.width, t.height};
        left = std::min(left, tiles[i].x);
        top = std::min(top, tiles[i].y);
        right = std::max(right, tiles[i].x + t.width);
        bottom = std::max(bottom, tiles[i].y + t.height);
    }
    // A canvas far larger than its tiles is a tile placed far off, which
    // would bury the sheet in an empty image: the one farthest is named.
    double area = 0;
    // Summed as double, so many large tiles cannot overflow it.
    for (const GeoTile &t : tiles)
        area += double(t.width) * t.height;
    // Two tiles of 1000 x 1000 have an area of 2 million pixels, so a canvas of up to 32 million
    // is accepted. Overlapping tiles count in full.
    if (right - left > kMaxSide || bottom - top > kMaxSide || double(right - left) * (bottom - top) > 16 * area) {
        size_t far = 0;
        double farthest = -1;
        for (size_t i = 0; i < count; i++) {
            // Distances are measured from the first image's corner, so the first image itself has
            // distance 0 and is not blamed while another tile lies elsewhere.
            const double d = std::hypot(double(tiles[i].x), double(tiles[i].y));
            if (d > farthest) {
                farthest = d;
                far = i;
            }
        }
        return RefuseMosaic(FormatC("%s lies %.0f pixels from %s, so the mosaic would be %lld x %lld pixels, "
                                    "mostly empty; check its georeference.",
                                    TileName(files[far]).c_str(), farthest, TileName(files[0]).c_str(),
                                    static_cast<long long>(right - left), static_cast<long long>(bottom - top)));
    }
    CRasterImage canvas;
    if (!canvas.CopyFrom(first, FALSE, FALSE))
        return 0;
    // The first image's GeoTIFF fields do not describe the canvas: its
    // georeference is given to the caller.
    GlobalRelease(canvas.hTiePoints);
    canvas.hTiePoints = nullptr;
    canvas.tiePoints = nullptr;
    canvas.tiePointCount = 0;
    canvas.hasPixelScale = 0;
    canvas.hasModelTransform = 0;
    canvas.geoCrsCode = 0;
    canvas.geoModelType = 0;
    canvas.width = static_cast<int32_t>(right - left);
    canvas.height = static_cast<int32_t>(bottom - top);
    if (canvas.GetBlockBytes() < 0 || !canvas.Alloc()) {
        Ui().Message("Out of memory.", MsgIcon::Error);
        return 0;
    }
    // Gaps between tiles stay as they are filled here, and for bilevel tiles the white ground is
    // needed because MergeBilevel writes only black.
    FillWhite(canvas);
    for (size_t i = 0; i < count; i++) {
        progress.StepIt();
        if (progress.Cancelled())
            return kMosaicCancelled;
        CRasterImage loaded;
        if (i > 0 && !LoadImageFile(files[i].c_str(), &loaded))
            return 0;
        const CRasterImage &tile = i > 0 ? loaded : first;
        // The files are read a second time, and the canvas was laid out from the sizes of the
        // first reading. A tile of another size could be cut off or leave a gap.
        if (tile.width != tiles[i].width || tile.height != tiles[i].height)
            return RefuseMosaic(TileName(files[i]) + " changed while the mosaic was made.");
        // Moves the origin from the first image's corner to the canvas's. With left = -300 a tile
        // at x = -300 goes to column 0 and the first image to column 300.
        const int x = static_cast<int>(tiles[i].x - left), y = static_cast<int>(tiles[i].y - top);
        // Where tiles overlap, ink stays ink.
        if (tile.IsBilevel()) {
            MergeBilevel(canvas, tile, x, y);
        } else {
            // Other images replace what is below them, so where tiles overlap the later file wins.
            CopyImageBlock(canvas, x, y, tile.width, tile.height, tile);
            BlendSeams(canvas, x, y, tile.width, tile.height);
        }
    }
    if (placed) {
        // Canvas (u, v) is the first image's (u + left, v + top).
        const double a = static_cast<double>(left), b = static_cast<double>(top);
        for (int k = 0; k < 2; k++) {
            const double *c = k == 0 ? firstX : firstY;
            double *out = k == 0 ? placed->x : placed->y;
            // Putting u + a and v + b into c0*u + c1*v + c2*u*v + c3 and collecting terms gives
            // these four values. With c = (2, 0, 0, 500000) and a = -300 the constant becomes
            // 499400, the map position of the canvas's left edge.
            out[0] = c[0] + c[2] * b;
            out[1] = c[1] + c[2] * a;
            out[2] = c[2];
            out[3] = c[0] * a + c[1] * b + c[2] * a * b + c[3];
        }
        placed->present = true;
    }
    // The target receives the mosaic only here, so a refusal or a cancellation before this point
    // leaves it untouched.
    MoveImageRecord(&canvas, &target);
    return 1;
}

} // namespace

// Builds the mosaic from the files in reading order. Returns 1 when complete, 0 on failure and
// kMosaicCancelled when the user stops it. The georeferenced way uses the grid's size just to
// limit the number of files; the other two use a canvas of columns x rows times the first image's
// size and leave unused places at 255.
int BuildMosaic(const std::vector<std::string> &files, int columns, int rows, CRasterImage &target, int mode,
                double overlapX, double overlapY, const MosaicGeoTransform &geo, MosaicGeoreference *placed)
{
    // Reset before any check, so a caller never sees a georeference from an earlier run after a
    // failure.
    if (placed)
        *placed = MosaicGeoreference();
    if (files.empty() || columns < 1 || rows < 1)
        return 0;
    const int64_t cells = static_cast<int64_t>(columns) * rows;
    if (static_cast<int64_t>(files.size()) > cells)
        return RefuseMosaic(FormatC("%zu images do not fit %d x %d places.", files.size(), columns, rows));
    CZelProgress progress;
    progress.SetRange(0, static_cast<int>(std::min<int64_t>(cells - 1, kMaxSide)));

    if (mode == kMosaicGeoreferenced && geo)
        return BuildGeoreferencedMosaic(files, static_cast<size_t>(std::min<int64_t>(int64_t(files.size()), cells)),
                                        target, geo, placed, progress);
    // Without a callback there is no way to read georeferences, and the tiles are laid out as a
    // plain grid.
    if (mode == kMosaicGeoreferenced)
        mode = kMosaicGrid;
    CRasterImage first;
    if (!LoadImageFile(files[0].c_str(), &first))
        return 0;

    const int64_t width = static_cast<int64_t>(columns) * first.width;
    const int64_t height = static_cast<int64_t>(rows) * first.height;
    CRasterImage canvas;
    if (!canvas.CopyFrom(first, FALSE, FALSE))
        return 0;
    // The products are 64-bit, and this test must come before the casts below, which would
    // otherwise cut them off.
    if (width > kMaxSide || height > kMaxSide) {
        Ui().Message("Out of memory.", MsgIcon::Error);
        return 0;
    }
    canvas.width = static_cast<int32_t>(width);
    canvas.height = static_cast<int32_t>(height);
    if (canvas.GetBlockBytes() < 0 || !canvas.Alloc()) {
        Ui().Message("Out of memory.", MsgIcon::Error);
        return 0;
    }
    // White in every byte, whatever the kind: the empty parts of the grid.
    std::memset(canvas.pixels, 255, static_cast<size_t>(canvas.GetBlockBytes()));
    CopyImageBlock(canvas, 0, 0, first.width, first.height, first);
    // From here on the tiles go straight into the target, so a later failure or cancellation
    // leaves the part finished so far in it.
    MoveImageRecord(&canvas, &target);

    OverlapCursor cursor;
    // The first tile is already in place. With several columns the cursor stands to its right;
    // with a single column that row is complete, so the cursor stands below it.
    cursor.x0 = columns > 1 ? first.width : 0;
    cursor.y0 = columns > 1 ? 0 : first.height;
    cursor.rowTop = cursor.y0;
    const int64_t count = std::min<int64_t>(static_cast<int64_t>(files.size()), cells);
    for (int64_t h = 1; h < count; h++) {
        progress.StepIt();
        if (progress.Cancelled())
            return kMosaicCancelled;
        // With 3 columns, file 4 counted from 0 goes to column 1 of row 1.
        const int column = static_cast<int>(h % columns);
        const int row = static_cast<int>(h / columns);
        CRasterImage tile;
        if (!LoadImageFile(files[static_cast<size_t>(h)].c_str(), &tile))
            return 0;
        const std::string &name = files[static_cast<size_t>(h)];
        if (tile.bitsPerSample != target.bitsPerSample || tile.kind != target.kind || tile.planes != target.planes)
            return RefuseMosaic(TileName(name) + " is not an image of the first one's type; the tiles must be of "
                                                 "one type.");
        switch (mode) {
        case kMosaicGrid:
            // A smaller tile is resampled up to its place, every pixel kept;
            // a larger one would lose rows or columns.
            if (tile.width > first.width || tile.height > first.height)
                return RefuseMosaic(FormatC("%s is %d x %d pixels, larger than the first image's %d x %d; the "
                                            "places of a grid mosaic are the first image's size.",
                                            TileName(name).c_str(), tile.width, tile.height, first.width,
                                            first.height));
            // The first image's record now serves as a buffer of the right size. Its pixels are
            // overwritten by each tile, which does no harm since they were copied to the canvas
            // before the loop, and its width and height still describe the grid's places.
            if (ResizeToMatch(first, tile))
                CopyImageBlock(target, column * first.width, row * first.height, first.width, first.height, first);
            break;
        case kMosaicOverlap:
            switch (PlaceByOverlap(target, tile, column, row, columns, overlapX, overlapY, cursor, progress)) {
            case kMosaicCancelled:
                return kMosaicCancelled;
            case 0:
                return RefuseMosaic(FormatC("%s reaches beyond the mosaic's %d x %d pixels.", TileName(name).c_str(),
                                            target.width, target.height));
            }
            break;
        case kMosaicGeoreferenced:
            break;
        }
    }
    return 1;
}
