// The Edit and Vector commands that open a line dialog, apply what it
// collected and repaint. The dialogs with Apply change the lines
// themselves while they are open (vector/LineEditDlgModels.h,
// vector/SnapDlgModels.h); every change goes through the document's change
// counter, so a tool never keeps a line that Apply or Cancel replaced.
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

void LinesReplaced(CZelView &view)
{
    if (CZelDoc *doc = view.GetDocument())
        doc->NoteChange();
    view.Invalidate();
}

} // namespace

bool RunLineDialog(CZelView &view, CLineDlgModel &model)
{
    model.m_onLinesChanged = [&view]() { LinesReplaced(view); };
    const bool ok = Prompts<CLineDialogs>::Get() ? Prompts<CLineDialogs>::Get()->Run(view, model) : model.PressOk(model.Texts());
    model.m_onLinesChanged = nullptr;
    return ok;
}

void RegisterLineDlgCommands(CZelView &view)
{
    CCommandMap &commands = view.Commands();
    CZelView *v = &view;
    const auto doc = [v]() { return v->GetDocument(); };
    const auto hasLines = [v, doc]() { return doc() && !doc()->m_lines.IsEmpty() && !EditingLines(*v); };
    const auto enableWithLines = [hasLines](CCmdUI &ui) { ui.Enable(hasLines()); };

    // --- Edit ---
    commands.On(
        ID_EDIT_AUTO_LINE_IDS,
        [v, doc]() {
            CIDRangeDlg dlg;
            if (!RunLineDialog(*v, dlg))
                return;
            doc()->m_lines.RenumberIds(dlg.m_start, dlg.m_increment, dlg.m_unlabeledOnly);
            v->Invalidate();
        },
        enableWithLines);
    commands.On(
        ID_EDIT_AUTO_POINT_IDS,
        [v, doc]() {
            CIDRangeDlg dlg;
            if (!RunLineDialog(*v, dlg))
                return;
            doc()->m_points.RenumberIds(dlg.m_start, dlg.m_increment, dlg.m_unlabeledOnly);
            v->Invalidate();
        },
        [v, doc](CCmdUI &ui) { ui.Enable(doc() && doc()->m_points.GetCount() > 0 && !EditingLines(*v)); });
    commands.On(
        ID_EDIT_REGROUP,
        [v, doc]() {
            CRegoupDlg dlg(doc()->m_textBlocks.m_linkDistance);
            if (!RunLineDialog(*v, dlg))
                return;
            doc()->m_textBlocks.Regroup(dlg.m_distance, dlg.m_singleOnly);
            LinesReplaced(*v);
        },
        [doc](CCmdUI &ui) { ui.Enable(doc() && !doc()->m_textBlocks.IsEmpty()); });

    // --- Vector: values first, then the operation ---
    commands.On(
        ID_VECTOR_CONVERT_IDS,
        [v, doc]() {
            CConvertIDDlg dlg;
            if (!RunLineDialog(*v, dlg))
                return;
            doc()->ConvertIds(dlg.m_scale, dlg.m_offset, dlg.m_lines, dlg.m_points);
            v->Invalidate();
        },
        [v, doc](CCmdUI &ui) {
            ui.Enable(doc() && (!doc()->m_lines.IsEmpty() || doc()->m_points.GetCount() > 0) && !EditingLines(*v));
        });
    commands.On(
        ID_VECTOR_DELETE_BY_ID,
        [v, doc]() {
            CDelChainsDlg dlg;
            if (!RunLineDialog(*v, dlg))
                return;
            doc()->m_lines.DeleteChainsByIdRange(dlg.m_from, dlg.m_to);
            doc()->m_lines.m_modified = TRUE;
            LinesReplaced(*v);
        },
        enableWithLines);
    commands.On(
        ID_VECTOR_SNAP_POLYGONS,
        [v, doc]() {
            CSnapPolyDlg dlg;
            if (!RunLineDialog(*v, dlg))
                return;
            doc()->m_lines.SnapPolygons(static_cast<int>(dlg.m_distance));
            LinesReplaced(*v);
        },
        enableWithLines);

    // --- Vector: dialogs that change the lines with Apply ---
    commands.On(
        ID_VECTOR_SNAP,
        [v, doc]() {
            CSnapThreshDialog dlg(doc()->m_lines, doc()->m_layers, doc()->Workspace());
            RunLineDialog(*v, dlg);
        },
        enableWithLines);
    commands.On(
        ID_VECTOR_SNAP_ENDS,
        [v, doc]() {
            CSnapEndsDlg dlg(doc()->m_lines);
            RunLineDialog(*v, dlg);
            v->Invalidate();
        },
        enableWithLines);
    commands.On(
        ID_VECTOR_BSPLINE,
        [v, doc]() {
            CBSplineDlg dlg(doc()->m_lines);
            RunLineDialog(*v, dlg);
        },
        enableWithLines);
    commands.On(
        ID_VECTOR_CLOSE_LINES,
        [v, doc]() {
            CCloseDlg dlg(doc()->m_lines);
            RunLineDialog(*v, dlg);
        },
        enableWithLines);
    commands.On(
        ID_VECTOR_DELETE_CURVES,
        [v, doc]() {
            CDelCurvesDlg dlg(doc()->m_lines);
            RunLineDialog(*v, dlg);
        },
        enableWithLines);
    commands.On(
        ID_VECTOR_DELETE_BY_TYPE,
        [v, doc]() {
            CDelLineTypeDlg dlg(doc()->m_lines, v->GetSelectionRect());
            RunLineDialog(*v, dlg);
        },
        enableWithLines);
    commands.On(
        ID_VECTOR_DELETE_BY_LENGTH,
        [v, doc]() {
            CRemoveChainsDlg dlg(doc()->m_lines, v->GetSelectionRect(), [v](const RemoveLinesCriteria &c) {
                v->RemoveLines(c.low, c.high, c.area, c.mode);
            });
            dlg.m_max = 4;
            RunLineDialog(*v, dlg);
        },
        enableWithLines);
    commands.On(
        ID_VECTOR_SMOOTH,
        [v, doc]() {
            // Apply keeps its threshold as the document's; Cancel takes
            // back the threshold with the lines.
            const float threshold = doc()->SmoothTolerance();
            CNodesThreshDialog dlg(doc()->m_lines, threshold, v->GetSelectionRect(),
                                   [v](float value, const RECT &area) { v->SmoothLines(value, area); });
            if (!RunLineDialog(*v, dlg))
                doc()->SetSmoothTolerance(threshold);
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
            CLineWidDlg dlg(doc()->m_lines, doc()->m_layers);
            RunLineDialog(*v, dlg);
            v->Options().lineWidth = widthsShown;
            v->Invalidate();
        },
        enableWithLines);
}
