// The control-point, image editor and angle tools in a real view, driven
// through the view's commands as the menus, the tool bar and the keys
// drive them: the update rules, a control point placed with the mouse, the
// report, the triangulation, the pen and Esc that ends the angle tool.
#include <gtest/gtest.h>

#include <deque>

#include "ViewFixture.h"
#include "georef/ControlPtStats.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"
#include "res/Resource.h"
#include "view/AngleTool.h"
#include "view/ControlPointTool.h"
#include "view/PixelTool.h"
#include "view/PixelToolDlgModels.h"

namespace {

// Drives two editing tools and the angle tool through command ids and direct mouse calls to the
// view's tool router, then checks the document, the command states and the messages. Scripted
// dialogs stand in for the real ones: each test installs its own before the view exists and puts
// the previous one back at the end. Mouse positions are client pixels, and the 400 x 300 view over
// a 100 x 75 image makes four of them one image pixel.
class ScriptedCtrlPtDialogs : public CControlPointDialogs {
public:
    int reports = 0;
    std::string firstError;
    bool RunControlPointDlg(CCtrlPtDlgModel &model) override
    {
        // The targets are an exact shift in X and a mirrored shift in Y, so a source X of 90 gives
        // 1090. A linear fit through such points leaves no residual, which is why the report's
        // first X error is expected to read 0.00000.
        model.m_value[CCtrlPtDlgModel::kToX] = 1000 + model.m_value[CCtrlPtDlgModel::kFromX];
        model.m_value[CCtrlPtDlgModel::kToY] = 2000 - model.m_value[CCtrlPtDlgModel::kFromY];
        return true;
    }
    void RunStatisticsDlg(CCtrlPtStatModel &model) override
    {
        reports++;
        // The field is read only once the model has opened, so a failed opening leaves the text as
        // it was.
        if (model.Open())
            firstError = model.FieldText(CCtrlPtStatModel::kErrorX);
    }
};

class ScriptedPixelDialogs : public CPixelToolDialogs {
public:
    bool RunPixelDlg(CPixelDlgModel &m) override
    {
        // The size and value chosen here decide which pixels the pen test finds at 255 on its
        // black image.
        m.m_penSize = 2;
        m.SetValue(255);
        return m.CheckOk();
    }
    bool AskPixelValue(const CRasterImage &, int *v) override
    {
        *v = 128;
        return true;
    }
    bool RunMapPixDlg(CMapPixDlgModel &) override { return false; }
};

// Reads the check mark after the view's update rule has run. The rule's return value is not tested
// here, so a command without a rule gives the mark of a fresh CCmdUI.
int Check(CZelView &view, int id)
{
    CCmdUI ui(id);
    view.OnUpdateCommand(ui);
    return ui.GetCheck();
}

} // namespace

TEST(CtrlPtImageToolsGui, ControlPointsThroughTheMenus)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    ScriptedCtrlPtDialogs dialogs;
    CControlPointDialogs *previous = Prompts<CControlPointDialogs>::Set(&dialogs);
    CZelDoc doc;
    GiveGreyImage(doc, 100, 75, [](int x, int y) { return (x + y) % 256; });
    auto view = ShowView(doc, 400, 300); // 4 client pixels an image pixel

    // With no points and no tool chosen, the report, the triangulation and the placing command are
    // all disabled.
    EXPECT_FALSE(Enabled(*view, ID_EDIT_CTRLPT_STATISTICS));
    EXPECT_FALSE(Enabled(*view, ID_EDIT_DELAUNAY));
    EXPECT_FALSE(Enabled(*view, ID_CTRLPT_NEW));
    ASSERT_TRUE(Enabled(*view, ID_EDIT_CTRLPT_EDITOR));
    ASSERT_TRUE(view->OnCommand(ID_EDIT_CTRLPT_EDITOR));
    ASSERT_EQ(view->Tools().GetToolType(), 4);
    EXPECT_EQ(Check(*view, ID_EDIT_CTRLPT_EDITOR), 1);
    for (int id : {ID_CTRLPT_NEW, ID_CTRLPT_MOVE, ID_CTRLPT_MODIFY, ID_CTRLPT_DELETE, ID_CTRLPT_CHECK, ID_CTRLPT_PICK})
        EXPECT_TRUE(Enabled(*view, id)) << id;
    // Placing is already the current mode when the tool starts, so the clicks below need no
    // command first.
    EXPECT_EQ(Check(*view, ID_CTRLPT_NEW), 1);

    // Three clicks place three points (the dialog answers with targets).
    for (POINT p : {POINT{40, 40}, POINT{360, 60}, POINT{200, 280}}) {
        view->Tools().LButtonDown(p, kMkLButton);
        view->Tools().LButtonUp(p, 0);
    }
    ASSERT_EQ(doc.Georef().ControlPoints().GetCount(), 3);
    // The second click was at client x 360, and 360 / 4 = 90.
    EXPECT_NEAR(doc.Georef().ControlPoints().GetAt(1)->m_sourceX, 90.0, 0.5);
    EXPECT_TRUE(Enabled(*view, ID_EDIT_CTRLPT_STATISTICS));
    EXPECT_TRUE(Enabled(*view, ID_EDIT_DELAUNAY));
    EXPECT_TRUE(Enabled(*view, ID_EDIT_UNDO));

    view->OnCommand(ID_EDIT_CTRLPT_STATISTICS);
    EXPECT_EQ(dialogs.reports, 1);
    EXPECT_EQ(dialogs.firstError, "0.00000");
    // Cleared first, so the TRUE checked below can only come from the command.
    view->Options().triangulation = FALSE;
    view->OnCommand(ID_EDIT_DELAUNAY);
    EXPECT_TRUE(view->Options().triangulation);
    EXPECT_GT(doc.Vectors().Triangles().GetCount(), 0);

    // Move through the tool's own command, then undo through Edit > Undo.
    view->OnCommand(ID_CTRLPT_MOVE);
    EXPECT_EQ(Check(*view, ID_CTRLPT_MOVE), 1);
    const double x0 = doc.Georef().ControlPoints().GetAt(0)->m_sourceX;
    // The press must land on the first point, placed at 40,40. The drag of 40 client pixels then
    // moves it 10 image pixels.
    view->Tools().LButtonDown(POINT{40, 40}, kMkLButton);
    view->Tools().MouseMove(POINT{80, 80}, kMkLButton);
    view->Tools().LButtonUp(POINT{80, 80}, 0);
    EXPECT_NEAR(doc.Georef().ControlPoints().GetAt(0)->m_sourceX, x0 + 10, 0.5);
    view->OnCommand(ID_EDIT_UNDO);
    // Compared exactly, since undo must bring back the stored value and not one near it.
    EXPECT_EQ(doc.Georef().ControlPoints().GetAt(0)->m_sourceX, x0);

    view->OnCommand(ID_TOOL_DONE);
    EXPECT_EQ(view->GetToolMode(), 0u);
    Prompts<CControlPointDialogs>::Set(previous);
}

TEST(CtrlPtImageToolsGui, ImageEditorAndAngleThroughTheMenus)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    ScriptedPixelDialogs dialogs;
    CPixelToolDialogs *previous = Prompts<CPixelToolDialogs>::Set(&dialogs);
    CZelDoc doc;
    GiveGreyImage(doc, 100, 75, [](int, int) { return 0; });
    auto view = ShowView(doc, 400, 300);

    EXPECT_FALSE(Enabled(*view, ID_PIXEL_DRAW_VALUE));
    ASSERT_TRUE(Enabled(*view, ID_EDIT_IMAGE_EDITOR));
    view->OnCommand(ID_EDIT_IMAGE_EDITOR);
    ASSERT_EQ(view->Tools().GetToolType(), 7);
    for (int id : {ID_PIXEL_SHOW_VALUE, ID_PIXEL_DRAW_VALUE, ID_PIXEL_DRAW_LINE, ID_PIXEL_FILL, ID_PIXEL_MAP_VALUES})
        EXPECT_TRUE(Enabled(*view, id)) << id;
    EXPECT_FALSE(Enabled(*view, ID_EDIT_UNDO));
    view->OnCommand(ID_PIXEL_DRAW_VALUE);
    EXPECT_EQ(Check(*view, ID_PIXEL_DRAW_VALUE), 1);
    view->Tools().LButtonDown(POINT{200, 100}, kMkLButton);
    view->Tools().MouseMove(POINT{220, 100}, kMkLButton);
    view->Tools().LButtonUp(POINT{220, 100}, 0);
    // The stroke starts at client 200,100, which is image pixel 50,25. It ends at 220 / 4 = 55,
    // and the pen of size 2 also covers column 56 and row 26.
    EXPECT_EQ(doc.Raster().Image().GetPixel8(50, 25), 255);
    EXPECT_EQ(doc.Raster().Image().GetPixel8(56, 26), 255);
    EXPECT_TRUE(doc.IsImageModified());
    EXPECT_TRUE(Enabled(*view, ID_EDIT_UNDO));
    // The window shows the painted pixels.
    EXPECT_EQ(qGray(view->RenderToImage().pixel(202, 102)), 255);
    view->OnCommand(ID_PIXEL_FILL);
    // Client 10,10 falls in image pixel 2,2, which the pen has not touched. The fill value 128
    // comes from the scripted AskPixelValue.
    view->Tools().LButtonDown(POINT{10, 10}, kMkLButton);
    view->Tools().LButtonUp(POINT{10, 10}, 0);
    EXPECT_EQ(doc.Raster().Image().GetPixel8(2, 2), 128);
    view->OnCommand(ID_EDIT_UNDO);
    EXPECT_EQ(doc.Raster().Image().GetPixel8(2, 2), 0);
    // Image Editor On/Off switches it off again.
    view->OnCommand(ID_EDIT_IMAGE_EDITOR);
    EXPECT_EQ(view->GetToolMode(), 0u);

    // Check Angle: checked while its tool is current; Esc ends it.
    EXPECT_TRUE(Enabled(*view, ID_IMAGE_CHECK_ANGLE));
    EXPECT_EQ(Check(*view, ID_IMAGE_CHECK_ANGLE), 0);
    view->OnCommand(ID_IMAGE_CHECK_ANGLE);
    ASSERT_EQ(view->Tools().GetToolType(), 10);
    EXPECT_EQ(Check(*view, ID_IMAGE_CHECK_ANGLE), 1);
    // The first click is the corner and the other two end the arms, one to the right and one
    // straight up, as client y grows downwards. The arms' lengths, 200 and 100, do not affect the
    // angle.
    for (POINT p : {POINT{100, 100}, POINT{300, 100}, POINT{100, 0}}) {
        view->Tools().LButtonDown(p, kMkLButton);
        view->Tools().MouseMove(p, kMkLButton);
        view->Tools().LButtonUp(p, 0);
    }
    // The tool is fetched and read before Esc is sent, because Esc ends it.
    auto *angle = dynamic_cast<CAngleTool *>(view->GetTool());
    ASSERT_NE(angle, nullptr);
    EXPECT_NEAR(angle->GetLastAngle(), 90.0, 1e-3); // a quarter turn up from the first arm
    ASSERT_FALSE(ui.Messages().empty());
    EXPECT_EQ(ui.Messages().back(), FormatC("The angle is %f degree.", angle->GetLastAngle()));
    // 27 is the character code of Esc. The event loop then gets a turn before the mode is read.
    view->Tools().Char(27, 1, 0);
    Pump();
    EXPECT_EQ(view->GetToolMode(), 0u);
    Prompts<CPixelToolDialogs>::Set(previous);
}
