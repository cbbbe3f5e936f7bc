// The image operations' two kinds as a new operation meets them: a pixel
// operation is only its type and its change, and the raster part notes
// what it did once; a geometry operation is only its type and its build,
// and everything on the sheet follows the map it names, or nothing moves.
#include <gtest/gtest.h>

#include <vector>

#include "app/ZelDoc.h"
#include "platform/UiServices.h"
#include "support/TestDocs.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

// Sets the first pixel to 7 (when told to change) and returns what it is told.
struct SetFirstPixel : CImagePixelOp {
    SetFirstPixel(int returns, bool changes, CPixelWork::After says) : result(returns), change(changes), after(says) {}
    int Change(CPixelWork &work) const override
    {
        if (change)
            work.image.SetPixel8(0, 0, 7);
        work.after = after;
        return result;
    }
    int result;
    bool change;
    CPixelWork::After after;
};

// Moves the sheet by (dx, dy) pixels without changing a pixel, or fails
// with what it is told.
struct ShiftSheet : CImageGeometryOp {
    ShiftSheet(int x, int y, int returns = 1) : dx(x), dy(y), result(returns) {}
    int Build(CRasterImage &, CZelDoc &, CImageMapSlot &map) const override
    {
        if (result == 1)
            map.Set(CImagePositionMap::Crop(-dx, -dy));
        return result;
    }
    int dx, dy, result;
};

void GreySheet(CZelDoc &doc)
{
    Take(doc, MakeImage(12, 8, 8, 1, RI_KIND_BLACK_IS_ZERO, 200));
    CChain *line = doc.Vectors().EditLines(DocEditCount::NotCounted)->NewChain();
    line->AddPoint(2.5f, 3.5f);
    line->AddPoint(6.5f, 3.5f);
    AddControlPoint(doc, 1, 2, 1000, 2000);
    doc.SetImageModified(FALSE);
}

} // namespace

TEST(ImagePixelOperation, TheRasterPartNotesWhatTheOperationDidOnce)
{
    using After = CPixelWork::After;
    const struct {
        const char *name;
        int result;
        bool changes;
        After after;
        bool noted;
    } cases[] = {
        {"done", 1, true, After::AsResult, true},
        {"failed", 0, false, After::AsResult, false},
        {"stopped", -1, false, After::AsResult, false},
        {"nothing to do", 1, false, After::Unchanged, false},
        {"steps before a failure stay", 0, true, After::Changed, true},
        {"a geometry change noted it", 1, true, After::Noted, false},
    };
    for (const auto &c : cases) {
        CZelDoc doc;
        GreySheet(doc);
        const DocChangeMark before = doc.GetChangeMark();
        EXPECT_EQ(doc.Raster().Apply(SetFirstPixel(c.result, c.changes, c.after)), c.result) << c.name;
        EXPECT_EQ(doc.IsImageModified() != FALSE, c.noted) << c.name;
        EXPECT_EQ(doc.GetChangeMark().all - before.all, c.noted ? 1u : 0u) << c.name;
        EXPECT_EQ(PartsChangedBetween(before, doc.GetChangeMark()), c.noted ? DocParts{kDocImage} : DocParts{0})
            << c.name;
        EXPECT_EQ(doc.Raster().Image().GetPixel8(0, 0), c.changes ? 7 : 200) << c.name;
    }
}

TEST(ImageGeometryOperation, EverythingFollowsTheMapItNamesOrNothingMoves)
{
    for (const int result : {1, 0, -1}) {
        CZelDoc doc;
        GreySheet(doc);
        const DocChangeMark before = doc.GetChangeMark();
        EXPECT_EQ(doc.Raster().Apply(ShiftSheet(3, 2, result)), result);
        const float moved = result == 1 ? 3.0f : 0.0f;
        EXPECT_FLOAT_EQ(doc.Vectors().Lines().GetHead()->GetPoint(0).x, 2.5f + moved) << result;
        EXPECT_DOUBLE_EQ(doc.Georef().ControlPoints().GetAt(0)->m_sourceY, result == 1 ? 4.0 : 2.0) << result;
        EXPECT_EQ(doc.Georef().ControlPoints().GetAt(0)->m_targetX, 1000.0) << result;
        EXPECT_EQ(doc.IsImageModified() != FALSE, result == 1) << result;
        EXPECT_EQ(doc.GetChangeMark().all - before.all, result == 1 ? 1u : 0u) << result;
    }
    // Without an image there is nothing to build on.
    CZelDoc empty;
    EXPECT_EQ(empty.Raster().Apply(ShiftSheet(3, 2)), 0);
}

// The warp's scale holds for that warp only: the new pixels lie in the
// scaled map units, and the targets are as they were, to the last bit,
// whether the warp was done or refused.
TEST(ImageGeometryOperation, WarpScaleIsThatWarpsOnly)
{
    CZelDoc doc;
    Take(doc, MakeImage(40, 30, 8, 1, RI_KIND_BLACK_IS_ZERO, 128));
    const double targets[][2] = {{10.1, 20.3}, {50.1, 20.3}, {10.1, 50.3}};
    AddControlPoint(doc, 0, 0, targets[0][0], targets[0][1]);
    AddControlPoint(doc, 40, 0, targets[1][0], targets[1][1]);
    AddControlPoint(doc, 0, 30, targets[2][0], targets[2][1]);
    {
        RecordingUiServices ui;
        ScopedUi scope(ui);
        EXPECT_EQ(doc.Raster().Apply(CImageOp::WarpImage(FALSE, FALSE, 3.0f)), 0); // three points: refused
    }
    AddControlPoint(doc, 40, 30, 50.1, 50.3);
    ASSERT_EQ(doc.Raster().Apply(CImageOp::WarpImage(FALSE, FALSE, 3.0f)), 1);
    EXPECT_EQ(doc.Raster().Image().width, 118); // 3 x (39 + 10.1) + 1 - 30
    int i = 0;
    for (const CControlPt *pt : doc.Georef().ControlPoints()) {
        if (i < 3) {
            EXPECT_EQ(pt->m_targetX, targets[i][0]) << i;
            EXPECT_EQ(pt->m_targetY, targets[i][1]) << i;
        }
        i++;
    }
}
