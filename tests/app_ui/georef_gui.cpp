// The File menu's georeference commands in the running application: the
// companion offered when an image opens, the menu items enabled by their
// rules, and the commands run from the menu with the file choosers answered
// by the test. The window's picture is kept in the build folder for review.
#include <fstream>
#include <iterator>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QMenu>
#include <QMenuBar>

#include "AppFixture.h"
#include "app/ZelDoc.h"
#include "app/ui/MainFrame.h"
#include "raster/TiffFile.h"
#include "res/Resource.h"
#include "support/TestImages.h"
#include "view/window/View.h"

namespace {

class GeorefCommandTest : public StartedAppFixture {
protected:
    bool Enabled(int id)
    {
        QAction *a = MenuItem(id);
        EXPECT_NE(a, nullptr) << id;
        return a && a->isEnabled();
    }
};

} // namespace

TEST_F(GeorefCommandTest, CompanionOfferAndTheThreeFileCommands)
{
    auto img = MakeImage(320, 200, 8, 1, RI_KIND_BLACK_IS_ZERO, 230);
    const std::string image = dir.File("sheet.tif");
    ASSERT_EQ(WriteTiffImage(image.c_str(), img.get(), 1), 1);
    std::ofstream(dir.File("sheet.cpt"), std::ios::binary)
        << "40 30 1000 2000\n280 30 1240 2000\n40 170 1000 1860";

    ui.answers.push_back(Answer::Yes);
    ASSERT_NE(app->OpenDocumentFile(image), nullptr);
    Pump();
    CZelDoc *doc = frame->ActiveDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(ui.Saw("Would you like to open the control point file for geo-referencing? sheet.cpt"));
    ASSERT_EQ(doc->Georef().ControlPoints().GetCount(), 3);
    auto *view = qobject_cast<CZelView *>(frame->ActiveView());
    ASSERT_NE(view, nullptr);

    EXPECT_EQ(MenuItem(ID_FILE_LOAD_CTRLPTS)->text().toStdString(), "Load Control Points/T&FW...");
    EXPECT_TRUE(Enabled(ID_FILE_LOAD_CTRLPTS));
    EXPECT_TRUE(Enabled(ID_FILE_SAVE_CTRLPTS));
    EXPECT_TRUE(Enabled(ID_FILE_SAVE_WORLD_FILE));

    // Save World File... writes the fit: 1 map unit per pixel, north up.
    ui.fileNames.push_back(dir.File("sheet"));
    MenuItem(ID_FILE_SAVE_WORLD_FILE)->trigger();
    EXPECT_EQ(ReadFileBytes(dir.File("sheet.TFW")), "1\r\n0\r\n0\r\n-1\r\n960.5\r\n2029.5\r\n");

    // Save Control Points... under a new name.
    ui.fileNames.push_back(dir.File("copy.cpt"));
    MenuItem(ID_FILE_SAVE_CTRLPTS)->trigger();
    EXPECT_EQ(doc->Settings().controlPointPath, dir.File("copy.cpt"));

    // Load Control Points/TFW... with a world file: the control points give
    // way (Yes), the view leaves map coordinates, and the save rules follow.
    view->OnGeoCoordinates();
    ASSERT_EQ(view->GetCoordinateMode(), kCoordGeo);
    ui.answers.push_back(Answer::Yes);
    ui.fileNames.push_back(dir.File("sheet.TFW"));
    MenuItem(ID_FILE_LOAD_CTRLPTS)->trigger();
    EXPECT_TRUE(doc->Georef().ControlPoints().IsEmpty());
    EXPECT_TRUE(doc->Georef().WorldFile().IsPresent());
    EXPECT_EQ(view->GetCoordinateMode(), kCoordImage);
    // A world file's georeference is saved as control points too (the
    // workspace's corners mapped through it).
    EXPECT_TRUE(Enabled(ID_FILE_SAVE_CTRLPTS));
    EXPECT_TRUE(Enabled(ID_FILE_SAVE_WORLD_FILE));

    // And the control points back from the copy, drawn over the image.
    ui.fileNames.push_back(dir.File("copy.cpt"));
    MenuItem(ID_FILE_LOAD_CTRLPTS)->trigger();
    EXPECT_EQ(doc->Georef().ControlPoints().GetCount(), 3);
    EXPECT_FALSE(doc->Georef().WorldFile().IsPresent());
    EXPECT_TRUE(Enabled(ID_FILE_SAVE_CTRLPTS));
    Pump(50);
    frame->grab().save(QString::fromStdString(std::string(ZEL_TEST_OUTPUT) + "/georef_commands.png"));
    // The File menu as the person sees it, its three items enabled.
    QAction *load = MenuItem(ID_FILE_LOAD_CTRLPTS);
    for (QObject *o : load->associatedObjects())
        if (auto *menu = qobject_cast<QMenu *>(o)) {
            menu->popup(frame->mapToGlobal(QPoint(0, 20)));
            Pump(100);
            QScreen *screen = QGuiApplication::primaryScreen();
            if (screen)
                screen->grabWindow(0).save(QString::fromStdString(std::string(ZEL_TEST_OUTPUT) + "/georef_file_menu.png"));
            menu->hide();
            break;
        }
    EXPECT_TRUE(ui.Messages().empty()) << ui.Messages().front();
}
