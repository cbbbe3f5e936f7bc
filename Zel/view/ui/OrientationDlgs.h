// The Qt dialogs of Vector > Adjust Orientation and View > Resize Workspace.
#ifndef ZEL_VIEW_UI_ORIENTATIONDLGS_H
#define ZEL_VIEW_UI_ORIENTATIONDLGS_H

// Makes the two commands show CFlipDlg and CVectRectDlg unless other
// dialogs are installed; the desktop program calls it once.
void InstallOrientationDialogs();

#endif
