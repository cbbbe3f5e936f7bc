/*
 * Runs the two coordinate converters and lets them convert the document's control points. Each
 * command wraps the document in a target object, gives it to a dialog model and shows the dialog;
 * the model may call back into Convert, which changes the points, keeps an undo step and repaints.
 * Without a document the model gets a null target.
 */
#include "view/window/CoordDialogCommands.h"

#include <memory>

#include "app/ZelDoc.h"
#include "platform/TextFile.h"
#include "platform/UiHelpers.h"
#include "res/Resource.h"
#include "view/CommandUndo.h"
#include "view/ToolRouter.h"
#include "view/window/View.h"

namespace {

// The document's control points as the dialogs' buttons convert them: each
// conversion is the document's one step, which Edit > Undo takes back.
class CDocControlPtTargets : public CControlPtTargets {
public:
    CDocControlPtTargets(CZelView &view, CZelDoc &doc) : m_view(view), m_doc(doc) {}
    const CControlPtList &Points() const override { return m_doc.Georef().ControlPoints(); }
    bool Convert(const CTargetConversion &conversion) override
    {
        // The undo step is made before the points change and completed by Done afterwards, so this
        // order must stay. If the conversion fails, the step is dropped and nothing is kept or
        // repainted.
        auto undo = std::make_unique<CControlPointConversionUndo>(m_doc);
        if (!m_doc.Georef().ConvertControlPoints(conversion))
            return false;
        undo->Done(m_doc);
        m_view.Tools().KeepCommandUndo(std::move(undo));
        SetStatusText(FormatC("Control points converted: %d. Edit > Undo takes the conversion back.",
                              m_doc.Georef().ControlPoints().GetCount()));
        m_view.Invalidate();
        return true;
    }

private:
    CZelView &m_view;
    CZelDoc &m_doc;
};

void OnUtmConvert(CZelView &view)
{
    if (!Prompts<CCoordDialogs>::Get())
        return;
    CZelDoc *doc = view.GetDocument();
    // Declared before the model, which is given its bare address, so it is destroyed after the
    // model.
    std::unique_ptr<CDocControlPtTargets> points;
    if (doc)
        points = std::make_unique<CDocControlPtTargets>(view, *doc);
    CUtmLLDlgModel model(points.get());
    Prompts<CCoordDialogs>::Get()->RunUtmLLDlg(view, model);
}

void OnStatePlaneConvert(CZelView &view)
{
    if (!Prompts<CCoordDialogs>::Get())
        return;
    CZelDoc *doc = view.GetDocument();
    std::unique_ptr<CDocControlPtTargets> points;
    if (doc)
        points = std::make_unique<CDocControlPtTargets>(view, *doc);
    CStatePlaneDlgModel model(points.get());
    Prompts<CCoordDialogs>::Get()->RunStatePlaneDlg(view, model);
}

} // namespace

void RegisterCoordDialogCommands(CZelView &view)
{
    CCommandMap &commands = view.Commands();
    CZelView *v = &view;
    // Enabled even with no document, as the converters also open without control points.
    const auto always = [](CCmdUI &ui) { ui.Enable(true); };
    commands.On(ID_EDIT_UTM_CONVERT, [v]() { OnUtmConvert(*v); }, always);
    commands.On(ID_EDIT_STATE_PLANE_CONVERT, [v]() { OnStatePlaneConvert(*v); }, always);
}
