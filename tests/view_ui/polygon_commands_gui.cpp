// Vector > Create Polygon Layer... and Label Polygons with Points... in a
// view: their update rules, the dialogs answered by script (Apply then
// Cancel, OK), what the tools are told, and the widget's Apply that can be
// pressed once.
#include <gtest/gtest.h>

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "ScriptedLineDialogs.h"
#include "ViewFixture.h"
#include "platform/UiServices.h"
#include "res/Resource.h"
#include "vector/Layer.h"
#include "vector/ListTestSupport.h"
#include "vector/PolygonDlgModels.h"
#include "vector/ui/LineParamDlgs.h"
#include "view/LineDialogs.h"
#include "view/LineTool.h"

namespace {

// Two 40 x 40 squares side by side sharing an edge, as seven lines that
// meet at their ends.
void AddTwoSquares(CChainList &lines)
{
    // The order matters to the labelling test, which picks lines by index: 2 is the right side at
    // x = 90 and 5 the left side at x = 10. The last line is the shared edge; three lines meet at
    // each of its ends.
    AddLine(lines, {{10, 10}, {50, 10}});
    AddLine(lines, {{50, 10}, {90, 10}});
    AddLine(lines, {{90, 10}, {90, 50}});
    AddLine(lines, {{90, 50}, {50, 50}});
    AddLine(lines, {{50, 50}, {10, 50}});
    AddLine(lines, {{10, 50}, {10, 10}});
    AddLine(lines, {{50, 10}, {50, 50}});
}

} // namespace

TEST(PolygonCommands, EnabledByTheirRules)
{
    CZelDoc doc;
    GiveGreyImage(doc, 120, 120, [](int, int) { return 255; });
    auto view = ShowView(doc, 120, 120);
    EXPECT_FALSE(Enabled(*view, ID_VECTOR_CREATE_POLYGONS));
    EXPECT_FALSE(Enabled(*view, ID_VECTOR_LABEL_POLYGONS));
    doc.Vectors().EditPoints(DocEditCount::NotCounted)->AddPoint(30, 30, 7, 3, 0);
    EXPECT_FALSE(Enabled(*view, ID_VECTOR_LABEL_POLYGONS)) << "points without lines";
    AddTwoSquares(*doc.Vectors().EditLines(DocEditCount::NotCounted));
    EXPECT_TRUE(Enabled(*view, ID_VECTOR_CREATE_POLYGONS));
    EXPECT_TRUE(Enabled(*view, ID_VECTOR_LABEL_POLYGONS));
    // With the points gone and the lines kept, this is the other half of the rule: labelling needs
    // both kinds.
    doc.Vectors().EditPoints(DocEditCount::NotCounted)->DeleteAll();
    EXPECT_FALSE(Enabled(*view, ID_VECTOR_LABEL_POLYGONS));

    // The line editor holds the lines the builder would use.
    RegisterLineEditorTools();
    // The line tools are registered before one is selected, and the mode is asserted so that the
    // refusal below is known to come with the line tool active. The lines are still in the
    // document.
    view->SetTool(kToolLine);
    ASSERT_EQ(view->GetToolMode(), static_cast<unsigned>(kToolLine));
    EXPECT_FALSE(Enabled(*view, ID_VECTOR_CREATE_POLYGONS));
}

TEST(PolygonCommands, BuildOnANewLayerAndLabelByPoints)
{
    CZelDoc doc;
    GiveGreyImage(doc, 120, 120, [](int, int) { return 255; });
    auto view = ShowView(doc, 120, 120);
    AddTwoSquares(*doc.Vectors().EditLines(DocEditCount::NotCounted));
    ScriptedLineDialogs dialogs;
    ScopedPrompts<CLineDialogs> scoped(dialogs);
    RecordingUiServices ui;
    ScopedUi scopedUi(ui);
    int layerBoxUpdates = 0;
    void (*const savedHook)(CZelDoc *) = CZelDoc::Hooks().updateLayerBox;
    // The hook is a plain function pointer, so its lambda cannot capture the local count. It
    // reaches it through this static pointer, which is assigned separately because a static is
    // initialised only on the first run.
    static int *counter = nullptr;
    counter = &layerBoxUpdates;
    CZelDoc::Hooks().updateLayerBox = [](CZelDoc *) { ++*counter; };

    // Apply, then Cancel: the document is as it was, the tools were told.
    auto changes = doc.GetChangeMark().all;
    int afterApply = 0;
    // The script runs while the command is waiting on its dialog. The count is taken between Apply
    // and Cancel because the new polygons are gone again by the time the command returns.
    dialogs.script = [&](CLineDlgModel &m) {
        m.PressApply(m.Texts());
        afterApply = doc.Vectors().Lines().GetCount();
        m.PressCancel();
        return false;
    };
    ASSERT_TRUE(view->OnCommand(ID_VECTOR_CREATE_POLYGONS));
    EXPECT_EQ(dialogs.captions.back(), "Create Closed Polygons");
    // Polygons are added beside their source lines. An outline around both squares would have made
    // ten.
    EXPECT_EQ(afterApply, 7 + 2) << "the two squares, not the outline around both";
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 7);
    EXPECT_EQ(doc.Vectors().Layers().GetCount(), 1);
    EXPECT_GE(doc.GetChangeMark().all, changes + 2);
    // Apply and Cancel each change the layers, so the layer box is refreshed twice, the second
    // time to drop the layer that was taken back.
    EXPECT_EQ(layerBoxUpdates, 2);

    // OK: the two squares on "Polygon1"; the lines they came from stay.
    changes = doc.GetChangeMark().all;
    // Clears the modified state, so the check after OK reports that command and not earlier edits.
    doc.Project().NoteSaved();
    dialogs.script = [](CLineDlgModel &m) { return m.PressOk(m.Texts()); };
    ASSERT_TRUE(view->OnCommand(ID_VECTOR_CREATE_POLYGONS));
    ASSERT_EQ(doc.Vectors().Lines().GetCount(), 9);
    ASSERT_EQ(doc.Vectors().Layers().GetCount(), 2);
    EXPECT_EQ(doc.Vectors().Layers().GetAt(1).m_name, "Polygon1");
    EXPECT_GT(doc.GetChangeMark().all, changes);
    EXPECT_TRUE(doc.Project().IsProjectModified());
    // One build was cancelled and one accepted, yet the count is 1 and the layer is "Polygon1": a
    // cancelled build uses up no number.
    EXPECT_EQ(doc.Vectors().Lines().PolygonsBuilt(), 1);
    CZelDoc::Hooks().updateLayerBox = savedHook;

    // A point in each square: Label Polygons gives the closed lines their
    // IDs; "All Lines" gives every open line the nearest point's ID too.
    doc.Vectors().EditPoints(DocEditCount::NotCounted)->AddPoint(30, 30, 11, 3, 0);
    // The squares span x 10 to 50 and 50 to 90, so (30, 30) with ID 11 lies in the left one and
    // (70, 30) with ID 22 in the right one.
    doc.Vectors().EditPoints(DocEditCount::NotCounted)->AddPoint(70, 30, 22, 3, 0);
    dialogs.script = [](CLineDlgModel &m) { return m.PressOk(m.Texts()); };
    ASSERT_TRUE(view->OnCommand(ID_VECTOR_LABEL_POLYGONS));
    EXPECT_EQ(dialogs.captions.back(), "Label Polygons with Points");
    std::vector<float> squares, open;
    for (const CChain *c : doc.Vectors().Lines())
        (c->m_layer == 1 ? squares : open).push_back(c->m_id);
    // Sorted because the test does not depend on which square was built first.
    std::sort(squares.begin(), squares.end());
    EXPECT_EQ(squares, (std::vector<float>{11, 22}));
    EXPECT_EQ(open, std::vector<float>(7, 0.0f)) << "closed polygons only";

    // The text is the index of the chosen radio button; 1 is "All Lines", while the untouched
    // default 0 labelled closed lines only.
    dialogs.script = [](CLineDlgModel &m) { return m.PressOk({"1"}); };
    ASSERT_TRUE(view->OnCommand(ID_VECTOR_LABEL_POLYGONS));
    // Copied for access by index; the source lines keep their places ahead of the polygons. The
    // right side is 20 from the point at x = 70 and 60 from the one at x = 30. The shared edge is
    // 20 from both, a tie, so it is not checked.
    std::vector<const CChain *> all(doc.Vectors().Lines().begin(), doc.Vectors().Lines().end());
    EXPECT_EQ(all[2]->m_id, 22.0f) << "the right side lies nearest to the right point";
    EXPECT_EQ(all[5]->m_id, 11.0f);

    // Cancel labels nothing.
    for (CChain *c : doc.Vectors().Lines())
        c->m_id = 0;
    // All IDs were set to zero just before, so any label written despite Cancel would show.
    dialogs.script = [](CLineDlgModel &m) {
        m.PressCancel();
        return false;
    };
    ASSERT_TRUE(view->OnCommand(ID_VECTOR_LABEL_POLYGONS));
    for (const CChain *c : doc.Vectors().Lines())
        EXPECT_EQ(c->m_id, 0.0f);
}

TEST(PolygonCommands, WidgetAppliesOnceAndShowsTheHelp)
{
    RecordingUiServices ui;
    ScopedUi scopedUi(ui);
    // The tolerance is shared by all dialogs of this class and outlives them. It is set before the
    // model is built, since the edit field is expected to start with it, and reset further down
    // for later tests.
    CPolygonDlg::LastTolerance() = 1;
    CChainList lines;
    CLayerList layers;
    AddTwoSquares(lines);
    // The model works on these two lists directly, so Apply and reject can be checked on them
    // without a document or view.
    CPolygonDlg model(lines, layers);
    CLineParamDlg dlg(model);
    EXPECT_EQ(dlg.windowTitle(), "Create Closed Polygons");
    EXPECT_EQ(dlg.Edit(167)->text(), "1");
    EXPECT_FALSE(dlg.Check(269)->isChecked());
    EXPECT_TRUE(dlg.Check(331)->isChecked());
    EXPECT_EQ(dlg.Check(331)->text(), "No Overlap Outlines");
    ASSERT_NE(dlg.HelpButton(), nullptr);
    dlg.HelpButton()->click();
    EXPECT_TRUE(ui.Saw(CPolygonDlg::kHelpText));

    ASSERT_NE(dlg.ApplyButton(), nullptr);
    EXPECT_TRUE(dlg.ApplyButton()->isEnabled());
    dlg.Edit(167)->setText("3");
    // Apply reads the text typed into the widget, builds at once and stores the tolerance. The
    // button then goes grey, so a second press cannot add the polygons again.
    dlg.ApplyButton()->click();
    EXPECT_EQ(lines.GetCount(), 9);
    EXPECT_FALSE(dlg.ApplyButton()->isEnabled()) << "applied once";
    EXPECT_EQ(CPolygonDlg::LastTolerance(), 3);
    // Rejecting after Apply removes the two polygons and their layer, 9 lines back to 7, though
    // the tolerance of 3 was already remembered.
    dlg.reject();
    EXPECT_EQ(lines.GetCount(), 7);
    EXPECT_EQ(layers.GetCount(), 1);
    CPolygonDlg::LastTolerance() = 1;

    CPolyLabelDlg label;
    CLineParamDlg labelDlg(label);
    ASSERT_NE(labelDlg.Radios(232), nullptr);
    EXPECT_EQ(labelDlg.Radios(232)->checkedId(), 0);
    EXPECT_EQ(labelDlg.Radios(232)->button(1)->text(), "All Lines");
    // Labelling has no Apply, so this dialog offers no step to take back on Cancel.
    EXPECT_EQ(labelDlg.ApplyButton(), nullptr);
}
