/*
 * Makes canvases over a caller's pixel buffer through one replaceable maker function, and gives
 * null while none is set.
 */
#include "platform/DrawContext.h"

namespace {

PixelCanvasMaker g_pixelCanvasMaker = nullptr;

} // namespace

PixelCanvasMaker SetPixelCanvasMaker(PixelCanvasMaker maker)
{
    PixelCanvasMaker previous = g_pixelCanvasMaker;
    g_pixelCanvasMaker = maker;
    return previous;
}

std::unique_ptr<DrawContext> CreatePixelCanvas(BYTE *bits, int width, int height, int stride)
{
    // A row takes at least 3 bytes a pixel: width 10 needs a stride of 30 or more.
    if (!g_pixelCanvasMaker || !bits || width <= 0 || height <= 0 || stride < 3 * width)
        return nullptr;
    return g_pixelCanvasMaker(bits, width, height, stride);
}
