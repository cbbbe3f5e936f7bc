// Image type conversions. The three that the image merge also runs on
// scratch records are members of CRasterImage (declared with the record in
// pixkit.h); the others change the document's image and are plain functions
// over the record, which the document calls and reports.
//
// Every conversion but PaletteToGreyInPlace builds its new pixel block before
// it frees the old one, so a failed allocation leaves the record exactly as
// it was. The long ones (RGB to grey or palette, bilevel to grey) build it
// in bands with progress (BuildInRowBands) and drop it when the person
// presses Esc: Stopped, the record again as it was.
#ifndef ZEL_RASTER_IMAGECONVERT_H
#define ZEL_RASTER_IMAGECONVERT_H

#include "raster/RasterImage.h"

// Results of the conversions that do not show their own messages.
enum class ConvertResult { Done, NotApplicable, OutOfMemory, Stopped };

// Luminance 0.299 R + 0.587 G + 0.114 B, truncated.
int Luminance(int r, int g, int b);

// CRasterImage::BilevelToGrey in bands with progress: 1 done, 0 as there,
// -1 stopped by Esc.
int BilevelToGreyInSteps(CRasterImage &image);

// A palette image (with its palette) becomes grey in place: each pixel takes
// the luminance of its palette entry; the palette is freed; kind 1.
ConvertResult PaletteToGreyInPlace(CRasterImage &image);
// An RGB image becomes grey (each channel's weight truncated separately, so
// white becomes 254); palette and inverse table are freed; kind 1.
ConvertResult RGBToGreyImage(CRasterImage &image);
// A 16-bit grey image (a scanner's deep scan) to 8 bits a sample, each
// level scaled from 0..65535 to 0..255 and rounded; the kind is kept.
ConvertResult Grey16ToGrey8Image(CRasterImage &image);
bool IsGrey16(const CRasterImage &image);
// An RGB image's (kind 2) display palette and inverse colour table built
// afresh from its pixels, as opening the image builds them (Frequency24to8).
// Whatever palette and table it carried go first: a failure (out of memory)
// leaves it with none, never with those of other pixels. Other images are
// left as they are. 1 done or nothing to do, 0 when memory failed.
int BuildDisplayPalette(CRasterImage &image);
// An RGB image becomes indexed through its inverse colour table, which
// Frequency24to8 builds first (with the palette) when there is none; the
// inverse table is freed afterwards and the palette stays; kind 3.
ConvertResult RGBToPaletteImage(CRasterImage &image);
// A palette or classified image becomes bilevel (kind 1): pixels equal to the
// value at the rectangle's centre become clear bits (black), all others set
// bits; the palette is freed. NotApplicable for other images or an empty
// rectangle.
ConvertResult ClassToBilevelImage(CRasterImage &image, const RECT &rect);

#endif
