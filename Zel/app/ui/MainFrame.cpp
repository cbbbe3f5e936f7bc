/*
 * Holds the document windows, menus, tool bars and status bar together and carries commands
 * between them. A menu item or button runs ExecuteCommand, which offers the id to the active view,
 * its document, this frame and the application in turn; the same route tells how each action
 * looks. User events and commands only mark the interface as out of date, and the refresh runs
 * once before the event loop goes to sleep. The constructor installs the hooks and commands, and
 * Create must follow to build the bars and menus. Two timers drive the autosave of the image
 * windows.
 */
#include "app/ui/MainFrame.h"

#include "app/ui/Application.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>

#include "app/ZelDoc.h"
#include "app/ui/Autosave.h"
#include "app/ui/ChildFrame.h"
#include "app/ui/Monitors.h"
#include "platform/FilePath.h"
#include "app/ui/BatchDlg.h"
#include "app/ui/ScanCommands.h"
#include "app/CursorStatus.h"
#include "app/ui/ToolbarIcons.h"
#include "app/ui/ToolsBar.h"
#include "res/Resource.h"
#include "view/window/ViewPrint.h"

namespace {

// Lets the hooks, which are plain functions without a context argument, find the frame. It is set
// in the constructor and cleared in the destructor, so its users test for null.
CMainFrame *g_mainFrame = nullptr;

const char kCommandProperty[] = "zelCommand";

// 0 stands for an action without a command, such as a separator or an entry of the window list;
// UpdateAction leaves those alone.
int CommandOf(const QAction *action)
{
    const QVariant v = action->property(kCommandProperty);
    return v.isValid() ? v.toInt() : 0;
}

void FillLayerBoxOfMainFrame(CZelDoc *doc)
{
    if (CLayerBox *box = GetLayerBox())
        box->Fill(doc);
}

// A saved project joins the recent-file list.
void AddToRecentFiles(const char *path)
{
    if (CZelApp *app = GetZelApp(); app && path && *path)
        app->RecentFiles().Add(path);
}

// An image saved under a new name retitles its window.
void RetitleImageWindow(CZelDoc *doc, const char *path)
{
    if (!g_mainFrame || !path)
        return;
    for (CImageFrame *w : g_mainFrame->ImageFrames())
        if (w->ZelDoc() == doc)
            w->SetDocTitle(CFilePath(path).GetFileName());
    // A maximized window shows its title in the frame's caption.
    g_mainFrame->UpdateTitle();
}

// Window > Tile: the windows side by side in the part of the area that the
// bird's-eye window, floating over its bottom-right corner, leaves free (the
// strip beside it or the one above it, whichever is larger), so that no tile
// lies under it.
void TileClearOfBirdsEye(QMdiArea *mdi)
{
    // The ordinary tiling comes first and simply stays when no visible bird's-eye window overlaps
    // the area, or when no space is left beside it.
    mdi->tileSubWindows();
    QRect free = mdi->viewport()->rect();
    for (QWidget *w : mdi->findChildren<QWidget *>(QStringLiteral("birdsEye"), Qt::FindDirectChildrenOnly)) {
        if (!w->isVisible())
            continue;
        // The window's geometry is relative to the MDI area, while the tiles are placed in
        // viewport coordinates.
        const QRect eye(mdi->viewport()->mapFrom(mdi, w->geometry().topLeft()), w->size());
        if (!eye.intersects(free))
            continue;
        // In an area of 1200 x 800 with the window 200 x 150 in the corner, the strip beside it
        // has 1000 x 800 = 800000 pixels and the one above 1200 x 650 = 780000, so the tiles go
        // beside it. On a tie the strip beside wins.
        const QRect beside(free.left(), free.top(), eye.left() - free.left(), free.height());
        const QRect above(free.left(), free.top(), free.width(), eye.top() - free.top());
        const auto area = [](const QRect &r) { return r.isEmpty() ? 0 : qint64(r.width()) * r.height(); };
        free = area(beside) >= area(above) ? beside : above;
    }
    if (free == mdi->viewport()->rect() || free.isEmpty())
        return;
    QList<QMdiSubWindow *> tiles;
    for (QMdiSubWindow *w : mdi->subWindowList())
        if (w->isVisible() && !w->isMinimized())
            tiles.append(w);
    if (tiles.isEmpty())
        return;
    // Rows of equal tiles; the last row's fewer tiles share its width.
    const int n = int(tiles.size());
    // The smallest square grid that holds all tiles, less the rows it does not need: 5 windows
    // give 3 columns and (5 + 2) / 3 = 2 rows, of which the last has 5 - 3 = 2 tiles.
    int columns = 1;
    while (columns * columns < n)
        columns++;
    const int rows = (n + columns - 1) / columns;
    for (int i = 0; i < n; i++) {
        const int row = i / columns;
        const int inRow = row == rows - 1 ? n - row * columns : columns;
        const int column = i % columns;
        // Each edge is worked out from the full width, so neighbours share it and rounding leaves
        // no gap: 1000 pixels in 3 columns give the edges 0, 333, 666 and 1000.
        const int left = free.left() + free.width() * column / inRow;
        const int right = free.left() + free.width() * (column + 1) / inRow;
        const int top = free.top() + free.height() * row / rows;
        const int bottom = free.top() + free.height() * (row + 1) / rows;
        tiles[i]->setGeometry(left, top, right - left, bottom - top);
    }
}

// The events after which the items' states are brought up to date.
class UserEventWatcher : public QObject {
public:
    explicit UserEventWatcher(bool *dirty, QObject *parent) : QObject(parent), m_dirty(dirty) {}

protected:
    // Installed on the application, this sees the events of its objects before they do. It only
    // sets the flag and lets the event pass, because the command that the event starts has not run
    // yet.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::Close:
        case QEvent::WindowActivate:
            *m_dirty = true;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool *m_dirty;
};

// Every dialog, also those of the toolkit (messages, file choosers) and
// those placed before their final size was known, ends up whole on the
// screen of the main window. Checked again once the window manager has
// framed it.
class DialogPlacementWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (w->isWindow() && (w->windowType() == Qt::Dialog || w->windowType() == Qt::Tool)) {
                KeepDialogWhole(w);
                // The dialog is the timer's context object, so the second check is dropped if the
                // dialog is destroyed within the 50 ms.
                QTimer::singleShot(50, w, [w] { KeepDialogWhole(w); });
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

CMainFrame *GetMainFrame()
{
    return g_mainFrame;
}

CLayerBox *GetLayerBox()
{
    return g_mainFrame && g_mainFrame->ViewTools() ? g_mainFrame->ViewTools()->LayerBox() : nullptr;
}

// The 3-D window has a view but no image document, so with it in front the result is null.
QWidget *GetActiveZelView()
{
    if (!g_mainFrame)
        return nullptr;
    CChildFrame *child = g_mainFrame->ActiveChild();
    return child && child->ZelDoc() ? child->View() : nullptr;
}

CZelDoc *GetActiveZelDoc()
{
    return g_mainFrame ? g_mainFrame->ActiveDocument() : nullptr;
}

namespace {

// The window in front when a view last told a cursor position (compared,
// never used): while another one, or none, is in front the coordinate pane
// is empty. There is one main frame.
const CChildFrame *g_cursorWindow = nullptr;
// Whether the coordinate pane has a position to show. The cursor listener sets it, a change of the
// window in front clears it, and the update handler of the pane reads it.
bool g_cursorShown = false;

} // namespace

CMainFrame::CMainFrame(CCmdTarget *appTarget, QWidget *parent)
    : QMainWindow(parent), m_app(appTarget), m_mdi(new QMdiArea(this))
{
    setObjectName(QStringLiteral("mainFrame"));
    g_mainFrame = this;
    m_mdi->setObjectName(QStringLiteral("mdiArea"));
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdi);
    UpdateTitle();
    // The signal also comes with a null window when none is active any more; OnChildActivated
    // therefore ignores the argument and asks ActiveChild.
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *) { OnChildActivated(); });
    connect(&m_autosaveTimer, &QTimer::timeout, this, &CMainFrame::RunAutosavePass);
    connect(&m_firstAutosaveTimer, &QTimer::timeout, this, &CMainFrame::RunFirstAutosaves);
    // The dispatcher emits aboutToBlock when it has run out of events to handle, so a burst of
    // clicks or keys costs one refresh and not one for each event.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (m_uiDirty)
                UpdateCommandUI();
        });
    // Both watchers are children of the frame and so end with it; a destroyed object drops out of
    // the application's filters by itself.
    qApp->installEventFilter(new UserEventWatcher(&m_uiDirty, this));
    qApp->installEventFilter(new DialogPlacementWatcher(this));
    CZelDoc::Hooks().updateLayerBox = &FillLayerBoxOfMainFrame;
    CZelDoc::Hooks().addRecentFile = &AddToRecentFiles;
    CZelDoc::Hooks().imageRenamed = &RetitleImageWindow;
    // The coordinate pane follows the mouse, not only the next update.
    g_cursorShown = false;
    g_cursorWindow = nullptr;
    // The listener keeps a pointer to this frame, so the destructor has to take it away again.
    CursorStatusListener() = [this] {
        g_cursorShown = true;
        g_cursorWindow = ActiveChild();
        UpdateCoordinatePane();
    };
    RegisterFrameCommands();
}

CMainFrame::~CMainFrame()
{
    m_autosaveTimer.stop();
    // The windows and their documents go first, while the bars they
    // report to still exist.
    for (QMdiSubWindow *w : m_mdi->subWindowList())
        delete w;
    // A hook is cleared only while it still holds this frame's function, so that one installed by
    // somebody else in the meantime stays in place.
    if (CZelDoc::Hooks().updateLayerBox == &FillLayerBoxOfMainFrame)
        CZelDoc::Hooks().updateLayerBox = nullptr;
    if (CZelDoc::Hooks().addRecentFile == &AddToRecentFiles)
        CZelDoc::Hooks().addRecentFile = nullptr;
    if (CZelDoc::Hooks().imageRenamed == &RetitleImageWindow)
        CZelDoc::Hooks().imageRenamed = nullptr;
    CursorStatusListener() = nullptr;
    if (g_mainFrame == this)
        g_mainFrame = nullptr;
}

// Fails when a tool bar resource lists no buttons. The order counts: the bars and panes must exist
// before UpdateCommandUI can bring them up to date at the end.
bool CMainFrame::Create()
{
    // "View Tools" first, then "Basic Tools" docked above it.
    m_viewTools = new CToolsBar(this);
    m_viewTools->setWindowTitle(QStringLiteral("View Tools"));
    if (!BuildToolBar(m_viewTools, IDR_VIEWTOOLS))
        return false;
    // The layer box is made while the bar is being built, so it can be asked for only now. Its two
    // callbacks look up the active document and view at each call and therefore follow the window
    // in front.
    CLayerBox *box = m_viewTools->LayerBox();
    box->activeDocument = [] { return GetActiveZelDoc(); };
    box->focusView = [] {
        if (QWidget *view = GetActiveZelView())
            view->setFocus();
    };

    m_basicTools = new QToolBar(QStringLiteral("Basic Tools"), this);
    m_basicTools->setObjectName(QStringLiteral("basicTools"));
    if (!BuildToolBar(m_basicTools, IDR_MAINFRAME))
        return false;

    // The status bar: message pane, coordinate pane, key indicators.
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("statusBar"));
    m_message = new QLabel(IdleText(), bar);
    m_message->setObjectName(QStringLiteral("messagePane"));
    m_message->setMinimumWidth(40);
    bar->addWidget(m_message, 1);
    m_progress = new QProgressBar(bar);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    m_progress->setTextVisible(false);
    m_progress->hide();
    // The progress bar has the same stretch as the message pane and takes over its space;
    // ShowProgress and EndProgress keep one of the two hidden.
    bar->addWidget(m_progress, 1);
    m_coordinates = new QLabel(bar);
    m_coordinates->setObjectName(QStringLiteral("coordinatePane"));
    // Wide enough from the start for the text of IDS_COORDINATE_PANE and 8 pixels more, so that
    // the pane need not grow as positions of that length come in.
    m_coordinates->setMinimumWidth(
        m_coordinates->fontMetrics().horizontalAdvance(QString::fromStdString(LoadResString(IDS_COORDINATE_PANE))) +
        8);
    bar->addPermanentWidget(m_coordinates);
    for (const char *indicator : {"CAP", "NUM", "SCRL"}) {
        // The keyboard's lock states are not known to the program here, so
        // the indicators show as the platform shows them when off.
        auto *label = new QLabel(QString::fromLatin1(indicator), bar);
        label->setEnabled(false);
        bar->addPermanentWidget(label);
    }

    // The break puts the second bar on a row of its own, below the first.
    addToolBar(Qt::TopToolBarArea, m_basicTools);
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, m_viewTools);

    ShowMenu(IDR_MAINFRAME);
    // The period counts minutes and the timer milliseconds: 5 would become 300000.
    SetAutosaveInterval(m_autosavePeriod * 60000);
    SetFirstAutosaveCheck(60000);
    UpdateCommandUI();
    return true;
}

// --- Windows ---

void CMainFrame::AddChild(CChildFrame *child)
{
    m_mdi->addSubWindow(child);
    const QSize area = m_mdi->viewport()->size();
    // Two thirds of the area, but at least 320 x 240: an area of 900 x 600 gives 600 x 400, one of
    // 300 x 300 gives 320 x 240.
    child->resize(qMax(320, area.width() * 2 / 3), qMax(240, area.height() * 2 / 3));
    child->show();
    m_mdi->setActiveSubWindow(child);
    // Called directly so that menu and title are right on return, whether or not the signal has
    // come. A second run does no harm, since ShowMenu returns at once for the menu already shown.
    OnChildActivated();
}

// currentSubWindow still names the window while the application is inactive, when activeSubWindow
// may give null. A sub-window that is no CChildFrame counts as none.
CChildFrame *CMainFrame::ActiveChild() const
{
    return qobject_cast<CChildFrame *>(m_mdi->currentSubWindow());
}

std::vector<CChildFrame *> CMainFrame::Children() const
{
    std::vector<CChildFrame *> out;
    for (QMdiSubWindow *w : m_mdi->subWindowList())
        if (auto *c = qobject_cast<CChildFrame *>(w))
            out.push_back(c);
    return out;
}

std::vector<CImageFrame *> CMainFrame::ImageFrames() const
{
    std::vector<CImageFrame *> out;
    for (QMdiSubWindow *w : m_mdi->subWindowList())
        if (auto *c = qobject_cast<CImageFrame *>(w))
            out.push_back(c);
    return out;
}

QWidget *CMainFrame::ActiveView() const
{
    CChildFrame *child = ActiveChild();
    return child ? child->View() : nullptr;
}

CZelDoc *CMainFrame::ActiveDocument() const
{
    CChildFrame *child = ActiveChild();
    return child ? child->ZelDoc() : nullptr;
}

// Brings all that depends on the window in front up to date: menu, layer box, title and
// coordinates. The actions are only marked here and follow with the next refresh.
void CMainFrame::OnChildActivated()
{
    CChildFrame *child = ActiveChild();
    ShowMenu(child ? child->MenuResourceId() : IDR_MAINFRAME);
    if (child && child->ZelDoc())
        child->ZelDoc()->UpdateLayerBox();
    UpdateTitle();
    // The position belonged to the window that was in front.
    if (child != g_cursorWindow) {
        // Cleared only on a real change of window; when the same one is activated again, its last
        // position stays in the pane.
        SharedCursorStatus() = CursorStatus();
        g_cursorShown = false;
        UpdateCoordinatePane();
    }
    m_uiDirty = true;
}

void CMainFrame::UpdateTitle()
{
    QString title = QString::fromStdString(LoadResString(IDS_MAINFRAME_TITLE));
    if (CChildFrame *child = ActiveChild())
        title += QStringLiteral(" - ") + QString::fromStdString(child->DocTitle());
    setWindowTitle(title);
}

// --- Commands ---

CMainFrame::CommandRoute CMainFrame::BuildRoute()
{
    // The route is built afresh for each request, since the window in front may have changed.
    // targets holds plain pointers and documentStop owns the document's entry, so the route object
    // must outlive the call that walks through targets. The view's entry is null when the view
    // takes no commands.
    CommandRoute route;
    if (CChildFrame *child = ActiveChild()) {
        route.targets.push_back(child->ViewTarget());
        if (CZelDoc *doc = child->ZelDoc()) {
            route.documentStop = std::make_unique<CDocumentCommands::Target>(DocumentCommands(), *doc);
            route.targets.push_back(route.documentStop.get());
        }
    }
    route.targets.push_back(this);
    route.targets.push_back(m_app);
    return route;
}

bool CMainFrame::ExecuteCommand(int id)
{
    const CommandRoute route = BuildRoute();
    const bool handled = RouteCommand(route.targets, id);
    // Set after the command has run, because the command may have changed what is enabled or
    // ticked.
    m_uiDirty = true;
    return handled;
}

bool CMainFrame::UpdateCommand(CCmdUI &ui)
{
    const CommandRoute route = BuildRoute();
    return RouteUpdate(route.targets, ui);
}

// Asks the route about the action's command and copies the answer to the action: enabled, tick,
// text and visibility. A text is changed only if a handler gave one.
void CMainFrame::UpdateAction(QAction *action)
{
    const int id = CommandOf(action);
    if (!id)
        return;
    CCmdUI ui(id);
    UpdateCommand(ui);
    action->setEnabled(ui.IsEnabled());
    if (ui.CheckSet()) {
        action->setCheckable(true);
        // setChecked emits toggled but not triggered, and only triggered is connected to
        // ExecuteCommand, so a refresh never starts a command.
        action->setChecked(ui.GetCheck() != 0);
    } else if (action->isCheckable()) {
        // Unticked before it stops being checkable, so that no old tick is left behind for the
        // next time the command has one.
        action->setChecked(false);
        action->setCheckable(false);
    }
    if (ui.TextSet())
        action->setText(QString::fromStdString(ui.GetText()));
    action->setVisible(ui.IsShown());
}

void CMainFrame::UpdateCommandUI()
{
    // Cleared before the work, so that a request made by one of the handlers during the refresh is
    // kept for the next one.
    m_uiDirty = false;
    // Only the bars are refreshed here, as they are always in view; a menu's items are brought up
    // to date by UpdateMenu when it opens. A bar is null until Create has made it.
    for (QToolBar *bar : {m_basicTools, static_cast<QToolBar *>(m_viewTools)})
        if (bar)
            for (QAction *a : bar->actions())
                UpdateAction(a);
    // The layer box belongs to an image document: with none in front (no
    // window, or the 3-D window) it is greyed like the buttons.
    if (CLayerBox *box = LayerBox())
        box->setEnabled(ActiveDocument() != nullptr);
    UpdateCoordinatePane();
    // The tool may have changed, and with it what the idle text says.
    if (m_idleShown && m_message)
        m_message->setText(IdleText());
}

void CMainFrame::UpdateCoordinatePane()
{
    if (!m_coordinates)
        return;
    // The pane is treated like a command with an id of its own: whoever answers for it on the
    // route supplies the text.
    CCmdUI pane(ID_INDICATOR_COORDINATES);
    UpdateCommand(pane);
    if (pane.TextSet())
        m_coordinates->setText(QString::fromStdString(pane.GetText()));
    m_coordinates->setEnabled(pane.IsEnabled());
}

void CMainFrame::UpdateMenu(QMenu *menu)
{
    // Only menus with a window list have an entry in m_dynamic. The list is filled before the
    // loop, so the loop already sees the new items and passes over them for want of a command id.
    auto dyn = m_dynamic.find(menu);
    if (dyn != m_dynamic.end())
        FillWindowList(menu);
    for (QAction *a : menu->actions())
        UpdateAction(a);
}

// One command can have several actions: an item in each of the menu sets that were built and a
// button on a bar.
std::vector<QAction *> CMainFrame::ActionsOf(int id) const
{
    std::vector<QAction *> out;
    auto range = m_actions.equal_range(id);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second)
            out.push_back(it->second);
    return out;
}

// The parent decides more than ownership: SetKeyProvider gives keys only to actions whose parent
// is a menu. The id goes into the property for updates and into the lambda for running the
// command.
QAction *CMainFrame::MakeAction(int id, const QString &text, QObject *parent)
{
    auto *action = new QAction(text, parent);
    action->setProperty(kCommandProperty, id);
    action->setStatusTip(QString::fromStdString(CommandPrompt(id)));
    connect(action, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
    m_actions.emplace(id, action);
    return action;
}

// Builds one level and leaves e on the End entry that closes it. e is shared with the caller by
// reference, so after a popup the caller's ++e steps over that End. For Popup, Item, End, Item the
// inner call takes the first item, and the outer loop goes on with the second. Every popup in a
// menu resource must therefore have its End.
void CMainFrame::BuildMenuLevel(QMenu *menu, const MenuEntry *&e, const MenuEntry *end)
{
    for (; e != end; ++e) {
        switch (e->kind) {
        case MenuKind::End:
            return;
        case MenuKind::Separator:
            menu->addSeparator();
            break;
        case MenuKind::Popup: {
            QMenu *sub = menu->addMenu(QString::fromStdString(MenuItemText(e->text)));
            connect(sub, &QMenu::aboutToShow, this, [this, sub] { UpdateMenu(sub); });
            ++e;
            BuildMenuLevel(sub, e, end);
            break;
        }
        case MenuKind::Item: {
            QAction *a = MakeAction(e->id, QString::fromStdString(MenuItemText(e->text)), menu);
            a->setShortcuts(KeysOf(e->id));
            menu->addAction(a);
            break;
        }
        case MenuKind::RecentFiles:
            // Four items with consecutive ids from ID_FILE_MRU_FILE1 on; like other items they get
            // their state and text from UpdateAction when the menu opens.
            for (int i = 0; i < 4; i++)
                menu->addAction(MakeAction(ID_FILE_MRU_FILE1 + i, QString::fromStdString(Tr(e->text)), menu));
            break;
        case MenuKind::WindowList:
            // The empty entry made by the subscript is the mark that UpdateMenu looks for.
            m_dynamic[menu]; // filled when the menu opens
            break;
        }
    }
}

// Builds the top menus of one resource and stores them under its id. Top-level entries other than
// popups are passed over, among them the End that closes the resource.
void CMainFrame::CreateMenus(int menuId)
{
    const MenuResource res = FindMenuResource(menuId);
    std::vector<QMenu *> &tops = m_menus[menuId];
    const MenuEntry *e = res.entries;
    const MenuEntry *end = res.entries + res.count;
    for (; e != end; ++e) {
        if (e->kind != MenuKind::Popup)
            continue;
        auto *menu = new QMenu(QString::fromStdString(MenuItemText(e->text)), this);
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateMenu(menu); });
        ++e;
        BuildMenuLevel(menu, e, end);
        tops.push_back(menu);
        // BuildMenuLevel may have used up the entries; without this test the loop's ++e would step
        // beyond the array.
        if (e == end)
            break;
    }
}

void CMainFrame::ShowMenu(int menuId)
{
    if (menuId == m_menuId)
        return;
    // Each menu set is built once, at first use, and kept. The menus belong to the frame, so
    // clearing the bar only takes them off it and they can be put back later.
    if (!m_menus.count(menuId))
        CreateMenus(menuId);
    QMenuBar *bar = menuBar();
    bar->clear();
    for (QMenu *menu : m_menus[menuId])
        bar->addMenu(menu);
    m_menuId = menuId;
}

QMenu *CMainFrame::TopMenu(const QString &title) const
{
    auto it = m_menus.find(m_menuId);
    if (it == m_menus.end())
        return nullptr;
    // Matches the title with or without its mnemonic mark: "&File" is found as "&File" and as
    // "File". remove works on a returned copy and leaves the menu's own title alone.
    for (QMenu *m : it->second)
        if (m->title() == title || m->title().remove(QLatin1Char('&')) == title)
            return m;
    return nullptr;
}

QList<QKeySequence> CMainFrame::KeysOf(int id) const
{
    // The provider's keys replace the defaults altogether, so an empty answer means no keys. The
    // strings are portable text such as "Ctrl+S", which does not depend on the platform or
    // language.
    QList<QKeySequence> keys;
    for (const std::string &k : m_keys ? m_keys(id) : CommandDefaultKeys(id))
        keys << QKeySequence(QString::fromStdString(k), QKeySequence::PortableText);
    return keys;
}

void CMainFrame::SetKeyProvider(std::function<std::vector<std::string>(int id)> provider)
{
    // Stored first, since KeysOf reads it in the loop below. Menus built later need no such pass,
    // because BuildMenuLevel asks KeysOf itself.
    m_keys = std::move(provider);
    // Only menu items carry keys; the bars' buttons share the commands.
    for (const auto &entry : m_actions)
        if (entry.second && qobject_cast<QMenu *>(entry.second->parent()))
            entry.second->setShortcuts(KeysOf(entry.first));
}

void CMainFrame::FillWindowList(QMenu *menu)
{
    // The items of the last opening are deleted and made anew, as windows may have come, gone or
    // changed their titles since. The separator is one of them, so without windows the list leaves
    // nothing behind.
    std::vector<QAction *> &items = m_dynamic[menu];
    for (QAction *a : items) {
        menu->removeAction(a);
        delete a;
    }
    items.clear();
    const std::vector<CChildFrame *> children = Children();
    if (children.empty())
        return;
    items.push_back(menu->addSeparator());
    int n = 1;
    for (CChildFrame *child : children) {
        QString title = QString::fromStdString(child->DocTitle());
        // A single & would be taken for a mnemonic mark: "A&B" has to be passed on as "A&&B" to
        // show as it is.
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The digits 1 to 9 are the first nine windows' keys; a tenth
        // window's "1" would share the first one's.
        const QString number = n <= 9 ? QStringLiteral("&%1").arg(n) : QString::number(n);
        n++;
        QAction *a = menu->addAction(number + QLatin1Char(' ') + title);
        a->setCheckable(true);
        a->setChecked(child == ActiveChild());
        // The item outlives the opening of the menu, and its window may be closed before then; the
        // guarded pointer turns null in that case.
        QPointer<CChildFrame> target(child);
        connect(a, &QAction::triggered, this, [this, target] {
            if (target)
                m_mdi->setActiveSubWindow(target);
        });
        items.push_back(a);
    }
}

QToolBar *CMainFrame::BuildToolBar(QToolBar *bar, int resourceId)
{
    const std::vector<int> buttons = ToolBarButtons(resourceId);
    if (buttons.empty())
        return nullptr;
    bar->setIconSize(QSize(24, 24));
    for (int id : buttons) {
        // Id 0 marks a separator. The layer box is a widget, not an action, and only a CToolsBar
        // can take it; on another bar the entry is left out.
        if (id == 0) {
            bar->addSeparator();
        } else if (id == IDC_LAYER_BOX) {
            if (auto *tools = qobject_cast<CToolsBar *>(bar))
                tools->AddLayerBox();
        } else {
            // Bar buttons carry no shortcut: the menus hold the keys.
            QAction *a = MakeAction(id, QString::fromStdString(CommandToolTip(id)), bar);
            a->setIcon(CommandIcon(id));
            const std::string tip = CommandToolTip(id);
            // A button without a tool tip of its own shows the command's status bar prompt.
            a->setToolTip(QString::fromStdString(tip.empty() ? CommandPrompt(id) : tip));
            bar->addAction(a);
        }
    }
    return bar;
}

CLayerBox *CMainFrame::LayerBox() const
{
    return m_viewTools ? m_viewTools->LayerBox() : nullptr;
}

// Runs in the constructor, before Create has made the bars. The handlers therefore capture this
// and read the bar pointers when they are called, and toggle and tick accept null.
void CMainFrame::RegisterFrameCommands()
{
    const auto toggle = [](QToolBar *bar) {
        if (bar)
            bar->setVisible(!bar->isVisible());
    };
    const auto tick = [](QToolBar *bar, CCmdUI &ui) { ui.SetCheck(bar && bar->isVisible() ? 1 : 0); };
    m_commands.On(
        ID_VIEW_TOOLBAR_VIEWTOOLS, [this, toggle] { toggle(m_viewTools); },
        [this, tick](CCmdUI &ui) { tick(m_viewTools, ui); });
    m_commands.On(
        ID_VIEW_TOOLBAR, [this, toggle] { toggle(m_basicTools); },
        [this, tick](CCmdUI &ui) { tick(m_basicTools, ui); });
    m_commands.OnUpdate(ID_INDICATOR_COORDINATES, [this](CCmdUI &ui) {
        ui.Enable(true);
        // The text is set even when it is empty, because UpdateCoordinatePane keeps the old one if
        // no text is given.
        ui.SetText(g_cursorShown ? FormatCoordinatePane(SharedCursorStatus()) : std::string());
    });
    const auto anyWindow = [this](CCmdUI &ui) { ui.Enable(!m_mdi->subWindowList().isEmpty()); };
    m_commands.On(ID_WINDOW_CASCADE, [this] { m_mdi->cascadeSubWindows(); }, anyWindow);
    m_commands.On(ID_WINDOW_TILE, [this] { TileClearOfBirdsEye(m_mdi); }, anyWindow);
    m_commands.On(
        ID_WINDOW_ARRANGE,
        [this] {
            // Minimised windows line up along the bottom of the area.
            int x = 0;
            const int bottom = m_mdi->viewport()->height();
            for (QMdiSubWindow *w : m_mdi->subWindowList())
                if (w->isMinimized()) {
                    // Each window starts where the one before it ended: three of 160 pixels stand
                    // at 0, 160 and 320.
                    w->move(x, bottom - w->height());
                    x += w->width();
                }
        },
        anyWindow);
    m_commands.On(ID_FILE_PRINT_SETUP, [this] { RunPrintSetup(this); });
    m_commands.On(
        ID_FILE_CLOSE,
        [this] {
            if (CChildFrame *child = ActiveChild())
                child->close();
        },
        [this](CCmdUI &ui) { ui.Enable(ActiveChild() != nullptr); });
    RegisterScanCommands(m_commands, this);
    RegisterBatchCommands(m_commands, this);
}

// --- Status bar ---

void CMainFrame::SetMessageText(const QString &text)
{
    // A message from elsewhere must stay when the interface is refreshed, so UpdateCommandUI is
    // told that the pane no longer shows the idle text.
    m_idleShown = false;
    if (m_message)
        m_message->setText(text);
}

// The idle text is asked for along the command route under its string id, so the answer can depend
// on the window in front. It is empty if nobody gives one.
QString CMainFrame::IdleText()
{
    CCmdUI ui(IDS_IDLEMESSAGE);
    if (!UpdateCommand(ui) || !ui.TextSet())
        return QString();
    return QString::fromStdString(ui.GetText());
}

void CMainFrame::ShowIdleText()
{
    SetMessageText(IdleText());
    // Must come after SetMessageText, which clears the flag.
    m_idleShown = true;
}

QString CMainFrame::MessageText() const
{
    return m_message ? m_message->text() : QString();
}

QString CMainFrame::CoordinateText() const
{
    return m_coordinates ? m_coordinates->text() : QString();
}

namespace {

// The bar's own setters paint it at once when what it shows changes, a
// round trip to the window system each; the change is only scheduled here,
// and drawn with the rest of the window when the event loop next runs.
template <class Change> void ChangeWithoutPainting(QProgressBar *bar, Change &&change)
{
    // The earlier state is restored, so a bar whose updates were already off stays that way and
    // gets no repaint.
    const bool enabled = bar->updatesEnabled();
    bar->setUpdatesEnabled(false);
    change();
    bar->setUpdatesEnabled(enabled);
    if (enabled)
        bar->update();
}

} // namespace

void CMainFrame::ShowProgress(int lower, int upper, int pos)
{
    if (!m_progress)
        return;
    // For Qt a range of 0 to 0 means a busy bar, so equal bounds are widened by one: 0 and 0
    // become 0 to 1, while 0 and -1 ask for the busy bar. The range is set before the value
    // because QProgressBar ignores a value outside its range.
    ChangeWithoutPainting(m_progress, [&] {
        // A range of nothing is a busy bar (work of unknown length).
        if (upper < lower)
            m_progress->setRange(0, 0);
        else
            m_progress->setRange(lower, upper > lower ? upper : lower + 1);
        m_progress->setValue(pos);
    });
    // isHidden tells whether the bar itself was hidden; isVisible would also be false while the
    // main window is not on screen. Later calls only move the bar.
    if (m_progress->isHidden()) {
        m_message->hide();
        m_progress->show();
    }
}

void CMainFrame::EndProgress()
{
    if (!m_progress)
        return;
    m_progress->hide();
    m_message->show();
}

bool CMainFrame::event(QEvent *event)
{
    if (event->type() == QEvent::StatusTip) {
        // Menus and buttons show their prompt while pointed at; the pane
        // returns to the idle text when they are left.
        const QString tip = static_cast<QStatusTipEvent *>(event)->tip();
        if (tip.isEmpty())
            ShowIdleText();
        else
            SetMessageText(tip);
        // The event ends here; QMainWindow would show the tip as a temporary message of the status
        // bar, which hides the panes on its left.
        return true;
    }
    return QMainWindow::event(event);
}

void CMainFrame::closeEvent(QCloseEvent *event)
{
    // Every document is asked before any window closes; one refusal keeps
    // them all open.
    for (CImageFrame *frame : ImageFrames())
        if (!frame->AskSaveModified()) {
            event->ignore();
            return;
        }
    for (QMdiSubWindow *w : m_mdi->subWindowList()) {
        auto *image = qobject_cast<CImageFrame *>(w);
        // Image windows were asked in the first pass, and CloseAnswered keeps them from asking
        // again. Other windows are closed in the normal way and may still refuse.
        const bool closed = image ? image->CloseAnswered() : w->close();
        if (!closed) {
            event->ignore();
            return;
        }
    }
    // The timers stop only once all windows have closed, so autosave goes on when the closing was
    // cancelled.
    m_autosaveTimer.stop();
    m_firstAutosaveTimer.stop();
    event->accept();
}

// --- Autosave ---

void CMainFrame::SetAutosaveInterval(int milliseconds)
{
    // A timer of 0 ms would fire on every round of the event loop, so 0 and negative values become
    // 1. Starting it again also restarts the current wait.
    m_autosaveTimer.start(milliseconds > 0 ? milliseconds : 1);
}

int CMainFrame::AutosaveInterval() const
{
    return m_autosaveTimer.interval();
}

void CMainFrame::SetFirstAutosaveCheck(int milliseconds)
{
    m_firstAutosaveTimer.start(milliseconds > 0 ? milliseconds : 1);
}

// Gives a changed document its first copy without waiting for the full interval. A window that
// already has a name in AutosaveNames is left to RunAutosavePass, and an unchanged one gets no
// copy here.
void CMainFrame::RunFirstAutosaves()
{
    for (CImageFrame *frame : ImageFrames()) {
        const CZelDoc *doc = frame->ZelDoc();
        if (!doc || !AutosaveNames().NameOf(frame).empty())
            continue;
        if (doc->Project().IsProjectModified() || doc->IsImageModified())
            frame->OnAutosave();
    }
}

void CMainFrame::RunAutosavePass()
{
    for (CImageFrame *frame : ImageFrames()) {
        // The save is queued and runs after this function has returned, one event for each window.
        // A window may be closed before its turn, and the guarded pointer is then null and the
        // save is skipped.
        QPointer<CImageFrame> target(frame);
        QMetaObject::invokeMethod(
            this,
            [target] {
                if (target)
                    target->OnAutosave();
            },
            Qt::QueuedConnection);
    }
}
