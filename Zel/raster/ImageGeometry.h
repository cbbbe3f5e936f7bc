// The main program's own geometric image operations: the size a rotation
// gives, the resampling of an image by an integer factor, and transposing
// and rotating in steps with progress (over Pixkit's own row work).
// Cropping and mirroring themselves are Pixkit's.
#ifndef ZEL_RASTER_IMAGEGEOMETRY_H
#define ZEL_RASTER_IMAGEGEOMETRY_H

#include <cstdint>

#include "geometry/PositionMap.h"
#include "raster/RasterImage.h"

// The size of the bounding box of a width x height image rotated by angle
// degrees about its centre, computed in single precision as the rotate
// dialog shows it: integer part of (w |cos| + h |sin|) + 1 by integer part
// of (w |sin| + h |cos|) + 1. 1; 0 (outputs 0) for a non-finite angle, a
// negative size or a result no int holds.
int GetRotatedSize(float angle, int width, int height, int *newWidth, int *newHeight);

// The size ZoomImageByFactor gives, in 64 bits: width / factor by height /
// factor when shrinking, width x factor by height x factor when enlarging.
// False for a factor below 1 and for negative sizes.
bool ZoomedSize(int64_t width, int64_t height, bool shrink, int64_t factor, int64_t *newWidth, int64_t *newHeight);

// Bytes of one row of a plane: (width + 7) / 8 for 1 bit a sample, else width.
int64_t PixelRowBytes(int64_t width, int bits);
// A new cleared pixel block for an image of the size (1 plane for 1 bit a
// sample), locked, for operations that build the new pixels before they
// free the old ones; null with "Not enough memory for this operation." when
// a side passes the 32-bit range, the block is larger than an image may be
// or it cannot be had.
BYTE *NewPixelBlock(int64_t width, int64_t height, int bits, int planes, HGLOBAL *handle);

// Shrinks (keeping the top-left pixel of every factor x factor block) or
// enlarges (repeating every pixel factor times along its row and every row
// factor times) a 1-bit or 8-bit image into a new pixel block, with progress
// (BuildInRowBands); resolution and georeferencing fields stay. 1 done; -1,
// the image unchanged, when the person pressed Esc; 0, the image unchanged,
// for other depths, a factor of 0 or less, a result of width or height 0, and with
// "Not enough memory for this operation." when the new block is larger
// than an image may be or cannot be had.
int ZoomImageByFactor(CRasterImage *image, int shrink, int factor);

// Pixkit's TransposeImage and RotateImage (same results, same refusals,
// but for the corners a rotation adds, which take the paper's value,
// PaperValue, where Pixkit fills a palette image with its last index),
// built a band of rows at a time with progress in the status bar: 1 done;
// -1 when the person pressed Esc and 0 when refused or out of memory, the
// image as it was in both.
int TransposeImageInSteps(CRasterImage *image);
int RotateImageInSteps(CRasterImage *image, float angle);

// Whether a rotation by angle degrees leaves the image as it is (a whole
// number of full turns): the document then changes nothing at all.
bool IsWholeTurn(float angle);
// The number of quarter turns (1 to 3, counter-clockwise on the screen) a
// rotation by angle degrees is, or 0 when it is no quarter turn (a whole
// turn included).
int QuarterTurnsOf(float angle);

// A quarter turn of the whole image, exact: a width x height image becomes
// height x width (1 and 3 quarters) or stays width x height (2), every new
// pixel one old pixel, nothing added; four turns give the image back byte
// for byte. Built in bands of rows with progress: 1 done; -1 when the
// person pressed Esc and 0 for quarters other than 1 to 3, other depths
// (1, 8 and 16 bits are turned) or no memory, the image as it was.
int TurnImageQuarters(CRasterImage *image, int quarters);

// The sample value of blank paper in the image: what the corners a
// rotation adds are filled with. White for grey and RGB images by their
// kind; for a palette image (1 or 8 bits) the index of the lightest
// colour of its palette, whatever the index.
int PaperValue(const CRasterImage &image);

// Where a geometric operation puts a position of the old image, in the
// continuous positions lines, points and control points have (pixel x
// spans x to x + 1, its centre at x + 0.5):
//   new x = a x + b y + c,   new y = d x + e y + f.
// Each operation's map is the one its pixels follow: the centre of a new
// pixel is the image of the place in the old image its value was taken
// from, so a georeference carried through the map puts every pixel where it
// was on the ground. Double precision throughout.
struct CImagePositionMap : CPositionMap {
    double a = 1.0, b = 0.0, c = 0.0;
    double d = 0.0, e = 1.0, f = 0.0;

    void Apply(double x, double y, double *nx, double *ny) const
    {
        *nx = a * x + b * y + c;
        *ny = d * x + e * y + f;
    }
    bool Map(double x, double y, double *nx, double *ny) const override
    {
        Apply(x, y, nx, ny);
        return true;
    }
    const CImagePositionMap *Affine() const override { return this; }
    // The map back from new positions to old ones; false when the map
    // cannot be inverted (it then stays as it was).
    bool Invert(CImagePositionMap *inverse) const;

    // A crop whose rectangle starts at (left, top): positions move by minus that.
    static CImagePositionMap Crop(int64_t left, int64_t top);
    // MirrorInPlace over the whole width x height image: mode 1 mirrors the
    // rows (y to height - y), any other mode the columns (x to width - x).
    static CImagePositionMap Mirror(int mode, int width, int height);
    // TransposeImage: x and y exchanged.
    static CImagePositionMap Transpose();
    // RotateImage by angle degrees of a width x height image into its
    // newWidth x newHeight box (the size the rotation gave). The pixels turn
    // about the index of half of each size: exactly, for quarter turns, so
    // the centres land on centres; for other angles a new pixel takes the
    // old pixel under the turned index, so its centre is the image of that
    // index as a position.
    static CImagePositionMap Rotation(float angle, int width, int height, int newWidth, int newHeight);
    // TurnImageQuarters of a width x height image: 1 quarter takes (x, y)
    // to (y, width - x), 2 to (width - x, height - y), 3 to (height - y, x).
    static CImagePositionMap QuarterTurn(int quarters, int width, int height);
    // ZoomImageByFactor: enlarging, old pixel x becomes new pixels x f to
    // x f + f - 1 (positions times f); shrinking, new pixel x is old pixel
    // x f (centre to centre).
    static CImagePositionMap Zoom(int shrink, int factor);
};

#endif
