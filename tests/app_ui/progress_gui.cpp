// The progress of a long operation in the desktop program: the window goes
// on painting, the person's input goes nowhere while it runs, and Esc asks
// the operation to stop until the program waits for the person again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/ScriptEngine.h"
#include "app/ZelDoc.h"
#include "app/ui/QtUiServices.h"
#include "formats/FormatRegistry.h"
#include "formats/RegionBatch.h"
#include "platform/UiHelpers.h"
#include "raster/ImageFile.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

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

// The desktop's services with its messages kept instead of shown.
class KeptMessages : public QtUiServices {
public:
    std::vector<std::string> messages;
    void Message(const std::string &text, MsgIcon, const std::string &) override { messages.push_back(text); }
};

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

// A click as the window system delivers it: to the window first, which
// hands it to the control under the pointer. The stop control takes it;
// the other button does not.
TEST(Progress, AStopControlTakesAClickFromTheWindowSystem)
{
    QtUiServices services;
    ScopedUi scoped(services);
    QWidget top;
    top.resize(200, 60);
    auto *other = new QPushButton("Other", &top);
    other->setGeometry(10, 10, 80, 30);
    auto *stop = new QPushButton("Cancel", &top);
    stop->setGeometry(110, 10, 80, 30);
    stop->setProperty(kStopsOperations, true);
    int others = 0, stops = 0;
    QObject::connect(other, &QPushButton::clicked, [&] { others++; });
    QObject::connect(stop, &QPushButton::clicked, [&] { stops++; });
    top.show();
    Idle();
    ASSERT_NE(top.windowHandle(), nullptr);

    const auto clickThroughTheWindow = [&](QPushButton *button) {
        const QPointF at = QPointF(button->geometry().center());
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, at, QPointF(top.mapToGlobal(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(top.windowHandle(), &e);
        }
    };
    CZelProgress progress;
    progress.SetRange(0, 10);
    clickThroughTheWindow(other);
    clickThroughTheWindow(stop);
    EXPECT_EQ(others, 0);
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(progress.Cancelled());
}

// Esc pressed between two lines of a script (the batch dialog's script,
// the script editor's run) ends the run before the next line, as it ends
// an operation that shows progress.
TEST(Progress, EscBetweenScriptLinesEndsTheScript)
{
    QtUiServices services;
    ScopedUi scoped(services);
    Counting widget;
    widget.resize(100, 100);
    widget.show();
    Idle();

    CZelDoc doc;
    auto img = MakeImage(40, 30, 8, 1, RI_KIND_BLACK_IS_ZERO, 200);
    MoveImageRecord(img.get(), &*doc.Raster().EditImage());
    doc.UpdateWorkspaceRect();
    doc.SetQuiet(TRUE);
    std::vector<std::string> run;
    bool stopped = false;
    const int failed = RunScript(
        doc, {"ImageNegate", "; between", "ImageNegate", "ImageNegate"},
        [&](const std::string &line, BOOL ok) {
            run.push_back(line);
            EXPECT_TRUE(ok);
            if (run.size() == 1) {
                PostKey(&widget, Qt::Key_Escape);
                QThread::msleep(60);
            }
        },
        &stopped);
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(run, std::vector<std::string>{"ImageNegate"});
    EXPECT_EQ(doc.Raster().Image().GetPixel8(0, 0), 55);
    EXPECT_EQ(widget.keys, 0);

    // Once the program has waited for the person, a script runs whole.
    Idle();
    run.clear();
    RunScript(doc, {"ImageNegate", "ImageNegate"}, [&](const std::string &line, BOOL) { run.push_back(line); },
              &stopped);
    EXPECT_FALSE(stopped);
    EXPECT_EQ(run.size(), 2u);
}

// Esc during a region export of a frame full of holes touching at corners
// (once minutes of work) ends it: nothing written, the reason told.
TEST(Progress, EscStopsARegionExport)
{
    KeptMessages services;
    ScopedUi scoped(services);
    Counting widget;
    widget.resize(100, 100);
    widget.show();
    Idle();

    CZelDoc doc;
    doc.SetQuiet(TRUE);
    constexpr int kSide = 1000, kCell = 3;
    auto img = MakeImage(kSide, kSide, 1, 1, RI_KIND_WHITE_IS_ZERO, 0);
    for (int y = 0; y < kSide; y++)
        for (int x = 0; x < kSide; x++)
            if ((x / kCell + y / kCell) % 2 == 0 || std::min({x, y, kSide - 1 - x, kSide - 1 - y}) < kCell)
                img->SetPixel1(x, y, 1);
    MoveImageRecord(img.get(), &*doc.Raster().EditImage());
    doc.UpdateWorkspaceRect();
    ASSERT_TRUE(doc.VectorizeImage(RECT{0, 0, 0, 0}, FALSE, TRUE, FALSE, FALSE));
    Idle();

    TempDir dir;
    const std::string path = dir.File("regions.shp");
    QTimer::singleShot(50, &widget, [&] { PostKey(&widget, Qt::Key_Escape); });
    EXPECT_FALSE(doc.ExportVector(path.c_str(), kExportShape, CVectorExport::BatchLines(TRUE)));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_NE(std::find(services.messages.begin(), services.messages.end(), kRegionsStoppedMessage),
              services.messages.end());
    EXPECT_EQ(widget.keys, 0);
}
