// The export and save road of the application: the export option dialogs
// over their models, the Save dialog of the exports, and File > Export
// Vector, Save Project and Save Project As run through the main window with
// the real dialogs answered by the test.
#include <fstream>
#include <functional>
#include <iterator>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "AppFixture.h"
#include "formats/FormatRegistry.h"
#include "app/ZelDoc.h"
#include "app/ui/ChildFrame.h"
#include "app/ui/MainFrame.h"
#include "app/ui/QtUiServices.h"
#include "formats/ui/ExportDlgs.h"
#include "res/Resource.h"
#include "support/TestSupport.h"

namespace {

CExportFacts Facts(int controlPoints, bool world)
{
    CExportFacts f;
    f.controlPointCount = controlPoints;
    f.worldTransform = world;
    f.hasLines = true;
    return f;
}

} // namespace

// --- The dialogs over their models ---

TEST(ExportDialogs, ArcDialogShowsTheModelAndWritesItBackOnOkOnly)
{
    const CExportFacts facts = Facts(3, false);
    CArcExportOptions options(&facts);
    {
        CArcDlg dialog(options);
        EXPECT_TRUE(dialog.MethodButton(1)->isChecked()); // Bi-Linear with 3 control points
        EXPECT_FALSE(dialog.MethodButton(3)->isEnabled()); // no world file
        EXPECT_TRUE(dialog.MethodButton(4)->isEnabled());
        EXPECT_TRUE(dialog.SaveIdAsInteger()->isChecked());
        dialog.MethodButton(4)->setChecked(true);
        dialog.SaveIdAsInteger()->setChecked(false);
        dialog.reject();
    }
    EXPECT_EQ(options.method, 1);
    EXPECT_EQ(options.saveIdAsInteger, TRUE);
    CArcDlg dialog(options);
    dialog.MethodButton(2)->setChecked(true);
    dialog.SaveIdAsInteger()->setChecked(false);
    dialog.accept();
    EXPECT_EQ(options.method, 2);
    EXPECT_EQ(options.saveIdAsInteger, FALSE);

    // Without control points and world file nothing is selected, and OK
    // keeps it that way.
    CArcExportOptions plain(nullptr);
    CArcDlg none(plain);
    for (int m = 0; m <= 4; m++)
        EXPECT_FALSE(none.MethodButton(m)->isChecked()) << m;
    none.accept();
    EXPECT_EQ(plain.method, -1);
}

TEST(ExportDialogs, XyzDialogOffersOnlyWhatTheDocumentHas)
{
    const CExportFacts facts = Facts(0, true);
    CXyzExportOptions options(&facts);
    CXYZDlg dialog(options);
    EXPECT_TRUE(dialog.Lines()->isChecked());
    EXPECT_TRUE(dialog.Lines()->isEnabled());
    EXPECT_FALSE(dialog.Points()->isChecked());
    EXPECT_FALSE(dialog.Points()->isEnabled());
    EXPECT_TRUE(dialog.MethodButton(3)->isChecked()); // Use TFW
    EXPECT_FALSE(dialog.MethodButton(1)->isEnabled());
    EXPECT_EQ(dialog.MethodButton(4), nullptr); // no Vertical Flip here
    dialog.MethodButton(0)->setChecked(true);
    dialog.accept();
    EXPECT_EQ(options.method, 0);
    EXPECT_EQ(options.lines, TRUE);
}

TEST(ExportDialogs, DxfDialogCoordinateChoices)
{
    CRasterImage image;
    const CExportFacts facts = Facts(2, false);
    CDxfExportOptions options(&facts);
    {
        CDXFDlg dialog(options, image);
        EXPECT_TRUE(dialog.CoordinateButton(kDxfPaperSpace)->isChecked());
        EXPECT_TRUE(dialog.CoordinateButton(kDxfPixelSpace)->isEnabled());
        EXPECT_FALSE(dialog.CoordinateButton(kDxfBiLinear)->isEnabled());
        EXPECT_FALSE(dialog.CoordinateButton(kDxfTriangulation)->isEnabled());
        EXPECT_FALSE(dialog.CoordinateButton(kDxfUseTfw)->isEnabled());
        EXPECT_EQ(dialog.CoordinateButton(kDxfUseTfw)->text(), QStringLiteral("Use TFW "));
        EXPECT_TRUE(dialog.IdAsZ()->isChecked() && dialog.Lines()->isChecked() && dialog.Points()->isChecked() &&
                    dialog.Text()->isChecked());
        dialog.CoordinateButton(kDxfPixelSpace)->setChecked(true);
        dialog.IdAsZ()->setChecked(false);
        dialog.Text()->setChecked(false);
        dialog.accept();
    }
    EXPECT_EQ(options.coordinates, kDxfPixelSpace);
    EXPECT_EQ(options.idAsZ, FALSE);
    EXPECT_EQ(options.text, FALSE);
    EXPECT_EQ(options.lines, TRUE);

    // A remembered Use TFW shows its button chosen though it is disabled; a
    // remembered Vertical Flip shows no button and stays without one on OK.
    options.PresetFromStoredMethod(2);
    {
        CDXFDlg dialog(options, image);
        EXPECT_TRUE(dialog.CoordinateButton(kDxfUseTfw)->isChecked());
        EXPECT_FALSE(dialog.CoordinateButton(kDxfUseTfw)->isEnabled());
    }
    options.PresetFromStoredMethod(3);
    CDXFDlg dialog(options, image);
    for (int v = 0; v <= 4; v++)
        EXPECT_FALSE(dialog.CoordinateButton(v)->isChecked()) << v;
    dialog.accept();
    EXPECT_EQ(options.coordinates, -1); // written as Pixel Space
}

TEST(ExportDialogs, ResolutionButtonSetsTheImageUnitAndResolution)
{
    CRasterImage image;
    image.resolutionUnit = 2;
    image.xResolution = 300.0f;
    image.yResolution = 150.0f;
    CDxfExportOptions options(nullptr);
    CDXFDlg dialog(options, image);
    WhenModal<CResDlg>([](CResDlg *res) {
        EXPECT_EQ(res->Unit()->currentText(), QStringLiteral("Inch"));
        EXPECT_EQ(res->Unit()->count(), 3);
        EXPECT_EQ(res->PixelsPerUnit()->text(), QStringLiteral("300"));
        // Not a number: OK keeps the dialog open.
        res->PixelsPerUnit()->setText(QStringLiteral("many"));
        res->accept();
        EXPECT_TRUE(res->isVisible());
        res->Unit()->setEditText(QStringLiteral("centimeter"));
        res->PixelsPerUnit()->setText(QStringLiteral("40"));
        res->accept();
    });
    dialog.ResolutionButton()->click();
    EXPECT_EQ(image.resolutionUnit, 3); // "meter" is found in "centimeter"
    EXPECT_FLOAT_EQ(image.xResolution, 40.0f);
    EXPECT_FLOAT_EQ(image.yResolution, 40.0f);

    // Cancel changes nothing.
    WhenModal<CResDlg>([](CResDlg *res) {
        res->PixelsPerUnit()->setText(QStringLiteral("7"));
        res->reject();
    });
    dialog.ResolutionButton()->click();
    EXPECT_FLOAT_EQ(image.xResolution, 40.0f);
}

// --- The Save dialog of the exports ---

TEST(ExportDialogs, SaveDialogMatchesBothCasesAddsTheSuffixAndAsksBeforeReplacing)
{
    TempDir dir;
    const QStringList entries = ConvertFileFilter(FilterText(VectorExportFilters()));
    EXPECT_TRUE(entries.contains(QStringLiteral("DXF Files (*.dxf *.DXF)"))) << entries.join('|').toStdString();
    EXPECT_EQ(DefaultSuffixOf(entries.first()), QStringLiteral("gen"));

    QtUiServices services;
    const auto choose = [&](const QString &filter, const QString &name, QMessageBox::StandardButton replace) {
        WhenModal<QFileDialog>([=](QFileDialog *d) {
            EXPECT_TRUE(d->testOption(QFileDialog::DontConfirmOverwrite) == false);
            // As the person picks the entry from the list.
            auto *types = d->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            ASSERT_NE(types, nullptr);
            const int index = types->findText(filter);
            ASSERT_GE(index, 0) << filter.toStdString();
            types->setCurrentIndex(index);
            emit types->textActivated(types->itemText(index));
            auto *nameEdit = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(nameEdit, nullptr);
            nameEdit->setText(name);
            if (replace != QMessageBox::NoButton)
                WhenModal<QMessageBox>([replace](QMessageBox *box) { box->button(replace)->click(); });
            static_cast<QDialog *>(d)->accept();
            if (replace == QMessageBox::No)
                d->reject(); // the replacement was refused
        });
        return services.ChooseSaveFile("Export Vector", FilterText(VectorExportFilters()), dir.Path() + "/");
    };
    const QString dxf = QStringLiteral("DXF Files (*.dxf *.DXF)");
    EXPECT_EQ(choose(dxf, QStringLiteral("roads"), QMessageBox::NoButton), dir.File("roads.dxf"));
    // An upper-case name keeps its own extension.
    EXPECT_EQ(choose(dxf, QStringLiteral("ROADS.DXF"), QMessageBox::NoButton), dir.File("ROADS.DXF"));
    std::ofstream(dir.File("roads.dxf")) << "old";
    EXPECT_EQ(choose(dxf, QStringLiteral("roads"), QMessageBox::No), "");
    EXPECT_EQ(choose(dxf, QStringLiteral("roads"), QMessageBox::Yes), dir.File("roads.dxf"));
}

// --- The commands in the application ---

class ExportCommandTest : public StartedAppFixture {
protected:
    CCmdUI Update(int id)
    {
        CCmdUI ui(id);
        frame->UpdateCommand(ui);
        return ui;
    }

    // A copy of the project with lines, opened in a window.
    CZelDoc *OpenProject()
    {
        project = dir.File("roads.prj");
        std::ofstream(project, std::ios::binary) << ReadFileBytes(std::string(ZEL_TEST_DATA) + "/app/project_v9.prj");
        EXPECT_NE(app->OpenDocumentFile(project), nullptr);
        Pump();
        return frame->ActiveDocument();
    }

    std::string project;
};

TEST_F(ExportCommandTest, ExportVectorThroughTheDialogWritesWhatTheExportWrites)
{
    CZelDoc *doc = OpenProject();
    ASSERT_NE(doc, nullptr);
    ASSERT_FALSE(doc->Vectors().Lines().IsEmpty());
    EXPECT_TRUE(Update(ID_FILE_EXPORT_VECTOR).IsEnabled());
    EXPECT_EQ(Update(ID_FILE_EXPORT_POINT_LAYER).IsEnabled(), !doc->Vectors().Points().IsEmpty());

    const std::string out = dir.File("roads.dxf");
    ui.fileNames.push_back(out);
    WhenModal<CDXFDlg>([](CDXFDlg *d) {
        d->CoordinateButton(kDxfPixelSpace)->setChecked(true);
        d->IdAsZ()->setChecked(false);
        d->accept();
    });
    EXPECT_TRUE(frame->ExecuteCommand(ID_FILE_EXPORT_VECTOR));
    EXPECT_TRUE(ui.Messages().empty()) << ui.Messages().front();

    // The same options, straight through the document.
    CZelDoc same;
    ASSERT_TRUE(same.OnOpenDocument(project.c_str()));
    const CExportFacts facts = GetExportFacts(same);
    CDxfExportOptions options(&facts);
    options.coordinates = kDxfPixelSpace;
    options.idAsZ = FALSE;
    const std::string expected = dir.File("expected.dxf");
    ASSERT_TRUE(same.ExportVector(expected.c_str(), kExportDxf, CVectorExport::Given(options)));
    const std::string written = ReadFileBytes(out);
    EXPECT_FALSE(written.empty());
    EXPECT_EQ(written, ReadFileBytes(expected));

    // Cancel in the options dialog writes nothing and says nothing.
    const std::string cancelled = dir.File("cancelled.gen");
    ui.fileNames.push_back(cancelled);
    WhenModal<CArcDlg>([](CArcDlg *d) { d->reject(); });
    frame->ExecuteCommand(ID_FILE_EXPORT_VECTOR);
    EXPECT_FALSE(std::ifstream(cancelled).good());
    EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(ExportCommandTest, SaveProjectAsAndSaveProjectWriteAProjectThatReopensEqual)
{
    CZelDoc *doc = OpenProject();
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(Update(ID_FILE_SAVE_PROJECT).IsEnabled());
    EXPECT_TRUE(Update(ID_FILE_SAVE_PROJECT_AS).IsEnabled());
    // Ctrl+S is the key of Save Project.
    bool keyed = false;
    for (QAction *a : frame->ActionsOf(ID_FILE_SAVE_PROJECT))
        keyed = keyed || a->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_TRUE(keyed);

    ui.fileNames.push_back(dir.File("copy.prj"));
    const std::string saved = dir.File("copy.PRJ"); // a project is ".PRJ" whatever the name chosen
    EXPECT_TRUE(frame->ExecuteCommand(ID_FILE_SAVE_PROJECT_AS));
    EXPECT_EQ(doc->Settings().projectPath, saved);
    const std::string first = ReadFileBytes(saved);
    ASSERT_FALSE(first.empty());

    // Reopened and saved again under its own name, it gives the same bytes.
    CZelDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(saved.c_str()));
    EXPECT_EQ(reopened.Vectors().Lines().GetCount(), doc->Vectors().Lines().GetCount());
    ASSERT_TRUE(reopened.Project().SaveProject(saved.c_str()));
    EXPECT_EQ(ReadFileBytes(saved), first);

    // Save Project writes to the project's own file without asking, keeping
    // the previous one as the backup.
    CChain *c = doc->Vectors().EditLines()->NewChain();
    c->AddPoint(1, 1);
    c->AddPoint(9, 9);
    c->RecalcRect();
    ui.events.clear();
    EXPECT_TRUE(frame->ExecuteCommand(ID_FILE_SAVE_PROJECT));
    for (const auto &e : ui.events)
        EXPECT_NE(e.kind, "save") << "Save Project asked for a name";
    EXPECT_TRUE(ui.Saw("Project file saved successfully!"));
    EXPECT_NE(ReadFileBytes(saved), first);
    EXPECT_EQ(ReadFileBytes(dir.File("copy.pbk")), first);
    // Nothing changed since: closing asks nothing.
    ui.events.clear();
    frame->ActiveChild()->close();
    Pump();
    EXPECT_TRUE(frame->ImageFrames().empty());
    EXPECT_FALSE(ui.Saw("Save modified data?"));
}
