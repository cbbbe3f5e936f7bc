// File > Save Vector As Image: the document's lines, points and notes drawn
// into a 24-bit bitmap, over the image or over white, and written as a BMP
// file.
#include "app/ZelDoc.h"

#include <cstring>
#include <memory>

#include "draw/Scalable.h"
#include "platform/DrawContext.h"
#include "raster/DisplayBitmap.h"

namespace {

// The output size for a picture of w x h: doubled until both sides reach
// 256, then halved while either exceeds 8191 (the halving is not followed
// by another doubling); the width then cut down to a multiple of 4.
SIZE VectorImageSize(int64_t w, int64_t h)
{
    while (w < 256 || h < 256) {
        w *= 2;
        h *= 2;
    }
    while (w > 8191 || h > 8191) {
        w /= 2;
        h /= 2;
    }
    return SIZE{static_cast<LONG>(w / 4 * 4), static_cast<LONG>(h)};
}

} // namespace

int CZelDoc::SaveVectorAsImage(const char *path, int withImage)
{
    if (!path || std::strlen(path) < 2)
        return 0;
    const int64_t spanX = static_cast<int64_t>(m_workspace.right) - m_workspace.left;
    const int64_t spanY = static_cast<int64_t>(m_workspace.bottom) - m_workspace.top;
    const bool hasImage = m_raster.HasImage();
    const int64_t w = hasImage ? m_raster.Image().width : spanX;
    const int64_t h = hasImage ? m_raster.Image().height : spanY;
    if (w <= 0 || h <= 0 || spanX <= 0 || spanY <= 0)
        return 0;
    const SIZE size = VectorImageSize(w, h);

    CDibSection dib;
    if (size.cx <= 0 || size.cy <= 0 || !dib.Create(size.cx, size.cy))
        return 0;
    // The background: the image one pixel to one pixel at the top left (not
    // scaled to the output), or white.
    dib.Fill(255, 255, 255);
    if (withImage && hasImage) {
        CImagePalette palette;
        // The bitmap is made from the pixels; it changes none of them.
        const std::unique_ptr<CDeviceBitmap> bitmap = CreateImageBitmap(*m_raster.EditImage(DocEditCount::NotCounted));
        if (!bitmap || !CreateImagePalette(m_raster.Image(), &palette))
            return 0;
        dib.CopyFrom(*bitmap, palette.entries);
    }
    std::unique_ptr<DrawContext> dc = CreatePixelCanvas(dib.Bits(), dib.Width(), dib.Height(), dib.Stride());
    if (!dc)
        return 0;

    const float sx = static_cast<float>(size.cx) / static_cast<float>(spanX);
    const float sy = static_cast<float>(size.cy) / static_cast<float>(spanY);
    const int left = m_workspace.left, top = m_workspace.top;
    for (const CChain *chain : m_vectors.Lines())
        chain->DrawScaled(*dc, sx, sy, left, top);
    m_vectors.Points().DrawScaled(*dc, sx, sy, left, top);
    m_vectors.Notes().DrawScaled(*dc, sx, sy, left, top);
    dc.reset(); // the drawing is finished before the pixels are written

    return dib.WriteBmp(path) ? 1 : 0;
}
