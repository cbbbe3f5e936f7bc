// Vector > Batch Scripts: the script editor on the active view, so that
// Run on Image works on its document. The editor is shown through one
// interface, so that the desktop program installs its Qt dialog and tests
// answer by script; without a dialog installed the command does nothing.
#ifndef ZEL_VIEW_SCRIPTCOMMANDS_H
#define ZEL_VIEW_SCRIPTCOMMANDS_H

#include "platform/Prompts.h"

class CScriptDlgModel;
class CZelView;

class CScriptDialogs {
public:
    virtual ~CScriptDialogs() = default;
    // Shows "Zel Script Edit Dialog" modally over the view until OK or Cancel.
    virtual void RunScriptDlg(CZelView &view, CScriptDlgModel &model) = 0;
};

// Puts Batch Scripts on the view, enabled when the image has pixels. The
// script lives only as long as the editor: it survives only when saved to
// a file from the editor.
void RegisterScriptCommands(CZelView &view);

#endif
