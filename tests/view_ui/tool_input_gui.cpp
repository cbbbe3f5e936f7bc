// The view's mouse and keys in a window: the cursor record follows the
// mouse without a click, and presses, moves, releases and typed keys reach
// the current tool in client and image pixels, while the zoom keys do not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QMouseEvent>

#include "ViewFixture.h"
#include "app/CursorStatus.h"
#include "res/Resource.h"
#include "view/LineTool.h"
#include "view/ToolRouter.h"

namespace {

struct Seen {
    std::vector<std::string> events;
    ToolPoint last;
};

class RecordingTool : public CTool {
public:
    RecordingTool(ToolHost &host, Seen &seen) : CTool(host, kCursorCross), m_seen(seen) {}
    int GetType() const override { return 2; }
    void OnLButtonDown(const ToolPoint &p) override { Note("down", p); }
    void OnMouseMove(const ToolPoint &p) override { Note("move", p); }
    void OnLButtonUp(const ToolPoint &p) override { Note("up", p); }
    void OnLButtonDblClk(const ToolPoint &p) override { Note("dblclk", p); }
    void OnChar(UINT c, UINT, UINT) override { m_seen.events.push_back("char " + std::to_string(c)); }

private:
    void Note(const char *what, const ToolPoint &p)
    {
        m_seen.events.push_back(what);
        m_seen.last = p;
    }
    Seen &m_seen;
};

// Right-clicks the view and picks the item of its context menu.
void ChooseFromContextMenu(QWidget *port, QPoint pos, const QString &item)
{
    QTimer::singleShot(20, [item] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "no context menu";
        for (QAction *a : menu->actions())
            if (QString(a->text()).remove(QLatin1Char('&')) == item) { // the text without its access key
                menu->setActiveAction(a);
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QCoreApplication::sendEvent(menu, &enter);
                return;
            }
        menu->close();
        ADD_FAILURE() << "no item " << item.toStdString();
    });
    SendMouse(port, QEvent::MouseButtonPress, pos, Qt::RightButton, Qt::RightButton);
    SendMouse(port, QEvent::MouseButtonRelease, pos, Qt::RightButton, Qt::NoButton);
}

} // namespace

TEST(ViewInput, CursorRecordFollowsTheMouseWithoutAClick)
{
    CZelDoc doc;
    GiveGreyImage(doc, 200, 100, [](int x, int y) { return (x + 2 * y) & 0xFF; });
    auto view = ShowView(doc, 400, 200); // two client pixels per image pixel
    ASSERT_NEAR(view->GetScaleX(), 2.0, 0.02);

    int published = 0;
    CursorStatusListener() = [&published] { published++; };
    SendMouse(view->viewport(), QEvent::MouseMove, QPoint(101, 61), Qt::NoButton, Qt::NoButton);
    CursorStatusListener() = nullptr;

    const CursorStatus &status = SharedCursorStatus();
    const CPointf expected = view->ClientToImagePointf(POINT{101, 61});
    EXPECT_DOUBLE_EQ(status.x, static_cast<double>(expected.x));
    EXPECT_DOUBLE_EQ(status.y, static_cast<double>(expected.y));
    const int x = static_cast<int>(expected.x), y = static_cast<int>(expected.y);
    EXPECT_EQ(status.value, (x + 2 * y) & 0xFF);
    EXPECT_EQ(published, 1) << "the status bar is told at once";
}

TEST(ViewInput, EventsReachTheCurrentTool)
{
    Seen seen;
    CToolRouter::RegisterTool(kToolLine, [&seen](ToolHost &host) { return std::make_unique<RecordingTool>(host, seen); });
    CZelDoc doc;
    GiveGreyImage(doc, 200, 100, [](int, int) { return 0; });
    auto view = ShowView(doc, 400, 200);
    ASSERT_NE(view->GetTool(), nullptr);
    EXPECT_EQ(view->GetTool()->GetType(), 1) << "the region tool is the default";

    // The editor's command starts it.
    CCmdUI editor(ID_EDIT_LINE_EDITOR);
    view->OnUpdateCommand(editor);
    EXPECT_TRUE(editor.IsEnabled());
    view->OnCommand(ID_EDIT_LINE_EDITOR);
    ASSERT_NE(view->GetTool(), nullptr);
    EXPECT_EQ(view->GetToolMode(), static_cast<unsigned>(kToolLine));
    EXPECT_EQ(view->viewport()->cursor().shape(), Qt::CrossCursor);

    QWidget *port = view->viewport();
    SendMouse(port, QEvent::MouseButtonPress, QPoint(40, 20), Qt::LeftButton, Qt::LeftButton);
    SendMouse(port, QEvent::MouseMove, QPoint(60, 30), Qt::NoButton, Qt::LeftButton);
    // Held down, the mouse outside the window is kept at its edge.
    SendMouse(port, QEvent::MouseMove, QPoint(-30, 500), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(seen.last.client.x, 0);
    EXPECT_EQ(seen.last.client.y, view->ClientSize().cy - 1);
    SendMouse(port, QEvent::MouseButtonRelease, QPoint(60, 30), Qt::LeftButton, Qt::NoButton);
    SendMouse(port, QEvent::MouseButtonDblClick, QPoint(60, 30), Qt::LeftButton, Qt::LeftButton);
    EXPECT_NEAR(seen.last.image.x, 30.0f, 0.5f);
    EXPECT_NEAR(seen.last.image.y, 15.0f, 0.5f);

    // Typed keys go to the tool; the zoom keys zoom and go nowhere else.
    const RECT before = view->Port().m_window;
    SendKey(view.get(), Qt::Key_A, QStringLiteral("a"));
    SendKey(view.get(), Qt::Key_Escape, QString());
    SendKey(view.get(), Qt::Key_Plus, QStringLiteral("+"));
    EXPECT_LT(RectWidth(view->Port().m_window), RectWidth(before));

    EXPECT_EQ(seen.events, (std::vector<std::string>{"down", "move", "move", "up", "dblclk", "char 97", "char 27"}));

    view->OnCommand(ID_EDIT_LINE_EDITOR);
    EXPECT_EQ(view->GetToolMode(), 0u);
    EXPECT_EQ(view->viewport()->cursor().shape(), Qt::ArrowCursor);
    view.reset();
    CToolRouter::RegisterTool(kToolLine, nullptr);
}

// A line drawn in the line editor and ended by the context menu's "Done" is
// taken back whole by one Edit > Undo, which the tool bar offers.
TEST(ViewInput, LineEndedByDoneIsTakenBackByOneUndo)
{
    CToolRouter::RegisterTool(kToolLine, nullptr);
    RegisterLineEditorTools();
    CZelDoc doc;
    GiveGreyImage(doc, 200, 100, [](int, int) { return 255; });
    doc.Vectors().EditLines()->NewChain()->SetPoints({CPointf{5, 5}, CPointf{50, 5}});
    auto view = ShowView(doc, 400, 200);
    view->OnCommand(ID_EDIT_LINE_EDITOR);
    ASSERT_EQ(view->GetToolMode(), static_cast<unsigned>(kToolLine));

    QWidget *port = view->viewport();
    for (const QPoint at : {QPoint(40, 40), QPoint(120, 60), QPoint(200, 140)}) {
        SendMouse(port, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        SendMouse(port, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }
    ChooseFromContextMenu(port, QPoint(200, 140), QStringLiteral("Done"));
    Pump(50);
    EXPECT_EQ(view->GetToolMode(), 0u) << "Done leaves the editor";
    ASSERT_EQ(doc.Vectors().Lines().GetCount(), 2);
    EXPECT_EQ(doc.Vectors().Lines().GetTail()->GetCount(), 3);

    ASSERT_TRUE(Enabled(*view, ID_EDIT_UNDO)) << "the new line can be taken back";
    view->OnCommand(ID_EDIT_UNDO);
    ASSERT_EQ(doc.Vectors().Lines().GetCount(), 1);
    EXPECT_EQ(doc.Vectors().Lines().GetHead()->GetCount(), 2) << "the line that was there stays";
    EXPECT_FALSE(Enabled(*view, ID_EDIT_UNDO));

    // Another change by a command of the view ends the editor's records:
    // they could point at lines that are gone.
    view->OnCommand(ID_EDIT_LINE_EDITOR);
    for (const QPoint at : {QPoint(40, 40), QPoint(120, 60)}) {
        SendMouse(port, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        SendMouse(port, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }
    view->OnCommand(ID_TOOL_DONE);
    EXPECT_TRUE(Enabled(*view, ID_EDIT_UNDO));
    doc.Vectors().EditLines()->DeleteChain(doc.Vectors().Lines().GetTail());
    doc.NoteChange();
    EXPECT_FALSE(Enabled(*view, ID_EDIT_UNDO));
    view.reset();
    CToolRouter::RegisterTool(kToolLine, nullptr);
}
