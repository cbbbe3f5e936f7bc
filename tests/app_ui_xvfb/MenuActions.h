// The main window's menu and tool bar actions as a person meets them in the
// application tests: found by command, brought up to date as their menu or
// bar would show them, and triggered.
#ifndef ZEL_TESTS_APP_UI_XVFB_MENUACTIONS_H
#define ZEL_TESTS_APP_UI_XVFB_MENUACTIONS_H

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QToolBar>

#include "app/ui/MainFrame.h"
#include "app_ui/AppFixture.h"

// The action of a command in a menu of the main window, else in a tool bar.
inline QAction *ActionIn(CMainFrame *frame, int id, bool toolBar)
{
    for (QAction *a : frame->ActionsOf(id))
        for (QObject *o : a->associatedObjects()) {
            if (!toolBar && qobject_cast<QMenu *>(o))
                return a;
            if (toolBar && qobject_cast<QToolBar *>(o))
                return a;
        }
    return nullptr;
}

// The action's state as its menu or tool bar would show it now.
inline QAction *Refreshed(CMainFrame *frame, int id, bool toolBar = false)
{
    frame->UpdateCommandUI();
    QAction *a = ActionIn(frame, id, toolBar);
    if (a && !toolBar)
        for (QObject *o : a->associatedObjects())
            if (auto *menu = qobject_cast<QMenu *>(o))
                Q_EMIT menu->aboutToShow();
    return a;
}

inline bool Checked(CMainFrame *frame, int id, bool toolBar = false)
{
    QAction *a = Refreshed(frame, id, toolBar);
    return a && a->isChecked();
}

inline bool Enabled(CMainFrame *frame, int id, bool toolBar = false)
{
    QAction *a = Refreshed(frame, id, toolBar);
    EXPECT_NE(a, nullptr) << "no action for command " << id << (toolBar ? " in a tool bar" : " in a menu");
    return a && a->isEnabled();
}

inline void Trigger(CMainFrame *frame, int id, bool toolBar = false)
{
    ASSERT_TRUE(Enabled(frame, id, toolBar)) << "command " << id << " is greyed";
    ActionIn(frame, id, toolBar)->trigger();
    Pump(20);
}

#endif
