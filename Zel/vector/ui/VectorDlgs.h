// Installs the Qt windows of the layer, ID colour and attribute dialogs
// behind the view's commands (view/VectorDialogCommands.h).
#ifndef ZEL_VECTOR_UI_VECTORDLGS_H
#define ZEL_VECTOR_UI_VECTORDLGS_H

#include <QColor>
#include <QString>

#include "platform/WinTypes.h"

class QDialog;
class QBoxLayout;
class QWidget;

// Makes the commands show the Qt dialogs unless other dialogs are installed.
void InstallVectorDialogs();

// Moves a dialog to the corner rectangle the program keeps for dialogs,
// when there is one, and onto a monitor when it lies on none.
void PlaceVectorDialog(QWidget *dialog);

// Shared by the vector dialogs' windows.
QColor ColorOf(COLORREF c);
// Clicks the dialog's push button of that text (tests, keyboard paths).
void PressDialogButton(QWidget *dialog, const QString &text);
// OK and Cancel at the end of a layout, wired to accept and reject.
void AddOkCancel(QDialog *dialog, QBoxLayout *layout, bool vertical = false);

#endif
