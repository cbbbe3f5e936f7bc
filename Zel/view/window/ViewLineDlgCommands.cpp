// The Edit and Vector commands that open a line dialog, apply what it
// collected and repaint. The dialogs with Apply change the lines
// themselves while they are open (vector/LineEditDlgModels.h,
// vector/SnapDlgModels.h); every change goes through the document's change
// counter, so a tool never keeps a line that Apply or Cancel replaced.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "app/ZelDoc.h"
#include "res/Resource.h"
#include "vector/LineEditDlgModels.h"
#include "vector/SnapDlgModels.h"
#include "view/LineDialogs.h"
#include "view/ToolRouter.h"
#include "view/window/View.h"

namespace {

bool EditingLines(const CZelView &view)
{
    const unsigned mode = view.GetToolMode();
    return mode == kToolLine || mode == kToolLineAttributes;
}

bool ShowLineDialog(CZelView &view, CLineDlgModel &model, std::function<void()> onLinesChanged)
{
    model.m_onLinesChanged = std::move(onLinesChanged);
    const bool ok = Prompts<CLineDialogs>::Get() ? Prompts<CLineDialogs>::Get()->Run(view, model) : model.PressOk(model.Texts());
    model.m_onLinesChanged = nullptr;
    return ok;
}

} // namespace

bool RunLineDialog(CZelView &view, CLineDlgModel &model)
{
    return ShowLineDialog(view, model, [&view]() { view.Invalidate(); });
}

bool RunLineDialog(CZelView &view, CLineDlgModel &model, CDocEdit<CChainList> &lines)
{
    const bool ok = ShowLineDialog(view, model, [&view, &lines]() {
        lines.CountChange();
        view.Invalidate();
    });
    return ok;
}

namespace {

// A command that opens a line dialog: what it runs, and when it is
// enabled (nullptr: while there are lines that no line tool holds).
struct LineDialogCommand {
    int id;
    std::function<void(CZelView &)> run;
    std::function<bool(const CZelView &)> enabled;
};

bool LinesToEdit(const CZelView &view)
{
    CZelDoc *doc = view.GetDocument();
    return doc && !doc->Vectors().Lines().IsEmpty() && !EditingLines(view);
}

// The dialog collects values; after OK the operation runs on them and the
// view repaints. make gives the dialog for the document.
template <class Dialog, class Make, class Operation>
std::function<void(CZelView &)> ValuesThen(Make make, Operation operation)
{
    return [make, operation](CZelView &view) {
        Dialog dlg = make(*view.GetDocument());
        if (!RunLineDialog(view, dlg))
            return;
        operation(*view.GetDocument(), dlg);
        view.Invalidate();
    };
}

template <class Dialog, class Operation> std::function<void(CZelView &)> ValuesThen(Operation operation)
{
    return ValuesThen<Dialog>([](CZelDoc &) { return Dialog(); }, operation);
}

// The dialog changes the lines itself with Apply while it is open, in the
// edit of the lines it is run in. make gives the dialog over the lines.
using LinesDialogMaker = std::function<std::unique_ptr<CLineDlgModel>(CZelView &, CChainList &)>;

std::function<void(CZelView &)> AppliedToLines(LinesDialogMaker make, bool repaintAfter = false)
{
    return [make, repaintAfter](CZelView &view) {
        auto lines = view.GetDocument()->Vectors().EditLines(DocEditCount::NotCounted);
        const std::unique_ptr<CLineDlgModel> dlg = make(view, *lines);
        RunLineDialog(view, *dlg, lines);
        if (repaintAfter)
            view.Invalidate();
    };
}

// Apply keeps its threshold as the document's; Cancel takes back the
// threshold with the lines.
void RunSmoothLines(CZelView &view)
{
    CZelDoc &doc = *view.GetDocument();
    const float threshold = doc.Settings().smoothTolerance;
    auto lines = doc.Vectors().EditLines(DocEditCount::NotCounted);
    CZelView *v = &view;
    CNodesThreshDialog dlg(*lines, threshold, view.GetSelectionRect(),
                           [v](float value, const RECT &area) { v->SmoothLines(value, area); });
    if (!RunLineDialog(view, dlg, lines))
        doc.Settings().smoothTolerance = threshold;
}

// The measured widths are what the person chooses by, while the dialog is
// open; then the display is as it was.
void RunSelectByWidth(CZelView &view)
{
    CZelDoc &doc = *view.GetDocument();
    const BOOL widthsShown = view.Options().lineWidth;
    view.Options().lineWidth = TRUE;
    view.Invalidate();
    auto lines = doc.Vectors().EditLines(DocEditCount::NotCounted);
    const auto layers = doc.Vectors().EditLayers(DocEditCount::NotCounted);
    CLineWidDlg dlg(*lines, *layers);
    RunLineDialog(view, dlg, lines);
    view.Options().lineWidth = widthsShown;
    view.Invalidate();
}

std::vector<LineDialogCommand> LineDialogCommands()
{
    return {
        // --- Edit ---
        {ID_EDIT_AUTO_LINE_IDS, ValuesThen<CIDRangeDlg>([](CZelDoc &doc, const CIDRangeDlg &dlg) {
             doc.Vectors()
                 .EditLines(DocEditCount::NotCounted)
                 ->RenumberIds(dlg.m_start, dlg.m_increment, dlg.m_unlabeledOnly);
         }),
         nullptr},
        {ID_EDIT_AUTO_POINT_IDS, ValuesThen<CIDRangeDlg>([](CZelDoc &doc, const CIDRangeDlg &dlg) {
             doc.Vectors()
                 .EditPoints(DocEditCount::NotCounted)
                 ->RenumberIds(dlg.m_start, dlg.m_increment, dlg.m_unlabeledOnly);
         }),
         [](const CZelView &v) {
             return v.GetDocument() && v.GetDocument()->Vectors().Points().GetCount() > 0 && !EditingLines(v);
         }},
        {ID_EDIT_REGROUP,
         ValuesThen<CRegoupDlg>([](CZelDoc &doc) { return CRegoupDlg(doc.Vectors().TextBlocks().m_linkDistance); },
                                [](CZelDoc &doc, const CRegoupDlg &dlg) {
                                    doc.Vectors().EditTextBlocks()->Regroup(dlg.m_distance, dlg.m_singleOnly);
                                }),
         [](const CZelView &v) { return v.GetDocument() && !v.GetDocument()->Vectors().TextBlocks().IsEmpty(); }},

        // --- Vector: values first, then the operation ---
        {ID_VECTOR_CONVERT_IDS, ValuesThen<CConvertIDDlg>([](CZelDoc &doc, const CConvertIDDlg &dlg) {
             doc.Vectors().ConvertIds(dlg.m_scale, dlg.m_offset, dlg.m_lines, dlg.m_points);
         }),
         [](const CZelView &v) {
             CZelDoc *doc = v.GetDocument();
             return doc && (!doc->Vectors().Lines().IsEmpty() || doc->Vectors().Points().GetCount() > 0) &&
                    !EditingLines(v);
         }},
        {ID_VECTOR_DELETE_BY_ID, ValuesThen<CDelChainsDlg>([](CZelDoc &doc, const CDelChainsDlg &dlg) {
             doc.Vectors().EditLines()->DeleteChainsByIdRange(dlg.m_from, dlg.m_to);
         }),
         nullptr},
        {ID_VECTOR_SNAP_POLYGONS, ValuesThen<CSnapPolyDlg>([](CZelDoc &doc, const CSnapPolyDlg &dlg) {
             doc.Vectors().EditLines()->SnapPolygons(static_cast<int>(dlg.m_distance));
         }),
         nullptr},

        // --- Vector: dialogs that change the lines with Apply ---
        {ID_VECTOR_SNAP, AppliedToLines([](CZelView &v, CChainList &lines) {
             CZelDoc &doc = *v.GetDocument();
             return std::make_unique<CSnapThreshDialog>(lines, doc.Vectors().Layers(), doc.Workspace());
         }),
         nullptr},
        {ID_VECTOR_SNAP_ENDS,
         AppliedToLines([](CZelView &, CChainList &lines) { return std::make_unique<CSnapEndsDlg>(lines); }, true),
         nullptr},
        {ID_VECTOR_BSPLINE,
         AppliedToLines([](CZelView &, CChainList &lines) { return std::make_unique<CBSplineDlg>(lines); }), nullptr},
        {ID_VECTOR_CLOSE_LINES,
         AppliedToLines([](CZelView &, CChainList &lines) { return std::make_unique<CCloseDlg>(lines); }), nullptr},
        {ID_VECTOR_DELETE_CURVES,
         AppliedToLines([](CZelView &, CChainList &lines) { return std::make_unique<CDelCurvesDlg>(lines); }),
         nullptr},
        {ID_VECTOR_DELETE_BY_TYPE, AppliedToLines([](CZelView &v, CChainList &lines) {
             return std::make_unique<CDelLineTypeDlg>(lines, v.GetSelectionRect());
         }),
         nullptr},
        {ID_VECTOR_DELETE_BY_LENGTH, AppliedToLines([](CZelView &v, CChainList &lines) {
             CZelView *view = &v;
             auto dlg = std::make_unique<CRemoveChainsDlg>(lines, v.GetSelectionRect(),
                                                          [view](const RemoveLinesCriteria &c) {
                                                              view->RemoveLines(c.low, c.high, c.area, c.mode);
                                                          });
             dlg->m_max = 4;
             return dlg;
         }),
         nullptr},
        {ID_VECTOR_SMOOTH, RunSmoothLines, nullptr},
        {ID_VECTOR_SELECT_BY_WIDTH, RunSelectByWidth, nullptr},
    };
}

} // namespace

void RegisterLineDlgCommands(CZelView &view)
{
    CZelView *v = &view;
    for (LineDialogCommand &command : LineDialogCommands()) {
        std::function<bool(const CZelView &)> enabled = command.enabled ? command.enabled : LinesToEdit;
        view.Commands().On(
            command.id, [v, run = std::move(command.run)]() { run(*v); },
            [v, enabled = std::move(enabled)](CCmdUI &ui) { ui.Enable(enabled(*v)); });
    }
}
