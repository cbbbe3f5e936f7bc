// Automatic vectorization of the document's image: binarise, optionally mask
// by the region-of-interest polygons, then either trace region outlines or
// thin the foreground and trace its centre lines; the new lines go to the
// current layer of the document's line list.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "app/ZelDoc.h"
#include "pixkit.h"
#include "raster/Thinning.h"
#include "vectorize/EdgeTable.h"
#include "vectorize/EdgeTrace.h"
#include "vectorize/PolyChainList.h"
#include "vectorize/LineWidth.h"
#include "vectorize/SkeletonTrace.h"

namespace {

// The first plane kept aside in an anonymous temporary file (removed when
// closed): never a file beside the image, never an existing file.
class PlaneScratch {
public:
    explicit PlaneScratch(const CRasterImage &image)
    {
        m_fp = std::tmpfile();
        if (m_fp && !image.WritePixels(m_fp)) {
            std::fclose(m_fp);
            m_fp = nullptr;
        }
    }
    ~PlaneScratch()
    {
        if (m_fp)
            std::fclose(m_fp);
    }
    PlaneScratch(const PlaneScratch &) = delete;
    PlaneScratch &operator=(const PlaneScratch &) = delete;

    bool Saved() const { return m_fp != nullptr; }
    bool Restore(CRasterImage &image) { return m_fp && image.ReadPixels(m_fp); }

private:
    FILE *m_fp = nullptr;
};

} // namespace

void CZelDoc::BuildSelectedClassTable(BYTE table[256]) const
{
    std::memset(table, 0, 256);
    for (int v : m_thresholds.selectedClasses)
        if (v >= 0 && v <= 255)
            table[v] = 1;
}

BOOL CZelDoc::TraceSkeleton8(CChainList *list, int left, int top, int width, int height)
{
    return ::TraceSkeleton8(m_image, list, left, top, width, height);
}

BOOL CZelDoc::TraceSkeleton1(CChainList *list, int left, int top, int width, int height)
{
    return ::TraceSkeleton1(m_image, list, left, top, width, height);
}

BOOL CZelDoc::MeasureLineWidths(CChainList *list, int maxRun)
{
    return ::MeasureLineWidths(m_image, list, maxRun);
}

BOOL CZelDoc::VectorizeImage(RECT rect, BOOL useThreshold, BOOL boundary, BOOL useROI, BOOL cad)
{
    NoteChange();
    std::unique_ptr<PlaneScratch> copy;
    if (!m_quiet) {
        copy = std::make_unique<PlaneScratch>(m_image);
        if (!copy->Saved()) {
            Report("Please reload your image file after vectorization.", MsgIcon::None);
            copy.reset();
        }
    }
    RECT area = m_workspace;
    const BOOL result = VectorizeArea(rect, useThreshold, boundary, &area, useROI);
    if (cad && result)
        m_lines.GeneralizeAll(1.0f, RECT{0, 0, 0, 0});
    if (copy)
        copy->Restore(m_image);
    return result;
}

BOOL CZelDoc::VectorizeArea(RECT rect, BOOL useThreshold, BOOL boundary, RECT *area, BOOL useROI)
{
    if (IsRectEmpty(area))
        *area = m_workspace;
    if (!m_image.pixels)
        return FALSE;

    // The vectorized area lies inside the image.
    area->left = std::max<LONG>(area->left, 0);
    area->top = std::max<LONG>(area->top, 0);
    area->right = std::min<LONG>(area->right, m_image.width - 1);
    area->bottom = std::min<LONG>(area->bottom, m_image.height - 1);
    if (area->right < area->left || area->bottom < area->top)
        return FALSE;
    const int areaW = area->right - area->left + 1;
    const int areaH = area->bottom - area->top + 1;

    // Threshold of a grey image: the stored one, or the optimal threshold of
    // the area's histogram on the dark side, kept in the document.
    int32_t packed = 0;
    if (IsGreyImage()) {
        if (useThreshold && m_thresholds.greyHigh != 0) {
            packed = PackRange(m_thresholds.greyLow, m_thresholds.greyHigh);
        } else {
            int histogram[256] = {0};
            CImageArea a;
            a.Set(area->left, area->top, areaW, areaH, 0);
            GenHistogram(&m_image, &a, histogram);
            const int t = GetOptimalThresh(histogram, 256);
            DarkSideRange(m_image.kind, t, &m_thresholds.greyLow, &m_thresholds.greyHigh);
            m_thresholds.ranges.redLow = m_thresholds.greyLow;
            m_thresholds.ranges.redHigh = m_thresholds.greyHigh;
            packed = PackRange(m_thresholds.greyLow, m_thresholds.greyHigh);
        }
    }

    // The ROI polygons are cut at the image frame on every call and keep that form.
    {
        CChain frame;
        frame.MakeRectangle(RECT{0, 0, m_image.width - 1, m_image.height - 1});
        ::ClipToPolygon(m_roi, frame);
    }
    // Scan lines are image rows: the table covers every row of the area.
    CEdgeTable roiTable;
    roiTable.Init(area->bottom + 1);
    if (useROI && !m_roi.IsEmpty())
        roiTable.AddChains(&m_roi);
    else
        useROI = FALSE;

    BYTE table[256];
    tagRGBFEATURE feature{};
    bool measuredFeature = false;
    bool classBorders = false;
    const CColorFeatureArray &features = m_thresholds.colourFeatures;
    if (m_image.bitsPerSample == 8 && m_image.planes == 1 && m_image.kind > 2 && IsRectEmpty(&rect) &&
        m_thresholds.selectedClasses.empty() && boundary) {
        m_image.MarkRegionBoundaries(*area);
        classBorders = true; // the class borders are traced as centre lines
    } else if (m_image.IsRGB() && useThreshold && m_thresholds.greyHigh != 0) {
        BYTE r[256], g[256], b[256];
        m_thresholds.ranges.BuildLookupTables(r, g, b);
        m_image.RGBToBinaryByLUT(*area, r, g, b);
    } else if (m_image.IsRGB() && !features.empty()) {
        m_image.RGBFeaturesToBinary(*area, features.data(), static_cast<int>(features.size()));
    } else if (m_image.IsPalette() && !m_thresholds.selectedClasses.empty()) {
        BuildSelectedClassTable(table);
        m_image.ToBinary(*area, nullptr, table);
    } else {
        if (!GetColorLUTFromRect(&m_image, rect, packed, table, &feature)) {
            if (!m_quiet)
                Report("Error vectorizing. Reselect features.", MsgIcon::None);
            return FALSE;
        }
        measuredFeature = m_image.IsRGB();
        m_image.ToBinary(*area, &feature, table);
    }

    CChainList traced;
    std::unique_ptr<PlaneScratch> binary;
    if (boundary && !classBorders) {
        int id = 0;
        if (measuredFeature)
            id = static_cast<int>(feature.meanGreen * 256.0f + feature.meanRed * 65536.0f + feature.meanBlue);
        if (useROI)
            roiTable.ClearOutsidePolygons(&m_image);
        CEdgeTrace tracer(m_image.pixels, m_image.width, m_image.height, m_image.bitsPerSample, &traced);
        tracer.SetArea(*area);
        tracer.TraceAll(id);
    } else {
        if (useROI)
            roiTable.ClearOutsidePolygons(&m_image);
        auto frame = [this, area]() {
            if (m_image.bitsPerSample == 8)
                DrawRectFrame8(m_image.pixels, m_image.width, m_image.height, *area, 0);
            else if (m_image.bitsPerSample == 1)
                DrawRectFrame1(m_image.pixels, m_image.width, m_image.height, *area, 0);
        };
        frame();
        binary = std::make_unique<PlaneScratch>(m_image);
        m_image.ThinRegion(*area);
        frame();
        if (m_image.bitsPerSample == 8)
            TraceSkeleton8(&traced, area->left, area->top, areaW, areaH);
        else if (m_image.bitsPerSample == 1)
            TraceSkeleton1(&traced, area->left, area->top, areaW, areaH);
    }

    if (!traced.IsEmpty()) {
        RemoveLinesCriteria shortLines;
        shortLines.low = 0;
        shortLines.high = 1;
        shortLines.area = RECT{0, 0, 0, 0};
        shortLines.mode = 0;
        traced.RemoveChains(shortLines);
        const CLayer *current = m_layers.GetCurrentLayer();
        const int layerId = m_layers.GetCurrentLayerId();
        traced.SetLayerInRect(layerId, m_layers.GetLayerColor(layerId), current ? current->m_style : 0,
                              RECT{0, 0, 0, 0});
    }
    if (binary && binary->Saved()) {
        // Undo the thinning, then measure the widths of the new lines on the binary image.
        binary->Restore(m_image);
        MeasureLineWidths(&traced, 50);
    }
    if (!traced.IsEmpty()) {
        m_lines.TakeAll(traced);
        m_lines.m_modified = TRUE;
    }
    SetVectorModified(TRUE);
    return TRUE;
}
