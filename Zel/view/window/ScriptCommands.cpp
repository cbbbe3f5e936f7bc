/*
 * Connects a view's batch script command to the script editor: each run gets a fresh macro list
 * and a model over the document, whose callback lets the editor redraw the view.
 */
#include "view/window/ScriptCommands.h"

#include "app/MacroList.h"
#include "app/ScriptDlgModel.h"
#include "app/ZelDoc.h"
#include "res/Resource.h"
#include "view/window/View.h"

namespace {

void OnBatchScripts(CZelView &view)
{
    CZelDoc *doc = view.GetDocument();
    if (!Prompts<CScriptDialogs>::Get() || !doc)
        return;
    // Declared before the model that receives its address, so it is destroyed after it.
    CMacroList script;
    CScriptDlgModel model(&script, doc, [&view]() { view.RefreshImageDisplay(); });
    Prompts<CScriptDialogs>::Get()->RunScriptDlg(view, model);
}

} // namespace

void RegisterScriptCommands(CZelView &view)
{
    CZelView *v = &view;
    view.Commands().On(
        ID_VECTOR_BATCH_SCRIPTS, [v]() { OnBatchScripts(*v); },
        [v](CCmdUI &ui) {
            const CZelDoc *doc = v->GetDocument();
            ui.Enable(doc && doc->Raster().Image().pixels);
        });
}
