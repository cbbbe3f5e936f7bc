// The point, text block and note editors in a window, chosen from their
// menu commands and driven by mouse events as a user would: a point placed
// and taken back by Edit > Undo, a text block dragged out and shown, a
// note typed into the field over its rectangle and stored by Done; the
// "Current ID Value" and "OCR Training Dialog" dialogs' entry rules.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include "ViewFixture.h"
#include "platform/UiServices.h"
#include "res/Resource.h"
#include "view/window/FeatureOverlays.h"
#include "view/PointTool.h"
#include "view/ui/FeatureToolDlgs.h"

namespace {

} // namespace

// The view is twice the size of the 200 by 100 image, so client positions are halved to get image
// positions. The test follows one command through its states: ID_POINT_NEW is disabled before the
// editor is chosen and checked once it runs.
TEST(FeatureTools, PointPlacedAndTakenBackByEditUndo)
{
    CZelDoc doc;
    GiveGreyImage(doc, 200, 100, [](int, int) { return 255; });
    auto view = ShowView(doc, 400, 200); // two client pixels per image pixel
    EXPECT_FALSE(StateOf(*view, ID_POINT_NEW).IsEnabled());
    ASSERT_TRUE(StateOf(*view, ID_EDIT_POINT_EDITOR).IsEnabled());
    view->OnCommand(ID_EDIT_POINT_EDITOR);
    // The editor has to be running before the click below, so a wrong tool type ends the test
    // here.
    ASSERT_EQ(view->GetTool()->GetType(), 3);
    EXPECT_EQ(StateOf(*view, ID_POINT_NEW).GetCheck(), 1);
    EXPECT_FALSE(StateOf(*view, ID_EDIT_UNDO).IsEnabled());

    // Client (100, 60) is image (50, 30). The check allows one image pixel either way, which
    // covers rounding in the conversion.
    Click(view->viewport(), QPoint(100, 60));
    // This has to be an ASSERT: the next line reads the head of the list, which needs at least one
    // point.
    ASSERT_EQ(doc.Vectors().Points().GetCount(), 1);
    EXPECT_NEAR(doc.Vectors().Points().GetHead()->x, 50.0f, 1.0f);
    EXPECT_TRUE(StateOf(*view, ID_EDIT_UNDO).IsEnabled());
    view->OnCommand(ID_EDIT_UNDO);
    EXPECT_TRUE(doc.Vectors().Points().IsEmpty());

    // The list is empty again by now, so the cursor's shape comes from the chosen mode and not
    // from a point under the mouse.
    view->OnCommand(ID_POINT_MOVE);
    EXPECT_EQ(view->viewport()->cursor().shape(), Qt::SizeAllCursor);
    // The point editor's menu item switches it off again.
    view->OnCommand(ID_EDIT_POINT_EDITOR);
    EXPECT_EQ(view->GetToolMode(), 0u);
}

TEST(FeatureTools, TextBlockDraggedOutIsShown)
{
    // This test compares rendered pictures, so the overlays are installed before the view draws.
    // The point test looks at no picture and does without them.
    InstallFeatureOverlays();
    CZelDoc doc;
    GiveGreyImage(doc, 200, 100, [](int, int) { return 255; });
    // The short line covers client pixels 10 to 16, away from the block dragged out below, and it
    // is in both pictures, so it adds nothing to their difference.
    CChain *line = doc.Vectors().EditLines()->NewChain();
    line->AddPoint(5.0f, 5.0f);
    line->AddPoint(8.0f, 8.0f);
    line->RecalcRect();
    auto view = ShowView(doc, 400, 200);
    ASSERT_TRUE(StateOf(*view, ID_EDIT_TEXT_BLOCK_EDITOR).IsEnabled());
    view->OnCommand(ID_EDIT_TEXT_BLOCK_EDITOR);
    ASSERT_EQ(view->GetTool()->GetType(), 5);
    EXPECT_EQ(StateOf(*view, ID_BLOCK_ADD).GetCheck(), 1);
    // Taken after the tool is chosen, so that the difference counted later comes from the drag and
    // not from switching the editor on.
    const QImage before = view->RenderToImage();
    // The drag spans 100 by 80 client pixels, image (50, 20) to (100, 60). Its outline is about
    // 360 pixels long, so the limit of 100 below leaves room for a broken line.
    DragMouse(view->viewport(), QPoint(100, 40), QPoint(200, 120));
    ASSERT_EQ(doc.Vectors().TextBlocks().GetCount(), 1);
    Pump();
    EXPECT_GT(CountDifferent(before, view->RenderToImage()), 100) << "the block's outline shows";
    EXPECT_TRUE(StateOf(*view, ID_EDIT_UNDO).IsEnabled());
}

// The drag opens a line edit as a child of the viewport. The typed text stays in that widget until
// Done moves it into the document, ends the tool and removes the field.
TEST(FeatureTools, NoteTypedInPlaceIsStoredByDone)
{
    InstallFeatureOverlays();
    CZelDoc doc;
    GiveGreyImage(doc, 200, 100, [](int, int) { return 255; });
    auto view = ShowView(doc, 400, 200);
    view->OnCommand(ID_EDIT_NOTES_EDITOR);
    ASSERT_EQ(view->GetTool()->GetType(), 6);
    EXPECT_EQ(StateOf(*view, ID_NOTE_ADD).GetCheck(), 1);
    // Taken before the drag, so it holds neither the field nor the note.
    const QImage before = view->RenderToImage();

    DragMouse(view->viewport(), QPoint(60, 40), QPoint(260, 80));
    Pump();
    // The field is found by its object name, which is therefore part of what the tests rely on;
    // renaming it breaks both note tests.
    auto *field = view->viewport()->findChild<QLineEdit *>(QStringLiteral("toolTextField"));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->isVisible());
    EXPECT_NEAR(field->geometry().left(), 60, 2);
    field->setText(QStringLiteral("River Road"));
    // Typing alone must not touch the document: the note appears there after Done.
    EXPECT_TRUE(doc.Vectors().Notes().IsEmpty());
    EXPECT_TRUE(StateOf(*view, ID_TOOL_DONE).IsEnabled());
    view->OnCommand(ID_TOOL_DONE);
    ASSERT_EQ(doc.Vectors().Notes().GetCount(), 1);
    EXPECT_EQ(doc.Vectors().Notes().GetHead()->m_text, "River Road");
    EXPECT_EQ(view->GetToolMode(), 0u);
    // Qt deletes a widget released with deleteLater when events are processed, so the search for
    // the field comes after the pump.
    Pump();
    EXPECT_EQ(view->viewport()->findChild<QLineEdit *>(QStringLiteral("toolTextField")), nullptr);
    EXPECT_GT(CountDifferent(before, view->RenderToImage()), 20) << "the note's text shows";
}

// Enter typed in the field stores the text, as Done does; the tool stays.
TEST(FeatureTools, NoteTypedInPlaceIsStoredByEnter)
{
    InstallFeatureOverlays();
    CZelDoc doc;
    GiveGreyImage(doc, 200, 100, [](int, int) { return 255; });
    auto view = ShowView(doc, 400, 200);
    view->OnCommand(ID_EDIT_NOTES_EDITOR);
    DragMouse(view->viewport(), QPoint(60, 40), QPoint(260, 80));
    Pump();
    auto *field = view->viewport()->findChild<QLineEdit *>(QStringLiteral("toolTextField"));
    ASSERT_NE(field, nullptr);
    field->setText(QStringLiteral("Mill Lane"));
    // A QLineEdit acts on Return at the key press, so no release is sent. sendEvent delivers at
    // once and leaves ownership with the caller, which allows an event on the stack.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(field, &press);
    Pump();
    ASSERT_EQ(doc.Vectors().Notes().GetCount(), 1);
    EXPECT_EQ(doc.Vectors().Notes().GetHead()->m_text, "Mill Lane");
    // The mode stays 7 here, where Done sets it to 0. Mode numbers differ from tool types: this
    // same editor reports type 6.
    EXPECT_EQ(view->GetToolMode(), 7u);
    EXPECT_EQ(view->viewport()->findChild<QLineEdit *>(QStringLiteral("toolTextField")), nullptr);
}

TEST(FeatureTools, CurrentIdDialogRefusesTextThatIsNoNumber)
{
    // The recorder keeps the dialog's messages for the checks below. It is declared before the
    // scope object, so it is destroyed after it.
    RecordingUiServices ui;
    ScopedUi scoped(ui);
    CCurrentIdModel model{5.0f, FALSE, 1.0f};
    CChainIDDialog dialog(model);
    // The edits are told apart by position, 0 for the ID and 1 for the step, so changing the order
    // in which the dialog creates them breaks the test.
    auto edits = dialog.findChildren<QLineEdit *>();
    ASSERT_EQ(edits.size(), 2);
    EXPECT_EQ(edits[0]->text(), QStringLiteral("5"));
    auto *ok = dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
    edits[0]->setText(QStringLiteral("five"));
    ok->click();
    // Rejected is also the result of a QDialog that has not finished, so this shows that OK did
    // not accept the text, not that the dialog closed.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(ui.Messages().back(), "Please enter a number.");
    // A refused entry leaves the model at its starting value; the second click, with valid text,
    // writes the three fields.
    EXPECT_FLOAT_EQ(model.currentId, 5.0f);
    edits[0]->setText(QStringLiteral("12.5"));
    dialog.findChild<QCheckBox *>()->setChecked(true);
    edits[1]->setText(QStringLiteral("2"));
    ok->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FLOAT_EQ(model.currentId, 12.5f);
    EXPECT_TRUE(model.autoIncrement);
    EXPECT_FLOAT_EQ(model.step, 2.0f);

    COcrCharModel ocr;
    COCRChar ocrDialog(ocr);
    auto *entry = ocrDialog.findChild<QLineEdit *>();
    // Two characters are set at once, so the field has to cut the text itself and keep the first
    // one.
    entry->setText(QStringLiteral("AB"));
    EXPECT_EQ(entry->text(), QStringLiteral("A")) << "one character at most";
    ocrDialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(ocr.Code(), 'A');
}
