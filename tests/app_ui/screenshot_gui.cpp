// A picture of the main window as the program starts: maximised, with both
// bars, the status bar and an image window. Saved beside the tests for a
// person to look at; checked here for its parts.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMdiArea>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

#include "AppFixture.h"
#include "app/ui/ChildFrame.h"
#include "app/ui/MainFrame.h"
#include "app/ui/ToolsBar.h"

TEST_F(AppFixture, ScreenshotOfTheMainWindow)
{
    options.showMainWindow = true;
    options.openFileAtStart = true; // answered by the script: cancelled
    Start();
    CMainFrame *frame = GetMainFrame();
    app->NewDocument();
    Pump(50);

    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(frame->isMaximized());
    EXPECT_GE(frame->frameGeometry().width(), work.width() - 8);
    EXPECT_GE(frame->frameGeometry().height(), work.height() - 8);
    EXPECT_TRUE(frame->BasicTools()->isVisible());
    EXPECT_TRUE(frame->ViewTools()->isVisible());
    EXPECT_TRUE(frame->ViewTools()->LayerBox()->isVisible());
    EXPECT_TRUE(frame->statusBar()->isVisible());
    EXPECT_TRUE(ui.Saw("Open")); // the Open dialog was offered

    const QImage shot = frame->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QString path = QStringLiteral(ZEL_TEST_OUTPUT) + QStringLiteral("/zel_main_window.png");
    ASSERT_TRUE(shot.save(path, "PNG")) << path.toStdString();
    const QImage back(path);
    EXPECT_EQ(back.size(), shot.size());
    // The bars sit at the top, below the menu bar, and carry pictures.
    const int barTop = frame->BasicTools()->geometry().top();
    EXPECT_GE(barTop, frame->menuBar()->geometry().bottom());
    int colours = 0;
    const QRect bar = frame->BasicTools()->geometry();
    QRgb first = back.pixel(bar.left() + 2, bar.center().y());
    for (int x = bar.left(); x < bar.right() && x < back.width(); x++)
        colours += back.pixel(x, bar.center().y()) != first;
    EXPECT_GT(colours, 50);
}
