// The Image menu's geometric commands through the view, their dialogs
// answered by script: the update rules, the turn a Rotate answer gives, the
// lines that follow a flip, the crop region offered, and a warp whose scale
// leaves the control points as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ViewFixture.h"
#include "georef/ui/WarpDlg.h"
#include "platform/UiServices.h"
#include "raster/ui/ResampleDlg.h"
#include "res/Resource.h"
#include "support/SheetOnGround.h"
#include "support/TestDocs.h"
#include "view/window/ImageGeometryCommands.h"
#include "view/ui/ImageGeometryDlgs.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>

namespace {

// Answers each dialog through a function that may change the model; the
// function's result is OK or Cancel. Seen models are kept.
struct ScriptedGeometryDialogs : CImageGeometryDialogs {
    // Each default answer presses OK on the model just as the command filled it, so a test scripts
    // only the dialogs it wants to steer.
    std::function<bool(CRectDlgModel &)> region = [](CRectDlgModel &) { return true; };
    std::function<bool(CAngleDlgModel &)> angle = [](CAngleDlgModel &) { return true; };
    std::function<bool(CResampleDlgModel &)> resample = [](CResampleDlgModel &) { return true; };
    std::function<bool(CWarpDlgModel &)> warp = [](CWarpDlgModel &) { return true; };
    // These copies are taken before the scripted answer runs, so a test can check what the command
    // proposed even when the answer changes or cancels it.
    CRectDlgModel offered;
    CWarpDlgModel warpShown;
    bool RunRegionDlg(CZelView &, CRectDlgModel &m) override
    {
        // The copy has to come first: the crop test's answer swaps left and right in the model,
        // yet offered.m_left must still read 4.
        offered = m;
        return region(m);
    }
    bool RunAngleDlg(CZelView &, CAngleDlgModel &m) override { return angle(m); }
    bool RunResampleDlg(CZelView &, CResampleDlgModel &m) override { return resample(m); }
    bool RunWarpDlg(CZelView &, CWarpDlgModel &m) override
    {
        warpShown = m;
        return warp(m);
    }
};

} // namespace

TEST(ImageGeometryCommands, UpdateRules)
{
    const int ids[] = {ID_IMAGE_CROP_REGION, ID_IMAGE_ROTATE,    ID_IMAGE_HFLIP, ID_IMAGE_VFLIP,
                       ID_IMAGE_TRANSPOSE,   ID_IMAGE_RESIZE,    ID_IMAGE_WARP};
    // Without an image none of the commands is available, so this view sets the baseline for the
    // ones below.
    CZelDoc empty;
    auto none = ShowView(empty, 200, 150);
    for (int id : ids)
        EXPECT_FALSE(Enabled(*none, id)) << id;

    CZelDoc doc;
    GiveGreyImage(doc, 40, 30, [](int, int) { return 200; });
    auto view = ShowView(doc, 200, 150);
    // An image alone enables all of them but Warp, which also needs control points; the expected
    // value is the comparison itself.
    for (int id : ids)
        EXPECT_EQ(Enabled(*view, id), id != ID_IMAGE_WARP) << id;
    // The extra 5 keeps the source points off one line: they are (0,0), (10,7) and (20,19), while
    // the targets (0,0), (10,7) and (20,14) do share one. Three points enable the command,
    // although running a warp with three is refused, as the warp test below shows.
    for (int i = 0; i < 3; i++)
        AddControlPoint(doc, i * 10, i * 7 + (i == 2 ? 5 : 0), i * 10, i * 7);
    EXPECT_TRUE(Enabled(*view, ID_IMAGE_WARP));
    // Lines and points move with the pixels: they keep no command away.
    doc.Vectors().EditLines()->NewChain()->AddPoint(1, 1);
    doc.Vectors().EditPoints()->AddPoint(2, 2, 0, 5, 0);
    EXPECT_TRUE(Enabled(*view, ID_IMAGE_CROP_REGION));
    EXPECT_TRUE(Enabled(*view, ID_IMAGE_RESIZE));
    // The line editor holds picks of the lines they move.
    view->SetTool(kToolLine);
    if (view->GetToolMode() == kToolLine) {
        // With the line tool active the rule turns round: Warp alone stays enabled, on the three
        // control points added above, and the commands that would move the picked lines are off.
        for (int id : ids)
            EXPECT_EQ(Enabled(*view, id), id == ID_IMAGE_WARP) << id;
    }
}

TEST(ImageGeometryCommands, CommandsMoveImageAndVectorsTogether)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    // The recorder and the scripted dialogs are declared before the scopes that install them.
    // Locals are destroyed in reverse order, so both outlive the time in which the view may call
    // them.
    ScriptedGeometryDialogs dialogs;
    ScopedPrompts<CImageGeometryDialogs> install(dialogs);
    CZelDoc doc;
    // One black column on white makes the stroke, so a result that is off by a single column reads
    // 255 instead of 0. The line added below runs along x = 5.5, the middle of that column.
    GiveGreyImage(doc, 40, 30, [](int x, int) { return x == 5 ? 0 : 255; });
    auto view = ShowView(doc, 200, 150);
    CChain *line = doc.Vectors().EditLines()->NewChain();
    line->AddPoint(5.5f, 2.5f);
    line->AddPoint(5.5f, 27.5f);

    // Horizontal Flip: the stroke and its line move to column 34.
    ASSERT_TRUE(view->OnCommand(ID_IMAGE_HFLIP));
    // Pixels mirror by index and vertices by coordinate: column 5 goes to 39 - 5 = 34, while x =
    // 5.5 goes to 40 - 5.5 = 34.5, again the middle of the stroke.
    EXPECT_EQ(doc.Raster().Image().GetPixel8(34, 10), 0);
    EXPECT_FLOAT_EQ(doc.Vectors().Lines().GetHead()->Points()[0].x, 34.5f);

    // Rotate: Turn Right by 90 is a left turn by 270.
    dialogs.angle = [](CAngleDlgModel &m) {
        m.m_direction = 1;
        m.m_angle = 90;
        return true;
    };
    ASSERT_TRUE(view->OnCommand(ID_IMAGE_ROTATE));
    // A quarter turn swaps the sides, 40 x 30 to 30 x 40, with no border added around the pixels.
    EXPECT_EQ(doc.Raster().Image().width, 30);
    EXPECT_EQ(doc.Raster().Image().height, 40);
    EXPECT_TRUE(doc.IsImageModified());
    // The line turns about the pixels' own centre: every vertex lies on
    // the rotated one-pixel stroke itself.
    for (const CPointf &p : doc.Vectors().Lines().GetHead()->Points())
        EXPECT_EQ(doc.Raster().Image().GetPixel8(static_cast<int>(p.x), static_cast<int>(p.y)), 0) << p.x << " " << p.y;

    // Cancel changes nothing.
    dialogs.angle = [](CAngleDlgModel &) { return false; };
    // OnCommand returns true after Cancel as well: it tells that the command was handled, not that
    // the image changed, so the width is checked separately.
    ASSERT_TRUE(view->OnCommand(ID_IMAGE_ROTATE));
    EXPECT_EQ(doc.Raster().Image().width, 30);

    // Transpose asks only about georeferenced images, and says that their
    // georeference goes with them.
    ASSERT_TRUE(view->OnCommand(ID_IMAGE_TRANSPOSE));
    // The document has no georeference yet, so this transpose runs without a question and brings
    // 30 x 40 back to 40 x 30.
    EXPECT_EQ(doc.Raster().Image().width, 40);
    EXPECT_TRUE(ui.Messages().empty());
    // Other kinds of event may have been recorded by now, so the check is only that the latest one
    // is not a yes/no question.
    EXPECT_TRUE(ui.events.empty() || ui.events.back().kind != "yesno");
    // The world file alone is enough to make the next transpose ask. Its third value, 1000, is the
    // one read back as m_C after the refusal.
    doc.Georef().EditWorldFile()->Set(2.0, 0.0, 1000.0, 0.0, -2.0, 5000.0);
    // The answer must be queued before the command, because the question is asked while OnCommand
    // is still running.
    ui.answers.push_back(Answer::No);
    ASSERT_TRUE(view->OnCommand(ID_IMAGE_TRANSPOSE));
    // No leaves the image and its world file as they were.
    EXPECT_EQ(doc.Raster().Image().width, 40);
    EXPECT_EQ(doc.Raster().Image().height, 30);
    EXPECT_DOUBLE_EQ(doc.Georef().WorldFile().m_C, 1000.0);
    ASSERT_FALSE(ui.events.empty());
    EXPECT_EQ(ui.events.back().text,
              "Image is geo-referenced; its control points and world file are transposed with it. Continue?");
}

TEST(ImageGeometryCommands, CropOffersTheSelectionAndResizeScalesControlPoints)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    ScriptedGeometryDialogs dialogs;
    ScopedPrompts<CImageGeometryDialogs> install(dialogs);
    CZelDoc doc;
    // Each pixel holds x + y, so its value tells where it came from: (4,6) holds 10, which is the
    // value expected at (0,0) after the crop further down.
    GiveGreyImage(doc, 40, 30, [](int x, int y) { return x + y; });
    auto view = ShowView(doc, 200, 150);
    // The whole image in view and no selection: the image's rectangle.
    dialogs.region = [](CRectDlgModel &) { return false; };
    ASSERT_TRUE(view->OnCommand(ID_IMAGE_CROP_REGION));
    EXPECT_EQ(dialogs.offered.m_left, 0);
    EXPECT_EQ(dialogs.offered.m_top, 0);
    // Right and bottom lie one past the last pixel, as in a RECT: 40 and 30 for columns 0 to 39
    // and rows 0 to 29.
    EXPECT_EQ(dialogs.offered.m_right, 40);
    EXPECT_EQ(dialogs.offered.m_bottom, 30);
    // A region off the image is refused and the message says why.
    dialogs.region = [](CRectDlgModel &m) {
        m.SetRect(RECT{50, 40, 60, 50});
        return true;
    };
    ASSERT_TRUE(view->OnCommand(ID_IMAGE_CROP_REGION));
    EXPECT_EQ(doc.Raster().Image().width, 40);
    ASSERT_EQ(ui.Messages().size(), 1u);
    // rfind with start 0 gives 0 only if the message begins with this text, so whatever follows it
    // is left open.
    EXPECT_EQ(ui.Messages()[0].rfind("The region to crop must lie within the image", 0), 0u);
    // Drops the refusal just checked, so that the empty check at the end of the test speaks only
    // of the commands from here on.
    ui.events.clear();

    RECT selection{4, 6, 24, 16};
    view->SetSelectionRect(&selection);
    dialogs.region = [](CRectDlgModel &m) {
        std::swap(m.m_left, m.m_right); // typed the wrong way round
        return true;
    };
    // The answer hands back left 24 and right 4, and the crop still gives 24 - 4 = 20 columns by
    // 16 - 6 = 10 rows, so reversed edges are put in order rather than refused.
    ASSERT_TRUE(view->OnCommand(ID_IMAGE_CROP_REGION));
    EXPECT_EQ(dialogs.offered.m_left, 4);
    EXPECT_EQ(doc.Raster().Image().width, 20);
    EXPECT_EQ(doc.Raster().Image().height, 10);
    EXPECT_EQ(doc.Raster().Image().GetPixel8(0, 0), 10);
    // The selection was in the coordinates of the old image. Kept after the crop, 4..24 would name
    // other pixels and reach past the new width of 20.
    EXPECT_TRUE(IsRectEmpty(&view->GetSelectionRect()));

    AddControlPoint(doc, 8, 4, 100, 100);
    dialogs.resample = [](CResampleDlgModel &m) {
        // Only the direction is set, so the factor is the one the command offered. It is 2: 20
        // columns become 40, and source x 8 becomes 16.
        m.SetDirection(CResampleDlgModel::kUp);
        return true;
    };
    ASSERT_TRUE(view->OnCommand(ID_IMAGE_RESIZE));
    EXPECT_EQ(doc.Raster().Image().width, 40);
    EXPECT_EQ(doc.Georef().ControlPoints().GetAt(0)->m_sourceX, 16);
    EXPECT_TRUE(ui.Messages().empty());
}

TEST(ImageGeometryCommands, WarpScaleLeavesTheTargetsAsTheyWere)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    ScriptedGeometryDialogs dialogs;
    ScopedPrompts<CImageGeometryDialogs> install(dialogs);
    CZelDoc doc;
    GiveGreyImage(doc, 40, 30, [](int x, int y) { return (x * 7 + y) % 256; });
    auto view = ShowView(doc, 200, 150);
    // The targets are the image corners moved by (10.1, 20.3), a plain shift without turn or
    // stretch, so the size of the warped image depends only on that shift and the scale.
    AddControlPoint(doc, 0, 0, 10.1, 20.3);
    AddControlPoint(doc, 40, 0, 50.1, 20.3);
    AddControlPoint(doc, 0, 30, 10.1, 50.3);
    dialogs.warp = [](CWarpDlgModel &m) {
        m.m_scale = 3.0f;
        return true;
    };
    // Three points: refused in the document, targets untouched.
    ASSERT_TRUE(view->OnCommand(ID_IMAGE_WARP));
    // The refusal comes after the dialog was accepted with scale 3, so this is the path on which
    // scaled targets could be left behind in the document.
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Not enough control points. Add more please."});
    EXPECT_EQ(doc.Georef().ControlPoints().GetAt(0)->m_targetX, 10.1);
    EXPECT_EQ(doc.Raster().Image().width, 40);

    ui.events.clear();
    // The fourth corner makes the warp possible; the answer with scale 3 is still installed.
    AddControlPoint(doc, 40, 30, 50.1, 50.3);
    ASSERT_TRUE(view->OnCommand(ID_IMAGE_WARP));
    EXPECT_EQ(dialogs.warpShown.m_sourceWidth, 40);
    EXPECT_EQ(dialogs.warpShown.m_bitsPerPixel, 8);
    EXPECT_TRUE(ui.Messages().empty());
    // The first column lands at 3 x 10.1 = 30.3 and the last at 3 x 49.1 = 147.3, so the result
    // spans whole pixels 30 to 147, which is 118 columns.
    EXPECT_EQ(doc.Raster().Image().width, 118); // 3 x (39 + 10.1) + 1 - 30
    // EXPECT_EQ compares the doubles exactly. Targets multiplied by 3 and divided back could miss
    // 10.1 by a rounding error, so the stored values have to be left alone.
    EXPECT_EQ(doc.Georef().ControlPoints().GetAt(0)->m_targetX, 10.1);
    EXPECT_EQ(doc.Georef().ControlPoints().GetAt(3)->m_targetY, 50.3);
}

TEST(ImageGeometryDialogs, WidgetsFillTheirModels)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CAngleDlgModel angle;
    CAngleDlg angleDlg(angle, nullptr);
    angleDlg.AngleEdit()->setText(QStringLiteral("400"));
    // Emitting the button box's signal drives what the dialog connected to OK, without showing the
    // dialog. 400 is out of range and brings up the message.
    emit angleDlg.findChild<QDialogButtonBox *>()->accepted();
    EXPECT_TRUE(ui.Saw("Please enter a number between 0 and 360."));
    angleDlg.AngleEdit()->setText(QStringLiteral("30"));
    angleDlg.RightButton()->setChecked(true);
    emit angleDlg.findChild<QDialogButtonBox *>()->accepted();
    EXPECT_EQ(angleDlg.result(), QDialog::Accepted);
    // The model gives the angle as a left turn, so 30 degrees to the right reads as 360 - 30 =
    // 330.
    EXPECT_FLOAT_EQ(angle.RotationAngle(), 330.0f);

    CResampleDlgModel resample;
    resample.SetImageSize(1000, 801, 1);
    CResampleDlg resampleDlg(resample, nullptr);
    // One step of the bar, as from its arrow, takes the factor to 3, and the new width follows at
    // once: 1000 / 3 gives 333 whole columns.
    resampleDlg.FactorBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(resample.m_factor, 3);
    EXPECT_EQ(resample.m_newColumns, 333);
    resampleDlg.UpButton()->setChecked(true);
    // Changing the direction recalculates with the same factor, 1000 x 3, without waiting for OK.
    EXPECT_EQ(resample.m_newColumns, 3000);

    CWarpDlgModel warp;
    warp.m_sourceWidth = 1001;
    warp.m_sourceHeight = 801;
    CDlgWarp warpDlg(warp, nullptr);
    warpDlg.ScaleEdit()->setText(QStringLiteral("0.5"));
    warpDlg.TriangulationButton()->setChecked(true);
    emit warpDlg.findChild<QDialogButtonBox *>()->accepted();
    EXPECT_EQ(warpDlg.result(), QDialog::Accepted);
    EXPECT_EQ(warp.m_method, 1);
    // The estimate follows the typed scale and drops the fraction: 1001 x 0.5 = 500.5 gives 500.
    EXPECT_EQ(warp.m_estimatedWidth, 500);
}

// Every geometric command of the Image menu, its dialog answered, on a
// georeferenced sheet with a line, a hidden line, points, a note, a text
// block, a symbol and a region of interest: everything stays on its ink and
// on its ground, whatever the view shows.
TEST(ImageGeometryCommands, EveryMenuCommandKeepsTheSheetOnItsGround)
{
    // One row of the table below: the command to run, how its dialog is answered, and how closely
    // the sheet must match afterwards.
    struct MenuOp {
        const char *name;
        int id;
        std::function<void(ScriptedGeometryDialogs &)> answer;
        // False for the 33 degree turn and the two warps, whose pixels do not reach the new grid
        // by a flip, quarter turn, offset or whole factor.
        bool exactInk;
        // The ground tolerance passed to ExpectSheetOnGround: 0.5 for the warps and 1e-3 for the
        // rest.
        double ground;
        // Set for the warps, which need control points and are skipped on the sheet that has only
        // a world file.
        bool controlPoints;
    };
    const auto turn = [](int direction, float angle) {
        // The values are captured by copy at both levels, because the inner function runs inside
        // the command, long after turn() has returned.
        return [direction, angle](ScriptedGeometryDialogs &d) {
            d.angle = [direction, angle](CAngleDlgModel &m) {
                m.m_direction = direction;
                m.m_angle = angle;
                return true;
            };
        };
    };
    const auto resize = [](int direction, int factor) {
        return [direction, factor](ScriptedGeometryDialogs &d) {
            d.resample = [direction, factor](CResampleDlgModel &m) {
                m.SetDirection(direction);
                m.m_factor = factor;
                return true;
            };
        };
    };
    const auto warp = [](int method) {
        return [method](ScriptedGeometryDialogs &d) {
            d.warp = [method](CWarpDlgModel &m) {
                m.m_method = method;
                return true;
            };
        };
    };
    // For commands without a scripted dialog; the questions of transpose and crop by ROI are
    // answered through the UI services instead.
    const auto none = [](ScriptedGeometryDialogs &) {};
    const MenuOp ops[] = {
        {"horizontal flip", ID_IMAGE_HFLIP, none, true, 1e-3, false},
        {"vertical flip", ID_IMAGE_VFLIP, none, true, 1e-3, false},
        {"turn left 90", ID_IMAGE_ROTATE, turn(0, 90), true, 1e-3, false},
        {"turn right 90", ID_IMAGE_ROTATE, turn(1, 90), true, 1e-3, false},
        {"turn 180", ID_IMAGE_ROTATE, turn(0, 180), true, 1e-3, false},
        {"turn left 33", ID_IMAGE_ROTATE, turn(0, 33), false, 1e-3, false},
        {"transpose", ID_IMAGE_TRANSPOSE, none, true, 1e-3, false},
        {"crop region", ID_IMAGE_CROP_REGION,
         [](ScriptedGeometryDialogs &d) {
             // Replaces whatever region was offered, so the crop is always 81 x 53 pixels from
             // (5,4).
             d.region = [](CRectDlgModel &m) {
                 m.SetRect(RECT{5, 4, 86, 57});
                 return true;
             };
         },
         true, 1e-3, false},
        {"crop by ROI", ID_IMAGE_CROP_BY_ROI, none, true, 1e-3, false},
        {"resize down 2", ID_IMAGE_RESIZE, resize(CResampleDlgModel::kDown, 2), true, 1e-3, false},
        {"resize up 3", ID_IMAGE_RESIZE, resize(CResampleDlgModel::kUp, 3), true, 1e-3, false},
        {"warp bilinear", ID_IMAGE_WARP, warp(0), false, 0.5, true},
        {"warp triangulated", ID_IMAGE_WARP, warp(1), false, 0.5, true},
    };
    for (SheetGeoref georef : {SheetGeoref::WorldFile, SheetGeoref::ControlPoints})
        for (const MenuOp &op : ops) {
            if (op.controlPoints && georef != SheetGeoref::ControlPoints)
                continue;
            const std::string what =
                std::string(op.name) + (georef == SheetGeoref::WorldFile ? " (world file)" : " (control points)");
            // Adds the command and the kind of georeference to any failure message, since the same
            // checks run for 11 commands on the world file sheet and 13 on the control point
            // sheet.
            SCOPED_TRACE(what);
            RecordingUiServices ui;
            ui.answers = {Answer::Yes}; // transpose and crop by ROI ask first
            ScopedUi scope(ui);
            ScriptedGeometryDialogs dialogs;
            op.answer(dialogs);
            ScopedPrompts<CImageGeometryDialogs> install(dialogs);
            // Each pass builds a new sheet, so the errors of one command cannot add up with those
            // of the next.
            CZelDoc doc;
            MakeSheetOnGround(doc, georef);
            auto view = ShowView(doc, 200, 150);
            // The places must be taken before the command runs, since they are what the changed
            // sheet is compared with.
            const std::vector<SheetPlace> before = SheetGroundPlaces(doc);
            ASSERT_TRUE(Enabled(*view, op.id));
            ASSERT_TRUE(view->OnCommand(op.id));
            EXPECT_TRUE(doc.IsImageModified());
            EXPECT_TRUE(ui.Messages().empty());
            ExpectSheetOnGround(doc, before, op.exactInk, op.ground, what);
        }
}
