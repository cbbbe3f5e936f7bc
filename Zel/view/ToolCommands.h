// The view's tool commands: the editors switched on and off, the editors'
// own sub-commands forwarded to the current tool, the region-of-interest
// shapes and Clear All ROIs, Done and Edit > Undo, each with its enable
// and check rule. A command whose tool the program does not have yet
// stays greyed. Free of Qt: the view adds them to its command table.
#ifndef ZEL_VIEW_TOOLCOMMANDS_H
#define ZEL_VIEW_TOOLCOMMANDS_H

#include "app/CommandRouter.h"
#include "view/ToolRouter.h"

// Adds the commands to the table; the router and host outlive it.
void AddToolCommands(CCommandMap &commands, CToolRouter &router, ToolHost &host);

// The status pane's idle text while the mouse waits over the view: the
// current tool's own hint, nothing without a tool (the pane then claims no
// behaviour the view does not have). The rule answers the pseudo-command
// kIdleMessageCommand.
extern const int kIdleMessageCommand;

#endif
