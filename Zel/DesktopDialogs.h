// The dialogs, choosers and windows of the desktop program, installed in
// the hooks through which the commands open them. The program installs them
// all at start; the application tests install them the same way to see the
// program's own windows.
#ifndef ZEL_DESKTOPDIALOGS_H
#define ZEL_DESKTOPDIALOGS_H

void InstallDesktopDialogs();

#endif
