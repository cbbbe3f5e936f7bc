// Edit > Geo Coord Convert in a real window under a window manager, as a
// technician converts a sheet's control points typed in UTM: the zone
// typed, "Convert Control Points to LL" pressed once (the points become
// longitudes and latitudes) and again (refused with the reason, nothing
// changed), then Edit > Undo and Ctrl+Z each take the conversion back to
// the very numbers typed. Pictures of the screen are kept in the build
// folder for review.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <fstream>
#include <string>
#include <vector>

#include "app_ui_xvfb/XvfbInput.h"
#include "georef/ui/CoordDlgs.h"
#include "view/ui/CoordDialogs.h"
#include "view/window/CoordDialogCommands.h"

namespace {

struct Target {
    double x, y;
    bool operator==(const Target &o) const { return x == o.x && y == o.y; }
};

class CoordConvertXvfbTest : public ScanXvfbFixture {
protected:
    void SetUp() override
    {
        ScanXvfbFixture::SetUp();
        previous = Prompts<CCoordDialogs>::Set(nullptr);
        InstallCoordDialogs();
        g_UtmDatumText = "WGS-84 (NAD83)";
        g_UtmZoneText.clear();
        g_UtmValues = {};
    }
    void TearDown() override
    {
        Prompts<CCoordDialogs>::Set(previous);
        ScanXvfbFixture::TearDown();
    }
    std::vector<Target> Targets() const
    {
        std::vector<Target> out;
        for (const CControlPt *pt : doc->Georef().ControlPoints())
            out.push_back({pt->m_targetX, pt->m_targetY});
        return out;
    }
    static void Screen(const char *name)
    {
        Pump(100);
        QApplication::primaryScreen()->grabWindow(0).save(
            QString::fromStdString(std::string(ZEL_TEST_OUTPUT) + "/" + name));
    }
    // A picture of the screen with the Edit menu open, its Undo item as it is.
    void EditMenuPicture(const char *name)
    {
        QMenu *edit = nullptr;
        for (QObject *o : ActionIn(frame, ID_EDIT_UNDO, false)->associatedObjects())
            if (auto *m = qobject_cast<QMenu *>(o))
                edit = m;
        ASSERT_NE(edit, nullptr);
        frame->UpdateCommandUI();
        edit->popup(frame->mapToGlobal(QPoint(60, 30)));
        Screen(name);
        edit->hide();
    }
    // Edit > Geo Coord Convert > UTM and LL...: zone 17 typed and "Convert
    // Control Points to LL" pressed `presses` times; what the points were
    // after each press.
    std::vector<std::vector<Target>> ConvertToLL(int presses, const char *picture)
    {
        std::vector<std::vector<Target>> after;
        bool seen = false;
        WhenModal<CUtmLLDlg>(
            [&](CUtmLLDlg *dlg) {
                dlg->ZoneEdit()->setText(QStringLiteral("17"));
                for (int i = 0; i < presses; i++) {
                    dlg->Button(QStringLiteral("Convert Control Points to LL"))->click();
                    Pump(20);
                    after.push_back(Targets());
                }
                if (picture)
                    Screen(picture);
                dlg->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
            },
            &seen);
        Trigger(frame, ID_EDIT_UTM_CONVERT);
        EXPECT_TRUE(seen);
        return after;
    }
    CCoordDialogs *previous = nullptr;
};

} // namespace

TEST_F(CoordConvertXvfbTest, ConvertToLLTwiceIsRefusedAndUndoTakesItBackExactly)
{
    // A scanned sheet whose control points were typed in UTM zone 17.
    const std::string scan = dir.File("sheet.png");
    QImage sheet(400, 300, QImage::Format_Grayscale8);
    sheet.fill(255);
    for (int x = 50; x < 350; x++)
        for (int y = 148; y < 152; y++)
            sheet.setPixel(x, y, qRgb(0, 0, 0));
    ASSERT_TRUE(sheet.save(QString::fromStdString(scan)));
    const std::string cpt = dir.File("points.cpt");
    std::ofstream(cpt) << "0 0 512345.678901 4012345.678901\n400 0 512745.123456 4012345.987654\n"
                          "0 300 512345.333333 4012045.666667\n400 300 512745.5 4012045.25\n";
    CZelView *view = OpenImage(scan);
    ASSERT_NE(view, nullptr);
    ui.fileNames.push_back(cpt);
    Trigger(frame, ID_FILE_LOAD_CTRLPTS);
    ASSERT_EQ(doc->Georef().ControlPoints().GetCount(), 4);
    const std::vector<Target> typed = Targets();
    EXPECT_FALSE(Enabled(frame, ID_EDIT_UNDO));

    // Once converts; twice is refused with the reason and changes nothing.
    const auto pressed = ConvertToLL(2, "coord_convert_twice.png");
    ASSERT_EQ(pressed.size(), 2u);
    // cs2cs EPSG:32617 EPSG:4326 gives 36.255943380 N, 80.862574642 W.
    EXPECT_NEAR(pressed[0][0].x, -80.862574642, 1e-7);
    EXPECT_NEAR(pressed[0][0].y, 36.255943380, 1e-7);
    EXPECT_EQ(pressed[1], pressed[0]) << "the second press converts nothing";
    ASSERT_FALSE(ui.Messages().empty());
    EXPECT_EQ(ui.Messages().back(),
              "The control points are in longitude and latitude already. The control points are not converted.");
    EXPECT_EQ(doc->Georef().CoordSys(), "EPSG:4326");
    EXPECT_EQ(ui.status, "Control points converted: 4. Edit > Undo takes the conversion back.");

    // Edit > Undo: every number as typed, the system as before, one step.
    ASSERT_TRUE(Enabled(frame, ID_EDIT_UNDO)) << "Undo is offered after the conversion";
    EditMenuPicture("coord_convert_converted.png");
    Trigger(frame, ID_EDIT_UNDO);
    EXPECT_EQ(Targets(), typed);
    EXPECT_EQ(doc->Georef().CoordSys(), "");
    EXPECT_EQ(ui.status, "Control point conversion taken back.");
    EXPECT_FALSE(Enabled(frame, ID_EDIT_UNDO)) << "one step";
    EditMenuPicture("coord_convert_undone.png");

    // Converted again, Ctrl+Z in the view.
    ConvertToLL(1, nullptr);
    EXPECT_NE(Targets(), typed);
    QKeyEvent ctrlZ(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"));
    QCoreApplication::sendEvent(view->viewport(), &ctrlZ);
    Pump(20);
    EXPECT_EQ(Targets(), typed);
    EXPECT_FALSE(Enabled(frame, ID_EDIT_UNDO));
}
