// The printed page (to PDF, read back with pdftotext and pdftoppm when they
// are installed), Save Window, Edit > Copy, and the bird's-eye window over a
// document area: its size, place, outline, command and dragging.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <memory>

#include <QApplication>
#include <QClipboard>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPrinter>
#include <QPrinterInfo>

#include "ViewFixture.h"
#include "app/ui/ChildFrame.h"
#include "platform/UiServices.h"
#include "res/Resource.h"
#include "support/Commands.h"
#include "support/TestSupport.h"
#include "view/window/BirdEye.h"
#include "view/window/ViewPrint.h"

namespace {

// The view of a grey image of width x height given by f, opened as a
// document window in area, as the desktop opens one.
template <class F> CZelView *OpenInArea(QMdiArea &area, int width, int height, F f)
{
    auto doc = std::make_unique<CZelDoc>();
    GiveGreyImage(*doc, width, height, f);
    auto *frame = new CImageFrame(std::move(doc), "sheet");
    area.addSubWindow(frame);
    frame->show();
    Pump(50);
    return qobject_cast<CZelView *>(frame->widget());
}

void AddBlueLine(CZelDoc &doc, CPointf a, CPointf b)
{
    CChain *c = doc.Vectors().EditLines()->NewChain();
    c->m_color = RGB(0, 0, 255);
    c->AddPoint(a);
    c->AddPoint(b);
    c->RecalcRect();
}

// Bounding box of the pixels darker than 100 in every channel, and the
// count of strongly blue pixels.
struct PageInk {
    QRect dark;
    int blue = 0;
};

PageInk Ink(const QImage &page)
{
    PageInk ink;
    const QImage img = page.convertToFormat(QImage::Format_RGB32);
    int l = img.width(), t = img.height(), r = -1, b = -1;
    for (int y = 0; y < img.height(); y++)
        for (int x = 0; x < img.width(); x++) {
            const QRgb p = img.pixel(x, y);
            if (qRed(p) < 100 && qGreen(p) < 100 && qBlue(p) < 100) {
                l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
            } else if (qBlue(p) > 150 && qRed(p) < 120 && qGreen(p) < 120) {
                ink.blue++;
            }
        }
    if (r >= 0)
        ink.dark = QRect(QPoint(l, t), QPoint(r, b));
    return ink;
}

// Bounding box of the pixels darker than 100 within a part of the page.
QRect DarkIn(const QImage &page, const QRect &part)
{
    const QImage img = page.convertToFormat(QImage::Format_RGB32);
    int l = INT_MAX, t = INT_MAX, r = -1, b = -1;
    const QRect area = part & img.rect();
    for (int y = area.top(); y <= area.bottom(); y++)
        for (int x = area.left(); x <= area.right(); x++) {
            const QRgb p = img.pixel(x, y);
            if (qRed(p) < 100 && qGreen(p) < 100 && qBlue(p) < 100)
                l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
        }
    return r >= 0 ? QRect(QPoint(l, t), QPoint(r, b)) : QRect();
}

// The printed frame: between the first and the last row that is dark over
// more than half the page's width.
QRect FrameOf(const QImage &page)
{
    const QImage img = page.convertToFormat(QImage::Format_RGB32);
    int top = -1, bottom = -1, left = img.width(), right = -1;
    for (int y = 0; y < img.height(); y++) {
        int dark = 0, l = img.width(), r = -1;
        for (int x = 0; x < img.width(); x++) {
            const QRgb p = img.pixel(x, y);
            if (qRed(p) < 100 && qGreen(p) < 100 && qBlue(p) < 100)
                dark++, l = std::min(l, x), r = std::max(r, x);
        }
        if (dark > img.width() / 2) {
            if (top < 0)
                top = y;
            bottom = y;
            left = std::min(left, l), right = std::max(right, r);
        }
    }
    return top >= 0 && bottom > top ? QRect(QPoint(left, top), QPoint(right, bottom)) : QRect();
}

} // namespace

TEST(ViewPrint, PageHoldsTitleFrameAndTheOverlaysSwitchedOn)
{
    if (!testcmd::HaveProgram("pdftotext") || !testcmd::HaveProgram("pdftoppm"))
        GTEST_SKIP() << "pdftotext or pdftoppm is not installed";
    TempDir dir;
    CZelDoc doc;
    doc.SetWorkspace(RECT{0, 0, 1000, 500}); // twice as wide as high
    AddBlueLine(doc, CPointf(100, 250), CPointf(900, 250));
    auto view = ShowView(doc, 400, 200);
    view->setWindowTitle(QStringLiteral("harbour sheet"));

    for (bool overlays : {false, true}) {
        view->Options().lines = overlays ? TRUE : FALSE;
        view->Options().points = overlays ? TRUE : FALSE;
        view->Options().notes = overlays ? TRUE : FALSE;
        const std::string pdf = dir.File(overlays ? "on.pdf" : "off.pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Portrait);
        ASSERT_TRUE(view->PrintTo(printer));

        const std::string text = testcmd::RunCapture("pdftotext '" + pdf + "' -");
        EXPECT_NE(text.find("harbour sheet"), std::string::npos) << text;
        const std::string png = dir.File(overlays ? "on" : "off");
        ASSERT_EQ(std::system(("pdftoppm -r 50 -png -singlefile '" + pdf + "' '" + png + "'").c_str()), 0);
        QImage page(QString::fromStdString(png + ".png"));
        ASSERT_FALSE(page.isNull());
        const PageInk ink = Ink(page);
        // The frame spans the printable width and half of it in height,
        // below the title.
        const QRect frame = FrameOf(page);
        ASSERT_TRUE(frame.isValid());
        EXPECT_GT(frame.width(), page.width() * 3 / 4);
        EXPECT_NEAR(double(frame.height()) / frame.width(), 0.5, 0.03);
        EXPECT_LT(ink.dark.top(), frame.top()) << "the title above the frame";
        EXPECT_EQ(DarkIn(page, QRect(frame.left(), ink.dark.top(), frame.width(), frame.top() - ink.dark.top()))
                      .isValid(),
                  true);
        if (overlays)
            EXPECT_GT(ink.blue, 20) << "the line is printed";
        else
            EXPECT_EQ(ink.blue, 0) << "lines are printed only with their overlay";
    }
}

// A scan with lines: the image as the view shows it fills the frame, the
// lines over it where they lie on the image.
TEST(ViewPrint, PageShowsTheImageUnderTheLines)
{
    if (!testcmd::HaveProgram("pdftoppm"))
        GTEST_SKIP() << "pdftoppm is not installed";
    TempDir dir;
    CZelDoc doc;
    // White, with a black bar over the left quarter.
    GiveGreyImage(doc, 400, 200, [](int x, int) { return x < 100 ? 0 : 255; });
    AddBlueLine(doc, CPointf(200, 20), CPointf(200, 180)); // a blue vertical line in the middle
    auto view = ShowView(doc, 400, 200);
    view->Options().lines = TRUE;
    const std::string pdf = dir.File("scan.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);
    ASSERT_TRUE(view->PrintTo(printer));
    const std::string png = dir.File("scan");
    ASSERT_EQ(std::system(("pdftoppm -r 40 -png -singlefile '" + pdf + "' '" + png + "'").c_str()), 0);
    QImage page(QString::fromStdString(png + ".png"));
    ASSERT_FALSE(page.isNull());
    const QRect frame = FrameOf(page);
    ASSERT_TRUE(frame.isValid());
    EXPECT_NEAR(double(frame.height()) / frame.width(), 0.5, 0.03);
    // The bar fills the left quarter of the frame, and nothing else is dark.
    const QRect bar = DarkIn(page, frame.adjusted(2, 2, -2, -2));
    ASSERT_TRUE(bar.isValid());
    EXPECT_LE(bar.left(), frame.left() + 3);
    EXPECT_NEAR(bar.right() - frame.left(), frame.width() / 4.0, 3.0);
    EXPECT_GE(bar.height(), frame.height() - 6);
    // The line stands in the middle of the frame.
    int blueColumnSum = 0, blue = 0;
    const QImage rgb = page.convertToFormat(QImage::Format_RGB32);
    for (int y = frame.top(); y <= frame.bottom(); y++)
        for (int x = frame.left(); x <= frame.right(); x++) {
            const QRgb p = rgb.pixel(x, y);
            if (qBlue(p) > 150 && qRed(p) < 120 && qGreen(p) < 120)
                blue++, blueColumnSum += x;
        }
    ASSERT_GT(blue, 10);
    EXPECT_NEAR(double(blueColumnSum) / blue, frame.left() + frame.width() / 2.0, 3.0);
    page.save(QString::fromStdString(dir.File("kept.png")));
}

TEST(ViewPrint, SaveWindowWritesABmpAndCopyFillsTheClipboard)
{
    TempDir dir;
    CZelDoc doc;
    GiveGreyImage(doc, 120, 80, [](int x, int y) { return (x * 2 + y) % 256; });
    auto view = ShowView(doc, 240, 160);
    RecordingUiServices ui;
    ScopedUi scoped(ui);

    // Cancelled: nothing written.
    view->OnSaveWindow();
    EXPECT_TRUE(ui.Messages().empty());

    ui.fileNames.push_back(dir.File("window"));
    view->OnSaveWindow();
    const std::string bmp = dir.File("window.bmp");
    QImage saved(QString::fromStdString(bmp));
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(CountDifferent(saved, view->RenderToImage()), 0);
    if (testcmd::HaveProgram("identify")) {
        const std::string out = testcmd::RunCapture("identify -format '%m %w %h' '" + bmp + "'");
        EXPECT_EQ(out, "BMP3 240 160");
    }

    EXPECT_TRUE(Enabled(*view, ID_EDIT_COPY));
    QApplication::clipboard()->clear();
    ASSERT_TRUE(view->OnCommand(ID_EDIT_COPY));
    const QImage copied = QApplication::clipboard()->image();
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(CountDifferent(copied, view->RenderToImage()), 0);
}

TEST(ViewPrint, PrintWindowAsksFirstAndNeedsAPrinter)
{
    TempDir dir;
    CZelDoc doc;
    GiveGreyImage(doc, 60, 40, [](int x, int) { return x * 4; });
    auto view = ShowView(doc, 120, 80);
    RecordingUiServices ui;
    ScopedUi scoped(ui);
    QPrinter &printer = SharedPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    const std::string pdf = dir.File("window.pdf");
    printer.setOutputFileName(QString::fromStdString(pdf));

    ui.answers.push_back(Answer::No);
    view->OnPrintWindow();
    EXPECT_FALSE(std::ifstream(pdf).good());
    ui.answers.push_back(Answer::Yes);
    view->OnPrintWindow();
    EXPECT_TRUE(std::ifstream(pdf).good());
    EXPECT_TRUE(ui.Saw("Print the current window?"));
    printer.setOutputFileName(QString());
    printer.setOutputFormat(QPrinter::NativeFormat);
}

// Without a printer, Print Window and Print Screen say so, and a later
// print to a PDF file still works.
TEST(ViewPrint, WithoutAPrinterPrintingSaysSoAndTheNextPrintWorks)
{
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "a printer is installed here";
    TempDir dir;
    CZelDoc doc;
    GiveGreyImage(doc, 60, 40, [](int x, int) { return x * 4; });
    auto view = ShowView(doc, 120, 80);
    RecordingUiServices ui;
    ScopedUi scoped(ui);
    QPrinter &printer = SharedPrinter();
    printer.setOutputFileName(QString());
    ui.answers.push_back(Answer::Yes);
    view->OnPrintWindow();
    EXPECT_TRUE(ui.Saw("No printer is available."));
    ui.events.clear();
    ui.answers.push_back(Answer::Yes);
    PrintScreenAsked();
    // Offscreen there may be no screen to grab, which is said first.
    EXPECT_TRUE(ui.Saw("No printer is available.") || ui.Saw("Error printing screen."));

    ui.events.clear();
    const std::string pdf = dir.File("after.pdf");
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    ASSERT_TRUE(view->PrintTo(printer));
    EXPECT_TRUE(std::ifstream(pdf).good());
    EXPECT_FALSE(ui.Saw("Error printing."));
    printer.setOutputFileName(QString());
    printer.setOutputFormat(QPrinter::NativeFormat);
}

TEST(BirdsEye, FloatsInTheCornerAndPansTheView)
{
    ImageViewFactory saved = ImageViewFactoryHook();
    ImageViewFactoryHook() = &CZelView::Create;
    {
        QMdiArea area;
        area.resize(900, 700);
        area.show();
        CZelView *view = OpenInArea(area, 801, 401, [](int x, int y) { return (x / 20 + y / 20) % 2 ? 40 : 200; });
        ASSERT_NE(view, nullptr);
        CBirdEye *eye = view->BirdsEye();
        ASSERT_NE(eye, nullptr);
        ASSERT_TRUE(eye->isVisible());
        // A workspace twice as wide as high: a 256 x 128 thumbnail.
        EXPECT_EQ(eye->Pane()->size(), QSize(256, 128));
        EXPECT_EQ(eye->ThumbSize().cx, 256);
        EXPECT_FALSE(eye->Thumbnail().isNull());
        EXPECT_EQ(eye->parentWidget(), &area);
        EXPECT_EQ(eye->geometry().right(), area.width() - 3);
        EXPECT_EQ(eye->geometry().bottom(), area.height() - 3);
        // The whole workspace is shown: the outline covers the thumbnail.
        EXPECT_EQ(eye->ViewRect().left, 0);
        EXPECT_GE(eye->ViewRect().right, 254);

        // Zoomed in, the outline shrinks; dragging it pans the view.
        view->OnZoomIn();
        view->OnZoomIn();
        Pump(20);
        const RECT before = eye->ViewRect();
        const RECT windowBefore = view->Port().m_window;
        EXPECT_LT(before.right - before.left, 200);
        QWidget *pane = eye->Pane();
        const QPointF start((before.left + before.right) / 2.0, (before.top + before.bottom) / 2.0);
        const QPointF end = start + QPointF(40, 0);
        QMouseEvent press(QEvent::MouseButtonPress, start, pane->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(pane, &press);
        QMouseEvent move(QEvent::MouseMove, end, pane->mapToGlobal(end), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(pane, &move);
        // Until the button is released only the outline moves.
        EXPECT_EQ(view->Port().m_window.left, windowBefore.left);
        QMouseEvent release(QEvent::MouseButtonRelease, end, pane->mapToGlobal(end), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(pane, &release);
        Pump(20);
        const int moved = view->Port().m_window.left - windowBefore.left;
        EXPECT_NEAR(moved, 40 * 800 / 256, 8);
        EXPECT_EQ(view->Port().m_window.top, windowBefore.top);

        // A click outside the outline does nothing.
        const RECT now = view->Port().m_window;
        const QPointF outside(2, 2);
        QMouseEvent press2(QEvent::MouseButtonPress, outside, pane->mapToGlobal(outside), Qt::LeftButton,
                           Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pane, &press2);
        QMouseEvent release2(QEvent::MouseButtonRelease, outside, pane->mapToGlobal(outside), Qt::LeftButton,
                             Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(pane, &release2);
        EXPECT_EQ(view->Port().m_window.left, now.left);

        // View > Birds Eye Window hides and shows it; checked while shown.
        EXPECT_TRUE(Enabled(*view, ID_VIEW_BIRDS_EYE));
        ASSERT_TRUE(view->OnCommand(ID_VIEW_BIRDS_EYE));
        EXPECT_FALSE(eye->isVisible());
        CCmdUI ui(ID_VIEW_BIRDS_EYE);
        view->OnUpdateCommand(ui);
        EXPECT_EQ(ui.GetCheck(), 0);
        view->OnCommand(ID_VIEW_BIRDS_EYE);
        EXPECT_TRUE(eye->isVisible());
    }
    ImageViewFactoryHook() = saved;
}

TEST(BirdsEye, TheThumbnailShowsTheImageEachFilterLeaves)
{
    ImageViewFactory saved = ImageViewFactoryHook();
    ImageViewFactoryHook() = &CZelView::Create;
    for (int id : {ID_IMAGE_DESPECKLE, ID_IMAGE_SHARPEN, ID_IMAGE_MEDIAN, ID_IMAGE_NEGATE}) {
        SCOPED_TRACE(id);
        QMdiArea area;
        area.resize(900, 700);
        area.show();
        // Specks a pixel wide on light grey, the thumbnail at full size.
        CZelView *view = OpenInArea(area, 256, 128, [](int x, int y) { return x % 3 == 1 && y % 3 == 1 ? 0 : 200; });
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->BirdsEye(), nullptr);
        const QImage before = view->BirdsEye()->Thumbnail();
        ASSERT_FALSE(before.isNull());
        ASSERT_TRUE(view->OnCommand(id));
        Pump(20);
        EXPECT_NE(view->BirdsEye()->Thumbnail(), before);
    }
    ImageViewFactoryHook() = saved;
}

TEST(BirdsEye, ViewOutsideADocumentAreaHasNone)
{
    CZelDoc doc;
    GiveGreyImage(doc, 50, 50, [](int, int) { return 128; });
    auto view = ShowView(doc, 100, 100);
    EXPECT_EQ(view->BirdsEye(), nullptr);
    EXPECT_FALSE(Enabled(*view, ID_VIEW_BIRDS_EYE));
}
