// A view of a document in a window whose client area has a fixed size.
#ifndef ZEL_TESTS_VIEW_UI_VIEWFIXTURE_H
#define ZEL_TESTS_VIEW_UI_VIEWFIXTURE_H

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>

#include "support/QtImages.h"
#include <QTimer>

#include "app/ZelDoc.h"
#include "support/TestDocs.h"
#include "view/window/View.h"

inline void Pump(int milliseconds = 0)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::processEvents();
}

// An image of the size without a particular content (all samples 0).
inline void GiveBlankImage(CZelDoc &doc, int width, int height, int bits, int planes, int kind)
{
    GiveImage(doc, width, height, bits, planes, kind);
    doc.SetWorkspace(RECT{0, 0, width - 1, height - 1});
}

// Gives the document an 8-bit image of the size, filled by f.
template <class F> void GiveGreyImage(CZelDoc &doc, int width, int height, F f, int kind = RI_KIND_BLACK_IS_ZERO)
{
    GiveBlankImage(doc, width, height, 8, 1, kind);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            doc.Raster().EditImage()->SetPixel8(x, y, f(x, y));
}

// Shows a view with a client area of w x h pixels and lays it out.
inline std::unique_ptr<CZelView> ShowView(CZelDoc &doc, int w, int h)
{
    auto view = std::make_unique<CZelView>(&doc);
    view->resize(w + 40, h + 40);
    view->show();
    Pump();
    const QSize border = view->size() - view->viewport()->size();
    view->resize(w + border.width(), h + border.height());
    Pump();
    // The first display again, at the final size.
    view->InitialUpdate(view->ClientSize());
    return view;
}

// Pixels whose channels differ by more than tolerance.
inline int CountDifferent(const QImage &a, const QImage &b, int tolerance = 0)
{
    if (a.size() != b.size())
        return a.width() * a.height() + 1;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int r = 0; r < x.height(); r++)
        for (int c = 0; c < x.width(); c++) {
            const QRgb p = x.pixel(c, r), q = y.pixel(c, r);
            if (qAbs(qRed(p) - qRed(q)) > tolerance || qAbs(qGreen(p) - qGreen(q)) > tolerance ||
                qAbs(qBlue(p) - qBlue(q)) > tolerance)
                n++;
        }
    return n;
}

// Whether the view's update rule enables the command (it must have one).
inline bool Enabled(CZelView &view, int id)
{
    CCmdUI ui(id);
    EXPECT_TRUE(view.OnUpdateCommand(ui)) << id;
    return ui.IsEnabled();
}

// The command's state by the view's update rule.
inline CCmdUI StateOf(CZelView &view, int id)
{
    CCmdUI ui(id);
    view.OnUpdateCommand(ui);
    return ui;
}

// Mouse and key events sent to a widget as a user's hand makes them.
inline void SendMouse(QWidget *target, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, buttons, modifiers);
    QCoreApplication::sendEvent(target, &event);
}

// A left click: press and release at one place.
inline void Click(QWidget *target, QPoint p)
{
    SendMouse(target, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    SendMouse(target, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
}

// A left-button drag with one move half-way.
inline void DragMouse(QWidget *target, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    SendMouse(target, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, modifiers);
    SendMouse(target, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton, modifiers);
    SendMouse(target, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, modifiers);
    SendMouse(target, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, modifiers);
}

inline void SendKey(QWidget *target, int key, const QString &text)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &event);
}

#endif
