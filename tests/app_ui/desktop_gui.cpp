// How the desktop looks to a person: tool-bar buttons that show when they
// are disabled, dialogs that open on the screen, file choosers that list
// every spelling of a scan's name, and one bird's-eye window per document.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractItemModel>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMdiArea>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>

#include "AppFixture.h"
#include "app/ZelDoc.h"
#include "app/ui/ChildFrame.h"
#include "DesktopDialogs.h"
#include "app/ui/MainFrame.h"
#include "app/ui/QtUiServices.h"
#include "app/ui/Resources.h"
#include "app/ui/ToolsBar.h"
#include "raster/CombineDlgModels.h"
#include "res/Menus.h"
#include "res/Resource.h"
#include "support/Commands.h"
#include "vectorize/CharRecog.h"
#include "view/window/View.h"

namespace {

class DesktopTest : public StartedAppFixture {};

// Pixels of the two pictures that differ clearly in some channel.
int DifferentPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); y++)
        for (int x = 0; x < a.width(); x++) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            n += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 60;
        }
    return n;
}

std::string WriteLinedGreyPng(const TempDir &dir, const std::string &name, int width = 240, int height = 160)
{
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(200);
    for (int y = 20; y < height - 20; y += 30)
        for (int x = 10; x < width - 10; x++)
            image.setPixel(x, y, qRgb(0, 0, 0));
    const std::string path = dir.File(name);
    EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
    return path;
}

// A 200 x 160 scan of the given kind with a dark frame and a cross.
std::string WriteScanPng(const TempDir &dir, const std::string &name, QImage::Format format)
{
    QImage image(200, 160, QImage::Format_RGB32);
    image.fill(qRgb(230, 220, 160));
    for (int x = 10; x < 190; x++)
        for (int y : {10, 80, 150})
            image.setPixel(x, y, qRgb(20, 40, 120));
    for (int y = 10; y < 150; y++)
        for (int x : {10, 100, 190})
            image.setPixel(x, y, qRgb(20, 40, 120));
    image = image.convertToFormat(format);
    const std::string path = dir.File(name);
    EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
    return path;
}

// Lines, points, control points, a note, text blocks and (over an image)
// a trained character added to the document.
void GiveEveryKindOfData(CZelDoc &doc)
{
    {
        auto lines = doc.Vectors().EditLines(DocEditCount::NotCounted);
        for (const std::vector<CPointf> &points :
             std::vector<std::vector<CPointf>>{{{12, 12}, {60, 12}, {60, 50}}, {{70, 20}, {110, 20}, {110, 60}, {70, 60}, {70, 20}}}) {
            CChain *line = lines->NewChain();
            for (const CPointf &p : points)
                line->AddPoint(p);
            line->RecalcRect();
        }
    }
    doc.Vectors().EditPoints(DocEditCount::NotCounted)->AddPoint(30, 30, 1.0f, 3, 0x0000FF);
    doc.Vectors().EditPoints(DocEditCount::NotCounted)->AddPoint(90, 40, 0.0f, 3, 0x0000FF);
    {
        auto points = doc.Georef().EditControlPoints();
        const double at[3][4] = {{10, 10, 500000, 4100000}, {150, 10, 500140, 4100000}, {10, 120, 500000, 4099890}};
        for (const auto &a : at) {
            CControlPt *p = points->AddNew();
            p->m_sourceX = a[0];
            p->m_sourceY = a[1];
            p->m_targetX = a[2];
            p->m_targetY = a[3];
        }
    }
    doc.Vectors().EditNotes(DocEditCount::NotCounted)->AddNote(RECT{20, 100, 60, 115}, "A");
    doc.Vectors().EditTextBlocks(DocEditCount::NotCounted)->AddBox(RECT{8, 8, 14, 14}, 0);
    doc.Vectors().EditTextBlocks(DocEditCount::NotCounted)->AddBox(RECT{16, 8, 22, 14}, 0);
    if (doc.Raster().HasImage())
        doc.Vectors().EditCharacters(DocEditCount::NotCounted)
            ->AddTrainingChar(doc.Raster().Image(), doc.Raster().Thresholds(), RECT{8, 8, 14, 14}, 'A');
}

// The font the window manager draws titles in: openbox's, from the settings
// it reads when its own folder is empty (as tests/app_ui/with-window-manager.sh
// starts it), at the X screen's resolution, which it draws at.
QFont WindowManagerTitleFont()
{
    QString family = QStringLiteral("sans"), weight = QStringLiteral("bold");
    double points = 8.0;
    QFile rc(QStringLiteral("/etc/xdg/openbox/rc.xml"));
    if (rc.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromUtf8(rc.readAll());
        static const QRegularExpression active(
            QStringLiteral("<font place=\"ActiveWindow\">(.*?)</font>"), QRegularExpression::DotMatchesEverythingOption);
        const QString font = active.match(text).captured(1);
        const auto field = [&font](const char *name) {
            const QRegularExpression re(QStringLiteral("<%1>\\s*([^<]*?)\\s*</%1>").arg(QLatin1String(name)));
            return re.match(font).captured(1);
        };
        if (!field("name").isEmpty())
            family = field("name");
        if (field("size").toDouble() > 0)
            points = field("size").toDouble();
        if (!field("weight").isEmpty())
            weight = field("weight");
    }
    QFont font(family);
    const double dpi = QGuiApplication::primaryScreen()->physicalDotsPerInchY();
    font.setPixelSize(qRound(points * (dpi > 0 ? dpi : 96.0) / 72.0));
    font.setBold(weight == QLatin1String("bold"));
    return font;
}

// The dialogs a command opened, each closed once its frame was measured.
// Each dialog that opens, its frame taken once it has settled (a window
// manager puts its frame round a window some time after it is shown), then
// closed.
struct DialogWatch {
    struct Seen {
        QElapsedTimer since; // the frame last changed
        QRect frame;
    };
    std::vector<std::pair<QString, QRect>> frames;
    std::map<QDialog *, Seen> seen;
    // Settled: the same frame for this long (a second at the most on a
    // loaded machine), or at once offscreen, where no manager frames it.
    int settleMs = QGuiApplication::platformName() == QStringLiteral("offscreen") ? 0 : 1000;
    // Called with each dialog once it has settled, before it is closed.
    std::function<void(QDialog *)> shots;
    bool Sweep(bool finally = false)
    {
        bool open = false;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QDialog *>(w);
            if (!dialog || !dialog->isVisible())
                continue;
            auto at = seen.find(dialog);
            if (at == seen.end() || at->second.frame != dialog->frameGeometry()) {
                Seen &s = seen[dialog];
                s.frame = dialog->frameGeometry();
                s.since.start();
                at = seen.find(dialog);
            }
            if (!finally && at->second.since.elapsed() < settleMs) {
                open = true;
                continue;
            }
            frames.emplace_back(dialog->windowTitle(), dialog->frameGeometry());
            if (shots)
                shots(dialog);
            seen.erase(at);
            dialog->reject();
        }
        return open;
    }
};

} // namespace

TEST_F(DesktopTest, DisabledButtonsLookDisabled)
{
    int buttons = 0;
    for (QToolBar *bar : frame->findChildren<QToolBar *>()) {
        for (QAction *a : bar->actions()) {
            auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(a));
            if (!button || a->isSeparator() || a->icon().isNull())
                continue;
            const bool was = a->isEnabled();
            a->setEnabled(true);
            const QImage on = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
            a->setEnabled(false);
            const QImage off = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
            a->setEnabled(was);
            EXPECT_GT(DifferentPixels(on, off), 20) << a->text().toStdString();
            // Faint all over: a grey drawing (Save's) keeps no dark stroke.
            int darkest = 255;
            for (int y = 0; y < off.height(); y++)
                for (int x = 0; x < off.width(); x++)
                    darkest = std::min(darkest, qGray(off.pixel(x, y)));
            EXPECT_GT(darkest, 150) << a->text().toStdString() << " greyed has a stroke of grey " << darkest;
            if (buttons == 0) {
                on.save(QStringLiteral("/tmp/desk/on.png"));
                off.save(QStringLiteral("/tmp/desk/off.png"));
            }
            buttons++;
        }
    }
    EXPECT_GT(buttons, 50);
}

TEST(FileFilters, EveryChooserListsEverySpelling)
{
    const QStringList spellings = {"a.tif", "a.tiff", "a.TIF", "a.TIFF", "a.jpg",  "a.jpeg", "a.JPG", "a.JPEG",
                                   "a.png", "a.PNG",  "a.bmp", "a.BMP",  "a.gif",  "a.GIF",  "a.rlc", "a.RLC"};
    for (const std::string &filter : {LoadResString(IDS_FILTER_IMAGES), std::string(kImageFileFilter)}) {
        const QStringList entries = ConvertFileFilter(filter);
        ASSERT_FALSE(entries.isEmpty());
        // The chooser's own reading of an entry: the patterns in its last parentheses.
        const QString first = entries.first();
        const QStringList patterns =
            first.mid(first.lastIndexOf('(') + 1).chopped(1).split(' ', Qt::SkipEmptyParts);
        for (const QString &name : spellings)
            EXPECT_TRUE(std::any_of(patterns.begin(), patterns.end(), [&](const QString &p) {
                // Case-sensitive, as some choosers compare.
                return QRegularExpression(QRegularExpression::wildcardToRegularExpression(p)).match(name).hasMatch();
            })) << filter << ": " << name.toStdString();
    }
    const QStringList control = ConvertFileFilter(
        "Control Point Files |*.cpt;*.tfw;*.jgw;*.wld;*.bpw;*.tab;*.kml|KML Files (*.kml)|*.kml||");
    EXPECT_TRUE(control.first().contains("*.kml"));
}

// The chooser itself, as Batch > Add opens it: a scanner's ".tiff" is listed.
TEST_F(DesktopTest, TheImageChooserListsTiffAndJpeg)
{
    const std::vector<std::string> names = {"scan.tiff", "scan2.TIF", "photo.jpeg", "photo2.JPG", "map.tif", "notes.txt"};
    TempDir folder;
    for (const std::string &n : names)
        QFile(QString::fromStdString(folder.File(n))).open(QIODevice::WriteOnly);
    QtUiServices qt;
    QStringList listed;
    bool seen = false;
    WhenModal<QFileDialog>(
        [&listed](QFileDialog *dialog) {
            auto *list = dialog->findChild<QListView *>(QStringLiteral("listView"));
            ASSERT_NE(list, nullptr);
            for (int tries = 0; tries < 200 && list->model()->rowCount(list->rootIndex()) < 5; tries++)
                Pump(10);
            for (int r = 0; r < list->model()->rowCount(list->rootIndex()); r++)
                listed << list->model()->index(r, 0, list->rootIndex()).data().toString();
            dialog->reject();
        },
        &seen);
    qt.ChooseOpenFiles("Open", LoadResString(IDS_FILTER_IMAGES), folder.File("*.tif"));
    ASSERT_TRUE(seen);
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"map.tif", "photo.jpeg", "photo2.JPG", "scan.tiff", "scan2.TIF"}));
}

// Each dialog opens whole on the screen of the main window, at every
// screen size: run here on the test screen, and again by a second run of
// this program on a 1024 x 768 screen.
TEST_F(DesktopTest, DialogsOpenWholeOnTheScreen)
{
    // Every dialog of the program is installed here, which the other tests
    // of this program do not expect: this runs in a program of its own.
    if (!qEnvironmentVariableIsSet("ZEL_TEST_SCREEN"))
        GTEST_SKIP() << "run by DesktopScreens";
    InstallDesktopDialogs();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    frame->setGeometry(screen);
    Pump();
    CImageFrame *window = app->OpenDocumentFile(WriteLinedGreyPng(dir, "lines.png"));
    ASSERT_NE(window, nullptr);
    Pump(20);
    DialogWatch watch;
    // Under a window manager, each dialog's frame as the manager drew it
    // (its extents read from the X server: Qt may not have heard of them
    // yet), and a picture of it.
    const bool framed = QGuiApplication::platformName() == QStringLiteral("xcb");
    struct Framed {
        QString title;
        QRect frame;
        int titleBar;
    };
    std::vector<Framed> wmFrames;
    if (framed)
        watch.shots = [&wmFrames](QDialog *dialog) {
            const std::string extents = testcmd::RunCapture(
                "xprop -id " + std::to_string(dialog->winId()) + " _NET_FRAME_EXTENTS 2>/dev/null");
            int left = 0, right = 0, top = 0, bottom = 0;
            const size_t at = extents.find('=');
            if (at == std::string::npos ||
                std::sscanf(extents.c_str() + at + 1, " %d, %d, %d, %d", &left, &right, &top, &bottom) != 4) {
                ADD_FAILURE() << dialog->windowTitle().toStdString() << ": no frame: " << extents;
                return;
            }
            const QRect f = dialog->geometry().adjusted(-left, -top, right, bottom);
            wmFrames.push_back({dialog->windowTitle(), f, top});
            const std::string file = std::string(ZEL_TEST_OUTPUT) + "/dialog_frame_" +
                                     qgetenv("ZEL_TEST_SCREEN").toStdString() + "_" +
                                     std::to_string(wmFrames.size()) + ".png";
            const std::string crop = std::to_string(f.width()) + "x" + std::to_string(f.height()) + "+" +
                                     std::to_string(f.x()) + "+" + std::to_string(f.y());
            if (std::system(("import -window root -crop " + crop + " '" + file + "' 2>/dev/null").c_str()) != 0)
                ADD_FAILURE() << "no picture of " << dialog->windowTitle().toStdString();
        };
    QTimer sweeper;
    QObject::connect(&sweeper, &QTimer::timeout, [&watch] { watch.Sweep(); });
    sweeper.start(5);
    // Export Vector asks for a file name (answered here) and then opens the
    // format's options.
    ui.fileNames.push_back(dir.File("lines.dxf"));
    ui.fileNames.push_back(dir.File("lines.shp"));
    for (int id : {ID_VECTOR_AUTOVECTORIZE, ID_VECTOR_SNAP, ID_VECTOR_SNAP_ENDS, ID_VECTOR_DELETE_BY_ID,
                   ID_VECTOR_DELETE_BY_LENGTH, ID_VECTOR_DELETE_BY_TYPE, ID_VECTOR_ORIENTATION,
                   ID_VECTOR_CREATE_POLYGONS, ID_VECTOR_SMOOTH, ID_VECTOR_BSPLINE, ID_VECTOR_BATCH_VECTORIZE,
                   ID_VECTOR_CONVERT_IDS, ID_EDIT_LAYER_DEFINE, ID_EDIT_LAYER_MANIPULATE, ID_EDIT_CTRLPT_STATISTICS,
                   ID_EDIT_UTM_CONVERT, ID_EDIT_STATE_PLANE_CONVERT, ID_IMAGE_THRESHOLDS, ID_IMAGE_CROP_REGION,
                   ID_IMAGE_RESIZE, ID_IMAGE_WARP, ID_VIEW_CONTRAST, ID_FILE_EXPORT_VECTOR, ID_FILE_EXPORT_VECTOR,
                   ID_APP_ABOUT}) {
        frame->UpdateCommandUI();
        frame->ExecuteCommand(id);
        Pump(10);
        while (watch.Sweep())
            Pump(20);
    }
    watch.Sweep(true);
    sweeper.stop();
    EXPECT_GE(watch.frames.size(), 14u);
    for (const auto &[title, rect] : watch.frames)
        std::printf("%s: %d,%d %dx%d\n", title.toStdString().c_str(), rect.x(), rect.y(), rect.width(),
                    rect.height());
    for (const auto &[title, rect] : watch.frames)
        EXPECT_TRUE(screen.contains(rect)) << title.toStdString() << " at " << rect.x() << "," << rect.y() << " "
                                           << rect.width() << "x" << rect.height() << " on " << screen.width()
                                           << "x" << screen.height();
    // Under the window manager every title is whole: the frame is as wide as
    // the title in the manager's own font, with room beside it for the
    // icon, the three buttons and their spacing, together some 5.75 times as
    // wide as the frame's top is high (measured on openbox's titles: it cuts
    // a longer title short in its middle, "Define ... Region").
    if (framed) {
        const QFontMetrics title(WindowManagerTitleFont());
        EXPECT_EQ(wmFrames.size(), watch.frames.size());
        for (const Framed &f : wmFrames) {
            ASSERT_GT(f.titleBar, 10) << f.title.toStdString() << ": no title bar";
            const int needed = title.horizontalAdvance(f.title) + 23 * f.titleBar / 4;
            EXPECT_GE(f.frame.width(), needed)
                << f.title.toStdString() << ": " << f.frame.width() << " px framed, the title needs " << needed;
        }
    }
    // The line dialogs with Apply open where Snap Lines does, centred on the
    // main window (within a title bar: a window manager's frame is known
    // only once the first dialog has one).
    const auto frameOf = [&watch](const char *title) {
        for (const auto &[t, rect] : watch.frames)
            if (t == QLatin1String(title))
                return rect;
        return QRect();
    };
    const QRect snap = frameOf("Snap Lines");
    ASSERT_FALSE(snap.isNull());
    for (const char *title : {"Remove Lines", "Smooth Lines"}) {
        const QRect rect = frameOf(title);
        ASSERT_FALSE(rect.isNull()) << title;
        EXPECT_LE(std::abs(rect.center().x() - snap.center().x()), 12) << title << " centred at x " << rect.center().x();
        EXPECT_LE(std::abs(rect.center().y() - snap.center().y()), 12) << title << " centred at y " << rect.center().y();
    }
}

// The commands of a menu that open a dialog: those whose text ends in "...".
template <size_t N> void AddDialogCommands(const MenuEntry (&menu)[N], std::vector<int> &ids)
{
    for (const MenuEntry &e : menu) {
        const std::string text = std::string(e.text).substr(0, std::string(e.text).find('\t'));
        if (e.kind == MenuKind::Item && text.size() > 3 && text.compare(text.size() - 3, 3, "...") == 0 &&
            std::find(ids.begin(), ids.end(), e.id) == ids.end())
            ids.push_back(e.id);
    }
}

// Every dialog the menus open, under the window manager: its frame is as
// wide as its title needs on the manager's title bar. The dialogs are
// measured as soon as they are framed (their width is settled when they
// are shown), so that the whole round takes seconds.
TEST_F(DesktopTest, EveryDialogOfTheMenusShowsItsWholeTitle)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb") || !qEnvironmentVariableIsSet("ZEL_TEST_SCREEN"))
        GTEST_SKIP() << "run under a window manager by app_every_dialog_title_under_a_window_manager";
    InstallDesktopDialogs();
    frame->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    Pump();
    // A document with lines, points, control points, notes, text blocks and
    // a trained character over a grey scan, so that the commands that want
    // them are offered; other documents below for the rest.
    CImageFrame *window = app->OpenDocumentFile(WriteLinedGreyPng(dir, "lines.png"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->ZelDoc()->VectorizeImage(RECT{0, 0, 0, 0}, FALSE, FALSE, FALSE, FALSE));
    GiveEveryKindOfData(*window->ZelDoc());
    Pump(20);
    std::vector<int> ids;
    AddDialogCommands(kMenuImageDocument, ids);
    AddDialogCommands(kMenuMainFrame, ids);
    ASSERT_GT(ids.size(), 60u);

    // The frame's edges, read from the X server once the first dialog has
    // them: the manager frames every dialog alike.
    int left = -1, right = 0, top = 0, bottom = 0;
    const auto readExtents = [&](QDialog *dialog) {
        const std::string extents = testcmd::RunCapture("xprop -id " + std::to_string(dialog->winId()) +
                                                        " _NET_FRAME_EXTENTS 2>/dev/null");
        const size_t at = extents.find('=');
        return at != std::string::npos &&
               std::sscanf(extents.c_str() + at + 1, " %d, %d, %d, %d", &left, &right, &top, &bottom) == 4;
    };
    const QFontMetrics titleFont(WindowManagerTitleFont());
    struct Cut {
        QString title;
        int width, needed;
    };
    std::vector<Cut> cut;
    QStringList seen, resizable;
    DialogWatch watch;
    watch.settleMs = 40;
    watch.shots = [&](QDialog *dialog) {
        if (left < 0) {
            for (int tries = 0; tries < 100 && !readExtents(dialog); tries++)
                Pump(10);
            ASSERT_GE(left, 0) << dialog->windowTitle().toStdString() << ": the manager gave no frame";
            ASSERT_GT(top, 10) << "no title bar";
        }
        seen << dialog->windowTitle();
        const int width = dialog->width() + left + right;
        const int needed = titleFont.horizontalAdvance(dialog->windowTitle()) + 23 * top / 4;
        if (width < needed)
            cut.push_back({dialog->windowTitle(), width, needed});
        // A dialog with nothing to show more of in a larger window tells the
        // manager it keeps its size (its largest size is its smallest), so
        // that no resize handle runs along its bottom.
        const auto areas = dialog->findChildren<QAbstractScrollArea *>();
        const bool growable =
            std::any_of(areas.begin(), areas.end(), [dialog](QAbstractScrollArea *a) { return a->window() == dialog; });
        bool chooser = false;
        for (const char *kind : {"QFileDialog", "QColorDialog", "QFontDialog", "QAbstractPrintDialog",
                                 "QPageSetupDialog", "QMessageBox", "QProgressDialog"})
            chooser = chooser || dialog->inherits(kind);
        if (!growable && !chooser) {
            const std::string hints =
                testcmd::RunCapture("xprop -id " + std::to_string(dialog->winId()) + " WM_NORMAL_HINTS 2>/dev/null");
            const auto sizeAfter = [&hints](const std::string &key) {
                const size_t at = hints.find(key);
                return at == std::string::npos ? std::string() : hints.substr(at + key.size(), hints.find('\n', at) - at - key.size());
            };
            const std::string least = sizeAfter("program specified minimum size: ");
            const std::string most = sizeAfter("program specified maximum size: ");
            if (least.empty() || least != most)
                resizable << dialog->windowTitle() + QStringLiteral(" (min ") + QString::fromStdString(least) +
                                 QStringLiteral(", max ") + QString::fromStdString(most) + QStringLiteral(")");
        }
    };
    QTimer sweeper;
    QObject::connect(&sweeper, &QTimer::timeout, [&watch] { watch.Sweep(); });
    sweeper.start(5);
    QElapsedTimer clock;
    clock.start();
    std::set<int> offered;
    const auto view = [this] { return qobject_cast<CZelView *>(frame->ActiveView()); };
    const auto toolMode = [&view] { return view() ? view()->GetToolMode() : 0u; };
    const auto run = [&](int id) {
        frame->UpdateCommandUI();
        if (!FrameCommandState(frame, id).IsEnabled())
            return;
        offered.insert(id);
        const unsigned mode = toolMode();
        frame->ExecuteCommand(id);
        Pump(5);
        while (watch.Sweep())
            Pump(10);
        // A command that switched an editor on (Line Attributes) switches
        // it off again, so that the next command finds the view as it was.
        if (toolMode() != mode) {
            frame->ExecuteCommand(id);
            Pump(5);
            while (watch.Sweep())
                Pump(10);
        }
    };
    // Each command once, in the first document that offers it: first with
    // no editor on, then under each editor in turn (the image editor's
    // commands, the line editor's snap distance).
    const auto runAll = [&] {
        for (int id : ids)
            if (!offered.count(id))
                run(id);
        for (int editor : {ID_EDIT_LINE_EDITOR, ID_EDIT_CTRLPT_EDITOR, ID_EDIT_POINT_EDITOR, ID_EDIT_TEXT_BLOCK_EDITOR,
                           ID_EDIT_IMAGE_EDITOR}) {
            frame->UpdateCommandUI();
            if (!FrameCommandState(frame, editor).IsEnabled())
                continue;
            const unsigned before = toolMode();
            frame->ExecuteCommand(editor);
            Pump(5);
            for (int id : ids)
                if (!offered.count(id))
                    run(id);
            if (toolMode() != before)
                frame->ExecuteCommand(editor);
            Pump(5);
        }
    };
    runAll();
    // Export Vector asks for a file name and then opens the options of
    // the format its extension names.
    for (const char *name : {"lines.dxf", "lines.shp", "lines.mif", "lines.e00", "lines.dlg", "lines.gen"}) {
        ui.fileNames.push_back(dir.File(name));
        run(ID_FILE_EXPORT_VECTOR);
    }
    // A bi-level scan, a colour one, one with a palette and a document of
    // lines without an image.
    const std::string scans[] = {WriteScanPng(dir, "bilevel.png", QImage::Format_Mono),
                                 WriteScanPng(dir, "colour.png", QImage::Format_RGB32),
                                 WriteScanPng(dir, "palette.png", QImage::Format_Indexed8)};
    for (const std::string &scan : scans) {
        SCOPED_TRACE(scan);
        CImageFrame *other = app->OpenDocumentFile(scan);
        ASSERT_NE(other, nullptr);
        GiveEveryKindOfData(*other->ZelDoc());
        Pump(20);
        runAll();
    }
    CImageFrame *lines = app->NewDocument();
    ASSERT_NE(lines, nullptr);
    GiveEveryKindOfData(*lines->ZelDoc());
    Pump(20);
    runAll();
    std::string greyed;
    for (int id : ids)
        if (!offered.count(id))
            greyed += " " + std::to_string(id);
    watch.Sweep(true);
    sweeper.stop();
    std::printf("%zu of %zu dialog commands offered, %lld dialogs opened in %lld ms\n", offered.size(), ids.size(),
                static_cast<long long>(seen.size()), static_cast<long long>(clock.elapsed()));
    std::printf("%s\n", seen.join(QStringLiteral(" | ")).toStdString().c_str());
    // Image Drape drapes the scan over a 3-D window's surface: it is
    // offered in a 3-D window's menu only. Attribute File opens the
    // project's attribute file in the person's own editor, no dialog of
    // ours.
    EXPECT_EQ(greyed, " " + std::to_string(ID_FILE_IMAGE_DRAPE) + " " + std::to_string(ID_EDIT_ATTRIBUTE_FILE))
        << "never offered";
    EXPECT_GE(seen.size(), 60);
    for (const Cut &c : cut)
        ADD_FAILURE() << c.title.toStdString() << ": " << c.width << " px framed, the title needs " << c.needed;
    EXPECT_TRUE(resizable.isEmpty()) << "resizable: " << resizable.join(QStringLiteral(" | ")).toStdString();
}

TEST(DesktopScreens, DialogsOpenWholeAtEverySize)
{
    if (qEnvironmentVariableIsSet("ZEL_TEST_SCREEN"))
        GTEST_SKIP() << "this is one of the runs";
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("offscreen"))
        GTEST_SKIP() << "the screens are offscreen ones";
    for (const QString &size : {QStringLiteral("1600x1000"), QStringLiteral("1280x800"), QStringLiteral("1024x768")}) {
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZEL_TEST_SCREEN"), size);
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=DesktopTest.DialogsOpenWholeOnTheScreen")});
        ASSERT_TRUE(run.waitForFinished(60000)) << size.toStdString();
        const QString out = QString::fromLocal8Bit(run.readAll());
        EXPECT_EQ(run.exitCode(), 0) << size.toStdString() << "\n" << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << size.toStdString() << "\n"
                                                                         << out.toStdString();
    }
}

// Two documents: the bird's-eye window of each shows its own image, and
// only while its window is the active one.
TEST_F(DesktopTest, EachDocumentShowsItsOwnBirdsEye)
{
    CImageFrame *first = app->OpenDocumentFile(WriteLinedGreyPng(dir, "first.png", 240, 160));
    CImageFrame *second = app->OpenDocumentFile(WriteLinedGreyPng(dir, "second.png", 160, 240));
    ASSERT_TRUE(first && second);
    Pump(20);
    const auto shown = [this] {
        std::vector<QWidget *> visible;
        for (QWidget *w : frame->findChildren<QWidget *>(QStringLiteral("birdsEye")))
            if (w->isVisible())
                visible.push_back(w);
        return visible;
    };
    auto *mdi = frame->findChild<QMdiArea *>();
    ASSERT_NE(mdi, nullptr);
    for (CImageFrame *active : {first, second, first}) {
        mdi->setActiveSubWindow(active);
        Pump(10);
        const std::vector<QWidget *> visible = shown();
        ASSERT_EQ(visible.size(), 1u);
        EXPECT_TRUE(active->isAncestorOf(visible[0]) || visible[0]->findChild<QWidget *>() != nullptr);
        const QString caption = visible[0]->findChild<QLabel *>(QStringLiteral("birdsEyeCaption"))->text();
        EXPECT_EQ(caption, QStringLiteral("Birdseye: ") + QString::fromStdString(active->DocTitle()));
    }
    // Saved under a new name, the document's window and bird's eye take it.
    first->SetDocTitle("renamed.prj");
    Pump(10);
    const std::vector<QWidget *> visible = shown();
    ASSERT_EQ(visible.size(), 1u);
    EXPECT_EQ(visible[0]->findChild<QLabel *>(QStringLiteral("birdsEyeCaption"))->text(),
              QStringLiteral("Birdseye: renamed.prj"));
}

// Closing the program with two changed documents: each question names its document.
TEST_F(DesktopTest, TheSaveQuestionNamesTheDocument)
{
    CImageFrame *first = app->OpenDocumentFile(WriteLinedGreyPng(dir, "first.png"));
    CImageFrame *second = app->OpenDocumentFile(WriteLinedGreyPng(dir, "second.png"));
    ASSERT_TRUE(first && second);
    QtUiServices qt(frame);
    UiServices *previous = SetUi(&qt);
    QStringList captions;
    for (CImageFrame *w : {first, second}) {
        w->ZelDoc()->Vectors().EditLines(DocEditCount::NotCounted)->NewChain()->AddPoint(1, 1);
        bool seen = false;
        WhenModal<QMessageBox>(
            [&captions](QMessageBox *box) {
                captions << box->windowTitle();
                box->button(QMessageBox::Cancel)->click();
            },
            &seen);
        EXPECT_FALSE(w->AskSaveModified());
        EXPECT_TRUE(seen);
    }
    SetUi(previous);
    EXPECT_EQ(captions, (QStringList{"first.png - Zel", "second.png - Zel"}));
}

// A changed document gets its first autosave copy at the next check, not
// after the whole period.
TEST_F(DesktopTest, TheFirstAutosaveComesSoonAfterAChange)
{
    CImageFrame *window = app->OpenDocumentFile(WriteLinedGreyPng(dir, "first.png"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(frame->AutosaveInterval(), 30 * 60000);
    frame->SetFirstAutosaveCheck(20);
    Pump(60);
    EXPECT_TRUE(window->AutosavePath().empty()) << "unchanged: no copy";
    window->ZelDoc()->Vectors().EditLines(DocEditCount::NotCounted)->NewChain()->AddPoint(1, 1);
    Pump(80);
    ASSERT_FALSE(window->AutosavePath().empty());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(window->AutosavePath())));
}

// The tool bar's layer box follows the image document in front: greyed
// without one.
TEST_F(DesktopTest, TheLayerBoxFollowsTheDocument)
{
    frame->UpdateCommandUI();
    ASSERT_NE(frame->LayerBox(), nullptr);
    EXPECT_FALSE(frame->LayerBox()->isEnabled());
    CImageFrame *window = app->OpenDocumentFile(WriteLinedGreyPng(dir, "first.png"));
    ASSERT_NE(window, nullptr);
    Pump(20);
    frame->UpdateCommandUI();
    EXPECT_TRUE(frame->LayerBox()->isEnabled());
    EXPECT_GT(frame->LayerBox()->count(), 0);
    window->close();
    Pump(20);
    frame->UpdateCommandUI();
    EXPECT_FALSE(frame->LayerBox()->isEnabled());
}

// A message box shows its whole text and its whole title: the batch run's
// closing line, the DEM header's lines, a short text under a long title.
TEST_F(DesktopTest, MessageBoxesShowTheirWholeTextAndTitle)
{
    QtUiServices qt(frame);
    UiServices *previous = SetUi(&qt);
    const std::string header = "Quad name field: " + std::string(60, 'Q') +
                               "\nUnits code (ground planametric coordinates): 2\n"
                               "Units code (elevation coordinates): 2\nGround coordinates of 4 corners of DEM: \n"
                               "  4650010.0000  498000.0000\nMinimum elevation: 1023.000000\n";
    struct Case {
        std::string text, caption;
    } cases[] = {
        {"Successfully processed 3 images. Check " + dir.File("batch.log") + " for more information.", ""},
        {header, ""},
        {"Done.", "A title far longer than the text it stands over"},
        {"Successfully processed 1 images. Check batch.log for more information.", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        bool seen = false;
        WhenModal<QMessageBox>(
            [](QMessageBox *box) {
                Pump(20);
                auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
                ASSERT_NE(label, nullptr);
                const QSize need = label->wordWrap()
                                       ? QSize(label->width(), label->heightForWidth(label->width()))
                                       : label->sizeHint();
                EXPECT_GE(label->width(), need.width()) << label->text().toStdString();
                EXPECT_GE(label->height(), need.height()) << label->text().toStdString();
                EXPECT_TRUE(box->rect().contains(label->geometry())) << "the label lies within the box";
                QFont bold = box->font();
                bold.setBold(true);
                EXPECT_GE(box->width(), QFontMetrics(bold).horizontalAdvance(box->windowTitle()) + 40)
                    << box->windowTitle().toStdString();
                box->accept();
            },
            &seen);
        Ui().Message(c.text, MsgIcon::Information, c.caption);
        EXPECT_TRUE(seen);
    }
    SetUi(previous);
}

// With no sheet open, the buttons that have nothing to work on are greyed
// from the first picture of the window on: Save Project among them.
TEST_F(DesktopTest, WithNoSheetSaveIsGreyed)
{
    frame->show();
    Pump(50);
    const std::vector<QAction *> save = frame->ActionsOf(ID_FILE_SAVE_PROJECT);
    ASSERT_FALSE(save.empty());
    for (QAction *a : save)
        EXPECT_FALSE(a->isEnabled()) << "Save Project is live without a sheet";
    EXPECT_FALSE(FrameCommandState(frame, ID_FILE_SAVE_PROJECT).IsEnabled());
    for (int id : {ID_FILE_OPEN, ID_VECTOR_BATCH_VECTORIZE})
        for (QAction *a : frame->ActionsOf(id))
            EXPECT_TRUE(a->isEnabled()) << id;
}
