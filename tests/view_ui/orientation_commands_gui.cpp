// Vector > Adjust Orientation and View > Resize Workspace through the view's
// commands, with their Qt dialogs driven as a person would.
#include <gtest/gtest.h>

#include <functional>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "ViewFixture.h"
#include "app/ui/VectRectDlg.h"
#include "platform/UiServices.h"
#include "res/Resource.h"
#include "support/TestLines.h"
#include "vector/ui/FlipDlg.h"
#include "view/window/OrientationCommands.h"

namespace {

// Shows the real widgets and lets each test act on them.
class ScriptedOrientationDialogs : public COrientationDialogs {
public:
    std::function<void(CFlipDlg &)> onFlip;
    std::function<void(CVectRectDlg &)> onRect;
    int flipRuns = 0, rectRuns = 0;

    void RunFlipDlg(CZelView &view, CFlipDlgModel &model) override
    {
        flipRuns++;
        CFlipDlg dialog(model, &view);
        dialog.show();
        if (onFlip)
            onFlip(dialog);
        dialog.accept();
    }
    bool RunVectRectDlg(CZelView &view, CVectRectDlgModel &model) override
    {
        rectRuns++;
        CVectRectDlg dialog(model, &view);
        dialog.show();
        if (onRect)
            onRect(dialog);
        return dialog.result() == QDialog::Accepted;
    }
};

std::vector<CPointf> FirstLinePoints(const CZelDoc &doc)
{
    return doc.Vectors().Lines().GetHead()->Points();
}

TEST(OrientationCommands, UpdateRules)
{
    CZelDoc doc;
    doc.SetWorkspace(RECT{0, 0, 199, 99});
    auto view = ShowView(doc, 300, 200);
    EXPECT_FALSE(Enabled(*view, ID_VECTOR_ORIENTATION));
    EXPECT_TRUE(Enabled(*view, ID_VIEW_RESIZE_WORKSPACE));
    // Any one of lines, points or notes enables Adjust Orientation.
    doc.Vectors().EditNotes(DocEditCount::NotCounted)->AddNote(RECT{1, 1, 10, 10}, "N");
    EXPECT_TRUE(Enabled(*view, ID_VECTOR_ORIENTATION));
    doc.Vectors().EditNotes(DocEditCount::NotCounted)->DeleteAll();
    doc.Vectors().EditPoints(DocEditCount::NotCounted)->AddPoint(5, 5, 1, 3, 0);
    EXPECT_TRUE(Enabled(*view, ID_VECTOR_ORIENTATION));

    // The workspace of an image document is the image.
    CZelDoc imageDoc;
    GiveBlankImage(imageDoc, 40, 30, 8, 1, RI_KIND_BLACK_IS_ZERO);
    auto imageView = ShowView(imageDoc, 300, 200);
    EXPECT_FALSE(Enabled(*imageView, ID_VIEW_RESIZE_WORKSPACE));
}

TEST(OrientationCommands, AdjustOrientationActsAtOnceOnTheTickedKinds)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    doc.SetWorkspace(RECT{0, 0, 199, 99});
    AddTestLine(*doc.Vectors().EditLines(DocEditCount::NotCounted), {{10, 20}, {30, 20}});
    doc.Vectors().EditLines(DocEditCount::NotCounted, OnLayers::Hidden)->NewChain()->AddPoint(CPointf(1, 2));
    auto view = ShowView(doc, 300, 200);
    ScriptedOrientationDialogs dialogs;
    ScopedPrompts<COrientationDialogs> installed(dialogs);

    const auto before = FirstLinePoints(doc);
    const unsigned long long changes = doc.GetChangeMark().all;
    dialogs.onFlip = [&](CFlipDlg &d) {
        // Only the kind the document holds starts ticked.
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Adjust Vector Data Orientation"));
        EXPECT_TRUE(d.LinesBox()->isChecked());
        EXPECT_FALSE(d.PointsBox()->isChecked());
        EXPECT_FALSE(d.NotesBox()->isChecked());
        d.FlipVerticalButton()->click();
        EXPECT_EQ(FirstLinePoints(doc)[0], CPointf(10, 79));
        d.FlipVerticalButton()->click();
        EXPECT_EQ(FirstLinePoints(doc), before);
        d.RotateButton()->click();
        // Unticking Lines leaves them alone.
        d.LinesBox()->setChecked(false);
        d.FlipHorizontalButton()->click();
    };
    ASSERT_TRUE(view->OnCommand(ID_VECTOR_ORIENTATION));
    EXPECT_EQ(dialogs.flipRuns, 1);
    ASSERT_EQ(FirstLinePoints(doc).size(), 2u);
    EXPECT_EQ(FirstLinePoints(doc)[0], CPointf(20, 10));
    EXPECT_EQ(FirstLinePoints(doc)[1], CPointf(20, 30));
    // Hidden layers keep their data.
    EXPECT_EQ(doc.Vectors().Lines(OnLayers::Hidden).GetHead()->Points()[0], CPointf(1, 2));
    // The tools heard of each change; the project is modified.
    EXPECT_EQ(doc.GetChangeMark().all, changes + 3);
    EXPECT_TRUE(doc.Project().IsProjectModified());
    EXPECT_TRUE(ui.Messages().empty());
}

TEST(OrientationCommands, ResizeWorkspaceChecksTheWindowAndShowsItWhole)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    doc.SetWorkspace(RECT{0, 0, 199, 99});
    AddTestLine(*doc.Vectors().EditLines(DocEditCount::NotCounted), {{-40, 10}, {150, 250}});
    auto view = ShowView(doc, 300, 200);
    ScriptedOrientationDialogs dialogs;
    ScopedPrompts<COrientationDialogs> installed(dialogs);

    // Cancel changes nothing.
    dialogs.onRect = [](CVectRectDlg &d) {
        EXPECT_EQ(d.Edit(CVectRectDlgModel::kRight)->text(), QStringLiteral("199"));
        EXPECT_EQ(d.Edit(CVectRectDlgModel::kBottom)->text(), QStringLiteral("99"));
        d.Edit(CVectRectDlgModel::kRight)->setText(QStringLiteral("500"));
        d.reject();
    };
    ASSERT_TRUE(view->OnCommand(ID_VIEW_RESIZE_WORKSPACE));
    EXPECT_EQ(doc.Workspace().right, 199);

    dialogs.onRect = [&ui](CVectRectDlg &d) {
        // A reversed window is refused with a message; the dialog stays.
        d.Edit(CVectRectDlgModel::kLeft)->setText(QStringLiteral("300"));
        d.accept();
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(ui.Saw("Right must be greater than Left."));
        // Default: the extent of the lines and the workspace.
        d.DefaultButton()->click();
        EXPECT_EQ(d.Edit(CVectRectDlgModel::kLeft)->text(), QStringLiteral("-40"));
        EXPECT_EQ(d.Edit(CVectRectDlgModel::kBottom)->text(), QStringLiteral("251"));
        d.accept();
    };
    ASSERT_TRUE(view->OnCommand(ID_VIEW_RESIZE_WORKSPACE));
    EXPECT_EQ(dialogs.rectRuns, 2);
    EXPECT_EQ(doc.Workspace().left, -40);
    EXPECT_EQ(doc.Workspace().top, 0);
    EXPECT_EQ(doc.Workspace().right, 199);
    EXPECT_EQ(doc.Workspace().bottom, 251);
    // Full View: the whole new workspace is visible.
    EXPECT_EQ(view->Port().m_window.left, -40);
    EXPECT_EQ(view->Port().m_window.bottom, 251);
}

} // namespace
