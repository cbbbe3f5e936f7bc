// The File menu's Export Vector... command and the point layer export
// command, without their window: the view's handlers call these. The file
// is chosen through the UiServices file chooser.
#ifndef ZEL_APP_VECTOREXPORTCOMMANDS_H
#define ZEL_APP_VECTOREXPORTCOMMANDS_H

#include <string>

#include "platform/WinTypes.h"

class CZelDoc;

// The Save dialogs offer only the formats the registry has
// (formats/FormatRegistry.h).

// The name proposed by Export Vector...: the vector file path without its
// extension, else (with an image loaded) the image path without its
// extension, else empty.
std::string ProposedVectorExportName(const CZelDoc &doc);
// The name proposed by the point layer export: the point file path as it
// is, else (with an image loaded) the image path with the extension "pnt",
// else "*.pnt".
std::string ProposedPointExportName(const CZelDoc &doc);

// Export Vector...: the file, its format code by extension (a name without
// extension gets ".gen"), the export; "Error saving vector file." when it
// fails. FALSE only after that message; a cancelled choice is TRUE.
BOOL RunExportVectorCommand(CZelDoc &doc);

// The point layer export is offered only when the document has points.
bool CanExportPointLayer(const CZelDoc &doc);
// With 3 or more control points first asks whether to map the points;
// then the file (".pnt" added to a name without extension), the export in
// image or map coordinates, "Error saving point file." when it fails. The
// document's point file path becomes the chosen path either way.
BOOL RunExportPointLayerCommand(CZelDoc &doc);

#endif
