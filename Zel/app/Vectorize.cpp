// Automatic vectorization of the document's image: the document hands its
// image, thresholds, region-of-interest polygons, line list and current
// layer to the vectorizer's stages (vectorize/VectorizeStages.h).
#include <algorithm>
#include <cstring>
#include <string_view>

#include "app/ZelDoc.h"

#include "platform/FilePath.h"
#include "platform/UiServices.h"

namespace {

// What tells the mask a batch Vectorize left from an image changed since.
size_t ImagePrint(const CRasterImage &image)
{
    const int64_t bytes = image.pixels ? image.GetBlockBytes() : 0;
    const std::string_view block(reinterpret_cast<const char *>(image.pixels),
                                 static_cast<size_t>(std::max<int64_t>(bytes, 0)));
    const size_t pixels = std::hash<std::string_view>()(block);
    return pixels ^ std::hash<std::string>()(FormatC("%d %d %d %d %d", image.width, image.height, image.planes,
                                                     image.bitsPerSample, image.kind));
}

} // namespace

VectorizeResult CZelDoc::Vectorize(const VectorizeParams &params, VectorizeStats *stats, RECT *usedArea)
{
    VectorizeParams p = params;
    if (IsRectEmpty(&p.area))
        p.area = m_workspace;
    // Batch runs keep the binary image for the commands after, and the scan
    // aside for an image save; a mask vectorized again has it aside already.
    const bool onMask = m_imageIsMask && ImagePrint(m_raster.Image()) == m_maskPrint;
    if (m_quiet)
        p.imageCopy = onMask ? ImageCopy::None : ImageCopy::KeepAside;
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
    if (p.imageCopy == ImageCopy::KeepAside && !data.imageRestored) {
        std::shared_ptr<CPlaneCopy> kept = data.keptPlane;
        m_scanUnderMask = nullptr;
        if (kept && kept->Saved())
            m_scanUnderMask = [kept](CRasterImage &image) { return kept->Restore(image); };
        m_imageIsMask = true;
    }
    if (m_imageIsMask && (onMask || p.imageCopy == ImageCopy::KeepAside))
        m_maskPrint = ImagePrint(*image);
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

const CRasterImage *CZelDoc::ImageToSave(CRasterImage &scratch) const
{
    const CRasterImage &image = m_raster.Image();
    if (!m_imageIsMask)
        return &image;
    const bool changed = ImagePrint(image) != m_maskPrint;
    if (!changed && m_scanUnderMask && scratch.CopyFrom(image, TRUE, TRUE) && m_scanUnderMask(scratch))
        return &scratch;
    const std::string name = CFilePath(m_settings.imagePath).GetFileName();
    Report("The image " + name + " is not saved: Vectorize left it as the black-and-white mask it traced" +
               (changed ? ", changed since by other commands, and the scan is not in it any more."
                        : ", and the scan under it could not be kept.") +
               " Save the image before Vectorize (SaveImage before Vectorize in a script).",
           MsgIcon::Error);
    return nullptr;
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
