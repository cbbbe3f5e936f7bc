// The progress of a long operation in the desktop program: the window goes
// on painting, the person's input goes nowhere while it runs, and Esc asks
// the operation to stop until the program waits for the person again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include "app/ui/QtUiServices.h"
#include "platform/UiHelpers.h"

namespace {

class Counting : public QWidget {
public:
    int keys = 0, clicks = 0, paints = 0;

protected:
    void keyPressEvent(QKeyEvent *) override { keys++; }
    void mousePressEvent(QMouseEvent *) override { clicks++; }
    void paintEvent(QPaintEvent *) override { paints++; }
};

void Idle()
{
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
}

void PostKey(QWidget *w, int key)
{
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
}

} // namespace

TEST(Progress, EscStopsTheOperationAndOtherInputIsHeldOff)
{
    QtUiServices services;
    ScopedUi scoped(services);
    Counting widget;
    widget.resize(100, 100);
    widget.show();
    Idle();

    {
        CZelProgress progress;
        progress.SetRange(0, 10);
        PostKey(&widget, Qt::Key_A);
        QCoreApplication::postEvent(&widget, new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5),
                                                             Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        const int paints = widget.paints;
        widget.update();
        QThread::msleep(60);
        progress.StepIt();
        EXPECT_FALSE(progress.Cancelled());
        EXPECT_EQ(widget.keys, 0);
        EXPECT_EQ(widget.clicks, 0);
        EXPECT_GT(widget.paints, paints);

        PostKey(&widget, Qt::Key_Escape);
        QThread::msleep(60);
        progress.StepIt();
        EXPECT_TRUE(progress.Cancelled());
    }
    // A later stage of the same operation still hears it.
    {
        CZelProgress next;
        EXPECT_TRUE(next.Cancelled());
    }
    EXPECT_TRUE(Ui().ProgressCancelled());

    // Once the program has waited for the person, the next operation runs.
    Idle();
    EXPECT_FALSE(Ui().ProgressCancelled());
    PostKey(&widget, Qt::Key_B);
    Idle();
    EXPECT_EQ(widget.keys, 1);
}

// A control that asks a long run to stop (the batch dialog's Cancel) still
// takes its click while an operation holds other input off.
TEST(Progress, AStopControlTakesItsClickDuringAnOperation)
{
    QtUiServices services;
    ScopedUi scoped(services);
    Counting other, stop;
    stop.setProperty(kStopsOperations, true);
    for (Counting *w : {&other, &stop}) {
        w->resize(100, 100);
        w->show();
    }
    Idle();
    CZelProgress progress;
    progress.SetRange(0, 10);
    for (Counting *w : {&other, &stop})
        QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5),
                                                       Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QThread::msleep(60);
    progress.StepIt();
    EXPECT_EQ(other.clicks, 0);
    EXPECT_EQ(stop.clicks, 1);
    EXPECT_FALSE(progress.Cancelled());
}
