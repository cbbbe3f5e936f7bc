// Edit > OCR Signatures and View > Fonts in the running application: the
// menu items follow their update rules, the "OCR Signature " window works
// on the document's set as a person uses it, and the chosen label fonts and
// colours are what the overlays draw with.
#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "AppFixture.h"
#include "app/ZelDoc.h"
#include "res/Resource.h"
#include "vectorize/CharRecog.h"
#include "vectorize/ui/OcrDlg.h"
#include "view/window/LabelFontCommands.h"
#include "view/window/View.h"
#include "view/ui/LabelFontDlg.h"

namespace {

// Answers the font chooser with a set choice and remembers what it was opened on.
class ScriptedFontChooser : public CLabelFontChooser {
public:
    // The opening choice is recorded before anything else, so even a cancelled call can be
    // checked. A null answer plays Cancel: false is returned and choice stays as it came.
    bool ChooseLabelFont(CLabelFontChoice &choice) override
    {
        opened.push_back(choice);
        if (!answer)
            return false;
        choice = *answer;
        return true;
    }
    // Copies in the order of the calls, taken before the answer overwrites the caller's choice.
    std::vector<CLabelFontChoice> opened;
    // Not owned. The tests point it at local choices, which must live until the last menu command
    // that uses them.
    const CLabelFontChoice *answer = nullptr;
};

// Puts the real OCR dialogs in place of whatever the base fixture left, and restores the earlier
// ones afterwards, so that the menu command opens a true window.
class OcrFontsTest : public StartedAppFixture {
protected:
    void SetUp() override
    {
        StartedAppFixture::SetUp();
        // Set returns the pointer it replaces, which is kept for TearDown.
        previousDialogs = Prompts<COcrDialogs>::Set(nullptr);
        InstallOcrDialogs();
    }
    void TearDown() override
    {
        // The earlier dialogs go back before the base fixture shuts down, the reverse of the order
        // in SetUp.
        Prompts<COcrDialogs>::Set(previousDialogs);
        StartedAppFixture::TearDown();
    }

    // The document is made through the application, so it is the one the frame and its menus act
    // on. The result can be null, so callers check it.
    CZelDoc *NewDoc()
    {
        app->NewDocument();
        Pump();
        return frame->ActiveDocument();
    }
    // The cast gives null when the active view is of another type or there is none.
    CZelView *ActiveView() { return qobject_cast<CZelView *>(GetActiveZelView()); }

    // Keeps a picture for a person to look at. The result of saving is not checked, so a failed
    // write does not fail a test.
    static void Save(QWidget *w, const char *name)
    {
        w->grab().save(QString::fromStdString(std::string(ZEL_TEST_OUTPUT) + "/" + name));
    }

    COcrDialogs *previousDialogs = nullptr;
};

// The new character takes its grid size from the set it joins, so set and character agree.
void AddChar(CCharList &set, int code)
{
    CChar *c = set.NewChar();
    c->m_code = code;
    c->SetGrid(set.m_gridWidth, set.m_gridHeight);
}

// The texts an overlay draws, with their fonts and colours.
std::vector<RecordingDrawContext::Op> TextsOf(CZelView &view, CZelView::Overlay overlay)
{
    RecordingDrawContext dc;
    // The overlay's own draw function is called with a recording context, so no other overlay adds
    // texts. The rectangle is far larger than the test data, so nothing is left out for lying
    // outside it.
    CZelView::Hook(overlay).draw(view, dc, RECT{-100000, -100000, 100000, 100000});
    std::vector<RecordingDrawContext::Op> texts;
    for (const auto &op : dc.ops)
        if (op.kind == "text")
            texts.push_back(op);
    return texts;
}

} // namespace

TEST_F(OcrFontsTest, OcrSignaturesFromTheEditMenu)
{
    CZelDoc *doc = NewDoc();
    ASSERT_NE(doc, nullptr);
    QAction *item = MenuItem(ID_EDIT_OCR_SIGNATURES);
    ASSERT_NE(item, nullptr);
    // The set has no characters yet, and the item is enabled only once there are some.
    EXPECT_FALSE(item->isEnabled());
    // 0x179 is 0x100 + 0x79, and 0x79 is 'y'. The list shows the letter while the stored code must
    // keep its higher part, which is checked after the dialog closes.
    for (int code : {int('K'), int('e'), 0x179 /* shows as 'y' */})
        AddChar(*doc->Vectors().EditCharacters(), code);
    doc->Vectors().EditCharacters()->m_description = "Trained on sheet 4";
    item = MenuItem(ID_EDIT_OCR_SIGNATURES);
    ASSERT_TRUE(item->isEnabled());

    // The checks inside the lambda run only if the dialog opens. Without this flag a dialog that
    // failed to appear would pass unnoticed.
    bool seen = false;
    // The handler is set up before the menu item is triggered, because the modal dialog holds up
    // the code after the trigger until it closes. An ASSERT in the lambda leaves only the lambda.
    WhenModal<COCRDlg>(
        [this](COCRDlg *dlg) {
            EXPECT_EQ(dlg->windowTitle(), QStringLiteral("OCR Signature "));
            ASSERT_EQ(dlg->List()->count(), 3);
            EXPECT_EQ(dlg->List()->item(2)->text(), QStringLiteral("y"));
            EXPECT_EQ(dlg->NotesEdit()->toPlainText(), QStringLiteral("Trained on sheet 4"));
            EXPECT_TRUE(dlg->CloseButton()->isDefault());
            Save(dlg, "ocr_signatures.png");
            // No row is selected yet, so Delete only gives a message and the list keeps its three
            // characters.
            dlg->DeleteButton()->click();
            EXPECT_EQ(ui.Messages().back(), "Please select one character to delete.");
            EXPECT_EQ(dlg->List()->count(), 3);
            // Row 1 is 'e'. When it goes, 'y' moves up from row 2 to row 1.
            dlg->List()->setCurrentRow(1);
            dlg->DeleteButton()->click();
            ASSERT_EQ(dlg->List()->count(), 2);
            EXPECT_EQ(dlg->List()->item(1)->text(), QStringLiteral("y"));
            // The notes hold at most 255 characters, so a text of 300 is cut as it is set.
            dlg->NotesEdit()->setPlainText(QString(300, QChar('w')));
            EXPECT_EQ(dlg->NotesEdit()->toPlainText().size(), 255);
            dlg->NotesEdit()->setPlainText(QStringLiteral("Capitals and lower case"));
            dlg->CloseButton()->click();
        },
        &seen);
    item->trigger();
    Pump();
    ASSERT_TRUE(seen);
    // The document is read after the dialog has closed, to show that its set changed and not just
    // the list on screen.
    ASSERT_EQ(doc->Vectors().Characters().GetCount(), 2);
    EXPECT_EQ(doc->Vectors().Characters().GetAt(1)->m_code, 0x179);
    EXPECT_EQ(doc->Vectors().Characters().m_description, "Capitals and lower case");

    // Esc: the deletion stays, the notes do not.
    WhenModal<COCRDlg>([](COCRDlg *dlg) {
        dlg->List()->setCurrentRow(0);
        dlg->DeleteButton()->click();
        dlg->NotesEdit()->setPlainText(QStringLiteral("dropped"));
        dlg->reject();
    });
    MenuItem(ID_EDIT_OCR_SIGNATURES)->trigger();
    Pump();
    // Deleting acts on the document's set at once, whereas the notes are written only on Close. Of
    // the two characters one is left, and the notes are those from the first run.
    EXPECT_EQ(doc->Vectors().Characters().GetCount(), 1);
    EXPECT_EQ(doc->Vectors().Characters().m_description, "Capitals and lower case");
}

TEST_F(OcrFontsTest, FontsForPointIdsAndTextNotes)
{
    ScriptedFontChooser chooser;
    // Declared after the chooser, so it is destroyed first and does not outlive the object it
    // refers to.
    ScopedLabelFontChooser scoped(chooser);
    CZelDoc *doc = NewDoc();
    ASSERT_NE(doc, nullptr);
    const int kFonts[] = {ID_VIEW_FONT_LINE_IDS, ID_VIEW_FONT_POINT_IDS, ID_VIEW_FONT_NOTES};
    for (int id : kFonts) {
        ASSERT_NE(MenuItem(id), nullptr) << id;
        EXPECT_FALSE(MenuItem(id)->isEnabled()) << id;
    }
    // The 17 is the id that the recorded label must begin with further down.
    doc->Vectors().EditPoints()->AddPoint(40, 40, 17, 3, 0xFF);
    EXPECT_TRUE(MenuItem(ID_VIEW_FONT_POINT_IDS)->isEnabled());
    EXPECT_FALSE(MenuItem(ID_VIEW_FONT_NOTES)->isEnabled());
    doc->Vectors().EditNotes()->AddNote(RECT{10, 60, 120, 90}, "Mill Road");
    EXPECT_TRUE(MenuItem(ID_VIEW_FONT_NOTES)->isEnabled());
    // Each item follows its own list: points and notes are there by now, but still no line.
    EXPECT_FALSE(MenuItem(ID_VIEW_FONT_LINE_IDS)->isEnabled());
    CZelView *view = ActiveView();
    ASSERT_NE(view, nullptr);
    // Set before the Points overlay is recorded below, where a label with the id is expected.
    view->Options().pointIds = TRUE;

    // Cancelled: nothing changes; a note list without a font gets the view's.
    doc->Vectors().EditNotes()->m_font.reset();
    MenuItem(ID_VIEW_FONT_NOTES)->trigger();
    // The chooser was opened although it answered with Cancel, and it recorded what it was shown.
    ASSERT_EQ(chooser.opened.size(), 1u);
    EXPECT_EQ(chooser.opened[0].font.face, view->font().family().toStdString());
    // Colours keep red in the lowest byte, as RGB builds them, so 0xFF0000 is pure blue.
    EXPECT_EQ(chooser.opened[0].colour, 0xFF0000u);
    EXPECT_EQ(doc->Vectors().Notes().m_color, 0xFF0000u);

    CLabelFontChoice serif;
    serif.font.face = "DejaVu Serif";
    serif.font.height = 26;
    serif.font.weight = 700;
    serif.font.italic = true;
    serif.colour = RGB(200, 0, 0);
    chooser.answer = &serif;
    // Clears the modified mark left by earlier edits, so that the check below can only see the
    // change made by the font choice.
    doc->Project().NoteSaved();
    MenuItem(ID_VIEW_FONT_NOTES)->trigger();
    EXPECT_EQ(doc->Vectors().Notes().m_color, serif.colour);
    EXPECT_TRUE(doc->Project().IsProjectModified());
    // Recorded anew after the choice, so face, height, weight, slant and colour are checked where
    // they are drawn, not just where they are stored.
    auto notes = TextsOf(*view, CZelView::Overlay::Notes);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].text, "Mill Road");
    EXPECT_EQ(notes[0].font.face, "DejaVu Serif");
    EXPECT_EQ(notes[0].font.height, 26);
    EXPECT_EQ(notes[0].font.weight, 700);
    EXPECT_TRUE(notes[0].font.italic);
    EXPECT_EQ(notes[0].textColour, serif.colour);
    // Opened again, the chooser starts on the choice.
    MenuItem(ID_VIEW_FONT_NOTES)->trigger();
    // The entry was recorded before the answer was applied, so it shows what the previous command
    // stored.
    EXPECT_EQ(chooser.opened.back().font.face, "DejaVu Serif");
    EXPECT_EQ(chooser.opened.back().colour, serif.colour);

    CLabelFontChoice mono;
    mono.font.face = "DejaVu Sans Mono";
    mono.font.height = 15;
    mono.colour = RGB(0, 0, 160);
    chooser.answer = &mono;
    MenuItem(ID_VIEW_FONT_POINT_IDS)->trigger();
    // The points have had no font chosen, so the chooser starts on the default face and not on the
    // one just given to the notes.
    EXPECT_EQ(chooser.opened.back().font.face, FontSpec().face);
    auto points = TextsOf(*view, CZelView::Overlay::Points);
    ASSERT_EQ(points.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The label may go on after the id.
    EXPECT_EQ(points[0].text.rfind("17", 0), 0u) << points[0].text;
    EXPECT_EQ(points[0].font.face, "DejaVu Sans Mono");
    EXPECT_EQ(points[0].font.height, 15);
    EXPECT_EQ(points[0].textColour, mono.colour);
    // The labels' choices travel with the project.
    ASSERT_NE(doc->Vectors().Points().m_labelFont, nullptr);
    EXPECT_EQ(doc->Vectors().Points().m_labelFont->GetFaceName(), "DejaVu Sans Mono");
    EXPECT_EQ(doc->Vectors().Points().LabelColor(), mono.colour);
}

TEST_F(OcrFontsTest, TheFontChooserKeepsFontAndColour)
{
    CLabelFontChoice start;
    start.font.face = "DejaVu Sans";
    start.font.height = 20;
    start.font.weight = 700;
    // Escapement is in tenths of a degree, so 450 is a slope of 45 degrees. It must come back
    // unchanged along with the rest.
    start.font.escapement = 450;
    start.colour = RGB(0, 128, 0);
    CLabelFontDlg dlg(start);
    dlg.show();
    Pump();
    Save(&dlg, "label_font_dialog.png");
    // The dialog is shown but not accepted, so Choice must give the current state while it is
    // still open.
    CLabelFontChoice shown = dlg.Choice();
    EXPECT_EQ(shown.font.face, "DejaVu Sans");
    EXPECT_EQ(shown.font.height, 20);
    EXPECT_EQ(shown.font.weight, 700);
    EXPECT_EQ(shown.font.escapement, 450);
    EXPECT_EQ(shown.colour, start.colour);
    // Differs from the starting colour in all three channels, so a mix-up of their order would
    // show.
    dlg.SetColour(RGB(1, 2, 3));
    EXPECT_EQ(dlg.Choice().colour, RGB(1, 2, 3));
}
