// When closing a document asks "Save modified data?": a table of edits by
// the mouse tools and by document operations, their undo, and saving the
// project, each run on a document of its own and closed with the answer No;
// and a row for every block the project file stores, set and set back.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FakeToolHost.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"
#include "app/ZelDoc.h"
#include "platform/UiServices.h"
#include "raster/ImageFile.h"
#include "raster/RasterImage.h"
#include "res/Resource.h"
#include "vector/LineEditDlgModels.h"
#include "view/ControlPointTool.h"
#include "view/FeatureToolDialogs.h"
#include "view/LineTool.h"
#include "view/RegionTool.h"
#include "view/ToolRouter.h"

namespace {

struct QuestionWorld {
    TempDir dir;
    RecordingUiServices ui;
    ScopedUi scopedUi{ui};
    CZelDoc doc;
    FakeHost host{&doc};
    CToolRouter router{host};
    // Puts back what the last SetBlock step changed.
    std::function<void()> setBack;

    void Click(float x, float y)
    {
        router.LButtonDown(POINT{static_cast<LONG>(x), static_cast<LONG>(y)}, kMkLButton);
        router.LButtonUp(POINT{static_cast<LONG>(x), static_cast<LONG>(y)}, 0);
    }
    void Drag(POINT from, POINT to)
    {
        router.LButtonDown(from, kMkLButton);
        router.MouseMove(to, kMkLButton);
        router.LButtonUp(to, 0);
    }
};

using QuestionStep = std::function<void(QuestionWorld &)>;

void DrawLineStep(QuestionWorld &w)
{
    w.router.SetTool(kToolLine);
    w.Click(10, 10);
    w.Click(50, 10);
    w.Click(50, 60);
    w.router.Char('x', 1, 0); // any other key finishes the line
}
void AddPointStep(QuestionWorld &w)
{
    w.router.SetTool(kToolPoints);
    w.Click(30, 40);
}
// A control point as a saved project leaves it, then moved by the control
// point tool.
void MoveControlPointStep(QuestionWorld &w)
{
    *w.doc.Georef().EditControlPoints(DocEditCount::NotCounted)->AddNew() = CControlPt(20, 20, 0, 0);
    w.doc.Project().NoteSaved();
    w.router.SetTool(kToolControlPoints);
    w.router.Command(ID_CTRLPT_MOVE);
    w.Drag(POINT{20, 20}, POINT{25, 26});
}
void DeleteControlPointStep(QuestionWorld &w)
{
    *w.doc.Georef().EditControlPoints(DocEditCount::NotCounted)->AddNew() = CControlPt(20, 20, 0, 0);
    w.doc.Project().NoteSaved();
    w.router.SetTool(kToolControlPoints);
    w.router.Command(ID_CTRLPT_DELETE);
    w.Click(21, 20);
}
// The move mode's click that leaves the point where it was.
void ClickControlPointStep(QuestionWorld &w)
{
    *w.doc.Georef().EditControlPoints(DocEditCount::NotCounted)->AddNew() = CControlPt(20, 20, 0, 0);
    w.doc.Project().NoteSaved();
    w.router.SetTool(kToolControlPoints);
    w.router.Command(ID_CTRLPT_MOVE);
    w.Click(20, 20);
}
// A point as a saved project leaves it, then dragged by the point editor.
void MovePointStep(QuestionWorld &w)
{
    w.doc.Vectors().EditPoints(DocEditCount::NotCounted)->AddPoint(30, 40, 0, 1, 0);
    w.doc.Project().NoteSaved();
    w.router.SetTool(kToolPoints);
    w.router.Command(ID_POINT_MOVE);
    w.Drag(POINT{30, 40}, POINT{60, 70});
}
// A note as a saved project leaves it, then dragged by the note editor
// (to: where the drag ends; the note's centre where it starts).
void DragNote(QuestionWorld &w, POINT to)
{
    w.doc.Vectors().EditNotes(DocEditCount::NotCounted)->AddNote(RECT{10, 10, 50, 30}, "note");
    w.doc.Project().NoteSaved();
    w.router.SetTool(kToolNotes);
    w.router.Command(ID_NOTE_MOVE);
    w.Drag(POINT{30, 20}, to);
}
void MoveNoteStep(QuestionWorld &w)
{
    DragNote(w, POINT{45, 38});
}
void NoteLeftInPlaceStep(QuestionWorld &w)
{
    DragNote(w, POINT{30, 20});
}
// A line from (10, 10) to (60, 10) as a saved project leaves it, and the
// line editor in the edit mode given.
void LineEditor(QuestionWorld &w, UINT mode)
{
    {
        auto lines = w.doc.Vectors().EditLines(DocEditCount::NotCounted);
        CChain *line = lines->NewChain();
        line->AddPoint(10, 10);
        line->AddPoint(60, 10);
        line->RecalcRect();
    }
    w.doc.Project().NoteSaved();
    w.router.SetTool(kToolLine);
    w.router.Command(mode);
}
void DeleteLineStep(QuestionWorld &w)
{
    LineEditor(w, ID_LINE_DELETE);
    w.Click(30, 11);
}
void MoveNodeStep(QuestionWorld &w)
{
    LineEditor(w, ID_LINE_MOVE_NODE);
    w.Drag(POINT{60, 10}, POINT{70, 30});
}
void AddNodeStep(QuestionWorld &w)
{
    LineEditor(w, ID_LINE_ADD_NODE);
    w.Click(30, 10);
}
// The point editor chosen and left for another tool, changing nothing.
void PointToolLeftStep(QuestionWorld &w)
{
    w.router.SetTool(kToolPoints);
    w.router.SetTool(kToolPan);
}
void LineToolLeftStep(QuestionWorld &w)
{
    w.router.SetTool(kToolPan);
}
// Two text blocks as a saved project leaves them, then grouped by a drag
// across both.
void GroupBlocksStep(QuestionWorld &w)
{
    {
        auto blocks = w.doc.Vectors().EditTextBlocks(DocEditCount::NotCounted);
        blocks->AddBox(RECT{10, 10, 20, 20}, -1);
        blocks->AddBox(RECT{30, 10, 40, 20}, -1);
    }
    w.doc.Project().NoteSaved();
    w.router.SetTool(kToolTextBlocks);
    w.router.Command(ID_BLOCK_GROUP);
    w.Drag(POINT{15, 15}, POINT{35, 15});
}
void TextBlockStep(QuestionWorld &w)
{
    w.router.SetTool(kToolTextBlocks);
    w.router.Command(ID_BLOCK_ADD);
    w.Drag(POINT{10, 10}, POINT{40, 30});
}
void PanStep(QuestionWorld &w)
{
    w.router.SetTool(kToolPan);
    w.Drag(POINT{10, 10}, POINT{60, 40});
}
// A click of the point editor's delete mode on empty paper.
void MissStep(QuestionWorld &w)
{
    w.router.SetTool(kToolPoints);
    w.router.Command(ID_POINT_DELETE);
    w.Click(300, 200);
}
void UndoStep(QuestionWorld &w)
{
    w.router.Undo();
}
// A sheet only opened: a GeoTIFF whose keys place it (a tie point and a
// pixel scale), read with its georeference.
void OpenGeoTiffStep(QuestionWorld &w)
{
    std::unique_ptr<CRasterImage> image = MakeImage(20, 20);
    image->tiePoints = static_cast<double *>(
        GlobalAllocLocked(GMEM_FIXED, RI_TIEPOINT_DOUBLES * sizeof(double), &image->hTiePoints));
    ASSERT_NE(image->tiePoints, nullptr);
    const double tie[RI_TIEPOINT_DOUBLES] = {0, 0, 0, 500000, 4100000, 0};
    std::copy(tie, tie + RI_TIEPOINT_DOUBLES, image->tiePoints);
    image->tiePointCount = 1;
    image->pixelScale[0] = 2;
    image->pixelScale[1] = 2;
    image->pixelScale[2] = 0;
    image->hasPixelScale = 1;
    const std::string path = w.dir.File("sheet.tif");
    ASSERT_EQ(SaveImageFile(path.c_str(), *image), 1);
    ASSERT_TRUE(w.doc.OnOpenDocument(path.c_str()));
    ASSERT_TRUE(w.doc.Georef().WorldFile().IsPresent()) << "the keys were read";
}
// A PNG opened, and the world file beside it accepted when asked.
void OpenPngWithWorldFileStep(QuestionWorld &w)
{
    const std::string path = w.dir.File("sheet.png");
    ASSERT_EQ(SaveImageFile(path.c_str(), *MakeImage(20, 20)), 1);
    std::ofstream(w.dir.File("sheet.wld")) << "2\n0\n0\n-2\n500000\n4100000\n";
    w.ui.answers.push_back(Answer::Yes);
    ASSERT_TRUE(w.doc.OnOpenDocument(path.c_str()));
    ASSERT_TRUE(w.doc.Georef().WorldFile().IsPresent()) << "the world file was read";
}
// Close Polygons over a saved open line: Apply closes it, then Cancel (or
// OK) ends the dialog, as the command runs it in the edit of the lines.
void CloseLinesDialog(QuestionWorld &w, bool cancel)
{
    {
        auto lines = w.doc.Vectors().EditLines(DocEditCount::NotCounted);
        CChain *line = lines->NewChain();
        line->AddPoint(10, 10);
        line->AddPoint(60, 10);
        line->AddPoint(60, 60);
        line->AddPoint(12, 12);
        line->RecalcRect();
    }
    w.doc.Project().NoteSaved();
    auto lines = w.doc.Vectors().EditLines(DocEditCount::NotCounted);
    CCloseDlg dlg(*lines);
    std::vector<std::string> texts = dlg.Texts();
    texts[static_cast<size_t>(dlg.IndexOfControl(167))] = "20";
    dlg.PressApply(texts);
    ASSERT_TRUE(lines->GetHead()->IsClosed(0)) << "Apply closed the line";
    if (cancel)
        dlg.PressCancel();
    else
        ASSERT_TRUE(dlg.PressOk(texts));
}
void CancelAfterApplyStep(QuestionWorld &w)
{
    CloseLinesDialog(w, true);
}
void OkAfterApplyStep(QuestionWorld &w)
{
    CloseLinesDialog(w, false);
}
void SaveProjectStep(QuestionWorld &w)
{
    ASSERT_TRUE(w.doc.Project().SaveProject(w.dir.File("p.prj").c_str()));
}
void ImportStep(QuestionWorld &w)
{
    const std::string path = w.dir.File("in.gen");
    std::ofstream(path) << "1\r\n10,10\r\n40,40\r\nEND\r\nEND\r\n";
    ASSERT_TRUE(w.doc.ImportVector(path.c_str()));
}
void ExportStep(QuestionWorld &w)
{
    // GEN through its dialog's first choices: lines in image pixels.
    ASSERT_TRUE(w.doc.ExportVector(w.dir.File("out.gen").c_str(), 0));
}

// One block of the project file: changes it in a document and returns how
// to put it back.
using BlockChange = std::function<std::function<void()>(CZelDoc &)>;
struct ProjectBlock {
    const char *name;
    BlockChange change;
    bool stored; // false: a change the project does not store
};

template <class T> BlockChange Setting(T CDocSettings::*member, T value)
{
    return [member, value](CZelDoc &doc) {
        const T old = doc.Settings().*member;
        doc.Settings().*member = value;
        return std::function<void()>([&doc, member, old] { doc.Settings().*member = old; });
    };
}

// A feature added to a list (an edit scope of the document's), taken out
// again by emptying it.
template <class Edit, class Add> BlockChange Added(Edit edit, Add add)
{
    return [edit, add](CZelDoc &doc) {
        add(*edit(doc));
        return std::function<void()>([&doc, edit] { edit(doc)->DeleteAll(); });
    };
}

BlockChange IdColours(bool points)
{
    return [points](CZelDoc &doc) {
        auto kept = std::make_shared<CIDColorList>();
        auto ranges = [&doc, points]() -> CIDColorList & {
            return points ? doc.Vectors().EditPoints()->m_idColors : doc.Vectors().EditLines()->m_idColors;
        };
        kept->ReplaceRanges(ranges());
        ranges().SetRange(1, 5, RGB(200, 0, 0));
        return std::function<void()>([ranges, kept] { ranges().ReplaceRanges(*kept); });
    };
}

std::vector<ProjectBlock> ProjectBlocks()
{
    const auto lines = [](OnLayers on) { return [on](CZelDoc &d) { return d.Vectors().EditLines({}, on); }; };
    const auto points = [](OnLayers on) { return [on](CZelDoc &d) { return d.Vectors().EditPoints({}, on); }; };
    const auto notes = [](OnLayers on) { return [on](CZelDoc &d) { return d.Vectors().EditNotes({}, on); }; };
    const auto addLine = [](CChainList &l) {
        CChain *c = l.NewChain();
        c->AddPoint(1, 1);
        c->AddPoint(9, 9);
        c->RecalcRect();
    };
    const auto addPoint = [](CPtList &l) { l.AddPoint(5, 5, 1, 11, 0); };
    const auto addNote = [](CNoteList &l) { l.AddNote(RECT{1, 1, 20, 10}, "a"); };
    const auto addBox = [](CBoxList &l) { l.AddBox(RECT{1, 1, 20, 10}, -1); };
    return {
        {"the workspace",
         [](CZelDoc &doc) {
             const RECT old = doc.Workspace();
             doc.SetWorkspace(RECT{0, 0, 99, 77});
             return std::function<void()>([&doc, old] { doc.SetWorkspace(old); });
         },
         true},
        {"the second rectangle", Setting(&CDocSettings::secondRect, RECT{1, 2, 3, 4}), true},
        {"the smoothing tolerance", Setting(&CDocSettings::smoothTolerance, 2.5f), true},
        {"the grey threshold",
         [](CZelDoc &doc) {
             const int old = doc.Raster().Thresholds().greyLow;
             doc.Raster().EditThresholds()->greyLow = 77;
             return std::function<void()>([&doc, old] { doc.Raster().EditThresholds()->greyLow = old; });
         },
         true},
        {"the vector file path", Setting(&CDocSettings::vectorPath, std::string("v.gen")), true},
        {"the point file path", Setting(&CDocSettings::pointPath, std::string("p.pnt")), true},
        {"the control-point file path", Setting(&CDocSettings::controlPointPath, std::string("c.cpt")), true},
        {"the image path", Setting(&CDocSettings::imagePath, std::string("i.tif")), true},
        {"the project path", Setting(&CDocSettings::projectPath, std::string("p.PRJ")), true},
        {"the first spare path", Setting(&CDocSettings::sparePath1, std::string("s1")), true},
        {"the second spare path", Setting(&CDocSettings::sparePath2, std::string("s2")), true},
        {"the attribute file path", Setting(&CDocSettings::attributePath, std::string("a.sda")), true},
        {"the world file path", Setting(&CDocSettings::worldFilePath, std::string("w.tfw")), true},
        {"the mapping method", Setting(&CDocSettings::mappingMethod, 2), true},
        {"the node colour", Setting(&CDocSettings::nodeColor, COLORREF{RGB(1, 2, 3)}), true},
        {"the end colour", Setting(&CDocSettings::endColor, COLORREF{RGB(4, 5, 6)}), true},
        {"the lines", Added(lines(OnLayers::Visible), addLine), true},
        {"the points", Added(points(OnLayers::Visible), addPoint), true},
        {"the control points",
         [](CZelDoc &doc) {
             *doc.Georef().EditControlPoints()->AddNew() = CControlPt(1, 2, 3, 4);
             return std::function<void()>([&doc] { doc.Georef().EditControlPoints()->RemoveAll(); });
         },
         true},
        {"the text blocks", Added([](CZelDoc &d) { return d.Vectors().EditTextBlocks(); }, addBox), true},
        {"the intersection symbols", Added([](CZelDoc &d) { return d.Vectors().EditSymbols(); }, addBox), true},
        {"the trained characters",
         [](CZelDoc &doc) {
             const std::string old = doc.Vectors().Characters().m_description;
             doc.Vectors().EditCharacters()->m_description = "serif";
             return std::function<void()>([&doc, old] { doc.Vectors().EditCharacters()->m_description = old; });
         },
         true},
        {"the notes", Added(notes(OnLayers::Visible), addNote), true},
        {"the world file",
         [](CZelDoc &doc) {
             doc.Georef().EditWorldFile()->Set(2, 0, 500000, 0, -2, 4100000);
             return std::function<void()>([&doc] { doc.Georef().EditWorldFile()->Reset(); });
         },
         true},
        {"the hidden lines", Added(lines(OnLayers::Hidden), addLine), true},
        {"the hidden points", Added(points(OnLayers::Hidden), addPoint), true},
        {"the hidden notes", Added(notes(OnLayers::Hidden), addNote), true},
        {"the layers",
         [](CZelDoc &doc) {
             const CLayerList old = doc.Vectors().Layers();
             doc.Vectors().EditLayers()->AddNewLayer();
             return std::function<void()>([&doc, old] { *doc.Vectors().EditLayers() = old; });
         },
         true},
        {"the line ID colours (Set Line Color by ID)", IdColours(false), true},
        {"the point ID colours", IdColours(true), true},
        {"the snap mode", Setting(&CDocSettings::snapMode, 2), true},
        {"auto trace", Setting(&CDocSettings::autoTrace, BOOL{FALSE}), true},
        {"the spare number", Setting(&CDocSettings::spareInt, 9), true},
        {"the snap distance", Setting(&CDocSettings::snapDistance, 12), true},
        {"Decimal IDs", Setting(&CDocSettings::decimalIds, BOOL{FALSE}), true},
        {"the colour features",
         [](CZelDoc &doc) {
             doc.Raster().EditThresholds()->colourFeatures.push_back(tagRGBFEATURE{});
             return std::function<void()>([&doc] { doc.Raster().EditThresholds()->colourFeatures.pop_back(); });
         },
         true},
        {"the coordinate system",
         [](CZelDoc &doc) {
             const std::string old = doc.Georef().CoordSys();
             doc.Georef().SetCoordSys("UTM Zone 17, Northern Hemisphere");
             return std::function<void()>([&doc, old] { doc.Georef().SetCoordSys(old); });
         },
         true},
        // A project with a line attribute column, saved, then the column's form.
        {"a line column's format",
         [](CZelDoc &doc) {
             doc.Vectors().EditLines()->m_columnNames.push_back("NAME");
             doc.Project().NoteSaved();
             doc.Vectors().EditLines()->m_columnFormats = {CColumnFormat{'N', 10, 2}};
             return std::function<void()>([&doc] { doc.Vectors().EditLines()->m_columnFormats.clear(); });
         },
         true},
        // What the project does not store does not count.
        {"a region of interest", Added([](CZelDoc &d) { return d.Vectors().EditROI(); }, addLine), false},
        {"the ID colour file path", Setting(&CDocSettings::idColorPath, std::string("ids.clr")), false},
    };
}

struct QuestionCase {
    std::string name;
    std::vector<QuestionStep> steps;
    bool asked;
};

} // namespace

TEST(SaveModifiedQuestion, AskedExactlyAfterAnEditThatIsNotSaved)
{
    RegisterViewTools();
    RegisterFeatureTools();
    RegisterLineEditorTools();
    CToolRouter::RegisterTool(kToolControlPoints, [](ToolHost &h) { return std::make_unique<CControlPtsTool>(h); });
    std::vector<QuestionCase> cases = {
        {"nothing", {}, false},
        {"a pan", {PanStep}, false},
        {"a click on nothing", {MissStep}, false},
        {"a drawn line", {DrawLineStep}, true},
        // Undo back to what was saved (here, the empty new document) is no change.
        {"a drawn line taken back", {DrawLineStep, UndoStep}, false},
        {"a drawn line saved", {DrawLineStep, SaveProjectStep}, false},
        {"a drawn line saved, then taken back", {DrawLineStep, SaveProjectStep, UndoStep}, true},
        {"a new point", {AddPointStep}, true},
        {"a new point saved", {AddPointStep, SaveProjectStep}, false},
        {"a moved control point", {MoveControlPointStep}, true},
        {"a moved control point saved", {MoveControlPointStep, SaveProjectStep}, false},
        {"a deleted control point", {DeleteControlPointStep}, true},
        {"a control point clicked in the move mode", {ClickControlPointStep}, false},
        {"a moved point", {MovePointStep}, true},
        {"a moved point taken back", {MovePointStep, UndoStep}, false},
        {"a moved point saved", {MovePointStep, SaveProjectStep}, false},
        {"a moved note", {MoveNoteStep}, true},
        {"a note dragged back to where it was", {NoteLeftInPlaceStep}, false},
        {"a moved note saved, then taken back", {MoveNoteStep, SaveProjectStep, UndoStep}, true},
        {"a text block", {TextBlockStep}, true},
        {"a text block taken back", {TextBlockStep, UndoStep}, false},
        {"a text block saved", {TextBlockStep, SaveProjectStep}, false},
        {"an import", {ImportStep}, true},
        {"an import saved", {ImportStep, SaveProjectStep}, false},
        // An export writes a file of its own, not the project: the lines
        // (and the export's path, which the project keeps) stay unsaved.
        {"a drawn line exported", {DrawLineStep, ExportStep}, true},
        {"an import exported", {ImportStep, ExportStep}, true},
        {"a new point after an export", {DrawLineStep, ExportStep, AddPointStep}, true},
        // The line editor's edits of a line that was saved.
        {"a deleted line", {DeleteLineStep}, true},
        {"a deleted line taken back", {DeleteLineStep, UndoStep}, false},
        {"a deleted line saved", {DeleteLineStep, SaveProjectStep}, false},
        {"a deleted line saved, then taken back", {DeleteLineStep, SaveProjectStep, UndoStep}, true},
        {"a moved node", {MoveNodeStep}, true},
        {"a moved node taken back", {MoveNodeStep, UndoStep}, false},
        {"a moved note taken back", {MoveNoteStep, UndoStep}, false},
        {"a moved control point taken back", {MoveControlPointStep, UndoStep}, false},
        {"a drawn line saved, another drawn and taken back", {DrawLineStep, SaveProjectStep, DrawLineStep, UndoStep},
         false},
        {"a moved node saved, then another", {MoveNodeStep, SaveProjectStep, MoveNodeStep}, true},
        {"an added node", {AddNodeStep}, true},
        {"an added node saved, the editor left", {AddNodeStep, SaveProjectStep, LineToolLeftStep}, false},
        {"the line editor only chosen", {[](QuestionWorld &w) { LineEditor(w, ID_LINE_DELETE); }}, false},
        // Undoing a grouping after a save changes the blocks again.
        {"grouped blocks", {GroupBlocksStep}, true},
        {"grouped blocks saved, then taken back", {GroupBlocksStep, SaveProjectStep, UndoStep}, true},
        // Choosing the point editor and leaving it changes nothing.
        {"the point editor chosen and left", {PointToolLeftStep}, false},
        // A sheet only opened holds nothing its files do not.
        {"a GeoTIFF only opened", {OpenGeoTiffStep}, false},
        {"a PNG opened with its world file", {OpenPngWithWorldFileStep}, false},
        {"a point added to an opened GeoTIFF", {OpenGeoTiffStep, AddPointStep}, true},
        // A line dialog's Cancel gives back what its Apply changed.
        {"Cancel after Apply in a line dialog", {CancelAfterApplyStep}, false},
        {"OK after Apply in a line dialog", {OkAfterApplyStep}, true},
    };
    // Every block the project stores: set, then Close asks; set back, then
    // it does not.
    for (const ProjectBlock &b : ProjectBlocks()) {
        const QuestionStep set = [change = b.change](QuestionWorld &w) { w.setBack = change(w.doc); };
        const QuestionStep setBack = [](QuestionWorld &w) { w.setBack(); };
        cases.push_back({std::string(b.name) + " set", {set}, b.stored});
        cases.push_back({std::string(b.name) + " set back", {set, setBack}, false});
        cases.push_back({std::string(b.name) + " set and saved", {set, SaveProjectStep}, false});
    }
    for (const QuestionCase &c : cases) {
        QuestionWorld w;
        for (const QuestionStep &step : c.steps)
            step(w);
        w.ui.events.clear();
        w.ui.answers.push_back(Answer::No);
        EXPECT_TRUE(w.doc.SaveModified()) << c.name;
        EXPECT_EQ(w.ui.Saw("Save modified data?"), c.asked) << c.name;
    }
    for (unsigned m = 0; m < kToolModeCount; m++)
        CToolRouter::RegisterTool(m, nullptr);
}
