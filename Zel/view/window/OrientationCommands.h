// Vector > Adjust Orientation and View > Resize Workspace. Their dialogs are
// shown through one interface, so that the desktop program installs its Qt
// dialogs and tests answer by script; without dialogs installed the
// commands do nothing.
#ifndef ZEL_VIEW_ORIENTATIONCOMMANDS_H
#define ZEL_VIEW_ORIENTATIONCOMMANDS_H

#include "app/VectRectDlgModel.h"
#include "platform/Prompts.h"
#include "vector/FlipDlgModel.h"

class CZelView;

class COrientationDialogs {
public:
    virtual ~COrientationDialogs() = default;
    // "Adjust Vector Data Orientation", modal; its buttons change the data
    // while it is open, and it closes with OK.
    virtual void RunFlipDlg(CZelView &view, CFlipDlgModel &model) = 0;
    // "Define Vector Data Window", modal; true after OK (the model then
    // holds a checked rectangle).
    virtual bool RunVectRectDlg(CZelView &view, CVectRectDlgModel &model) = 0;
};

// Puts the two commands and their update rules on the view.
void RegisterOrientationCommands(CZelView &view);

#endif
