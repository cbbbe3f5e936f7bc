// Edit > Geo Coord Convert in the running application: both items enabled
// on every document, and the two converters opened from the menu, typed
// into and pressed as a person would, converting values and the document's
// control points. Pictures of both dialogs are kept in the build folder.
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

#include "AppFixture.h"
#include "app/ZelDoc.h"
#include "georef/ui/CoordDlgs.h"
#include "res/Resource.h"
#include "support/TestImages.h"
#include "view/window/CoordDialogCommands.h"
#include "view/ui/CoordDialogs.h"

namespace {

// Drives the two coordinate converters through their menu commands, as a user would. Each test
// hands WhenModal a callback before it triggers the menu item; the callback works the open dialog
// and must close it, so that the trigger returns and the test can go on. The seen flag or a
// counter then shows that the callback ran at all. What the dialogs remember between openings sits
// in the g_Utm and g_StatePlane globals, so the fixture resets them before each test, and the
// dialogs registered earlier are put back afterwards.
class CoordDialogsTest : public StartedAppFixture {
protected:
    void SetUp() override
    {
        StartedAppFixture::SetUp();
        // Set hands back what was registered before; it is kept because InstallCoordDialogs puts
        // other dialogs in its place for the length of the test.
        previous = Prompts<CCoordDialogs>::Set(nullptr);
        InstallCoordDialogs();
        // Globals outlive a test. Without this reset, the zone 32V and latitude 60 left by the UTM
        // test would be there for the next test in the same process, and the checks on opening
        // values would depend on test order.
        g_UtmDatumText = "WGS-84 (NAD83)";
        g_UtmZoneText.clear();
        g_UtmValues = {};
        g_StatePlaneZoneText.clear();
        g_StatePlaneValues = {};
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, before the base fixture ends the application.
        Prompts<CCoordDialogs>::Set(previous);
        StartedAppFixture::TearDown();
    }

    // Returns null when no document became active, so callers assert on the result before they use
    // it. Otherwise the new document holds exactly the one control point added here, which the
    // tests read back at index 0.
    CZelDoc *NewDocWithPoints()
    {
        app->NewDocument();
        Pump();
        CZelDoc *doc = frame->ActiveDocument();
        if (doc) {
            CControlPt *p = doc->Georef().EditControlPoints()->AddNew();
            p->m_sourceX = 10;
            p->m_sourceY = 20;
            // The target pair is in degrees, x the longitude (negative for west) and y the
            // latitude. It is the same place the state plane test types into its fields, so the
            // field and the control point must convert to the same easting.
            p->m_targetX = -85.8333333333333;
            p->m_targetY = 30.5;
        }
        return doc;
    }

    static void Save(QWidget *w, const char *name)
    {
        // The result of save is not looked at: the picture is for a person to view and does not
        // decide the test.
        w->grab().save(QString::fromStdString(std::string(ZEL_TEST_OUTPUT) + "/" + name));
    }

    CCoordDialogs *previous = nullptr;
};

} // namespace

TEST_F(CoordDialogsTest, MenuItemsEnabledOnEveryDocument)
{
    app->NewDocument();
    Pump();
    for (int id : {ID_EDIT_UTM_CONVERT, ID_EDIT_STATE_PLANE_CONVERT}) {
        QAction *a = MenuItem(id);
        ASSERT_NE(a, nullptr) << id;
        EXPECT_TRUE(a->isEnabled()) << id;
    }
    // The ampersand marks the mnemonic letter, so the text check also fails if an item's keyboard
    // letter changes.
    EXPECT_EQ(MenuItem(ID_EDIT_UTM_CONVERT)->text().toStdString(), "&UTM and LL...");
    EXPECT_EQ(MenuItem(ID_EDIT_STATE_PLANE_CONVERT)->text().toStdString(), "&State Plane and LL...");
}

TEST_F(CoordDialogsTest, UtmConverterFromTheMenu)
{
    CZelDoc *doc = NewDocWithPoints();
    ASSERT_NE(doc, nullptr);
    bool seen = false;
    WhenModal<CUtmLLDlg>(
        [this, doc](CUtmLLDlg *dlg) {
            EXPECT_EQ(dlg->DatumCombo()->count(), 23);
            EXPECT_EQ(dlg->DatumCombo()->currentText().toStdString(), "WGS-84 (NAD83)");
            // Longitude 5 would fall in zone 31 by the plain six-degree rule: (5 + 180) / 6 =
            // 30.8, cut to 30, plus 1. The grid widens zone 32 westward in band V, off Norway, so
            // the expected 32V proves that this exception is applied.
            dlg->FieldEdit(CoordField::Latitude)->setText(QStringLiteral("60"));
            dlg->FieldEdit(CoordField::Longitude)->setText(QStringLiteral("5"));
            dlg->Button(QStringLiteral("LL to UTM"))->click();
            EXPECT_EQ(dlg->ZoneEdit()->text().toStdString(), "32V");
            // The dialog says which hemisphere the zone is read in, as it is typed.
            EXPECT_EQ(dlg->HemisphereLabel()->text().toStdString(), "Northern hemisphere");
            // Band letters C to M lie south of the equator and N to X north of it. Only the text
            // is changed here and no button is pressed, so the label has to follow the edit
            // itself; a zone without a letter is expected to read as northern.
            dlg->ZoneEdit()->setText(QStringLiteral("32C"));
            EXPECT_EQ(dlg->HemisphereLabel()->text().toStdString(), "Southern hemisphere");
            dlg->ZoneEdit()->setText(QStringLiteral("32"));
            EXPECT_EQ(dlg->HemisphereLabel()->text().toStdString(), "Northern hemisphere");
            // The zone goes back to 32V because the check on g_UtmZoneText after the dialog closes
            // expects it.
            dlg->ZoneEdit()->setText(QStringLiteral("32V"));
            EXPECT_FALSE(dlg->FieldEdit(CoordField::Easting)->text().isEmpty());

            // A field that is no number stops the button.
            dlg->FieldEdit(CoordField::Northing)->setText(QStringLiteral("x"));
            dlg->Button(QStringLiteral("UTM to LL"))->click();
            EXPECT_EQ(ui.Messages().back(), "Please enter a number.");
            // The latitude still reads 60, so the refused conversion wrote nothing over the
            // earlier input.
            EXPECT_EQ(dlg->FieldEdit(CoordField::Latitude)->text().toStdString(), "60");
            dlg->FieldEdit(CoordField::Northing)->setText(QStringLiteral("6651832.735"));

            dlg->Button(QStringLiteral("Convert Control Points to UTM"))->click();
            EXPECT_EQ(ui.Messages().back(), "Control points have been converted to UTM coordinates.");
            // Latitude 30.5 lies over 3.3 million metres north of the equator, so this bound tells
            // a real northing from a leftover 30.5. The document is read while the dialog is still
            // open: the button changes the points at once, without waiting for OK.
            EXPECT_GT(doc->Georef().ControlPoints().GetAt(0)->m_targetY, 3000000.0);
            Save(dlg, "utm_ll_dialog.png");
            dlg->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        },
        &seen);
    MenuItem(ID_EDIT_UTM_CONVERT)->trigger();
    EXPECT_TRUE(seen);
    EXPECT_EQ(g_UtmZoneText, "32V");
    EXPECT_EQ(g_UtmValues.latitude, 60.0);
}

TEST_F(CoordDialogsTest, StatePlaneConverterFromTheMenu)
{
    CZelDoc *doc = NewDocWithPoints();
    ASSERT_NE(doc, nullptr);
    bool seen = false;
    WhenModal<CStatePlaneDlg>(
        [this, doc](CStatePlaneDlg *dlg) {
            EXPECT_EQ(dlg->ZoneCombo()->count(), 134);
            EXPECT_EQ(dlg->ZoneCombo()->currentText().toStdString(), "ALABAMA EAST - 101");
            EXPECT_TRUE(dlg->Nad83Button()->isChecked());
            EXPECT_EQ(dlg->UnitCombo()->currentText().toStdString(), "Meters");
            dlg->UnitCombo()->setCurrentIndex(1); // Feet
            // This point is the origin of the Alabama East zone, so the expected result needs no
            // projection arithmetic: the northing is 0 and the easting is the false easting alone,
            // 200000 * 3937 / 1200 = 656166.67 feet.
            dlg->FieldEdit(CoordField::Latitude)->setText(QStringLiteral("30.5"));
            dlg->FieldEdit(CoordField::Longitude)->setText(QStringLiteral("85.8333333333333"));
            // The longitude was typed without its minus sign, which makes the dialog ask. The
            // answer must be queued before the click, because the question comes up while the
            // click is being handled.
            ui.answers.push_back(Answer::Yes); // make it west
            dlg->Button(QStringLiteral("LL to SPL"))->click();
            EXPECT_EQ(dlg->FieldEdit(CoordField::Longitude)->text().toStdString(), "-85.8333333333333");
            // The zone's false easting, 200000 m, in US survey feet (1200/3937 m).
            EXPECT_NEAR(dlg->FieldEdit(CoordField::Easting)->text().toDouble(), 200000.0 * 3937 / 1200, 0.05);
            EXPECT_NEAR(dlg->FieldEdit(CoordField::Northing)->text().toDouble(), 0.0, 0.05);

            dlg->Button(QStringLiteral("Convert Control Points to SPL"))->click();
            EXPECT_EQ(ui.Messages().back(), "Control points have been converted to state plane coordinates.");
            // The point carries the coordinates just typed, so it must reach the same easting in
            // feet: the zone and unit chosen in the dialog apply to control points too.
            EXPECT_NEAR(doc->Georef().ControlPoints().GetAt(0)->m_targetX, 200000.0 * 3937 / 1200, 0.05);
            Save(dlg, "state_plane_dialog.png");
            dlg->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        },
        &seen);
    MenuItem(ID_EDIT_STATE_PLANE_CONVERT)->trigger();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(ui.Saw("West longitude should be negative. Do you want to change to negative?"));

    // The zone typed last is selected when the converter opens again.
    g_StatePlaneZoneText = "north carolina - 3200";
    // Cleared so that the first opening cannot satisfy the check on the second.
    seen = false;
    WhenModal<CStatePlaneDlg>(
        [](CStatePlaneDlg *dlg) {
            // The stored text is in lower case, yet its list entry is found, and the box goes on
            // showing the text as stored.
            EXPECT_EQ(dlg->ZoneCombo()->currentIndex(), 83);
            EXPECT_EQ(dlg->ZoneCombo()->currentText().toStdString(), "north carolina - 3200");
            // The first opening was left on Feet, so Meters here shows that the unit, unlike the
            // zone, is not carried over.
            EXPECT_EQ(dlg->UnitCombo()->currentText().toStdString(), "Meters");
            dlg->reject();
        },
        &seen);
    MenuItem(ID_EDIT_STATE_PLANE_CONVERT)->trigger();
    EXPECT_TRUE(seen);
}

TEST_F(CoordDialogsTest, ControlPointButtonsNeedControlPoints)
{
    // A document without control points: both converters grey the buttons
    // out; with one point they are there to press.
    for (const bool withPoints : {false, true}) {
        // Both passes make a new document, which becomes the one the converters work on; the
        // points of one pass cannot reach the other.
        if (withPoints)
            ASSERT_NE(NewDocWithPoints(), nullptr);
        else
            app->NewDocument();
        Pump();
        // Counts the callbacks that ran in this pass. The button checks sit inside the callbacks,
        // so a dialog that never opened would skip them silently; the final comparison with 2
        // rules that out.
        int opened = 0;
        bool seen = false;
        WhenModal<CUtmLLDlg>(
            [&](CUtmLLDlg *dlg) {
                // Comparing with withPoints tests both directions: greyed in the first pass,
                // enabled in the second.
                for (const char *text : {"Convert Control Points to LL", "Convert Control Points to UTM"})
                    EXPECT_EQ(dlg->Button(QString::fromLatin1(text))->isEnabled(), withPoints) << text;
                opened++;
                dlg->reject();
            },
            &seen);
        MenuItem(ID_EDIT_UTM_CONVERT)->trigger();
        seen = false;
        WhenModal<CStatePlaneDlg>(
            [&](CStatePlaneDlg *dlg) {
                for (const char *text : {"Convert Control Points to LL", "Convert Control Points to SPL"})
                    EXPECT_EQ(dlg->Button(QString::fromLatin1(text))->isEnabled(), withPoints) << text;
                opened++;
                dlg->reject();
            },
            &seen);
        MenuItem(ID_EDIT_STATE_PLANE_CONVERT)->trigger();
        EXPECT_EQ(opened, 2) << withPoints;
    }
}
