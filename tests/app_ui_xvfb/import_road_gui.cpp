// Vector data back over its scan in a real window, as a person does it:
// the batch run writes a GEN file of a scan; the scan is opened through
// File > Open; File > Import Vector... reads the GEN file, and File >
// Import Geo-Coded Vector... reads it again through its dialog. The lines
// drawn must be the batch run's. The window's picture is kept in the
// build folder for review.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <QAction>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QRadioButton>

#include "app_ui/AppFixture.h"
#include "app/ZelDoc.h"
#include "app/ui/ChildFrame.h"
#include "formats/ui/VectImportGeoDlg.h"
#include "res/Resource.h"
#include "support/Commands.h"
#include "support/QtImages.h"

namespace {

const std::string kScan = std::string(ZEL_SHARED_DATA) + "/libtiff/test/images/testfax4.tiff";

QAction *FileMenuAction(CMainFrame *frame, int id)
{
    for (QAction *a : frame->ActionsOf(id))
        for (QObject *o : a->associatedObjects())
            if (qobject_cast<QMenu *>(o))
                return a;
    return nullptr;
}

// Records of a GEN file: each ends with "END", one more "END" closes it.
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

} // namespace

class ImportRoadTest : public StartedAppFixture {};

TEST_F(ImportRoadTest, BatchLinesImportOverTheirScan)
{
    if (!std::ifstream(kScan).good())
        GTEST_SKIP() << "the shared sample files are missing: " << kScan;
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "this test needs a real X window";
    InstallVectImportGeoDialog();

    const std::string gen = dir.File("batch.gen");
    int status = -1;
    testcmd::RunCapture(std::string("'") + ZEL_PROGRAM + "' -i '" + kScan + "' -o '" + gen + "' -c 2>&1", &status);
    ASSERT_EQ(status, 0);
    const long batchLines = GenLineCount(gen);
    ASSERT_GT(batchLines, 0);

    frame->show();
    Pump(50);
    ui.fileNames.push_back(kScan);
    FileMenuAction(frame, ID_FILE_OPEN)->trigger();
    Pump(50);
    CZelDoc *doc = frame->ActiveDocument();
    ASSERT_NE(doc, nullptr);
    CChildFrame *child = frame->ActiveChild();
    ASSERT_NE(child, nullptr);
    child->showMaximized();
    Pump(50);

    // File > Import Vector...: enabled, and the chosen GEN file is read.
    QAction *import = FileMenuAction(frame, ID_FILE_IMPORT_VECTOR);
    ASSERT_NE(import, nullptr);
    EXPECT_TRUE(import->isEnabled());
    ui.fileNames.push_back(gen);
    import->trigger();
    Pump(100);
    EXPECT_TRUE(ui.Messages().empty()) << ui.Messages().front();
    // Lines of fewer than 2 points are not kept.
    EXPECT_LE(doc->m_lines.GetCount(), batchLines);
    EXPECT_GT(doc->m_lines.GetCount(), batchLines * 9 / 10);
    std::printf("batch lines: %ld, imported: %d\n", batchLines, doc->m_lines.GetCount());

    QWidget *view = frame->ActiveView();
    ASSERT_NE(view, nullptr);
    const COLORREF c = doc->GetCurrentLayerColor();
    EXPECT_GT(CountColour(view->grab().toImage(), qRgb(GetRValue(c), GetGValue(c), GetBValue(c))), 500)
        << "the view shows no imported lines";
    frame->grab().save(QString::fromStdString(std::string(ZEL_TEST_OUTPUT) + "/e2e_import.png"));

    // File > Import Geo-Coded Vector...: three control points on the
    // identity, so the dialog comes up; Bi-Linear, the GEN file typed in.
    const int before = doc->m_lines.GetCount();
    doc->m_controlPts.AddCopy(CControlPt(0, 0, 0, 0));
    doc->m_controlPts.AddCopy(CControlPt(1000, 0, 1000, 0));
    doc->m_controlPts.AddCopy(CControlPt(0, 1000, 0, 1000));
    QAction *geo = FileMenuAction(frame, ID_FILE_IMPORT_GEO_VECTOR);
    ASSERT_NE(geo, nullptr);
    EXPECT_TRUE(geo->isEnabled());
    bool seen = false;
    WhenModal<CVectImportGeoDlg>(
        [&](CVectImportGeoDlg *d) {
            d->ControlPointEdit()->setText(QStringLiteral("identity.cpt"));
            d->VectorEdit()->setText(QString::fromStdString(gen));
            d->TransformButton(0)->setChecked(true);
            d->grab().save(QString::fromStdString(std::string(ZEL_TEST_OUTPUT) + "/e2e_import_geo_dialog.png"));
            d->accept();
        },
        &seen);
    ui.answers.push_back(Answer::No); // keep the lines imported before
    geo->trigger();
    Pump(100);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(ui.Messages().empty()) << ui.Messages().front();
    EXPECT_EQ(doc->m_lines.GetCount(), 2 * before);
}
