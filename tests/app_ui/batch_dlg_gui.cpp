// Vector > Batch Vectorize... in the running application: reachable from
// the menus with and without a document and from the tool bar; the dialog
// with its defaults; Edit Script through the script editor without Run on
// Image; a run from Start with the closing message. A picture of the
// dialog is kept in the build folder.
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>

#include <fstream>

#include "AppFixture.h"
#include "app/ui/BatchDlg.h"
#include "app/ui/HorzListBox.h"
#include "app/ui/ScriptDlg.h"
#include "raster/ImageFile.h"
#include "res/Resource.h"
#include "support/TestImages.h"

namespace {

// Adds what the dialog tests need on top of the started application: finding buttons by label and
// writing small scans into the temporary folder.
class BatchDlgTest : public StartedAppFixture {
protected:
    // Compares the complete label, including any & for a shortcut key, so relabelling a button in
    // a dialog means changing the text here as well.
    QPushButton *Button(QWidget *w, const char *text)
    {
        for (QPushButton *b : w->findChildren<QPushButton *>())
            if (b->text() == QString::fromLatin1(text))
                return b;
        ADD_FAILURE() << "no button " << text;
        return nullptr;
    }

    // Draws a black cross on white, 96 by 96: columns 21 to 23 and rows 41 and 42, the same in
    // each plane. The save is checked with EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    std::string WriteScan(const std::string &name, int planes, int kind)
    {
        auto img = MakeImage(96, 96, 8, planes, kind, 255);
        for (int p = 0; p < planes; p++)
            Fill8(*img, [](int x, int y) { return (x > 20 && x < 24) || (y > 40 && y < 43) ? 0 : 255; }, p);
        const std::string path = dir.File(name);
        EXPECT_EQ(SaveImageFile(path.c_str(), *img), 1);
        return path;
    }
};

// An action knows the widgets it was added to; one tool bar among them is enough.
bool InToolBar(CMainFrame *frame, int id)
{
    for (QAction *a : frame->ActionsOf(id))
        for (QObject *o : a->associatedObjects())
            if (qobject_cast<QToolBar *>(o))
                return true;
    return false;
}

} // namespace

TEST_F(BatchDlgTest, ReachableWithAndWithoutDocument)
{
    QAction *item = MenuItem(ID_VECTOR_BATCH_VECTORIZE);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_TRUE(InToolBar(frame, ID_VECTOR_BATCH_VECTORIZE));

    app->NewDocument();
    Pump();
    ASSERT_NE(frame->ActiveDocument(), nullptr);
    // Fetched anew because MenuItem runs the menu's update first, and the enabled state must now
    // be the one with a document open.
    item = MenuItem(ID_VECTOR_BATCH_VECTORIZE);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());

    // The defaults come back at every opening.
    for (int round = 0; round < 2; round++) {
        bool seen = false;
        // Armed before the trigger, which returns only after the dialog has closed; that is also
        // why seen can be a local variable and be checked straight afterwards.
        WhenModal<CBatchDlg>(
            [this, round](CBatchDlg *dlg) {
                EXPECT_EQ(dlg->windowTitle().toStdString(), "Batch Vectorization");
                EXPECT_EQ(dlg->ListLabel()->text().toStdString(), "Images to be vectorized");
                EXPECT_EQ(dlg->ImageList()->count(), 0);
                EXPECT_EQ(dlg->MethodGroup()->checkedId(), 0);
                EXPECT_EQ(dlg->OutputGroup()->checkedId(), 0);
                EXPECT_FALSE(dlg->RegionsBox()->isChecked());
                EXPECT_EQ(dlg->LogEdit()->text().toStdString(), "batch.log");
                EXPECT_EQ(dlg->SourceBox()->currentText().toStdString(), "Maps");
                EXPECT_EQ(dlg->SourceBox()->count(), 2);
                // Changed in the first round so that the second would notice if the choice were
                // remembered instead of going back to 0.
                dlg->OutputGroup()->button(3)->setChecked(true);
                // The list is empty, so there is nothing to delete; the message goes to the
                // recorder and does not hold up the test.
                Button(dlg, "Delete")->click();
                EXPECT_EQ(ui.Messages().back(), "Please select a file from the list to remove.");
                if (round == 0)
                    dlg->grab().save(QString::fromStdString(std::string(ZEL_TEST_OUTPUT) + "/batch_dialog.png"));
                // Without this the dialog stays open and the trigger below never returns.
                dlg->CancelButton()->click();
            },
            &seen);
        item->trigger();
        EXPECT_TRUE(seen);
    }
}

TEST_F(BatchDlgTest, EditScriptThenStart)
{
    const std::string grey = WriteScan("grey.png", 1, RI_KIND_BLACK_IS_ZERO);
    const std::string rgb = WriteScan("colour.png", 3, RI_KIND_RGB);
    const std::string log = dir.File("run.log");
    bool seen = false, editorSeen = false;
    WhenModal<CBatchDlg>(
        [&](CBatchDlg *dlg) {
            // The chooser opens inside the click, so its file name has to be waiting already.
            ui.fileNames.push_back(rgb);
            Button(dlg, "Add")->click();
            ui.fileNames.push_back(grey);
            Button(dlg, "Add")->click();
            ASSERT_EQ(dlg->ImageList()->count(), 2);
            EXPECT_EQ(dlg->ImageList()->item(0)->text().toStdString(), rgb); // sorted
            // colour.png sorts before grey.png, so row 0 is the colour scan. Removing it leaves
            // the grey one alone, hence one processed image at the end.
            dlg->ImageList()->setCurrentRow(0);
            Button(dlg, "Delete")->click();
            ASSERT_EQ(dlg->ImageList()->count(), 1);

            // The editor over the batch script: no image to run on.
            WhenModal<CScriptDlg>(
                [&](CScriptDlg *editor) {
                    EXPECT_FALSE(editor->RunButton()->isEnabled());
                    // The script gets a comment line and one command; the log is later checked to
                    // hold the command only.
                    editor->CommandEdit()->setText("; batch note");
                    Button(editor, "Add")->click();
                    editor->CommandEdit()->setText("Vectorize");
                    Button(editor, "Add")->click();
                    // The OK click asks about saving, so the answer is queued first. No skips the
                    // file but keeps the script for the batch, as the log shows.
                    ui.answers.push_back(Answer::No); // not saved to a file
                    editor->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
                },
                &editorSeen);
            // The editor opens inside this click. The batch dialog is the active modal window
            // until then, but it is not a CScriptDlg, so the polling passes over it.
            Button(dlg, "Edit Script")->click();
            EXPECT_TRUE(editorSeen);

            // Replaces the default batch.log, so that the log lands in the temporary folder.
            dlg->LogEdit()->setText(QString::fromStdString(log));
            // The whole run takes place inside this click, so the result and the label can be
            // checked on the next lines.
            dlg->StartButton()->click();
            EXPECT_EQ(dlg->result(), QDialog::Accepted);
            EXPECT_EQ(dlg->ListLabel()->text().toStdString(), "Currently processing...");
        },
        &seen);
    frame->ExecuteCommand(ID_VECTOR_BATCH_VECTORIZE);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(ui.Saw("Successfully processed 1 images. Check " + log + " for more information."));
    // Opened as binary so that the \r\n searched for below arrives unchanged.
    std::ifstream in(log, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("; batch note"), std::string::npos) << "a comment is no command: " << text;
    EXPECT_NE(text.find("Vectorize on " + grey + " completed successfully.\r\n"), std::string::npos) << text;
    // The vector file lies beside its scan, under the same name with the extension replaced:
    // grey.png gives grey.GEN.
    EXPECT_TRUE(std::ifstream(dir.File("grey.GEN")).good());
}
