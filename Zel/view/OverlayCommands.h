// The View > Overlay commands and their enable and check rules: each
// inverts one switch of DisplayOptions. Free of Qt so that the rules can be
// checked without a window.
#ifndef ZEL_VIEW_OVERLAYCOMMANDS_H
#define ZEL_VIEW_OVERLAYCOMMANDS_H

#include "platform/WinTypes.h"
#include "draw/DisplayOptions.h"

// Which of the document's data exist (the visible-layer lists).
struct OverlayFacts {
    bool lines = false;
    bool image = false; // image pixel memory
    bool notes = false;
    bool controlPoints = false;
    bool points = false;
    bool textBlocks = false;
    bool roi = false;
    bool triangles = false;
    bool symbols = false;
};

// What an update rule gives a command's menu item.
struct CommandState {
    bool enabled = false;
    bool setCheck = false; // false: the item keeps its check mark as it is
    int check = 0;
};

// The switch an overlay command toggles; null for another command.
BOOL *OverlaySwitch(DisplayOptions &options, int id);
// The ids of the sixteen overlay commands in the switches' order.
const int *OverlayCommandIds(int *count);
// The state of an overlay command's item; false for another command.
bool OverlayCommandState(int id, const OverlayFacts &facts, const DisplayOptions &options, CommandState *state);

#endif
