// The File menu's Import Vector..., Import Geo-Coded Vector... and the
// point layer import, without their window: the view's handlers call these
// and then redraw as they say. Files are chosen through the UiServices
// file choosers; the geo-coded import's dialog through its prompt
// (formats/VectImportGeo.h).
#ifndef ZEL_APP_VECTORIMPORTCOMMANDS_H
#define ZEL_APP_VECTORIMPORTCOMMANDS_H

#include <string>

class CZelDoc;

// What the view does after an import: nothing (cancelled or failed), a
// repaint (an image is loaded), or Full View so that the new workspace
// fills the window.
enum class ImportRedraw { None, Repaint, FullView };

// The filter of the Import Vector file dialog.
std::string ImportVectorFilter();

// Every chosen file in turn; a failure does not stop the later ones.
ImportRedraw RunImportVectorCommand(CZelDoc &doc);
// With more than 3 control points or a world transform, only the vector
// file is asked for; otherwise "Import Geo-Coded Vector File".
ImportRedraw RunImportGeoVectorCommand(CZelDoc &doc);
ImportRedraw RunImportPointLayerCommand(CZelDoc &doc);

#endif
