// The 3-D view in real windows of a virtual X display (Mesa's software
// OpenGL): a small grid drawn, turned and picked; then the application's
// road: File > Open 3D File with a real DEM, the view's commands from menu
// and tool bar, the model export, and a real image draped on it, whose
// picture is kept in the build's tests folder for review.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMdiArea>
#include <QPushButton>
#include <QSlider>
#include <QToolBar>

#include "app/CursorStatus.h"
#include "app/OpenGLDoc.h"
#include "app/ZelDoc.h"
#include "app/ui/ChildFrame.h"
#include "app_ui/AppFixture.h"
#include "app_ui_xvfb/MenuActions.h"
#include "res/Resource.h"
#include "view3d/Dialogs3D.h"
#include "view/window/BirdEye.h"
#include "view3d/OpenGLFrame.h"
#include "view3d/OpenGLView.h"
#include "view3d/View3DDialogs.h"

namespace {

const std::string kDem = std::string(ZEL_SHARED_DATA) + "/vtkdata/Data/SainteHelens.dem";
const std::string kImage = std::string(ZEL_SHARED_DATA) + "/rasterio/tests/data/RGB.byte.tif";

bool OnXcb()
{
    return QGuiApplication::platformName() == QStringLiteral("xcb");
}

int64_t LitPixels(const QImage &image)
{
    int64_t n = 0;
    for (int y = 0; y < image.height(); y++)
        for (int x = 0; x < image.width(); x++)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0)
                n++;
    return n;
}

// A 5 x 5 grid whose middle 3 x 3 nodes stand 50 above the border, so the
// four cells about the centre are flat.
std::string WritePlateau(const TempDir &dir)
{
    const std::string path = dir.File("plateau.grd");
    std::ofstream(path) << "ncols 5\nnrows 5\nxllcorner 5\nyllcorner 5\ncellsize 1\nNODATA_value -9999\n"
                           "0 0 0 0 0\n0 50 50 50 0\n0 50 50 50 0\n0 50 50 50 0\n0 0 0 0 0\n";
    return path;
}

// The plateau's document with recorded messages; each test makes its view.
class PlateauTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!OnXcb())
            GTEST_SKIP() << "this test needs a real X display";
        ASSERT_TRUE(doc.OnOpenDocument(WritePlateau(dir)));
    }
    RecordingUiServices ui;
    ScopedUi scoped{ui};
    TempDir dir;
    COpenGLDoc doc;
};

TEST_F(PlateauTest, GridIsDrawnTurnsAndPicks)
{
    COpenGLView view(&doc);
    view.resize(300, 300);
    view.show();
    Pump(100);
    ASSERT_TRUE(view.HasContext());

    const QImage first = view.WindowImage();
    EXPECT_EQ(view.QuadsDrawn(), 16);
    EXPECT_GT(LitPixels(first), 1000) << "the surface is drawn";
    view.Angles().azimuth = 100;
    const QImage turned = view.WindowImage();
    EXPECT_GT(LitPixels(turned), 1000);
    EXPECT_NE(first, turned) << "the picture follows the azimuth";

    // Seen from straight above, the window's centre is the grid's centre.
    view.Angles().elevation = 90;
    view.Angles().azimuth = 0;
    view.WindowImage();
    const std::string hit = view.PickPoint(150, 150);
    double x = 0, y = 0, height = 0;
    ASSERT_EQ(std::sscanf(hit.c_str(), "X=%lf Y=%lf Height=%lf", &x, &y, &height), 3) << hit;
    EXPECT_NEAR(height, 50.0, 0.1);
    EXPECT_NEAR(x, 0.0, 0.1);
    EXPECT_NEAR(y, 0.0, 0.1);
    EXPECT_NEAR(SharedCursorStatus().x, x, 1e-3); // the text has 3 decimals
    EXPECT_NEAR(SharedCursorStatus().y, y, 1e-3);
    EXPECT_EQ(ui.status, hit);
    EXPECT_EQ(view.PickPoint(2, 2), "No data");
    EXPECT_EQ(view.PickPoint(299, 0), "No data") << "the top row is inside the window";
    EXPECT_EQ(ui.status, "No data");

    // A doubled vertical scale doubles the picked height.
    struct ScaleOnce : C3DViewDialogs {
        bool RunSettings(C3dDialogModel &, C3dSettingsTarget &) override { return false; }
        bool RunDrapeSet(CDrapeSetModel &) override { return false; }
        bool RunScale(CVertScaleModel &m) override
        {
            m.verticalScale = 2.0f;
            return true;
        }
        bool RunPace(CTimerPaceModel &) override { return false; }
        bool RunDrapeRect(CDrapeRectModel &) override { return false; }
    } dialogs;
    SetView3DDialogs(&dialogs);
    view.OnScale();
    SetView3DDialogs(nullptr);
    view.WindowImage();
    ASSERT_EQ(std::sscanf(view.PickPoint(150, 150).c_str(), "X=%lf Y=%lf Height=%lf", &x, &y, &height), 3);
    EXPECT_NEAR(height, 100.0, 0.1);
    EXPECT_FLOAT_EQ(doc.m_verticalExaggeration, 2.0f);
}

TEST_F(PlateauTest, SettingsDialogButtonsTurnTheView)
{
    COpenGLView view(&doc);
    C3dDialogModel model;
    model.FillFrom(view.Angles());
    C3dDialog dialog(model, view);
    dialog.ZoomSlider()->setValue(7);
    dialog.AzimuthSlider()->setValue(200);
    dialog.ApexSlider()->setValue(10);
    dialog.findChild<QPushButton *>(QStringLiteral("apply"))->click();
    EXPECT_DOUBLE_EQ(view.Angles().zoom, 7.0);
    EXPECT_DOUBLE_EQ(view.Angles().azimuth, 200.0);
    EXPECT_DOUBLE_EQ(view.Angles().elevation, 10.0);
    EXPECT_FALSE(dialog.findChild<QPushButton *>(QStringLiteral("drapeSet"))->isEnabled()) << "no drape set";
    dialog.findChild<QPushButton *>(QStringLiteral("animation"))->click();
    EXPECT_TRUE(view.TimerActive());
    dialog.findChild<QPushButton *>(QStringLiteral("animation"))->click();
    EXPECT_FALSE(view.TimerActive());
}

// The answers the 3-D window's dialogs give in the application's road.
class ScriptedDialogs : public C3DViewDialogs {
public:
    bool RunSettings(C3dDialogModel &model, C3dSettingsTarget &view) override
    {
        settingsSeen = true;
        model.Animation(view); // the animation runs while the dialog is up
        model.apex = 30;
        model.Ok(view);
        return true;
    }
    bool RunDrapeSet(CDrapeSetModel &) override { return false; }
    bool RunScale(CVertScaleModel &model) override
    {
        model.verticalScale = 3.0f;
        return true;
    }
    bool RunPace(CTimerPaceModel &model) override
    {
        model.pace = pace;
        return true;
    }
    bool RunDrapeRect(CDrapeRectModel &model) override
    {
        drapeRectSeen = true;
        model.choice = 0;
        return true;
    }
    bool settingsSeen = false;
    bool drapeRectSeen = false;
    unsigned pace = 50;
};

class View3DAppTest : public StartedAppFixture {
protected:
    void SetUp() override
    {
        StartedAppFixture::SetUp();
        savedOpener = Open3DViewerHook();
        Install3DViewer();
        SetView3DDialogs(&dialogs);
    }
    void TearDown() override
    {
        SetView3DDialogs(nullptr);
        StartedAppFixture::TearDown();
        Open3DViewerHook() = savedOpener;
        CZelDoc::Hooks().detachFrom3DView = nullptr;
    }
    ScriptedDialogs dialogs;
    Open3DHandler savedOpener = nullptr;
};

TEST_F(View3DAppTest, RealDemOpensTurnsExportsAndTakesADrape)
{
    if (!OnXcb())
        GTEST_SKIP() << "this test needs a real X display";
    if (!std::ifstream(kDem).good() || !std::ifstream(kImage).good())
        GTEST_SKIP() << "the shared sample files are missing";
    frame->show();
    Pump(50);
    // An image window open before: the next window would cascade below it.
    ASSERT_NE(app->OpenDocumentFile(kImage), nullptr);
    Pump(50);

    // File > Open 3D File: the DEM's record A box, then the window.
    ui.fileNames.push_back(kDem);
    Trigger(frame, ID_FILE_OPEN_3D);
    ASSERT_NE(frame->ActiveChild(), nullptr);
    CChildFrame *window3d = frame->ActiveChild();
    Pump(50);
    // Wholly inside the window area, at its top left, in front of the rest.
    const QRect room = frame->MdiArea()->viewport()->rect();
    EXPECT_TRUE(room.contains(window3d->geometry()))
        << window3d->geometry().x() << "," << window3d->geometry().y() << " " << window3d->width() << "x"
        << window3d->height() << " in " << room.width() << "x" << room.height();
    EXPECT_EQ(window3d->pos(), QPoint(0, 0));
    const QRect onScreen(window3d->mapToGlobal(QPoint(0, 0)), window3d->size());
    for (CBirdEye *eye : frame->MdiArea()->findChildren<CBirdEye *>()) {
        if (eye->isVisible()) {
            EXPECT_FALSE(onScreen.intersects(QRect(eye->mapToGlobal(QPoint(0, 0)), eye->size())))
                << "under a bird's-eye window";
        }
    }
    EXPECT_EQ(frame->MdiArea()->subWindowList(QMdiArea::StackingOrder).back(), window3d);
    EXPECT_EQ(window3d->MenuResourceId(), IDR_OPENGLTYPE);
    EXPECT_EQ(window3d->DocTitle(), "3D View");
    EXPECT_EQ(frame->CurrentMenuId(), IDR_OPENGLTYPE);
    auto *view = dynamic_cast<COpenGLView *>(frame->ActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Current3DView(), view);
    window3d->showMaximized();
    Pump(100);
    ASSERT_TRUE(view->HasContext());
    ui.fileNames.push_back(kDem);
    Trigger(frame, ID_FILE_OPEN_3D);
    EXPECT_TRUE(ui.Saw("Only one 3D viewer is available at one time\nClose current one first."));

    // Zoom from the tool bar, turning from the menu.
    Trigger(frame, ID_VIEW_ZOOMIN, true);
    EXPECT_DOUBLE_EQ(view->Angles().zoom, 3.0);
    Trigger(frame, ID_VIEW_ZOOMOUT);
    Trigger(frame, ID_VIEW_ZOOMOUT);
    Trigger(frame, ID_VIEW_ZOOMOUT);
    EXPECT_DOUBLE_EQ(view->Angles().zoom, 1.0);
    Trigger(frame, ID_VIEW_ZOOMIN);
    Trigger(frame, ID_3D_LEFT);
    EXPECT_DOUBLE_EQ(view->Angles().azimuth, 40.0);
    Trigger(frame, ID_3D_RIGHT);
    Trigger(frame, ID_3D_DOWN);
    EXPECT_DOUBLE_EQ(view->Angles().elevation, 47.0);
    Trigger(frame, ID_3D_UP);

    // Animate ticks its item while the timer turns the view; Esc stops it.
    Trigger(frame, ID_3D_ANIMATE);
    EXPECT_TRUE(Refreshed(frame, ID_3D_ANIMATE)->isChecked());
    EXPECT_EQ(view->TimerInterval(), 30);
    Pump(300);
    EXPECT_NE(view->Angles().azimuth, 45.0);
    Trigger(frame, ID_3D_PACE); // running: the pace is stored only
    EXPECT_EQ(view->Animation().Pace(), 50u);
    EXPECT_EQ(view->TimerInterval(), 30);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &esc);
    EXPECT_FALSE(view->TimerActive());
    EXPECT_FALSE(Refreshed(frame, ID_3D_ANIMATE)->isChecked());
    dialogs.pace = 40;
    Trigger(frame, ID_3D_PACE); // stopped: it starts at the new pace
    EXPECT_TRUE(view->TimerActive());
    EXPECT_EQ(view->TimerInterval(), 40);
    // 3D Settings stops the animation whatever closed it.
    Trigger(frame, ID_3D_SETTINGS);
    EXPECT_TRUE(dialogs.settingsSeen);
    EXPECT_FALSE(view->TimerActive());
    EXPECT_DOUBLE_EQ(view->Angles().elevation, 30.0);

    // Scale, then the model export at that scale.
    Trigger(frame, ID_3D_SCALE);
    EXPECT_FLOAT_EQ(view->VerticalScale(), 3.0f);
    const std::string stl = dir.File("helens.stl");
    ui.fileNames.push_back(stl);
    Trigger(frame, ID_3D_EXPORT_MODEL);
    // The DEM's voids leave out the cells that touch them; the model is
    // closed by walls along them and a base (admesh checks it in the
    // interop tests), so it holds two triangles for each surface cell and
    // more for the walls and base, and the file as many as its header says.
    const COpenGLDoc &model = *view->GetDocument();
    const int c = model.Columns(), r = model.Rows();
    int64_t cells = 0;
    for (int i = 0; i + 1 < r; i++)
        for (int k = 0; k + 1 < c; k++)
            cells += !model.IsVoid(i, k) && !model.IsVoid(i, k + 1) && !model.IsVoid(i + 1, k) &&
                     !model.IsVoid(i + 1, k + 1);
    EXPECT_TRUE(model.HasVoids());
    std::ifstream written(stl, std::ios::binary);
    ASSERT_TRUE(written.good());
    unsigned char head[84] = {};
    ASSERT_TRUE(written.read(reinterpret_cast<char *>(head), sizeof head));
    const int64_t triangles = int64_t(head[80]) | int64_t(head[81]) << 8 | int64_t(head[82]) << 16 |
                              int64_t(head[83]) << 24;
    EXPECT_GT(triangles, 2 * cells);
    written.seekg(0, std::ios::end);
    EXPECT_EQ(int64_t(written.tellg()), 84 + triangles * 50);
    Trigger(frame, ID_3D_SCALE);

    // Without an image, Image Drape is not offered; with one it drapes the
    // whole image.
    CImageFrame *imageWindow = app->OpenDocumentFile(kImage);
    ASSERT_NE(imageWindow, nullptr);
    Pump(50);
    Trigger(frame, ID_FILE_IMAGE_DRAPE);
    EXPECT_TRUE(view->DrapeSet());
    EXPECT_EQ(view->DrapeDocument(), imageWindow->ZelDoc());
    EXPECT_TRUE(view->DrapeShown());
    EXPECT_FALSE(view->Mixture());

    frame->MdiArea()->setActiveSubWindow(window3d);
    window3d->showMaximized();
    view->Angles() = CViewAngles();
    view->Angles().elevation = 40;
    view->Angles().azimuth = 30;
    view->Angles().zoom = 4;
    Pump(100);
    const QImage draped = view->WindowImage();
    const int64_t built = view->TexturesBuilt();
    EXPECT_GT(built, 0);
    EXPECT_GT(LitPixels(draped), int64_t(draped.width()) * draped.height() / 8);
    EXPECT_EQ(qAlpha(draped.pixel(0, 0)), 255) << "the background is opaque";
    draped.save(QString::fromStdString(std::string(ZEL_TEST_OUTPUT) + "/view3d_drape.png"));
    frame->grab().save(QString::fromStdString(std::string(ZEL_TEST_OUTPUT) + "/view3d_window.png"));
    Trigger(frame, ID_3D_RIGHT);
    view->WindowImage();
    EXPECT_EQ(view->TexturesBuilt(), built) << "a repaint keeps the drape's textures";

    // Copy puts the picture on the clipboard (Ctrl+C is its key).
    Trigger(frame, ID_EDIT_COPY);
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), draped.size());
    EXPECT_TRUE(Refreshed(frame, ID_EDIT_COPY)->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+C"))));

    // Save Window to File writes the picture as BMP.
    const std::string bmp = dir.File("window.bmp");
    ui.fileNames.push_back(bmp);
    Trigger(frame, ID_3D_SAVE_WINDOW);
    EXPECT_TRUE(QImage(QString::fromStdString(bmp)).size() == draped.size());

    // The draped image's window closes: the drape goes, the ramp returns.
    imageWindow->close();
    Pump(50);
    EXPECT_EQ(view->DrapeDocument(), nullptr);
    EXPECT_FALSE(view->DrapeShown());
    EXPECT_TRUE(view->Mixture());
    EXPECT_GT(LitPixels(view->WindowImage()), 1000);
}

TEST_F(View3DAppTest, ImageDrapeWithoutA3DView)
{
    if (!OnXcb())
        GTEST_SKIP() << "this test needs a real X display";
    if (!std::ifstream(kImage).good())
        GTEST_SKIP() << "the shared sample files are missing";
    frame->show();
    ASSERT_NE(app->OpenDocumentFile(kImage), nullptr);
    Pump(20);
    QAction *drape = Refreshed(frame, ID_FILE_IMAGE_DRAPE);
    ASSERT_NE(drape, nullptr);
    EXPECT_FALSE(drape->isEnabled());
    EXPECT_TRUE(frame->ExecuteCommand(ID_FILE_IMAGE_DRAPE));
    EXPECT_TRUE(ui.Saw("No 3D view is available."));
}

} // namespace
