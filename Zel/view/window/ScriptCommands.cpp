#include "view/window/ScriptCommands.h"

#include "app/MacroList.h"
#include "app/ScriptDlgModel.h"
#include "app/ZelDoc.h"
#include "res/Resource.h"
#include "view/window/View.h"

namespace {

CScriptDialogs *g_scriptDialogs = nullptr;

void OnBatchScripts(CZelView &view)
{
    CZelDoc *doc = view.GetDocument();
    if (!g_scriptDialogs || !doc)
        return;
    CMacroList script;
    CScriptDlgModel model(&script, doc, [&view]() { view.RefreshImageDisplay(); });
    g_scriptDialogs->RunScriptDlg(view, model);
}

} // namespace

CScriptDialogs *GetScriptDialogs()
{
    return g_scriptDialogs;
}

CScriptDialogs *SetScriptDialogs(CScriptDialogs *dialogs)
{
    CScriptDialogs *previous = g_scriptDialogs;
    g_scriptDialogs = dialogs;
    return previous;
}

void RegisterScriptCommands(CZelView &view)
{
    CZelView *v = &view;
    view.Commands().On(
        ID_VECTOR_BATCH_SCRIPTS, [v]() { OnBatchScripts(*v); },
        [v](CCmdUI &ui) {
            const CZelDoc *doc = v->GetDocument();
            ui.Enable(doc && doc->m_image.pixels);
        });
}
