// The program's main roads in a real window, as a person takes them: open a
// scan, Vector > Auto Vectorize through the menu and the "Vectorize" dialog,
// see the lines drawn, File > Export Vector to DXF through the Save dialog
// and the DXF options, Save Project As, close, open the project again.
// The file choosers and the dialogs are answered by the test; everything
// else is the application's own. The DXF is read by ogrinfo and must hold as
// many features as the batch run writes lines for the same scan. Then the
// batch run's lines are imported over their scan. The main window's
// pictures are kept in the build folder for review.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <QAction>
#include <QDialog>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>

#include "app_ui/AppFixture.h"
#include "app_ui_xvfb/KeptPictures.h"
#include "app_ui_xvfb/XvfbSamples.h"
#include "app/ZelDoc.h"
#include "app/ui/ChildFrame.h"
#include "DesktopDialogs.h"
#include "formats/ui/ExportDlgs.h"
#include "formats/ui/VectImportGeoDlg.h"
#include "res/Resource.h"
#include "support/Commands.h"
#include "support/QtImages.h"
#include "vectorize/ui/VectorDlg.h"

namespace {

bool Exists(const std::string &path)
{
    return std::ifstream(path).good();
}

// The action of a command as it sits in the main window's menu bar.
QAction *MenuAction(CMainFrame *frame, int id)
{
    for (QAction *a : frame->ActionsOf(id))
        for (QObject *o : a->associatedObjects())
            if (auto *menu = qobject_cast<QMenu *>(o))
                if (frame->menuBar() && frame->menuBar()->isAncestorOf(menu))
                    return a;
    // Menus are top-level popups, not children of the bar: any menu action.
    for (QAction *a : frame->ActionsOf(id))
        for (QObject *o : a->associatedObjects())
            if (qobject_cast<QMenu *>(o))
                return a;
    return nullptr;
}

long OgrFeatureCountOrFail(const std::string &path)
{
    const std::string out = testcmd::RunCapture("ogrinfo -ro -al -so '" + path + "' 2>&1");
    std::smatch m;
    if (std::regex_search(out, m, std::regex("Feature Count: (-?[0-9]+)")))
        return std::stol(m[1]);
    ADD_FAILURE() << out;
    return -1;
}

// Lines of a GEN file: each ends with "END", and one more "END" closes the file.
long GenLineCount(const std::string &path)
{
    std::ifstream f(path);
    std::string line;
    long ends = 0;
    while (std::getline(f, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        ends += line == "END";
    }
    return ends - 1;
}

using Vertices = std::vector<std::vector<std::pair<float, float>>>;

Vertices VerticesOf(const CZelDoc &doc)
{
    Vertices v;
    for (const CChain *c : doc.Vectors().Lines()) {
        v.emplace_back();
        for (int i = 0; i < c->GetCount(); i++)
            v.back().emplace_back(c->GetPoint(i).x, c->GetPoint(i).y);
    }
    return v;
}

double SecondsSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

} // namespace

// The main window shown, the scan opened through File > Open in a
// maximised window.
class ScanWindowTest : public StartedAppFixture {
protected:
    CZelDoc *OpenScan()
    {
        frame->show();
        Pump(50);
        ui.fileNames.push_back(kFaxScan);
        MenuAction(frame, ID_FILE_OPEN)->trigger();
        Pump(50);
        CChildFrame *child = frame->ActiveChild();
    Pump(50);
    KeepPicture(frame, "e2e_opened.png");
        if (!child)
            return nullptr;
        child->showMaximized();
        Pump(50);
        return frame->ActiveDocument();
    }

    // The batch run of the program on the scan, writing GEN lines.
    void RunBatch(const std::string &gen)
    {
        int status = -1;
        testcmd::RunCapture(std::string("'") + ZEL_PROGRAM + "' -i '" + kFaxScan + "' -o '" + gen + "' -c 2>&1",
                            &status);
        ASSERT_EQ(status, 0);
    }
};

class MainRoadTest : public ScanWindowTest {};

TEST_F(MainRoadTest, ScanToLinesToDxfToProjectAndBack)
{
    if (!Exists(kFaxScan))
        GTEST_SKIP() << "the shared sample files are missing: " << kFaxScan;
    if (!testcmd::HaveProgram("ogrinfo"))
        GTEST_SKIP() << "ogrinfo (GDAL) is not installed";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "this test needs a real X window";
    InstallVectorizeDialogs();

    // File > Open with the scan.
    CZelDoc *doc = OpenScan();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->Raster().Image().IsBilevel());
    ASSERT_TRUE(doc->Vectors().Lines().IsEmpty());
    EXPECT_TRUE(ui.Messages().empty()) << ui.Messages().front();
    CChildFrame *child = frame->ActiveChild();

    // Vector > Auto Vectorize: the dialog comes up; Center Line and Start.
    QAction *vectorize = MenuAction(frame, ID_VECTOR_AUTOVECTORIZE);
    ASSERT_NE(vectorize, nullptr);
    EXPECT_TRUE(vectorize->isEnabled());
    bool vectorDlgSeen = false;
    WhenModal<CVectorDlg>(
        [](CVectorDlg *d) {
            d->CenterLine()->setChecked(true);
            KeepPicture(d, "e2e_vectorize_dialog.png");
            d->StartButton()->click();
        },
        &vectorDlgSeen);
    const auto started = std::chrono::steady_clock::now();
    vectorize->trigger();
    const double vectorizeSeconds = SecondsSince(started);
    Pump(100);
    EXPECT_TRUE(vectorDlgSeen);
    EXPECT_TRUE(ui.Messages().empty()) << ui.Messages().front();
    ASSERT_FALSE(doc->Vectors().Lines().IsEmpty()) << "no lines after Auto Vectorize";
    RecordProperty("vectorize_seconds", std::to_string(vectorizeSeconds));
    std::printf("lines: %d, vectorized in %.2f s\n", doc->Vectors().Lines().GetCount(), vectorizeSeconds);

    // The view drew them, in the colour of the layer.
    QWidget *view = frame->ActiveView();
    ASSERT_NE(view, nullptr);
    const COLORREF c = doc->Vectors().Layers().GetLayerColor(doc->Vectors().Layers().GetCurrentLayerId());
    const QImage drawn = view->grab().toImage();
    EXPECT_GT(CountColour(drawn, qRgb(GetRValue(c), GetGValue(c), GetBValue(c))), 500)
        << "the view shows no lines in the line colour";
    KeepPicture(frame, "e2e_result.png");

    // File > Export Vector: DXF through the Save dialog, the options as offered.
    const std::string dxf = dir.File("scan.dxf");
    ui.fileNames.push_back(dxf);
    bool dxfDlgSeen = false;
    WhenModal<CDXFDlg>([](CDXFDlg *d) { d->accept(); }, &dxfDlgSeen);
    QAction *exportVector = MenuAction(frame, ID_FILE_EXPORT_VECTOR);
    ASSERT_NE(exportVector, nullptr);
    exportVector->trigger();
    Pump(20);
    EXPECT_TRUE(dxfDlgSeen);
    EXPECT_TRUE(ui.Messages().empty()) << ui.Messages().front();
    ASSERT_TRUE(Exists(dxf));

    // The batch run of the program on the same scan.
    const std::string gen = dir.File("batch.gen");
    RunBatch(gen);
    const long batchLines = GenLineCount(gen);
    const long dxfFeatures = OgrFeatureCountOrFail(dxf);
    std::printf("DXF features (ogrinfo): %ld, batch lines: %ld\n", dxfFeatures, batchLines);
    EXPECT_EQ(dxfFeatures, batchLines);
    EXPECT_EQ(dxfFeatures, doc->Vectors().Lines().GetCount());

    // The same lines as a shapefile through the menu and its dialog, with
    // closed lines as polygons; GDAL reads as many features.
    const std::string shp = dir.File("scan.shp");
    ui.fileNames.push_back(shp);
    bool shpDlgSeen = false;
    WhenModal<CAVDialog>(
        [](CAVDialog *d) {
            d->LayerButton(kShpLines)->setChecked(true);
            d->accept();
        },
        &shpDlgSeen);
    exportVector->trigger();
    Pump(20);
    EXPECT_TRUE(shpDlgSeen);
    EXPECT_TRUE(ui.Messages().empty()) << ui.Messages().front();
    ASSERT_TRUE(Exists(shp));
    EXPECT_EQ(OgrFeatureCountOrFail(shp), doc->Vectors().Lines().GetCount());

    // File > Save Project As, then close: nothing is left to ask about. A
    // name chosen as ".prj" is saved as ".PRJ", never the shapefile's.
    ui.fileNames.push_back(dir.File("scan.prj"));
    const std::string project = dir.File("scan.PRJ");
    QAction *saveAs = MenuAction(frame, ID_FILE_SAVE_PROJECT_AS);
    ASSERT_NE(saveAs, nullptr);
    saveAs->trigger();
    Pump(20);
    ASSERT_TRUE(Exists(project));
    const Vertices saved = VerticesOf(*doc);
    const int width = doc->Raster().Image().width, height = doc->Raster().Image().height;
    ui.events.clear();
    child->close();
    Pump(50);
    EXPECT_TRUE(frame->ImageFrames().empty());
    for (const auto &e : ui.events)
        EXPECT_NE(e.kind.rfind("yesno", 0), 0u) << "asked on close: " << e.text;

    // File > Open with the project: the same lines, vertex for vertex.
    ui.fileNames.push_back(project);
    MenuAction(frame, ID_FILE_OPEN)->trigger();
    Pump(50);
    CZelDoc *reopened = frame->ActiveDocument();
    ASSERT_NE(reopened, nullptr);
    EXPECT_TRUE(ui.Messages().empty()) << ui.Messages().front();
    EXPECT_EQ(reopened->Raster().Image().width, width);
    EXPECT_EQ(reopened->Raster().Image().height, height);
    EXPECT_EQ(reopened->Vectors().Lines().GetCount(), static_cast<int>(saved.size()));
    EXPECT_TRUE(VerticesOf(*reopened) == saved) << "the reopened project's vertices differ";
}

// Vector data back over its scan: the batch run's GEN file through File >
// Import Vector... and again through File > Import Geo-Coded Vector... and
// its dialog.
class ImportRoadTest : public ScanWindowTest {};

TEST_F(ImportRoadTest, BatchLinesImportOverTheirScan)
{
    if (!Exists(kFaxScan))
        GTEST_SKIP() << "the shared sample files are missing: " << kFaxScan;
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "this test needs a real X window";
    InstallVectImportGeoDialog();

    // The GEN file lies in a plain folder: the dialog's picture shows its path.
    NeutralFolder maps;
    const std::string gen = maps.File("batch.gen");
    RunBatch(gen);
    const long batchLines = GenLineCount(gen);
    ASSERT_GT(batchLines, 0);
    CZelDoc *doc = OpenScan();
    ASSERT_NE(doc, nullptr);

    // File > Import Vector...: enabled, and the chosen GEN file is read.
    QAction *import = MenuAction(frame, ID_FILE_IMPORT_VECTOR);
    ASSERT_NE(import, nullptr);
    EXPECT_TRUE(import->isEnabled());
    ui.fileNames.push_back(gen);
    import->trigger();
    Pump(100);
    EXPECT_TRUE(ui.Messages().empty()) << ui.Messages().front();
    // Lines of fewer than 2 points are not kept.
    EXPECT_LE(doc->Vectors().Lines().GetCount(), batchLines);
    EXPECT_GT(doc->Vectors().Lines().GetCount(), batchLines * 9 / 10);
    std::printf("batch lines: %ld, imported: %d\n", batchLines, doc->Vectors().Lines().GetCount());

    QWidget *view = frame->ActiveView();
    ASSERT_NE(view, nullptr);
    const COLORREF c = doc->Vectors().CurrentLayerColor();
    EXPECT_GT(CountColour(view->grab().toImage(), qRgb(GetRValue(c), GetGValue(c), GetBValue(c))), 500)
        << "the view shows no imported lines";
    KeepPicture(frame, "e2e_import.png");

    // File > Import Geo-Coded Vector...: three control points on the
    // identity, so the dialog comes up; Bi-Linear, the GEN file typed in.
    const int before = doc->Vectors().Lines().GetCount();
    doc->Georef().EditControlPoints()->AddCopy(CControlPt(0, 0, 0, 0));
    doc->Georef().EditControlPoints()->AddCopy(CControlPt(1000, 0, 1000, 0));
    doc->Georef().EditControlPoints()->AddCopy(CControlPt(0, 1000, 0, 1000));
    QAction *geo = MenuAction(frame, ID_FILE_IMPORT_GEO_VECTOR);
    ASSERT_NE(geo, nullptr);
    EXPECT_TRUE(geo->isEnabled());
    bool seen = false;
    WhenModal<CVectImportGeoDlg>(
        [&](CVectImportGeoDlg *d) {
            d->ControlPointEdit()->setText(QStringLiteral("identity.cpt"));
            d->VectorEdit()->setText(QString::fromStdString(gen));
            d->TransformButton(0)->setChecked(true);
            KeepPicture(d, "e2e_import_geo_dialog.png");
            d->accept();
        },
        &seen);
    ui.answers.push_back(Answer::No); // keep the lines imported before
    geo->trigger();
    Pump(100);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(ui.Messages().empty()) << ui.Messages().front();
    EXPECT_EQ(doc->Vectors().Lines().GetCount(), 2 * before);
}

// The pictures of the user's manual, taken from the real program on a map
// scan so that they stay current: the empty main window, the map opened,
// the dialog of each job and its result.
namespace {

void SavePicture(QWidget *w, const std::string &name)
{
    KeepPicture(w, "manual_" + name + ".png");
}

// Runs a command and takes the picture of the first dialog it opens, modal
// or not, before closing it with Cancel (or with act, when given).
bool DialogPicture(CMainFrame *frame, int id, const std::string &name,
                   std::function<void(QDialog *)> act = nullptr)
{
    bool taken = false;
    QTimer sweep;
    QObject::connect(&sweep, &QTimer::timeout, [&] {
        if (taken)
            return;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *d = qobject_cast<QDialog *>(w);
            if (!d || !d->isVisible())
                continue;
            taken = true;
            SavePicture(d, name);
            if (act)
                act(d);
            else
                d->reject();
            return;
        }
    });
    sweep.start(20);
    QAction *a = MenuAction(frame, id);
    frame->UpdateCommandUI();
    if (a && a->isEnabled())
        a->trigger();
    for (int i = 0; i < 25 && !taken; i++)
        Pump(20);
    sweep.stop();
    Pump(10);
    EXPECT_TRUE(taken) << "no dialog for the picture " << name;
    return taken;
}

} // namespace

class ManualPictures : public StartedAppFixture {};

// The pictures are taken in a run of this program of their own: every
// dialog of the program is installed there, which the other tests of this
// program do not expect.
TEST(ManualPicturesRun, InAProgramOfTheirOwn)
{
    if (qEnvironmentVariableIsSet("ZEL_MANUAL_PICTURES"))
        GTEST_SKIP() << "this is that run";
    if (!Exists(kMapScan))
        GTEST_SKIP() << "the shared sample files are missing: " << kMapScan;
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZEL_MANUAL_PICTURES"), QStringLiteral("1"));
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ManualPictures.*")});
    ASSERT_TRUE(run.waitForFinished(120000));
    const QString out = QString::fromLocal8Bit(run.readAll());
    EXPECT_EQ(run.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
}

TEST_F(ManualPictures, TheJobsOfAMapTechnician)
{
    if (!qEnvironmentVariableIsSet("ZEL_MANUAL_PICTURES"))
        GTEST_SKIP() << "run by ManualPicturesRun";
    if (!Exists(kMapScan))
        GTEST_SKIP() << "the shared sample files are missing: " << kMapScan;
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "this test needs a real X window";
    InstallDesktopDialogs();
    frame->resize(1280, 860);
    frame->show();
    Pump(50);
    SavePicture(frame, "start");
    DialogPicture(frame, ID_APP_ABOUT, "about");

    // A colour map sheet, opened from a plain folder (dialogs show its
    // path) and brought to grey.
    NeutralFolder maps;
    ui.fileNames.push_back(maps.Copy(kMapScan));
    MenuAction(frame, ID_FILE_OPEN)->trigger();
    Pump(50);
    ASSERT_NE(frame->ActiveChild(), nullptr);
    frame->ActiveChild()->showMaximized();
    Pump(50);
    CZelDoc *doc = frame->ActiveDocument();
    ASSERT_NE(doc, nullptr);
    SavePicture(frame, "map_opened");
    DialogPicture(frame, ID_IMAGE_CROP_REGION, "crop");
    ui.answers.push_back(Answer::Yes);
    MenuAction(frame, ID_IMAGE_RGB_TO_GREY)->trigger();
    Pump(50);
    EXPECT_TRUE(doc->Raster().Image().IsGrey());
    SavePicture(frame, "map_grey");
    DialogPicture(frame, ID_IMAGE_THRESHOLDS, "thresholds");

    // Vectorized with the dialog's Start.
    DialogPicture(frame, ID_VECTOR_AUTOVECTORIZE, "vectorize", [](QDialog *d) {
        if (auto *v = qobject_cast<CVectorDlg *>(d)) {
            v->CenterLine()->setChecked(true);
            v->StartButton()->click();
        } else {
            d->reject();
        }
    });
    Pump(100);
    EXPECT_GT(doc->Vectors().Lines().GetCount(), 0);
    SavePicture(frame, "map_lines");

    // The clean-up dialogs and the layers.
    for (const auto &[id, name] : std::vector<std::pair<int, std::string>>{
             {ID_VECTOR_SNAP, "snap_lines"},
             {ID_VECTOR_SNAP_ENDS, "snap_ends"},
             {ID_VECTOR_SMOOTH, "smooth"},
             {ID_VECTOR_DELETE_BY_LENGTH, "delete_by_length"},
             {ID_VECTOR_CREATE_POLYGONS, "polygons"},
             {ID_EDIT_LAYER_DEFINE, "layers"},
             {ID_EDIT_UTM_CONVERT, "utm"},
             {ID_EDIT_STATE_PLANE_CONVERT, "state_plane"},
             {ID_FILE_CREATE_DEM, "create_dem"},
             {ID_VECTOR_BATCH_VECTORIZE, "batch"},
             {ID_VECTOR_BATCH_SCRIPTS, "script"},
             {ID_EDIT_OCR_SIGNATURES, "ocr"},
         })
        DialogPicture(frame, id, name);

    // Control points at three corners of the sheet: their statistics and
    // the warp they allow.
    doc->Georef().EditControlPoints()->AddCopy(CControlPt(0, 0, -74.0120f, 40.7130f));
    doc->Georef().EditControlPoints()->AddCopy(CControlPt(1079, 0, -74.0020f, 40.7130f));
    doc->Georef().EditControlPoints()->AddCopy(CControlPt(0, 795, -74.0120f, 40.7070f));
    DialogPicture(frame, ID_EDIT_CTRLPT_STATISTICS, "ctrlpt_statistics");
    DialogPicture(frame, ID_IMAGE_WARP, "warp");

    // The line editor on: its tool bar and the lines' nodes.
    frame->UpdateCommandUI();
    MenuAction(frame, ID_EDIT_LINE_EDITOR)->trigger();
    Pump(50);
    SavePicture(frame, "line_editor");
    MenuAction(frame, ID_EDIT_LINE_EDITOR)->trigger();
    Pump(20);

    // Export: the DXF options.
    ui.fileNames.push_back(dir.File("map.dxf"));
    DialogPicture(frame, ID_FILE_EXPORT_VECTOR, "export_dxf");

    // An elevation model in the 3-D window.
    const std::string dem = std::string(ZEL_SHARED_DATA) + "/vtkdata/Data/SainteHelens.dem";
    if (Exists(dem)) {
        EXPECT_TRUE(app->Open3DViewer(dem.c_str()));
        Pump(300);
        SavePicture(frame, "3d");
    }
}
