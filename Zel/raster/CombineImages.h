// Building one image out of others: a second image pasted or fused into an
// image (the merge), the colour fusion of up to three single-plane images,
// and the mosaic of a grid of image files placed side by side, by matching
// their overlaps or by their georeferencing.
//
// Rectangles are (left, top, right, bottom) with right and bottom outside,
// except where a comment says inclusive. Every size a combination makes is
// computed in 64 bits and refused when the record could not hold it.
#ifndef ZEL_RASTER_COMBINEIMAGES_H
#define ZEL_RASTER_COMBINEIMAGES_H

#include <functional>
#include <string>
#include <vector>

#include "raster/RasterImage.h"

class CZelProgress;

// Grows the image so that it covers the rectangle too (normalised in place
// first); the new area is white by kind (255 in every byte, 0 for kind 0).
// 1- and 8-bit images only. 1 done (also when nothing had to grow); 0 for
// another depth, a canvas the record cannot hold, or no memory ("SizeImage
// error: out of memory."), the image unchanged.
int ExtendCanvas(CRasterImage &image, RECT &rect);

// Copies the source's top-left w x h pixels to (x, y) of the target,
// clipped to both images. Both must have the same depth (1, 8 or 16 bits)
// and the same planes: a source with other planes is refused rather than
// read past its block. 1 done, 0 refused.
int CopyImageBlock(CRasterImage &target, int x, int y, int w, int h, const CRasterImage &source);

// Bilevel source into a bilevel target at (x, y): black wins. The source's
// bits are read by its own kind, so black stays black whichever convention
// each image uses. 1 done, 0 when either is not bilevel.
int MergeBilevel(CRasterImage &target, const CRasterImage &source, int x, int y);
// Each target sample of the overlap becomes (target + source) / 2. Grey
// needs two single-plane 8-bit images, RGB two 3-plane 8-bit images.
int FuseGrey(CRasterImage &target, const CRasterImage &source, int x, int y);
int FuseRGB(CRasterImage &target, const CRasterImage &source, int x, int y);

// Puts the source into the target at the rectangle, pasting (paste != 0)
// or fusing. The canvas grows to cover the rectangle. Images of the same
// depth, planes and kind are pasted directly; otherwise both are brought to
// a common type as for fusion (bilevel to grey, palette to RGB, grey to RGB
// beside an RGB image; a grey source of the other polarity is inverted).
// Either record may have been converted when a later step fails. 1 done
// (also when the two cannot be brought together, e.g. a classified image:
// nothing changes then), 0 failed.
int MergeImages(CRasterImage &target, CRasterImage &source, RECT rect, int paste);

// The RGB image of up to three single-plane 8-bit images, each resampled to
// the size of the first one given (red, then green, then blue); a missing
// channel is 0. The target must hold no pixels. Messages of its own; 1 or 0.
int FuseColorPlanes(CRasterImage &target, const char *redPath, const char *greenPath, const char *bluePath);

// Colours a grey image from three planes: each sample is taken at the
// scaled position of each source; the pixel keeps its luminance (clamped at
// 255). The pixel block is replaced (planes 3, kind 2). 1 done; 0 when the
// image is not 8-bit grey, a source is not 8 bits or memory fails.
int ColorizeGrey(CRasterImage &image, const CRasterImage &red, int redPlane, const CRasterImage &green,
                 int greenPlane, const CRasterImage &blue, int bluePlane);

// --- Mosaic ---

enum MosaicMode { kMosaicGrid = 0, kMosaicOverlap = 1, kMosaicGeoreferenced = 2 };

// The bilinear transform of an image from its file's georeferencing (pixel
// to map, or map to pixel with inverse): x' = c0 x + c1 y + c2 x y + c3.
using MosaicGeoTransform =
    std::function<BOOL(const char *path, const CRasterImage &image, double xCoef[4], double yCoef[4], BOOL inverse)>;

// The georeference of a mosaic placed by its tiles' (mode 2): the bilinear
// transform from its pixels to map coordinates, as MosaicGeoTransform's.
struct MosaicGeoreference {
    bool present = false;
    double x[4] = {0, 0, 0, 0}, y[4] = {0, 0, 0, 0};
};

// Results of BuildMosaic beside 1 and 0.
constexpr int kMosaicCancelled = -1;

// Joins the image files, in rows of `columns` images, into the target: a
// canvas of columns x rows first-image sizes (white), the first image at the
// top left. Mode 0 resamples each tile to the first image's size and puts it
// in its grid cell; mode 1 matches each tile's overlap (fractions overlapX,
// overlapY of its size) with what is placed; mode 2 places the tiles by
// their georeferencing (geo; without it, mode 0): each tile, the first one
// too, at its own place whatever the files' order, on a canvas that spans
// them all (white between them; where bi-level tiles overlap, black wins),
// whose georeference goes to *placed. A mosaic that would leave out pixels
// of a tile is refused with the reason (the first failing tile named): more
// images than places, a tile of another depth or kind, a grid tile larger
// than the first image, a tile placed beyond the canvas, and in mode 2 a
// tile without georeference, one whose pixels differ in size or direction
// from the first image's, or one so far off that the canvas would be
// mostly empty. 1 done, 0 failed (messages of its own), kMosaicCancelled
// when the person stopped.
int BuildMosaic(const std::vector<std::string> &files, int columns, int rows, CRasterImage &target, int mode,
                double overlapX, double overlapY, const MosaicGeoTransform &geo = MosaicGeoTransform(),
                MosaicGeoreference *placed = nullptr);

// Finds where the tile's template (inclusive rectangle of the tile) fits
// the mosaic best with its top-left corner inside the search rectangle
// (inclusive); for 1-bit images only mosaic pixels inside the overlap
// rectangle (inclusive) count, for 8 and 16 bits only those that are not 0.
// A score needs at least an eighth of the template's pixels. 1 found (x, y),
// 0 none, kMosaicCancelled when the person stopped the search. It shows
// progress over the search rows, or asks the running bar of the caller
// (the mosaic's) whether to stop.
int MatchOverlap(const CRasterImage &mosaic, RECT search, RECT overlap, const CRasterImage &tile, RECT templ, int *x,
                 int *y, CZelProgress *running = nullptr);

// Softens the seams of a tile placed at (x, y) with size w x h: its top row
// and left column become the average of their neighbours across the seam.
// 8- and 16-bit mosaics only.
void BlendSeams(CRasterImage &mosaic, int x, int y, int w, int h);

// The source resampled to the target's size into the target's own block
// (nearest sample). 1 done; 0 when the depths or planes differ or either
// has no pixels.
int ResizeToMatch(CRasterImage &target, const CRasterImage &source);

#endif
