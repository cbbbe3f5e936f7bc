// The image editor and the angle tool: their registration and Image >
// Check Angle.... The editor's items (Show Pixel Value ... Fill Color...)
// and Image Editor On/Off are tool commands (ToolCommands.cpp).
#ifndef ZEL_VIEW_IMAGETOOLCOMMANDS_H
#define ZEL_VIEW_IMAGETOOLCOMMANDS_H

class CZelView;

void RegisterImageToolCommands(CZelView &view);

#endif
