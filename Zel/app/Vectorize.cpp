// Automatic vectorization of the document's image: the document hands its
// image, thresholds, region-of-interest polygons, line list and current
// layer to the vectorizer's stages (vectorize/VectorizeStages.h).
#include <cstring>

#include "app/ZelDoc.h"

VectorizeResult CZelDoc::Vectorize(const VectorizeParams &params, VectorizeStats *stats, RECT *usedArea)
{
    VectorizeParams p = params;
    if (IsRectEmpty(&p.area))
        p.area = m_workspace;
    if (m_quiet)
        p.imageCopy = ImageCopy::None; // batch runs keep the binary image
    // The run's steps count nothing themselves: the change is counted above.
    auto image = m_raster.EditImage(DocEditCount::NotCounted);
    auto roi = m_vectors.EditROI(DocEditCount::NotCounted);
    auto lines = m_vectors.EditLines(DocEditCount::NotCounted);
    // The run stores the grey threshold it computed.
    CThresholdSettings thresholds = m_raster.Thresholds();
    VectorizeData data;
    data.image = &*image;
    data.thresholds = &thresholds;
    data.roi = &*roi;
    data.lines = &*lines;
    const CLayer *current = m_vectors.EditLayers(DocEditCount::NotCounted)->GetCurrentLayer();
    data.style.layer = m_vectors.Layers().GetCurrentLayerId();
    data.style.colour = m_vectors.Layers().GetLayerColor(data.style.layer);
    data.style.penStyle = current ? current->m_style : 0;
    data.quiet = m_quiet;
    const VectorizeResult result = RunVectorize(p, data, stats, usedArea);
    *m_raster.EditThresholds() = thresholds;
    // A run that keeps its binary image (a batch run, an area, a copy that
    // could not be made) leaves other pixels behind: an RGB image's display
    // palette follows them. A restored image gets the palette it had.
    m_raster.RebuildDisplayPalette();
    // The line list is replaced or extended: the tools on it drop their
    // picks. A restored image keeps the image editor's records good.
    NoteChange(data.imageRestored ? kDocLines : kDocLines | kDocImage);
    return result;
}

BOOL CZelDoc::VectorizeImage(RECT rect, BOOL useThreshold, BOOL boundary, BOOL useROI, BOOL cad)
{
    VectorizeParams p;
    p.mode = boundary ? TraceMode::Outline : TraceMode::CentreLine;
    p.source = cad ? ImageSource::CadDrawing : ImageSource::Map;
    p.useStoredThreshold = useThreshold != FALSE;
    p.useRoi = useROI != FALSE;
    p.training = rect;
    p.area = m_workspace;
    p.imageCopy = ImageCopy::RestoreAfter;
    return static_cast<BOOL>(Vectorize(p));
}
