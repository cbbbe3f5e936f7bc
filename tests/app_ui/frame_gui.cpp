// The main frame: windows and menus, the command route and the update
// rules, the bars, the status panes and the layer box, opening files.
#include <fstream>
#include <thread>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QThread>
#include <QSettings>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QAbstractScrollArea>
#include <QKeySequenceEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>

#include "AppFixture.h"
#include "support/TestUi.h"
#include "app/ZelDoc.h"
#include "app/ui/AboutDlg.h"
#include "app/ui/Monitors.h"
#include "app/ui/ShortcutKeys.h"
#include "app/ui/ChildFrame.h"
#include "app/CursorStatus.h"
#include "app/ui/MainFrame.h"
#include "app/ui/QtUiServices.h"
#include "app/ui/Registry.h"
#include "app/ui/Resources.h"
#include "app/ui/ToolsBar.h"
#include "formats/FormatRegistry.h"
#include "res/Resource.h"

namespace {

// A view that takes commands, as the image view will.
class CommandView : public QWidget, public CCmdTarget {
public:
    // The two counters tell the route test which handler ran. One command is registered with an
    // update rule and the other without, so the two ways an item gets its state can be told apart.
    explicit CommandView(QWidget *parent) : QWidget(parent)
    {
        // The rule sets the check to 1. The document's handler for the same id is added without a
        // rule, so a check of 1 in the route test has to come from this view.
        m_commands.On(ID_VIEW_ZOOMIN, [this] { zoomed++; }, [](CCmdUI &ui) { ui.SetCheck(1); });
        m_commands.On(ID_EDIT_COPY, [this] { copied++; });
    }
    int zoomed = 0;
    int copied = 0;
};

// Has the signature the image view factory hook expects. The document is not needed here, and the
// parent widget owns the new view in the usual Qt way.
QWidget *MakeCommandView(CZelDoc *, QWidget *parent)
{
    return new CommandView(parent);
}

class FrameTest : public StartedAppFixture {};

// Adds a layer after those the document already has. The on state matters to the layer box test: a
// layer that is switched off must not appear in the box.
void AddLayer(CZelDoc &doc, const std::string &name, bool on)
{
    CLayer *layer = doc.Vectors().EditLayers()->AddNewLayer();
    layer->m_name = name;
    layer->SetOn(on ? TRUE : FALSE);
}

// Writes a 40 x 30 sheet with the value 128 in all pixels. Other tests lean on these numbers: the
// width 40 after opening, 128 in the coordinate pane, and 127 once the sheet is negated. A failed
// save is reported with EXPECT because ASSERT cannot be used in a function that returns a value.
std::string WriteFlatGreyPng(const TempDir &dir, const std::string &name)
{
    QImage image(40, 30, QImage::Format_Grayscale8);
    image.fill(128);
    const std::string path = dir.File(name);
    EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
    return path;
}

} // namespace

// The menu bar is swapped with the active window: Edit and Window are there while a document is
// open, and closing the last one brings the frame's own bar back.
TEST_F(FrameTest, MenusFollowTheActiveWindow)
{
    EXPECT_EQ(frame->CurrentMenuId(), IDR_MAINFRAME);
    QStringList titles;
    for (QAction *a : frame->menuBar()->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&View", "&Image", "Ve&ctor", "&Help"}));

    CImageFrame *window = app->NewDocument();
    EXPECT_EQ(frame->CurrentMenuId(), IDR_ZELTYPE);
    EXPECT_EQ(window->DocTitle(), "Zel1");
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Tovi Software Zel - Zel1"));
    titles.clear();
    for (QAction *a : frame->menuBar()->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&View", "&Image", "Ve&ctor", "&Window", "&Help"}));

    window->close();
    Pump();
    EXPECT_EQ(frame->CurrentMenuId(), IDR_MAINFRAME);
}

// Checks the resource tables alone, with no application started, so a menu entry or button without
// a command behind it is found even if no other test opens that menu.
TEST(Resources, EveryMenuItemAndButtonIsACommandWithAPrompt)
{
    for (int menu : std::vector<int>{IDR_MAINFRAME, IDR_ZELTYPE, IDR_OPENGLTYPE, 193, 194, 195, 196, 197, 198, 205,
                                     206, 209, 210, 235}) {
        const MenuResource res = FindMenuResource(menu);
        ASSERT_TRUE(res.Valid()) << menu;
        // Depth counts the popups still open. An entry list of Popup, Item, End takes it through
        // 1, 1 and 0. Below 0 means an End too many, and anything but 0 after the loop means a
        // popup left open.
        int depth = 0;
        for (size_t i = 0; i < res.count; i++) {
            const MenuEntry &e = res.entries[i];
            depth += e.kind == MenuKind::Popup;
            depth -= e.kind == MenuKind::End;
            EXPECT_GE(depth, 0) << menu;
            if (e.kind == MenuKind::Item) {
                EXPECT_TRUE(IsKnownCommand(e.id)) << menu << " " << e.text;
                EXPECT_FALSE(CommandPrompt(e.id).empty()) << e.text;
            }
        }
        EXPECT_EQ(depth, 0) << menu;
    }
    for (int bar : {IDR_MAINFRAME, IDR_VIEWTOOLS}) {
        for (int id : ToolBarButtons(bar)) {
            // A zero id and the layer box each take a position in the bar without being a command,
            // so neither is looked up. The layer box still counts as a position in the index check
            // below.
            if (id && id != IDC_LAYER_BOX) {
                EXPECT_TRUE(IsKnownCommand(id)) << id;
            }
        }
    }
    // The layer box sits at button position 28 of "View Tools".
    EXPECT_EQ(ToolBarButtons(IDR_VIEWTOOLS)[28], IDC_LAYER_BOX);
    EXPECT_EQ(CommandPrompt(ID_FILE_IMPORT_VECTOR), "Import line or point data from a file.");
    EXPECT_EQ(CommandToolTip(ID_FILE_IMPORT_VECTOR), "Import Vector File");
    EXPECT_EQ(CommandToolTip(ID_3D_UP), "Up");
    EXPECT_EQ(CommandDefaultKeys(ID_EDIT_UNDO), (std::vector<std::string>{"Ctrl+Z", "Alt+Backspace"}));
    EXPECT_EQ(LoadResString(IDS_APP_TITLE), "Zel");
    // The plain name drops the ampersand of the menu key and the trailing dots, which belong to
    // the menu text and not to the name of the command.
    EXPECT_EQ(PlainCommandName("Save Con&trol Points..."), "Save Control Points");
}

// Walks the command route from the active view to its document, and checks both which handler runs
// and where an item's state comes from.
TEST_F(FrameTest, RouteRunsTheFirstHandlerAndDisablesUnhandledCommands)
{
    // The hook is shared by the whole program. It is replaced for the one NewDocument call and put
    // back at once, so windows opened later get their usual view again.
    const ImageViewFactory saved = ImageViewFactoryHook();
    ImageViewFactoryHook() = &MakeCommandView;
    CImageFrame *window = app->NewDocument();
    ImageViewFactoryHook() = saved;
    auto *view = dynamic_cast<CommandView *>(window->widget());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(GetActiveZelView(), view);
    EXPECT_EQ(GetActiveZelDoc(), window->ZelDoc());

    // The document's commands come after the view's.
    int docZoom = 0, docOnly = 0;
    // These handlers capture local counters by reference, so both must be removed before the test
    // returns. The checks up to the removal are EXPECTs, which do not leave the function early; an
    // ASSERT among them could leave handlers that point at dead variables.
    DocumentCommands().On(ID_VIEW_ZOOMIN, [&docZoom](CZelDoc &, int) { docZoom++; });
    DocumentCommands().On(ID_VIEW_FULLVIEW, [&docOnly](CZelDoc &, int) { docOnly++; },
                          [](CZelDoc &doc, CCmdUI &ui) { ui.Enable(doc.Raster().Image().pixels != nullptr); });
    EXPECT_TRUE(frame->ExecuteCommand(ID_VIEW_ZOOMIN));
    EXPECT_EQ(view->zoomed, 1);
    EXPECT_EQ(docZoom, 0);
    // The handler runs although its own update rule reports the command as disabled below: a new
    // document has no pixels. The rule governs what the item shows and does not stop a direct
    // ExecuteCommand.
    EXPECT_TRUE(frame->ExecuteCommand(ID_VIEW_FULLVIEW));
    EXPECT_EQ(docOnly, 1);
    EXPECT_EQ(FrameCommandState(frame, ID_VIEW_ZOOMIN).GetCheck(), 1);
    EXPECT_FALSE(FrameCommandState(frame, ID_VIEW_FULLVIEW).IsEnabled()); // the document's rule: no pixels
    DocumentCommands().Remove(ID_VIEW_ZOOMIN);
    DocumentCommands().Remove(ID_VIEW_FULLVIEW);

    // A handler without an update rule enables its items; no handler at
    // all disables them.
    EXPECT_TRUE(FrameCommandState(frame, ID_EDIT_COPY).IsEnabled());
    EXPECT_TRUE(FrameCommandState(frame, ID_FILE_NEW).IsEnabled());
    // An id that nothing on the route has registered. Its item is disabled, and ExecuteCommand
    // returns false to say that nobody took it.
    const int kNobodysCommand = 0x7FF0;
    EXPECT_FALSE(FrameCommandState(frame, kNobodysCommand).IsEnabled());
    EXPECT_FALSE(frame->ExecuteCommand(kNobodysCommand));

    // Without a window the view is off the route.
    window->close();
    Pump();
    EXPECT_FALSE(FrameCommandState(frame, ID_EDIT_COPY).IsEnabled());
}

TEST_F(FrameTest, MenuItemsTakeTheirStateWhenTheMenuOpens)
{
    // Added before the menu opens, because the texts and states are read in aboutToShow. The
    // signal is emitted by hand, so no menu has to pop up on the screen.
    app->RecentFiles().Add("/maps/first.tif");
    QMenu *file = frame->TopMenu("File");
    ASSERT_NE(file, nullptr);
    emit file->aboutToShow();
    std::vector<QAction *> recent = frame->ActionsOf(ID_FILE_MRU_FILE1);
    ASSERT_EQ(recent.size(), 1u);
    EXPECT_EQ(recent[0]->text(), QStringLiteral("&1 /maps/first.tif"));
    EXPECT_TRUE(recent[0]->isEnabled());
    // The recent-file commands have consecutive ids, so adding 1 gives the second place. With one
    // file in the list that place has nothing to show and is hidden.
    EXPECT_FALSE(frame->ActionsOf(ID_FILE_MRU_FILE1 + 1)[0]->isVisible());

    QMenu *localized = nullptr;
    for (QAction *a : file->actions())
        if (a->menu() && a->text().contains("Locali"))
            localized = a->menu();
    ASSERT_NE(localized, nullptr);
    // A submenu takes its states when it is opened itself, so opening File is not enough and it
    // needs a signal of its own.
    emit localized->aboutToShow();
    QAction *english = nullptr;
    for (QAction *a : localized->actions())
        if (a->text() == "&English")
            english = a;
    ASSERT_NE(english, nullptr);
    EXPECT_TRUE(english->isCheckable());
    EXPECT_TRUE(english->isChecked());

    // Shortcut keys sit on the menu items, not on the bar buttons.
    QAction *open = nullptr;
    // Searches the File menu's own actions by the command id stored in the property. ActionsOf
    // would return the bar button of the same command as well, and that one carries no key.
    for (QAction *a : file->actions())
        if (a->property("zelCommand").toInt() == ID_FILE_OPEN)
            open = a;
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    // Qt treats one key on two enabled actions of a window as ambiguous and triggers neither. A
    // key repeated on a bar button would therefore stop the shortcut from working.
    for (QAction *a : frame->BasicTools()->actions())
        EXPECT_TRUE(a->shortcut().isEmpty());
}

// The tick of a bar's menu item is derived from whether the bar is showing, not from a flag that
// the command flips. That is why hiding the bar directly also clears it.
TEST_F(FrameTest, ToolBarTicksFollowTheBars)
{
    QToolBar *basic = frame->BasicTools();
    EXPECT_EQ(basic->windowTitle(), QStringLiteral("Basic Tools"));
    EXPECT_EQ(frame->ViewTools()->windowTitle(), QStringLiteral("View Tools"));
    EXPECT_EQ(frame->toolBarArea(basic), Qt::TopToolBarArea);
    EXPECT_EQ(frame->toolBarArea(frame->ViewTools()), Qt::TopToolBarArea);
    EXPECT_TRUE(frame->toolBarBreak(frame->ViewTools())); // the row below

    EXPECT_EQ(FrameCommandState(frame, ID_VIEW_TOOLBAR).GetCheck(), 1);
    frame->ExecuteCommand(ID_VIEW_TOOLBAR);
    EXPECT_FALSE(basic->isVisible());
    EXPECT_EQ(FrameCommandState(frame, ID_VIEW_TOOLBAR).GetCheck(), 0);
    frame->ExecuteCommand(ID_VIEW_TOOLBAR);
    EXPECT_TRUE(basic->isVisible());
    EXPECT_EQ(frame->toolBarArea(basic), Qt::TopToolBarArea); // same place

    // Closed by the user, not by the command: the tick follows too.
    frame->ViewTools()->hide();
    EXPECT_EQ(FrameCommandState(frame, ID_VIEW_TOOLBAR_VIEWTOOLS).GetCheck(), 0);
}

TEST_F(FrameTest, StatusPanes)
{
    CursorStatus grey;
    grey.x = 12.5;
    grey.y = -3.25;
    grey.value = 200;
    // A grey status prints both coordinates with four decimals and then the value as a single
    // number.
    EXPECT_EQ(FormatCoordinatePane(grey), "(12.5000,-3.2500):200");
    CursorStatus rgb;
    rgb.x = 1;
    rgb.y = 2;
    // Red sits above bit 16, green above bit 8 and blue in the low byte: 10, 20 and 30 pack into
    // 660510. The rgb flag makes the formatter split the number again; without it the pane would
    // show one value.
    rgb.value = (10 << 16) | (20 << 8) | 30;
    rgb.rgb = TRUE;
    EXPECT_EQ(FormatCoordinatePane(rgb), "(1.0000,2.0000):10,20,30");

    // The cursor status is one shared object. It is filled first, then published, and the frame's
    // update comes last, before the pane text is read.
    SharedCursorStatus() = rgb;
    PublishCursorStatus();
    frame->UpdateCommandUI();
    EXPECT_EQ(frame->CoordinateText(), QStringLiteral("(1.0000,2.0000):10,20,30"));
    // The shared status outlives this test, so it is cleared here to keep a stale position from
    // showing up in a later one.
    SharedCursorStatus() = CursorStatus();

    // The message pane: idle text, prompts while an item is pointed at,
    // back to the idle text after. The idle text tells what the current
    // tool does with the mouse; with no tool it claims nothing.
    EXPECT_EQ(frame->MessageText(), QString());
    QStatusTipEvent tip(QStringLiteral("Zoom out."));
    QCoreApplication::sendEvent(frame, &tip);
    EXPECT_EQ(frame->MessageText(), QStringLiteral("Zoom out."));
    // An empty tip is what Qt sends when the pointer leaves an item, and it is the sign to go back
    // to the idle text.
    QStatusTipEvent none{QString()};
    QCoreApplication::sendEvent(frame, &none);
    EXPECT_EQ(frame->MessageText(), QString());
}

TEST_F(FrameTest, CoordinatePaneFollowsTheMouseOverTheView)
{
    const std::string png = WriteFlatGreyPng(dir, "sheet.png");
    ui.fileNames.push_back(png);
    frame->ExecuteCommand(ID_FILE_OPEN);
    ASSERT_EQ(frame->ImageFrames().size(), 1u);
    // The mouse events of a scroll area arrive at its viewport, so the view is needed as a
    // QAbstractScrollArea to reach it.
    QAbstractScrollArea *view = qobject_cast<QAbstractScrollArea *>(frame->ImageFrames()[0]->View());
    ASSERT_NE(view, nullptr);
    view->resize(400, 300);
    Pump();
    frame->UpdateCommandUI();
    const QString before = frame->CoordinateText();

    // A move with no button held, and nothing else: the pane shows the
    // pixel under the mouse (the grey sheet is 128 everywhere).
    QWidget *port = view->viewport();
    const QPoint at(port->width() / 2, port->height() / 2);
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(port->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // sendEvent delivers the move before it returns, and neither Pump nor UpdateCommandUI follows.
    // The pane must therefore be written by the move itself and not by a later idle update.
    QCoreApplication::sendEvent(port, &move);
    EXPECT_NE(frame->CoordinateText(), before);
    EXPECT_TRUE(frame->CoordinateText().endsWith(QStringLiteral("):128"))) << frame->CoordinateText().toStdString();
    EXPECT_EQ(frame->CoordinateText().toStdString(), FormatCoordinatePane(SharedCursorStatus()));

    // A command changes the pixels under the still mouse: the pane shows the
    // new value at the same place at once.
    const QString shown = frame->CoordinateText();
    // Negating a grey value v gives 255 - v, so the 128 under the mouse becomes 127. No second
    // mouse event is sent: the command has to refresh the pane.
    ASSERT_TRUE(frame->ExecuteCommand(ID_IMAGE_NEGATE));
    const QString after = frame->CoordinateText();
    EXPECT_TRUE(after.endsWith(QStringLiteral("):127"))) << after.toStdString();
    // The text up to the colon is the coordinate pair and the rest is the value. Comparing the
    // left parts shows that the place stayed the same while the value changed.
    EXPECT_EQ(after.left(after.indexOf(':')), shown.left(shown.indexOf(':'))) << "the same place";
}

// The pane belongs to the window in front. It must not go on showing a position in a document that
// has moved behind another or has been closed.
TEST_F(FrameTest, CoordinatePaneEmptiesWhenItsWindowLeavesTheFront)
{
    const std::string first = WriteFlatGreyPng(dir, "first.png"), second = WriteFlatGreyPng(dir, "second.png");
    for (const std::string &png : {first, second}) {
        ui.fileNames.push_back(png);
        frame->ExecuteCommand(ID_FILE_OPEN);
    }
    ASSERT_EQ(frame->ImageFrames().size(), 2u);
    auto *mdi = frame->findChild<QMdiArea *>();
    ASSERT_NE(mdi, nullptr);
    // Puts a window's cursor on the pane: it gives the view a fixed size, lets the layout settle,
    // and sends a move over the middle of the viewport with no button held.
    const auto moveOver = [this](CImageFrame *window) {
        QAbstractScrollArea *view = qobject_cast<QAbstractScrollArea *>(window->View());
        view->resize(400, 300);
        Pump();
        QWidget *port = view->viewport();
        const QPoint at(port->width() / 2, port->height() / 2);
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(port->mapToGlobal(at)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(port, &move);
    };
    std::vector<CImageFrame *> windows = frame->ImageFrames();
    CImageFrame *front = qobject_cast<CImageFrame *>(mdi->activeSubWindow());
    ASSERT_NE(front, nullptr);
    // Which of the two windows is in front is read from the MDI area and not assumed from the
    // order in which they were opened.
    CImageFrame *back = front == windows[0] ? windows[1] : windows[0];

    // Another document comes to the front: its cursor is not known yet.
    moveOver(front);
    EXPECT_TRUE(frame->CoordinateText().endsWith(QStringLiteral("):128"))) << frame->CoordinateText().toStdString();
    mdi->setActiveSubWindow(back);
    Pump();
    frame->UpdateCommandUI();
    EXPECT_EQ(frame->CoordinateText(), QString());

    // The last document closes: nothing is left to point at.
    moveOver(back);
    // Confirms that the pane holds a text again before the windows close. Without this the final
    // check for an empty pane would pass even if closing cleared nothing.
    EXPECT_FALSE(frame->CoordinateText().isEmpty());
    front->close();
    back->close();
    Pump();
    frame->UpdateCommandUI();
    EXPECT_EQ(frame->CoordinateText(), QString());
}

TEST_F(FrameTest, LayerBoxFillsAndSelects)
{
    CLayerBox *box = GetLayerBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Items(), QStringList{"0"});
    EXPECT_EQ(box->currentIndex(), 0);
    // Without a document there are no layers to read, so Fill reports FALSE. The box otherwise
    // holds the single entry "0".
    EXPECT_EQ(box->Fill(nullptr), FALSE);

    auto doc = std::make_unique<CZelDoc>();
    AddLayer(*doc, "Roads", true);
    AddLayer(*doc, "Rivers", false);
    AddLayer(*doc, "Rail", true);
    doc->Vectors().EditLayers()->SetCurrentLayer("Rail");
    EXPECT_EQ(box->Fill(doc.get()), TRUE);
    // Rivers is switched off and left out, so the index in the box is not the index in the layer
    // table: Rail is the third entry here but the fourth layer.
    EXPECT_EQ(box->Items(), (QStringList{"0", "Roads", "Rail"}));
    EXPECT_EQ(box->currentText(), QStringLiteral("Rail"));

    // The select-string rule: search after the first item, a prefix is
    // enough, letter case does not count, the first item comes last.
    const QStringList items{"0", "Roads2", "Roads", "rail"};
    // The search starts at index 1 and accepts a prefix, so "Roads" stops at "Roads2" although the
    // exact name follows at index 2.
    EXPECT_EQ(SelectStringIndex(items, "Roads", 0), 1);
    EXPECT_EQ(SelectStringIndex(items, "RAIL", 0), 3);
    // Nothing after the first item begins with "0", so the search wraps round and finds it last,
    // at index 0.
    EXPECT_EQ(SelectStringIndex(items, "0", 0), 0);
    // An empty text is a prefix of any item, so the first one searched matches, and that is index
    // 1 and not 0.
    EXPECT_EQ(SelectStringIndex(items, "", 0), 1);
    EXPECT_EQ(SelectStringIndex(items, "Canal", 0), -1);

    // Choosing a layer with no window open changes nothing.
    emit box->activated(1);
    EXPECT_EQ(doc->Vectors().EditLayers()->GetCurrentLayer()->m_name, "Rail");

    // In a window, the choice makes the layer current.
    CZelDoc *shown = doc.get();
    app->AddDocumentWindow(std::move(doc), "layers");
    EXPECT_EQ(box->currentText(), QStringLiteral("Rail")); // filled when the window came
    // Index 1 of the box is "Roads". The same signal changed nothing earlier because no window was
    // open to say which document is meant.
    emit box->activated(1);
    EXPECT_EQ(shown->Vectors().EditLayers()->GetCurrentLayer()->m_name, "Roads");

    // A new window shows its own layers.
    app->NewDocument();
    EXPECT_EQ(box->Items(), QStringList{"0"});
}

TEST_F(FrameTest, VerticalViewToolsHideTheLayerBox)
{
    // isVisible is true for a child only when its top-level window is shown as well, so the frame
    // must be on the screen before the layer box is checked at the end.
    frame->showMaximized();
    CToolsBar *bar = frame->ViewTools();
    auto doc = std::make_unique<CZelDoc>();
    AddLayer(*doc, "Roads", true);
    app->AddDocumentWindow(std::move(doc), "a");
    const QStringList items = bar->LayerBox()->Items();
    ASSERT_EQ(items.size(), 2);
    frame->addToolBar(Qt::LeftToolBarArea, bar);
    EXPECT_TRUE(bar->IsVertical());
    EXPECT_TRUE(bar->LayerBox()->isHidden());
    // The break gives the bar a row of its own again instead of a place behind Basic Tools. A
    // QToolBar short of room hides the items that do not fit, which could make the box invisible
    // for the wrong reason.
    frame->addToolBarBreak(Qt::TopToolBarArea);
    frame->addToolBar(Qt::TopToolBarArea, bar);
    Pump();
    EXPECT_FALSE(bar->IsVertical());
    EXPECT_TRUE(bar->LayerBox()->isVisible());
    EXPECT_EQ(bar->LayerBox()->Items(), items);
}

// The answers are queued ahead of each command. No must leave the frame open, and the second try
// with Yes closes it.
TEST_F(FrameTest, ExitAsksFirst)
{
    frame->show();
    ui.answers.push_back(Answer::No);
    frame->ExecuteCommand(ID_APP_EXIT);
    EXPECT_TRUE(ui.Saw("Exit from Zel?"));
    EXPECT_TRUE(frame->isVisible());
    ui.answers.push_back(Answer::Yes);
    frame->ExecuteCommand(ID_APP_EXIT);
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(FrameTest, OpenAnyFileDispatchesByExtension)
{
    const std::string png = WriteFlatGreyPng(dir, "sheet.png");
    ui.fileNames.push_back(png);
    frame->ExecuteCommand(ID_FILE_OPEN);
    ASSERT_EQ(frame->ImageFrames().size(), 1u);
    CImageFrame *window = frame->ImageFrames()[0];
    EXPECT_EQ(window->DocTitle(), "sheet.png");
    EXPECT_EQ(window->ZelDoc()->Raster().Image().width, 40);
    EXPECT_EQ(app->RecentFiles().At(0), png);

    // The same file again brings its window forward.
    ui.fileNames.push_back(png);
    // The recorded events are not the measure here: the number of windows staying at one shows
    // that the path was matched with the open document.
    frame->ExecuteCommand(ID_FILE_OPEN);
    EXPECT_EQ(frame->ImageFrames().size(), 1u);

    // A file that cannot be read opens no window.
    std::ofstream(dir.File("broken.tif")) << "not an image";
    ui.fileNames.push_back(dir.File("broken.tif"));
    frame->ExecuteCommand(ID_FILE_OPEN);
    EXPECT_EQ(frame->ImageFrames().size(), 1u);
    EXPECT_FALSE(ui.Messages().empty());

    // A 3-D file goes to the 3-D viewer, none here.
    ui.events.clear();
    // The file is not created. The extension alone, in capitals here, sends it to the 3-D viewer;
    // with no viewer installed, one message results and the command for opening 3-D files is
    // disabled.
    ui.fileNames.push_back(dir.File("hill.DEM"));
    frame->ExecuteCommand(ID_FILE_OPEN);
    EXPECT_EQ(frame->ImageFrames().size(), 1u);
    EXPECT_EQ(ui.Messages().size(), 1u);
    EXPECT_FALSE(FrameCommandState(frame, ID_FILE_OPEN_3D).IsEnabled());

    // A vector file that cannot be read shows its message and leaves no
    // empty window behind.
    ui.events.clear();
    ui.fileNames.push_back(dir.File("roads.gen"));
    frame->ExecuteCommand(ID_FILE_OPEN);
    EXPECT_EQ(frame->ImageFrames().size(), 1u);
    EXPECT_TRUE(ui.Saw("Error reading line file."));

    // A vector file gets a new empty document named after it, read by the
    // reader the format registry has for its extension.
    struct TestReader : CVectorReader {
        // Mutable because Read is const in the reader interface and still has to count its calls.
        mutable int reads = 0;
        int Id() const override { return 99; }
        const char *Description() const override { return "Test Files"; }
        // The extension is given in small letters while the file opened below ends in ".TST", so
        // the registry's lookup has to ignore case.
        std::vector<std::string> Extensions() const override { return {"tst"}; }
        BOOL Read(const std::string &, const CExportMapping &, CVectorReadTarget &) const override
        {
            reads++;
            return TRUE;
        }
    } reader;
    // The registry is given the address of a local object, so the reader must be taken out before
    // this function ends. The removal comes ahead of the ASSERT on the window count, which could
    // return early.
    VectorFormats().AddReader(&reader);
    ui.fileNames.push_back(dir.File("roads.TST"));
    frame->ExecuteCommand(ID_FILE_OPEN);
    VectorFormats().RemoveReader(&reader);
    EXPECT_EQ(reader.reads, 1);
    ASSERT_EQ(frame->ImageFrames().size(), 2u);
    EXPECT_EQ(frame->ActiveChild()->DocTitle(), "roads.TST");

    // Cancel does nothing.
    frame->ExecuteCommand(ID_FILE_OPEN);
    EXPECT_EQ(frame->ImageFrames().size(), 2u);
}

// The path is added to the list but no file is ever written there. Choosing it must drop the entry
// and open no window.
TEST_F(FrameTest, RecentFileThatIsGoneLeavesTheList)
{
    app->RecentFiles().Add(dir.File("gone.tif"));
    frame->ExecuteCommand(ID_FILE_MRU_FILE1);
    EXPECT_EQ(app->RecentFiles().Count(), 0);
    EXPECT_TRUE(frame->ImageFrames().empty());
}

namespace {

// Counts the paintings of a widget.
class PaintCounter : public QObject {
public:
    // Puts itself in front of the widget's own event handling, so paintings are counted without
    // changing the widget.
    explicit PaintCounter(QWidget *w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        // Returning false passes the event on. With true the widget would never be painted, and
        // the count would no longer describe real drawing.
        return false;
    }
};

} // namespace

// Progress positions are noted at once but drawn when the window takes its turn, so a tight loop
// of work is not slowed by painting and another thread may report too.
TEST_F(FrameTest, ProgressAndStatusThroughTheQtServices)
{
    QtUiServices qt(frame);
    frame->show();
    Pump(20);
    qt.SetStatusText("Project file saved successfully!");
    EXPECT_EQ(frame->MessageText(), QStringLiteral("Project file saved successfully!"));
    PaintCounter bar(frame->Progress());
    qt.ProgressBegin(0, 1000000);
    EXPECT_FALSE(frame->Progress()->isHidden());
    EXPECT_EQ(frame->Progress()->maximum(), 1000000);

    // Steps as fast as the work makes them are noted, not each drawn: the
    // bar is painted at most once for every interval of the window's
    // events, never by the step itself.
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 200000; i++)
        qt.ProgressStep(1);
    // Allows one painting plus one for every 40 ms of the loop. If the 200000 steps take 200 ms,
    // the limit is 1 + 200 / 40 = 6.
    EXPECT_LE(bar.paints, 1 + clock.elapsed() / 40) << "steps painted the bar";

    // The latest position is shown when the window next gets its turn.
    QThread::msleep(60);
    // The 60 ms pause is longer than the 40 ms interval, so this call is due for a turn and the
    // new value can be read from the bar right away.
    qt.ProgressSetPos(900000);
    EXPECT_EQ(frame->Progress()->value(), 900000);
    // From another thread it is only noted, and shown by the window's own.
    std::thread([&qt] { qt.ProgressSetPos(950000); }).join();
    // The thread has been joined, so its position is already noted. The bar still shows the old
    // value because a widget may be touched from the window's thread alone.
    EXPECT_EQ(frame->Progress()->value(), 900000);
    QThread::msleep(60);
    // Asking whether the work was cancelled also gives the window its turn, and this is what
    // brings the noted 950000 onto the bar. The call has to stay before the next check.
    EXPECT_FALSE(qt.ProgressCancelled());
    EXPECT_EQ(frame->Progress()->value(), 950000);
    qt.ProgressEnd();
    EXPECT_TRUE(frame->Progress()->isHidden());

    // Busy calls nest. The depth goes 2, 1, 0, and the wait cursor is taken away at 0, so an inner
    // operation cannot end the cursor of the outer one.
    qt.BeginBusy();
    qt.BeginBusy();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    qt.EndBusy();
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    qt.EndBusy();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    qt.EndBusy(); // one too many does no harm
    EXPECT_EQ(qt.BusyDepth(), 0);
}

TEST(FileFilters, PairsAndEntries)
{
    // The filter text comes in pairs of a description and its patterns. The patterns go into the
    // parentheses of the entry, each in both cases, since a file system may tell "gen" from "GEN".
    EXPECT_EQ(ConvertFileFilter("GEN Files (*.gen) |*.gen||"), QStringList{"GEN Files (*.gen *.GEN)"});
    EXPECT_EQ(ConvertFileFilter("Zel Files|*.prj;*.gen|All Files (*.*)|*.*||"),
              (QStringList{"Zel Files (*.prj *.PRJ *.gen *.GEN)", "All Files (*)"}));
    // The description lists its patterns with commas, but the entry is built from the second half
    // of the pair and replaces what stood in the parentheses.
    EXPECT_EQ(ConvertFileFilter("World Files (*.tfw,*.jgw)|*.tfw;*.jgw||"),
              QStringList{"World Files (*.tfw *.TFW *.jgw *.JGW)"});
    // Texts already written one entry to a piece are accepted too: the patterns are then taken
    // from the parentheses, and a piece with none stays as it is.
    EXPECT_EQ(ConvertFileFilter("Images (*.bmp *.png)|All files (*)"),
              (QStringList{"Images (*.bmp *.BMP *.png *.PNG)", "All files (*)"}));
    EXPECT_EQ(ConvertFileFilter("Plain words|All files (*)"), (QStringList{"Plain words", "All files (*)"}));
    EXPECT_TRUE(ConvertFileFilter("").isEmpty());
    // The suffix is the first pattern's extension. The entry for all files names no extension, so
    // nothing is added to a typed name.
    EXPECT_EQ(DefaultSuffixOf("TIFF Files (*.tif)"), QStringLiteral("tif"));
    EXPECT_EQ(DefaultSuffixOf("Zel Files (*.prj *.tif)"), QStringLiteral("prj"));
    EXPECT_EQ(DefaultSuffixOf("All Files (*)"), QString());
}

// Scanners write ".tiff" and ".jpeg", often in capitals; the readers take
// them all, so every chooser lists them.
TEST(FileFilters, EverySpellingOfAnImageIsListed)
{
    EXPECT_EQ(ConvertFileFilter("TIFF Files (*.tif) |*.tif||"),
              QStringList{"TIFF Files (*.tif *.TIF *.tiff *.TIFF)"});
    EXPECT_EQ(ConvertFileFilter("JPEG Files (*.jpg)"), QStringList{"JPEG Files (*.jpg *.JPG *.jpeg *.JPEG)"});
    // The spelling given comes first and the other case after it, so a filter written in capitals
    // keeps that as its leading pattern.
    EXPECT_EQ(ConvertFileFilter("Image World File (*.TFW) |*.TFW||"), QStringList{"Image World File (*.TFW *.tfw)"});
}

TEST_F(FrameTest, ClosingTheProgramAsksEveryDocumentFirst)
{
    frame->show();
    CImageFrame *a = app->NewDocument();
    CImageFrame *b = app->NewDocument();
    a->ZelDoc()->SetImageModified(TRUE);
    b->ZelDoc()->SetImageModified(TRUE);
    // The first document may go, the second's question is cancelled (its
    // save dialog): nothing closes.
    ui.answers = {Answer::No, Answer::Yes};
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(frame->ImageFrames().size(), 2u);
    // Two questions are asked: No lets the first document go, and Yes on the second leads to a
    // save dialog. No file name is queued for it, which counts as Cancel and calls off the whole
    // closing.
    EXPECT_EQ(CountEvents(ui, "yesno"), 2);
    EXPECT_EQ(CountEvents(ui, "save"), 1);
}

TEST_F(FrameTest, ShortcutKeysComeFromTheStoredTable)
{
    app->Accelerators().SetKeys(ID_FILE_OPEN, {"F9"});
    Stop();
    Start();
    // Stop and Start replace the main frame, so the fixture's pointer to the old one has to be
    // renewed before it is used.
    frame = GetMainFrame();
    EXPECT_EQ(app->Accelerators().Keys(ID_FILE_OPEN), std::vector<std::string>{"F9"});
    app->NewDocument();
    for (QAction *a : frame->ActionsOf(ID_FILE_OPEN)) {
        // ActionsOf also returns bar buttons, which hold no keys, so the check is limited to
        // actions whose parent is a menu.
        if (qobject_cast<QMenu *>(a->parent())) {
            EXPECT_EQ(a->shortcut(), QKeySequence(QStringLiteral("F9")));
        }
    }
    EXPECT_FALSE(ui.Saw("Loading User accelerators failed !!"));

    // A table that cannot be read: the message, and the defaults stay.
    Stop();
    {
        // The inner block ends the life of this QSettings before Start. Its destructor writes the
        // change to the file, so the application reads the altered table.
        QSettings store(options.settingsFile, QSettings::IniFormat);
        store.setValue("Settings/Keyboard", QByteArray("\x01\x02", 2));
    }
    Start();
    EXPECT_TRUE(ui.Saw("Loading User accelerators failed !!"));
    EXPECT_EQ(app->Accelerators().Keys(ID_FILE_OPEN), std::vector<std::string>{"Ctrl+O"});
}

TEST(Accelerators, AKeyBelongsToOneCommand)
{
    CAcceleratorManager m;
    m.LearnDefaults();
    EXPECT_TRUE(m.IsDefault());
    // Ctrl+O belongs to Open by default. Giving it to Zoom In takes it away there, which leaves
    // Open with no key until the defaults are restored.
    m.SetKeys(ID_VIEW_ZOOMIN, {"Ctrl+O", "F2"});
    EXPECT_TRUE(m.Keys(ID_FILE_OPEN).empty());
    EXPECT_FALSE(m.IsDefault());
    m.ResetToDefaults();
    EXPECT_EQ(m.Keys(ID_FILE_OPEN), std::vector<std::string>{"Ctrl+O"});
}

TEST_F(FrameTest, WindowMenuListsTheWindows)
{
    CImageFrame *a = app->NewDocument();
    CImageFrame *b = app->NewDocument();
    QMenu *window = frame->TopMenu("Window");
    ASSERT_NE(window, nullptr);
    emit window->aboutToShow();
    QStringList titles;
    QAction *first = nullptr;
    for (QAction *act : window->actions())
        if (act->text().startsWith('&') && act->text().contains("Zel")) {
            titles << act->text();
            if (act->text().endsWith("Zel1"))
                first = act;
        }
    EXPECT_EQ(titles, (QStringList{"&1 Zel1", "&2 Zel2"}));
    ASSERT_NE(first, nullptr);
    // The window opened last is the active one, so the entry of the first is not ticked until it
    // is triggered.
    EXPECT_FALSE(first->isChecked());
    first->trigger();
    EXPECT_EQ(frame->ActiveChild(), a);
    emit window->aboutToShow(); // rebuilt, not added twice
    int entries = 0;
    for (QAction *act : window->actions())
        entries += act->text().contains("Zel");
    EXPECT_EQ(entries, 2);
    (void)b;
    EXPECT_TRUE(FrameCommandState(frame, ID_WINDOW_CASCADE).IsEnabled());

    // Past the ninth window the entries carry no key: a tenth's "1" would
    // be the first one's too.
    for (int i = 3; i <= 11; i++)
        app->NewDocument();
    emit window->aboutToShow();
    QStringList listed;
    for (QAction *act : window->actions())
        if (act->text().contains("Zel"))
            listed << act->text();
    // Two windows were open and the loop adds the numbers 3 to 11, nine more, which makes eleven
    // entries.
    ASSERT_EQ(listed.size(), 11);
    EXPECT_EQ(listed[8], QStringLiteral("&9 Zel9"));
    EXPECT_EQ(listed[9], QStringLiteral("10 Zel10"));
    EXPECT_EQ(listed[10], QStringLiteral("11 Zel11"));
}

TEST_F(FrameTest, ShortcutDialogEditsACopy)
{
    CShortcutKeysDlg dialog(app->Accelerators());
    QTreeWidget *list = dialog.findChild<QTreeWidget *>();
    QKeySequenceEdit *edit = dialog.findChild<QKeySequenceEdit *>();
    ASSERT_TRUE(list && edit);
    QTreeWidgetItem *zoom = nullptr;
    // The rows carry their command id as user data, so the row is found by id and does not depend
    // on the order or the text of the list.
    for (int i = 0; i < list->topLevelItemCount(); i++)
        if (list->topLevelItem(i)->data(0, Qt::UserRole).toInt() == ID_VIEW_ZOOMIN)
            zoom = list->topLevelItem(i);
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->text(0), QStringLiteral("View > Zoom In"));
    list->setCurrentItem(zoom);
    edit->setKeySequence(QKeySequence(QStringLiteral("Ctrl+Shift+I")));
    for (QPushButton *button : dialog.findChildren<QPushButton *>())
        if (button->text() == "&Assign")
            button->click();
    // Assign adds the new key after the existing F2 and does not replace it. The change is made in
    // the dialog's own manager.
    EXPECT_EQ(dialog.Manager().Keys(ID_VIEW_ZOOMIN), (std::vector<std::string>{"F2", "Ctrl+Shift+I"}));
    EXPECT_EQ(app->Accelerators().Keys(ID_VIEW_ZOOMIN), std::vector<std::string>{"F2"}); // until OK
}

TEST_F(FrameTest, DialogsCentredOnTheMainWindowAndKeptOnItsScreenAndTheAboutLink)
{
    frame->showNormal();
    frame->setGeometry(100, 50, 900, 700);
    Pump();
    QWidget dialog(frame, Qt::Dialog);
    dialog.resize(200, 120);
    dialog.show();
    Pump();
    RECT r;
    GetDialogRect(&r, &dialog);
    const QPoint centre = frame->frameGeometry().center();
    // A difference of 1 is allowed because halving whole pixel positions rounds.
    EXPECT_LE(std::abs((r.left + r.right) / 2 - centre.x()), 1);
    EXPECT_LE(std::abs((r.top + r.bottom) / 2 - centre.y()), 1);
    EXPECT_EQ(r.right - r.left, dialog.frameGeometry().width());
    EXPECT_EQ(r.bottom - r.top, dialog.frameGeometry().height());
    // A main window half off its screen: the dialog stays whole on it.
    const QRect work = frame->screen()->availableGeometry();
    // Leaves about 300 x 200 pixels of the 900 x 700 window on the screen. Its centre then lies
    // some 150 pixels beyond the right and bottom edges, so plain centring would put the dialog
    // wholly outside.
    frame->move(work.right() - 300, work.bottom() - 200);
    Pump();
    GetDialogRect(&r, &dialog);
    EXPECT_GE(r.left, work.left());
    EXPECT_GE(r.top, work.top());
    // The right and bottom of a RECT lie one past the last pixel, while QRect::right() is the last
    // pixel itself. The limit is therefore built from left plus width.
    EXPECT_LE(r.right, work.left() + work.width());
    EXPECT_LE(r.bottom, work.top() + work.height());

    CAboutDlg about(false, frame);
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Zel"));
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(about.Link(), &enter);
    // The manual by its name, never the folder the program was built in.
    const QString manual = QStringLiteral("Zelmanual.pdf");
    EXPECT_EQ(frame->MessageText(), manual);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(about.Link(), &leave);
    EXPECT_EQ(frame->MessageText(), frame->IdleText());
    EXPECT_EQ(about.Link()->Address(), manual);
    EXPECT_FALSE(about.Link()->text().contains(QStringLiteral("http")));
}

TEST(Manual, BesideTheProgramAndSaysWhereWhenMissing)
{
    TempDir dir;
    const QString folder = QString::fromStdString(dir.Path());
    RecordingUiServices ui;
    // Makes the recording object the current user interface for this scope, so the message of
    // OpenManual is noted and not shown in a real box.
    ScopedUi scoped(ui);
    // Missing: the message names the place, and nothing else opens.
    OpenManual(false, folder);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_NE(ui.Messages()[0].find(dir.File("Zelmanual.pdf")), std::string::npos) << ui.Messages()[0];
    std::ofstream(dir.File("Zelmanual.pdf")) << "%PDF";
    EXPECT_EQ(ManualPath(false, folder), folder + "/Zelmanual.pdf");
    // No French manual here: the English one serves.
    EXPECT_EQ(ManualPath(true, folder), folder + "/Zelmanual.pdf");
    // Written after the fallback has been checked: once the French manual exists, it is preferred
    // over the English one.
    std::ofstream(dir.File("Zelmanfr.pdf")) << "%PDF";
    EXPECT_EQ(ManualPath(true, folder), folder + "/Zelmanfr.pdf");
}

namespace {

class Fake3DFrame : public CChildFrame {
public:
    Fake3DFrame()
    {
        setWidget(new QWidget(this));
        SetDocTitle("3D View");
    }
    // The main frame takes its menu from the active child, so this id is what switches it to the
    // 3-D menu in the test.
    int MenuResourceId() const override { return IDR_OPENGLTYPE; }
};

int g_3dOpened = 0;

// Stands for a viewer that opens without trouble: it ignores the path, counts the call and hands a
// new child window to the main frame.
BOOL Fake3DOpen(const char *)
{
    g_3dOpened++;
    GetMainFrame()->AddChild(new Fake3DFrame);
    return TRUE;
}

} // namespace

TEST_F(FrameTest, OneThreeDViewerAtATime)
{
    const Open3DHandler saved = Open3DViewerHook();
    // Installing a handler is enough to enable the command; without one it is disabled. The hook
    // is shared, so the saved value is put back at the end, and the checks between are EXPECTs
    // that cannot skip that line.
    Open3DViewerHook() = &Fake3DOpen;
    g_3dOpened = 0;
    EXPECT_TRUE(FrameCommandState(frame, ID_FILE_OPEN_3D).IsEnabled());
    ui.fileNames.push_back(dir.File("hill.grd"));
    frame->ExecuteCommand(ID_FILE_OPEN_3D);
    EXPECT_EQ(g_3dOpened, 1);
    EXPECT_EQ(frame->CurrentMenuId(), IDR_OPENGLTYPE);
    // The 3-D window is active but has no drawing document behind it, so code that asks for the
    // active document must be ready for null.
    EXPECT_EQ(frame->ActiveDocument(), nullptr);
    // A second one is refused with the message, and nothing opens.
    EXPECT_EQ(app->Open3DViewer(dir.File("other.dem").c_str()), FALSE);
    EXPECT_TRUE(ui.Saw("Only one 3D viewer is available at one time\nClose current one first."));
    EXPECT_EQ(g_3dOpened, 1);
    EXPECT_EQ(app->Open3DViewer(nullptr), FALSE);
    Open3DViewerHook() = saved;
}
