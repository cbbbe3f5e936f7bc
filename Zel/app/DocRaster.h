// CDocRaster: the operations on the document's image and the threshold
// state that turns it into foreground: type conversions, filters, geometric
// operations, combining, pixel values and RGB reads (Zel/app/DocImage*.cpp,
// DocROI.cpp). It owns the image; the document reads and edits it through
// Image() and EditImage(). Every operation here that changes it marks the image
// modified and counts the document's change, and leaves the image as it
// was when it fails.
#ifndef ZEL_APP_DOCRASTER_H
#define ZEL_APP_DOCRASTER_H

#include <string>

#include "app/DocEdit.h"
#include "app/ImageOperation.h"
#include "raster/RasterImage.h"
#include "raster/Threshold.h"

class CZelDoc;

class CDocRaster : private CDocPart {
public:
    explicit CDocRaster(CZelDoc &doc) : CDocPart(doc) {}

    // --- The image ---
    // The image; an RGB image's display palette is settled first.
    const CRasterImage &Image() const
    {
        SettleDisplayPalette();
        return m_image;
    }
    bool HasImage() const { return m_image.pixels != nullptr; }
    // An edit of the image (app/DocEdit.h): counted, it leaves an RGB
    // image's display palette to be built when the image is next read.
    CDocEdit<CRasterImage> EditImage(DocEditKind how = {}) { return CDocEdit<CRasterImage>(m_doc, m_image, how); }

    // --- Thresholds ---
    // The threshold state (grey threshold, selected classes, RGB ranges,
    // colour features). The dialogs and the script change it through its
    // edit scope, which counts nothing: no tool points into it.
    const CThresholdSettings &Thresholds() const { return m_thresholds; }
    CDocEdit<CThresholdSettings> EditThresholds()
    {
        return CDocEdit<CThresholdSettings>(m_doc, m_thresholds, DocEditCount::NotCounted);
    }
    // The stored grey threshold, or the image's own when none is stored.
    int GetGreyThresholds(int &low, int &high);

    // --- The image operations (app/ImageOperation.h) ---
    // A pixel operation runs over the image, which is then noted changed
    // once (its display palette built again, marked modified, the change
    // counted) when the operation changed it. A geometry operation goes
    // through the document's ChangeImageGeometry, which moves everything
    // on the sheet with the pixels. Either leaves the image as it was when
    // it fails. The operation's result, as its type says.
    int Apply(const CImagePixelOp &op);
    int Apply(const CImageGeometryOp &op);

    // --- The display palette of an RGB image ---
    // The palette of an RGB image's most frequent colours (with its inverse
    // table) belongs to its pixels. An operation that changed them builds it
    // again at once; an edit scope over the image only notes that it may be
    // out of date, and the image's readers build it when they first look
    // (Settle), so that a loop of one-pixel edits costs no pass over the
    // image per pixel.
    void RebuildDisplayPalette();
    void DisplayPaletteOutOfDate() { m_paletteOutOfDate = true; }

private:
    void SettleDisplayPalette() const;
    CRasterImage m_image;
    CThresholdSettings m_thresholds;
    // The palette is a cache of the pixels: reading the image may build it.
    mutable bool m_paletteOutOfDate = false;
};

#endif
