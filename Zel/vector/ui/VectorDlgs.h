// Installs the Qt windows of the layer, ID colour and attribute dialogs
// behind the view's commands (view/VectorDialogCommands.h).
#ifndef ZEL_VECTOR_UI_VECTORDLGS_H
#define ZEL_VECTOR_UI_VECTORDLGS_H

// Makes the commands show the Qt dialogs unless other dialogs are installed.
void InstallVectorDialogs();

#endif
