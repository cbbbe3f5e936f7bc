// The line editor and the attribute tools without a window: drawing a line
// and taking it back step by step, snapping at the start and the end,
// auto trace with a stubbed follower, every edit mode followed by undo,
// Join Lines, Label Contours, the commands on a selected rectangle, and the
// attribute tools' click-or-pan rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <cstdio>
#include <string>
#include <vector>

#include "FakeToolHost.h"
#include "app/ZelDoc.h"
#include "formats/GenFile.h"
#include "platform/SafeFile.h"
#include "platform/UiServices.h"
#include "res/Resource.h"
#include "support/TestLines.h"
#include "support/TestSupport.h"
#include "vector/PtList.h"
#include "view/AttributeTools.h"
#include "view/LineTool.h"

namespace {

// Everything a line carries, in text, so that two lists compare deeply.
std::string DescribeLine(const CChain &c)
{
    char head[200];
    std::snprintf(head, sizeof head, "id=%g col=%06lx layer=%d w=%d pen=%d mw=%d b=%ld,%ld,%ld,%ld :",
                  static_cast<double>(c.m_id), static_cast<unsigned long>(c.m_color), c.m_layer, c.m_width,
                  c.m_penStyle, c.m_measuredWidth, static_cast<long>(c.m_bounds.left),
                  static_cast<long>(c.m_bounds.top), static_cast<long>(c.m_bounds.right),
                  static_cast<long>(c.m_bounds.bottom));
    std::string s = head;
    for (const CPointf &p : c.Points()) {
        char v[64];
        std::snprintf(v, sizeof v, " %g,%g", static_cast<double>(p.x), static_cast<double>(p.y));
        s += v;
    }
    for (const std::string &a : c.m_attributes)
        s += " [" + a + "]";
    return s;
}

// Restored lines come back at the end of the list, so the order is not
// part of the comparison.
std::vector<std::string> Snapshot(const CChainList &lines)
{
    std::vector<std::string> out;
    for (const CChain *c : lines)
        out.push_back(DescribeLine(*c));
    std::sort(out.begin(), out.end());
    return out;
}

void GiveToolImage(CZelDoc &doc, int w, int h, int bits)
{
    doc.Raster().EditImage()->width = w;
    doc.Raster().EditImage()->height = h;
    doc.Raster().EditImage()->planes = 1;
    doc.Raster().EditImage()->bitsPerSample = bits;
    doc.Raster().EditImage()->kind = RI_KIND_BLACK_IS_ZERO;
    ASSERT_TRUE(doc.Raster().EditImage()->Alloc());
}

CChain *AddToolLine(CChainList &lines, std::vector<CPointf> points, float id = 0.0f, int layer = 0)
{
    CChain *c = lines.NewChain();
    c->SetPoints(std::move(points));
    c->m_id = id;
    c->m_layer = layer;
    c->RecalcRect();
    return c;
}

class LineToolTest : public ::testing::Test {
public:
    void SetUp() override
    {
        previous = SetUi(&ui);
        saved = CChainTool::Services();
    }
    void TearDown() override
    {
        tool.reset();
        CChainTool::Services() = saved;
        SetUi(previous);
    }

    CChainTool &Tool()
    {
        if (!tool)
            tool = std::make_unique<CChainTool>(host);
        return *tool;
    }
    void Click(float x, float y)
    {
        Tool().OnLButtonDown(ToolPointAt(x, y));
        Tool().OnLButtonUp(ToolPointAt(x, y));
    }
    void Drag(float x0, float y0, float x1, float y1)
    {
        Tool().OnLButtonDown(ToolPointAt(x0, y0));
        Tool().OnMouseMove(ToolPointAt((x0 + x1) / 2, (y0 + y1) / 2));
        Tool().OnMouseMove(ToolPointAt(x1, y1));
        Tool().OnLButtonUp(ToolPointAt(x1, y1));
    }
    int CountRecords(int code) const
    {
        int n = 0;
        for (int i = 0; i < tool->UndoList().GetCount(); i++)
            n += tool->UndoList().GetAt(i)->m_action == code;
        return n;
    }

    RecordingUiServices ui;
    UiServices *previous = nullptr;
    CChainToolServices saved;
    CZelDoc doc;
    FakeHost host{&doc};
    std::unique_ptr<CChainTool> tool;
};

// While a line is drawn, undo takes its last vertex; a finished line goes
// back whole in one undo, leaving the document as it was.
TEST_F(LineToolTest, UndoTakesAFinishedLineBackWholeAndADrawnVertexAlone)
{
    CChain *older = AddToolLine(*doc.Vectors().EditLines(), {CPointf(0, 100), CPointf(40, 100)});
    const std::vector<std::string> before = Snapshot(doc.Vectors().Lines());
    Click(10, 10);
    Click(50, 10);
    Click(50, 60);
    CChain *line = Tool().GetCurrentLine();
    ASSERT_NE(line, nullptr);
    Tool().Undo();
    EXPECT_EQ(line->GetCount(), 2);
    Click(60, 70);
    Tool().OnChar('x', 1, 0); // any other key finishes
    ASSERT_EQ(doc.Vectors().Lines().GetCount(), 2);
    EXPECT_EQ(Tool().GetCurrentLine(), nullptr);

    Tool().Undo();
    EXPECT_EQ(Snapshot(doc.Vectors().Lines()), before);
    EXPECT_EQ(doc.Vectors().Lines().GetHead(), older);
    EXPECT_EQ(Tool().GetCurrentLine(), nullptr);
    EXPECT_FALSE(Tool().CanUndo());

    // The same in another mode, and for a closed line.
    Click(10, 10);
    Click(50, 10);
    Click(50, 60);
    Tool().OnChar('c', 1, 0);
    Tool().OnCommand(ID_LINE_MOVE_NODE);
    Tool().Undo();
    EXPECT_EQ(Snapshot(doc.Vectors().Lines()), before);
    EXPECT_FALSE(Tool().CanUndo());
}

TEST_F(LineToolTest, OneVertexLineIsDeletedWithoutAFinishRecord)
{
    Click(10, 10);
    Tool().FinishLine(FALSE);
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 0);
    EXPECT_EQ(CountRecords(kChainUndoFinished), 0);

    // Backspace takes the last vertex, 'C' closes.
    Click(0, 0);
    Click(30, 0);
    Click(30, 30);
    Click(90, 90);
    Tool().OnChar(8, 1, 0);
    Tool().OnChar('c', 1, 0);
    ASSERT_EQ(doc.Vectors().Lines().GetCount(), 1);
    EXPECT_EQ(doc.Vectors().Lines().GetHead()->GetCount(), 4);
    EXPECT_TRUE(doc.Vectors().Lines().GetHead()->IsClosed(0));
}

TEST_F(LineToolTest, RectangleAndCircleOnlyFromADragRightAndDown)
{
    Tool().OnCommand(ID_LINE_NEW_RECTANGLE);
    Drag(100, 100, 40, 30); // up and left
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 0);
    Drag(40, 30, 100, 100);
    ASSERT_EQ(doc.Vectors().Lines().GetCount(), 1);
    EXPECT_EQ(doc.Vectors().Lines().GetHead()->GetCount(), 5);
    Tool().OnCommand(ID_LINE_NEW_CIRCLE);
    Drag(40, 30, 100, 100);
    ASSERT_EQ(doc.Vectors().Lines().GetCount(), 2);
    EXPECT_EQ(doc.Vectors().Lines().GetTail()->GetCount(), 73);
    Tool().Undo();
    Tool().Undo();
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 0);
}

TEST_F(LineToolTest, SnapDistances)
{
    AddToolLine(*doc.Vectors().EditLines(), {CPointf(100, 100), CPointf(200, 100)});
    doc.Settings().snapDistance = 10;
    struct Case {
        int mode;
        CPointf click;
        CPointf start;
    } cases[] = {
        {kSnapEnd, CPointf(90, 100), CPointf(100, 100)},   // 10: at the distance
        {kSnapEnd, CPointf(89, 100), CPointf(89, 100)},    // 11: too far
        {kSnapEnd, CPointf(150, 104), CPointf(150, 104)},  // near the line, far from its ends
        {kSnapNode, CPointf(203, 96), CPointf(200, 100)},  // 5
        {kSnapLine, CPointf(150, 108), CPointf(150, 100)}, // the perpendicular foot
        {kSnapLine, CPointf(150, 111), CPointf(150, 111)},
        {kSnapOff, CPointf(99, 100), CPointf(99, 100)},
    };
    for (const Case &c : cases) {
        doc.Settings().snapMode = c.mode;
        tool.reset();
        EXPECT_EQ(Tool().GetSnapMode(), c.mode);
        Click(c.click.x, c.click.y);
        ASSERT_NE(Tool().GetCurrentLine(), nullptr);
        const CPointf got = Tool().GetCurrentLine()->GetPoint(0);
        EXPECT_EQ(got.x, c.start.x) << "mode " << c.mode << " click " << c.click.x << "," << c.click.y;
        EXPECT_EQ(got.y, c.start.y) << "mode " << c.mode << " click " << c.click.x << "," << c.click.y;
        Tool().FinishLine(FALSE);
    }

    // The last point: the end snaps to the nearer end within the distance,
    // and Snap To Line extends the last segment onto the line.
    doc.Settings().snapMode = kSnapEnd;
    tool.reset();
    Click(300, 300);
    Click(195, 106);
    Tool().FinishLine(FALSE);
    EXPECT_EQ(doc.Vectors().Lines().GetTail()->GetLastPoint(), CPointf(200, 100));
    doc.Settings().snapMode = kSnapLine;
    tool.reset();
    Click(150, 40);
    Click(150, 92);
    Tool().FinishLine(FALSE);
    EXPECT_EQ(doc.Vectors().Lines().GetTail()->GetLastPoint(), CPointf(150, 100));
}

TEST_F(LineToolTest, SnapCommandsToggleAndReachTheDocument)
{
    Tool().OnCommand(ID_LINE_SNAP_END);
    EXPECT_EQ(doc.Settings().snapMode, kSnapEnd);
    EXPECT_EQ(Tool().GetCommandCheck(ID_LINE_SNAP_END), 1);
    Tool().OnCommand(ID_LINE_SNAP_END);
    EXPECT_EQ(doc.Settings().snapMode, kSnapOff);
    Tool().OnCommand(ID_LINE_SNAP_NODE);
    Tool().OnCommand(ID_LINE_SNAP_LINE);
    EXPECT_EQ(doc.Settings().snapMode, kSnapLine);

    // Snap Distance: the dialog's value, at least 2.
    CChainTool::Services().snapDistance = [](ToolHost &, int &d) {
        EXPECT_EQ(d, 40);
        d = 1;
        return true;
    };
    Tool().OnCommand(ID_LINE_SNAP_DISTANCE);
    EXPECT_EQ(Tool().GetSnapDistance(), 2);
    EXPECT_EQ(doc.Settings().snapDistance, 2);

    // Set Smoothing: the tolerance every line editor traces and smooths with.
    CChainTool::Services().smoothingTolerance = [](ToolHost &, double &t) {
        EXPECT_EQ(t, 1.0);
        t = 2.5;
        return true;
    };
    EXPECT_TRUE(Tool().OnCommand(ID_LINE_SET_SMOOTHING));
    EXPECT_EQ(CChainTool::SmoothingTolerance(), 2.5);
    CChainTool::SmoothingTolerance() = 1.0;
}

// A follower that appends a fixed path.
std::vector<CPointf> g_path;
int StubTrace(CChain *line, const int *, const int *, const CRasterImage *, int32_t, double)
{
    for (const CPointf &p : g_path)
        line->AddPoint(p);
    return 1;
}

TEST_F(LineToolTest, AutoTraceKeepsOnlyAPathLongerThanTheStraightSegment)
{
    CChainTool::Services().traceLine = StubTrace;
    Tool().OnChar('T', 1, 0);
    ASSERT_TRUE(Tool().IsAutoTrace());
    EXPECT_EQ(Tool().GetCursor(), kCursorTrace);

    // d = 100. A detour of length 140 > 120: all but its last point stay.
    g_path = {CPointf(30, 20), CPointf(50, 40), CPointf(80, 40), CPointf(100, 0)};
    Click(0, 0);
    Click(100, 0);
    CChain *line = Tool().GetCurrentLine();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetCount(), 4);
    EXPECT_EQ(line->GetLastPoint(), CPointf(80, 40));

    // A path no longer than 1.2 d becomes the straight segment to the click.
    g_path = {CPointf(110, 40), CPointf(120, 40), CPointf(150, 40)};
    Click(150, 40);
    EXPECT_EQ(line->GetCount(), 5);
    EXPECT_EQ(line->GetLastPoint(), CPointf(150, 40));

    // Two added points are never a trace.
    g_path = {CPointf(150, 200), CPointf(150, 41)};
    Click(151, 41);
    EXPECT_EQ(line->GetLastPoint(), CPointf(151, 41));
}

// On a colour scan a click beside a thin line's core still traces the line
// from its core; a click on bare paper draws the straight segment and says
// so on the status bar.
TEST_F(LineToolTest, AutoTraceOnAColourScanFindsTheCoreNearTheClick)
{
    const std::string scan = SharedDataFile("map-vectorizer/test.tif");
    if (scan.empty())
        GTEST_SKIP() << "../shared/data is absent: map-vectorizer/test.tif";
    doc.SetQuiet(TRUE);
    ASSERT_TRUE(doc.OnOpenDocument(scan.c_str()));
    const CRasterImage &image = doc.Raster().Image();
    ASSERT_TRUE(image.IsRGB());
    const auto lum = [&](int x, int y) {
        const COLORREF c = image.GetPixel(x, y);
        return (GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114) / 1000;
    };
    // Whether a dark pixel of the block edge lies within 2 pixels.
    const auto onEdge = [&](const CPointf &p) {
        for (int dy = -2; dy <= 2; dy++)
            for (int dx = -2; dx <= 2; dx++)
                if (lum(static_cast<int>(p.x) + dx, static_cast<int>(p.y) + dy) < 120)
                    return true;
        return false;
    };
    if (!Tool().IsAutoTrace())
        Tool().OnChar('T', 1, 0);
    ASSERT_TRUE(Tool().IsAutoTrace());
    // A thin block edge runs down to the left through (431, 330) and
    // (420, 345); both clicks fall 3 pixels to its left, on its blurred rim.
    Click(428.5f, 330.5f);
    Click(417.5f, 345.5f);
    CChain *line = Tool().GetCurrentLine();
    ASSERT_NE(line, nullptr);
    // Followed on from the second click, or (the edge traced no longer than
    // the straight way) a segment to its core, and the status bar says so.
    ASSERT_GE(line->GetCount(), 2);
    for (int i = 1; i < line->GetCount(); i++)
        EXPECT_TRUE(onEdge(line->At(i))) << "vertex " << i << " at " << line->At(i).x << ", " << line->At(i).y;
    if (line->GetCount() == 2) {
        EXPECT_EQ(ui.status, "The line near the click could not be followed beyond it: a straight segment was drawn "
                             "to the line.");
    }

    // Bare paper in the middle of a block: the straight segment, and why.
    const int before = line->GetCount();
    Click(520.5f, 300.5f);
    EXPECT_EQ(line->GetCount(), before + 1);
    EXPECT_EQ(line->GetLastPoint(), CPointf(520.5f, 300.5f));
    EXPECT_EQ(ui.status, "No line found near the click to trace: a straight segment was drawn.");
}

TEST_F(LineToolTest, AutoTraceCommandRefusesAGreyImageWithoutThreshold)
{
    GiveToolImage(doc, 16, 16, 8);
    doc.Settings().autoTrace = FALSE;
    Tool().OnCommand(ID_LINE_AUTO_TRACE);
    EXPECT_FALSE(Tool().IsAutoTrace());
    EXPECT_TRUE(ui.Saw("Please use Image Threshold function to set threshold first."));
    // The key does not ask.
    Tool().OnChar('t', 1, 0);
    EXPECT_TRUE(Tool().IsAutoTrace());
    // Free trace switches auto trace off.
    Tool().OnCommand(ID_LINE_FREE_TRACE);
    EXPECT_TRUE(Tool().IsFreeTrace());
    EXPECT_FALSE(Tool().IsAutoTrace());
    EXPECT_TRUE(CChainTool::FreeTraceSetting());
    Tool().OnCommand(ID_LINE_FREE_TRACE);
    EXPECT_FALSE(CChainTool::FreeTraceSetting());
}

// The edit modes: each one applied by a click or drag, then undone.
TEST_F(LineToolTest, EveryEditModeIsUndoneExactly)
{
    struct Case {
        const char *name;
        UINT command;
        std::function<void(LineToolTest &)> act;
    };
    const Case cases[] = {
        {"move node", ID_LINE_MOVE_NODE, [](LineToolTest &t) { t.Drag(50, 50, 70, 80); }},
        {"delete node", ID_LINE_DELETE_NODE, [](LineToolTest &t) { t.Click(51, 50); }},
        {"add node", ID_LINE_ADD_NODE, [](LineToolTest &t) { t.Click(75, 52); }},
        {"delete", ID_LINE_DELETE, [](LineToolTest &t) { t.Click(75, 52); }},
        {"split", ID_LINE_SPLIT, [](LineToolTest &t) { t.Click(75, 50); }},
        {"reverse", ID_LINE_REVERSE, [](LineToolTest &t) { t.Click(75, 52); }},
        {"join", ID_LINE_JOIN, [](LineToolTest &t) { t.Drag(101, 50, 118, 50); }},
        {"copy", ID_LINE_COPY, [](LineToolTest &t) { t.Drag(75, 50, 85, 90); }},
        {"move", ID_LINE_MOVE, [](LineToolTest &t) { t.Drag(75, 50, 85, 90); }},
        {"close", ID_LINE_CLOSE, [](LineToolTest &t) { t.Click(75, 52); }},
        {"set layer", ID_LINE_SET_LAYER, [](LineToolTest &t) { t.Click(75, 52); }},
        {"smooth", ID_LINE_SMOOTH, [](LineToolTest &t) { t.Click(75, 52); }},
        {"b-spline", ID_LINE_BSPLINE, [](LineToolTest &t) { t.Click(75, 52); }},
        {"form polygon", ID_LINE_FORM_POLYGON,
         [](LineToolTest &t) {
             t.Click(320, 202); // the square: closed into a new polygon
             t.Tool().OnChar(13, 1, 0);
         }},
        {"move group", ID_LINE_MOVE,
         [](LineToolTest &t) {
             RECT all{0, 0, 400, 300};
             t.host.SetSelectionRect(&all);
             t.Drag(75, 50, 85, 90);
             t.Drag(85, 90, 95, 95); // the group stays picked: a second record
             t.Tool().OnChar(' ', 1, 0);
         }},
    };
    CLayer *second = doc.Vectors().EditLayers()->AddNewLayer();
    ASSERT_NE(second, nullptr);
    second->m_width = 3;
    second->m_style = 2;
    doc.Vectors().EditLayers()->SetCurrentLayer(second->m_name);
    for (const Case &c : cases) {
        doc.Vectors().EditLines()->DeleteAll();
        // An open line with a bend, a line going on from its end, a closed
        // square beside them.
        AddToolLine(*doc.Vectors().EditLines(), {CPointf(50, 50), CPointf(75, 50), CPointf(100, 50), CPointf(130, 60)},
                    5.0f);
        AddToolLine(*doc.Vectors().EditLines(), {CPointf(120, 50), CPointf(120, 120), CPointf(200, 120)}, 0.0f);
        AddToolLine(*doc.Vectors().EditLines(),
                    {CPointf(300, 200), CPointf(340, 200), CPointf(340, 240), CPointf(300, 240), CPointf(300, 200)});
        doc.Vectors().Lines().GetHead()->m_attributes = {"a", "b"};
        host.SetSelectionRect(nullptr);
        const std::vector<std::string> before = Snapshot(doc.Vectors().Lines());
        tool.reset();
        Tool().OnCommand(c.command);
        c.act(*this);
        EXPECT_NE(Snapshot(doc.Vectors().Lines()), before) << c.name << " changed nothing";
        while (Tool().CanUndo())
            Tool().Undo();
        EXPECT_EQ(Snapshot(doc.Vectors().Lines()), before) << c.name;
    }
}

TEST_F(LineToolTest, BoundaryTraceAndMultiLineTraceAreUndone)
{
    // A bilevel image with a black square.
    GiveToolImage(doc, 64, 64, 1);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++)
            doc.Raster().EditImage()->SetPixel1(x, y, (x >= 20 && x < 40 && y >= 20 && y < 40) ? 0 : 1);
    AddToolLine(*doc.Vectors().EditLines(), {CPointf(1, 1), CPointf(5, 5)});
    const std::vector<std::string> before = Snapshot(doc.Vectors().Lines());

    Tool().OnCommand(ID_LINE_BOUNDARY_TRACE);
    Click(30, 30);
    ASSERT_EQ(doc.Vectors().Lines().GetCount(), 2);
    EXPECT_GT(doc.Vectors().Lines().GetTail()->GetCount(), 3);
    Tool().Undo();
    EXPECT_EQ(Snapshot(doc.Vectors().Lines()), before);

    CChainTool::Services().traceAcross = [](const int *, const int *, CChainList *list, const CRasterImage *,
                                            int32_t, int, double) {
        for (int i = 0; i < 2; i++) {
            CChain *c = list->NewChain();
            c->SetPoints({CPointf(10.0f * i, 0), CPointf(10.0f * i, 60)});
        }
        return 2;
    };
    Tool().OnCommand(ID_LINE_MULTI_TRACE);
    Drag(0, 30, 60, 30);
    ASSERT_EQ(doc.Vectors().Lines().GetCount(), 3);
    EXPECT_EQ(doc.Vectors().Lines().GetTail()->m_layer, doc.Vectors().Layers().GetCurrentLayerId());
    Tool().Undo();
    EXPECT_EQ(Snapshot(doc.Vectors().Lines()), before);
}

TEST_F(LineToolTest, JoinClosesAtTheOwnEndAndJoinsOnlyTheSameLayer)
{
    doc.Settings().snapDistance = 10;
    CChain *a = AddToolLine(*doc.Vectors().EditLines(), {CPointf(0, 0), CPointf(100, 0), CPointf(100, 100)}, 0.0f, 1);
    CChain *otherLayer = AddToolLine(*doc.Vectors().EditLines(), {CPointf(5, 100), CPointf(50, 200)}, 0.0f, 2);
    Tool().OnCommand(ID_LINE_JOIN);
    // The last end dragged to near the line's own first point, where only
    // a line of another layer ends close by: the line closes.
    Drag(100, 99, 3, 2);
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 2);
    EXPECT_TRUE(a->IsClosed(0));
    EXPECT_EQ(otherLayer->GetCount(), 2);
    Tool().Undo();
    EXPECT_FALSE(a->IsClosed(0));

    // Dragged onto the other layer's line end: not joined.
    Drag(100, 99, 6, 100);
    EXPECT_TRUE(ui.Saw("Please move closer to the line to be joined."));
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 2);

    // A line of the same layer is joined at its nearer end.
    CChain *same = AddToolLine(*doc.Vectors().EditLines(), {CPointf(200, 300), CPointf(105, 104)}, 0.0f, 1);
    Drag(100, 99, 104, 103);
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 2);
    EXPECT_FALSE(doc.Vectors().Lines().Contains(same));
    EXPECT_EQ(a->GetCount(), 5);
    EXPECT_EQ(a->GetLastPoint(), CPointf(200, 300));
}

TEST_F(LineToolTest, LabelContoursNumbersInCrossingOrder)
{
    // Three horizontal contours; the segment crosses them bottom to top.
    CChain *top = AddToolLine(*doc.Vectors().EditLines(), {CPointf(0, 10), CPointf(100, 10)});
    CChain *bottom = AddToolLine(*doc.Vectors().EditLines(), {CPointf(0, 90), CPointf(100, 90)});
    CChain *middle = AddToolLine(*doc.Vectors().EditLines(), {CPointf(0, 50), CPointf(100, 50)});
    AddToolLine(*doc.Vectors().EditLines(), {CPointf(200, 0), CPointf(200, 100)}, 7.0f); // not crossed
    long shown = 0;
    CChainTool::Services().contourValues = [&shown](ToolHost &, long total, float &start, float &increment) {
        shown = total;
        start = 100.0f;
        increment = 20.0f;
        return true;
    };
    Tool().OnCommand(ID_LINE_LABEL_CONTOURS);
    Drag(50, 95, 50, 5);
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(bottom->m_id, 100.0f);
    EXPECT_EQ(middle->m_id, 120.0f);
    EXPECT_EQ(top->m_id, 140.0f);
    EXPECT_EQ(doc.Vectors().Lines().GetTail()->m_id, 7.0f);
    Tool().Undo();
    EXPECT_EQ(bottom->m_id, 0.0f);
    EXPECT_EQ(top->m_id, 0.0f);

    // Across no line: no dialog, no record.
    shown = 0;
    Drag(300, 0, 300, 100);
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(Tool().CanUndo());
}

TEST_F(LineToolTest, RegionCommandsAskAndAreUndone)
{
    AddToolLine(*doc.Vectors().EditLines(), {CPointf(10, 10), CPointf(20, 20)});
    AddToolLine(*doc.Vectors().EditLines(), {CPointf(15, 12), CPointf(90, 90)});
    AddToolLine(*doc.Vectors().EditLines(), {CPointf(200, 200), CPointf(250, 250)});
    const std::vector<std::string> before = Snapshot(doc.Vectors().Lines());
    const RECT r{0, 0, 50, 50};
    struct Case {
        UINT id;
        const char *question;
        int remaining;
    } cases[] = {
        {ID_LINE_DELETE, "Delete all lines within the selected region?", 2},
        {ID_LINE_DELETE_ALL, "Delete all lines within the selected region?", 2},
        // The crossing line keeps one vertex: it goes as well.
        {ID_LINE_DELETE_NODE, "Delete all nodes within the selected rectangle?", 1},
    };
    for (const Case &c : cases) {
        tool.reset();
        host.SetSelectionRect(&r);
        ui.answers.push_back(Answer::Yes);
        Tool().OnCommand(c.id);
        EXPECT_TRUE(ui.Saw(c.question));
        EXPECT_EQ(doc.Vectors().Lines().GetCount(), c.remaining) << c.question;
        EXPECT_FALSE(host.hasSelection);
        Tool().Undo();
        EXPECT_EQ(Snapshot(doc.Vectors().Lines()), before) << c.question;
    }
    // Delete All Lines without a selection; No changes nothing.
    tool.reset();
    ui.answers.push_back(Answer::No);
    Tool().OnCommand(ID_LINE_DELETE_ALL);
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 3);
    ui.answers.push_back(Answer::Yes);
    Tool().OnCommand(ID_LINE_DELETE_ALL);
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 0);
    Tool().Undo();
    EXPECT_EQ(Snapshot(doc.Vectors().Lines()), before);
}

// Lines a deletion took out come back where they stood in the list, so
// that an export after the deletion and its undo is the one before, byte
// for byte.
TEST_F(LineToolTest, UndoPutsTakenLinesBackWhereTheyStood)
{
    TempDir dir;
    const auto exported = [&](const char *name) {
        std::vector<uint8_t> bytes = GenExportBytes(doc.Vectors().Lines(), dir.File(name));
        EXPECT_FALSE(bytes.empty()) << name;
        return bytes;
    };
    AddToolLine(*doc.Vectors().EditLines(), {CPointf(10, 10), CPointf(20, 20)}, 1.0f);
    AddToolLine(*doc.Vectors().EditLines(), {CPointf(100, 100), CPointf(150, 100)}, 2.0f);
    AddToolLine(*doc.Vectors().EditLines(), {CPointf(15, 12), CPointf(40, 40)}, 3.0f);
    AddToolLine(*doc.Vectors().EditLines(), {CPointf(200, 200), CPointf(250, 250)}, 4.0f);
    AddToolLine(*doc.Vectors().EditLines(), {CPointf(30, 30), CPointf(30, 45)}, 5.0f);
    const std::vector<uint8_t> before = exported("before.gen");
    const RECT region{0, 0, 50, 50};
    struct Case {
        const char *deletion;
        std::function<void()> run;
        int remaining;
    } cases[] = {
        {"Delete Line",
         [&] {
             Tool().OnCommand(ID_LINE_DELETE);
             Click(125, 100);
         },
         4},
        {"Delete Line in a region",
         [&] {
             host.SetSelectionRect(&region);
             ui.answers.push_back(Answer::Yes);
             Tool().OnCommand(ID_LINE_DELETE);
         },
         2},
        {"Delete All Lines",
         [&] {
             ui.answers.push_back(Answer::Yes);
             Tool().OnCommand(ID_LINE_DELETE_ALL);
         },
         0},
        {"Delete Node in a region",
         [&] {
             host.SetSelectionRect(&region);
             ui.answers.push_back(Answer::Yes);
             Tool().OnCommand(ID_LINE_DELETE_NODE);
         },
         2},
    };
    for (const Case &c : cases) {
        tool.reset();
        c.run();
        EXPECT_EQ(doc.Vectors().Lines().GetCount(), c.remaining) << c.deletion;
        Tool().Undo();
        EXPECT_EQ(exported("after.gen"), before) << c.deletion;
    }
}

TEST_F(LineToolTest, DeleteNodeOfAOnePointLineAndUndo)
{
    AddToolLine(*doc.Vectors().EditLines(), {CPointf(300, 300), CPointf(310, 300)});
    AddToolLine(*doc.Vectors().EditLines(), {CPointf(30, 30)});
    const std::vector<std::string> before = Snapshot(doc.Vectors().Lines());
    Tool().OnCommand(ID_LINE_DELETE_NODE);
    Click(32, 31);
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 1);
    Tool().Undo();
    EXPECT_EQ(Snapshot(doc.Vectors().Lines()), before);
    EXPECT_EQ(doc.Vectors().Lines().GetTail()->GetCount(), 1);
}

// Closing the editor removes only the lines it left with fewer than 2
// vertices; such lines of the document's own stay.
TEST_F(LineToolTest, ClosingRemovesOnlyTheShortLinesTheEditorLeft)
{
    CChain *single = AddToolLine(*doc.Vectors().EditLines(), {CPointf(30, 30)});
    CChain *empty = AddToolLine(*doc.Vectors().EditLines(), {});
    AddToolLine(*doc.Vectors().EditLines(), {CPointf(300, 300), CPointf(310, 300)});
    Tool().OnCommand(ID_LINE_DELETE_NODE);
    Click(310, 300); // leaves the two-point line with one vertex
    Tool().OnCommand(ID_LINE_NEW);
    Click(500, 500); // a line of one vertex, unfinished
    ASSERT_EQ(doc.Vectors().Lines().GetCount(), 4);
    tool.reset();
    ASSERT_EQ(doc.Vectors().Lines().GetCount(), 2);
    EXPECT_EQ(doc.Vectors().Lines().GetHead(), single);
    EXPECT_EQ(doc.Vectors().Lines().GetTail(), empty);
    EXPECT_EQ(single->GetCount(), 1);
}

// The lines the editor takes away on closing leave the screen with it.
TEST_F(LineToolTest, ClosingRepaintsWhenItRemovesLines)
{
    AddToolLine(*doc.Vectors().EditLines(), {CPointf(300, 300), CPointf(310, 300)});
    Tool().OnCommand(ID_LINE_DELETE_NODE);
    Click(310, 300);
    const int painted = host.invalidated;
    tool.reset();
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 0);
    EXPECT_GT(host.invalidated, painted) << "the removed line's node stays on the screen";
}

TEST_F(LineToolTest, SKeyJoinsTheLineToTheNearestEndAndUndoSplitsThemAgain)
{
    CChain *other = AddToolLine(*doc.Vectors().EditLines(), {CPointf(0, 0), CPointf(100, 0)});
    const std::vector<std::string> before = Snapshot(doc.Vectors().Lines());
    Click(200, 50);
    Click(110, 5);
    Tool().OnChar('s', 1, 0);
    ASSERT_EQ(doc.Vectors().Lines().GetCount(), 1);
    EXPECT_EQ(other->GetCount(), 4);
    EXPECT_EQ(Tool().GetCurrentLine(), nullptr);
    Tool().Undo(); // the join
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 2);
    EXPECT_EQ(other->GetCount(), 2);
    Tool().Undo(); // the new line, whole
    EXPECT_EQ(Snapshot(doc.Vectors().Lines()), before);
    EXPECT_FALSE(Tool().CanUndo());
}

TEST_F(LineToolTest, FreeTraceStrokesOfFourPointsOrFewerAddNothing)
{
    Tool().OnCommand(ID_LINE_FREE_TRACE);
    ASSERT_TRUE(Tool().IsFreeTrace());
    Tool().OnLButtonDown(ToolPointAt(10, 10));
    EXPECT_EQ(Tool().GetCursor(), kCursorPencil);
    for (int i = 1; i <= 4; i++)
        Tool().OnMouseMove(ToolPointAt(10.0f + 10 * i, 10));
    Tool().OnLButtonUp(ToolPointAt(50, 10));
    ASSERT_NE(Tool().GetCurrentLine(), nullptr);
    EXPECT_EQ(Tool().GetCurrentLine()->GetCount(), 1);
    // A longer stroke is simplified onto the line.
    Tool().OnLButtonDown(ToolPointAt(50, 10));
    for (int i = 1; i <= 8; i++)
        Tool().OnMouseMove(ToolPointAt(50.0f + 10 * i, 10.0f + (i > 4 ? 10 * (i - 4) : 0)));
    Tool().OnLButtonUp(ToolPointAt(130, 50));
    CChain *line = Tool().GetCurrentLine();
    EXPECT_GE(line->GetCount(), 3);
    EXPECT_EQ(line->GetLastPoint(), CPointf(130, 50));
    Tool().OnCommand(ID_LINE_FREE_TRACE);
}

TEST_F(LineToolTest, IntersectionSymbolShrinksTheLinesOfItsBox)
{
    AddToolLine(*doc.Vectors().EditLines(), {CPointf(0, 50), CPointf(100, 50)});
    AddToolLine(*doc.Vectors().EditLines(), {CPointf(45, 45), CPointf(55, 55)}); // wholly inside
    CBox *box = doc.Vectors().EditSymbols()->AddEmptyBox();
    ASSERT_NE(box, nullptr);
    box->m_rect = RECT{40, 40, 60, 60};
    const std::vector<std::string> before = Snapshot(doc.Vectors().Lines());
    Tool().PrepareMenu();
    EXPECT_TRUE(Tool().Menu().Find(ID_LINE_INTERSECTION_SYMBOL)->enabled);
    Tool().OnCommand(ID_LINE_INTERSECTION_SYMBOL);
    Click(50, 48);
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 1);
    EXPECT_EQ(doc.Vectors().Lines().GetHead()->GetCount(), 3);
    EXPECT_TRUE(doc.Vectors().Symbols().IsEmpty());
    Tool().Undo();
    EXPECT_EQ(Snapshot(doc.Vectors().Lines()), before);
}

TEST_F(LineToolTest, ClickModesShowTheLineAndLeaveNothingWithoutAnImage)
{
    AddToolLine(*doc.Vectors().EditLines(), {CPointf(0, 0), CPointf(30, 0), CPointf(30, 40), CPointf(0, 0)}, 2.5f);
    Tool().OnCommand(ID_LINE_HIGHLIGHT);
    Click(15, 1);
    EXPECT_EQ(ui.status.rfind("Layer: ", 0), 0u) << ui.status;
    EXPECT_NE(ui.status.find("ID: 2.50 Area: "), std::string::npos) << ui.status;
    EXPECT_FALSE(Tool().CanUndo());
    // Boundary Trace without an image leaves no empty line behind.
    Tool().OnCommand(ID_LINE_BOUNDARY_TRACE);
    Click(10, 10);
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 1);
    EXPECT_FALSE(Tool().CanUndo());
}

TEST_F(LineToolTest, MenuChecksAndGreyedItems)
{
    Tool().OnCommand(ID_LINE_MOVE_NODE);
    Tool().PrepareMenu();
    EXPECT_TRUE(Tool().Menu().Find(ID_LINE_MOVE_NODE)->checked);
    EXPECT_FALSE(Tool().Menu().Find(ID_LINE_NEW)->checked);
    EXPECT_FALSE(Tool().Menu().Find(ID_EDIT_UNDO)->enabled);
    EXPECT_FALSE(Tool().Menu().Find(ID_LINE_INTERSECTION_SYMBOL)->enabled);
    EXPECT_EQ(Tool().GetCursor(), kCursorMove);
    // Done finishes and hands the command back to the view.
    EXPECT_FALSE(Tool().OnCommand(ID_TOOL_DONE));
    EXPECT_FALSE(Tool().OnCommand(ID_FILE_OPEN));
}

// ---------------------------------------------------------------------------

class CountingBrowser : public CAttributeBrowser {
public:
    explicit CountingBrowser(int &rows) : m_rows(rows) {}
    void SelectChainRow(CChain *) override { m_rows++; }
    void SelectPointRow(PtItem *) override { m_rows++; }
    int &m_rows;
};

TEST(AttributeTools, AClickPicksADragOfSixPixelsPans)
{
    RecordingUiServices ui;
    UiServices *previous = SetUi(&ui);
    CZelDoc doc;
    FakeHost host(&doc);
    CChain *line = AddToolLine(*doc.Vectors().EditLines(), {CPointf(10, 10), CPointf(100, 10)});
    int rows = 0;
    std::unique_ptr<CAttributeBrowser> closed; // what a closing dialog deletes itself
    AttributeDialogFactory() = [&rows](ToolHost &, BOOL lines, CAttributeToolBase &) {
        EXPECT_TRUE(lines);
        return std::unique_ptr<CAttributeBrowser>(new CountingBrowser(rows));
    };
    {
        CChainAttrTool tool(host);
        ASSERT_NE(tool.Dialog(), nullptr);
        struct Case {
            float dx, dy;
            bool pans;
        } cases[] = {{0, 0, false}, {5, 0, false}, {3, 4, false}, {6, 0, true}, {0, -6, true}, {4, 5, true}};
        for (const Case &c : cases) {
            const int scrolls = host.scrolls;
            tool.OnLButtonDown(ToolPointAt(50, 12));
            tool.OnMouseMove(ToolPointAt(50 + c.dx, 12 + c.dy));
            tool.OnLButtonUp(ToolPointAt(50 + c.dx, 12 + c.dy));
            EXPECT_EQ(host.scrolls > scrolls, c.pans) << c.dx << "," << c.dy;
        }
        EXPECT_EQ(tool.GetPicked(), line);
        EXPECT_EQ(rows, 3);
        // Far from every line: nothing picked.
        tool.OnLButtonDown(ToolPointAt(300, 250));
        tool.OnLButtonUp(ToolPointAt(300, 250));
        EXPECT_EQ(tool.GetPicked(), nullptr);
        closed.reset(tool.Dialog());
        tool.DialogClosed();
        EXPECT_EQ(tool.Dialog(), nullptr);
        tool.OnLButtonDown(ToolPointAt(50, 12));
        tool.OnLButtonUp(ToolPointAt(50, 12));
        EXPECT_EQ(tool.GetPicked(), nullptr);
    }
    AttributeDialogFactory() = nullptr;

    // The point tool picks the nearest point however far, without a dialog.
    doc.Vectors().EditPoints()->AddPoint(390, 290, 1.0f, 5, 0);
    CPtAttrTool points(host);
    EXPECT_EQ(points.Dialog(), nullptr);
    points.OnLButtonDown(ToolPointAt(5, 5));
    points.OnLButtonUp(ToolPointAt(5, 5));
    EXPECT_NE(points.GetPicked(), nullptr);
    SetUi(previous);
}

} // namespace
