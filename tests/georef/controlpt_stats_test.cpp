// The control-point report (fit, residuals, the point list) and the point
// dialog's fields.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "georef/ControlPtStats.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"

namespace {

// Fills a new point of the list with source (sx, sy) and target (tx, ty). A failed ASSERT leaves
// only this helper, not the test that called it.
void Add(CControlPtList &list, double sx, double sy, double tx, double ty)
{
    CControlPt *pt = list.AddNew();
    ASSERT_NE(pt, nullptr);
    *pt = CControlPt(sx, sy, tx, ty);
}

} // namespace

TEST(ControlPtStats, ThreePointsFitExactly)
{
    // Collects the messages that the model would show, so that the test can ask which ones
    // appeared.
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CControlPtList list;
    // Three points not on a line fix an affine map exactly, which is why the errors below must
    // print as zero. The long fraction shows the rounding of a target field to five decimals.
    Add(list, 10, 20, 500000.123456, 4100000.5);
    Add(list, 300, 25, 500290.0, 4099990.25);
    Add(list, 40, 260, 500030.75, 4099760.0);
    CCtrlPtStatModel model(list);
    ASSERT_TRUE(model.Open());
    ASSERT_EQ(model.Entries(), (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(model.GetSelection(), 0);
    EXPECT_EQ(model.FieldText(CCtrlPtStatModel::kSourceX), "10.0");
    EXPECT_EQ(model.FieldText(CCtrlPtStatModel::kTargetX), "500000.12346");
    for (int i = 0; i < 3; i++) {
        ASSERT_TRUE(model.Select(i));
        EXPECT_EQ(model.FieldText(CCtrlPtStatModel::kErrorX), "0.00000") << i;
        EXPECT_EQ(model.FieldText(CCtrlPtStatModel::kErrorY), "0.00000") << i;
        EXPECT_EQ(model.FieldText(CCtrlPtStatModel::kCalculatedY), model.FieldText(CCtrlPtStatModel::kTargetY)) << i;
    }
    // Numbers outside the list change nothing.
    EXPECT_FALSE(model.Select(3));
    EXPECT_FALSE(model.Select(-1));
    // The selection is still 2, left there by the last round of the loop above.
    EXPECT_EQ(model.GetSelection(), 2);
    EXPECT_TRUE(ui.Messages().empty());
}

TEST(ControlPtStats, ResidualAgainstLeastSquares)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    // Four corners of a bilinear map fit exactly; a fifth point off the
    // surface shows its error, computed here from the cached coefficients.
    CControlPtList list;
    Add(list, 0, 0, 0, 0);
    Add(list, 100, 0, 200, 0);
    Add(list, 0, 100, 0, 300);
    Add(list, 100, 100, 200, 300);
    // The corners give x = 2 sx and y = 3 sy, so the middle would map to (100, 150); this target
    // is 7 and -4 away. A plain least-squares fit moves toward it and leaves 7 / 1.25 = 5.6 of the
    // x error.
    Add(list, 50, 50, 107, 146);
    CCtrlPtStatModel model(list);
    ASSERT_TRUE(model.Open());
    ASSERT_TRUE(model.Select(4));
    const CtrlPtResidual r = ComputeCtrlPtResidual(*list.GetAt(4), list.m_cacheX, list.m_cacheY);
    EXPECT_GT(r.errorX, 0.1);
    EXPECT_EQ(model.FieldText(CCtrlPtStatModel::kErrorX), FormatC("%.5f", r.errorX));
    // The error is a size without sign, so it equals the absolute difference from the target 107.
    EXPECT_NEAR(r.errorX, std::fabs(r.calculatedX - 107), 1e-12);
}

TEST(ControlPtStats, FailedFitLeavesTheReportEmpty)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CControlPtList list;
    for (int i = 0; i < 4; i++)
        Add(list, i * 10, i * 10, i, i); // one line: no fit
    CCtrlPtStatModel model(list);
    // After a failed Open the model must hold no entries: fields read as empty text rather than as
    // stale numbers, and nothing can be selected.
    EXPECT_FALSE(model.Open());
    EXPECT_TRUE(ui.Saw("Error calculate transformation parameters."));
    EXPECT_TRUE(model.Entries().empty());
    EXPECT_EQ(model.FieldText(CCtrlPtStatModel::kSourceX), "");
    EXPECT_FALSE(model.Select(0));
}

TEST(ControlPtDlgModel, FieldsAllOrNothing)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CCtrlPtDlgModel model;
    model.m_value[CCtrlPtDlgModel::kToX] = 123.25;
    EXPECT_EQ(model.FieldText(CCtrlPtDlgModel::kToX), "123.25");
    // The texts come in the order from x, from y, to x, to y. The third is no number, so the valid
    // "1" before it must not be stored either: from x stays 0 and to x keeps 123.25.
    const std::string bad[4] = {"1", "2", "east", "4"};
    EXPECT_FALSE(model.TakeFields(bad));
    EXPECT_TRUE(ui.Saw("Please enter a number."));
    EXPECT_EQ(model.m_value[CCtrlPtDlgModel::kFromX], 0.0);
    EXPECT_EQ(model.m_value[CCtrlPtDlgModel::kToX], 123.25);
    // Blanks around a number and an exponent are accepted; "-3e2" is -300.
    const std::string good[4] = {" 1.5", "2", "-3e2", "4 "};
    ASSERT_TRUE(model.TakeFields(good));
    EXPECT_EQ(model.m_value[CCtrlPtDlgModel::kFromX], 1.5);
    EXPECT_EQ(model.m_value[CCtrlPtDlgModel::kToX], -300.0);
    EXPECT_EQ(model.m_value[CCtrlPtDlgModel::kToY], 4.0);
}
