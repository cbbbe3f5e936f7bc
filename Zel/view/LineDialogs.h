// How the view's line dialogs (IDs, deletion by ID, regrouping, snapping,
// smoothing, closing and deleting lines, lines by width) ask the person:
// every dialog is a model of vector/LineParamDlgModels.h and friends, shown
// through one interface so that the desktop program installs its Qt widget
// and tests press the buttons by script. Without dialogs installed the
// values shown are taken as if OK was pressed.
#ifndef ZEL_VIEW_LINEDIALOGS_H
#define ZEL_VIEW_LINEDIALOGS_H

#include "app/DocEdit.h"
#include "platform/Prompts.h"

class CChainList;
class CZelView;
class CLineDlgModel;

class CLineDialogs {
public:
    virtual ~CLineDialogs() = default;
    // Runs the dialog modally: its buttons call the model's PressApply,
    // PressOk, PressCancel and PressHelp. True when it closed with OK.
    virtual bool Run(CZelView &view, CLineDlgModel &model) = 0;
};

// Shows a model over the view. True after OK. A dialog that changes the
// lines while it is open (Apply, Cancel taking them back) is given the edit
// of the lines it holds: each change repaints the view and is counted, so
// that a tool lets go of the lines it freed. Whether the lines are then
// modified follows from what they hold (Cancel after Apply: not).
bool RunLineDialog(CZelView &view, CLineDlgModel &model);
bool RunLineDialog(CZelView &view, CLineDlgModel &model, CDocEdit<CChainList> &lines);

// Puts the commands of these dialogs and their update rules on the view
// (ViewLineDlgCommands.cpp).
void RegisterLineDlgCommands(CZelView &view);

#endif
