// The main window: the document windows in a multiple-document area, the
// menus of the active window's kind, the "Basic Tools" and "View Tools"
// bars, the status bar (message pane, coordinate pane, key indicators) and
// the autosave timer. Commands from menus, bars and keys go along the
// route view, document, frame, application; their items are enabled and
// ticked by the update rules when a menu opens and after each user event.
#ifndef ZEL_APP_UI_MAINFRAME_H
#define ZEL_APP_UI_MAINFRAME_H

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include "app/CommandRouter.h"
#include "app/ui/Resources.h"

class CChildFrame;
class CImageFrame;
class CLayerBox;
class CToolsBar;
class CZelDoc;
class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QProgressBar;
class QToolBar;

class CMainFrame : public QMainWindow, public CCmdTarget {
    Q_OBJECT

public:
    // appTarget: the last stop of the command route (the application).
    explicit CMainFrame(CCmdTarget *appTarget = nullptr, QWidget *parent = nullptr);
    ~CMainFrame() override;

    // Builds the bars, the status bar and the menus and starts the timer;
    // false when any of it failed.
    bool Create();

    // --- Windows ---
    QMdiArea *MdiArea() const { return m_mdi; }
    // Shows a new window and makes it active.
    void AddChild(CChildFrame *child);
    CChildFrame *ActiveChild() const;
    std::vector<CChildFrame *> Children() const;
    std::vector<CImageFrame *> ImageFrames() const;
    QWidget *ActiveView() const;
    CZelDoc *ActiveDocument() const;

    // --- Commands ---
    // The targets a command visits now; the route owns its document stop.
    struct CommandRoute {
        std::vector<CCmdTarget *> targets;
        std::unique_ptr<CCmdTarget> documentStop;
    };
    CommandRoute BuildRoute();
    bool ExecuteCommand(int id);
    // Runs the update rule of one command; false when nothing handles it.
    bool UpdateCommand(CCmdUI &ui);
    // Brings every item of the bars and the shown menu bar up to date.
    void UpdateCommandUI();
    // The actions that carry a command (menus and bars).
    std::vector<QAction *> ActionsOf(int id) const;
    // The menu bar's kind: menu 2 without a window, else the window's.
    int CurrentMenuId() const { return m_menuId; }
    void ShowMenu(int menuId);
    QMenu *TopMenu(const QString &title) const;
    // Where the menus take each command's shortcut keys from (the command
    // table's defaults unless set); applies them to the menus built so far.
    void SetKeyProvider(std::function<std::vector<std::string>(int id)> provider);
    QList<QKeySequence> KeysOf(int id) const;

    // --- Bars ---
    QToolBar *BasicTools() const { return m_basicTools; }
    CToolsBar *ViewTools() const { return m_viewTools; }
    CLayerBox *LayerBox() const;

    // --- Status bar ---
    void SetMessageText(const QString &text);
    // The message pane's idle text: what the active view's current tool
    // does with the mouse, as the command route reports it (string 57345
    // is asked for); nothing when no tool says.
    QString IdleText();
    void ShowIdleText();
    QString MessageText() const;
    QString CoordinateText() const;
    // The progress bar over the message pane, showing pos within lower to
    // upper (upper below lower: a busy bar). Nothing is painted here: the
    // bar is drawn when the event loop next runs.
    void ShowProgress(int lower, int upper, int pos);
    void EndProgress();
    QProgressBar *Progress() const { return m_progress; }

    // --- Autosave ---
    // The period in milliseconds (30 minutes unless a test shortens it).
    void SetAutosaveInterval(int milliseconds);
    int AutosaveInterval() const;
    // One timer tick: every image window is asked to write its copy; the
    // requests are posted and run when the event loop next turns.
    void RunAutosavePass();
    // A changed document is not left for a whole period without a copy: a
    // document changed since it opened and not yet autosaved gets its first
    // copy at the next check (every minute unless a test shortens it), the
    // later ones with the period.
    void SetFirstAutosaveCheck(int milliseconds);
    void RunFirstAutosaves();

    // The frame's caption: the program's name and the active window's title.
    void UpdateTitle();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void CreateMenus(int menuId);
    void BuildMenuLevel(QMenu *menu, const MenuEntry *&entry, const MenuEntry *end);
    QAction *MakeAction(int id, const QString &text, QObject *parent);
    QToolBar *BuildToolBar(QToolBar *bar, int resourceId);
    void UpdateMenu(QMenu *menu);
    void UpdateAction(QAction *action);
    void FillWindowList(QMenu *menu);
    void OnChildActivated();
    void RegisterFrameCommands();
    void UpdateCoordinatePane();

    CCmdTarget *m_app;
    QMdiArea *m_mdi;
    QToolBar *m_basicTools = nullptr;
    CToolsBar *m_viewTools = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_coordinates = nullptr;
    QProgressBar *m_progress = nullptr;
    QTimer m_autosaveTimer;
    int m_autosavePeriod = 30; // minutes
    QTimer m_firstAutosaveTimer;
    int m_menuId = 0;
    std::map<int, std::vector<QMenu *>> m_menus;        // top menus of each menu resource
    std::multimap<int, QPointer<QAction>> m_actions;    // every action by command id
    std::map<QMenu *, std::vector<QAction *>> m_dynamic; // recent-file and window-list items
    bool m_uiDirty = true;
    bool m_idleShown = true; // the message pane shows the idle text
    std::function<std::vector<std::string>(int)> m_keys;
};

// The main window of the running program, null when there is none.
CMainFrame *GetMainFrame();
// The layer box of the main window, null without a main window.
CLayerBox *GetLayerBox();
// The active view when it shows an image document, and that document.
QWidget *GetActiveZelView();
CZelDoc *GetActiveZelDoc();

#endif
