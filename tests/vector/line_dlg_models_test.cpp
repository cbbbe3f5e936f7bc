// The line dialogs' models: the range table of their fields, Apply then
// Cancel on a large line list, and the rules of Apply, OK and the applied
// state.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "ChainListDump.h"
#include "VectorTestSupport.h"
#include "platform/UiServices.h"
#include "vector/ChainList.h"
#include "vector/Layer.h"
#include "vector/LineEditDlgModels.h"
#include "vector/SnapDlgModels.h"
#include "vectorize/Simplify.h"

namespace {

// An empty rectangle stands for no selected area.
const RECT kNone{0, 0, 0, 0};

// The texts of the model with some fields (by control) typed over.
std::vector<std::string> TextsWith(const CLineDlgModel &m, const std::map<int, std::string> &typed)
{
    // Starts from the texts the dialog shows, so fields that a test does not name keep their
    // defaults.
    std::vector<std::string> texts = m.Texts();
    for (const auto &t : typed) {
        const int i = m.IndexOfControl(t.first);
        // EXPECT is used because ASSERT needs a function that returns void. The test below then
        // keeps a missing control, index -1, from writing outside the vector.
        EXPECT_GE(i, 0) << "no control " << t.first << " in " << m.Caption();
        if (i >= 0)
            texts[static_cast<size_t>(i)] = t.second;
    }
    return texts;
}

// 5000 lines of every kind the dialogs treat: closed rings, open lines with
// near ends, straight lines, zigzags and exact duplicates, on three layers,
// with their own IDs, colours, pens, widths and attributes.
void FillFixture(CChainList &lines, CLayerList &layers)
{
    // Together with the default layer these give the IDs 0, 1 and 2, which i % 3 hands out below.
    layers.AddNewLayer();
    layers.AddNewLayer();
    lines.m_columnNames = {"NAME"};
    for (int i = 0; i < 5000; i++) {
        // Places the shapes on a grid with steps of 14, 70 to a row. They are at most 10 wide and
        // high, so neighbours stay at least 4 apart.
        const float x = static_cast<float>((i % 70) * 14), y = static_cast<float>((i / 70) * 14);
        std::vector<CPointf> p;
        switch (i % 5) {
        case 0:
            // A closed ring repeats its first point at the end.
            p = {{x, y}, {x + 9, y}, {x + 9, y + 9}, {x, y + 9}, {x, y}};
            break;
        case 1:
            // The ends lie at (x, y) and (x + 1, y + 3), about 3.2 apart, so a tolerance of 5 or 6
            // can close the line.
            p = {{x, y}, {x + 8, y + 1}, {x + 8, y + 8}, {x + 1, y + 6}, {x + 1, y + 3}};
            break;
        case 2:
            p = {{x, y}, {x + 3, y + 3}, {x + 6, y + 6}, {x + 10, y + 10}};
            break;
        case 3:
            p = {{x, y}, {x + 2, y + 6}, {x + 4, y}, {x + 6, y + 7}, {x + 8, y + 1}, {x + 10, y + 8}};
            break;
        default: {
            // Copies the points of the zigzag added just before, which makes an exact duplicate in
            // shape. The tail exists because i = 4 is the first to come here. ID, layer and the
            // other attributes still differ.
            const CChain *previous = lines.GetTail();
            p = previous->Points();
            break;
        }
        }
        CChain *c = AddLineOfPoints(lines, p);
        // The attributes repeat with different periods, so a restore that mixes up lines or leaves
        // out a field is likely to show in the dump.
        c->m_id = static_cast<float>(i % 13);
        c->m_layer = i % 3;
        c->m_color = static_cast<COLORREF>(0x010203 * (i % 77));
        c->m_penStyle = i % 5;
        c->m_width = 1 + i % 2;
        // Gives the measured widths 1 to 4 to 1250 lines each; the Lines by Width test counts on
        // this.
        c->m_measuredWidth = 1 + i % 4;
        c->m_attributes = {"n" + std::to_string(i)};
    }
    lines.SetPolygonsBuilt(1);
}

// Describes one dialog to try. The dialog is built by a function because each case needs it over
// its own fresh lists; the map gives the text to type for each control number.
struct ApplyCase {
    const char *name;
    std::function<std::unique_ptr<CLineDlgModel>(CChainList &, CLayerList &)> make;
    std::map<int, std::string> typed;
};

const RECT kDialogWorkspace{0, 0, 999, 999};

// Control numbers have meaning only within their dialog: 113 appears in several of them. For Snap
// Lines, 6 runs the end table pass and 60 the pass by direction, as the change comes at 50.
std::vector<ApplyCase> ApplyCases()
{
    return {
        {"Snap Lines",
         [](CChainList &l, CLayerList &y) { return std::make_unique<CSnapThreshDialog>(l, y, kDialogWorkspace); },
         {{113, "6"}, {231, "0"}}},
        {"Snap Lines by direction",
         [](CChainList &l, CLayerList &y) { return std::make_unique<CSnapThreshDialog>(l, y, kDialogWorkspace); },
         {{113, "60"}}},
        {"Snap Line Ends", [](CChainList &l, CLayerList &) { return std::make_unique<CSnapEndsDlg>(l); },
         {{113, "6"}}},
        {"B-Spline", [](CChainList &l, CLayerList &) { return std::make_unique<CBSplineDlg>(l); }, {{361, "3"}}},
        {"Close Polygons", [](CChainList &l, CLayerList &) { return std::make_unique<CCloseDlg>(l); },
         {{167, "5"}}},
        {"Delete Straight", [](CChainList &l, CLayerList &) { return std::make_unique<CDelCurvesDlg>(l); }, {}},
        {"Delete Curving", [](CChainList &l, CLayerList &) { return std::make_unique<CDelCurvesDlg>(l); },
         {{182, "0.5"}, {417, "1"}}},
        {"Delete by Type",
         [](CChainList &l, CLayerList &) { return std::make_unique<CDelLineTypeDlg>(l, RECT{0, 0, 300, 300}); },
         {{207, "1"}, {228, "1"}}},
        {"Remove Lines",
         [](CChainList &l, CLayerList &) {
             // The dialog does not remove lines itself but hands its criteria to this function.
             // The list is captured by reference, so it must outlive the dialog.
             return std::make_unique<CRemoveChainsDlg>(l, kNone, [&l](const RemoveLinesCriteria &c) {
                 l.RemoveChains(c);
             });
         },
         {{169, "0"}, {113, "30"}}},
        {"Smooth Lines",
         [](CChainList &l, CLayerList &) {
             // Smoothing is likewise passed in as a function, which receives the threshold and the
             // rectangle.
             return std::make_unique<CNodesThreshDialog>(
                 l, 1.0f, kNone, [&l](float t, const RECT &r) { SimplifyLinesInRect(l, t, r); });
         },
         {{113, "3"}}},
        {"Lines by Width", [](CChainList &l, CLayerList &y) { return std::make_unique<CLineWidDlg>(l, y); },
         {{444, "2"}, {445, "3"}, {447, "wide"}}},
    };
}

} // namespace

TEST(LineDlgModels, ApplyThenCancelGivesBackTheLinesByteForByte)
{
    RecordingUiServices ui;
    ScopedUi scoped(ui);
    for (const ApplyCase &c : ApplyCases()) {
        SCOPED_TRACE(c.name);
        CChainList lines;
        CLayerList layers;
        FillFixture(lines, layers);
        // Taken before the dialog exists, so a change made while opening it would show as well.
        const std::string before = Dump(lines);
        std::unique_ptr<CLineDlgModel> m = c.make(lines, layers);
        int changes = 0;
        // Counts the change notices. At least two are expected: one for Apply and one for the
        // lines that Cancel puts back.
        m->m_onLinesChanged = [&changes]() { changes++; };
        m->PressApply(TextsWith(*m, c.typed));
        // -1 means that no field was refused. This has to hold first, because an Apply stopped by
        // a bad field would leave the lines alone and let the comparison after Cancel pass for
        // nothing.
        ASSERT_EQ(m->RefusedField(), -1);
        // (The fixture's ends meet nothing a snap by direction joins.)
        if (std::string(c.name) != "Snap Lines by direction") {
            EXPECT_NE(Dump(lines), before) << "Apply changed nothing";
        }
        m->PressCancel();
        // Compared inside EXPECT_TRUE so that a failure does not print two dumps of 5000 lines.
        EXPECT_TRUE(Dump(lines) == before);
        EXPECT_GE(changes, 2);
    }
    // front() may not be called on an empty list; gtest evaluates the streamed text only when the
    // check fails, and then there is a message.
    EXPECT_TRUE(ui.Messages().empty()) << ui.Messages().front();
}

TEST(LineDlgModels, RangeTable)
{
    RecordingUiServices ui;
    ScopedUi scoped(ui);
    CChainList lines;
    CLayerList layers;
    // One text typed into one control of a newly built dialog, with the prompt it should bring up.
    struct Row {
        std::function<std::unique_ptr<CLineDlgModel>()> make;
        int control;
        const char *text;
        const char *prompt; // null: taken
    };
    // The limits themselves are allowed: 1000 is taken and 1001 refused. An integer field reads
    // the whole text, so "12x" is refused, and 99999999999, too large for 32 bits, gets the same
    // prompt as a text that is no number.
    const Row rows[] = {
        {[] { return std::make_unique<CLineType>(); }, 345, "0", "Please enter a number between 1e-09 and 1000."},
        {[] { return std::make_unique<CLineType>(); }, 345, "1001", "Please enter a number between 1e-09 and 1000."},
        {[] { return std::make_unique<CLineType>(); }, 345, "1000", nullptr},
        {[] { return std::make_unique<CRegoupDlg>(); }, 167, "-0.5", "Please enter a number between 0 and 1e+09."},
        {[] { return std::make_unique<CRegoupDlg>(); }, 167, "0", nullptr},
        {[] { return std::make_unique<CIDRangeDlg>(); }, 139, "-5", nullptr},
        {[] { return std::make_unique<CIDRangeDlg>(); }, 138, "12x", "Please enter an integer."},
        {[] { return std::make_unique<CIDRangeDlg>(); }, 138, "99999999999", "Please enter an integer."},
        {[&] { return std::make_unique<CBSplineDlg>(lines); }, 361, "1", "Please enter an integer between 2 and 100."},
        {[&] { return std::make_unique<CBSplineDlg>(lines); }, 361, "101", "Please enter an integer between 2 and 100."},
        {[&] { return std::make_unique<CBSplineDlg>(lines); }, 361, "100", nullptr},
        {[&] { return std::make_unique<CSnapThreshDialog>(lines, layers, kDialogWorkspace); }, 113, "0",
         "Please enter an integer between 1 and 5000."},
        {[&] { return std::make_unique<CSnapThreshDialog>(lines, layers, kDialogWorkspace); }, 113, "5001",
         "Please enter an integer between 1 and 5000."},
        {[] { return std::make_unique<CSnapPolyDlg>(); }, 167, "1001", "Please enter an integer between 1 and 1000."},
        {[&] { return std::make_unique<CSnapEndsDlg>(lines); }, 113, "100000", nullptr},
        {[] { return std::make_unique<CTraceSmoothDlg>(); }, 347, "1000.5", "Please enter a number between 0 and 1000."},
        {[&] { return std::make_unique<CDelCurvesDlg>(lines); }, 182, "1.01", "Please enter a number between 0 and 1."},
        {[&] { return std::make_unique<CRemoveChainsDlg>(lines, kNone, nullptr); }, 169, "-3",
         "Please enter a positive integer."},
        {[&] { return std::make_unique<CRemoveChainsDlg>(lines, kNone, nullptr); }, 113, "100001",
         "Please enter an integer between 1 and 100000."},
        {[&] { return std::make_unique<CNodesThreshDialog>(lines, 1.0f, kNone, nullptr); }, 113, "abc",
         "Please enter a number."},
    };
    for (const Row &row : rows) {
        auto m = row.make();
        SCOPED_TRACE(m->Caption() + " " + row.text);
        const std::vector<std::string> shown = m->Texts();
        // Drops the messages of the row before, as the check below expects exactly one prompt.
        ui.events.clear();
        const bool closed = m->PressOk(TextsWith(*m, {{row.control, row.text}}));
        if (row.prompt) {
            EXPECT_FALSE(closed);
            EXPECT_EQ(m->RefusedField(), m->IndexOfControl(row.control));
            EXPECT_EQ(ui.Messages(), std::vector<std::string>{row.prompt});
            // A refused read must leave the model as it was, including the fields that were valid,
            // so the texts equal those shown at the start.
            EXPECT_EQ(m->Texts(), shown) << "a refused read took values";
        } else {
            EXPECT_TRUE(closed);
            EXPECT_TRUE(ui.Messages().empty());
        }
    }
}

TEST(LineDlgModels, DefaultsAndWhatTheCollectingDialogsHandBack)
{
    CFillHatch hatch;
    ASSERT_TRUE(hatch.PressOk(hatch.Texts()));
    // -1 stands for no hatch chosen. The same model can take OK again, and the next read replaces
    // the value.
    EXPECT_EQ(hatch.m_hatch, -1);
    ASSERT_TRUE(hatch.PressOk(TextsWith(hatch, {{321, "5"}})));
    EXPECT_EQ(hatch.m_hatch, 5);

    CIDRangeDlg ids;
    EXPECT_EQ(ids.Texts(), (std::vector<std::string>{"0", "1", "1"}));
    // The texts go by position: start, increment, and the tick for unlabeled lines only. A
    // negative increment is allowed, and "0" clears the tick that is set by default.
    ASSERT_TRUE(ids.PressOk({"10", "-2", "0"}));
    EXPECT_EQ(ids.m_start, 10);
    EXPECT_EQ(ids.m_increment, -2);
    EXPECT_FALSE(ids.m_unlabeledOnly);

    EXPECT_EQ(CLineType(true).m_unit, "Centimeter");
    EXPECT_EQ(CLineType(false).m_unit, "");
    EXPECT_EQ(CContourDlg(17).m_count, "17");
    EXPECT_EQ(CRegoupDlg(5.0f).Caption(), "Regroup Text Blocks ");
    // The number is shown without trailing zeros.
    EXPECT_EQ(CRegoupDlg(5.0f).Texts()[0], "5");

    // An opening distance of 1 comes back as 2 before anything is typed, while the typed 7 below
    // is handed back unchanged.
    CSnapPolyDlg snap(1);
    EXPECT_EQ(snap.EditorDistance(), 2);
    ASSERT_TRUE(snap.PressOk({"7"}));
    EXPECT_EQ(snap.EditorDistance(), 7);
}

TEST(LineDlgModels, RemoveLinesOrdersMinAndMaxTheSameUnderApplyAndOk)
{
    RemoveLinesCriteria byApply, byOk;
    int applyRuns = 0, okRuns = 0;
    CChainList a, b;
    CLayerList la, lb;
    FillFixture(a, la);
    FillFixture(b, lb);
    {
        // The minimum is typed as 10 and the maximum as 5. The dialog puts them in order before
        // calling the function, so the criteria arrive as 5 and 10.
        CRemoveChainsDlg dlg(a, kNone, [&](const RemoveLinesCriteria &c) {
            byApply = c;
            applyRuns++;
            a.RemoveChains(c);
        });
        const auto texts = TextsWith(dlg, {{169, "10"}, {113, "5"}, {170, "1"}});
        dlg.PressApply(texts);
        EXPECT_EQ(dlg.m_min, 5u);
        EXPECT_EQ(dlg.m_max, 10u);
        dlg.PressApply(texts); // applied already: nothing
        EXPECT_TRUE(dlg.PressOk(texts));
    }
    {
        CRemoveChainsDlg dlg(b, kNone, [&](const RemoveLinesCriteria &c) {
            byOk = c;
            okRuns++;
            b.RemoveChains(c);
        });
        // OK without an Apply before it runs the removal itself, with the same ordering of the
        // bounds.
        EXPECT_TRUE(dlg.PressOk(TextsWith(dlg, {{169, "10"}, {113, "5"}, {170, "1"}})));
    }
    EXPECT_EQ(applyRuns, 1);
    EXPECT_EQ(okRuns, 1);
    EXPECT_EQ(byApply.low, 5);
    EXPECT_EQ(byApply.high, 10);
    EXPECT_EQ(byApply.mode, 1);
    EXPECT_EQ(byOk.low, byApply.low);
    EXPECT_EQ(byOk.high, byApply.high);
    // Apply followed by OK must end with the same lines as OK alone, on two equal fixtures.
    EXPECT_TRUE(Dump(a) == Dump(b));
}

TEST(LineDlgModels, SnapLinesLeavesLockedLayersAndJoinsWithinALayerOnly)
{
    // Two lines with a gap of 10 between their ends, on one layer or on two:
    // both passes (end table below 50, direction from 50 on) join them only
    // on one unlocked layer, and a locked layer's lines stay byte for byte.
    struct Case {
        int distance;
        bool locked, twoLayers;
        int lines;
    };
    // The gap runs from x = 200 to x = 210. A distance of 9 does not reach across it; 49 and 50
    // do, one on either side of the change of pass. The locked cases and those on two layers keep
    // two lines although the distance would be enough.
    for (const Case &k : {Case{49, true, false, 2}, Case{50, true, false, 2}, Case{49, false, false, 1},
                          Case{50, false, false, 1}, Case{9, false, false, 2}, Case{49, false, true, 2},
                          Case{60, false, true, 2}}) {
        CChainList lines;
        CLayerList layers;
        AddLineOfPoints(lines, {{100, 100}, {200, 100}});
        // The second line goes to a new layer or stays on layer 0. Layer 0 is the one that gets
        // locked, so in the locked cases it holds both lines.
        AddLineOfPoints(lines, {{210, 100}, {300, 100}})->m_layer = k.twoLayers ? layers.AddNewLayer()->m_id : 0;
        layers.GetAt(0).SetLocked(k.locked);
        const std::string before = Dump(lines);
        CSnapThreshDialog dlg(lines, layers, kDialogWorkspace);
        EXPECT_TRUE(dlg.PressOk(TextsWith(dlg, {{113, std::to_string(k.distance)}})));
        EXPECT_EQ(lines.GetCount(), k.lines) << k.distance << " " << k.locked << " " << k.twoLayers;
        if (k.locked) {
            EXPECT_TRUE(Dump(lines) == before) << k.distance;
        }
    }
}

TEST(LineDlgModels, AppliedStateFollowsTheFields)
{
    RecordingUiServices ui;
    ScopedUi scoped(ui);
    CChainList lines;
    CLayerList layers;
    FillFixture(lines, layers);

    // Smooth Lines: the same value twice smooths once; an edit clears the state.
    int smooths = 0;
    // The function only counts its calls and leaves the lines alone, so this part checks the
    // applied state by itself.
    CNodesThreshDialog smooth(lines, 1.0f, kNone, [&](float, const RECT &) { smooths++; });
    smooth.PressApply({"2", "0"});
    smooth.PressApply({"2", "0"});
    EXPECT_EQ(smooths, 1);
    // The text is still "2", yet the next Apply smooths again: the state follows the notice of an
    // edit, not a comparison of values.
    smooth.FieldChanged(0);
    smooth.PressApply({"2", "0"});
    EXPECT_EQ(smooths, 2);
    // The last Apply still stands, so OK closes the dialog without a third run.
    EXPECT_TRUE(smooth.PressOk({"2", "0"}));
    EXPECT_EQ(smooths, 2);
    // An edit of the second field clears the state too, and this time OK does the smoothing
    // itself.
    smooth.FieldChanged(1);
    EXPECT_TRUE(smooth.PressOk({"2", "0"}));
    EXPECT_EQ(smooths, 3);

    // B-spline: a second Apply only says so.
    CBSplineDlg spline(lines);
    spline.PressApply({"2"});
    EXPECT_TRUE(spline.Applied());
    const std::string once = Dump(lines);
    // Running it again would smooth lines that are already smoothed, so the dialog shows a message
    // and leaves them as they are.
    spline.PressApply({"2"});
    EXPECT_TRUE(ui.Saw("B-Spline smoothing has been done. Select OK to confirm."));
    EXPECT_TRUE(Dump(lines) == once);
    EXPECT_TRUE(spline.PressOk({"2"}));
    EXPECT_TRUE(Dump(lines) == once);

    // Snap Line Ends: OK after an Apply with the same tolerance snaps no
    // more; OK alone snaps.
    int changes = 0;
    CSnapEndsDlg ends(lines);
    ends.m_onLinesChanged = [&]() { changes++; };
    ends.PressApply({"4"});
    // This dialog remembers the tolerance it applied, which lets OK see that 4 has been dealt
    // with. The count therefore stays at 1.
    EXPECT_EQ(ends.AppliedTolerance(), 4.0f);
    EXPECT_TRUE(ends.PressOk({"4"}));
    EXPECT_EQ(changes, 1);
    // A new dialog has no applied tolerance, so its OK snaps and gives the second notice.
    CSnapEndsDlg endsOnly(lines);
    endsOnly.m_onLinesChanged = [&]() { changes++; };
    EXPECT_TRUE(endsOnly.PressOk({"4"}));
    EXPECT_EQ(changes, 2);
}

TEST(LineDlgModels, StraightnessTriesStartFromTheOpeningLines)
{
    CChainList once, twice;
    CLayerList l1, l2;
    FillFixture(once, l1);
    FillFixture(twice, l2);
    // Bend the straight lines a little so that 0.9 and 0.99 differ.
    for (CChainList *list : {&once, &twice}) {
        int k = 0;
        for (CChain *c : *list)
            if (c->GetCount() == 4) {
                std::vector<CPointf> p = c->Points();
                // The fixture's straight lines are the ones with four points. Their second point
                // moves up by 0, 0.7 or 1.4 in turn, and k restarts for each list, so both lists
                // get the same bends.
                p[1].y += static_cast<float>((k++ % 3) * 0.7);
                c->SetPoints(p);
            }
    }
    {
        CDelCurvesDlg dlg(once);
        // The reference result: 0.99 applied directly to the opening lines.
        EXPECT_TRUE(dlg.PressOk({"0.99", "0"}));
    }
    CDelCurvesDlg dlg(twice);
    dlg.PressApply({"0.9", "0"});
    const int afterFirst = twice.GetCount();
    dlg.FieldChanged(0);
    dlg.PressApply({"0.99", "0"});
    // 0.99 asks for straighter lines than 0.9 and so deletes fewer. More lines than after the
    // first try means that Apply brought the deleted ones back before trying again.
    EXPECT_GT(twice.GetCount(), afterFirst);
    EXPECT_TRUE(dlg.PressOk({"0.99", "0"}));
    // The comparison leaves out the first sizeof(BOOL) bytes of both dumps, so a difference in
    // that leading value does not count.
    EXPECT_TRUE(Dump(twice).substr(sizeof(BOOL)) == Dump(once).substr(sizeof(BOOL)));
}

TEST(LineDlgModels, DeleteByTypeRules)
{
    RecordingUiServices ui;
    ScopedUi scoped(ui);
    CChainList lines;
    // Two identical open lines, a closed ring, and an open line far away, so that each step below
    // removes a known part.
    AddLineOfPoints(lines, {{0, 0}, {10, 0}});
    AddLineOfPoints(lines, {{0, 0}, {10, 0}});
    AddLineOfPoints(lines, {{50, 50}, {60, 50}, {60, 60}, {50, 50}});
    AddLineOfPoints(lines, {{500, 500}, {510, 500}});

    // Nothing ticked: Apply asks for a type.
    CDelLineTypeDlg none(lines, kNone);
    none.PressApply(none.Texts());
    EXPECT_TRUE(ui.Saw("Please select one or more line types to delete."));
    // Field 3 is the tick that limits the deletion to the rectangle, and it is disabled when the
    // rectangle is empty.
    EXPECT_FALSE(none.Fields()[3].enabled); // no rectangle: the box is off

    // Only Duplicates and OK, without Apply.
    {
        CDelLineTypeDlg dlg(lines, kNone);
        EXPECT_TRUE(dlg.PressOk(TextsWith(dlg, {{228, "1"}})));
    }
    // One line of the identical pair goes and the other stays: 4 becomes 3.
    EXPECT_EQ(lines.GetCount(), 3);

    // Open lines within the ticked rectangle only.
    {
        CDelLineTypeDlg dlg(lines, RECT{0, 0, 100, 100});
        EXPECT_TRUE(dlg.Fields()[3].enabled);
        // Control 207 picks open lines and 229 limits them to the rectangle. The line from (0, 0)
        // goes; the ring is closed and the line at 500 lies outside, so two remain.
        EXPECT_TRUE(dlg.PressOk(TextsWith(dlg, {{207, "1"}, {229, "1"}})));
    }
    EXPECT_EQ(lines.GetCount(), 2);

    // Open and closed together, no rectangle: every line.
    {
        CDelLineTypeDlg dlg(lines, kNone);
        // Control 227 picks closed lines. Together with 207 this takes both the ring and the far
        // line.
        EXPECT_TRUE(dlg.PressOk(TextsWith(dlg, {{207, "1"}, {227, "1"}})));
    }
    EXPECT_EQ(lines.GetCount(), 0);
}

TEST(LineDlgModels, LinesByWidthNeedsANameAndCancelKeepsTheNewLayer)
{
    RecordingUiServices ui;
    ScopedUi scoped(ui);
    CChainList lines;
    CLayerList layers;
    FillFixture(lines, layers);
    const std::string before = Dump(lines);
    CLineWidDlg dlg(lines, layers);
    // The name field is still empty, so OK keeps the dialog open and moves nothing.
    EXPECT_FALSE(dlg.PressOk(TextsWith(dlg, {{444, "1"}, {445, "2"}})));
    EXPECT_TRUE(ui.Saw("Please enter a name for the new layer to continue."));
    EXPECT_TRUE(Dump(lines) == before);
    dlg.PressApply(TextsWith(dlg, {{444, "1"}, {445, "2"}, {447, "thin"}}));
    ASSERT_NE(layers.FindLayerByName("thin"), nullptr);
    const int thin = layers.FindLayerByName("thin")->m_id;
    int moved = 0;
    for (const CChain *c : lines)
        moved += c->m_layer == thin;
    // Widths 1 to 2 take half of the 5000 lines, because the choice goes by the measured width,
    // which runs from 1 to 4. By m_width, which is 1 or 2, all of them would have moved.
    EXPECT_EQ(moved, 2500);
    dlg.PressCancel();
    EXPECT_TRUE(Dump(lines) == before);
    // Cancel puts the lines back on their old layers but does not undo the change to the layer
    // table.
    EXPECT_NE(layers.FindLayerByName("thin"), nullptr);
}

TEST(LineDlgModels, ABackupThatCannotBeMadeStopsApply)
{
    RecordingUiServices ui;
    ScopedUi scoped(ui);
    CChainList lines;
    CLayerList layers;
    FillFixture(lines, layers);
    const std::string before = Dump(lines);
    int removals = 0;
    CRemoveChainsDlg dlg(lines, kNone, [&](const RemoveLinesCriteria &) { removals++; });
    {
        // The 200th allocation fails, early in the copying of 5000 lines. The block ends the
        // injection before the checks, which allocate memory themselves.
        InjectNewFailure fail(200);
        dlg.PressApply(dlg.Texts());
    }
    EXPECT_TRUE(ui.Saw("Not enough memory."));
    // The removal must not start without a complete backup, since Cancel could not bring the lines
    // back. The dialog also stays unapplied, so the removal is not taken as done.
    EXPECT_EQ(removals, 0);
    EXPECT_FALSE(dlg.Applied());
    EXPECT_TRUE(Dump(lines) == before);
}
