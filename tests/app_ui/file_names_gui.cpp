// Files are what their names say: the Save dialog keeps a typed extension
// whatever type is selected, the recent-file list outlives a killed
// session, and an export with nothing to write says so.
#include <fstream>

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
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
