// Vector > Batch Scripts in the running application: enabled only over an
// image, the editor opened from the menu, a script built from the function
// list and run on the image, and OK with the save question declined. A
// picture of the editor is kept in the build folder.
#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

#include "AppFixture.h"
#include "app/ZelDoc.h"
#include "app/ui/ScriptDlg.h"
#include "raster/ImageFile.h"
#include "res/Resource.h"
#include "support/TestImages.h"
#include "view/window/ScriptCommands.h"

namespace {

// Opens the script editor from its menu item, builds a two-line script in it, runs that on a small
// image and checks the resulting pixels. Triggering the item blocks while the dialog is up, so the
// steps inside it are handed to WhenModal beforehand. The installed script dialogs are shared by
// the whole process, so the fixture saves the previous ones and puts them back.
class ScriptDlgTest : public StartedAppFixture {
protected:
    void SetUp() override
    {
        StartedAppFixture::SetUp();
        // Set returns the pointer it replaces; clearing it here captures the old one before
        // InstallScriptDialogs puts in its own.
        previous = Prompts<CScriptDialogs>::Set(nullptr);
        InstallScriptDialogs();
    }
    void TearDown() override
    {
        Prompts<CScriptDialogs>::Set(previous);
        StartedAppFixture::TearDown();
    }

    QPushButton *Button(QWidget *w, const char *text)
    {
        // The whole text must match, down to the trailing space in "Insert ".
        for (QPushButton *b : w->findChildren<QPushButton *>())
            if (b->text() == QString::fromLatin1(text))
                return b;
        return nullptr;
    }

    CScriptDialogs *previous = nullptr;
};

} // namespace

TEST_F(ScriptDlgTest, EditAndRunFromTheMenu)
{
    app->NewDocument();
    Pump();
    CZelDoc *doc = frame->ActiveDocument();
    ASSERT_NE(doc, nullptr);
    QAction *item = MenuItem(ID_VECTOR_BATCH_SCRIPTS);
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isEnabled()); // no image yet

    auto img = MakeImage(64, 48, 8, 1, RI_KIND_BLACK_IS_ZERO, 200);
    MoveImageRecord(img.get(), &*doc->Raster().EditImage());
    // The image was put straight into the document, so the workspace has to be brought in line by
    // hand.
    doc->UpdateWorkspaceRect();
    item = MenuItem(ID_VECTOR_BATCH_SCRIPTS);
    ASSERT_TRUE(item->isEnabled());

    bool seen = false;
    WhenModal<CScriptDlg>(
        [this](CScriptDlg *dlg) {
            EXPECT_EQ(dlg->windowTitle().toStdString(), "Zel Script Edit Dialog");
            EXPECT_EQ(dlg->FunctionList()->count(), 47);
            EXPECT_TRUE(dlg->RunButton()->isEnabled());
            dlg->FunctionList()->setCurrentRow(10); // ImageNegate
            EXPECT_EQ(dlg->CommandEdit()->text().toStdString(), "ImageNegate");
            Button(dlg, "Add")->click();
            dlg->FunctionList()->setCurrentRow(15); // ImageCrop
            EXPECT_EQ(dlg->SyntaxText()->text().toStdString(), "ImageCrop left top right bottom");
            dlg->CommandEdit()->setText("ImageCrop 0 0 32 24");
            // Insert places the new line before the selected one, so the crop ends up ahead of the
            // negate.
            dlg->ScriptList()->setCurrentRow(0);
            Button(dlg, "Insert ")->click();
            ASSERT_EQ(dlg->ScriptList()->count(), 2);
            EXPECT_EQ(dlg->ScriptList()->item(0)->text().toStdString(), "ImageCrop 0 0 32 24");
            dlg->grab().save(QString::fromStdString(std::string(ZEL_TEST_OUTPUT) + "/script_dialog.png"));
            dlg->RunButton()->click();
            // Queued before OK is clicked, because the save question comes up during the click.
            ui.answers.push_back(Answer::No);
            dlg->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        },
        &seen);
    item->trigger();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(ui.Saw("Script modified, save to a file?"));
    EXPECT_EQ(doc->Raster().Image().width, 32);
    // The image was filled with 200, and 255 - 200 = 55. A second run would have turned it back to
    // 200.
    EXPECT_EQ(doc->Raster().Image().GetPlanePixel8(0, 0, 0), 55); // negated
}
