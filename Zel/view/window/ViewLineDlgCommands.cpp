// The Edit and Vector commands that open a line dialog, apply what it
// collected and repaint. The dialogs with Apply change the lines
// themselves while they are open (vector/LineEditDlgModels.h,
// vector/SnapDlgModels.h); every change goes through the document's change
// counter, so a tool never keeps a line that Apply or Cancel replaced.
#include <functional>
#include <utility>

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
    switch (model.LinesOutcome()) {
    case CLineDlgModel::LinesLeft::Untouched: lines.LeftUnchanged(); break;
    case CLineDlgModel::LinesLeft::Changed: break;
    case CLineDlgModel::LinesLeft::GivenBack: lines.GivenBack(); break;
    }
    return ok;
}

void RegisterLineDlgCommands(CZelView &view)
{
    CCommandMap &commands = view.Commands();
    CZelView *v = &view;
    const auto doc = [v]() { return v->GetDocument(); };
    const auto hasLines = [v, doc]() { return doc() && !doc()->Vectors().Lines().IsEmpty() && !EditingLines(*v); };
    const auto enableWithLines = [hasLines](CCmdUI &ui) { ui.Enable(hasLines()); };

    // --- Edit ---
    commands.On(
        ID_EDIT_AUTO_LINE_IDS,
        [v, doc]() {
            CIDRangeDlg dlg;
            if (!RunLineDialog(*v, dlg))
                return;
            doc()
                ->Vectors()
                .EditLines(DocEditCount::NotCounted)
                ->RenumberIds(dlg.m_start, dlg.m_increment, dlg.m_unlabeledOnly);
            v->Invalidate();
        },
        enableWithLines);
    commands.On(
        ID_EDIT_AUTO_POINT_IDS,
        [v, doc]() {
            CIDRangeDlg dlg;
            if (!RunLineDialog(*v, dlg))
                return;
            doc()
                ->Vectors()
                .EditPoints(DocEditCount::NotCounted)
                ->RenumberIds(dlg.m_start, dlg.m_increment, dlg.m_unlabeledOnly);
            v->Invalidate();
        },
        [v, doc](CCmdUI &ui) { ui.Enable(doc() && doc()->Vectors().Points().GetCount() > 0 && !EditingLines(*v)); });
    commands.On(
        ID_EDIT_REGROUP,
        [v, doc]() {
            CRegoupDlg dlg(doc()->Vectors().TextBlocks().m_linkDistance);
            if (!RunLineDialog(*v, dlg))
                return;
            doc()->Vectors().EditTextBlocks()->Regroup(dlg.m_distance, dlg.m_singleOnly);
            v->Invalidate();
        },
        [doc](CCmdUI &ui) { ui.Enable(doc() && !doc()->Vectors().TextBlocks().IsEmpty()); });

    // --- Vector: values first, then the operation ---
    commands.On(
        ID_VECTOR_CONVERT_IDS,
        [v, doc]() {
            CConvertIDDlg dlg;
            if (!RunLineDialog(*v, dlg))
                return;
            doc()->Vectors().ConvertIds(dlg.m_scale, dlg.m_offset, dlg.m_lines, dlg.m_points);
            v->Invalidate();
        },
        [v, doc](CCmdUI &ui) {
            ui.Enable(doc() && (!doc()->Vectors().Lines().IsEmpty() || doc()->Vectors().Points().GetCount() > 0) &&
                      !EditingLines(*v));
        });
    commands.On(
        ID_VECTOR_DELETE_BY_ID,
        [v, doc]() {
            CDelChainsDlg dlg;
            if (!RunLineDialog(*v, dlg))
                return;
            {
                const auto lines = doc()->Vectors().EditLines();
                lines->DeleteChainsByIdRange(dlg.m_from, dlg.m_to);
            }
            v->Invalidate();
        },
        enableWithLines);
    commands.On(
        ID_VECTOR_SNAP_POLYGONS,
        [v, doc]() {
            CSnapPolyDlg dlg;
            if (!RunLineDialog(*v, dlg))
                return;
            doc()->Vectors().EditLines()->SnapPolygons(static_cast<int>(dlg.m_distance));
            v->Invalidate();
        },
        enableWithLines);

    // --- Vector: dialogs that change the lines with Apply ---
    commands.On(
        ID_VECTOR_SNAP,
        [v, doc]() {
            auto lines = doc()->Vectors().EditLines(DocEditCount::ChangeNotCounted);
            CSnapThreshDialog dlg(*lines, doc()->Vectors().Layers(), doc()->Workspace());
            RunLineDialog(*v, dlg, lines);
        },
        enableWithLines);
    commands.On(
        ID_VECTOR_SNAP_ENDS,
        [v, doc]() {
            auto lines = doc()->Vectors().EditLines(DocEditCount::ChangeNotCounted);
            CSnapEndsDlg dlg(*lines);
            RunLineDialog(*v, dlg, lines);
            v->Invalidate();
        },
        enableWithLines);
    commands.On(
        ID_VECTOR_BSPLINE,
        [v, doc]() {
            auto lines = doc()->Vectors().EditLines(DocEditCount::ChangeNotCounted);
            CBSplineDlg dlg(*lines);
            RunLineDialog(*v, dlg, lines);
        },
        enableWithLines);
    commands.On(
        ID_VECTOR_CLOSE_LINES,
        [v, doc]() {
            auto lines = doc()->Vectors().EditLines(DocEditCount::ChangeNotCounted);
            CCloseDlg dlg(*lines);
            RunLineDialog(*v, dlg, lines);
        },
        enableWithLines);
    commands.On(
        ID_VECTOR_DELETE_CURVES,
        [v, doc]() {
            auto lines = doc()->Vectors().EditLines(DocEditCount::ChangeNotCounted);
            CDelCurvesDlg dlg(*lines);
            RunLineDialog(*v, dlg, lines);
        },
        enableWithLines);
    commands.On(
        ID_VECTOR_DELETE_BY_TYPE,
        [v, doc]() {
            auto lines = doc()->Vectors().EditLines(DocEditCount::ChangeNotCounted);
            CDelLineTypeDlg dlg(*lines, v->GetSelectionRect());
            RunLineDialog(*v, dlg, lines);
        },
        enableWithLines);
    commands.On(
        ID_VECTOR_DELETE_BY_LENGTH,
        [v, doc]() {
            auto lines = doc()->Vectors().EditLines(DocEditCount::ChangeNotCounted);
            CRemoveChainsDlg dlg(*lines, v->GetSelectionRect(), [v](const RemoveLinesCriteria &c) {
                v->RemoveLines(c.low, c.high, c.area, c.mode);
            });
            dlg.m_max = 4;
            RunLineDialog(*v, dlg, lines);
        },
        enableWithLines);
    commands.On(
        ID_VECTOR_SMOOTH,
        [v, doc]() {
            // Apply keeps its threshold as the document's; Cancel takes
            // back the threshold with the lines.
            const float threshold = doc()->Settings().smoothTolerance;
            auto lines = doc()->Vectors().EditLines(DocEditCount::ChangeNotCounted);
            CNodesThreshDialog dlg(*lines, threshold, v->GetSelectionRect(),
                                   [v](float value, const RECT &area) { v->SmoothLines(value, area); });
            if (!RunLineDialog(*v, dlg, lines))
                doc()->Settings().smoothTolerance = threshold;
        },
        enableWithLines);
    commands.On(
        ID_VECTOR_SELECT_BY_WIDTH,
        [v, doc]() {
            // The measured widths are what the person chooses by, while
            // the dialog is open; then the display is as it was.
            const BOOL widthsShown = v->Options().lineWidth;
            v->Options().lineWidth = TRUE;
            v->Invalidate();
            auto lines = doc()->Vectors().EditLines(DocEditCount::ChangeNotCounted);
            const auto layers = doc()->Vectors().EditLayers(DocEditCount::NotCounted);
            CLineWidDlg dlg(*lines, *layers);
            RunLineDialog(*v, dlg, lines);
            v->Options().lineWidth = widthsShown;
            v->Invalidate();
        },
        enableWithLines);
}
