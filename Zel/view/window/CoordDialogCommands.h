// Edit > Geo Coord Convert: the UTM and State Plane converters. Their
// dialogs are shown through one interface, so that the desktop program
// installs its Qt dialogs and tests answer by script; without dialogs
// installed the commands do nothing.
#ifndef ZEL_VIEW_COORDDIALOGCOMMANDS_H
#define ZEL_VIEW_COORDDIALOGCOMMANDS_H

#include "georef/StatePlaneDlgModel.h"
#include "georef/UtmLLDlgModel.h"
#include "platform/Prompts.h"

class CZelView;

class CCoordDialogs {
public:
    virtual ~CCoordDialogs() = default;
    // Each shows its converter modally over the view until OK.
    virtual void RunUtmLLDlg(CZelView &view, CUtmLLDlgModel &model) = 0;         // "UTM - Latitude/Longitude Conversion"
    virtual void RunStatePlaneDlg(CZelView &view, CStatePlaneDlgModel &model) = 0; // "State Plane Coordinate Conversion"
};

// Puts the two commands on the view; both are always enabled.
void RegisterCoordDialogCommands(CZelView &view);

#endif
