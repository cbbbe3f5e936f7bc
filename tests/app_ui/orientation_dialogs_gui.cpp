// Vector > Adjust Orientation and View > Resize Workspace from the main
// window's menus, their dialogs used as a person would. A picture of the
// orientation dialog is kept in the build folder.
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "AppFixture.h"
#include "app/ZelDoc.h"
#include "app/ui/VectRectDlg.h"
#include "res/Resource.h"
#include "vector/ui/FlipDlg.h"
#include "view/window/OrientationCommands.h"
#include "view/ui/OrientationDlgs.h"

namespace {

// Runs the menu commands with the real orientation dialogs, and hands back the earlier ones when a
// test ends.
class OrientationDialogsTest : public StartedAppFixture {
protected:
    void SetUp() override
    {
        StartedAppFixture::SetUp();
        // The replaced pointer is kept, since TearDown must restore it before the base fixture
        // closes the application.
        previous = Prompts<COrientationDialogs>::Set(nullptr);
        InstallOrientationDialogs();
    }
    void TearDown() override
    {
        Prompts<COrientationDialogs>::Set(previous);
        StartedAppFixture::TearDown();
    }
    COrientationDialogs *previous = nullptr;
};

} // namespace

TEST_F(OrientationDialogsTest, FromTheMenus)
{
    app->NewDocument();
    Pump();
    CZelDoc *doc = frame->ActiveDocument();
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(MenuItem(ID_VECTOR_ORIENTATION), nullptr);
    // An empty document has nothing to turn, while its workspace can be resized without any data.
    EXPECT_FALSE(MenuItem(ID_VECTOR_ORIENTATION)->isEnabled());
    ASSERT_NE(MenuItem(ID_VIEW_RESIZE_WORKSPACE), nullptr);
    EXPECT_TRUE(MenuItem(ID_VIEW_RESIZE_WORKSPACE)->isEnabled());

    CChain *line = doc->Vectors().EditLines()->NewChain();
    line->AddPoint(CPointf(10, 20));
    line->AddPoint(CPointf(30, 20));
    line->RecalcRect();
    ASSERT_TRUE(MenuItem(ID_VECTOR_ORIENTATION)->isEnabled());

    bool seen = false;
    WhenModal<CFlipDlg>(
        [](CFlipDlg *d) {
            // The document holds only a line, so only that box starts ticked.
            EXPECT_TRUE(d->LinesBox()->isChecked());
            EXPECT_FALSE(d->PointsBox()->isChecked() || d->NotesBox()->isChecked());
            d->RotateButton()->click();
            d->grab().save(QString::fromStdString(std::string(ZEL_TEST_OUTPUT) + "/orientation_dialog.png"));
            d->accept();
        },
        &seen);
    MenuItem(ID_VECTOR_ORIENTATION)->trigger();
    Pump(20);
    EXPECT_TRUE(seen);
    // The line ran level from (10, 20) to (30, 20) about the middle (20, 20). After a quarter turn
    // its ends are (20, 10) and (20, 30), in the same order.
    EXPECT_EQ(doc->Vectors().Lines().GetHead()->Points()[0], CPointf(20, 10));
    EXPECT_EQ(doc->Vectors().Lines().GetHead()->Points()[1], CPointf(20, 30));

    // Still true from the first dialog, so without the reset a second dialog that did not open
    // would go unnoticed.
    seen = false;
    WhenModal<CVectRectDlg>(
        [](CVectRectDlg *d) {
            // The texts are in field order: left, top, right, bottom. There must be kFieldCount of
            // them, as the loop indexes the array up to that count. The negative values show that
            // a workspace may begin before zero.
            const char *texts[] = {"-100", "-50", "300", "400"};
            for (int i = 0; i < CVectRectDlgModel::kFieldCount; i++)
                d->Edit(i)->setText(QString::fromLatin1(texts[i]));
            d->accept();
        },
        &seen);
    MenuItem(ID_VIEW_RESIZE_WORKSPACE)->trigger();
    Pump(20);
    EXPECT_TRUE(seen);
    EXPECT_EQ(doc->Workspace().left, -100);
    EXPECT_EQ(doc->Workspace().top, -50);
    EXPECT_EQ(doc->Workspace().right, 300);
    EXPECT_EQ(doc->Workspace().bottom, 400);
}
