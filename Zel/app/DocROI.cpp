// The document's pixel-value mapping and its regions of interest: closed
// lines in the ROI list that limit vectorizing and by which the image can
// be blanked outside.
#include <memory>
#include <new>

#include "app/ZelDoc.h"
#include "vectorize/EdgeTable.h"
#include "vectorize/PolyChainList.h"

namespace {

constexpr int kROIWidthFromPolygon = 3;
constexpr int kROIWidthFromRect = 2;
constexpr const char *kROIOutsideImageMessage = "The regions of interest lie outside the image; the image is unchanged.";

} // namespace

int CImageOp::MapPixelValues::Change(CPixelWork &work) const
{
    CRasterImage &image = work.image;
    if (!image.IsGrey() && !image.IsPalette() && !image.IsClassified())
        return 0;
    const int lo = low & 0xFF, hi = high & 0xFF, to = fill & 0xFF;
    if (lo > hi) {
        work.after = CPixelWork::After::Unchanged;
        return 1;
    }
    // Only the first plane: these images have one.
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x < image.width; x++) {
            const int v = image.GetPixel8(x, y);
            if (v >= lo && v <= hi)
                image.SetPixel8(x, y, to);
        }
    return 1;
}

int CZelDoc::ROIFromPolygons()
{
    ChainView layerLines;
    m_vectors.EditLines(DocEditCount::NotCounted)->GetLayerChains(m_vectors.Layers().GetCurrentLayerId(), layerLines);
    auto rois = m_vectors.EditROI(DocEditCount::NotCounted);
    int copied = 0;
    for (const CChain *line : layerLines) {
        if (!line->IsClosed(0))
            continue;
        std::unique_ptr<CChain> roi(new (std::nothrow) CChain());
        if (!roi || !roi->CopyFrom(*line))
            break;
        roi->m_width = kROIWidthFromPolygon;
        roi->m_color = kROIColour;
        rois->AddTail(std::move(roi));
        copied++;
    }
    if (copied) {
        NoteChange();
    }
    return copied;
}

void CZelDoc::AddROIRect(const RECT &rect)
{
    std::unique_ptr<CChain> roi(new (std::nothrow) CChain(kROIWidthFromRect, 0.0f, kROIColour));
    if (!roi)
        return;
    roi->MakeRectangle(rect);
    auto rois = m_vectors.EditROI(DocEditCount::NotCounted);
    rois->AddTail(std::move(roi));
    NoteChange();
}

int CImageOp::CropImageByROI::Change(CPixelWork &work) const
{
    CRasterImage &image = work.image;
    CZelDoc &doc = work.doc;
    if (doc.Vectors().ROI().IsEmpty()) {
        work.after = CPixelWork::After::Unchanged;
        return 1;
    }
    if (!image.pixels || image.width <= 0 || image.height <= 0)
        return 0;
    // Only the parts of the polygons inside the image count; a table that
    // could not be built would blank the whole image, so it stops here.
    // A region that covers none of the image would blank all of it: the
    // image and the regions are left as they are and the user is told.
    CChain frame;
    frame.MakeRectangle(RECT{0, 0, image.width - 1, image.height - 1});
    CChainList inside;
    if (!inside.CopyFrom(doc.Vectors().ROI()) || !ClipToPolygon(inside, frame))
        return 0;
    if (inside.IsEmpty()) {
        doc.Report(kROIOutsideImageMessage);
        return 0;
    }
    CEdgeTable table;
    if (!table.Init(image.height))
        return 0;
    table.AddChains(&inside);
    if (!table.FillOutsidePolygons(&image))
        return 0;
    doc.Vectors().EditROI(DocEditCount::NotCounted)->DeleteAll();
    return 1;
}
