// The region, pan and region-of-interest tools in a window, driven by mouse
// and key events: a Shift drag in an editor selects a rectangle and gives
// the editor back as it was; the zoom keys never reach a tool; a region of
// interest dragged out shows in its colour and Clear All ROIs takes it
// away; Delete All Control Points lets the control-point editor forget its
// undo records, so a later Undo does nothing; a drag out of the window is
// held at its edge.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include <QKeyEvent>
#include <QMouseEvent>

#include "ViewFixture.h"
#include "res/Menus.h"
#include "res/Resource.h"
#include "view/FeatureUndo.h"
#include "view/ToolRouter.h"

namespace {

// A line editor that keeps its sub-mode and notes what reaches it.
class SubModeEditor : public CTool {
public:
    SubModeEditor(ToolHost &host, std::vector<std::string> &seen) : CTool(host, kCursorCross), m_seen(seen) {}
    int GetType() const override { return 2; }
    void OnLButtonDown(const ToolPoint &) override { m_seen.push_back("down"); }
    void OnMouseMove(const ToolPoint &p) override
    {
        if (p.flags & kMkLButton)
            m_seen.push_back("drag");
    }
    void OnLButtonUp(const ToolPoint &) override { m_seen.push_back("up"); }
    void OnChar(UINT c, UINT, UINT) override { m_seen.push_back("char " + std::to_string(c)); }
    BOOL OnCommand(UINT id) override
    {
        m_subMode = id;
        return TRUE;
    }
    int GetCommandCheck(UINT id) const override { return id == m_subMode ? 1 : 0; }

private:
    std::vector<std::string> &m_seen;
    UINT m_subMode = ID_LINE_NEW;
};

// A control-point editor that places a point per click and keeps undo
// records pointing at the points it placed.
class PlacingControlPoints : public CTool {
public:
    explicit PlacingControlPoints(ToolHost &host)
        : CTool(host, kCursorCross, kMenuCtrlPtTool, static_cast<int>(std::size(kMenuCtrlPtTool)))
    {
    }
    int GetType() const override { return 4; }
    void OnLButtonDown(const ToolPoint &p) override
    {
        CControlPtList &points = *Document()->Georef().EditControlPoints(DocEditCount::NotCounted);
        CControlPt *pt = points.AddCopy(CControlPt(p.image.x, p.image.y, p.image.x * 10, p.image.y * 10));
        if (CCtrlPtUndo *r = m_undo.PushNew())
            r->RecordAdded(pt);
    }
    BOOL CanUndo() const override { return !m_undo.IsEmpty(); }
    void Undo() override { m_undo.UndoLast(*Document()->Georef().EditControlPoints(DocEditCount::NotCounted)); }
    void DropPicks() override { m_undo.Clear(); }

private:
    CCtrlPtUndoList m_undo;
};

} // namespace

TEST(RegionTools, ShiftDragInAnEditorSelectsAndGivesTheEditorBack)
{
    std::vector<std::string> seen;
    CToolRouter::RegisterTool(kToolLine, [&seen](ToolHost &h) { return std::make_unique<SubModeEditor>(h, seen); });
    CZelDoc doc;
    GiveGreyImage(doc, 200, 100, [](int x, int) { return x; });
    auto view = ShowView(doc, 400, 200); // two client pixels per image pixel
    view->OnCommand(ID_EDIT_LINE_EDITOR);
    CTool *editor = view->GetTool();
    ASSERT_EQ(editor->GetType(), 2);
    view->OnCommand(ID_LINE_MOVE_NODE);
    EXPECT_EQ(StateOf(*view, ID_LINE_MOVE_NODE).GetCheck(), 1);

    QWidget *port = view->viewport();
    DragMouse(port, QPoint(20, 20), QPoint(100, 60), Qt::ShiftModifier);
    EXPECT_EQ(view->GetTool(), editor);
    EXPECT_EQ(view->GetToolMode(), static_cast<unsigned>(kToolLine));
    EXPECT_TRUE(seen.empty()) << "the editor saw the drag: " << seen.front();
    EXPECT_EQ(StateOf(*view, ID_LINE_MOVE_NODE).GetCheck(), 1) << "its sub-mode is as it was";
    const RECT expected = view->ClientToImageRect(RECT{20, 20, 100, 60});
    const RECT &sel = view->Port().m_selection;
    EXPECT_EQ(sel.left, expected.left);
    EXPECT_EQ(sel.top, expected.top);
    EXPECT_EQ(sel.right, expected.right);
    EXPECT_EQ(sel.bottom, expected.bottom);
    EXPECT_NEAR(sel.right - sel.left, 40, 1);

    // A plain drag is the editor's again.
    DragMouse(port, QPoint(20, 20), QPoint(30, 30));
    EXPECT_EQ(seen, (std::vector<std::string>{"down", "drag", "drag", "up"}));
    seen.clear();

    // The zoom keys zoom and go nowhere else; other keys reach the editor.
    const LONG full = RectWidth(view->Port().m_window);
    SendKey(view.get(), Qt::Key_Plus, QStringLiteral("+"));
    const LONG in = RectWidth(view->Port().m_window);
    EXPECT_LT(in, full);
    SendKey(view.get(), Qt::Key_Minus, QStringLiteral("-"));
    EXPECT_GT(RectWidth(view->Port().m_window), in);
    SendKey(view.get(), Qt::Key_Plus, QStringLiteral("+"));
    SendKey(view.get(), Qt::Key_Underscore, QStringLiteral("_"));
    EXPECT_GT(RectWidth(view->Port().m_window), in);
    SendKey(view.get(), Qt::Key_B, QStringLiteral("b"));
    EXPECT_EQ(seen, (std::vector<std::string>{"char 98"}));

    view.reset();
    CToolRouter::RegisterTool(kToolLine, nullptr);
}

TEST(RegionTools, ARegionOfInterestDraggedOutShowsAndClearsAgain)
{
    CZelDoc doc;
    GiveGreyImage(doc, 200, 100, [](int, int) { return 255; });
    auto view = ShowView(doc, 400, 200);
    EXPECT_TRUE(StateOf(*view, ID_ROI_RECTANGLE).IsEnabled());
    EXPECT_FALSE(StateOf(*view, ID_ROI_CLEAR_ALL).IsEnabled());
    view->OnCommand(ID_ROI_RECTANGLE);
    ASSERT_EQ(view->GetTool()->GetType(), 8);
    EXPECT_EQ(StateOf(*view, ID_ROI_RECTANGLE).GetCheck(), 1);
    EXPECT_EQ(view->viewport()->cursor().shape(), Qt::CrossCursor);

    DragMouse(view->viewport(), QPoint(40, 40), QPoint(200, 120));
    ASSERT_EQ(doc.Vectors().ROI().GetCount(), 1);
    Pump();
    const QImage shown = view->RenderToImage();
    EXPECT_GT(CountColour(shown, qRgb(255, 50, 50)), 300) << "the outline is drawn in the region colour";

    EXPECT_TRUE(StateOf(*view, ID_ROI_CLEAR_ALL).IsEnabled());
    view->OnCommand(ID_ROI_CLEAR_ALL);
    EXPECT_TRUE(doc.Vectors().ROI().IsEmpty());
    EXPECT_EQ(CountColour(view->RenderToImage(), qRgb(255, 50, 50)), 0);

    // Done ends the tool; the pan tool shows its hand.
    view->OnCommand(ID_TOOL_DONE);
    EXPECT_EQ(view->GetToolMode(), 0u);
    view->OnCommand(ID_VIEW_PAN);
    EXPECT_EQ(view->viewport()->cursor().shape(), Qt::OpenHandCursor);
    EXPECT_EQ(StateOf(*view, ID_VIEW_PAN).GetCheck(), 1);
}

TEST(RegionTools, DeleteAllControlPointsThenUndoDoesNothing)
{
    CToolRouter::RegisterTool(kToolControlPoints,
                              [](ToolHost &h) { return std::make_unique<PlacingControlPoints>(h); });
    CZelDoc doc;
    GiveGreyImage(doc, 200, 100, [](int, int) { return 0; });
    auto view = ShowView(doc, 400, 200);
    view->OnCommand(ID_EDIT_CTRLPT_EDITOR);
    ASSERT_EQ(view->GetTool()->GetType(), 4);
    EXPECT_FALSE(StateOf(*view, ID_EDIT_DELETE_CTRLPTS).IsEnabled());

    for (QPoint p : {QPoint(10, 10), QPoint(100, 50), QPoint(300, 150)}) {
        SendMouse(view->viewport(), QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        SendMouse(view->viewport(), QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    }
    ASSERT_EQ(doc.Georef().ControlPoints().GetCount(), 3);
    EXPECT_TRUE(StateOf(*view, ID_EDIT_UNDO).IsEnabled());
    EXPECT_TRUE(view->Tools().PrepareMenu()->Find(ID_EDIT_UNDO)->enabled) << "the context menu's Undo";
    view->Port().m_coordMode = kCoordGeo;

    ASSERT_TRUE(StateOf(*view, ID_EDIT_DELETE_CTRLPTS).IsEnabled());
    view->OnCommand(ID_EDIT_DELETE_CTRLPTS);
    EXPECT_TRUE(doc.Georef().ControlPoints().IsEmpty());
    EXPECT_EQ(view->Port().m_coordMode, kCoordImage) << "no points, no map coordinates";

    // The records pointed at the freed points: they are gone, and Undo,
    // even when forced, reaches nothing.
    EXPECT_FALSE(StateOf(*view, ID_EDIT_UNDO).IsEnabled());
    EXPECT_FALSE(view->Tools().PrepareMenu()->Find(ID_EDIT_UNDO)->enabled);
    view->OnCommand(ID_EDIT_UNDO);
    view->Tools().Undo();
    EXPECT_TRUE(doc.Georef().ControlPoints().IsEmpty());
    EXPECT_EQ(view->GetTool()->GetType(), 4) << "the editor stays";

    view.reset();
    CToolRouter::RegisterTool(kToolControlPoints, nullptr);
}

TEST(RegionTools, ASelectionDraggedOutOfTheWindowEndsAtItsEdge)
{
    CZelDoc doc;
    GiveGreyImage(doc, 200, 100, [](int, int) { return 0; });
    auto view = ShowView(doc, 400, 200);
    ASSERT_EQ(view->GetTool()->GetType(), 1);
    QWidget *port = view->viewport();
    SendMouse(port, QEvent::MouseButtonPress, QPoint(100, 50), Qt::LeftButton, Qt::LeftButton);
    SendMouse(port, QEvent::MouseMove, QPoint(900, -300), Qt::NoButton, Qt::LeftButton);
    SendMouse(port, QEvent::MouseButtonRelease, QPoint(900, -300), Qt::LeftButton, Qt::NoButton);
    // Held inside the client area: the last column, the first row.
    const SIZE client = view->ClientSize();
    const RECT expected = view->ClientToImageRect(RECT{100, 0, client.cx - 1, 50});
    const RECT &sel = view->Port().m_selection;
    EXPECT_EQ(sel.left, expected.left);
    EXPECT_EQ(sel.top, expected.top);
    EXPECT_EQ(sel.right, expected.right);
    EXPECT_EQ(sel.bottom, expected.bottom);
}
