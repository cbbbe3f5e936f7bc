// File > 3D Data > Create 3D DEM File... and Create 3D Grid File...: the
// grid dialogs (formats/DemDlgModel.h), the grid built from the visible
// lines' and points' IDs, and the written file opened in the 3-D viewer.
#ifndef ZEL_VIEW_ELEVATIONCOMMANDS_H
#define ZEL_VIEW_ELEVATIONCOMMANDS_H

class CZelView;

// Opens a written grid file in the 3-D viewer; the desktop program sets it
// (the viewer belongs to the application). Empty: the file is only written.
using ElevationFileOpener = bool (*)(const char *path);
ElevationFileOpener &ElevationFileOpenerHook();

// Puts the two commands and their update rules on the view.
void RegisterElevationCommands(CZelView &view);

#endif
