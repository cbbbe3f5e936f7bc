// The DXF writer's pieces: the sections before the entities, the POLYLINE
// entities of a line list through any export mapping, the end of the file,
// the colour numbers and the text values. The POINT entities of the point
// records (PointRecords.h) and the notes' TEXT entities go between the
// lines and the end.
#ifndef ZEL_FORMATS_DXFFILE_H
#define ZEL_FORMATS_DXFFILE_H

#include <string>

#include "georef/ExportMapping.h"
#include "platform/TextFile.h"
#include "vector/ChainList.h"
#include "vector/Layer.h"

// A text as a DXF value: every value takes exactly one line, so carriage
// returns and line feeds become spaces.
std::string DxfText(const std::string &text);

// The DXF colour number of a colour: each channel quantised to 0, 0.25,
// 0.5, 0.75 or 1 (only 255 gives 1), then red 1, yellow 2, green 3, cyan 4,
// blue 5, magenta 6, white 7, grey 8, light grey 9; black and every other
// mix 3.
int ColorToAci(COLORREF color);

// HEADER with the extents (limits equal to them), the LAYER table (none for
// an empty table), an empty BLOCKS section and the opening of ENTITIES.
void WriteDxfSections(TextFileWriter &file, double minX, double minY, double maxX, double maxY,
                      const CLayerList &layers);
// The LAYER table alone.
void WriteDxfLayers(TextFileWriter &file, const CLayerList &layers);
// POLYLINE entities, the coordinates with decimals decimals; FALSE only
// when a vertex cannot be mapped.
BOOL WriteDxfLines(const CChainList &list, TextFileWriter &file, const CExportMapping &mapping, int decimals,
                   BOOL idAsZ, const CLayerList *layers);
// Closes ENTITIES and the file's sections.
void WriteDxfEnd(TextFileWriter &file);

#endif
