// The line editor and the line attribute tool in a real window, as a person
// uses them over a real map scan: Edit > Line Editor, New Line from the tool
// bar, a line drawn by clicks with Backspace, Ctrl+Z and a finishing key,
// a line followed by auto trace, every command of the editor's menu enabled
// and checked by its rule, Delete All Lines and Undo, and Line Attributes
// picking a line with a click. The main window's picture is kept in the
// build folder.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/ZelDoc.h"
#include "app/ui/ChildFrame.h"
#include "georef/ui/CtrlPtDlgs.h"
#include "app_ui_xvfb/XvfbInput.h"
#include "app_ui_xvfb/XvfbSamples.h"
#include "res/Resource.h"
#include "view/AttributeTools.h"
#include "view/LineTool.h"

namespace {

void KeyWith(QWidget *w, int key, Qt::KeyboardModifiers mods, const QString &text)
{
    QKeyEvent e(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(w, &e);
    Pump(5);
}

} // namespace

class LineEditorXvfbTest : public ScanXvfbFixture {};

TEST_F(LineEditorXvfbTest, DrawEditUndoAndPickOverAMapScan)
{
    if (!std::ifstream(kMapScan).good())
        GTEST_SKIP() << "the shared sample files are missing: " << kMapScan;
    CZelView *view = OpenImage(kMapScan);
    ASSERT_NE(view, nullptr);
    QWidget *port = view->viewport();
    ASSERT_GT(port->width(), 600);

    // Edit > Line Editor On/Off; New Line from the tool bar.
    EXPECT_FALSE(Enabled(frame, ID_LINE_NEW));
    Trigger(frame, ID_EDIT_LINE_EDITOR);
    EXPECT_EQ(view->GetToolMode(), static_cast<unsigned>(kToolLine));
    EXPECT_TRUE(Checked(frame, ID_EDIT_LINE_EDITOR));
    Trigger(frame, ID_LINE_NEW, true);
    EXPECT_TRUE(Checked(frame, ID_LINE_NEW, true));
    auto *tool = dynamic_cast<CChainTool *>(view->GetTool());
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(tool->IsAutoTrace()) << "a colour scan suits following";
    EXPECT_TRUE(Checked(frame, ID_LINE_AUTO_TRACE, true));

    // 'T' switches auto trace off; five clicks, Backspace, one more click,
    // Ctrl+Z, and any key finishes the line.
    Key(view, Qt::Key_T, QStringLiteral("t"));
    EXPECT_FALSE(tool->IsAutoTrace());
    for (QPoint p : {QPoint(120, 120), QPoint(420, 140), QPoint(520, 360), QPoint(300, 480), QPoint(60, 400)})
        Click(port, p);
    Mouse(port, QEvent::MouseMove, QPoint(200, 300), Qt::NoButton, Qt::NoModifier);
    Pump(20);
    ASSERT_NE(tool->GetCurrentLine(), nullptr);
    EXPECT_EQ(tool->GetCurrentLine()->GetCount(), 5);
    Key(view, Qt::Key_Backspace, QStringLiteral("\b"));
    EXPECT_EQ(tool->GetCurrentLine()->GetCount(), 4);
    Click(port, QPoint(80, 300));
    KeyWith(view, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"));
    ASSERT_NE(tool->GetCurrentLine(), nullptr);
    EXPECT_EQ(tool->GetCurrentLine()->GetCount(), 4);
    frame->grab().save(QString::fromStdString(std::string(ZEL_TEST_OUTPUT) + "/line_editor_drawing.png"));
    Key(view, Qt::Key_X, QStringLiteral("x"));
    ASSERT_EQ(doc->Vectors().Lines().GetCount(), 1);
    EXPECT_EQ(doc->Vectors().Lines().GetHead()->GetCount(), 4);
    EXPECT_EQ(tool->GetCurrentLine(), nullptr);

    // Auto trace again: the clicks follow the map's ink where they can.
    Trigger(frame, ID_LINE_AUTO_TRACE, true);
    EXPECT_TRUE(tool->IsAutoTrace());
    Click(port, QPoint(600, 200));
    Click(port, QPoint(760, 260));
    Key(view, Qt::Key_Return, QStringLiteral("\r"));
    ASSERT_EQ(doc->Vectors().Lines().GetCount(), 2);
    EXPECT_GE(doc->Vectors().Lines().GetTail()->GetCount(), 2);

    // Every command of the editor is enabled while it is current, and the
    // mode commands take the check.
    for (int id : {ID_LINE_NEW, ID_LINE_AUTO_TRACE, ID_LINE_FREE_TRACE, ID_LINE_MULTI_TRACE, ID_LINE_BOUNDARY_TRACE,
                   ID_LINE_NEW_RECTANGLE, ID_LINE_NEW_CIRCLE, ID_LINE_BSPLINE, ID_LINE_SMOOTH, ID_LINE_ADD_NODE,
                   ID_LINE_MOVE_NODE, ID_LINE_DELETE_NODE, ID_LINE_JOIN, ID_LINE_CLOSE, ID_LINE_MOVE, ID_LINE_COPY,
                   ID_LINE_SPLIT, ID_LINE_REVERSE, ID_LINE_DELETE, ID_LINE_DELETE_ALL, ID_LINE_SNAP_END,
                   ID_LINE_SNAP_NODE, ID_LINE_SNAP_LINE, ID_LINE_SNAP_DISTANCE, ID_LINE_HIGHLIGHT,
                   ID_LINE_LABEL_CONTOURS, ID_LINE_SET_LAYER, ID_LINE_FORM_POLYGON, ID_LINE_SET_SMOOTHING})
        EXPECT_TRUE(Enabled(frame, id)) << id;
    for (int id : {ID_LINE_MOVE_NODE, ID_LINE_SPLIT, ID_LINE_JOIN, ID_LINE_REVERSE, ID_LINE_COPY, ID_LINE_CLOSE}) {
        Trigger(frame, id, true);
        EXPECT_TRUE(Checked(frame, id, true)) << id;
    }
    Trigger(frame, ID_LINE_SNAP_NODE, true);
    EXPECT_TRUE(Checked(frame, ID_LINE_SNAP_NODE, true));
    EXPECT_EQ(doc->Settings().snapMode, kSnapNode);
    Trigger(frame, ID_LINE_SNAP_NODE, true);
    EXPECT_EQ(doc->Settings().snapMode, kSnapOff);

    // Label Contours from the tool bar: a drag across the first line, the
    // values from the dialog.
    const CChainToolServices saved = CChainTool::Services();
    CChainTool::Services().contourValues = [](ToolHost &, long total, float &start, float &increment) {
        EXPECT_EQ(total, 1);
        start = 250.0f;
        increment = 5.0f;
        return true;
    };
    Trigger(frame, ID_LINE_LABEL_CONTOURS, true);
    Drag(port, QPoint(270, 60), QPoint(270, 200));
    CChainTool::Services() = saved;
    EXPECT_EQ(doc->Vectors().Lines().GetHead()->m_id, 250.0f);

    // Reverse from the tool bar and a click on the first line; Undo from
    // the Edit menu puts it back.
    const CPointf first = doc->Vectors().Lines().GetHead()->GetPoint(0);
    Trigger(frame, ID_LINE_REVERSE, true);
    Click(port, QPoint(270, 130));
    EXPECT_NE(doc->Vectors().Lines().GetHead()->GetPoint(0), first);
    Trigger(frame, ID_EDIT_UNDO);
    EXPECT_EQ(doc->Vectors().Lines().GetHead()->GetPoint(0), first);

    // Delete All Lines asks; Undo brings the lines back.
    ui.answers.push_back(Answer::Yes);
    Trigger(frame, ID_LINE_DELETE_ALL);
    EXPECT_TRUE(ui.Saw("Delete all lines?"));
    EXPECT_EQ(doc->Vectors().Lines().GetCount(), 0);
    Trigger(frame, ID_EDIT_UNDO, true);
    EXPECT_EQ(doc->Vectors().Lines().GetCount(), 2);

    // Done; Edit > Line Attributes: a click picks the drawn line.
    Trigger(frame, ID_TOOL_DONE, true);
    EXPECT_EQ(view->GetToolMode(), 0u);
    Trigger(frame, ID_EDIT_LINE_ATTRIBUTES);
    EXPECT_EQ(view->GetToolMode(), static_cast<unsigned>(kToolLineAttributes));
    auto *attributes = dynamic_cast<CChainAttrTool *>(view->GetTool());
    ASSERT_NE(attributes, nullptr);
    Click(port, QPoint(270, 131));
    EXPECT_NE(attributes->GetPicked(), nullptr);
    Pump(50);
    frame->grab().save(QString::fromStdString(std::string(ZEL_TEST_OUTPUT) + "/line_editor_result.png"));
    Trigger(frame, ID_TOOL_DONE, true);
    EXPECT_EQ(view->GetToolMode(), 0u);
}

// The control-point editor over the same scan: a point placed through its
// dialog, moved, deleted, each taken back by Edit > Undo like any other
// editor's edit.
TEST_F(LineEditorXvfbTest, ControlPointEditsAreUndoneFromTheEditMenu)
{
    if (!std::ifstream(kMapScan).good())
        GTEST_SKIP() << "the shared sample files are missing: " << kMapScan;
    InstallControlPointDialogs();
    CZelView *view = OpenImage(kMapScan);
    ASSERT_NE(view, nullptr);
    QWidget *port = view->viewport();
    CZelDoc *doc = frame->ActiveDocument();
    ASSERT_NE(doc, nullptr);
    Trigger(frame, ID_EDIT_CTRLPT_EDITOR);
    EXPECT_FALSE(Enabled(frame, ID_EDIT_UNDO));
    bool seen = false;
    WhenModal<CDialogCntrlPt>(
        [](CDialogCntrlPt *dlg) {
            dlg->FieldEdit(CCtrlPtDlgModel::kToX)->setText(QStringLiteral("500000"));
            dlg->FieldEdit(CCtrlPtDlgModel::kToY)->setText(QStringLiteral("4000000"));
            dlg->accept();
        },
        &seen);
    Click(port, QPoint(200, 200));
    ASSERT_TRUE(seen);
    ASSERT_EQ(doc->Georef().ControlPoints().GetCount(), 1);
    // The first autosave, a minute after the first change, keeps the edit's
    // record.
    frame->RunFirstAutosaves();
    ASSERT_TRUE(Enabled(frame, ID_EDIT_UNDO));
    ASSERT_TRUE(Enabled(frame, ID_EDIT_UNDO, true));
    const double x0 = doc->Georef().ControlPoints().GetAt(0)->m_sourceX;

    Trigger(frame, ID_CTRLPT_MOVE);
    Drag(port, QPoint(200, 200), QPoint(260, 240));
    EXPECT_NE(doc->Georef().ControlPoints().GetAt(0)->m_sourceX, x0);
    Trigger(frame, ID_EDIT_UNDO);
    EXPECT_EQ(doc->Georef().ControlPoints().GetAt(0)->m_sourceX, x0);
    // Ctrl+Z in the view, as in every other editor.
    Drag(port, QPoint(200, 200), QPoint(260, 240));
    KeyWith(view, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"));
    EXPECT_EQ(doc->Georef().ControlPoints().GetAt(0)->m_sourceX, x0);

    Trigger(frame, ID_CTRLPT_DELETE);
    Click(port, QPoint(200, 200));
    EXPECT_EQ(doc->Georef().ControlPoints().GetCount(), 0);
    Trigger(frame, ID_EDIT_UNDO, true);
    EXPECT_EQ(doc->Georef().ControlPoints().GetCount(), 1);
    Trigger(frame, ID_EDIT_UNDO);
    EXPECT_EQ(doc->Georef().ControlPoints().GetCount(), 0); // the New taken back too
    EXPECT_FALSE(Enabled(frame, ID_EDIT_UNDO));
    Trigger(frame, ID_TOOL_DONE, true);
}
