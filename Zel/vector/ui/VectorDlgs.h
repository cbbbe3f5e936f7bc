// Installs the Qt windows of the layer, ID colour and attribute dialogs
// behind the view's commands (view/VectorDialogCommands.h).
#ifndef ZEL_VECTOR_UI_VECTORDLGS_H
#define ZEL_VECTOR_UI_VECTORDLGS_H

class QWidget;

// Makes the commands show the Qt dialogs unless other dialogs are installed.
void InstallVectorDialogs();

// Moves a dialog to the corner rectangle the program keeps for dialogs,
// when there is one, and onto a monitor when it lies on none.
void PlaceVectorDialog(QWidget *dialog);

#endif
