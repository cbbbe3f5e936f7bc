// The control-point tool without a window: picking within 50 image pixels,
// the shared picked point, moving, changing and deleting with their undo,
// the report and the triangulation commands, and the picks dropped when
// the document changes behind the tool.
#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include "FakeToolHost.h"
#include "app/CursorStatus.h"
#include "app/ZelDoc.h"
#include "georef/ControlPtStats.h"
#include "platform/UiServices.h"
#include "res/Resource.h"
#include "view/ControlPointCommands.h"
#include "view/ControlPointTool.h"
#include "view/ToolRouter.h"

namespace {

// Each dialog answer in turn: OK with new target values, or Cancel; what
// the dialogs were shown is kept.
struct ControlPointAnswer {
    // True stands for OK. With false the two values are ignored and the model goes back as it
    // came.
    bool ok;
    double toX, toY;
};

// Takes the place of the real dialogs and uses up one answer for each control-point dialog, front
// to back. When none is left the dialog counts as cancelled, so one that a test did not expect
// changes no point but still appears in shown.
class ScriptedControlPointDialogs : public CControlPointDialogs {
public:
    std::deque<ControlPointAnswer> answers;
    std::vector<CCtrlPtDlgModel> shown;
    int reports = 0;

    bool RunControlPointDlg(CCtrlPtDlgModel &model) override
    {
        // The copy is made before the answer is written in, so shown holds what the tool proposed
        // and not what the user entered.
        shown.push_back(model);
        if (answers.empty())
            return false;
        // The answer is copied because pop_front destroys the element.
        const ControlPointAnswer a = answers.front();
        answers.pop_front();
        if (a.ok) {
            model.m_value[CCtrlPtDlgModel::kToX] = a.toX;
            model.m_value[CCtrlPtDlgModel::kToY] = a.toY;
        }
        return a.ok;
    }
    void RunStatisticsDlg(CCtrlPtStatModel &model) override
    {
        reports++;
        model.Open();
    }
};

class ControlPointToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set returns the dialogs that were in place, and TearDown puts them back.
        m_previous = Prompts<CControlPointDialogs>::Set(&dialogs);
        // The picked point is shared by the whole program, so a pick left by another test would
        // otherwise turn up as the target of the first New.
        SharedPickedCtrlPoint() = SharedPickedPoint{};
    }
    void TearDown() override { Prompts<CControlPointDialogs>::Set(m_previous); }

    // Returns the point inside the document's list, so a test can compare its address with the
    // tool's pick. The pointer is good until the point is deleted.
    CControlPt *AddPoint(double sx, double sy, double tx = 0, double ty = 0)
    {
        CControlPt *pt = doc.Georef().EditControlPoints()->AddNew();
        *pt = CControlPt(sx, sy, tx, ty);
        return pt;
    }

    RecordingUiServices ui;
    ScopedUi scope{ui};
    ScriptedControlPointDialogs dialogs;
    CZelDoc doc;
    FakeHost host{&doc};
    CControlPtsTool tool{host};

private:
    CControlPointDialogs *m_previous = nullptr;
};

} // namespace

TEST_F(ControlPointToolTest, PicksWithinFiftyImagePixels)
{
    AddPoint(100, 100, 7, 8);
    struct Case {
        float x;
        bool picked;
    };
    // The limit itself counts as a hit: from the point at x = 100, both 150.0 and 50.0 are exactly
    // 50 away. The other two are 50.5 away and miss.
    for (const Case c : {Case{150.0f, true}, Case{150.5f, false}, Case{49.5f, false}, Case{50.0f, true}}) {
        ui.events.clear();
        ASSERT_TRUE(tool.OnCommand(ID_CTRLPT_CHECK));
        tool.OnLButtonDown(ToolPointAt(c.x, 100));
        if (c.picked) {
            ASSERT_EQ(ui.Messages().size(), 1u) << c.x;
            // rfind with position 0 can match at the start alone, so this asks whether the message
            // begins with the text.
            EXPECT_EQ(ui.Messages()[0].rfind("Source X=100.000000 Y=100.000000", 0), 0u) << ui.Messages()[0];
        } else {
            EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Please select a control point to check."}) << c.x;
        }
    }
    // Every mode names itself; an empty list has no point to act on.
    doc.Georef().EditControlPoints()->RemoveAll();
    const std::pair<UINT, const char *> modes[] = {
        {ID_CTRLPT_MOVE, "Please select a control point to move."},
        {ID_CTRLPT_DELETE, "Please select a control point to delete."},
        {ID_CTRLPT_MODIFY, "Please select a control point to modify."},
    };
    for (const auto &[id, text] : modes) {
        ui.events.clear();
        tool.OnCommand(id);
        tool.OnLButtonDown(ToolPointAt(10, 10));
        EXPECT_EQ(ui.Messages(), std::vector<std::string>{text});
    }
    // Checks and missed clicks leave no undo record.
    EXPECT_FALSE(tool.CanUndo());
}

TEST_F(ControlPointToolTest, SharedPickUsedOnceAndKeptByCancel)
{
    // Pick Point takes what the status bar shows (here map coordinates).
    SharedCursorStatus().x = 512345.678;
    SharedCursorStatus().y = 4123456.5;
    tool.OnCommand(ID_CTRLPT_PICK);
    EXPECT_EQ(tool.GetCursor(), 120);
    tool.OnLButtonDown(ToolPointAt(30, 40));
    EXPECT_EQ(SharedPickedCtrlPoint().flag, 1);
    // X passes through a float, whose steps are 1/32 at this size: 512345.678 becomes 512345.6875
    // and prints as .69. Y fits exactly. The target is compared as a float further down for the
    // same reason.
    EXPECT_EQ(ui.status, "Point X=512345.69, Y=4123456.50 is picked for the source image. Use New Control Point to "
                         "accept the point.");

    tool.OnCommand(ID_CTRLPT_NEW);
    // One answer for each of the three clicks in New mode: Cancel, then OK twice.
    dialogs.answers = {{false, 0, 0}, {true, 1, 2}, {true, 3, 4}};
    // Cancel: nothing added, the pick stays for the next New.
    tool.OnLButtonDown(ToolPointAt(70, 80));
    EXPECT_EQ(doc.Georef().ControlPoints().GetCount(), 0);
    EXPECT_EQ(SharedPickedCtrlPoint().flag, 1);
    tool.OnLButtonDown(ToolPointAt(70, 80));
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_FLOAT_EQ(static_cast<float>(dialogs.shown[1].m_value[CCtrlPtDlgModel::kToX]), 512345.678f);
    // The pick fills the target side alone; the source is the place clicked.
    EXPECT_EQ(dialogs.shown[1].m_value[CCtrlPtDlgModel::kFromX], 70.0);
    // OK uses the pick up, where Cancel left the flag at 1.
    EXPECT_EQ(SharedPickedCtrlPoint().flag, 0);
    // Used once: the next New proposes the click itself.
    tool.OnLButtonDown(ToolPointAt(90, 95));
    EXPECT_EQ(dialogs.shown[2].m_value[CCtrlPtDlgModel::kToX], 90.0);
    EXPECT_EQ(dialogs.shown[2].m_value[CCtrlPtDlgModel::kToY], 95.0);
    ASSERT_EQ(doc.Georef().ControlPoints().GetCount(), 2);
    // The entered 1 is stored, not the proposed pick.
    EXPECT_EQ(doc.Georef().ControlPoints().GetAt(0)->m_targetX, 1.0);
    EXPECT_EQ(doc.Georef().ControlPoints().GetAt(1)->m_sourceY, 95.0);

    // Undo takes the newest away.
    tool.Undo();
    ASSERT_EQ(doc.Georef().ControlPoints().GetCount(), 1);
    EXPECT_EQ(doc.Georef().ControlPoints().GetAt(0)->m_targetX, 1.0);
}

TEST_F(ControlPointToolTest, MoveAndDeleteUndo)
{
    AddPoint(10, 10, 1, 1);
    CControlPt *b = AddPoint(200, 100, 2, 2);
    AddPoint(300, 300, 3, 3);

    tool.OnCommand(ID_CTRLPT_MOVE);
    // The click is about 7 pixels from the point at (200, 100), well within reach.
    tool.OnLButtonDown(ToolPointAt(205, 105));
    EXPECT_EQ(tool.GetPicked(), b);
    EXPECT_TRUE(host.capture);
    tool.OnMouseMove(ToolPointAt(240, 130));
    tool.OnLButtonUp(ToolPointAt(240, 130));
    EXPECT_FALSE(host.capture);
    // The point lands where the mouse is, at (240, 130). The 5 pixels between the first click and
    // the point are not kept; otherwise it would be (235, 125).
    EXPECT_EQ(b->m_sourceX, 240.0);
    EXPECT_EQ(b->m_sourceY, 130.0);
    EXPECT_EQ(b->m_targetX, 2.0); // the map position stays
    EXPECT_EQ(tool.GetPicked(), nullptr);
    EXPECT_EQ(doc.Project().IsProjectModified(), 1);

    tool.OnCommand(ID_CTRLPT_DELETE);
    tool.OnLButtonDown(ToolPointAt(12, 8));
    ASSERT_EQ(doc.Georef().ControlPoints().GetCount(), 2);
    // The first point is gone and b moves up to index 0 at the same address, so pointers to the
    // remaining points stay good.
    EXPECT_EQ(doc.Georef().ControlPoints().GetAt(0), b);

    tool.OnCommand(ID_CTRLPT_MODIFY);
    dialogs.answers = {{true, 50, 60}};
    // After the deletion the point at (300, 300) has index 1, which the checks below rely on.
    tool.OnLButtonDown(ToolPointAt(300, 300));
    EXPECT_EQ(doc.Georef().ControlPoints().GetAt(1)->m_targetY, 60.0);
    EXPECT_EQ(dialogs.shown.back().m_value[CCtrlPtDlgModel::kFromX], 300.0);

    // A move, a deletion and a change make one record each, and Undo takes them back newest first.
    ASSERT_EQ(tool.UndoList().GetCount(), 3);
    tool.Undo(); // the change
    EXPECT_EQ(doc.Georef().ControlPoints().GetAt(1)->m_targetY, 3.0);
    tool.Undo(); // the deletion: back at the end of the list
    ASSERT_EQ(doc.Georef().ControlPoints().GetCount(), 3);
    // The restored point was first in the list and is now last, so indexes taken before the
    // deletion no longer hold.
    EXPECT_EQ(doc.Georef().ControlPoints().GetAt(2)->m_sourceX, 10.0);
    tool.Undo(); // the move
    // The pointer b still names the moved point after another point was removed and brought back.
    EXPECT_EQ(b->m_sourceX, 200.0);
    EXPECT_EQ(b->m_sourceY, 100.0);
    EXPECT_FALSE(tool.CanUndo());
}

// A cancelled Modify dialog changes nothing and leaves nothing to undo;
// undo then reaches the edit before it.
TEST_F(ControlPointToolTest, CancelledModifyLeavesNoUndoRecord)
{
    CControlPt *a = AddPoint(10, 10, 1, 1);
    tool.OnCommand(ID_CTRLPT_MOVE);
    tool.OnLButtonDown(ToolPointAt(12, 12));
    tool.OnMouseMove(ToolPointAt(40, 30));
    tool.OnLButtonUp(ToolPointAt(40, 30));
    ASSERT_EQ(tool.UndoList().GetCount(), 1);

    tool.OnCommand(ID_CTRLPT_MODIFY);
    dialogs.answers = {{false, 0, 0}};
    // The point is looked for at (40, 30), where the move has put it.
    tool.OnLButtonDown(ToolPointAt(40, 30));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(a->m_targetX, 1.0);
    // The count is still that of the move alone.
    EXPECT_EQ(tool.UndoList().GetCount(), 1);
    tool.Undo(); // the move, not the cancelled dialog
    EXPECT_EQ(a->m_sourceX, 10.0);
    EXPECT_FALSE(tool.CanUndo());
}

TEST_F(ControlPointToolTest, MenuChecksTheMode)
{
    tool.OnCommand(ID_CTRLPT_DELETE);
    // The checks in the menu are brought up to date here, not when the mode changes.
    tool.PrepareMenu();
    EXPECT_TRUE(tool.Menu().Find(ID_CTRLPT_DELETE)->checked);
    EXPECT_FALSE(tool.Menu().Find(ID_CTRLPT_NEW)->checked);
    // The answer has three values: 1 for the mode in force, 0 for another mode of this tool, and
    // -1 for a command that is not the tool's, such as one for lines.
    EXPECT_EQ(tool.GetCommandCheck(ID_CTRLPT_DELETE), 1);
    EXPECT_EQ(tool.GetCommandCheck(ID_CTRLPT_MOVE), 0);
    EXPECT_EQ(tool.GetCommandCheck(ID_LINE_NEW), -1);
    // False tells the caller that the tool did not handle the command.
    EXPECT_FALSE(tool.OnCommand(ID_TOOL_DONE));
}

// The tool behind a router, in move mode over one point at (20, 20).
class ControlPointToolRouterTest : public ::testing::Test {
protected:
    ControlPointToolRouterTest()
    {
        // The factory must be registered before SetTool asks for the tool, and it is what makes
        // the cast below valid, since it builds this very type.
        CToolRouter::RegisterTool(kToolControlPoints,
                                  [](ToolHost &h) { return std::make_unique<CControlPtsTool>(h); });
        tool = static_cast<CControlPtsTool *>(router.SetTool(kToolControlPoints));
        pt = doc.Georef().EditControlPoints()->AddNew();
        *pt = CControlPt(20, 20, 0, 0);
        router.Command(ID_CTRLPT_MOVE);
    }
    // The registry outlives the test, so the factory is taken out again.
    ~ControlPointToolRouterTest() override { CToolRouter::RegisterTool(kToolControlPoints, nullptr); }

    RecordingUiServices ui;
    ScopedUi scope{ui};
    CZelDoc doc;
    FakeHost host{&doc};
    CToolRouter router{host};
    // Points at the tool the router built and keeps; the test must not delete it.
    CControlPtsTool *tool = nullptr;
    CControlPt *pt = nullptr;
};

TEST_F(ControlPointToolRouterTest, DropsPicksWhenTheDocumentChanges)
{
    ASSERT_EQ(tool->GetType(), 4);
    // The router takes window positions. With the fake view's scale of 1 and origin of 0 these
    // equal image positions, so the click hits the point at (20, 20).
    router.LButtonDown(POINT{20, 20}, kMkLButton);
    router.MouseMove(POINT{25, 26}, kMkLButton);
    EXPECT_EQ(tool->GetPicked(), pt);
    // Delete All Control Points frees the point under the drag.
    doc.Georef().EditControlPoints()->RemoveAll();
    // Reporting the change lets the next mouse event drop the pick before the tool would write to
    // the freed point.
    doc.NoteChange();
    router.MouseMove(POINT{30, 30}, kMkLButton);
    EXPECT_EQ(tool->GetPicked(), nullptr);
    EXPECT_FALSE(router.CanUndo());
    // Letting the button go ends a drag whose point no longer exists, and that has to pass without
    // touching it.
    router.LButtonUp(POINT{30, 30}, 0);
}

// Ctrl+Z in the view takes back a control point's move as Edit > Undo does,
// whether it comes as the control character or as Z with Ctrl held.
TEST_F(ControlPointToolRouterTest, CtrlZUndoesTheLastEdit)
{
    const struct {
        UINT character, flags;
    } keys[] = {{26, 0}, {'z', kMkControl}};
    for (const auto &key : keys) {
        // The second round presses at (20, 20) again, so it depends on the first undo having put
        // the point back.
        router.LButtonDown(POINT{20, 20}, kMkLButton);
        router.MouseMove(POINT{30, 30}, kMkLButton);
        router.LButtonUp(POINT{30, 30}, 0);
        // Without this check a drag that moved nothing would make the undo look successful.
        ASSERT_NE(pt->m_sourceX, 20.0);
        EXPECT_TRUE(router.Char(key.character, 1, key.flags));
        EXPECT_EQ(pt->m_sourceX, 20.0);
        EXPECT_EQ(pt->m_sourceY, 20.0);
    }
    EXPECT_FALSE(router.CanUndo());
}

TEST(ControlPointCommands, ReportNeedsThreePoints)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    ScriptedControlPointDialogs dialogs;
    CControlPointDialogs *previous = Prompts<CControlPointDialogs>::Set(&dialogs);
    CZelDoc doc;
    for (int i = 0; i < 2; i++)
        *doc.Georef().EditControlPoints()->AddNew() = CControlPt(i * 100, i * 50, i, i * 2);
    ShowControlPointStatistics(doc);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"3 or more control points are required."});
    // With two points the message takes the place of the report, and the dialog is not opened.
    EXPECT_EQ(dialogs.reports, 0);
    *doc.Georef().EditControlPoints()->AddNew() = CControlPt(0, 300, 7, 9);
    ShowControlPointStatistics(doc);
    EXPECT_EQ(dialogs.reports, 1);
    // There is no fixture to restore the dialogs here. The checks above are all EXPECT, so a
    // failed one does not skip this line.
    Prompts<CControlPointDialogs>::Set(previous);
}

TEST(ControlPointCommands, TriangulateKeepsTrianglesOnFailure)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    // The workspace runs from 0 to 199 both ways and holds all three points.
    doc.SetWorkspace(RECT{0, 0, 199, 199});
    DisplayOptions options;
    *doc.Georef().EditControlPoints()->AddNew() = CControlPt(20, 20, 0, 0);
    *doc.Georef().EditControlPoints()->AddNew() = CControlPt(180, 30, 100, 0);
    *doc.Georef().EditControlPoints()->AddNew() = CControlPt(90, 170, 50, 100);
    ASSERT_TRUE(TriangulateControlPoints(doc, options));
    // Success also turns the display of the triangles on.
    EXPECT_TRUE(options.triangulation);
    const int triangles = doc.Vectors().Triangles().GetCount();
    EXPECT_GT(triangles, 0);

    // Two points are left, too few for a triangle.
    doc.Georef().EditControlPoints()->Delete(doc.Georef().ControlPoints().GetAt(2));
    // The switch is cleared first, so the last check can tell that a failed run does not turn it
    // on.
    options.triangulation = FALSE;
    EXPECT_FALSE(TriangulateControlPoints(doc, options));
    EXPECT_EQ(ui.Messages().back(), "Error generating Delaunay Triangluation. Check your control points.");
    // The triangles of the earlier run survive, so a failed attempt does not cost the user the
    // result already there.
    EXPECT_EQ(doc.Vectors().Triangles().GetCount(), triangles);
    EXPECT_FALSE(options.triangulation);
}
