// The window helpers: the registry over the settings store, the input
// dialog, the list box with its horizontal extent, monitors and dialog
// placement.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSettings>
#include <QTimer>

#include "app/ui/HorzListBox.h"
#include "app/ui/InputDlg.h"
#include "app/ui/Monitors.h"
#include "app/ui/Registry.h"
#include "support/TestSupport.h"

namespace {

// A number followed by a string gives a stored form whose size can be worked out by hand, which
// the round trip below relies on. Serialize serves both directions.
class Sample : public CObject {
    DECLARE_SERIAL(Sample)

public:
    int32_t a = 0;
    std::string text;
    void Serialize(CArchive &ar) override
    {
        // The stream holds values without names, so loading must take the fields in the order
        // storing wrote them: a first, then text.
        if (ar.IsStoring())
            ar << a << text;
        else
            ar >> a >> text;
    }
};

// The macro pairs with DECLARE_SERIAL in the class, and both must name the same class.
IMPLEMENT_SERIAL(Sample, nullptr, 1)

} // namespace

TEST(Registry, ObjectsRoundTripAsBinaryValues)
{
    TempDir dir;
    QSettings store(QString::fromStdString(dir.File("r.ini")), QSettings::IniFormat);
    CRegistry reg;
    ASSERT_EQ(reg.Open(&store, "Settings"), TRUE);
    // A missing value gives FALSE, and GetLastError tells why. The same code must come from
    // ReadObject on a missing value further down.
    EXPECT_EQ(reg.ValueExists("Keyboard"), FALSE);
    EXPECT_EQ(reg.GetLastError(), CRegistry::kFileNotFound);

    Sample out;
    out.a = 77;
    out.text = "keys";
    ASSERT_EQ(reg.WriteObject("Keyboard", out), TRUE);
    EXPECT_EQ(reg.GetDataType(), CRegistry::kTypeBinary);
    // Nine bytes in all: four for the int32_t, one ahead of the characters, and four for "keys". A
    // new field in Sample changes this sum.
    EXPECT_EQ(reg.GetDataSize(), 4 + 1 + 4);
    EXPECT_EQ(reg.ValueExists("Keyboard"), TRUE);

    Sample in;
    ASSERT_EQ(reg.ReadObject("Keyboard", in), TRUE);
    EXPECT_EQ(in.a, 77);
    EXPECT_EQ(in.text, "keys");

    Sample none;
    EXPECT_EQ(reg.ReadObject("Missing", none), FALSE);
    EXPECT_EQ(reg.GetLastError(), CRegistry::kFileNotFound);

    // Damaged and oversized values are refused, not trusted.
    store.setValue("Settings/Short", QByteArray("\x05", 1));
    // One byte cannot fill even the four-byte a, so loading runs out of data, which is reported
    // differently from a missing value.
    EXPECT_EQ(reg.ReadObject("Short", none), FALSE);
    EXPECT_EQ(reg.GetLastError(), CRegistry::kInvalidData);
    store.setValue("Settings/Big", QByteArray(5000, '\0'));
    EXPECT_EQ(reg.ReadObject("Big", none), FALSE);
    EXPECT_EQ(reg.GetLastError(), CRegistry::kMoreData);
    // The refused value still reports its full size, so a caller can tell how much was stored.
    EXPECT_EQ(reg.GetDataSize(), 5000);

    // A registry on which Open was not called fails with a code of its own, so it cannot be
    // mistaken for a missing value.
    CRegistry closed;
    EXPECT_EQ(closed.ValueExists("x"), FALSE);
    EXPECT_EQ(closed.GetLastError(), CRegistry::kInvalidHandle);
}

TEST(InputDlg, TextComesBackAfterOkOnly)
{
    CInputDlg dlg;
    dlg.m_prompt = "Enter the ID:";
    dlg.m_text = "12";
    // DoModal blocks until the dialog closes, so the answer is queued beforehand. The zero timer
    // fires once the dialog's own event loop runs.
    QTimer::singleShot(0, &dlg, [&dlg] {
        dlg.Edit()->setText("34.5");
        dlg.accept();
    });
    EXPECT_EQ(dlg.DoModal(), CInputDlg::IDOK);
    EXPECT_EQ(dlg.m_text, "34.5");
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Input"));

    // The same dialog runs again. "99" is typed but rejected, so m_text must still hold "34.5"
    // from the accepted run.
    QTimer::singleShot(0, &dlg, [&dlg] {
        dlg.Edit()->setText("99");
        dlg.reject();
    });
    EXPECT_EQ(dlg.DoModal(), CInputDlg::IDCANCEL);
    EXPECT_EQ(dlg.m_text, "34.5");
}

TEST(HorzListBox, ExtentFollowsTheWidestItem)
{
    CHorzListBox box;
    const int shortWidth = box.MeasureItem("ab");
    const int longWidth = box.MeasureItem("a much longer line of text");
    // An item's width is its text advance plus 6 pixels, and the extent is the largest such width.
    EXPECT_EQ(shortWidth, box.fontMetrics().horizontalAdvance("ab") + 6);
    EXPECT_EQ(box.AddString("ab"), 0);
    EXPECT_EQ(box.AddString("a much longer line of text"), 1);
    // Inserting at 0 pushes the other two down, so the long line moves from index 1 to 2 and its
    // stored width must move with it.
    EXPECT_EQ(box.InsertString(0, "middling text"), 0);
    EXPECT_EQ(box.GetHorizontalExtent(), longWidth);
    ASSERT_EQ(box.Widths().size(), 3u);
    EXPECT_EQ(box.Widths()[2], longWidth);

    // Deleting the widest shrinks the extent to the next widest.
    EXPECT_EQ(box.DeleteString(2), 2);
    EXPECT_EQ(box.GetHorizontalExtent(), box.MeasureItem("middling text"));
    // An index outside the list gives -1 and removes nothing. A valid deletion returns how many
    // items are left, here 1 and then 0.
    EXPECT_EQ(box.DeleteString(7), -1);
    EXPECT_EQ(box.DeleteString(0), 1);
    EXPECT_EQ(box.DeleteString(0), 0);
    EXPECT_EQ(box.GetHorizontalExtent(), 0);
    // The list is empty by now, so position 5 lies past its end and the insertion is refused.
    EXPECT_EQ(box.InsertString(5, "x"), -1);
    // Without the tab-stop style no tab stops are kept.
    const int stops[1] = {16};
    EXPECT_EQ(box.SetTabStops(1, stops), FALSE);
}

TEST(HorzListBox, TabStopsInDialogUnits)
{
    CHorzListBox box(nullptr, true);
    // Four horizontal dialog units make one average character width, and adding 2 before dividing
    // by 4 rounds to the nearest pixel. With a width of 7, a stop at 40 units falls at (280 + 2) /
    // 4 = 70 pixels.
    const int a = box.AverageCharWidth();
    box.AddString("x\ty");
    // The first item set one stop of 2 dialog units.
    ASSERT_EQ(box.TabStopPixels().size(), 1u);
    EXPECT_EQ(box.TabStopPixels()[0], (a * 2 + 2) / 4);

    const int stops[2] = {40, 100};
    ASSERT_EQ(box.SetTabStops(2, stops), TRUE);
    EXPECT_EQ(box.TabStopPixels(), (std::vector<int>{(a * 40 + 2) / 4, (a * 100 + 2) / 4}));
    // The item was measured again with the new stops: "y" starts at the first stop.
    const std::vector<int> at = box.TabbedPositions("x\ty");
    EXPECT_EQ(at[1], (a * 40 + 2) / 4);
    EXPECT_EQ(box.GetHorizontalExtent(), at[1] + box.fontMetrics().horizontalAdvance("y") + 6);
}

TEST(Monitors, RectangleRules)
{
    // The second monitor starts at x = 1920, where the first ends, and is shorter: 1024 against
    // 1080.
    const std::vector<RECT> monitors = {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}};
    EXPECT_TRUE(RectOnAnyMonitor(RECT{100, 100, 300, 200}, monitors));
    EXPECT_FALSE(RectOnAnyMonitor(RECT{4000, 100, 4200, 200}, monitors));
    EXPECT_FALSE(RectOnAnyMonitor(RECT{1920, 1080, 2000, 1100}, monitors)); // touching is not on
    EXPECT_EQ(NearestMonitorIndex(RECT{4000, 100, 4200, 200}, monitors), 1);
    EXPECT_EQ(NearestMonitorIndex(RECT{-500, 500, -100, 600}, monitors), 0);
    // 120 pixels of the width lie on the first monitor and 180 on the second.
    EXPECT_EQ(NearestMonitorIndex(RECT{1800, 0, 2100, 100}, monitors), 1); // meets the second more
    // With no monitors there is no index to give, so a caller must check for -1 before using the
    // result.
    EXPECT_EQ(NearestMonitorIndex(RECT{0, 0, 1, 1}, {}), -1);
    // The area starts 40 down, so that offset must be added back. Odd differences round down: left
    // is 1619 / 2 = 809 and top is 40 + 799 / 2 = 439.
    const RECT c = CenteredOn(RECT{0, 0, 301, 201}, RECT{0, 40, 1920, 1040});
    EXPECT_EQ(c.left, (1920 - 301) / 2);
    EXPECT_EQ(c.top, 40 + (1000 - 201) / 2);
    EXPECT_EQ(c.right - c.left, 301);
}

TEST(Monitors, DialogOffEveryMonitorComesBack)
{
    QWidget dialog(nullptr, Qt::Dialog);
    dialog.resize(200, 100);
    dialog.move(50000, 50000);
    dialog.show();
    // If the window system had already pulled the window back, the rest would prove nothing, so
    // the test stops here.
    ASSERT_FALSE(CMonitors::IsOnScreen(&dialog));
    KeepDialogOnMonitor(&dialog);
    EXPECT_TRUE(CMonitors::IsOnScreen(&dialog));
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(work.contains(dialog.frameGeometry().center()));

    // On a monitor already: it stays where it is.
    dialog.move(work.topLeft() + QPoint(10, 10));
    // The position is read back instead of assumed, since a window system may place a window
    // elsewhere than asked.
    const QPoint kept = dialog.pos();
    KeepDialogOnMonitor(&dialog);
    EXPECT_EQ(dialog.pos(), kept);

    CMonitors monitors;
    EXPECT_GE(monitors.GetCount(), 1);
    EXPECT_TRUE(CMonitors::GetPrimaryMonitor().IsPrimaryMonitor());
    EXPECT_TRUE(monitors.GetNearestMonitor(&dialog).IsValid());
    KeepDialogOnMonitor(nullptr);
}

TEST(Monitors, CornerRectangle)
{
    // The rectangle starts with non-zero sides so that the zeros checked below can only come from
    // the call.
    RECT r{1, 2, 3, 4};
    EXPECT_EQ(GetDialogRect(&r, nullptr), &r);
    EXPECT_TRUE(IsRectEmpty(&r));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.bottom, 0);
}
