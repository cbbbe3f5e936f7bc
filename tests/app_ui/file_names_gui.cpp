// Files are what their names say: the Save dialog keeps a typed extension
// whatever type is selected, the recent-file list outlives a killed
// session, and an export with nothing to write says so.
#include <fstream>

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QSettings>

#include "AppFixture.h"
#include "app/ZelDoc.h"
#include "app/VectorExportCommands.h"
#include "app/ui/AppSettings.h"
#include "app/ui/ChildFrame.h"
#include "app/ui/MainFrame.h"
#include "app/ui/QtUiServices.h"
#include "formats/FormatRegistry.h"
#include "platform/FilePath.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

TEST(SaveDialogNames, TypedExtensionWinsOverTheSelectedType)
{
    TempDir dir;
    // A file of the selected type's name is there: the dialog's completion
    // selects it as soon as "g" is typed.
    std::ofstream(dir.File("g.gen")) << "old";
    QtUiServices services;
    for (const char *typed : {"g.mif", "g.MIF"}) {
        bool asked = false;
        WhenModal<QFileDialog>([&](QFileDialog *d) {
            auto *nameEdit = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(nameEdit, nullptr);
            nameEdit->clear();
            for (const QChar ch : QString::fromLatin1(typed)) {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
                QCoreApplication::sendEvent(nameEdit, &press);
            }
            WhenModal<QMessageBox>(
                [&](QMessageBox *box) {
                    asked = true;
                    box->reject();
                },
                &asked, 20);
            static_cast<QDialog *>(d)->accept();
            if (d->isVisible())
                d->reject();
        });
        const std::string chosen =
            services.ChooseSaveFile("Export Vector", FilterText(VectorExportFilters()), dir.Path() + "/g");
        // Keys sent without the keyboard focus let the dialog write the
        // selected name into the field as well; what matters is that the
        // typed extension is the one chosen and g.gen is left alone.
        EXPECT_FALSE(asked) << typed;
        EXPECT_EQ(CFilePath(chosen).Extension(), std::string(typed).substr(1)) << typed;
    }
    EXPECT_EQ(ReadFileBytes(dir.File("g.gen")), "old");
}

// Save Project As in the chooser itself, the proposed name accepted: the
// project is "<sheet>.PRJ", whatever extension the chooser would add.
TEST(SaveDialogNames, AProjectSavedUnderTheProposedNameIsPRJ)
{
    TempDir dir;
    const std::string sheet = WriteGreyTiff(dir, "sheet.tif", 20, 10);
    QtUiServices services;
    ScopedUi scope(services);
    CZelDoc doc;
    doc.SetQuiet(true);
    ASSERT_TRUE(doc.OnOpenDocument(sheet.c_str()));
    bool seen = false;
    WhenModal<QFileDialog>(
        [](QFileDialog *d) {
            EXPECT_EQ(d->defaultSuffix(), QStringLiteral("PRJ"));
            static_cast<QDialog *>(d)->accept();
        },
        &seen);
    EXPECT_TRUE(doc.Project().SaveProjectAsCommand());
    EXPECT_TRUE(seen);
    EXPECT_EQ(doc.Settings().projectPath, dir.File("sheet.PRJ"));
    EXPECT_TRUE(FileExists(dir.File("sheet.PRJ")));
    EXPECT_FALSE(FileExists(dir.File("sheet.prj")));
}

// The open chooser's names under a type, once the folder is listed.
QStringList ListedNames(QFileDialog *d)
{
    auto *list = d->findChild<QListView *>(QStringLiteral("listView"));
    QStringList names;
    if (!list)
        return names;
    for (int tries = 0; tries < 100 && list->model()->rowCount(list->rootIndex()) == 0; tries++)
        Pump(20);
    Pump(50);
    for (int r = 0; r < list->model()->rowCount(list->rootIndex()); r++)
        names << list->model()->index(r, 0, list->rootIndex()).data().toString();
    names.sort();
    return names;
}

// A shapefile's ".prj" is not offered where projects are, told by its
// content: a project under either case is; under All Files every file is.
TEST(OpenDialogNames, ACoordinateSystemIsNotOfferedAsAProject)
{
    TempDir dir;
    std::ofstream(dir.File("roads.prj")) << "PROJCS[\"NAD_1983_UTM_Zone_17N\",GEOGCS[\"GCS_North_American_1983\"]]";
    std::ofstream(dir.File("roads.shp")) << "shape";
    {
        CZelDoc doc;
        ASSERT_TRUE(doc.Project().SaveProject(dir.File("sheet.PRJ").c_str()));
        ASSERT_TRUE(doc.Project().SaveProject(dir.File("old.prj").c_str()));
    }
    QtUiServices services;
    QStringList asProjects, asFiles;
    WhenModal<QFileDialog>([&](QFileDialog *d) {
        asProjects = ListedNames(d);
        d->selectNameFilter(d->nameFilters().last());
        emit d->filterSelected(d->nameFilters().last());
        asFiles = ListedNames(d);
        d->reject();
    });
    services.ChooseOpenFile("Open", "Zel Files|*.prj;*.tif|All Files (*.*)|*.*||", dir.Path());
    EXPECT_EQ(asProjects, (QStringList{"old.prj", "sheet.PRJ"}));
    EXPECT_TRUE(asFiles.contains(QStringLiteral("roads.prj"))) << asFiles.join(' ').toStdString();
    EXPECT_TRUE(asFiles.contains(QStringLiteral("roads.shp")));
}

// --- An export with nothing to write ---

class EmptyExportTest : public StartedAppFixture {};

TEST_F(EmptyExportTest, PointFileWithoutPointsSaysSoAndWritesNothing)
{
    CImageFrame *window = app->NewDocument();
    ASSERT_NE(window, nullptr);
    CZelDoc *doc = window->ZelDoc();
    ASSERT_TRUE(doc->Vectors().Points().IsEmpty());
    const std::string path = dir.File("none.pnt");
    ui.fileNames.push_back(path);
    EXPECT_EQ(RunExportVectorCommand(*doc), TRUE);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0], "No points digitized. Cannot save.");
    EXPECT_FALSE(std::ifstream(path).good());
    EXPECT_TRUE(doc->Settings().pointPath.empty());
}
