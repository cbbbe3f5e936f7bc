// The File menu's georeference commands without their window: Load Control
// Points/TFW..., Save Control Points... and Save World File.... The view's
// handlers call these; files are chosen through the UiServices choosers.
#ifndef ZEL_APP_GEOREFCOMMANDS_H
#define ZEL_APP_GEOREFCOMMANDS_H

#include <string>

#include "platform/WinTypes.h"

class CZelDoc;

// What the view does after a command.
struct CGeorefCommandOutcome {
    bool repaint = false;
    // New control points or a new world transform: a view showing map
    // coordinates goes back to image coordinates, whose map transform it
    // would otherwise keep from before.
    bool georeferenceChanged = false;
};

// The names the choosers propose.
std::string ProposedControlPointLoadName(const CZelDoc &doc);
std::string ProposedControlPointSaveName(const CZelDoc &doc);
std::string ProposedWorldFileName(const CZelDoc &doc);

// Load Control Points/TFW...: the file's extension picks the reader (world
// file, raster table, KML box, else control-point file).
CGeorefCommandOutcome RunLoadControlPointsCommand(CZelDoc &doc);
// Save Control Points...: ".cpt" added to a name without extension.
void RunSaveControlPointsCommand(CZelDoc &doc);
// Save World File...: with 3 or more control points the fitted world file,
// or a raster table under a ".tab" name; else the world transform as it is
// (never under a ".tab" name); else nothing.
void RunSaveWorldFileCommand(CZelDoc &doc);

// The update rules.
bool CanSaveControlPoints(const CZelDoc &doc);
bool CanSaveWorldFile(const CZelDoc &doc);

#endif
