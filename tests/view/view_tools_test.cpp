// The region, region-of-interest and pan tools without a window, driven
// through the router as the view drives them: selecting and measuring (in
// image, map and paper units), a Shift or Ctrl drag lent to an editor, the
// tool chosen during such a drag, panning, regions of interest from clicks
// and drags, the rebuilt context menu, and the enable and check table of
// the editors' sub-commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FakeToolHost.h"
#include "app/ZelDoc.h"
#include "platform/UiServices.h"
#include "res/Resource.h"
#include "view/ROITool.h"
#include "view/RegionTool.h"
#include "view/ToolCommands.h"
#include "view/ToolRouter.h"

namespace {

// An editor that counts what reaches it and answers the check of its
// commands with its sub-mode.
struct EditorLog {
    // These counts live outside the editor so that a test can still read them after the router has
    // destroyed it. Each starts at 0 and only goes up, so a test can check for an exact number of
    // calls.
    int downs = 0, ups = 0, cancels = 0, deleted = 0;
};

// Stands in for a real editor behind the router. It holds only a reference to the log, so the log
// has to outlive it. That works here because the log belongs to the fixture while the routers are
// locals of the test bodies, which are gone before the fixture's members are destroyed.
class StubEditor : public CTool {
public:
    StubEditor(ToolHost &host, int type, EditorLog &log) : CTool(host, kCursorCross), m_type(type), m_log(log) {}
    // Destruction is counted because it is the only sign a test gets that the router has really
    // let go of an editor, as opposed to merely parking it.
    ~StubEditor() override { m_log.deleted++; }
    int GetType() const override { return m_type; }
    void OnLButtonDown(const ToolPoint &) override { m_log.downs++; }
    void OnLButtonUp(const ToolPoint &) override { m_log.ups++; }
    void Cancel() override { m_log.cancels++; }
    // Accepts whatever id it is given and remembers it as the sub-mode. GetCommandCheck() then
    // answers 1 for that id alone, so running a second command takes the check away from the
    // first.
    BOOL OnCommand(UINT id) override
    {
        m_subMode = id;
        return TRUE;
    }
    int GetCommandCheck(UINT id) const override { return id == m_subMode ? 1 : 0; }
    BOOL CanUndo() const override { return canUndo; }

    UINT m_subMode = 0;
    // Set directly by the test and returned by CanUndo(), so the undo commands can be tried in
    // both states without any real editing.
    BOOL canUndo = FALSE;

private:
    int m_type;
    EditorLog &m_log;
};

// The editors of the view modes with their type ids.
struct EditorKind {
    // Mode and type are separate numbers: the mode is the key a factory is registered under, the
    // type is what the finished tool reports from GetType(). The stub has to report the type
    // paired with its mode here, since the command table further down expects that same pair.
    unsigned mode;
    int type;
};
const EditorKind kEditorKinds[] = {{kToolPixel, 7},        {kToolLine, 2},  {kToolControlPoints, 4},
                                   {kToolPoints, 3},       {kToolTextBlocks, 5}, {kToolNotes, 6},
                                   {kToolLineAttributes, 12}, {kToolPointAttributes, 13}};

// Describes a single-plane, 8-bit grey image and then allocates it; the size and format are filled
// in before Alloc() is called. The function returns void because ASSERT_TRUE needs that. The pixel
// values are not set here.
void GiveGreyImage(CZelDoc &doc, int w, int h)
{
    doc.Raster().EditImage()->width = w;
    doc.Raster().EditImage()->height = h;
    doc.Raster().EditImage()->planes = 1;
    doc.Raster().EditImage()->bitsPerSample = 8;
    doc.Raster().EditImage()->kind = RI_KIND_BLACK_IS_ZERO;
    ASSERT_TRUE(doc.Raster().EditImage()->Alloc());
}

class ViewToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Two client pixels per image pixel; the window starts at (100, 50).
        host.view.scale = 2.0;
        host.view.originX = 100;
        host.view.originY = 50;
        RegisterViewTools();
    }
    void TearDown() override
    {
        // The registrations are static and outlast a test, and the editor factories capture the
        // fixture's this pointer. Clearing every mode keeps a later test from calling a factory
        // that points to a fixture already destroyed; SetUp() registers the view's own tools
        // again.
        for (unsigned m = 0; m < kToolModeCount; m++)
            CToolRouter::RegisterTool(m, nullptr);
    }
    void RegisterEditor(unsigned mode, int type)
    {
        // The type is captured by value, while the log is reached through this. The factory may
        // therefore only run while this fixture is alive.
        CToolRouter::RegisterTool(mode, [this, type](ToolHost &h) { return std::make_unique<StubEditor>(h, type, log); });
    }
    // Plays a whole drag: press, a move to the midpoint, a move to the end, release. From (10, 10)
    // to (50, 30) the middle move is at (30, 20). The extra flags, such as Shift, stay on
    // throughout, but the release no longer carries the button flag because the button is up by
    // then.
    void Drag(CToolRouter &router, POINT from, POINT to, UINT flags = 0)
    {
        router.LButtonDown(from, kMkLButton | flags);
        router.MouseMove(POINT{(from.x + to.x) / 2, (from.y + to.y) / 2}, kMkLButton | flags);
        router.MouseMove(to, kMkLButton | flags);
        router.LButtonUp(to, flags);
    }

    // The order of these members matters: ui must exist before scopedUi takes it, and doc before
    // host is given its address. They are destroyed in the reverse order.
    RecordingUiServices ui;
    ScopedUi scopedUi{ui};
    CZelDoc doc;
    FakeHost host{&doc};
    EditorLog log;
};

} // namespace

TEST_F(ViewToolsTest, RegionToolSelectsARectangleAndAClickClearsIt)
{
    CToolRouter router(host);
    // No tool has been chosen yet, so this also pins down that a new router starts with the region
    // tool, type 1.
    ASSERT_EQ(router.GetToolType(), 1);
    EXPECT_EQ(router.GetCursor(), kCursorArrow);

    router.LButtonDown(POINT{50, 60}, kMkLButton);
    EXPECT_TRUE(host.capture);
    EXPECT_TRUE(host.clipped) << "the cursor stays in the window while the button is held";
    router.MouseMove(POINT{10, 20}, kMkLButton);
    // The rubber band is drawn with its edges on image pixels, inverted.
    RecordingDrawContext dc;
    router.Draw(dc);
    ASSERT_EQ(dc.ops.size(), 1u);
    EXPECT_TRUE(dc.ops[0].invert);
    router.LButtonUp(POINT{10, 20}, 0);
    EXPECT_FALSE(host.capture);
    EXPECT_FALSE(host.clipped);
    ASSERT_TRUE(host.hasSelection);
    // Dragged up and to the left: normalised, in image pixels.
    EXPECT_EQ(host.selection.left, 105);
    EXPECT_EQ(host.selection.top, 60);
    EXPECT_EQ(host.selection.right, 125);
    EXPECT_EQ(host.selection.bottom, 80);

    router.LButtonDown(POINT{30, 30}, kMkLButton);
    router.LButtonUp(POINT{30, 30}, 0);
    EXPECT_FALSE(host.hasSelection) << "a click clears the selection";
    // A fresh recorder is needed because the first one still holds the rubber band. With no drag
    // going on the tool must draw nothing at all.
    RecordingDrawContext idle;
    router.Draw(idle);
    EXPECT_TRUE(idle.ops.empty());
}

TEST_F(ViewToolsTest, CtrlDragMeasuresInTheCoordinateMode)
{
    GiveGreyImage(doc, 400, 300);
    // From client (0, 0) to (60, 80): image (100, 50) to (130, 90).
    struct Case {
        int mode;
        bool map;
        float resolution;
        const char *status;
    };
    const Case cases[] = {
        {kCoordImage, false, 0.0f, "Length=50.000"},
        {kCoordPaper, false, 10.0f, "Length=5.000"},
        {kCoordPaper, false, 0.0f, "Length=50.000"}, // no resolution: image pixels
        // (x 2, y x -3): dx 60, dy -120.
        {kCoordGeo, true, 0.0f, "Length=134.164"},
        {kCoordGeo, false, 0.0f, "Length=50.000"}, // no transform: image pixels
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        host.view.mode = c.mode;
        host.hasMap = c.map;
        doc.Raster().EditImage()->xResolution = c.resolution;
        // Set anew for each row so that the check at the end means something: a measuring drag
        // that cleared the selection as a plain click does would be noticed.
        host.hasSelection = true;
        CToolRouter router(host);
        router.LButtonDown(POINT{0, 0}, kMkLButton | kMkControl);
        router.MouseMove(POINT{30, 30}, kMkLButton | kMkControl);
        // Ctrl is left out of the flags here on purpose. What the drag does is settled at the
        // press, so letting go of the key half way must not turn the measurement into a selection.
        router.MouseMove(POINT{60, 80}, kMkLButton);
        EXPECT_EQ(ui.status, c.status);
        auto *region = static_cast<CRegionTool *>(router.GetTool());
        EXPECT_TRUE(region->IsMeasuring());
        RecordingDrawContext dc;
        router.Draw(dc);
        ASSERT_EQ(dc.ops.size(), 1u);
        EXPECT_EQ(dc.ops[0].kind, "polyline");
        // The line is recorded in client coordinates, so its end is the mouse position 60 and not
        // the image position 130.
        EXPECT_EQ(dc.ops[0].points[1].x, 60);
        router.LButtonUp(POINT{60, 80}, 0);
        EXPECT_FALSE(region->IsMeasuring());
        EXPECT_TRUE(host.hasSelection) << "measuring leaves the selection alone";
    }
}

TEST_F(ViewToolsTest, ShiftAndCtrlDragsInAnEditorLeaveItAsItWas)
{
    RegisterEditor(kToolLine, 2);
    CToolRouter router(host);
    auto *editor = static_cast<StubEditor *>(router.SetTool(kToolLine));
    ASSERT_NE(editor, nullptr);
    // Called on the editor directly, not through the router, to give it a state that would be lost
    // if the Shift drag replaced it with a new editor instead of bringing the same one back.
    editor->OnCommand(ID_LINE_MOVE_NODE); // a sub-mode of its own

    Drag(router, POINT{10, 10}, POINT{50, 30}, kMkShift);
    EXPECT_EQ(router.GetTool(), editor);
    EXPECT_EQ(router.GetMode(), static_cast<unsigned>(kToolLine));
    EXPECT_EQ(editor->m_subMode, static_cast<UINT>(ID_LINE_MOVE_NODE));
    EXPECT_TRUE(host.hasSelection);
    // The drag ended at client x 50, which is image 100 + 25 = 125, so the lent region tool made a
    // real selection.
    EXPECT_EQ(host.selection.right, 125);

    Drag(router, POINT{0, 0}, POINT{60, 80}, kMkControl);
    EXPECT_EQ(ui.status, "Length=50.000");
    EXPECT_EQ(router.GetTool(), editor);
    // Cancels are part of the sum: parking the editor for the length of a drag must not cancel
    // what it was doing.
    EXPECT_EQ(log.downs + log.ups + log.cancels, 0) << "the editor saw none of it";
}

TEST_F(ViewToolsTest, AToolChosenDuringAShiftDragDiscardsTheParkedEditor)
{
    RegisterEditor(kToolLine, 2);
    CToolRouter router(host);
    router.SetTool(kToolLine);
    router.LButtonDown(POINT{10, 10}, kMkLButton | kMkShift);
    // Between the press and the release the editor is parked and the region tool has its place.
    // The test now chooses another tool in exactly this state.
    ASSERT_NE(router.GetParkedTool(), nullptr);
    EXPECT_TRUE(host.capture);

    router.SetTool(kToolPan);
    EXPECT_EQ(router.GetParkedTool(), nullptr);
    // The parked editor must be cancelled once and then destroyed. Were it kept, the coming button
    // release could bring it back over the tool just chosen.
    EXPECT_EQ(log.deleted, 1);
    EXPECT_EQ(log.cancels, 1);
    EXPECT_FALSE(host.capture) << "the temporary region tool let the mouse go";
    EXPECT_FALSE(host.clipped);

    // The release reaches the pan tool, which has no drag to end; the
    // choice stands.
    router.LButtonUp(POINT{20, 20}, 0);
    EXPECT_EQ(router.GetToolType(), 11);
    EXPECT_EQ(router.GetMode(), static_cast<unsigned>(kToolPan));
    EXPECT_EQ(host.scrolls, 0);
}

TEST_F(ViewToolsTest, PanToolMovesTheWindowWithTheMouse)
{
    CToolRouter router(host);
    router.SetTool(kToolPan);
    ASSERT_EQ(router.GetToolType(), 11);
    EXPECT_EQ(router.GetCursor(), kCursorPan);
    router.LButtonDown(POINT{100, 100}, kMkLButton);
    EXPECT_EQ(router.GetCursor(), kCursorPanDrag);
    EXPECT_TRUE(host.clipped);
    router.MouseMove(POINT{140, 120}, kMkLButton);
    router.LButtonUp(POINT{140, 120}, 0);
    EXPECT_EQ(router.GetCursor(), kCursorPan);
    EXPECT_FALSE(host.capture);
    // Window (100, 50)-(300, 200), centre (200, 125); the map moved by
    // (20, 10) image pixels, so the window centres on (180, 115).
    EXPECT_EQ(host.scrolls, 1);
    EXPECT_EQ(host.scrolledTo.x, 180);
    EXPECT_EQ(host.scrolledTo.y, 115);
    EXPECT_FALSE(host.scrolledNearEdge);
}

TEST_F(ViewToolsTest, RegionAndPanMenusFollowTheDocument)
{
    // Flattens a menu into its texts with "-" for a separator, so order, wording and grouping are
    // all compared in one step and a failure prints both lists.
    const auto texts = [](const CToolMenu *menu) {
        std::vector<std::string> out;
        for (const CToolMenu::Item &item : menu->Items())
            out.push_back(item.separator ? "-" : item.text);
        return out;
    };
    const std::vector<std::string> vectorMenu{"Edit &Lines",  "Define &Control Points", "-", "&Smooth Lines...",
                                              "S&nap Lines...", "-", "Save &Project", "&Export Vector..."};
    const std::vector<std::string> imageMenu{"&Layer Define...", "&Edit Image", "&Regions of Interest", "-",
                                             "Auto &Vectorize..."};
    for (unsigned mode : {unsigned(kToolRegion), unsigned(kToolPan)}) {
        // Each mode gets its own document, because the line added at the end of a pass would
        // otherwise still be there for the next mode and the first two menus could not be seen.
        // The same router is asked three times, which shows that the menu is worked out again on
        // every call.
        CZelDoc fresh;
        FakeHost h(&fresh);
        CToolRouter router(h);
        router.SetTool(mode);
        EXPECT_EQ(texts(router.PrepareMenu()), vectorMenu) << "no image";
        GiveGreyImage(fresh, 10, 10);
        EXPECT_EQ(texts(router.PrepareMenu()), imageMenu) << "an image without lines";
        fresh.Vectors().EditLines()->NewChain();
        EXPECT_EQ(texts(router.PrepareMenu()), vectorMenu) << "lines exist";
    }
}

TEST_F(ViewToolsTest, ROIPolygonFromClicks)
{
    CToolRouter router(host);
    auto *roi = static_cast<CROITool *>(router.SetTool(kToolROI));
    ASSERT_NE(roi, nullptr);
    EXPECT_EQ(router.GetToolType(), 8);
    EXPECT_TRUE(host.view.options.imageROI) << "the tool shows the regions of interest";
    EXPECT_EQ(roi->GetShape(), kROIPolygon);

    // Keys before the second point do nothing.
    router.LButtonDown(POINT{0, 0}, kMkLButton);
    router.LButtonUp(POINT{0, 0}, 0);
    // Unlike a region drag, the polygon keeps the cursor in the window after the button is
    // released, since it goes on over several clicks. Only finishing it lets the cursor go.
    EXPECT_TRUE(host.clipped);
    router.Char('x', 1, 0);
    ASSERT_NE(roi->GetPolygon(), nullptr);
    // With the first click this makes four points, in image pixels (100, 50), (150, 50), (150,
    // 100) and (125, 125). Backspace later removes the last of them.
    for (POINT p : {POINT{100, 0}, POINT{100, 100}, POINT{50, 150}}) {
        router.LButtonDown(p, kMkLButton);
        router.LButtonUp(p, 0);
    }
    // No button is down: between clicks the rubber band still follows the mouse, to client x 10.
    router.MouseMove(POINT{10, 120}, 0);
    RecordingDrawContext dc;
    router.Draw(dc);
    ASSERT_GE(dc.ops.size(), 2u);
    EXPECT_EQ(dc.ops.front().pen.style, PenStyle::Dash) << "the polygon in progress";
    EXPECT_TRUE(dc.ops.back().invert) << "the rubber band";
    EXPECT_EQ(dc.ops.back().points[1].x, 10);

    router.Char(8, 1, 0); // Backspace takes the last point back
    EXPECT_EQ(roi->GetPolygon()->GetCount(), 3);
    // Until it is finished the polygon belongs to the tool alone, and the document's list stays
    // empty.
    EXPECT_TRUE(doc.Vectors().ROI().IsEmpty());
    router.Char('q', 1, 0);
    EXPECT_EQ(roi->GetPolygon(), nullptr);
    EXPECT_FALSE(host.clipped);
    ASSERT_EQ(doc.Vectors().ROI().GetCount(), 1);
    const CChain *polygon = doc.Vectors().ROI().GetHead();
    // The three points left after Backspace, followed by the first one again: finishing adds the
    // closing point, so the list holds four entries.
    const std::vector<CPointf> expected{{100, 50}, {150, 50}, {150, 100}, {100, 50}};
    EXPECT_EQ(polygon->Points(), expected) << "closed";
    EXPECT_EQ(polygon->m_width, 2);
    EXPECT_EQ(polygon->m_id, 0.0f);
    EXPECT_EQ(polygon->m_color, RGB(255, 50, 50));
    EXPECT_FALSE(IsRectEmpty(&polygon->m_bounds));

    // A one-point polygon finished by choosing a shape still joins the list.
    router.LButtonDown(POINT{20, 20}, kMkLButton);
    router.LButtonUp(POINT{20, 20}, 0);
    EXPECT_TRUE(router.Command(ID_ROI_RECTANGLE));
    EXPECT_EQ(ui.status, "Hold down left mouse button to draw a rectangle.");
    ASSERT_EQ(doc.Vectors().ROI().GetCount(), 2);
    // The single point stays single; no closing copy is added as for the polygon above.
    EXPECT_EQ(doc.Vectors().ROI().GetTail()->GetCount(), 1);
    EXPECT_FALSE(host.clipped);
}

TEST_F(ViewToolsTest, ROIRectangleAndEllipseFromDrags)
{
    CToolRouter router(host);
    router.SetTool(kToolROI);
    EXPECT_TRUE(router.Command(ID_ROI_RECTANGLE));
    Drag(router, POINT{10, 10}, POINT{50, 40});
    ASSERT_EQ(doc.Vectors().ROI().GetCount(), 1);
    CRectf box = doc.Vectors().ROI().GetTail()->GetBoundsF();
    // Client (10, 10) is image (105, 55) and client (50, 40) is image (125, 70). The tail of the
    // list is the region added last.
    EXPECT_EQ(box.left, 105.0f);
    EXPECT_EQ(box.top, 55.0f);
    EXPECT_EQ(box.right, 125.0f);
    EXPECT_EQ(box.bottom, 70.0f);
    EXPECT_EQ(doc.Vectors().ROI().GetTail()->m_color, RGB(255, 50, 50));

    // Up and to the left, or a mere click: nothing.
    Drag(router, POINT{50, 40}, POINT{10, 10});
    Drag(router, POINT{50, 40}, POINT{50, 40});
    EXPECT_EQ(doc.Vectors().ROI().GetCount(), 1);

    EXPECT_TRUE(router.Command(ID_ROI_CIRCLE));
    EXPECT_EQ(ui.status, "Hold down left mouse button to draw a circle.");
    router.LButtonDown(POINT{0, 0}, kMkLButton);
    router.MouseMove(POINT{80, 40}, kMkLButton);
    RecordingDrawContext dc;
    router.Draw(dc);
    // The rectangle finished earlier is in the document's list by now, yet only the rubber band is
    // recorded, so finished regions are not drawn by this tool.
    ASSERT_EQ(dc.ops.size(), 1u);
    EXPECT_TRUE(dc.ops[0].invert);
    router.LButtonUp(POINT{80, 40}, 0);
    ASSERT_EQ(doc.Vectors().ROI().GetCount(), 2);
    // The ellipse inscribed in the image rectangle (100, 50)-(140, 70).
    CChain expected;
    RECT r{100, 50, 140, 70};
    // The expected outline comes from the same MakeEllipse(), so this test checks the rectangle
    // handed to it and not the shape of the curve. The count checked below rules out two empty
    // chains passing as equal.
    expected.MakeEllipse(r);
    EXPECT_EQ(doc.Vectors().ROI().GetTail()->Points(), expected.Points());
    EXPECT_GT(expected.GetCount(), 8);

    // The context menu checks the current shape; other commands are the view's.
    const CToolMenu *menu = router.PrepareMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->Items().size(), 6u);
    EXPECT_TRUE(menu->Find(ID_ROI_CIRCLE)->checked);
    EXPECT_FALSE(menu->Find(ID_ROI_RECTANGLE)->checked);
    EXPECT_EQ(menu->Find(ID_ROI_CLEAR_ALL)->text, "Clear ROI");
    // FALSE means the tool did not take the command. Clearing goes through the command map
    // instead, as the next test shows.
    EXPECT_FALSE(router.Command(ID_ROI_CLEAR_ALL));
}

TEST_F(ViewToolsTest, ROICommandsFromTheMenus)
{
    RegisterEditor(kToolLine, 2);
    CCommandMap commands;
    CToolRouter router(host);
    AddToolCommands(commands, router, host);
    // Asks the map afresh on each call, so every check sees the state after the latest command or
    // drag and not a stored answer.
    const auto state = [&](int id) { return CommandUiState(commands, id); };
    EXPECT_FALSE(state(ID_ROI_POLYGON).IsEnabled()) << "no image";
    GiveGreyImage(doc, 50, 50);
    router.SetTool(kToolLine);
    ASSERT_TRUE(state(ID_ROI_CIRCLE).IsEnabled());
    // Available, but without a check: while the line editor is current no region shape is in use,
    // so the item must not look chosen.
    EXPECT_FALSE(state(ID_ROI_CIRCLE).CheckSet());

    // From the line editor one command starts the tool with the shape.
    commands.Execute(ID_ROI_CIRCLE);
    EXPECT_EQ(router.GetMode(), static_cast<unsigned>(kToolROI));
    EXPECT_EQ(static_cast<CROITool *>(router.GetTool())->GetShape(), kROIEllipse);
    EXPECT_EQ(state(ID_ROI_CIRCLE).GetCheck(), 1);
    EXPECT_EQ(state(ID_ROI_POLYGON).GetCheck(), 0);

    // Clearing is offered only while there is something to clear. The drag that follows goes down
    // and to the right, so it does add a region.
    EXPECT_FALSE(state(ID_ROI_CLEAR_ALL).IsEnabled());
    Drag(router, POINT{0, 0}, POINT{20, 20});
    ASSERT_EQ(doc.Vectors().ROI().GetCount(), 1);
    EXPECT_TRUE(state(ID_ROI_CLEAR_ALL).IsEnabled());
    commands.Execute(ID_ROI_CLEAR_ALL);
    EXPECT_TRUE(doc.Vectors().ROI().IsEmpty());
}

// The enable and check rules of the editors' sub-commands: each row names
// the editor (tool type and view mode) that must be current; "view mode"
// rows need only the mode. The check is the editor's own; a disabled item
// shows none.
TEST_F(ViewToolsTest, SubCommandEnableAndCheckTable)
{
    // Lies outside the tool types used in the table, so it cannot be mistaken for one. Rows with
    // it depend on the view mode alone.
    constexpr int kModeOnly = -1;
    struct Row {
        int id;
        int type;
        unsigned mode;
        const char *extra; // "" none, "undo", "indexed image"
    };
    const Row table[] = {
        {ID_LINE_NEW, 2, kToolLine, ""},
        {ID_LINE_AUTO_TRACE, 2, kToolLine, ""},
        {ID_LINE_FREE_TRACE, 2, kToolLine, ""},
        {ID_LINE_MULTI_TRACE, 2, kToolLine, ""},
        {ID_LINE_BOUNDARY_TRACE, 2, kToolLine, ""},
        {ID_LINE_NEW_RECTANGLE, 2, kToolLine, ""},
        {ID_LINE_NEW_CIRCLE, 2, kToolLine, ""},
        {ID_LINE_SMOOTH, kModeOnly, kToolLine, ""},
        {ID_LINE_BSPLINE, 2, kToolLine, ""},
        {ID_LINE_SET_SMOOTHING, 2, kToolLine, ""},
        {ID_LINE_ADD_NODE, 2, kToolLine, ""},
        {ID_LINE_MOVE_NODE, 2, kToolLine, ""},
        {ID_LINE_DELETE_NODE, 2, kToolLine, ""},
        {ID_LINE_JOIN, 2, kToolLine, ""},
        {ID_LINE_CLOSE, 2, kToolLine, ""},
        {ID_LINE_MOVE, 2, kToolLine, ""},
        {ID_LINE_COPY, 2, kToolLine, ""},
        {ID_LINE_SPLIT, 2, kToolLine, ""},
        {ID_LINE_REVERSE, 2, kToolLine, ""},
        {ID_LINE_DELETE, 2, kToolLine, ""},
        {ID_LINE_DELETE_ALL, 2, kToolLine, ""},
        {ID_LINE_SNAP_NODE, 2, kToolLine, ""},
        {ID_LINE_SNAP_END, 2, kToolLine, ""},
        {ID_LINE_SNAP_LINE, 2, kToolLine, ""},
        {ID_LINE_SNAP_DISTANCE, kModeOnly, kToolLine, ""},
        {ID_LINE_LABEL_CONTOURS, 2, kToolLine, ""},
        {ID_LINE_HIGHLIGHT, 2, kToolLine, ""},
        {ID_LINE_INTERSECTION_SYMBOL, kModeOnly, kToolLine, ""},
        {ID_LINE_SET_LAYER, 2, kToolLine, ""},
        {ID_LINE_FORM_POLYGON, 2, kToolLine, ""},
        {ID_LINE_UNDELETE, 2, kToolLine, ""},
        {ID_CTRLPT_NEW, 4, kToolControlPoints, ""},
        {ID_CTRLPT_MOVE, 4, kToolControlPoints, ""},
        {ID_CTRLPT_MODIFY, 4, kToolControlPoints, ""},
        {ID_CTRLPT_DELETE, 4, kToolControlPoints, ""},
        {ID_CTRLPT_CHECK, 4, kToolControlPoints, ""},
        {ID_CTRLPT_PICK, 4, kToolControlPoints, ""},
        {ID_POINT_NEW, 3, kToolPoints, ""},
        {ID_POINT_DELETE, 3, kToolPoints, ""},
        {ID_POINT_MOVE, 3, kToolPoints, ""},
        {ID_POINT_SET_ID, 3, kToolPoints, ""},
        {ID_POINT_ASSIGN_ID, 3, kToolPoints, ""},
        {ID_POINT_SHOW_ID, 3, kToolPoints, ""},
        {ID_POINT_SET_LAYER, 3, kToolPoints, ""},
        {ID_BLOCK_DELETE_TEXT_LINES, 5, kToolTextBlocks, ""},
        {ID_BLOCK_DELETE_ALL, kModeOnly, kToolTextBlocks, ""},
        {ID_BLOCK_ADD, 5, kToolTextBlocks, ""},
        {ID_BLOCK_REMOVE, kModeOnly, kToolTextBlocks, ""},
        {ID_BLOCK_GROUP, 5, kToolTextBlocks, ""},
        {ID_BLOCK_UNGROUP, 5, kToolTextBlocks, ""},
        {ID_BLOCK_TRAIN_OCR, 5, kToolTextBlocks, ""},
        {ID_BLOCK_TEST_OCR, 5, kToolTextBlocks, ""},
        {ID_BLOCK_UNDELETE, 5, kToolTextBlocks, "undo"},
        {ID_NOTE_ADD, 6, kToolNotes, ""},
        {ID_NOTE_DELETE, 6, kToolNotes, ""},
        {ID_NOTE_MODIFY, 6, kToolNotes, ""},
        {ID_NOTE_MOVE, 6, kToolNotes, ""},
        {ID_NOTE_ROTATE, 6, kToolNotes, ""},
        {ID_NOTE_SET_LAYER, 6, kToolNotes, ""},
        {ID_PIXEL_SHOW_VALUE, 7, kToolPixel, ""},
        {ID_PIXEL_DRAW_VALUE, 7, kToolPixel, ""},
        {ID_PIXEL_DRAW_LINE, 7, kToolPixel, ""},
        {ID_PIXEL_FILL, 7, kToolPixel, ""},
        {ID_PIXEL_MAP_VALUES, 7, kToolPixel, "indexed image"},
        {ID_PIXEL_UNDO_FILL, 7, kToolPixel, "undo"},
    };

    // Puts stubs in place for all the editor modes. The two attribute modes have no rows in the
    // table, so while either is current every command listed must be disabled.
    for (const EditorKind &k : kEditorKinds)
        RegisterEditor(k.mode, k.type);
    CCommandMap commands;
    CToolRouter router(host);
    AddToolCommands(commands, router, host);
    const auto state = [&](int id) { return CommandUiState(commands, id); };

    // The pass without an image has to come first, because the document is shared and the image
    // given in the second pass is not taken away again.
    for (int withImage = 0; withImage < 2; withImage++) {
        if (withImage)
            GiveGreyImage(doc, 8, 8);
        for (const EditorKind &current : kEditorKinds) {
            for (BOOL canUndo : {FALSE, TRUE}) {
                auto *editor = static_cast<StubEditor *>(router.SetTool(current.mode));
                ASSERT_NE(editor, nullptr);
                // Set before the rows are tried, since the undo rows read it through CanUndo()
                // each time their state is asked for.
                editor->canUndo = canUndo;
                for (const Row &row : table) {
                    SCOPED_TRACE(::testing::Message() << "command " << row.id << " in mode " << current.mode
                                                      << " undo " << canUndo << " image " << withImage);
                    // Works out the expected state from the row. ID_BLOCK_UNDELETE, for example,
                    // needs the text block mode and type and, by the condition below, canUndo as
                    // well, so it is off in the FALSE pass and on in the TRUE pass.
                    // ID_BLOCK_DELETE_ALL needs only the mode.
                    bool enabled = row.mode == current.mode && (row.type == kModeOnly || row.type == current.type);
                    if (std::string(row.extra) == "undo")
                        enabled = enabled && canUndo;
                    if (std::string(row.extra) == "indexed image")
                        enabled = enabled && withImage;
                    // This local hides the fixture's ui of the same name inside the loop.
                    CCmdUI ui = state(row.id);
                    EXPECT_EQ(ui.IsEnabled(), enabled);
                    if (!enabled) {
                        EXPECT_FALSE(ui.CheckSet());
                        // A disabled command is not executed, so the editor's sub-mode stays as
                        // the last enabled row left it.
                        continue;
                    }
                    // The check is the editor's: on for its sub-mode only.
                    EXPECT_EQ(ui.GetCheck(), 0);
                    // Run through the command map, so the id has to travel by way of the router to
                    // the current editor. The check must then move from 0 to 1 for this id, while
                    // the next enabled row starts at 0 again because the stub remembers only one.
                    commands.Execute(row.id);
                    EXPECT_EQ(editor->m_subMode, static_cast<UINT>(row.id));
                    EXPECT_EQ(state(row.id).GetCheck(), 1);
                }
            }
        }
    }
}
