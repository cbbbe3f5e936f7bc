// What the tests under a real X display do as a person would: find a
// command's action in a menu or tool bar of the main window, read its state
// as the menu would show it, trigger it, and press, drag, click and type
// over a widget.
#ifndef ZEL_TESTS_APP_UI_XVFB_XVFBINPUT_H
#define ZEL_TESTS_APP_UI_XVFB_XVFBINPUT_H

#include <gtest/gtest.h>

#include <string>

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolBar>

#include "app_ui/AppFixture.h"
#include "app_ui_xvfb/MenuActions.h"
#include "app/ZelDoc.h"
#include "app/ui/ChildFrame.h"
#include "app/ui/MainFrame.h"
#include "res/Resource.h"
#include "vectorize/ui/VectorDlg.h"
#include "view/window/View.h"

inline namespace xvfb_input {

inline void Mouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, mods);
    QCoreApplication::sendEvent(w, &e);
}

inline void Drag(QWidget *w, QPoint from, QPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    Mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, mods);
    for (int i = 1; i <= 4; i++)
        Mouse(w, QEvent::MouseMove, from + (to - from) * i / 4, Qt::LeftButton, mods);
    Mouse(w, QEvent::MouseButtonRelease, to, Qt::NoButton, mods);
    Pump(10);
}

inline void Click(QWidget *w, QPoint p)
{
    Mouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::NoModifier);
    Mouse(w, QEvent::MouseButtonRelease, p, Qt::NoButton, Qt::NoModifier);
    Pump(5);
}

inline void Key(QWidget *w, int key, const QString &text)
{
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &e);
    Pump(5);
}

} // namespace xvfb_input

// The application started with its main window shown on a real X display.
class ScanXvfbFixture : public StartedAppFixture {
protected:
    // The image opened through File > Open in a maximized window; its view.
    CZelView *OpenImage(const std::string &path)
    {
        EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "this test needs a real X window";
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            return nullptr;
        frame->show();
        Pump(50);
        ui.fileNames.push_back(path);
        Trigger(frame, ID_FILE_OPEN);
        doc = frame->ActiveDocument();
        if (!doc)
            return nullptr;
        frame->ActiveChild()->showMaximized();
        Pump(50);
        return dynamic_cast<CZelView *>(frame->ActiveView());
    }
    // Vector > Auto Vectorize, centre lines; false when its dialog never came.
    bool AutoVectorizeCentreLines()
    {
        bool seen = false;
        WhenModal<CVectorDlg>(
            [](CVectorDlg *d) {
                d->CenterLine()->setChecked(true);
                d->StartButton()->click();
            },
            &seen);
        Trigger(frame, ID_VECTOR_AUTOVECTORIZE);
        return seen;
    }
    CZelDoc *doc = nullptr;
};

#endif
