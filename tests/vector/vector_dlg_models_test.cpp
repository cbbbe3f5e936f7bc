// The layer, ID colour and attribute dialogs' models, without windows.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "platform/UiServices.h"
#include "vector/AttribGridModel.h"
#include "vector/IDColorDlgModel.h"
#include "vector/LayerDlgModel.h"
#include "vector/LayerItems.h"

namespace {

// Builds a line from (x, y) to (x + 10, y + 5) in the list and returns that same chain, so a
// caller can go on changing it. The bounding rectangle is worked out once both points are in. The
// default colour 0x00FF00 is the value the tests look for to see that a line was not recoloured.
CChain *AddDialogLine(CChainList &list, int layer, float id, float x, float y, COLORREF color = 0x00FF00)
{
    CChain *c = list.NewChain();
    c->AddPoint(x, y);
    c->AddPoint(x + 10, y + 5);
    c->RecalcRect();
    c->m_layer = layer;
    c->m_id = id;
    c->m_color = color;
    return c;
}

// A document of lines, points and notes on layers "0" (id 0), "A" (1),
// "A" again (2) and "B" (3); layer "B" is current.
struct LayerDoc {
    // The models get the addresses of these members through Doc(), so a LayerDoc has to stay in
    // place and outlive each model made from it.
    CLayerList layers;
    CChainList lines, hiddenLines;
    CPtList points, hiddenPoints;
    CNoteList notes, hiddenNotes;
    // Raised by the callbacks from Doc(), so a test can check how often a model called back, not
    // just that it did.
    int visibilityRuns = 0, boxFills = 0, changes = 0;

    // Counts on a new CLayerList already holding layer "0", so the three added layers get the ids
    // 1 to 3. Each layer gets one line, one point and one note in id order, which makes item i of
    // a visible list the one on layer i.
    LayerDoc()
    {
        for (const char *name : {"A", "A", "B"})
            layers.AddNewLayer()->m_name = name;
        layers.SetCurrentLayer("B");
        for (int layer = 0; layer < 4; layer++) {
            AddDialogLine(lines, layer, static_cast<float>(layer), 10.0f * layer, 0);
            points.AddPoint(1.0f * layer, 2, 0, 5, 0xFF)->layer = layer;
            notes.AddNote(RECT{0, 0, 10, 10}, "n" + std::to_string(layer))->m_layer = static_cast<int16_t>(layer);
        }
        // The one hidden item lies on the first "A". Deleting the second "A" must leave it,
        // deleting the first must take it.
        AddDialogLine(hiddenLines, 1, 9, 0, 0);
    }
    // Hands out pointers to the members and callbacks that capture this; nothing is copied, so
    // what a model does to the lists shows in the fixture at once.
    LayerDocument Doc()
    {
        LayerDocument d;
        d.layers = &layers;
        d.lines = &lines;
        d.hiddenLines = &hiddenLines;
        d.points = &points;
        d.hiddenPoints = &hiddenPoints;
        d.notes = &notes;
        d.hiddenNotes = &hiddenNotes;
        // The callback just counts and moves nothing between the visible and hidden lists, so
        // those change only through the model's own work.
        d.applyVisibility = [this](CLayerList &) { visibilityRuns++; };
        d.updateLayerBox = [this] { boxFills++; };
        d.noteChange = [this] { changes++; };
        return d;
    }
};

// Steps from the start without a range check, so index must be below the item count. The list has
// to hold pointers, since the element is returned as one.
template <class List> auto *Nth(List &list, int index)
{
    auto it = list.begin();
    std::advance(it, index);
    return *it;
}

// Gives the layer of each item in list order. Comparing the whole vector checks the count, the
// order and the layers in one go.
template <class List> std::vector<int> LayersOf(List &list)
{
    std::vector<int> out;
    for (auto *item : list)
        out.push_back(LayerOf(*item));
    return out;
}

// Stands in for the line type and hatch dialogs: it answers with the preset style, width and hatch
// as if OK was pressed, and notes what it was offered.
class ScriptedStyles : public CLayerStylePrompts {
public:
    int style = 2;
    float width = 3.0f;
    int hatch = 4;
    std::string seenUnit;
    float seenWidth = -1.0f;
    bool ChooseLineType(int &s, float &w, const std::string &unit) override
    {
        // The offered values are noted first, because w is a reference and is overwritten below.
        seenUnit = unit;
        seenWidth = w;
        s = style;
        w = width;
        return true;
    }
    bool ChooseFillHatch(int &h) override
    {
        h = hatch;
        return true;
    }
};

} // namespace

TEST(LayerManModel, DeleteSkipsCurrentAndDefaultAndGoesById)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    LayerDoc doc;
    CLayerManModel model(doc.Doc());
    ASSERT_EQ(model.RowCount(), 4);

    // Nothing selected: no question at all.
    EXPECT_FALSE(model.Delete({}));
    // An empty selection returns before the question is asked, so no answer has to be prepared for
    // it.
    EXPECT_TRUE(ui.events.empty());
    // "No" keeps everything.
    ui.answers = {Answer::No};
    EXPECT_FALSE(model.Delete({2}));
    EXPECT_EQ(model.RowCount(), 4);

    // Rows 0 ("0"), 2 (the second "A") and 3 (current "B"): only the
    // second "A" goes, with its data in the visible and the hidden lists.
    ui.answers = {Answer::Yes};
    EXPECT_TRUE(model.Delete({0, 2, 3}));
    EXPECT_TRUE(ui.Saw("Delete selected layers and data? Current and Default layer are not deleted."));
    // Rows move up after a delete: "B" goes from row 3 to row 2, while its id stays 3, as the item
    // layers below show.
    ASSERT_EQ(model.RowCount(), 3);
    EXPECT_EQ(model.Work().GetAt(1).m_id, 1); // the first "A" stays
    EXPECT_EQ(model.Work().GetAt(2).m_name, "B");
    EXPECT_EQ(LayersOf(doc.lines), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(LayersOf(doc.points), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(LayersOf(doc.notes), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(doc.hiddenLines.GetCount(), 1); // layer 1's hidden line stays
    // One change for the one delete that went through; the empty selection and the "No" add none.
    EXPECT_EQ(doc.changes, 1);
    // The document's table is untouched until OK (Escape keeps it so).
    EXPECT_EQ(doc.layers.GetCount(), 4);

    // Deleting the first "A" takes its hidden line too.
    ui.answers = {Answer::Yes};
    EXPECT_TRUE(model.Delete({1}));
    EXPECT_EQ(doc.hiddenLines.GetCount(), 0);
    // Commit writes the work table to the document: it drops from four layers to two, and the
    // layer box is filled once.
    EXPECT_TRUE(model.Commit());
    EXPECT_EQ(doc.layers.GetCount(), 2);
    EXPECT_EQ(doc.boxFills, 1);
}

TEST(LayerManModel, AddRenameAndTheirMessages)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    LayerDoc doc;
    CLayerManModel model(doc.Doc());

    EXPECT_FALSE(model.AddLayer());
    EXPECT_TRUE(ui.Saw("Please type new layer name in the edit box to create."));
    // Names are compared without regard to case, so "b" collides with the existing "B".
    model.SetName("b");
    EXPECT_FALSE(model.AddLayer());
    EXPECT_TRUE(ui.Saw("Layer b is existed"));
    model.SetName("Contours12345678");
    EXPECT_EQ(model.Name(), "Contours1234"); // 12 characters
    EXPECT_TRUE(model.AddLayer());
    EXPECT_EQ(model.Name(), "");
    // The new layer is appended as row 4 and takes over as current from "B" in row 3, so there is
    // still a single current layer.
    const CLayer &added = model.Work().GetAt(4);
    EXPECT_EQ(added.m_name, "Contours1234");
    EXPECT_TRUE(added.IsCurrent());
    EXPECT_FALSE(model.Work().GetAt(3).IsCurrent());

    struct Case {
        std::vector<int> rows;
        std::string name;
        const char *message;
    };
    // Each case breaks one rule and is otherwise valid, so the message shows which check refused
    // it.
    const Case cases[] = {
        {{}, "X", "Please select a layer to rename"},
        {{1, 2}, "X", "Please select only one layer to rename"},
        {{0}, "X", "Default layer can not be renamed"},
        {{1}, "", "Please type new layer name in the edit box to change."},
        {{1}, "B", "Layer B is existed"},
    };
    for (const Case &c : cases) {
        // Clears the earlier messages, so that Saw can be satisfied only by what this case says.
        ui.events.clear();
        model.SetName(c.name);
        EXPECT_FALSE(model.Rename(c.rows)) << c.message;
        EXPECT_TRUE(ui.Saw(c.message)) << c.message;
    }
    model.SetName("Roads");
    EXPECT_TRUE(model.Rename({2}));
    EXPECT_EQ(model.Work().GetAt(2).m_name, "Roads");
    model.SetName("roads"); // its own name in other letters
    // The check for an existing name must leave out the row being renamed, or a change of case
    // alone would be refused.
    EXPECT_TRUE(model.Rename({2}));
}

TEST(LayerManModel, AllOnOffAndTheCommitRule)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    LayerDoc doc;
    CLayerManModel model(doc.Doc());
    EXPECT_EQ(LayerFlagText(model.Work().GetAt(3)), "On.C");

    // The first layer is on: all go off, and none stays current.
    EXPECT_TRUE(model.AllOnOff());
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(LayerFlagText(model.Work().GetAt(i)), "Off");
    EXPECT_EQ(doc.visibilityRuns, 1);
    // Without a current layer Commit refuses and copies nothing, so the document keeps its four
    // layers with "B" current.
    EXPECT_FALSE(model.Commit());
    EXPECT_TRUE(ui.Saw("No current layer is selected"));
    EXPECT_EQ(doc.layers.GetCount(), 4);
    EXPECT_TRUE(doc.layers.GetAt(3).IsCurrent());

    // Lock one, turn the third on: OK makes the first layer that is on current.
    model.LockUnlock({1});
    EXPECT_EQ(LayerFlagText(model.Work().GetAt(1)), "Off.L");
    // Switching row 2 on does not need to make it current here; Commit picks it because rows 0 and
    // 1 are off.
    model.OnOff({2});
    EXPECT_TRUE(model.Commit());
    EXPECT_TRUE(doc.layers.GetAt(2).IsCurrent());
    EXPECT_TRUE(doc.layers.GetAt(1).IsLocked());
    EXPECT_EQ(LayerFlagText(doc.layers.GetAt(2)), "On.C");

    // Off again: all on.
    EXPECT_TRUE(model.AllOnOff());
    // Row 2 was on and row 0 off. The first row decides for the whole table, so all go on instead
    // of each row being flipped.
    for (int i = 0; i < 4; i++)
        EXPECT_TRUE(model.Work().GetAt(i).IsOn());

    // Current goes by row: the second "A" becomes current, not the first.
    EXPECT_FALSE(model.MakeCurrent({1, 2}));
    EXPECT_TRUE(model.MakeCurrent({2}));
    EXPECT_FALSE(model.Work().GetAt(1).IsCurrent());
    EXPECT_TRUE(model.Work().GetAt(2).IsCurrent());

    // A default LayerDocument has no layer table; the model then shows no rows and its commands
    // return false.
    CLayerManModel empty(LayerDocument{});
    EXPECT_EQ(empty.RowCount(), 0);
    EXPECT_FALSE(empty.AllOnOff());
}

// A table of one layer: it cannot be switched off, by its row or by All
// On/Off, so that OK always closes.
TEST(LayerManModel, TheOnlyLayerStaysOn)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CLayerList layers;
    // A new list starts with one layer. LayerDoc relies on this for its ids too.
    ASSERT_EQ(layers.GetCount(), 1);
    LayerDocument doc;
    // Only the layer table is given, so the calls below must also work without item lists and
    // callbacks.
    doc.layers = &layers;
    CLayerManModel model(doc);
    EXPECT_FALSE(model.OnOff({0}));
    EXPECT_TRUE(ui.Saw(kOnlyLayerStaysOn));
    EXPECT_FALSE(model.AllOnOff());
    EXPECT_TRUE(model.Work().GetAt(0).IsOn());
    EXPECT_TRUE(model.Commit());
    EXPECT_TRUE(layers.GetAt(0).IsOn());
    EXPECT_TRUE(layers.GetAt(0).IsCurrent());
}

TEST(LayerManModel, ColorLineTypeAndHatch)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    LayerDoc doc;
    CLayerManModel model(doc.Doc());
    ScriptedStyles styles;
    EXPECT_FALSE(model.ChooseColor({}));
    EXPECT_FALSE(model.ChooseLineType({}, styles, FALSE, 1, ""));
    EXPECT_FALSE(model.ChooseFillHatch({}, styles));
    // Each of the three refusals gives this message once, and nothing else is said.
    EXPECT_EQ(ui.Messages(), std::vector<std::string>(3, "Select layer item first"));

    ui.colours = {0x123456};
    EXPECT_TRUE(model.ChooseColor({1}));
    EXPECT_EQ(model.Work().GetAt(1).m_color, 0x123456u);
    EXPECT_EQ(Nth(doc.lines, 1)->m_color, 0x123456u); // at once in the document
    EXPECT_EQ(Nth(doc.points, 1)->color, 0x123456u);
    // Layer 2 is also named "A"; its line keeps its colour, which shows that items are matched by
    // layer id and not by name.
    EXPECT_EQ(Nth(doc.lines, 2)->m_color, 0x00FF00u);

    EXPECT_TRUE(model.ChooseLineType({2, 3}, styles, FALSE, 300, "Inch"));
    // With FALSE as the third argument the prompt is given "Pixel", although "Inch" was passed,
    // and the layer's width of 1 unscaled.
    EXPECT_EQ(styles.seenUnit, "Pixel");
    EXPECT_EQ(styles.seenWidth, 1.0f);
    EXPECT_EQ(model.Work().GetAt(3).m_style, 2);
    EXPECT_EQ(model.Work().GetAt(3).m_width, 3);
    EXPECT_TRUE(model.ChooseFillHatch({2}, styles));
    EXPECT_EQ(model.Work().GetAt(2).m_hatch, 4);
    // Row 3 was selected for the line type but not for the hatch, so it keeps 0.
    EXPECT_EQ(model.Work().GetAt(3).m_hatch, 0);
}

TEST(LayerOpModel, CopyAndMoveBetweenLayers)
{
    LayerDoc doc;
    // Set before the copy, so that the copied line can be seen to take the target layer's colour.
    doc.layers.GetAt(3).m_color = 0x0000AA;
    CLayerOpModel op(doc.Doc());
    EXPECT_EQ(op.Names(), (std::vector<std::string>{"0", "A", "A", "B"}));
    EXPECT_FALSE(op.Run({}, 3));
    EXPECT_FALSE(op.Run({1}, -1));

    // Copy layer 1 (and the target itself, which is skipped) to "B".
    EXPECT_TRUE(op.Run({1, 3}, 3));
    // The copy of layer 1's line is appended at the tail with layer 3. The line already on layer 3
    // is not doubled, and a hidden line's copy stays in the hidden list.
    EXPECT_EQ(LayersOf(doc.lines), (std::vector<int>{0, 1, 2, 3, 3}));
    EXPECT_EQ(LayersOf(doc.hiddenLines), (std::vector<int>{1, 3}));
    EXPECT_EQ(doc.lines.GetTail()->m_color, 0x0000AAu);
    EXPECT_EQ(LayersOf(doc.notes), (std::vector<int>{0, 1, 2, 3, 3}));
    // The two refused runs above did not apply the visibility; only the copy did.
    EXPECT_EQ(doc.visibilityRuns, 1);

    // Move the second "A" without its points: points keep their layer.
    op.m_operation = 1;
    op.m_points = FALSE;
    EXPECT_TRUE(op.Run({2}, 3));
    // A move changes the layer in place: the third line goes from 2 to 3 and the count stays at
    // five. The last entry comes from the copy before.
    EXPECT_EQ(LayersOf(doc.lines), (std::vector<int>{0, 1, 3, 3, 3}));
    EXPECT_EQ(LayersOf(doc.points), (std::vector<int>{0, 1, 2, 3, 3}));
    EXPECT_EQ(LayersOf(doc.notes), (std::vector<int>{0, 1, 3, 3, 3}));
}

TEST(LayerColorChoice, ThreeWays)
{
    for (int choice = 0; choice < 3; choice++) {
        LayerDoc doc;
        // A different colour for each layer, 0x10 to 0x13, so a recoloured item tells which layer
        // its colour came from.
        for (int i = 0; i < 4; i++)
            doc.layers.GetAt(i).m_color = 0x10 + i;
        ApplyLayerColorChoice(choice, doc.layers, doc.lines, doc.points);
        std::vector<COLORREF> got;
        for (CChain *c : doc.lines)
            got.push_back(c->m_color);
        // One row for each choice: 0 recolours just the line on the current layer 3, 1 the lines
        // on the other layers, 2 all four.
        const std::vector<COLORREF> want[] = {
            {0x00FF00, 0x00FF00, 0x00FF00, 0x13}, {0x10, 0x11, 0x12, 0x00FF00}, {0x10, 0x11, 0x12, 0x13}};
        EXPECT_EQ(got, want[choice]) << choice;
        // Points follow the same choice: the one on layer 3 keeps its 0xFF only when the current
        // layer is left out.
        EXPECT_EQ(Nth(doc.points, 3)->color, choice == 1 ? 0xFFu : 0x13u);
    }
}

// --- ID colours ---

TEST(ClrIDDlgModel, AddDeleteEditAndTheDefaultRange)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CChainList lines;
    CClrIDDlgModel fresh(&lines, 0);
    // A list without ranges is shown as one default range, 0 in green, held by the model alone
    // until it is committed.
    ASSERT_EQ(fresh.RangeCount(), 1);
    EXPECT_EQ(fresh.CellText(0, 0), "0");
    EXPECT_EQ(fresh.RangeColor(0), 0x00FF00u);
    fresh.Cancel();
    EXPECT_TRUE(lines.m_idColors.IsEmpty()); // Cancel leaves the list without ranges

    lines.m_idColors.SetRange(0, 10, 0x0000FF);
    lines.m_idColors.SetRange(11, 20, 0xFF0000);
    CClrIDDlgModel model(&lines, 0);
    ASSERT_EQ(model.RangeCount(), 2);
    EXPECT_TRUE(model.Add(-1)); // appended: 21..31 blue
    EXPECT_EQ(model.CellText(2, 0), "21");
    EXPECT_EQ(model.CellText(2, 1), "31");
    EXPECT_EQ(model.RangeColor(2), 0xFF0000u);
    // Add counts grid rows with the header as row 0, while CellText and RangeColor count ranges
    // from 0. Add(2) therefore goes in before range index 1 and ends at 10, one below that range's
    // 11; overlapping the first range 0..10 is accepted.
    EXPECT_FALSE(model.Add(0)); // the header row
    EXPECT_TRUE(model.Add(2));  // before the second row: 1..10 blue
    EXPECT_EQ(model.CellText(1, 0), "1");
    EXPECT_EQ(model.CellText(1, 1), "10");
    EXPECT_EQ(model.RangeColor(1), 0xFF0000u);
    EXPECT_EQ(model.CellText(2, 0), "11");

    // Empty text is refused. Other text is read as far as it is a number, so "abc" gives 0 and
    // "7x" gives 7.
    EXPECT_FALSE(model.EndEdit(0, 0, ""));
    EXPECT_TRUE(model.EndEdit(0, 0, "abc"));
    EXPECT_EQ(model.CellText(0, 0), "0");
    EXPECT_TRUE(model.EndEdit(0, 1, "7x"));
    EXPECT_EQ(model.CellText(0, 1), "7");

    EXPECT_FALSE(model.Delete(-1, -1));
    EXPECT_TRUE(ui.Saw("Please select IDs first to delete."));
    // The rows include the header here too. With four ranges, 0 to 1 touches the header and 1 to 9
    // runs past the end, so both are refused; 1 to 4 takes every range.
    EXPECT_FALSE(model.Delete(0, 1));
    EXPECT_FALSE(model.Delete(1, 9));
    EXPECT_TRUE(model.Delete(1, 4));
    EXPECT_EQ(model.RangeCount(), 0);
    EXPECT_TRUE(model.Add(-1)); // 0..0 green when there is none
    EXPECT_EQ(model.RangeColor(0), 0x00FF00u);

    ui.colours = {0xABCDEF};
    EXPECT_TRUE(model.PickColor(0));
    EXPECT_EQ(model.RangeColor(0), 0xABCDEFu);
}

TEST(ClrIDDlgModel, ApplyThenCancelRestoresTheColoursAndOkCommits)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CChainList lines;
    // Colours that no range gives: Cancel must bring back exactly these.
    AddDialogLine(lines, 0, 5, 0, 0, 0x111111);
    AddDialogLine(lines, 0, 15, 0, 0, 0x222222);
    // Same ID as the first line but on layer 1, so a model made for layer 0 must pass it by.
    AddDialogLine(lines, 1, 5, 0, 0, 0x333333);
    lines.m_idColors.SetRange(0, 10, 0x0000FF);
    CClrIDDlgModel model(&lines, 0);
    model.Apply();
    EXPECT_TRUE(model.IsApplied());
    EXPECT_EQ(Nth(lines, 0)->m_color, 0x0000FFu);
    // ID 15 lies outside 0..10 and gets the default green instead of keeping its own colour.
    EXPECT_EQ(Nth(lines, 1)->m_color, 0x00FF00u);
    EXPECT_EQ(Nth(lines, 2)->m_color, 0x333333u); // another layer
    model.EndEdit(0, 1, "20");
    // After a second Apply, Cancel must still go back to the colours from before the first one,
    // not to those in between.
    model.Apply();
    EXPECT_EQ(Nth(lines, 1)->m_color, 0x0000FFu);
    EXPECT_TRUE(model.Cancel()) << "the colours given back";
    EXPECT_EQ(Nth(lines, 0)->m_color, 0x111111u);
    EXPECT_EQ(Nth(lines, 1)->m_color, 0x222222u);
    EXPECT_EQ(lines.m_idColors.GetAt(0).m_to, 10);

    CClrIDDlgModel ok(&lines, 0);
    ok.EndEdit(0, 1, "20");
    // Commit without an Apply before it both stores the edited range and recolours the lines.
    ok.Commit();
    EXPECT_EQ(lines.m_idColors.GetAt(0).m_to, 20);
    EXPECT_EQ(Nth(lines, 1)->m_color, 0x0000FFu);
}

TEST(ClrIDDlgModel, FilesSaveReloadAndAFailedOpenReverts)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    // The process id in the name keeps test runs at the same time from sharing a file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("zel_idcolors_" + std::to_string(::getpid()) + ".clr")).string();
    CChainList lines;
    lines.m_idColors.SetRange(0, 10, 0x0000FF);
    lines.m_idColors.SetRange(-5, -1, 0x00FFFF);
    CClrIDDlgModel model(&lines, 0);
    // The third range exists only in the model. It goes into the file, and its loss after the
    // failed Open shows that the model went back to its two starting ranges.
    model.Add(-1);
    ASSERT_TRUE(model.Save(path));
    // A model without a line list can still load and show ranges.
    CClrIDDlgModel other(nullptr, 0);
    ASSERT_TRUE(other.Open(path));
    ASSERT_EQ(other.RangeCount(), model.RangeCount());
    for (int i = 0; i < model.RangeCount(); i++) {
        EXPECT_EQ(other.CellText(i, 0), model.CellText(i, 0));
        EXPECT_EQ(other.CellText(i, 1), model.CellText(i, 1));
        EXPECT_EQ(other.RangeColor(i), model.RangeColor(i));
    }
    // A file that cannot be opened: the message, and the ranges the dialog
    // started with.
    EXPECT_FALSE(model.Open(path + ".missing"));
    EXPECT_TRUE(ui.Saw("Error opening color file."));
    EXPECT_EQ(model.RangeCount(), 2);
    EXPECT_FALSE(model.Save("/nonexistent-dir/x.clr"));
    EXPECT_TRUE(ui.Saw("Error saving color data."));
    std::remove(path.c_str());
}

TEST(ColorIDDlgModel, OneRangeAtATime)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    std::string docPath;
    CIDColorList empty;
    CColorIDDlgModel model(empty, &docPath);
    EXPECT_EQ(model.Count(), 1);
    EXPECT_EQ(model.m_color, 0x00FF00u);
    // Previous and Next stop at the ends and do not wrap round.
    EXPECT_FALSE(model.Previous());
    EXPECT_FALSE(model.Next());
    model.m_from = 5;
    model.m_to = 9;
    // Add first stores the 5..9 in the fields to the current range, then appends a new one and
    // shows it, so m_from is back at 0.
    model.Add();
    EXPECT_EQ(model.Count(), 2);
    EXPECT_EQ(model.Index(), 1);
    EXPECT_EQ(model.m_from, 0);
    EXPECT_TRUE(model.Previous());
    EXPECT_EQ(model.m_from, 5);
    EXPECT_EQ(model.m_to, 9);
    ui.colours = {0x0A0B0C};
    EXPECT_TRUE(model.Define());
    EXPECT_TRUE(model.Next());
    // Looked at after Next, when the chosen colour has gone from the shown fields into the range
    // list.
    EXPECT_EQ(model.Ranges().GetAt(0).m_color, 0x0A0B0Cu);
    // With no document path yet, the suggested name is the bare extension; after SaveAs it is the
    // saved path.
    EXPECT_EQ(model.SaveName(), ".clr");

    const std::string path =
        (std::filesystem::temp_directory_path() / ("zel_ptcolors_" + std::to_string(::getpid()) + ".clr")).string();
    ASSERT_TRUE(model.SaveAs(path));
    EXPECT_EQ(docPath, path);
    EXPECT_EQ(model.SaveName(), path);
    CColorIDDlgModel other(empty, &docPath);
    EXPECT_FALSE(other.Open(path + ".missing"));
    // Unlike CClrIDDlgModel, a failed Open here leaves one default range, and the document path is
    // not changed.
    EXPECT_EQ(other.Count(), 1); // as after an empty file
    EXPECT_EQ(docPath, path);
    EXPECT_TRUE(other.Open(path));
    EXPECT_EQ(other.Count(), 2);
    // After loading, the first range is the one shown.
    EXPECT_EQ(other.m_from, 5);
    std::remove(path.c_str());
}
