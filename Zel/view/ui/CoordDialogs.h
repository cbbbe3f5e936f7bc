// Installs the Qt converters of Edit > Geo Coord Convert.
#ifndef ZEL_VIEW_UI_COORDDIALOGS_H
#define ZEL_VIEW_UI_COORDDIALOGS_H

// Makes the UTM and State Plane commands show the Qt dialogs unless other
// dialogs are installed.
void InstallCoordDialogs();

#endif
