#include <gtest/gtest.h>

#include <cmath>

#include "app/ZelDoc.h"
#include "platform/UiServices.h"
#include "support/TestImages.h"

namespace {

// A grey page (kind 1: 0 black) with dark strokes: a horizontal bar 3 px
// thick and a vertical one 5 px thick.
void MakeStrokes(CZelDoc &doc, int kind = RI_KIND_BLACK_IS_ZERO)
{
    const bool blackIsZero = kind == RI_KIND_BLACK_IS_ZERO;
    auto img = MakeImage(120, 100, 8, 1, kind, blackIsZero ? 230 : 25);
    Fill8(*img, [&](int x, int y) {
        const bool ink = (y >= 30 && y <= 32 && x >= 10 && x <= 100) || (x >= 60 && x <= 64 && y >= 40 && y <= 90);
        return ink ? (blackIsZero ? 20 : 235) : (blackIsZero ? 230 : 25);
    });
    doc.Raster().EditImage()->CopyFrom(*img, 1, 1);
    doc.UpdateWorkspaceRect();
}

} // namespace

TEST(Vectorize, CentreLinesOfAGreyImage)
{
    RecordingUiServices rec;
    ScopedUi scope(rec);
    CZelDoc doc;
    MakeStrokes(doc);
    const unsigned char before = doc.Raster().Image().GetPixel8(62, 60);
    ASSERT_TRUE(doc.VectorizeImage(RECT{0, 0, 0, 0}, FALSE, FALSE, FALSE, FALSE));
    ASSERT_EQ(doc.Vectors().Lines().GetCount(), 2);
    EXPECT_TRUE(doc.Project().IsProjectModified());
    // The stored threshold: kind 1 gives [0, t] with t between ink and paper.
    EXPECT_EQ(doc.Raster().Thresholds().greyLow, 0);
    EXPECT_GE(doc.Raster().Thresholds().greyHigh, 20);
    EXPECT_LT(doc.Raster().Thresholds().greyHigh, 230);
    // Outside batch runs the image is restored.
    EXPECT_EQ(doc.Raster().Image().GetPixel8(62, 60), before);
    for (const CChain *c : doc.Vectors().Lines()) {
        EXPECT_EQ(c->m_layer, 0);
        const CRectf b = c->GetBoundsF();
        const bool horizontal = b.bottom - b.top < 2;
        if (horizontal) {
            // A straight two-point line is not measured.
            EXPECT_EQ(b.top, 31.5f);
            EXPECT_EQ(b.left, 11.5f);
            EXPECT_EQ(b.right, 98.5f);
            EXPECT_EQ(c->GetCount(), 2);
            EXPECT_EQ(c->m_measuredWidth, 1);
        } else {
            EXPECT_NEAR(b.left, 62.5f, 1.0f);
            EXPECT_NEAR(b.top, 42.5f, 1.0f);
            EXPECT_NEAR(b.bottom, 87.5f, 1.0f);
        }
    }
}

TEST(Vectorize, StoredThresholdIsReusedAndKindZeroTakesTheBrightSide)
{
    CZelDoc doc;
    doc.SetQuiet(TRUE);
    MakeStrokes(doc, RI_KIND_WHITE_IS_ZERO);
    ASSERT_TRUE(doc.VectorizeImage(RECT{0, 0, 0, 0}, FALSE, FALSE, FALSE, FALSE));
    // Where 0 shows white the ink is the bright class, above the threshold.
    EXPECT_EQ(doc.Raster().Thresholds().greyHigh, 255);
    EXPECT_GT(doc.Raster().Thresholds().greyLow, 25);
    EXPECT_LE(doc.Raster().Thresholds().greyLow, 235);
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 2);
    // Batch runs leave the image binary.
    EXPECT_EQ(doc.Raster().Image().GetPixel8(5, 5), 0);

    // A stored threshold that selects nothing gives no lines when asked for.
    CZelDoc doc2;
    doc2.SetQuiet(TRUE);
    MakeStrokes(doc2);
    doc2.Raster().EditThresholds()->SetGreyThreshold(0, 5);
    ASSERT_TRUE(doc2.VectorizeImage(RECT{0, 0, 0, 0}, TRUE, FALSE, FALSE, FALSE));
    EXPECT_EQ(doc2.Vectors().Lines().GetCount(), 0);
    EXPECT_EQ(doc2.Raster().Thresholds().greyHigh, 5);
}

TEST(Vectorize, OutlinesCarryTheCurrentLayer)
{
    CZelDoc doc;
    doc.SetQuiet(TRUE);
    MakeStrokes(doc);
    CLayer *layer = doc.Vectors().EditLayers()->AddNewLayer();
    doc.Vectors().SetCurrentLayer(layer->m_name);
    ASSERT_TRUE(doc.VectorizeImage(RECT{0, 0, 0, 0}, FALSE, TRUE, FALSE, FALSE));
    ASSERT_EQ(doc.Vectors().Lines().GetCount(), 2); // one outline per bar
    for (const CChain *c : doc.Vectors().Lines()) {
        EXPECT_EQ(c->m_layer, layer->m_id);
        EXPECT_EQ(c->m_color, layer->m_color);
        EXPECT_TRUE(c->IsClosed(0));
        EXPECT_EQ(c->GetCount(), 5); // a rectangle's corners, closed
    }
}

TEST(Vectorize, IsolatedPixelsGiveNoLinesAndDeepImagesAreRefused)
{
    RecordingUiServices rec;
    ScopedUi scope(rec);
    CZelDoc doc;
    auto img = MakeImage(50, 50, 8, 1, RI_KIND_BLACK_IS_ZERO, 255);
    for (int i = 5; i < 45; i += 6)
        img->SetPixel8(i, i, 0);
    doc.Raster().EditImage()->CopyFrom(*img, 1, 1);
    doc.UpdateWorkspaceRect();
    ASSERT_TRUE(doc.VectorizeImage(RECT{0, 0, 0, 0}, FALSE, FALSE, FALSE, FALSE));
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 0);

    CZelDoc deep;
    deep.Raster().EditImage()->width = 20;
    deep.Raster().EditImage()->height = 20;
    deep.Raster().EditImage()->bitsPerSample = 16;
    ASSERT_TRUE(deep.Raster().EditImage()->Alloc());
    deep.UpdateWorkspaceRect();
    EXPECT_FALSE(deep.VectorizeImage(RECT{0, 0, 0, 0}, FALSE, FALSE, FALSE, FALSE));
    EXPECT_TRUE(rec.Saw("Error vectorizing. Reselect features."));

    CZelDoc empty;
    EXPECT_FALSE(empty.VectorizeImage(RECT{0, 0, 0, 0}, FALSE, FALSE, FALSE, FALSE));
}

TEST(Vectorize, RoiPolygonsAreCutAtTheImageAndLimitTheLines)
{
    CZelDoc doc;
    doc.SetQuiet(TRUE);
    MakeStrokes(doc);
    CChain *roi = doc.Vectors().EditROI()->NewChain();
    roi->MakeRectangle(RECT{-20, 20, 50, 40}); // reaches past the left edge
    roi->RecalcRect();
    ASSERT_TRUE(doc.VectorizeImage(RECT{0, 0, 0, 0}, FALSE, FALSE, TRUE, FALSE));
    ASSERT_EQ(doc.Vectors().ROI().GetCount(), 1);
    EXPECT_GE(doc.Vectors().ROI().GetHead()->GetBoundsF().left, 0.0f);
    // Only the part of the horizontal bar inside the ROI is traced.
    ASSERT_EQ(doc.Vectors().Lines().GetCount(), 1);
    EXPECT_LE(doc.Vectors().Lines().GetHead()->GetBoundsF().right, 51.0f);
}

TEST(Vectorize, CadDrawingSimplifiesEveryLine)
{
    CZelDoc doc;
    doc.SetQuiet(TRUE);
    MakeStrokes(doc);
    CChain *old = doc.Vectors().EditLines()->NewChain();
    old->AddPoint(0, 0);
    old->AddPoint(5, 0.5f);
    old->AddPoint(10, 0);
    ASSERT_TRUE(doc.VectorizeImage(RECT{0, 0, 0, 0}, FALSE, FALSE, FALSE, TRUE));
    EXPECT_EQ(old->GetCount(), 2); // the existing line was generalised too
}

namespace {

// Answers "cancelled" once the progress bars together have moved a given
// number of times, and from then on (as the desktop does until the next bar).
class CancellingUi : public RecordingUiServices {
public:
    explicit CancellingUi(int after) : m_after(after) {}
    void ProgressSetPos(int pos) override
    {
        RecordingUiServices::ProgressSetPos(pos);
        m_moves++;
    }
    bool ProgressCancelled() override { return m_moves >= m_after; }

private:
    int m_after;
    int m_moves = 0;
};

std::vector<unsigned char> PixelBlock(const CRasterImage &image)
{
    return std::vector<unsigned char>(image.pixels, image.pixels + image.GetBlockBytes());
}

} // namespace

// Cancelled at once, while thinning, while tracing centre lines or
// outlines, through either entry: the document is left as it was, the
// result says cancelled, not failed, and no box is shown.
TEST(Vectorize, CancelledRunLeavesTheDocumentAsItWas)
{
    struct Case {
        const char *name;
        bool outline;
        bool area; // an area's run (its image restored only when cancelled) instead of VectorizeImage
        int cancelAfter;
    };
    const Case cases[] = {
        {"at the first step", false, false, 0}, {"while thinning", false, false, 1},
        {"while tracing centre lines", false, false, 30}, {"while tracing outlines", true, false, 2},
        {"core only, while tracing", false, true, 30},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CancellingUi ui(c.cancelAfter);
        ScopedUi scope(ui);
        CZelDoc doc;
        MakeStrokes(doc);
        CChain *old = doc.Vectors().EditLines()->NewChain();
        old->AddPoint(0, 0);
        old->AddPoint(5, 0.5f);
        old->AddPoint(10, 0);
        const std::vector<unsigned char> before = PixelBlock(doc.Raster().Image());

        BOOL result;
        if (c.area) {
            VectorizeParams area;
            area.mode = c.outline ? TraceMode::Outline : TraceMode::CentreLine;
            area.imageCopy = ImageCopy::RestoreOnCancel;
            result = static_cast<BOOL>(doc.Vectorize(area));
        } else {
            result = doc.VectorizeImage(RECT{0, 0, 0, 0}, FALSE, c.outline, FALSE, TRUE);
        }
        EXPECT_EQ(result, static_cast<BOOL>(VectorizeResult::Cancelled));
        EXPECT_EQ(doc.Vectors().Lines().GetCount(), 1);
        EXPECT_EQ(old->GetCount(), 3); // not simplified as a CAD drawing's line
        EXPECT_EQ(PixelBlock(doc.Raster().Image()), before);
        EXPECT_EQ(doc.Raster().Thresholds().greyHigh, 0); // no threshold stored
        EXPECT_TRUE(ui.Messages().empty());
    }
}

TEST(Vectorize, StagesRunOverPlainDataAndReportTheirTimes)
{
    auto img = MakeImage(120, 100, 1, 1, RI_KIND_WHITE_IS_ZERO, 0);
    for (int y = 30; y <= 34; y++)
        for (int x = 10; x <= 100; x++)
            img->SetPixel1(x, y, 1);
    CThresholdSettings thresholds;
    CChainList roi, lines;
    VectorizeData data;
    data.image = img.get();
    data.thresholds = &thresholds;
    data.roi = &roi;
    data.lines = &lines;
    data.style.layer = 7;
    data.style.colour = RGB(1, 2, 3);
    data.quiet = TRUE;
    VectorizeParams params;
    params.area = RECT{0, 0, 119, 99};
    params.imageCopy = ImageCopy::None;
    std::vector<VectorizeStage> ran;
    VectorizeStats stats;
    stats.stageDone = [&ran](VectorizeStage s, double) { ran.push_back(s); };
    ASSERT_EQ(RunVectorize(params, data, &stats), VectorizeResult::Done);
    ASSERT_EQ(lines.GetCount(), 1);
    EXPECT_EQ(lines.GetHead()->m_layer, 7);
    EXPECT_EQ(lines.GetHead()->m_color, RGB(1, 2, 3));
    const std::vector<VectorizeStage> expected = {VectorizeStage::Mask,           VectorizeStage::Binarise,
                                                  VectorizeStage::Thin,           VectorizeStage::Trace,
                                                  VectorizeStage::DropShortLines, VectorizeStage::MeasureWidths,
                                                  VectorizeStage::UntieKnots,     VectorizeStage::JoinEnds,
                                                  VectorizeStage::AssignLayer};
    EXPECT_EQ(ran, expected);
}
