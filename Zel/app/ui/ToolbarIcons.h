// The pictures of the tool bar buttons, drawn by the program: a few
// familiar symbols and, for the rest, a short label on a tile coloured by
// the button's group.
#ifndef ZEL_APP_UI_TOOLBARICONS_H
#define ZEL_APP_UI_TOOLBARICONS_H

#include <QIcon>

QIcon CommandIcon(int id);
// The program's own icon, for its windows.
QIcon ProgramIcon();

#endif
