#include "view/ImageUndo.h"

#include <algorithm>

namespace {

bool Inside(const CRasterImage &image, int x, int y)
{
    return x >= 0 && y >= 0 && x < image.width && y < image.height;
}

} // namespace

void RestoreSpans(CRasterImage &image, int oldValue, const std::vector<CSpan> &spans)
{
    const bool bilevel = image.IsBilevel();
    if (!bilevel && !(image.pixels && image.bitsPerSample == 8 && image.planes == 1))
        return;
    for (const CSpan &s : spans) {
        if (s.row < 0 || s.row >= image.height)
            continue;
        const int first = std::max(s.first, 0);
        const int last = std::min(s.last, image.width - 1);
        for (int x = first; x <= last; x++) {
            if (bilevel)
                image.SetPixel1(x, s.row, oldValue);
            else
                image.SetPixel8(x, s.row, oldValue);
        }
    }
}

void RestorePixels(CRasterImage &image, const std::vector<CPixelItem> &pixels)
{
    if (!image.pixels)
        return;
    const bool bilevel = image.IsBilevel();
    const bool rgb = image.IsRGB();
    const bool single8 = image.bitsPerSample == 8 && image.planes == 1;
    if (!bilevel && !rgb && !single8)
        return;
    // Newest first: a pixel saved twice ends with the value it had first.
    for (auto it = pixels.rbegin(); it != pixels.rend(); ++it) {
        const CPixelItem &p = *it;
        if (!Inside(image, p.x, p.y))
            continue;
        if (bilevel) {
            image.SetPixel1(p.x, p.y, p.value);
        } else if (rgb) {
            image.SetPlanePixel8(p.x, p.y, 0, p.red);
            image.SetPlanePixel8(p.x, p.y, 1, p.green);
            image.SetPlanePixel8(p.x, p.y, 2, p.blue);
        } else {
            image.SetPixel8(p.x, p.y, p.value);
        }
    }
}

BOOL CImageUndo::Apply(CRasterImage &image)
{
    if (!spans.empty())
        RestoreSpans(image, oldValue, spans);
    else if (!pixels.empty())
        RestorePixels(image, pixels);
    return TRUE;
}
