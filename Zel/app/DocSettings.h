// CDocSettings: the document's paths and settings, as the project keeps
// them. Plain values with no file or image behind them and no rule tying
// one to another, so they are open; the document owns one
// (CZelDoc::Settings()).
#ifndef ZEL_APP_DOCSETTINGS_H
#define ZEL_APP_DOCSETTINGS_H

#include <string>

#include "platform/WinTypes.h"

struct CDocSettings {
    // The files of the project: vector, point, control-point, image,
    // project, attribute and world files, the two spare paths, the point ID
    // colour file (not in the project) and the path the document was
    // opened from or saved to.
    std::string vectorPath;
    std::string pointPath;
    std::string controlPointPath;
    std::string imagePath;
    std::string projectPath;
    std::string sparePath1;
    std::string sparePath2;
    std::string attributePath;
    std::string worldFilePath;
    std::string idColorPath;
    std::string pathName;
    // The remembered mapping method of the export dialogs (-1 none yet).
    int mappingMethod = -1;
    // The smoothing tolerance of the line tools and the Smooth command.
    float smoothTolerance = 1.0f;
    // How lines are drawn and edited: node and end colours, automatic
    // tracing, snapping, IDs shown with decimals. The flags keep the value
    // the project file holds.
    COLORREF nodeColor = 250;
    COLORREF endColor = 250;
    BOOL autoTrace = TRUE;
    int spareInt = 0;
    int snapMode = 0;
    int snapDistance = 40;
    BOOL decimalIds = TRUE;
    // The second rectangle, carried by the project file only, as given.
    RECT secondRect{0, 0, 0, 0};
};

#endif
