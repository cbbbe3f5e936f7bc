// Automatic vectorization of the document's image: the document hands its
// image, thresholds, region-of-interest polygons, line list and current
// layer to the vectorizer's stages (vectorize/VectorizeStages.h).
#include <cstring>

#include "app/ZelDoc.h"
#include "vectorize/LineWidth.h"
#include "vectorize/SkeletonTrace.h"

void CZelDoc::BuildSelectedClassTable(BYTE table[256]) const
{
    ::BuildSelectedClassTable(m_raster.m_thresholds.selectedClasses, table);
}

BOOL CZelDoc::TraceSkeleton8(CChainList *list, int left, int top, int width, int height)
{
    return ::TraceSkeleton8(m_raster.m_image, list, left, top, width, height);
}

BOOL CZelDoc::TraceSkeleton1(CChainList *list, int left, int top, int width, int height)
{
    return ::TraceSkeleton1(m_raster.m_image, list, left, top, width, height);
}

BOOL CZelDoc::MeasureLineWidths(CChainList *list, int maxRun)
{
    return ::MeasureLineWidths(m_raster.m_image, list, maxRun);
}

VectorizeResult CZelDoc::Vectorize(const VectorizeParams &params, VectorizeStats *stats, RECT *usedArea)
{
    NoteChange(); // the line list is replaced or extended: tools drop their picks
    VectorizeParams p = params;
    if (IsRectEmpty(&p.area))
        p.area = m_workspace;
    if (m_quiet)
        p.imageCopy = ImageCopy::None; // batch runs keep the binary image
    VectorizeData data;
    data.image = &m_raster.m_image;
    data.thresholds = &m_raster.m_thresholds;
    data.roi = &m_vectors.m_roi;
    data.lines = &m_vectors.m_lines;
    const CLayer *current = m_vectors.m_layers.GetCurrentLayer();
    data.style.layer = m_vectors.m_layers.GetCurrentLayerId();
    data.style.colour = m_vectors.m_layers.GetLayerColor(data.style.layer);
    data.style.penStyle = current ? current->m_style : 0;
    data.quiet = m_quiet;
    const VectorizeResult result = RunVectorize(p, data, stats, usedArea);
    // A run that keeps its binary image (a batch run, an area, a copy that
    // could not be made) leaves other pixels behind: an RGB image's display
    // palette follows them. A restored image gets the palette it had.
    m_raster.RebuildDisplayPalette();
    if (result == VectorizeResult::Done)
        SetVectorModified(TRUE);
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

BOOL CZelDoc::VectorizeArea(RECT rect, BOOL useThreshold, BOOL boundary, RECT *area, BOOL useROI)
{
    if (IsRectEmpty(area))
        *area = m_workspace;
    VectorizeParams p;
    p.mode = boundary ? TraceMode::Outline : TraceMode::CentreLine;
    p.useStoredThreshold = useThreshold != FALSE;
    p.useRoi = useROI != FALSE;
    p.training = rect;
    p.area = *area;
    p.imageCopy = ImageCopy::RestoreOnCancel;
    return static_cast<BOOL>(Vectorize(p, nullptr, area));
}
