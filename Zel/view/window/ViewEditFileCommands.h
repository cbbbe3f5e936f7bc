// The view's Edit and File commands over the document's bulk deletions and
// side files (ViewEditFileCommands.cpp).
#ifndef ZEL_VIEW_VIEWEDITFILECOMMANDS_H
#define ZEL_VIEW_VIEWEDITFILECOMMANDS_H

class CZelView;


// Puts the commands and their update rules on the view.
void RegisterEditFileCommands(CZelView &view);

#endif
