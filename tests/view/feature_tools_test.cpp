// The point, text block and note editors without a window, driven through
// the router as the view drives them: numbering points (auto-increment on
// new points and on assignment), moving, deleting and their undo; text
// blocks deleted with their lines and relinked by undo, grouping, Delete
// All as one undo step; notes typed into the text field and stored by the
// next command, rotation and moves in whole pixels per mouse event.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FakeToolHost.h"
#include "app/ZelDoc.h"
#include "formats/GenFile.h"
#include "platform/SafeFile.h"
#include "platform/UiServices.h"
#include "res/Resource.h"
#include "vectorize/CharRecog.h"
#include "support/TestImages.h"
#include "support/TestLines.h"
#include "support/TestSupport.h"
#include "view/CommandUndo.h"
#include "view/FeatureToolDialogs.h"
#include "view/NoteTool.h"
#include "view/PointTool.h"
#include "view/RegionTool.h"
#include "view/TextBlockTool.h"
#include "view/ToolCommands.h"
#include "view/ToolRouter.h"

namespace {

// A text field that keeps its text; the host counts the live ones.
struct FieldLog {
    // The constructor of a field counts up and its destructor down, so 0 tells a test that the
    // editor has closed its field.
    int live = 0;
    // Points into the field itself, so that a test can type by assigning through it. It is null
    // once the newest field is gone; tests check live before they use it.
    std::string *text = nullptr; // of the newest field
    RECT placed{0, 0, 0, 0};
};

// Stands in for the window's text field. The tool owns the object, while the test sees it through
// the shared FieldLog, which has to outlive every field.
class FakeTextField : public CToolTextField {
public:
    FakeTextField(FieldLog &log, const std::string &text) : m_log(log), m_text(text)
    {
        m_log.live++;
        m_log.text = &m_text;
    }
    ~FakeTextField() override
    {
        m_log.live--;
        // When a field is replaced, the new one may be made before the old one is destroyed. The
        // log then already points to the new text, and the old field must leave that pointer
        // alone.
        if (m_log.text == &m_text)
            m_log.text = nullptr;
    }
    void Place(const RECT &r) override { m_log.placed = r; }
    std::string GetText() const override { return m_text; }
    void SetText(const std::string &text) override { m_text = text; }

private:
    FieldLog &m_log;
    std::string m_text;
};

class FeatureHost : public FakeHost {
public:
    using FakeHost::FakeHost;
    // Tests end a selection by clearing hasSelection and leave the old rectangle in place; the
    // empty result keeps that stale rectangle from the tools.
    RECT GetSelectionRect() const override { return hasSelection ? selection : RECT{0, 0, 0, 0}; }
    std::unique_ptr<CToolTextField> CreateTextField(const RECT &r, const std::string &text) override
    {
        // Kept apart from fields.placed: this is the rectangle the field was created with, the
        // other is the one from its latest Place call.
        fieldRect = r;
        return std::make_unique<FakeTextField>(fields, text);
    }
    FieldLog fields;
    RECT fieldRect{0, 0, 0, 0};
};

// Scripted answers of the editors' dialogs.
class ScriptedFeatureDialogs : public CFeatureToolDialogs {
public:
    bool RunCurrentIdDlg(CCurrentIdModel &m) override
    {
        // Recorded before ok is looked at, so a cancelled dialog still shows a test which values
        // it was opened with. On Cancel the model goes back unchanged.
        seenId = m;
        if (!ok)
            return false;
        m = currentId;
        return true;
    }
    bool RunTextDeleteDlg(CTextDeleteModel &m) override
    {
        question = m.question;
        // The choice is written even when ok is FALSE. A caller that used the model after a
        // cancelled dialog would therefore be noticed.
        m.which = which;
        return ok;
    }
    bool RunOcrCharDlg(COcrCharModel &m) override
    {
        m.character = character;
        return ok;
    }
    bool ok = true;
    CCurrentIdModel currentId, seenId;
    int which = CTextDeleteModel::kWithin;
    std::string question, character;
};

// Drives the tools as mouse and menu would: the helpers send button and move events to the router,
// commands go through router.Command, and the results are read from the document, the fake host
// and the recorded user interface. Answers to questions and dialogs have to be prepared before the
// command that asks.
class FeatureToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterViewTools();
        RegisterFeatureTools();
    }
    void TearDown() override
    {
        // Registration is static, shared by every router in the process. Clearing each mode keeps
        // the tools of this test from reaching the next one.
        for (unsigned m = 0; m < kToolModeCount; m++)
            CToolRouter::RegisterTool(m, nullptr);
    }
    // The flags name the buttons still held, so the release comes without kMkLButton, as in
    // Windows mouse messages.
    void Click(POINT p, UINT flags = 0)
    {
        router.LButtonDown(p, kMkLButton | flags);
        router.LButtonUp(p, flags);
    }
    void Drag(std::vector<POINT> path)
    {
        // The path needs at least one point. Its last point is sent twice, as a move and as the
        // release, so the tool has already followed the mouse there when the button goes up.
        router.LButtonDown(path.front(), kMkLButton);
        for (size_t i = 1; i < path.size(); i++)
            router.MouseMove(path[i], kMkLButton);
        router.LButtonUp(path.back(), 0);
    }
    void Select(const RECT &r)
    {
        // Sets the state of the host directly. The router hears nothing of it; a tool finds the
        // selection when it next asks.
        host.hasSelection = true;
        host.selection = r;
    }
    CChain *AddLine(std::initializer_list<CPointf> pts)
    {
        CChain *line = doc.Vectors().EditLines()->NewChain();
        for (const CPointf &p : pts)
            line->AddPoint(p);
        // Comes after the last point, so that the line's rectangle covers all of them. The block
        // tests depend on where a line lies.
        line->RecalcRect();
        return line;
    }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // router goes before the host and document it works on, and each scope goes before the object
    // it was given.
    RecordingUiServices ui;
    ScopedUi scopedUi{ui};
    ScriptedFeatureDialogs dialogs;
    ScopedPrompts<CFeatureToolDialogs> scopedDialogs{dialogs};
    CZelDoc doc;
    FeatureHost host{&doc};
    CToolRouter router{host};
};

// --- Point editor ---------------------------------------------------------

TEST_F(FeatureToolsTest, NewPointsTakeTheAdvancedIdAndTheCurrentLayer)
{
    CLayer *layer = doc.Vectors().EditLayers()->AddNewLayer();
    doc.Vectors().EditLayers()->SetCurrentLayer(layer->m_name);
    // A new point advances the ID first and then uses it: 10 + 5 = 15, then 20 and 25. The
    // starting value 10 itself is not given to a point.
    doc.Vectors().EditPoints()->SetCurrentId(10.0f);
    doc.Vectors().EditPoints()->SetIdStep(5.0f);
    doc.Vectors().EditPoints()->SetAutoIncrement(1);
    CTool *tool = router.SetTool(kToolPoints);
    ASSERT_EQ(tool->GetType(), 3);
    EXPECT_EQ(tool->GetCursor(), kCursorCross);

    Click(POINT{10, 20});
    Click(POINT{30, 40});
    Click(POINT{50, 60});
    ASSERT_EQ(doc.Vectors().Points().GetCount(), 3);
    const float expected[] = {15.0f, 20.0f, 25.0f};
    int i = 0;
    // Points are listed in the order they were made, which lets the loop pair them with the
    // expected IDs. Layer and colour both come from the current layer.
    for (const PtItem *pt : doc.Vectors().Points()) {
        EXPECT_FLOAT_EQ(pt->id, expected[i++]) << "the step is added before every new point";
        EXPECT_EQ(pt->layer, layer->m_id);
        EXPECT_EQ(pt->color, layer->m_color);
    }
    EXPECT_FLOAT_EQ(doc.Vectors().Points().GetHead()->x, 10.0f);

    router.Undo();
    ASSERT_EQ(doc.Vectors().Points().GetCount(), 2);
    EXPECT_FLOAT_EQ(doc.Vectors().Points().GetTail()->id, 20.0f);
    router.Undo();
    router.Undo();
    EXPECT_TRUE(doc.Vectors().Points().IsEmpty());
    EXPECT_FALSE(router.CanUndo());
}

// Undo of a new point takes that point away, not an older one lying at
// the same place.
TEST_F(FeatureToolsTest, UndoOfANewPointRemovesThatPoint)
{
    PtItem *older = doc.Vectors().EditPoints()->AddPoint(10, 20, 99.0f, 3, RGB(0, 0, 255));
    ASSERT_TRUE(older);
    router.SetTool(kToolPoints);
    Click(POINT{10, 20});
    ASSERT_EQ(doc.Vectors().Points().GetCount(), 2);
    router.Undo();
    ASSERT_EQ(doc.Vectors().Points().GetCount(), 1);
    // Both points have the same coordinates, so the pointer is compared as well as the ID.
    EXPECT_EQ(doc.Vectors().Points().GetHead(), older);
    EXPECT_FLOAT_EQ(doc.Vectors().Points().GetHead()->id, 99.0f);
}

TEST_F(FeatureToolsTest, AssignIdNumbersClickedPointsAndUndoGivesTheOldIdBack)
{
    for (float x : {0.0f, 100.0f, 200.0f})
        doc.Vectors().EditPoints()->AddPoint(x, 50.0f, 7.0f, 11, RGB(1, 2, 3));
    // Assigning works the other way round from adding a point: the current ID is used first and
    // advanced afterwards. Three clicks give 100, 102 and 104 and leave 106 as the next value.
    doc.Vectors().EditPoints()->SetCurrentId(100.0f);
    doc.Vectors().EditPoints()->SetIdStep(2.0f);
    doc.Vectors().EditPoints()->SetAutoIncrement(1);
    router.SetTool(kToolPoints);
    router.Command(ID_POINT_ASSIGN_ID);
    EXPECT_EQ(router.GetTool()->GetCursor(), kCursorAssignId);
    EXPECT_EQ(ui.status, "Assign current ID value to a selected point.");

    // Far from every point: the nearest one is taken all the same.
    Click(POINT{-300, 400});
    Click(POINT{98, 49});
    Click(POINT{390, 60});
    std::vector<float> ids;
    for (const PtItem *pt : doc.Vectors().Points()) {
        ids.push_back(pt->id);
        EXPECT_EQ(pt->color, RGB(1, 2, 3)) << "assigning an ID leaves the colour";
    }
    EXPECT_EQ(ids, (std::vector<float>{100.0f, 102.0f, 104.0f}));
    EXPECT_FLOAT_EQ(doc.Vectors().Points().CurrentId(), 106.0f);

    // One step takes back one assignment. The last point has its old ID 7 again while the first
    // keeps 100.
    router.Undo();
    EXPECT_FLOAT_EQ(doc.Vectors().Points().GetTail()->id, 7.0f);
    EXPECT_FLOAT_EQ(doc.Vectors().Points().GetHead()->id, 100.0f);
}

TEST_F(FeatureToolsTest, MovedPointReturnsOnUndoAndFollowsTheMouse)
{
    PtItem *a = doc.Vectors().EditPoints()->AddPoint(20.0f, 20.0f, 1.0f, 11, 0);
    PtItem *b = doc.Vectors().EditPoints()->AddPoint(200.0f, 200.0f, 2.0f, 11, 0);
    router.SetTool(kToolPoints);
    router.Command(ID_POINT_MOVE);
    EXPECT_EQ(router.GetTool()->GetCursor(), kCursorMove);

    // The press misses both points and picks b, the nearer one. The point then goes to the mouse
    // itself: the distance of 10 and 20 at the press is not kept, and it ends exactly at the
    // release position.
    router.LButtonDown(POINT{190, 180}, kMkLButton);
    EXPECT_TRUE(host.capture);
    router.MouseMove(POINT{150, 160}, kMkLButton);
    // The cross follows the point, inverted.
    RecordingDrawContext dc;
    router.Draw(dc);
    ASSERT_FALSE(dc.ops.empty());
    EXPECT_TRUE(dc.ops[0].invert);
    router.MouseMove(POINT{120, 130}, kMkLButton);
    router.LButtonUp(POINT{120, 130}, 0);
    EXPECT_FALSE(host.capture);
    EXPECT_FLOAT_EQ(b->x, 120.0f);
    EXPECT_FLOAT_EQ(b->y, 130.0f);
    EXPECT_FLOAT_EQ(a->x, 20.0f);

    // The whole drag is one step, so the point returns to its place before the press, not to the
    // position of the previous move at (150, 160).
    router.Undo();
    EXPECT_FLOAT_EQ(b->x, 200.0f);
    EXPECT_FLOAT_EQ(b->y, 200.0f);
}

TEST_F(FeatureToolsTest, DeletingPointsOneByOneOrInASelection)
{
    // The points lie at x = 10, 30, 50 and 70 with the IDs 0 to 3, so each ID tells which point
    // survived.
    for (int i = 0; i < 4; i++)
        doc.Vectors().EditPoints()->AddPoint(10.0f + 20.0f * i, 10.0f, static_cast<float>(i), 11, 0);
    router.SetTool(kToolPoints);

    // A selection that holds no point: nothing to take back afterwards.
    Select(RECT{300, 300, 400, 400});
    // Each question takes one prepared answer, so it has to be queued before the command that
    // asks.
    ui.answers.push_back(Answer::Yes);
    router.Command(ID_POINT_DELETE);
    EXPECT_EQ(ui.events.back().text, "Delete all points within the selected region?");
    EXPECT_FALSE(router.CanUndo()) << "no record for a selection without points";
    EXPECT_FALSE(host.hasSelection) << "the selection is cleared";
    EXPECT_EQ(doc.Vectors().Points().GetCount(), 4);

    // Answered No: nothing happens, the selection stays.
    Select(RECT{0, 0, 45, 45});
    ui.answers.push_back(Answer::No);
    router.Command(ID_POINT_DELETE);
    EXPECT_EQ(doc.Vectors().Points().GetCount(), 4);
    EXPECT_TRUE(host.hasSelection);

    // The selection is still the one kept by the answer No. It reaches x = 45 and so takes the
    // points at 10 and 30, with the IDs 0 and 1.
    ui.answers.push_back(Answer::Yes);
    router.Command(ID_POINT_DELETE);
    ASSERT_EQ(doc.Vectors().Points().GetCount(), 2);
    EXPECT_FLOAT_EQ(doc.Vectors().Points().GetHead()->id, 2.0f);

    host.hasSelection = false;
    // The delete command has also left the editor in its delete mode, so a plain click removes the
    // nearest point, the one at x = 70 with ID 3.
    Click(POINT{71, 12});
    ASSERT_EQ(doc.Vectors().Points().GetCount(), 1);
    EXPECT_FLOAT_EQ(doc.Vectors().Points().GetHead()->id, 2.0f);

    // The first step brings back the clicked point 3, the second the points 0 and 1 of the
    // selection together. Since restored points are appended, the list reads 2, 3, 0, 1.
    router.Undo();
    router.Undo();
    ASSERT_EQ(doc.Vectors().Points().GetCount(), 4);
    // Restored points come back at the end.
    std::vector<float> ids;
    for (const PtItem *pt : doc.Vectors().Points())
        ids.push_back(pt->id);
    EXPECT_EQ(ids, (std::vector<float>{2.0f, 3.0f, 0.0f, 1.0f}));
}

TEST_F(FeatureToolsTest, SetIdValueByDialogOrOverASelection)
{
    doc.Vectors().EditPoints()->AddPoint(10.0f, 10.0f, 0.0f, 11, 0);
    doc.Vectors().EditPoints()->AddPoint(90.0f, 90.0f, 0.0f, 11, 0);
    doc.Vectors().EditPoints()->SetCurrentId(4.0f);
    doc.Vectors().EditPoints()->SetIdStep(3.0f);
    router.SetTool(kToolPoints);

    // Cancelled: nothing changes, the mode stays New.
    dialogs.ok = false;
    router.Command(ID_POINT_SET_ID);
    // The dialog opens with the document's present ID and step.
    EXPECT_FLOAT_EQ(dialogs.seenId.currentId, 4.0f);
    EXPECT_FLOAT_EQ(dialogs.seenId.step, 3.0f);
    EXPECT_EQ(static_cast<CPtsTool *>(router.GetTool())->GetMode(), CPtsTool::kNew);

    // OK without auto-increment keeps the old step.
    dialogs.ok = true;
    // The members are the ID, auto-increment and the step. The step 9 must be ignored here because
    // auto-increment is off; with the same step and TRUE further down it is taken.
    dialogs.currentId = CCurrentIdModel{8.0f, FALSE, 9.0f};
    router.Command(ID_POINT_SET_ID);
    EXPECT_FLOAT_EQ(doc.Vectors().Points().CurrentId(), 8.0f);
    EXPECT_FLOAT_EQ(doc.Vectors().Points().IdStep(), 3.0f);
    EXPECT_EQ(doc.Vectors().Points().m_color, doc.Vectors().Points().GetIdColor(8));
    EXPECT_EQ(static_cast<CPtsTool *>(router.GetTool())->GetMode(), CPtsTool::kAssignId);
    EXPECT_EQ(router.GetTool()->GetCursor(), kCursorAssignId);

    dialogs.currentId = CCurrentIdModel{8.0f, TRUE, 9.0f};
    router.Command(ID_POINT_SET_ID);
    EXPECT_EQ(doc.Vectors().Points().AutoIncrement(), 1);
    EXPECT_FLOAT_EQ(doc.Vectors().Points().IdStep(), 9.0f);

    // With a selection and Yes the points inside get the current ID.
    router.Command(ID_POINT_NEW);
    Select(RECT{0, 0, 50, 50});
    ui.answers.push_back(Answer::Yes);
    // A decoy: if the dialog decided the value, the point inside would get 99. It gets 8, the
    // current ID, and the point at (90, 90) outside the selection keeps 0.
    dialogs.currentId = CCurrentIdModel{99.0f, FALSE, 0.0f};
    router.Command(ID_POINT_SET_ID);
    EXPECT_FLOAT_EQ(doc.Vectors().Points().GetHead()->id, 8.0f);
    EXPECT_FLOAT_EQ(doc.Vectors().Points().GetTail()->id, 0.0f);
    EXPECT_EQ(static_cast<CPtsTool *>(router.GetTool())->GetMode(), CPtsTool::kNew) << "the mode stays";
    EXPECT_FALSE(host.hasSelection);
}

TEST_F(FeatureToolsTest, PointMenuChecksTheModeAndGreysWhatCannotBeDone)
{
    doc.Vectors().EditPoints()->AddPoint(10.0f, 10.0f, 3.5f, 11, 0);
    router.SetTool(kToolPoints);
    // The mode is taken although the menu item is greyed. Once a second layer exists, the item
    // shows up both enabled and checked without the command being given again.
    router.Command(ID_POINT_SET_LAYER);
    const CToolMenu *menu = router.PrepareMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->Find(ID_POINT_SET_LAYER)->enabled) << "one layer: nothing to move points to";
    EXPECT_FALSE(menu->Find(ID_POINT_SET_LAYER)->checked);
    EXPECT_FALSE(menu->Find(ID_EDIT_UNDO)->enabled);

    CLayer *layer = doc.Vectors().EditLayers()->AddNewLayer();
    doc.Vectors().EditLayers()->SetCurrentLayer(layer->m_name);
    // Enabled and checked states are worked out by PrepareMenu, so it has to be called again after
    // every change that should show.
    menu = router.PrepareMenu();
    EXPECT_TRUE(menu->Find(ID_POINT_SET_LAYER)->enabled);
    EXPECT_TRUE(menu->Find(ID_POINT_SET_LAYER)->checked);
    Click(POINT{400, 400});
    EXPECT_EQ(doc.Vectors().Points().GetHead()->layer, layer->m_id);

    // The click at (0, 0) asks for the nearest point, and the status line gives its ID with three
    // decimals, 3.5 as 3.500.
    router.Command(ID_POINT_SHOW_ID);
    Click(POINT{0, 0});
    EXPECT_EQ(ui.status, "Layer: " + layer->m_name + "    ID: 3.500");
    EXPECT_FALSE(router.PrepareMenu()->Find(ID_POINT_NEW)->checked);
    EXPECT_TRUE(router.PrepareMenu()->Find(ID_POINT_SHOW_ID)->checked);
}

// --- Text block editor ----------------------------------------------------

class TextBlockToolTest : public FeatureToolsTest {
protected:
    void SetUp() override
    {
        // First, since the tools have to be registered before SetTool below can make one.
        FeatureToolsTest::SetUp();
        // Three blocks in a row, linked a -> b -> c.
        a = doc.Vectors().EditTextBlocks()->AddBox(RECT{10, 10, 30, 30}, 0);
        b = doc.Vectors().EditTextBlocks()->AddBox(RECT{40, 10, 60, 30}, 0);
        c = doc.Vectors().EditTextBlocks()->AddBox(RECT{70, 10, 90, 30}, 0);
        BoxView all;
        for (CBox *box : doc.Vectors().TextBlocks())
            all.Add(box);
        // The links between blocks and their order in the document's list are separate things.
        // LinkInOrder sets the links from the order of this view.
        LinkInOrder(all);
        inB = AddLine({{45, 15}, {55, 25}});
        crossingB = AddLine({{50, 20}, {50, 80}});
        outside = AddLine({{200, 200}, {220, 220}});
        router.SetTool(kToolTextBlocks);
    }
    CBox *a = nullptr, *b = nullptr, *c = nullptr;
    CChain *inB = nullptr, *crossingB = nullptr, *outside = nullptr;
};

TEST_F(TextBlockToolTest, DeleteTextLinesTakesTheBlockAndUndoRelinksIt)
{
    router.Command(ID_BLOCK_DELETE_TEXT_LINES);
    EXPECT_EQ(router.GetTool()->GetCursor(), kCursorDelete);
    Click(POINT{300, 300});
    EXPECT_EQ(ui.Messages().back(), "Please click within a box to delete.");
    EXPECT_FALSE(router.CanUndo());

    Click(POINT{50, 20});
    EXPECT_EQ(doc.Vectors().TextBlocks().GetCount(), 2);
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 2) << "only the line wholly inside the block goes";
    EXPECT_FALSE(doc.Vectors().Lines().Contains(inB));
    // The neighbours of the deleted block lose their links to it and are not joined to each other,
    // so the string falls apart into a and c.
    EXPECT_EQ(a->m_next, nullptr);
    EXPECT_EQ(c->m_prev, nullptr);

    router.Undo();
    ASSERT_EQ(doc.Vectors().TextBlocks().GetCount(), 3);
    // The same object returns, which is why the pointer b can be compared again. It goes to the
    // end of the list, yet its links put it back between a and c: code that needs the reading
    // order must follow the links.
    EXPECT_EQ(doc.Vectors().TextBlocks().GetTail(), b);
    EXPECT_EQ(a->m_next, b);
    EXPECT_EQ(b->m_prev, a);
    EXPECT_EQ(b->m_next, c);
    EXPECT_EQ(c->m_prev, b);
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 3);
    EXPECT_TRUE(doc.Vectors().Lines().Contains(inB));
}

TEST_F(TextBlockToolTest, RemoveBlockByClickOrOverASelection)
{
    router.Command(ID_BLOCK_REMOVE);
    EXPECT_EQ(router.GetTool()->GetCursor(), kCursorRemoveBlock);
    EXPECT_EQ(ui.status, "Remove text block markers. Lines are not affected.");
    Click(POINT{20, 20});
    EXPECT_EQ(doc.Vectors().TextBlocks().GetCount(), 2);
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 3);
    EXPECT_EQ(b->m_prev, nullptr);
    // Makes sure that there is a record, so that the check after the selection shows it being
    // dropped and not merely missing.
    ASSERT_TRUE(router.CanUndo());

    // Over a selection: no undo, and the records that might reach the
    // freed blocks are gone.
    Select(RECT{35, 0, 65, 40});
    ui.answers.push_back(Answer::Yes);
    router.Command(ID_BLOCK_REMOVE);
    EXPECT_EQ(ui.events.back().text, "Delete all text block markers in the selected region?");
    ASSERT_EQ(doc.Vectors().TextBlocks().GetCount(), 1);
    // Block b is gone with the selection, and with the records dropped a is not kept either. From
    // here on the test may look at c alone.
    EXPECT_EQ(doc.Vectors().TextBlocks().GetHead(), c);
    EXPECT_EQ(c->m_prev, nullptr);
    EXPECT_FALSE(router.CanUndo());
}

TEST_F(TextBlockToolTest, GroupingNeedsTwoBlocksAndUndoDissolvesTheGroup)
{
    // SetUp has linked the blocks; grouping has to start from single ones for the links checked
    // below to come from the drag.
    a->Unlink();
    b->Unlink();
    c->Unlink();
    router.Command(ID_BLOCK_GROUP);
    // A segment over one block only.
    Drag({POINT{15, 20}, POINT{20, 20}, POINT{25, 20}});
    EXPECT_EQ(ui.Messages().back(), "Please select two or more to group.");
    EXPECT_EQ(a->m_next, nullptr);
    EXPECT_FALSE(router.CanUndo());

    // Drawn from the right: the string runs from c to a.
    Drag({POINT{85, 20}, POINT{50, 20}, POINT{15, 20}});
    EXPECT_EQ(c->m_next, b);
    EXPECT_EQ(b->m_next, a);
    EXPECT_EQ(a->m_prev, b);
    // The blocks were single before the drag, so undo leaves them without links on either side.
    router.Undo();
    for (CBox *box : {a, b, c}) {
        EXPECT_EQ(box->m_prev, nullptr);
        EXPECT_EQ(box->m_next, nullptr);
    }

    router.Command(ID_BLOCK_UNGROUP);
    // Both points lie in block b. Ungrouping needs two blocks as well, even though b could be cut
    // from a string.
    Drag({POINT{45, 20}, POINT{50, 22}});
    EXPECT_EQ(ui.Messages().back(), "Please select two or more to ungroup.");
}

TEST_F(TextBlockToolTest, UngroupCutsTheLinksAndUndoRestoresThem)
{
    router.Command(ID_BLOCK_UNGROUP);
    Drag({POINT{15, 20}, POINT{40, 20}, POINT{85, 20}});
    for (CBox *box : {a, b, c}) {
        EXPECT_EQ(box->m_prev, nullptr);
        EXPECT_EQ(box->m_next, nullptr);
    }
    // The links come back in their old direction a, b, c, from the record and not from a new drag.
    router.Undo();
    EXPECT_EQ(a->m_next, b);
    EXPECT_EQ(b->m_next, c);
}

TEST_F(TextBlockToolTest, AddBlockOnlyByADragToTheRightAndDown)
{
    // Adding blocks is the mode the editor starts in; no command has been given yet.
    EXPECT_EQ(static_cast<CTextTool *>(router.GetTool())->GetMode(), CTextTool::kAddBlock);
    router.LButtonDown(POINT{100, 100}, kMkLButton);
    EXPECT_TRUE(host.clipped) << "the cursor stays in the window";
    router.MouseMove(POINT{130, 120}, kMkLButton);
    RecordingDrawContext dc;
    router.Draw(dc);
    ASSERT_FALSE(dc.ops.empty());
    EXPECT_TRUE(dc.ops[0].invert);
    router.MouseMove(POINT{150, 140}, kMkLButton);
    router.LButtonUp(POINT{150, 140}, 0);
    EXPECT_FALSE(host.clipped);
    ASSERT_EQ(doc.Vectors().TextBlocks().GetCount(), 4);
    const CBox *added = doc.Vectors().TextBlocks().GetTail();
    // A drawn block carries the tag -1, unlike the blocks of SetUp, which were added with 0.
    EXPECT_EQ(added->m_tag, -1);
    EXPECT_EQ(added->m_rect.left, 100);
    EXPECT_EQ(added->m_rect.bottom, 140);

    Drag({POINT{150, 150}, POINT{120, 120}, POINT{100, 100}});
    EXPECT_EQ(doc.Vectors().TextBlocks().GetCount(), 4) << "up and to the left adds nothing";

    // One step must reach the added block. Had the refused drag left a record of its own, this
    // undo would have used that up and the count would still be 4.
    router.Undo();
    EXPECT_EQ(doc.Vectors().TextBlocks().GetCount(), 3);
}

TEST_F(TextBlockToolTest, DeleteAllIsOneUndoStep)
{
    // Block a has a line inside; the selection meets only block a.
    CChain *inA = AddLine({{15, 15}, {25, 25}});
    // The selection ends at x = 35, before block b begins at 40.
    Select(RECT{0, 0, 35, 35});
    dialogs.ok = false;
    router.Command(ID_BLOCK_DELETE_ALL);
    EXPECT_EQ(dialogs.question, "Delete all lines marked by text in the selected region?");
    EXPECT_EQ(doc.Vectors().TextBlocks().GetCount(), 3) << "cancelled";

    dialogs.ok = true;
    // The selection limits the lines, not the blocks. All three blocks go, but of the four lines
    // just inA is taken, because it lies in the one block that meets the selection.
    router.Command(ID_BLOCK_DELETE_ALL);
    EXPECT_TRUE(doc.Vectors().TextBlocks().IsEmpty()) << "every block goes";
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 3) << "only the lines of blocks meeting the selection";
    EXPECT_FALSE(doc.Vectors().Lines().Contains(inA));
    EXPECT_TRUE(doc.Vectors().Lines().Contains(inB));

    router.Undo();
    EXPECT_EQ(doc.Vectors().TextBlocks().GetCount(), 3);
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 4);
    EXPECT_EQ(a->m_next, b) << "the strings come back as they were";
    EXPECT_EQ(b->m_next, c);
    // Blocks, links and lines came back together, and nothing is left to undo: the command made a
    // single record.
    EXPECT_FALSE(router.CanUndo());

    // Without a selection, the crossing choice takes the crossing line too.
    host.hasSelection = false;
    dialogs.which = CTextDeleteModel::kCrossing;
    // Of the four lines, inA and inB lie inside blocks and crossingB leaves one, so three go and
    // one stays.
    router.Command(ID_BLOCK_DELETE_ALL);
    EXPECT_EQ(dialogs.question, "Delete all lines marked by text blocks in the entire image?");
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 1);
    EXPECT_EQ(doc.Vectors().Lines().GetHead(), outside);
}

// Lines deleted with text blocks come back where they stood in the list:
// an export after the deletion and its undo is the one before, byte for
// byte.
TEST_F(TextBlockToolTest, UndoPutsTheLinesOfDeletedBlocksBackWhereTheyStood)
{
    // Lines of blocks a and c between the others, so that none stood at the end.
    AddLine({{15, 15}, {25, 25}});
    AddLine({{300, 300}, {320, 310}});
    AddLine({{75, 15}, {85, 25}});
    AddLine({{400, 10}, {410, 90}});
    TempDir dir;
    // Writes the lines to a file and returns its bytes. The check for an empty result matters
    // because two failed exports would otherwise compare equal.
    const auto exported = [&](const char *name) {
        std::vector<uint8_t> bytes = GenExportBytes(doc.Vectors().Lines(), dir.File(name));
        EXPECT_FALSE(bytes.empty()) << name;
        return bytes;
    };
    const std::vector<uint8_t> before = exported("before.gen");
    // The seven lines are the three of SetUp and the four added above. Block b holds one, so 6
    // remain; deleting all lines inside takes three, leaving 4; the crossing choice also takes
    // crossingB, leaving 3.
    struct Case {
        const char *deletion;
        std::function<void()> run;
        int remaining;
    } cases[] = {
        {"Delete Text Lines in one block",
         [&] {
             router.Command(ID_BLOCK_DELETE_TEXT_LINES);
             Click(POINT{50, 20});
         },
         6},
        {"Delete All, lines inside",
         [&] {
             host.hasSelection = false;
             dialogs.which = CTextDeleteModel::kWithin;
             router.Command(ID_BLOCK_DELETE_ALL);
         },
         4},
        {"Delete All, lines crossing",
         [&] {
             host.hasSelection = false;
             dialogs.which = CTextDeleteModel::kCrossing;
             router.Command(ID_BLOCK_DELETE_ALL);
         },
         3},
    };
    // The cases share one document. Each starts from what the undo before it restored, so an undo
    // that went wrong would also upset the counts of the next case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.deletion);
        c.run();
        EXPECT_EQ(doc.Vectors().Lines().GetCount(), c.remaining);
        router.Undo();
        EXPECT_EQ(exported("after.gen"), before);
    }
}

TEST_F(TextBlockToolTest, TrainAndTestOcrOnTheImageInsideABlock)
{
    // The size and format have to be set before Alloc, which makes the pixels from them. At 100 by
    // 40 the image covers all three blocks.
    doc.Raster().EditImage()->width = 100;
    doc.Raster().EditImage()->height = 40;
    doc.Raster().EditImage()->planes = 1;
    doc.Raster().EditImage()->bitsPerSample = 8;
    doc.Raster().EditImage()->kind = RI_KIND_BLACK_IS_ZERO;
    ASSERT_TRUE(doc.Raster().EditImage()->Alloc());
    router.Command(ID_BLOCK_TRAIN_OCR);
    Click(POINT{300, 300});
    EXPECT_EQ(ui.Messages().back(), "Please click within a box to select.");

    dialogs.character = "";
    Click(POINT{20, 20});
    ASSERT_EQ(doc.Vectors().Characters().GetCount(), 1);
    EXPECT_EQ(doc.Vectors().Characters().GetAt(0)->m_code, 0) << "an empty entry trains the code 0";
    dialogs.character = "A";
    // Each click in a block trains one more character, with the code taken from the dialog's
    // answer.
    Click(POINT{50, 20});
    ASSERT_EQ(doc.Vectors().Characters().GetCount(), 2);
    EXPECT_EQ(doc.Vectors().Characters().GetAt(1)->m_code, 'A');

    router.Command(ID_BLOCK_TEST_OCR);
    EXPECT_EQ(router.GetTool()->GetCursor(), kCursorPick);
    Click(POINT{80, 20});
    // rfind with position 0 tests whether the status begins with this text. Which character is
    // detected is left open.
    EXPECT_EQ(ui.status.rfind("Detected character is: ", 0), 0u) << ui.status;
}

// --- Convert to Text Notes and its undo ------------------------------------

// The conversion as the view runs it: the document's operation, its record
// handed to the router.
class TextNotesUndoTest : public TextBlockToolTest {
protected:
    void SetUp() override
    {
        TextBlockToolTest::SetUp();
        // The conversion is a command of the document, so the tests start outside the text block
        // editor.
        router.SetTool(kToolRegion);
        // A square in every block, trained as "X" from the first.
        auto img = MakeImage(120, 40, 1, 1, RI_KIND_WHITE_IS_ZERO, 0);
        // Each block is 20 pixels wide and high; the margin of 4 leaves a square of 12 by 12. As
        // all three squares are alike, training the first as X makes the string read XXX.
        for (const CBox *box : doc.Vectors().TextBlocks())
            for (int y = box->m_rect.top + 4; y < box->m_rect.bottom - 4; y++)
                for (int x = box->m_rect.left + 4; x < box->m_rect.right - 4; x++)
                    img->SetPixel1(x, y, 1);
        ASSERT_TRUE(doc.Raster().EditImage()->CopyFrom(*img, 1, 1));
        doc.UpdateWorkspaceRect();
        doc.Vectors().EditCharacters()->AddTrainingChar(doc.Raster().Image(), doc.Raster().Thresholds(), a->m_rect,
                                                        'X');
        // A line inside block c on a locked layer, and a note made before.
        CLayer *layer = doc.Vectors().EditLayers()->AddNewLayer();
        // The line lies inside block c just as inB lies inside b, so the layer's lock is what
        // keeps it from being removed.
        layer->SetLocked(TRUE);
        lockedInC = AddLine({{75, 15}, {85, 25}});
        lockedInC->m_layer = static_cast<int16_t>(layer->m_id);
        older = doc.Vectors().EditNotes()->AddNote(RECT{0, 35, 10, 40}, "older");
        // Taken last, once every line of the test exists.
        before = LinesNow();
    }
    // Holds the pointers in list order. Comparing two of these lists therefore checks at once that
    // the same lines are there and that they stand in the same places.
    std::vector<const CChain *> LinesNow() const
    {
        return std::vector<const CChain *>(doc.Vectors().Lines().begin(), doc.Vectors().Lines().end());
    }
    std::string Convert()
    {
        // The order matters. The conversion fills the record through Taken, Done closes it
        // afterwards, and the report has to be read before the record moves to the router, as undo
        // is empty from then on.
        auto undo = std::make_unique<CTextNotesUndo>();
        doc.Vectors().ConvertTextBlocksToNotes(&undo->Taken());
        undo->Done();
        const std::string report = undo->Report();
        router.KeepCommandUndo(std::move(undo));
        return report;
    }
    // The older note is compared by pointer and has to be the only one left, so the converted note
    // must be gone and the older one untouched.
    void ExpectAsBefore()
    {
        EXPECT_EQ(LinesNow(), before) << "the lines back where they were";
        ASSERT_EQ(doc.Vectors().Notes().GetCount(), 1);
        EXPECT_EQ(doc.Vectors().Notes().GetHead(), older);
        ASSERT_EQ(doc.Vectors().TextBlocks().GetCount(), 3);
        EXPECT_EQ(a->m_next, b);
        EXPECT_EQ(b->m_next, c);
        EXPECT_EQ(c->m_prev, b);
    }
    CChain *lockedInC = nullptr;
    CNote *older = nullptr;
    std::vector<const CChain *> before;
};

TEST_F(TextNotesUndoTest, OneStepBackThroughUndoOrCtrlZAndLockedLinesStay)
{
    EXPECT_FALSE(router.CanUndo());
    // Four lines exist: inB is removed and lockedInC kept, which gives the two counts of 1. The
    // crossing line and the one outside are not part of the report.
    EXPECT_EQ(Convert(), "Text notes made: 1. Lines inside the text blocks removed: 1, kept on locked layers: 1. "
                         "Edit > Undo takes the conversion back.");
    ASSERT_EQ(doc.Vectors().Notes().GetCount(), 2);
    // The three blocks are linked, so they become one note holding all their characters, not three
    // notes.
    EXPECT_EQ(doc.Vectors().Notes().GetTail()->m_text, "XXX");
    EXPECT_TRUE(doc.Vectors().TextBlocks().IsEmpty());
    EXPECT_EQ(LinesNow(), (std::vector<const CChain *>{crossingB, outside, lockedInC}));

    // Edit > Undo and the tool bar's Undo: the command of the router.
    CCommandMap commands;
    AddToolCommands(commands, router, host);
    ASSERT_TRUE(CommandUiState(commands, ID_EDIT_UNDO).IsEnabled());
    commands.Execute(ID_EDIT_UNDO);
    ExpectAsBefore();
    EXPECT_EQ(ui.status, "Convert to Text Notes taken back. Notes removed: 1. Lines restored: 1. Text blocks restored: 3.");
    EXPECT_FALSE(CommandUiState(commands, ID_EDIT_UNDO).IsEnabled()) << "one step, no more";

    // Ctrl+Z.
    Convert();
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 3);
    // The same single step, reached through the keyboard instead of the command map.
    router.Char('Z', 1, kMkControl);
    ExpectAsBefore();

    // Anything else that changes what it took or made ends it.
    Convert();
    // This frees the converted note the record refers to. The record must be dropped, and the
    // following Undo has to do nothing: the lines stay at 3.
    doc.Vectors().EditNotes()->DeleteAll();
    EXPECT_FALSE(router.CanUndo());
    router.Undo();
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 3);
}

TEST_F(TextNotesUndoTest, AnEditorsOwnEditsComeBackFirst)
{
    router.SetTool(kToolNotes);
    Convert();
    // A note typed after the conversion.
    Drag({POINT{200, 200}, POINT{260, 230}});
    *host.fields.text = "typed";
    // The command stores the pending text before it changes the mode, which makes the third note
    // next to the older and the converted one.
    router.Command(ID_NOTE_MODIFY);
    ASSERT_EQ(doc.Vectors().Notes().GetCount(), 3);
    router.Undo();
    EXPECT_EQ(doc.Vectors().Notes().GetCount(), 2) << "the typed note first";
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 3);
    // With the editor's own step used up, the router goes on to the conversion, although the note
    // editor is still the current tool.
    router.Undo();
    ExpectAsBefore();

    // A converted note deleted in the editor and brought back by its undo
    // is the note the conversion made.
    Convert();
    router.Command(ID_NOTE_DELETE);
    Click(POINT{50, 20});
    ASSERT_EQ(doc.Vectors().Notes().GetCount(), 1);
    // The editor returns the very object it took out, so the conversion's record still recognises
    // its note and can be undone next.
    router.Undo();
    EXPECT_EQ(doc.Vectors().Notes().GetCount(), 2);
    router.Undo();
    ExpectAsBefore();

    // A converted note changed for good: the conversion no longer knows
    // its notes, and stays.
    Convert();
    router.Command(ID_NOTE_MODIFY);
    Click(POINT{50, 20});
    *host.fields.text = "XYZ";
    // Choosing another mode stores the changed text. Leaving the editor in the next line also ends
    // its own undo steps, so neither the edit nor the conversion can be taken back.
    router.Command(ID_NOTE_ADD);
    router.SetTool(kToolRegion);
    EXPECT_FALSE(router.CanUndo());
    router.Undo();
    EXPECT_EQ(doc.Vectors().Notes().GetTail()->m_text, "XYZ");
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 3);
}

// --- Note editor ----------------------------------------------------------

TEST_F(FeatureToolsTest, TypedNoteIsStoredByDoneAndAnEmptyTextMakesNone)
{
    CLayer *layer = doc.Vectors().EditLayers()->AddNewLayer();
    doc.Vectors().EditLayers()->SetCurrentLayer(layer->m_name);
    router.SetTool(kToolNotes);
    ASSERT_EQ(router.GetToolType(), 6);

    Drag({POINT{10, 20}, POINT{60, 40}, POINT{110, 50}});
    ASSERT_EQ(host.fields.live, 1);
    // At the default scale the rectangle of the field equals the dragged one. It runs from the
    // press to the release; the point between them has no part in it.
    EXPECT_EQ(host.fieldRect.left, 10);
    EXPECT_EQ(host.fieldRect.bottom, 50);
    // Every repaint places the field over the note's rectangle.
    RecordingDrawContext dc;
    router.Draw(dc);
    EXPECT_EQ(host.fields.placed.right, 110);
    *host.fields.text = "Main Street";
    EXPECT_TRUE(doc.Vectors().Notes().IsEmpty()) << "the note is made when its text is stored";
    // Done stores the text, closes the field and returns to the region tool, in that one call.
    router.Done();
    ASSERT_EQ(doc.Vectors().Notes().GetCount(), 1);
    const CNote *note = doc.Vectors().Notes().GetHead();
    EXPECT_EQ(note->m_text, "Main Street");
    EXPECT_EQ(note->m_rect.left, 10);
    EXPECT_EQ(note->m_rect.top, 20);
    EXPECT_EQ(note->m_rect.right, 110);
    EXPECT_EQ(note->m_rect.bottom, 50);
    EXPECT_EQ(note->m_layer, layer->m_id);
    EXPECT_EQ(note->m_angle, 0);
    EXPECT_EQ(host.fields.live, 0);
    EXPECT_EQ(router.GetMode(), kToolRegion);

    router.SetTool(kToolNotes);
    Drag({POINT{200, 200}, POINT{250, 230}});
    ASSERT_EQ(host.fields.live, 1);
    // A command that leaves a pending field also ends it. With nothing typed, the field closes
    // without a note.
    router.Command(ID_NOTE_MODIFY);
    EXPECT_EQ(host.fields.live, 0);
    EXPECT_EQ(doc.Vectors().Notes().GetCount(), 1) << "an empty text makes no note";
}

// Enter in the field stores the text as Done does, for a new note and for
// a modified one.
TEST_F(FeatureToolsTest, EnterInTheFieldStoresTheText)
{
    router.SetTool(kToolNotes);
    Drag({POINT{10, 20}, POINT{110, 50}});
    ASSERT_EQ(host.fields.live, 1);
    *host.fields.text = "Main Street";
    CNoteTool *tool = static_cast<CNoteTool *>(router.GetTool());
    ASSERT_TRUE(tool->GetTextField()->onEnter);
    // The handler closes the field it belongs to, so that field must not be used after the call.
    // For the second Enter the test asks the tool for its field again.
    tool->GetTextField()->onEnter();
    ASSERT_EQ(doc.Vectors().Notes().GetCount(), 1);
    EXPECT_EQ(doc.Vectors().Notes().GetHead()->m_text, "Main Street");
    EXPECT_EQ(host.fields.live, 0);

    router.Command(ID_NOTE_MODIFY);
    Click(POINT{60, 35});
    ASSERT_EQ(host.fields.live, 1);
    *host.fields.text = "High Street";
    tool->GetTextField()->onEnter();
    EXPECT_EQ(doc.Vectors().Notes().GetHead()->m_text, "High Street");
    EXPECT_EQ(host.fields.live, 0);
    // The pointer was taken before the first Enter; neither storing the text nor changing the mode
    // replaces the tool.
    EXPECT_EQ(router.GetTool(), tool) << "the tool stays";
}

TEST_F(FeatureToolsTest, ClickOutsideStoresTheTextAndADragInsideThrowsItAway)
{
    router.SetTool(kToolNotes);
    Drag({POINT{10, 10}, POINT{100, 60}});
    *host.fields.text = "first";
    // A new rectangle dragged inside the pending one.
    Drag({POINT{20, 20}, POINT{80, 50}});
    EXPECT_EQ(*host.fields.text, "") << "a fresh empty field";
    EXPECT_TRUE(doc.Vectors().Notes().IsEmpty());
    *host.fields.text = "second";
    // Outside the pending rectangle: its text is stored first.
    Drag({POINT{200, 200}, POINT{300, 260}});
    ASSERT_EQ(doc.Vectors().Notes().GetCount(), 1);
    EXPECT_EQ(doc.Vectors().Notes().GetHead()->m_text, "second");
    EXPECT_EQ(doc.Vectors().Notes().GetHead()->m_rect.left, 20);
    EXPECT_EQ(host.fields.live, 1);
    // A click that drags nothing leaves the new field in place.
    Click(POINT{250, 230});
    EXPECT_EQ(host.fields.live, 1);
}

TEST_F(FeatureToolsTest, ModifyDeleteAndSetLayerActOnTheNearestNote)
{
    router.SetTool(kToolNotes);
    router.Command(ID_NOTE_DELETE);
    // With no notes at all there is nothing near the click. Each of the three modes has its own
    // wording for this.
    Click(POINT{5, 5});
    EXPECT_EQ(ui.Messages().back(), "Please click to the center of the text box to select.");
    router.Command(ID_NOTE_MODIFY);
    Click(POINT{5, 5});
    EXPECT_EQ(ui.Messages().back(), "Please click within a box to select.");
    router.Command(ID_NOTE_MOVE);
    Click(POINT{5, 5});
    EXPECT_EQ(ui.Messages().back(), "Please select within the text note box.");

    CNote *left = doc.Vectors().EditNotes()->AddNote(RECT{0, 0, 100, 20}, "left");
    CNote *right = doc.Vectors().EditNotes()->AddNote(RECT{300, 0, 400, 20}, "right");
    router.Command(ID_NOTE_MODIFY);
    // The click lies outside both boxes and picks by distance to the centre: about 108 pixels to
    // (350, 10) against 256 to (50, 10).
    Click(POINT{290, 100});
    ASSERT_EQ(host.fields.live, 1);
    EXPECT_EQ(*host.fields.text, "right");
    *host.fields.text = "changed";
    // The click lies outside the pending note, so it stores the text. It does not pick the left
    // note as well, which is why no field is open afterwards.
    Click(POINT{0, 0}); // stores the text
    EXPECT_EQ(right->m_text, "changed");
    EXPECT_EQ(left->m_text, "left");
    EXPECT_EQ(host.fields.live, 0);

    CLayer *layer = doc.Vectors().EditLayers()->AddNewLayer();
    doc.Vectors().EditLayers()->SetCurrentLayer(layer->m_name);
    router.Command(ID_NOTE_SET_LAYER);
    EXPECT_TRUE(router.PrepareMenu()->Find(ID_NOTE_SET_LAYER)->checked);
    Click(POINT{60, 60});
    EXPECT_EQ(left->m_layer, layer->m_id);
    EXPECT_EQ(right->m_layer, 0);

    router.Command(ID_NOTE_DELETE);
    Click(POINT{390, 5});
    ASSERT_EQ(doc.Vectors().Notes().GetCount(), 1);
    EXPECT_EQ(doc.Vectors().Notes().GetHead(), left);
    // The selection covers just a corner of the note, and the note is deleted all the same: it
    // need not lie wholly inside.
    Select(RECT{0, 0, 10, 10});
    ui.answers.push_back(Answer::Yes);
    router.Command(ID_NOTE_DELETE);
    EXPECT_TRUE(doc.Vectors().Notes().IsEmpty());
}

// Every edit of the note editor is one step of Undo, a deleted note
// included.
TEST_F(FeatureToolsTest, EveryNoteEditIsOneStepOfUndo)
{
    CNote *first = doc.Vectors().EditNotes()->AddNote(RECT{0, 0, 100, 20}, "first");
    CNote *second = doc.Vectors().EditNotes()->AddNote(RECT{300, 0, 400, 20}, "second");
    router.SetTool(kToolNotes);
    EXPECT_FALSE(router.PrepareMenu()->Find(ID_EDIT_UNDO)->enabled);

    // Added, deleted by a click, deleted in a selection.
    Drag({POINT{10, 100}, POINT{110, 130}});
    *host.fields.text = "typed";
    // Stores the typed note first and then switches to deleting, so three notes exist before the
    // first click.
    router.Command(ID_NOTE_DELETE);
    ASSERT_EQ(doc.Vectors().Notes().GetCount(), 3);
    EXPECT_TRUE(router.PrepareMenu()->Find(ID_EDIT_UNDO)->enabled);
    Click(POINT{350, 10});
    EXPECT_FALSE(doc.Vectors().Notes().Contains(second));
    // Takes the first and the typed note in one go, which makes them a single step: the undo below
    // brings both back together.
    Select(RECT{0, 0, 200, 200});
    ui.answers.push_back(Answer::Yes);
    router.Command(ID_NOTE_DELETE);
    EXPECT_TRUE(doc.Vectors().Notes().IsEmpty());
    router.Undo();
    EXPECT_EQ(doc.Vectors().Notes().GetCount(), 2);
    EXPECT_TRUE(doc.Vectors().Notes().Contains(first));
    router.Undo();
    EXPECT_TRUE(doc.Vectors().Notes().Contains(second)) << "the very note comes back";
    // The third step takes back the adding of the typed note, which had itself been deleted and
    // restored in between. The record still finds it.
    router.Undo();
    EXPECT_EQ(doc.Vectors().Notes().GetCount(), 2);
    for (const CNote *n : doc.Vectors().Notes())
        EXPECT_NE(n->m_text, "typed");
    EXPECT_FALSE(router.CanUndo());

    // Text, layer, place and angle of the first note.
    host.hasSelection = false;
    CLayer *layer = doc.Vectors().EditLayers()->AddNewLayer();
    doc.Vectors().EditLayers()->SetCurrentLayer(layer->m_name);
    router.Command(ID_NOTE_MODIFY);
    Click(POINT{50, 10});
    *host.fields.text = "changed";
    router.Command(ID_NOTE_SET_LAYER);
    Click(POINT{50, 10});
    router.Command(ID_NOTE_MOVE);
    // The note moves by (20, 20), to left 20 and top 20. Its centre is then at (70, 30), and the
    // click and the rotation that follow are aimed at that new place.
    Drag({POINT{50, 10}, POINT{70, 30}});
    Click(POINT{70, 30}); // a move that goes nowhere is no step
    router.Command(ID_NOTE_ROTATE);
    Drag({POINT{170, 40}, POINT{70, 140}});
    EXPECT_EQ(first->m_text, "changed");
    EXPECT_EQ(first->m_layer, layer->m_id);
    EXPECT_EQ(first->m_rect.left, 20);
    EXPECT_NE(first->m_angle, 0);
    router.Undo();
    EXPECT_EQ(first->m_angle, 0);
    EXPECT_EQ(first->m_rect.left, 20);
    router.Undo();
    EXPECT_EQ(first->m_rect.left, 0);
    EXPECT_EQ(first->m_rect.bottom, 20);
    router.Undo();
    EXPECT_EQ(first->m_layer, 0);
    router.Undo();
    EXPECT_EQ(first->m_text, "first");
    // Four undos for text, layer, place and angle have emptied the list, so the click without a
    // move was not recorded.
    EXPECT_FALSE(router.CanUndo());
}

TEST_F(FeatureToolsTest, NoteMovesByWholePixelsPerMouseEvent)
{
    // Four client pixels per image pixel.
    host.view.scale = 4.0;
    CNote *note = doc.Vectors().EditNotes()->AddNote(RECT{10, 10, 30, 20}, "n");
    router.SetTool(kToolNotes);
    router.Command(ID_NOTE_MOVE);
    // The note's centre is (20, 15) in the image, which is (80, 60) in client pixels at this
    // scale.
    router.LButtonDown(POINT{80, 60}, kMkLButton);
    // Eight moves of a quarter image pixel each: none is a whole pixel.
    for (int i = 1; i <= 8; i++)
        router.MouseMove(POINT{80 + i, 60}, kMkLButton);
    // The fractions are dropped at every event and not added up. The eight moves make two image
    // pixels together, yet the note has not moved.
    EXPECT_EQ(note->m_rect.left, 10);
    // One move of eight client pixels: two image pixels.
    router.MouseMove(POINT{96, 60 - 12}, kMkLButton);
    RecordingDrawContext dc;
    router.Draw(dc);
    ASSERT_FALSE(dc.ops.empty());
    EXPECT_TRUE(dc.ops[0].invert);
    router.LButtonUp(POINT{96, 48}, 0);
    EXPECT_EQ(note->m_rect.left, 12);
    EXPECT_EQ(note->m_rect.right, 32);
    EXPECT_EQ(note->m_rect.top, 7);
    EXPECT_EQ(note->m_rect.bottom, 17);
    EXPECT_FALSE(host.capture);
}

TEST_F(FeatureToolsTest, RotationTruncatesEveryStepToWholeDegrees)
{
    // Centre (50, 50); the mouse circles it at a distance of 100.
    CNote *note = doc.Vectors().EditNotes()->AddNote(RECT{0, 0, 101, 101}, "r");
    router.SetTool(kToolNotes);
    router.Command(ID_NOTE_ROTATE);

    // A quarter turn clockwise on the screen and back.
    Drag({POINT{150, 50}, POINT{50, 150}});
    EXPECT_EQ(note->m_angle, -90);
    Drag({POINT{50, 150}, POINT{150, 50}});
    EXPECT_EQ(note->m_angle, 0);

    // Small steps of about 1.15 degrees each: every step is cut to whole
    // degrees toward zero, so going out and back does not end at 0.
    Drag({POINT{150, 50}, POINT{150, 52}, POINT{150, 54}, POINT{150, 56}});
    EXPECT_EQ(note->m_angle, -3);
    Drag({POINT{150, 56}, POINT{150, 54}, POINT{150, 52}, POINT{150, 50}});
    // The sum is cut after each step. On the way out 0 - 1.15 becomes -1, then -2 and -3. On the
    // way back -3 + 1.15 = -1.85 becomes -1, then 0.15 becomes 0 and 1.15 becomes 1.
    EXPECT_EQ(note->m_angle, 1);
}

TEST_F(FeatureToolsTest, NoteEditorForgetsItsPickWhenTheDocumentChangesElsewhere)
{
    doc.Vectors().EditNotes()->AddNote(RECT{0, 0, 100, 20}, "gone");
    router.SetTool(kToolNotes);
    router.Command(ID_NOTE_MODIFY);
    Click(POINT{50, 10});
    ASSERT_EQ(host.fields.live, 1);
    // Another command frees every note.
    doc.Vectors().EditNotes()->DeleteAll();
    // Tells of the change after the notes are gone. The tool has to let go of its picked note
    // here, because that object no longer exists.
    doc.NoteChange();
    *host.fields.text = "typed";
    // Normally this would store the pending text. It must neither write to the freed note nor make
    // a new one from the typed text; it just closes the field.
    router.Command(ID_NOTE_ADD);
    EXPECT_EQ(host.fields.live, 0);
    EXPECT_TRUE(doc.Vectors().Notes().IsEmpty());
}

// --- Reachability ---------------------------------------------------------

TEST_F(FeatureToolsTest, EditorCommandsAreEnabledWhileTheirEditorIsCurrent)
{
    CCommandMap commands;
    // The command map is what menus and tool bar go through, so this checks the way to each editor
    // and not the editor alone.
    AddToolCommands(commands, router, host);
    struct Case {
        int editor;
        unsigned mode;
        std::vector<int> sub;
    };
    AddLine({{0, 0}, {5, 5}}); // the text block editor needs lines
    const Case cases[] = {
        {ID_EDIT_POINT_EDITOR, kToolPoints,
         {ID_POINT_NEW, ID_POINT_DELETE, ID_POINT_MOVE, ID_POINT_SET_ID, ID_POINT_ASSIGN_ID, ID_POINT_SHOW_ID,
          ID_POINT_SET_LAYER}},
        {ID_EDIT_TEXT_BLOCK_EDITOR, kToolTextBlocks,
         {ID_BLOCK_DELETE_TEXT_LINES, ID_BLOCK_DELETE_ALL, ID_BLOCK_ADD, ID_BLOCK_REMOVE, ID_BLOCK_GROUP,
          ID_BLOCK_UNGROUP, ID_BLOCK_TRAIN_OCR, ID_BLOCK_TEST_OCR}},
        {ID_EDIT_NOTES_EDITOR, kToolNotes,
         {ID_NOTE_ADD, ID_NOTE_DELETE, ID_NOTE_MODIFY, ID_NOTE_MOVE, ID_NOTE_ROTATE, ID_NOTE_SET_LAYER}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.editor);
        // Before the editor is opened its commands are greyed. This holds for the later cases too,
        // because each case ends with Done.
        for (int id : c.sub)
            EXPECT_FALSE(CommandUiState(commands, id).IsEnabled()) << id;
        ASSERT_TRUE(CommandUiState(commands, c.editor).IsEnabled());
        commands.Execute(c.editor);
        ASSERT_EQ(router.GetMode(), c.mode);
        for (int id : c.sub) {
            // No second layer is added, so ID_POINT_SET_LAYER is expected to be enabled here,
            // although the menu of the point editor greys it when there is just one layer.
            EXPECT_TRUE(CommandUiState(commands, id).IsEnabled()) << id;
            commands.Execute(id);
            // These two are not modes of their own: setting the ID runs a dialog and then switches
            // to Assign ID, and Delete All acts at once. The other commands stay checked as the
            // current mode.
            if (id != ID_POINT_SET_ID && id != ID_BLOCK_DELETE_ALL) {
                EXPECT_EQ(CommandUiState(commands, id).GetCheck(), 1) << id;
            }
        }
        EXPECT_TRUE(CommandUiState(commands, ID_TOOL_DONE).IsEnabled());
        commands.Execute(ID_TOOL_DONE);
        EXPECT_EQ(router.GetMode(), kToolRegion);
    }
}

TEST(CurrentIdModel, EntriesMustBeNumbers)
{
    CCurrentIdModel m{1.0f, FALSE, 2.0f};
    std::string message;
    EXPECT_FALSE(m.TakeEntries("abc", TRUE, "3", &message));
    EXPECT_EQ(message, "Please enter a number.");
    // Both entries must be valid before either is taken: the ID 4 would do, but the step "3x"
    // refuses the pair and the old ID 1 stays.
    EXPECT_FALSE(m.TakeEntries("4", TRUE, "3x", &message));
    EXPECT_FLOAT_EQ(m.currentId, 1.0f);
    // Blanks around a number are accepted, and so is a negative step.
    EXPECT_TRUE(m.TakeEntries(" 12.5 ", TRUE, "-0.25", &message));
    EXPECT_FLOAT_EQ(m.currentId, 12.5f);
    EXPECT_FLOAT_EQ(m.step, -0.25f);
    EXPECT_TRUE(m.autoIncrement);
    // The text must read back as exactly the same float, while staying short: 0.1f is written as
    // 0.1 and not with all the digits of its binary value.
    for (float v : {0.1f, 1234567.0f, -3.0f, 1e-7f})
        EXPECT_EQ(std::strtof(CCurrentIdModel::Format(v).c_str(), nullptr), v) << CCurrentIdModel::Format(v);
    EXPECT_EQ(CCurrentIdModel::Format(0.1f), "0.1");
    COcrCharModel ocr;
    EXPECT_EQ(ocr.Code(), 0);
    // The byte E9 is 233, and as a signed 8-bit number 233 - 256 = -23. An empty entry gives the
    // code 0, as the training test above expects.
    ocr.character = "\xE9";
    EXPECT_EQ(ocr.Code(), -23) << "the byte as a signed number";
}

} // namespace
