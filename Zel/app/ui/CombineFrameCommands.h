// Image > Fusion... and Image > Mosaic...: the main window's commands that
// build a new image document from files their dialogs choose.
#ifndef ZEL_APP_UI_COMBINEFRAMECOMMANDS_H
#define ZEL_APP_UI_COMBINEFRAMECOMMANDS_H

class CZelApp;

void RegisterCombineFrameCommands(CZelApp &app);

#endif
