// The line dialogs' commands in a view (their update rules, what they do
// with the values, Apply and Cancel over the document's lines) and the Qt
// widget that shows the models.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "ScriptedLineDialogs.h"
#include "ViewFixture.h"
#include "platform/UiServices.h"
#include "res/Resource.h"
#include "vector/LineEditDlgModels.h"
#include "vector/SnapDlgModels.h"
#include "vector/ui/LineParamDlgs.h"
#include "view/LineDialogs.h"

namespace {

// Adds one line to the list and returns it, still owned by the list. RecalcRect comes last because
// the rectangle has to cover all the points just added.
CChain *AddLineWithId(CChainList &list, std::initializer_list<CPointf> points, float id = 0.0f)
{
    CChain *c = list.NewChain();
    for (const CPointf &p : points)
        c->AddPoint(p);
    c->m_id = id;
    c->RecalcRect();
    return c;
}

// Gives the texts of a dialog as if the user had typed over a few of its fields: the model's own
// texts, with those of the named controls replaced. The map is keyed by control number, which
// IndexOfControl turns into a position in the list. That position is not checked here, so each
// number must belong to the model at hand.
std::vector<std::string> With(const CLineDlgModel &m, std::map<int, std::string> typed)
{
    std::vector<std::string> texts = m.Texts();
    for (const auto &t : typed)
        texts[static_cast<size_t>(m.IndexOfControl(t.first))] = t.second;
    return texts;
}

// The commands that need at least one line. Numbering points and regrouping text blocks are tested
// apart from them, since they depend on other data.
const int kLineCommands[] = {ID_EDIT_AUTO_LINE_IDS,     ID_VECTOR_DELETE_BY_ID,   ID_VECTOR_SNAP_POLYGONS,
                             ID_VECTOR_SNAP,            ID_VECTOR_SNAP_ENDS,      ID_VECTOR_BSPLINE,
                             ID_VECTOR_CLOSE_LINES,     ID_VECTOR_DELETE_CURVES,  ID_VECTOR_DELETE_BY_TYPE,
                             ID_VECTOR_DELETE_BY_LENGTH, ID_VECTOR_SMOOTH,        ID_VECTOR_SELECT_BY_WIDTH,
                             ID_VECTOR_CONVERT_IDS};

} // namespace

TEST(LineDialogs, CommandsNeedTheirDataAndShowTheirDialogs)
{
    CZelDoc doc;
    GiveGreyImage(doc, 200, 200, [](int, int) { return 255; });
    auto view = ShowView(doc, 200, 200);
    // An image without lines is not enough for any of these commands.
    for (int id : kLineCommands)
        EXPECT_FALSE(Enabled(*view, id)) << id;
    EXPECT_FALSE(Enabled(*view, ID_EDIT_AUTO_POINT_IDS));
    EXPECT_FALSE(Enabled(*view, ID_EDIT_REGROUP));

    AddLineWithId(*doc.Vectors().EditLines(DocEditCount::NotCounted), {{10, 10}, {50, 10}}, 1);
    AddLineWithId(*doc.Vectors().EditLines(DocEditCount::NotCounted), {{10, 30}, {50, 30}}, 2);
    AddLineWithId(*doc.Vectors().EditLines(DocEditCount::NotCounted), {{10, 50}, {50, 50}}, 3);
    for (int id : kLineCommands)
        EXPECT_TRUE(Enabled(*view, id)) << id;

    ScriptedLineDialogs dialogs;
    ScopedPrompts<CLineDialogs> scoped(dialogs);
    RecordingUiServices ui;
    ScopedUi scopedUi(ui);
    dialogs.script = [](CLineDlgModel &m) { return m.PressOk(m.Texts()); };
    const std::pair<int, const char *> captions[] = {
        {ID_EDIT_AUTO_LINE_IDS, "ID Range Dialog"},
        {ID_VECTOR_CONVERT_IDS, "Convert Line and Point IDs"},
        {ID_VECTOR_SNAP_POLYGONS, "Snap Distance"},
        {ID_VECTOR_SNAP, "Snap Lines"},
        {ID_VECTOR_SNAP_ENDS, "Snap Line Ends"},
        {ID_VECTOR_BSPLINE, "B-Spline Smoothing"},
        {ID_VECTOR_CLOSE_LINES, "Close Polygons"},
        {ID_VECTOR_DELETE_BY_TYPE, "Delete Lines by Type"},
        {ID_VECTOR_SMOOTH, "Smooth Lines"},
        {ID_VECTOR_SELECT_BY_WIDTH, "Select Lines By Width"},
        {ID_VECTOR_DELETE_BY_LENGTH, "Remove Lines"},
        {ID_VECTOR_DELETE_CURVES, "Delete Straight/Curving Lines"},
        {ID_VECTOR_DELETE_BY_ID, "Delete Lines In ID Range"},
    };
    for (const auto &c : captions) {
        // Cancel on each dialog leaves the three lines in place, so the next command in the table
        // is still enabled and the count after the loop can be checked.
        dialogs.script = [](CLineDlgModel &m) {
            m.PressCancel();
            return false;
        };
        ASSERT_TRUE(view->OnCommand(c.first)) << c.second;
        EXPECT_EQ(dialogs.captions.back(), c.second);
    }
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 3) << "Cancel changed the lines";

    // Select Lines by Width shows the measured widths while it is open,
    // then the display options are as they were, after Cancel and after OK.
    for (bool ok : {false, true}) {
        // Switched off before each pass, so that a value left on by the command shows up as a
        // failure in either case.
        view->Options().lineWidth = FALSE;
        bool shownWhileOpen = false;
        dialogs.script = [&](CLineDlgModel &m) {
            // The option is read from inside the script because it is on only while the dialog
            // runs; after OnCommand returns it is off again. The locals captured by reference are
            // still alive then.
            shownWhileOpen = view->Options().lineWidth != FALSE;
            if (ok)
                return m.PressOk(With(m, {{444, "100"}, {445, "200"}, {447, "Wide"}}));
            m.PressCancel();
            return false;
        };
        ASSERT_TRUE(view->OnCommand(ID_VECTOR_SELECT_BY_WIDTH));
        EXPECT_TRUE(shownWhileOpen) << ok;
        EXPECT_FALSE(view->Options().lineWidth) << ok;
    }

    // Points and text blocks bring their own commands.
    PtItem *point = doc.Vectors().EditPoints(DocEditCount::NotCounted)->AddPoint(20, 20, 4.0f, 3, 0x0000FF);
    // Id 0 counts as unlabeled, so this point takes the number 100 typed below, while the first
    // one keeps its 4.
    doc.Vectors().EditPoints(DocEditCount::NotCounted)->AddPoint(40, 20, 0.0f, 3, 0x0000FF);
    doc.Vectors().EditTextBlocks(DocEditCount::NotCounted)->AddBox(RECT{10, 10, 20, 20}, 0);
    EXPECT_TRUE(Enabled(*view, ID_EDIT_AUTO_POINT_IDS));
    EXPECT_TRUE(Enabled(*view, ID_EDIT_REGROUP));
    dialogs.script = [](CLineDlgModel &m) { return m.PressOk(With(m, {{138, "100"}})); };
    ASSERT_TRUE(view->OnCommand(ID_EDIT_AUTO_POINT_IDS));
    EXPECT_EQ(point->id, 4.0f) << "only unlabeled points are numbered";
    EXPECT_EQ(doc.Vectors().Points().GetTail()->id, 100.0f);
    dialogs.script = [](CLineDlgModel &m) { return m.PressOk(m.Texts()); };
    ASSERT_TRUE(view->OnCommand(ID_EDIT_REGROUP));
    EXPECT_EQ(dialogs.captions.back(), "Regroup Text Blocks ");

    // The values collected are applied after OK.
    dialogs.script = [](CLineDlgModel &m) { return m.PressOk(With(m, {{129, "2"}, {130, "3"}})); };
    // The range includes both ends: 2 to 3 removes the lines with ids 2 and 3 and leaves the one
    // with id 1.
    ASSERT_TRUE(view->OnCommand(ID_VECTOR_DELETE_BY_ID));
    ASSERT_EQ(doc.Vectors().Lines().GetCount(), 1);
    EXPECT_EQ(doc.Vectors().Lines().GetHead()->m_id, 1.0f);
    dialogs.script = [](CLineDlgModel &m) { return m.PressOk(With(m, {{138, "7"}, {139, "5"}, {239, "0"}})); };
    // A single line is left, so it takes the first number of the range, 7, in place of its old id
    // 1.
    ASSERT_TRUE(view->OnCommand(ID_EDIT_AUTO_LINE_IDS));
    EXPECT_EQ(doc.Vectors().Lines().GetHead()->m_id, 7.0f);
}

TEST(LineDialogs, ApplyThenCancelGivesBackTheLinesAndTellsTheTools)
{
    CZelDoc doc;
    GiveGreyImage(doc, 300, 300, [](int, int) { return 255; });
    auto view = ShowView(doc, 300, 300);
    AddLineWithId(*doc.Vectors().EditLines(DocEditCount::NotCounted), {{10, 10}, {100, 10}});
    // This line starts 4 units after the first one ends, well within the snap distance of 10 typed
    // below, so Apply joins the two and the count falls from 3 to 2.
    AddLineWithId(*doc.Vectors().EditLines(DocEditCount::NotCounted), {{104, 10}, {200, 10}});
    // Only 2 units long, for the removal by length further down; the other two measure 90 and 96.
    AddLineWithId(*doc.Vectors().EditLines(DocEditCount::NotCounted), {{10, 100}, {12, 100}});

    ScriptedLineDialogs dialogs;
    ScopedPrompts<CLineDialogs> scoped(dialogs);
    RecordingUiServices ui;
    ScopedUi scopedUi(ui);

    // Snap Lines: Apply joins, Cancel brings back the three lines.
    int countAfterApply = 0;
    const unsigned long long changes = doc.GetChangeMark().all;
    dialogs.script = [&](CLineDlgModel &m) {
        m.PressApply(With(m, {{113, "10"}}));
        // The count has to be taken between Apply and Cancel, since the joined lines exist in the
        // document only in that span.
        countAfterApply = doc.Vectors().Lines().GetCount();
        m.PressCancel();
        return false;
    };
    ASSERT_TRUE(view->OnCommand(ID_VECTOR_SNAP));
    EXPECT_EQ(countAfterApply, 2);
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 3);
    // Apply and the restoring Cancel each count as a change. The mark must not fall back to its
    // old value, or whoever compares marks would miss that the lines were replaced twice.
    EXPECT_GE(doc.GetChangeMark().all, changes + 2);

    // Remove Lines through the view's removal: Min 5 and Max 1 read as 1..5.
    dialogs.script = [&](CLineDlgModel &m) { return m.PressOk(With(m, {{169, "5"}, {113, "1"}})); };
    // Read as 1 to 5, the limits catch just the line of length 2, so two of the three restored
    // lines remain.
    ASSERT_TRUE(view->OnCommand(ID_VECTOR_DELETE_BY_LENGTH));
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 2);

    // Smooth Lines keeps the threshold as the document's.
    dialogs.script = [&](CLineDlgModel &m) { return m.PressOk(With(m, {{113, "2.5"}})); };
    ASSERT_TRUE(view->OnCommand(ID_VECTOR_SMOOTH));
    EXPECT_EQ(doc.Settings().smoothTolerance, 2.5f);

    // Apply then Cancel gives back the threshold with the lines.
    dialogs.script = [&](CLineDlgModel &m) {
        // Apply already stores 7 in the document, so Cancel has to put back 2.5, the value from
        // before this dialog opened and not a default.
        m.PressApply(With(m, {{113, "7"}}));
        m.PressCancel();
        return false;
    };
    ASSERT_TRUE(view->OnCommand(ID_VECTOR_SMOOTH));
    EXPECT_EQ(doc.Settings().smoothTolerance, 2.5f);
}

TEST(LineDialogs, WidgetReadsThroughTheModel)
{
    RecordingUiServices ui;
    ScopedUi scopedUi(ui);
    CChainList lines;
    AddLineWithId(lines, {{0, 0}, {10, 0}});
    int removals = 0;
    // The empty rectangle stands for no selection. The callback only counts and removes nothing,
    // so the line stays in the list and a second Apply cannot be idle merely for want of lines.
    CRemoveChainsDlg model(lines, RECT{0, 0, 0, 0}, [&](const RemoveLinesCriteria &) { removals++; });
    CLineParamDlg dlg(model);
    // The widget shows only the buttons its model has; a null pointer means that there is no such
    // button, as for Help here.
    ASSERT_NE(dlg.ApplyButton(), nullptr);
    EXPECT_EQ(dlg.HelpButton(), nullptr);
    EXPECT_FALSE(dlg.Check(148)->isEnabled()) << "no selection: the region box is off";
    EXPECT_EQ(dlg.Edit(113)->text(), "4");
    EXPECT_EQ(dlg.Radios(170)->checkedId(), 0);
    dlg.Edit(169)->setText("10");
    dlg.Edit(113)->setText("5");
    // Apply puts the reversed limits 10 and 5 in order and writes them back into the edits, so the
    // user sees the range that was used.
    dlg.ApplyButton()->click();
    EXPECT_EQ(removals, 1);
    EXPECT_EQ(dlg.Edit(169)->text(), "5");
    EXPECT_EQ(dlg.Edit(113)->text(), "10");
    dlg.ApplyButton()->click();
    EXPECT_EQ(removals, 1) << "applied already";
    // Typing clears the applied state.
    dlg.Edit(113)->setText("12");
    // Qt sends textEdited only for typing, not for setText, so the signal is raised by hand.
    // Without it the dialog would still count the values as applied.
    emit dlg.Edit(113)->textEdited("12");
    dlg.ApplyButton()->click();
    EXPECT_EQ(removals, 2);

    // A refused value keeps the dialog open and focuses the edit.
    CLineType type;
    CLineParamDlg typeDlg(type);
    // The dialog must be shown first, since the check that a refused OK leaves it open relies on
    // isVisible.
    typeDlg.show();
    typeDlg.Edit(345)->setText("0");
    typeDlg.OnOk();
    EXPECT_TRUE(typeDlg.isVisible());
    EXPECT_TRUE(ui.Saw("Please enter a number between 1e-09 and 1000."));
    typeDlg.Edit(345)->setText("2");
    typeDlg.OnOk();
    EXPECT_EQ(typeDlg.result(), QDialog::Accepted);
    EXPECT_EQ(type.m_thickness, 2.0f);

    CFillHatch hatch;
    CLineParamDlg hatchDlg(hatch);
    // A checkedId of -1 means that no button is chosen. OK accepts that and leaves the model at -1
    // instead of falling to the first hatch.
    EXPECT_EQ(hatchDlg.Radios(321)->checkedId(), -1);
    hatchDlg.OnOk();
    EXPECT_EQ(hatch.m_hatch, -1);
}
