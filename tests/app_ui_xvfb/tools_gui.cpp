// The view's own tools in a real window, as a person uses them: a scan
// opened through File > Open; regions of interest drawn after choosing
// their shape in the Image menu (a rectangle and an ellipse dragged out, a
// polygon clicked and closed with a key) and cleared again; a rectangle
// selected and a distance measured with the default tool; the map dragged
// with the pan tool from the tool bar; '+' zooms; Done and Undo as their
// rules say. The main window's picture is kept in the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QToolBar>

#include "app_ui/AppFixture.h"
#include "app_ui_xvfb/KeptPictures.h"
#include "app_ui_xvfb/XvfbInput.h"
#include "app_ui_xvfb/XvfbSamples.h"
#include "app/ZelDoc.h"
#include "app/ui/ChildFrame.h"
#include "res/Resource.h"
#include "support/Commands.h"
#include "support/QtImages.h"
#include "platform/TextFile.h"
#include "raster/ImageFile.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"
#include "view/ui/ImageGeometryDlgs.h"
#include "view/window/BirdEye.h"
#include "view/window/View.h"
#include "view/window/ViewPrint.h"

class ViewToolsXvfbTest : public ScanXvfbFixture {
protected:
    CZelView *OpenScan() { return OpenImage(kFaxScan); }
};

TEST_F(ViewToolsXvfbTest, RegionsOfInterestSelectionMeasurePanAndZoom)
{
    if (!std::ifstream(kFaxScan).good())
        GTEST_SKIP() << "the shared sample files are missing: " << kFaxScan;
    CZelView *view = OpenScan();
    ASSERT_NE(view, nullptr);
    QWidget *port = view->viewport();
    const QSize size = port->size();
    ASSERT_GT(size.width(), 400);

    // The default tool: no undo, Done stays in mode 0.
    EXPECT_EQ(view->GetTool()->GetType(), 1);
    EXPECT_FALSE(Enabled(frame, ID_EDIT_UNDO));
    EXPECT_FALSE(Enabled(frame, ID_EDIT_UNDO, true));
    EXPECT_TRUE(Enabled(frame, ID_TOOL_DONE, true));

    // Image > Region of Interest (ROI) > Rectangle, then Circle, then Polygon.
    EXPECT_FALSE(Enabled(frame, ID_ROI_CLEAR_ALL));
    Trigger(frame, ID_ROI_RECTANGLE);
    EXPECT_EQ(view->GetToolMode(), static_cast<unsigned>(kToolROI));
    EXPECT_TRUE(Checked(frame, ID_ROI_RECTANGLE));
    Drag(port, QPoint(40, 40), QPoint(260, 180));
    Trigger(frame, ID_ROI_CIRCLE);
    EXPECT_TRUE(Checked(frame, ID_ROI_CIRCLE));
    Drag(port, QPoint(300, 60), QPoint(500, 220));
    Trigger(frame, ID_ROI_POLYGON);
    for (QPoint p : {QPoint(80, 260), QPoint(240, 240), QPoint(300, 380), QPoint(120, 400)})
        Click(port, p);
    Key(view, Qt::Key_Return, QStringLiteral("\r"));
    ASSERT_EQ(doc->Vectors().ROI().GetCount(), 3);
    EXPECT_EQ(doc->Vectors().ROI().GetTail()->GetCount(), 5) << "four clicks, closed";
    EXPECT_TRUE(Enabled(frame, ID_ROI_CLEAR_ALL));
    KeepPicture(frame, "tools_roi.png");
    EXPECT_GT(CountColour(view->grab().toImage(), qRgb(255, 50, 50)), 500) << "the regions are drawn";

    // Done from the tool bar ends the tool; Clear All ROIs empties the list.
    Trigger(frame, ID_TOOL_DONE, true);
    EXPECT_EQ(view->GetToolMode(), 0u);
    Trigger(frame, ID_ROI_CLEAR_ALL);
    EXPECT_TRUE(doc->Vectors().ROI().IsEmpty());

    // A rectangle selected, and a distance measured with Ctrl.
    Drag(port, QPoint(100, 100), QPoint(300, 200));
    EXPECT_TRUE(view->Port().HasSelection());
    const RECT selected = view->Port().m_selection;
    Drag(port, QPoint(100, 100), QPoint(400, 100), Qt::ControlModifier);
    EXPECT_EQ(ui.status.rfind("Length=", 0), 0u) << ui.status;
    EXPECT_EQ(view->Port().m_selection.right, selected.right) << "measuring leaves the selection";

    // '+' zooms in; the pan tool from the tool bar drags the map.
    const RECT before = view->Port().m_window;
    Key(view, Qt::Key_Plus, QStringLiteral("+"));
    const RECT zoomed = view->Port().m_window;
    EXPECT_LT(zoomed.right - zoomed.left, before.right - before.left);
    Trigger(frame, ID_VIEW_PAN, true);
    EXPECT_EQ(view->GetToolMode(), static_cast<unsigned>(kToolPan));
    EXPECT_TRUE(Checked(frame, ID_VIEW_PAN, true));
    Drag(port, QPoint(300, 300), QPoint(200, 250));
    const RECT panned = view->Port().m_window;
    EXPECT_TRUE(panned.left != zoomed.left || panned.top != zoomed.top) << "the window did not move";
    Pump(50);
    KeepPicture(frame, "tools_result.png");
}

// Regions of interest made from a rectangle drawn with the ROI tool and
// from a closed line of the current layer (Image > ROI from Polygons), then
// Image > Crop Image by ROI: the scan keeps its pixels inside them and turns
// white outside. Both commands are greyed until there is something to use.
TEST_F(ViewToolsXvfbTest, ROIFromPolygonsAndCropByROI)
{
    if (!std::ifstream(kFaxScan).good())
        GTEST_SKIP() << "the shared sample files are missing: " << kFaxScan;
    CZelView *view = OpenScan();
    ASSERT_NE(view, nullptr);
    QWidget *port = view->viewport();
    CRasterImage &image = *doc->Raster().EditImage();
    ASSERT_TRUE(image.pixels);

    EXPECT_FALSE(Enabled(frame, ID_IMAGE_CROP_BY_ROI));
    EXPECT_FALSE(Enabled(frame, ID_ROI_FROM_POLYGONS));

    // A rectangle from the ROI tool.
    Trigger(frame, ID_ROI_RECTANGLE);
    Drag(port, QPoint(40, 40), QPoint(300, 220));
    Trigger(frame, ID_TOOL_DONE, true);
    ASSERT_EQ(doc->Vectors().ROI().GetCount(), 1);
    EXPECT_TRUE(Enabled(frame, ID_IMAGE_CROP_BY_ROI));

    // A closed triangle on the current layer, and an open line beside it.
    RECT roiBounds{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
    for (const CPointf &p : doc->Vectors().ROI().GetHead()->Points()) {
        roiBounds.left = std::min<LONG>(roiBounds.left, LONG(p.x));
        roiBounds.top = std::min<LONG>(roiBounds.top, LONG(p.y));
        roiBounds.right = std::max<LONG>(roiBounds.right, LONG(p.x));
        roiBounds.bottom = std::max<LONG>(roiBounds.bottom, LONG(p.y));
    }
    const float w = float(image.width), h = float(image.height);
    auto triangle = std::make_unique<CChain>(1, 0.0f, RGB(0, 0, 255));
    for (CPointf p : {CPointf{0.55f * w, 0.5f * h}, CPointf{0.9f * w, 0.6f * h}, CPointf{0.6f * w, 0.9f * h},
                      CPointf{0.55f * w, 0.5f * h}})
        triangle->AddPoint(p);
    auto open = std::make_unique<CChain>(1, 0.0f, RGB(0, 0, 255));
    open->AddPoint(0.1f * w, 0.8f * h);
    open->AddPoint(0.3f * w, 0.9f * h);
    doc->Vectors().EditLines()->AddTail(std::move(triangle));
    doc->Vectors().EditLines()->AddTail(std::move(open));
    view->Invalidate();
    Trigger(frame, ID_ROI_FROM_POLYGONS);
    ASSERT_EQ(doc->Vectors().ROI().GetCount(), 2) << "the closed line only";
    Pump(50);
    KeepPicture(frame, "tools_roi_before_crop.png");

    // What the pixels are before: inside the triangle, and the white of the image.
    const int insideX = int(0.68f * w), insideY = int(0.68f * h);
    const int inside = image.GetPixel1(insideX, insideY);
    const int white = image.kind == RI_KIND_WHITE_IS_ZERO ? 0 : 1;
    int darkOutside = 0;
    for (int y = 0; y < image.height; y += 7)
        for (int x = int(0.3f * w); x < int(0.5f * w); x += 3)
            darkOutside += image.GetPixel1(x, y) != white;
    ASSERT_GT(darkOutside, 0) << "the scan has marks where the crop must blank";

    ui.answers.push_back(Answer::Yes);
    Trigger(frame, ID_IMAGE_CROP_BY_ROI);
    EXPECT_TRUE(ui.Saw("This command will crop image with defined ROIs. continue?"));
    EXPECT_TRUE(doc->Vectors().ROI().IsEmpty());
    EXPECT_TRUE(doc->IsImageModified());
    EXPECT_FALSE(Enabled(frame, ID_IMAGE_CROP_BY_ROI));
    EXPECT_EQ(image.GetPixel1(insideX, insideY), inside);
    for (int y = 0; y < image.height; y += 7)
        for (int x = int(0.3f * w); x < int(0.5f * w); x += 3)
            if (y < roiBounds.top - 2 || y > roiBounds.bottom + 2 || x > roiBounds.right + 2) {
                ASSERT_EQ(image.GetPixel1(x, y), white) << x << "," << y;
            }
    Pump(50);
    KeepPicture(frame, "tools_roi_cropped.png");

    // The selection made a rectangular ROI (command 32895, on no menu).
    Drag(port, QPoint(100, 100), QPoint(300, 200));
    ASSERT_TRUE(view->Port().HasSelection());
    EXPECT_TRUE(view->OnCommand(ID_IMAGE_ADD_ROI_RECT));
    EXPECT_EQ(doc->Vectors().ROI().GetCount(), 1);
    EXPECT_FALSE(view->Port().HasSelection());
    view->OnCommand(ID_IMAGE_ADD_ROI_RECT);
    EXPECT_TRUE(ui.Saw("Please select a region to set ROI."));
    EXPECT_EQ(doc->Vectors().ROI().GetCount(), 1);
}

// The Image menu's geometry and the file commands on a scan with lines, as a
// person runs them: a paste left of and above the image, a flip and a quarter
// turn keep the line on its stroke; Save Image As takes the kind of file
// its name says, refuses a kind it does not write and retitles the window;
// File > Print to a PDF holds the scan with its line. Pictures of each step
// are kept in the build folder.
TEST_F(ViewToolsXvfbTest, ImageCommandsKeepTheLinesOnTheScanAndSayWhy)
{
    if (!std::ifstream(kFaxScan).good())
        GTEST_SKIP() << "the shared sample files are missing: " << kFaxScan;
    CZelView *view = OpenScan();
    ASSERT_NE(view, nullptr);
    const std::string out = std::string(ZEL_TEST_OUTPUT) + "/";
    CRasterImage &image = *doc->Raster().EditImage();
    const int black = image.kind == RI_KIND_WHITE_IS_ZERO ? 1 : 0;
    // A red line along the first black run of 20 pixels from row h / 3 down.
    int row = image.height / 3, start = -1, end = -1;
    for (; row < image.height && start < 0; row++)
        for (int x = 0, run = 0; x < image.width && end < 0; x++) {
            run = image.GetPixel1(x, row) == black ? run + 1 : 0;
            if (run == 20)
                start = x - 19;
            if (start >= 0 && run == 0)
                end = x - 1;
        }
    row--;
    ASSERT_GE(start, 0);
    if (end < 0)
        end = image.width - 1;
    auto line = std::make_unique<CChain>(3, 0.0f, RGB(255, 0, 0));
    line->AddPoint(start + 0.5f, row + 0.5f);
    line->AddPoint(end + 0.5f, row + 0.5f);
    doc->Vectors().EditLines()->AddTail(std::move(line));
    const auto onStroke = [&](const char *what) {
        for (const CPointf &p : doc->Vectors().Lines().GetHead()->Points())
            EXPECT_EQ(image.GetPixel1(int(p.x), int(p.y)), black) << what << " at " << p.x << "," << p.y;
        view->Invalidate();
        Pump(50);
        frame->grab().save(QString::fromStdString(out + "image_commands_" + what + ".png"));
    };
    onStroke("start");

    // A paste 30 pixels left of and 20 above the image grows the canvas there.
    auto patch = MakeImage(40, 30, 1, 1, image.kind, image.kind == RI_KIND_WHITE_IS_ZERO ? 0x00 : 0xFF);
    ASSERT_EQ(doc->Raster().Apply(CImageOp::MergeImage(*patch, RECT{-30, -20, 10, 10}, 1)), 1);
    view->AfterImageReplaced(true);
    onStroke("paste");

    Trigger(frame, ID_IMAGE_HFLIP);
    onStroke("flip");

    WhenModal<CAngleDlg>([&](CAngleDlg *dlg) {
        dlg->AngleEdit()->setText(QStringLiteral("90"));
        dlg->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    Trigger(frame, ID_IMAGE_ROTATE);
    onStroke("rotate");

    // Save Image As: a kind not written is refused; a PNG is a PNG.
    ui.events.clear();
    ui.fileNames.push_back(dir.File("scan.bmp"));
    Trigger(frame, ID_FILE_SAVE_IMAGE_AS);
    EXPECT_FALSE(std::ifstream(dir.File("scan.bmp")).good());
    EXPECT_TRUE(ui.Saw(ImageSaveFormatRefusal(dir.File("scan.bmp").c_str())));
    ui.fileNames.push_back(dir.File("scan.png"));
    Trigger(frame, ID_FILE_SAVE_IMAGE_AS);
    EXPECT_EQ(GetImageFileType(dir.File("scan.png").c_str()), IMAGE_FILE_PNG);
    EXPECT_EQ(frame->ActiveChild()->DocTitle(), "scan.png");
    EXPECT_TRUE(frame->windowTitle().contains(QStringLiteral("scan.png"))) << frame->windowTitle().toStdString();
    Pump(50);
    if (std::system(("import -window root '" + out + "image_commands_saved.png' 2>/dev/null").c_str()) != 0)
        frame->grab().save(QString::fromStdString(out + "image_commands_saved.png"));

    // File > Print to a PDF file.
    const std::string pdf = out + "image_commands_print.pdf";
    std::remove(pdf.c_str());
    QPrinter &printer = SharedPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    WhenModal<QPrintDialog>([](QPrintDialog *dlg) { dlg->accept(); });
    Trigger(frame, ID_FILE_PRINT);
    EXPECT_TRUE(std::ifstream(pdf).good());
    printer.setOutputFileName(QString());
    printer.setOutputFormat(QPrinter::NativeFormat);
}

// The keyboard as a person uses it, through the X server: with a document
// open, Alt+F opens the File menu and X chooses Exit, whose question comes.
TEST_F(ViewToolsXvfbTest, AltFThenXExitsWithADocumentOpen)
{
    if (!std::ifstream(kFaxScan).good())
        GTEST_SKIP() << "the shared sample files are missing: " << kFaxScan;
    if (!testcmd::HaveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is not installed";
    CZelView *view = OpenScan();
    ASSERT_NE(view, nullptr);
    frame->activateWindow();
    view->setFocus();
    Pump(100);
    ui.answers.push_back(Answer::No); // "Exit from Zel?": stay, for the test's end
    const QString window = QString::number(frame->winId());
    ASSERT_EQ(std::system(("xdotool key --window " + window.toStdString() + " alt+f").c_str()), 0);
    Pump(300);
    ASSERT_NE(QApplication::activePopupWidget(), nullptr) << "Alt+F opened no menu";
    ASSERT_EQ(std::system("xdotool key x"), 0);
    Pump(300);
    EXPECT_TRUE(ui.Saw("Exit from Zel?")) << "X in the File menu did not choose Exit";
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// Save Project As on a turned image asks to save the image first; the
// image's new name then stands in every title: the document window's, the
// main window's and the bird's-eye window's.
TEST_F(ViewToolsXvfbTest, SavingTheImageBeforeTheProjectRetitlesEveryWindow)
{
    if (!std::ifstream(kFaxScan).good())
        GTEST_SKIP() << "the shared sample files are missing: " << kFaxScan;
    CZelView *view = OpenScan();
    ASSERT_NE(view, nullptr);
    frame->ActiveChild()->showNormal();
    ASSERT_NE(view->BirdsEye(), nullptr);
    ASSERT_TRUE(view->BirdsEye()->isVisible());
    Trigger(frame, ID_IMAGE_HFLIP);
    ui.answers.push_back(Answer::Yes); // "... Save the image first?"
    ui.fileNames.push_back(dir.File("flipped.tif"));
    ui.fileNames.push_back(dir.File("flipped_project"));
    Trigger(frame, ID_FILE_SAVE_PROJECT_AS);
    ASSERT_TRUE(std::ifstream(dir.File("flipped.tif")).good());
    // A project named without an extension takes the one batch runs give it.
    EXPECT_TRUE(std::ifstream(dir.File("flipped_project.PRJ")).good());
    Pump(50);
    EXPECT_EQ(frame->ActiveChild()->DocTitle(), "flipped.tif");
    EXPECT_TRUE(frame->ActiveChild()->windowTitle().startsWith(QStringLiteral("flipped.tif")))
        << frame->ActiveChild()->windowTitle().toStdString();
    EXPECT_TRUE(frame->windowTitle().contains(QStringLiteral("flipped.tif"))) << frame->windowTitle().toStdString();
    auto *caption = view->BirdsEye()->findChild<QLabel *>();
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QStringLiteral("Birdseye: flipped.tif"));
    KeepPicture(frame, "save_image_first_titles.png");
}

// Window > Tile lays the windows out beside the bird's-eye window, which
// floats over the corner of the area: no tile lies under it.
TEST_F(ViewToolsXvfbTest, TileLeavesTheBirdsEyeWindowFree)
{
    if (!std::ifstream(kFaxScan).good())
        GTEST_SKIP() << "the shared sample files are missing: " << kFaxScan;
    ASSERT_NE(OpenScan(), nullptr);
    // The same scan under another name opens in a second window.
    WriteFileBytes(dir.File("copy.tiff"), ReadFileBytes(kFaxScan));
    CZelView *second = OpenImage(dir.File("copy.tiff"));
    ASSERT_NE(second, nullptr);
    CBirdEye *eye = second->BirdsEye();
    ASSERT_NE(eye, nullptr);
    ASSERT_TRUE(eye->isVisible());
    Trigger(frame, ID_WINDOW_TILE);
    Pump(50);
    const QRect eyeRect(frame->MdiArea()->viewport()->mapFromGlobal(eye->mapToGlobal(QPoint(0, 0))), eye->size());
    const QList<QMdiSubWindow *> windows = frame->MdiArea()->subWindowList();
    ASSERT_EQ(windows.size(), 2);
    QRect both;
    for (QMdiSubWindow *w : windows) {
        EXPECT_FALSE(w->geometry().intersects(eyeRect)) << "a tile lies under the bird's-eye window";
        EXPECT_FALSE(w->isMaximized());
        both |= w->geometry();
    }
    EXPECT_FALSE(windows[0]->geometry().intersects(windows[1]->geometry()));
    // The tiles fill the larger strip the bird's eye leaves: beside it or above it.
    const QSize area = frame->MdiArea()->viewport()->size();
    const bool beside = both.width() >= eyeRect.left() - 2 && both.height() >= area.height() - 2;
    const bool above = both.width() >= area.width() - 2 && both.height() >= eyeRect.top() - 2;
    EXPECT_TRUE(beside || above) << both.width() << "x" << both.height();
    KeepPicture(frame, "tile_beside_birdseye.png");
}
