// The mouse-tool seam without a window: the bounded undo list, the road of
// events to the current tool, tool selection and the Shift drag, the
// change counter that keeps tools clear of freed objects, and the tool
// commands' enable rules.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "FakeToolHost.h"
#include "app/ZelDoc.h"
#include "res/Resource.h"
#include "support/TestUi.h"
#include "view/ToolCommands.h"
#include "view/ToolRouter.h"
#include "view/UndoStack.h"

namespace {

// --- Undo list ---

struct NumberUndo : CUndoRecord {
    int value = 0;
    BOOL Apply(std::vector<int> &undone)
    {
        undone.push_back(value);
        return m_action == 1;
    }
};

TEST(UndoList, KeepsOneLessThanItsLimitAndUndoesNewestFirst)
{
    // The oldest record goes once the count reaches the limit, after the push.
    for (int limit : {kToolUndoDepth, kImageUndoDepth}) {
        CUndoList<NumberUndo> list(limit);
        for (int i = 1; i <= limit; i++) {
            NumberUndo *r = list.PushNew();
            ASSERT_NE(r, nullptr);
            r->value = i;
        }
        EXPECT_EQ(list.GetCount(), limit - 1) << limit;
        EXPECT_EQ(list.GetAt(0)->value, 2) << "the first record pushed is gone";

        std::vector<int> undone;
        EXPECT_TRUE(list.UndoLast(undone));
        EXPECT_TRUE(list.UndoLast(undone));
        EXPECT_EQ(undone, (std::vector<int>{limit, limit - 1}));
        EXPECT_EQ(list.GetCount(), limit - 3);
    }

    // A record that cannot undo anything (action 0) is still dropped; an
    // empty list undoes nothing.
    CUndoList<NumberUndo> list;
    list.PushNew();
    std::vector<int> undone;
    EXPECT_TRUE(list.UndoLast(undone));
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_FALSE(list.UndoLast(undone));
    EXPECT_EQ(undone.size(), 1u);

    // Even a limit of one never drops the record it has just handed out.
    CUndoList<NumberUndo> tiny(1);
    NumberUndo *only = tiny.PushNew();
    ASSERT_NE(only, nullptr);
    only->value = 7;
    EXPECT_EQ(tiny.GetNewest(), only);
}

// --- A tool that records what reaches it ---

std::vector<std::string> g_log; // every tool's events, in order

class FakeTool : public CTool {
public:
    FakeTool(ToolHost &host, int type, std::string name) : CTool(host, kCursorCross), m_type(type), m_name(std::move(name))
    {
    }
    ~FakeTool() override { Log("deleted"); }

    int GetType() const override { return m_type; }
    void Draw(DrawContext &) override { Log("draw"); }
    void OnLButtonDown(const ToolPoint &p) override
    {
        last = p;
        Log("down");
        // An edit of the tool's own: recorded, and the document counts it.
        if (NumberUndo *r = undo.PushNew())
            r->m_action = 1;
        Document()->NoteChange();
    }
    void OnMouseMove(const ToolPoint &p) override
    {
        last = p;
        Log("move");
    }
    void OnLButtonUp(const ToolPoint &p) override
    {
        last = p;
        Log("up");
    }
    void OnLButtonDblClk(const ToolPoint &) override { Log("dblclk"); }
    BOOL OnCommand(UINT id) override
    {
        Log("command " + std::to_string(id));
        return TRUE;
    }
    BOOL CanUndo() const override { return !undo.IsEmpty(); }
    void Undo() override
    {
        std::vector<int> undone;
        undo.UndoLast(undone);
        Log("undo");
    }
    void OnChar(UINT c, UINT, UINT) override { Log(std::string("char ") + static_cast<char>(c)); }
    void Cancel() override { Log("cancel"); }
    void DropPicks() override
    {
        undo.Clear();
        Log("drop");
    }
    int GetCommandCheck(UINT id) const override { return id == ID_LINE_NEW ? 1 : -1; }
    std::string GetStatusHint() const override { return m_name + " hint"; }

    ToolPoint last;
    CUndoList<NumberUndo> undo;

private:
    void Log(const std::string &what) { g_log.push_back(m_name + " " + what); }
    int m_type;
    std::string m_name;
};

CToolRouter::Factory FakeFactory(int type, const std::string &name)
{
    return [type, name](ToolHost &host) { return std::make_unique<FakeTool>(host, type, name); };
}

class ToolRouterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log.clear();
        host.view.scale = 2.0;
        host.view.originX = 100;
        host.view.originY = 50;
    }
    void TearDown() override
    {
        for (unsigned m = 0; m < kToolModeCount; m++)
            CToolRouter::RegisterTool(m, nullptr);
    }
    static FakeTool *Fake(CTool *t) { return static_cast<FakeTool *>(t); }
    bool Logged(const std::string &what) const
    {
        for (const std::string &s : g_log)
            if (s == what)
                return true;
        return false;
    }

    CZelDoc doc;
    FakeHost host{&doc};
};

} // namespace

TEST_F(ToolRouterTest, WithoutToolsTheViewKeepsItsOwnWays)
{
    CToolRouter router(host);
    EXPECT_EQ(router.GetTool(), nullptr);
    EXPECT_EQ(router.GetMode(), 0u);
    // No editor exists, so none can be chosen.
    EXPECT_EQ(router.SetTool(kToolLine), nullptr);
    EXPECT_EQ(router.GetMode(), 0u);
    router.LButtonDown(POINT{1, 1}, kMkShift);
    router.MouseMove(POINT{2, 2}, 0);
    router.LButtonUp(POINT{2, 2}, 0);
    EXPECT_FALSE(router.Char('a', 1, 0));
    EXPECT_FALSE(router.MouseWheel(POINT{0, 0}, 0, 120));
    EXPECT_FALSE(router.CanUndo());
    EXPECT_EQ(router.PrepareMenu(), nullptr);
    EXPECT_EQ(router.GetCursor(), kCursorArrow);
    router.Done();
    EXPECT_EQ(router.GetTool(), nullptr);
}

TEST_F(ToolRouterTest, EventsReachTheCurrentToolWithBothPoints)
{
    CToolRouter::RegisterTool(kToolRegion, FakeFactory(1, "region"));
    CToolRouter::RegisterTool(kToolLine, FakeFactory(2, "line"));
    host.view.options.lines = FALSE;
    CToolRouter router(host);
    ASSERT_NE(router.GetTool(), nullptr);
    EXPECT_EQ(router.GetToolType(), 1);

    FakeTool *line = Fake(router.SetTool(kToolLine));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(router.GetMode(), kToolLine);
    EXPECT_TRUE(host.view.options.lines) << "the line editor shows the lines";
    EXPECT_TRUE(Logged("region cancel"));
    EXPECT_TRUE(Logged("region deleted"));

    g_log.clear();
    router.LButtonDown(POINT{10, 20}, kMkLButton);
    EXPECT_EQ(line->last.client.x, 10);
    EXPECT_FLOAT_EQ(line->last.image.x, 105.0f); // origin + client / scale
    EXPECT_FLOAT_EQ(line->last.image.y, 60.0f);
    EXPECT_EQ(line->last.flags, static_cast<UINT>(kMkLButton));
    router.MouseMove(POINT{12, 20}, kMkLButton);
    router.LButtonUp(POINT{12, 20}, 0);
    router.LButtonDblClk(POINT{12, 20}, 0);
    EXPECT_TRUE(router.Char('x', 1, 0));
    RecordingDrawContext dc;
    router.Draw(dc);
    EXPECT_EQ(g_log, (std::vector<std::string>{"line down", "line move", "line up", "line dblclk", "line char x",
                                               "line draw"}));
    EXPECT_EQ(router.GetCursor(), kCursorCross);
}

TEST_F(ToolRouterTest, AnotherChangeOfTheDocumentDropsPicksAndUndo)
{
    CToolRouter::RegisterTool(kToolLine, FakeFactory(2, "line"));
    CToolRouter router(host);
    FakeTool *line = Fake(router.SetTool(kToolLine));
    ASSERT_NE(line, nullptr);

    // The tool's own edits are not news to it: its undo records stay.
    router.LButtonDown(POINT{1, 1}, 0);
    router.LButtonUp(POINT{1, 1}, 0);
    router.LButtonDown(POINT{2, 2}, 0);
    router.MouseMove(POINT{3, 3}, 0);
    EXPECT_FALSE(Logged("line drop"));
    EXPECT_EQ(line->undo.GetCount(), 2);
    EXPECT_TRUE(router.CanUndo());

    // A command elsewhere replaces the lines: before the tool sees anything
    // again (a move, a repaint, Undo) it forgets them.
    doc.DeleteContents();
    EXPECT_FALSE(router.CanUndo());
    EXPECT_TRUE(Logged("line drop"));
    EXPECT_EQ(line->undo.GetCount(), 0);

    // Every document operation that replaces data moves the counter.
    doc.SetQuiet(TRUE);
    const auto moves = [&](const char *what, auto operation) {
        const unsigned long long before = doc.GetChangeMark().all;
        operation();
        EXPECT_GT(doc.GetChangeMark().all, before) << what;
    };
    moves("new", [&] { doc.OnNewDocument(); });
    moves("open", [&] { doc.OnOpenDocument("/nonexistent/file.tif"); });
    moves("layer visibility",
          [&] { doc.Vectors().ApplyLayerVisibility(&*doc.Vectors().EditLayers(DocEditCount::NotCounted)); });
    moves("delete layer", [&] { doc.Vectors().DeleteLayer(5); });
    moves("vectorize", [&] { doc.VectorizeImage(RECT{0, 0, 0, 0}, FALSE, FALSE, FALSE, FALSE); });
}

TEST_F(ToolRouterTest, ShiftDragInAnEditorRunsOnATemporaryRegionTool)
{
    CToolRouter::RegisterTool(kToolRegion, FakeFactory(1, "region"));
    CToolRouter::RegisterTool(kToolLine, FakeFactory(2, "line"));
    CToolRouter router(host);
    CTool *line = router.SetTool(kToolLine);
    g_log.clear();

    router.LButtonDown(POINT{1, 1}, kMkLButton | kMkShift);
    EXPECT_EQ(router.GetParkedTool(), line);
    EXPECT_EQ(router.GetToolType(), 1);
    EXPECT_EQ(router.GetMode(), kToolLine) << "the mode stays the editor's";
    // A second press before the release keeps the same temporary tool.
    CTool *temporary = router.GetTool();
    router.LButtonDown(POINT{2, 2}, kMkLButton | kMkControl);
    EXPECT_EQ(router.GetTool(), temporary);
    router.LButtonUp(POINT{5, 5}, kMkShift);
    EXPECT_EQ(router.GetTool(), line);
    EXPECT_EQ(router.GetParkedTool(), nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string>{"region down", "region down", "region up", "region deleted"}));

    // Shift in mode 0 makes no second region tool.
    router.SetTool(kToolRegion);
    CTool *region = router.GetTool();
    router.LButtonDown(POINT{1, 1}, kMkShift);
    EXPECT_EQ(router.GetTool(), region);
    EXPECT_EQ(router.GetParkedTool(), nullptr);
    router.LButtonUp(POINT{1, 1}, 0);

    // Without a region tool the editor takes the drag itself.
    CToolRouter::RegisterTool(kToolRegion, nullptr);
    line = router.SetTool(kToolLine);
    router.LButtonDown(POINT{1, 1}, kMkShift);
    EXPECT_EQ(router.GetTool(), line);
    EXPECT_EQ(router.GetParkedTool(), nullptr);
}

TEST_F(ToolRouterTest, DoneAndTheEditorCommands)
{
    CCommandMap commands;
    CToolRouter router(host);
    AddToolCommands(commands, router, host);
    const auto state = [&](int id) { return CommandUiState(commands, id); };

    // Without the tools, their commands are greyed and change nothing;
    // the message pane claims nothing.
    for (int id : {ID_EDIT_LINE_EDITOR, ID_EDIT_POINT_EDITOR, ID_VIEW_PAN, ID_LINE_NEW, ID_ROI_POLYGON, ID_TOOL_DONE,
                   ID_EDIT_UNDO})
        EXPECT_FALSE(state(id).IsEnabled()) << id;
    commands.Execute(ID_EDIT_LINE_EDITOR);
    commands.Execute(ID_ROI_POLYGON);
    EXPECT_EQ(router.GetMode(), 0u);
    EXPECT_TRUE(state(kIdleMessageCommand).TextSet());
    EXPECT_EQ(state(kIdleMessageCommand).GetText(), "");

    CToolRouter::RegisterTool(kToolRegion, FakeFactory(1, "region"));
    CToolRouter::RegisterTool(kToolLine, FakeFactory(2, "line"));
    CToolRouter::RegisterTool(kToolTextBlocks, FakeFactory(5, "blocks"));
    router.SetTool(kToolRegion);
    EXPECT_EQ(state(kIdleMessageCommand).GetText(), "region hint");

    // The line editor switches on and off; its sub-commands follow it.
    EXPECT_TRUE(state(ID_EDIT_LINE_EDITOR).IsEnabled());
    EXPECT_EQ(state(ID_EDIT_LINE_EDITOR).GetCheck(), 0);
    EXPECT_FALSE(state(ID_LINE_NEW).IsEnabled());
    commands.Execute(ID_EDIT_LINE_EDITOR);
    EXPECT_EQ(router.GetMode(), kToolLine);
    EXPECT_EQ(state(ID_EDIT_LINE_EDITOR).GetCheck(), 1);
    EXPECT_TRUE(state(ID_LINE_NEW).IsEnabled());
    EXPECT_EQ(state(ID_LINE_NEW).GetCheck(), 1);
    EXPECT_FALSE(state(ID_LINE_JOIN).CheckSet());
    g_log.clear();
    commands.Execute(ID_LINE_JOIN);
    EXPECT_EQ(g_log, (std::vector<std::string>{"line command " + std::to_string(ID_LINE_JOIN)}));
    commands.Execute(ID_CTRLPT_NEW); // not the line editor's: goes nowhere
    EXPECT_EQ(g_log.size(), 1u);

    // Undo follows the tool's records.
    EXPECT_FALSE(state(ID_EDIT_UNDO).IsEnabled());
    router.LButtonDown(POINT{0, 0}, 0);
    EXPECT_TRUE(state(ID_EDIT_UNDO).IsEnabled());
    commands.Execute(ID_EDIT_UNDO);
    EXPECT_FALSE(state(ID_EDIT_UNDO).IsEnabled());

    // The text block editor needs lines.
    EXPECT_FALSE(state(ID_EDIT_TEXT_BLOCK_EDITOR).IsEnabled());
    doc.Vectors().EditLines(DocEditCount::NotCounted)->NewChain();
    EXPECT_TRUE(state(ID_EDIT_TEXT_BLOCK_EDITOR).IsEnabled());

    // Done ends an editor; in mode 0 it keeps the same region tool.
    commands.Execute(ID_EDIT_LINE_EDITOR);
    EXPECT_EQ(router.GetMode(), 0u) << "switched off again";
    commands.Execute(ID_EDIT_LINE_EDITOR);
    commands.Execute(ID_TOOL_DONE);
    EXPECT_EQ(router.GetMode(), 0u);
    CTool *region = router.GetTool();
    commands.Execute(ID_TOOL_DONE);
    EXPECT_EQ(router.GetTool(), region);
}

TEST(ToolParts, MenuTablesAndDragRecord)
{
    // A menu resource: items and separators in order, sub-menus left out.
    const MenuEntry entries[] = {
        {MenuKind::Item, ID_NOTE_ADD, "Add"},     {MenuKind::Separator, 0, ""},
        {MenuKind::Popup, 0, "More"},             {MenuKind::Item, ID_NOTE_MOVE, "Move"},
        {MenuKind::End, 0, ""},                   {MenuKind::Item, ID_TOOL_DONE, "Done"},
    };
    CZelDoc doc;
    FakeHost host(&doc);
    CTool fromResource(host, kCursorArrow, entries, 6);
    ASSERT_EQ(fromResource.Menu().Items().size(), 3u);
    EXPECT_TRUE(fromResource.Menu().Items()[1].separator);
    EXPECT_EQ(fromResource.Menu().Items()[2].text, "Done");
    EXPECT_EQ(fromResource.Menu().Find(ID_NOTE_MOVE), nullptr);
    fromResource.Menu().Check(ID_NOTE_ADD, true);
    fromResource.Menu().Enable(ID_TOOL_DONE, false);
    EXPECT_TRUE(fromResource.Menu().Find(ID_NOTE_ADD)->checked);
    EXPECT_FALSE(fromResource.Menu().Find(ID_TOOL_DONE)->enabled);
    CTool empty(host, kCursorPan, static_cast<const ToolMenuItem *>(nullptr), 0);
    EXPECT_TRUE(empty.Menu().IsEmpty());
    EXPECT_EQ(empty.GetDefaultCursor(), kCursorPan);
    EXPECT_FALSE(empty.CanUndo());

    // The drag record: capture only with a host, clip only when asked.
    CDragState drag;
    const RECT r{1, 2, 3, 4};
    drag.Begin(5, 6, 1, &r, &host);
    EXPECT_TRUE(host.capture);
    EXPECT_EQ(drag.currentRect.right, 3);
    drag.MoveRect(10, 10);
    EXPECT_EQ(drag.currentRect.left, 11);
    EXPECT_EQ(drag.previousRect.left, 1);
    drag.ClipCursorToWindow(host);
    EXPECT_TRUE(host.clipped);
    drag.End();
    EXPECT_FALSE(host.capture);
    EXPECT_FALSE(host.clipped);
    EXPECT_FALSE(drag.IsDragging());

    CDragState free;
    host.capture = TRUE;
    free.Begin(0, 0, 1, nullptr, nullptr);
    free.End();
    EXPECT_TRUE(host.capture) << "a drag begun without a window releases no capture";
    EXPECT_EQ(free.startRect.right, 0);
}

namespace {

// A menu command the memory gives out under is reported, and the program
// goes on to the next command.
TEST(CommandMapMemory, ACommandOutOfMemoryIsReportedAndTheNextRuns)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CCommandMap commands;
    int ran = 0;
    commands.On(1, [] { throw std::bad_alloc(); });
    commands.On(2, [&] { ran++; });
    EXPECT_TRUE(commands.Execute(1));
    EXPECT_EQ(CountEvents(ui, "message"), 1);
    EXPECT_NE(MessageText(ui).find("Out of memory"), std::string::npos);
    EXPECT_TRUE(commands.Execute(2));
    EXPECT_EQ(ran, 1);
}

} // namespace
