// The document's points and text notes in the vector exports. The point
// list and the note list write their own records (PNT and XYZ lines, DXF
// POINT and TEXT entities); each function here is the one place where the
// exports call those writers, with the same mapping the lines were written
// through. Until the document holds points and notes they write no record,
// so every export still gives a complete file of the lines.
#ifndef ZEL_APP_FEATUREEXPORT_H
#define ZEL_APP_FEATUREEXPORT_H

#include <string>

#include "georef/ExportMapping.h"
#include "platform/TextFile.h"

class CZelDoc;

bool DocumentHasPoints(const CZelDoc &doc);
bool DocumentHasNotes(const CZelDoc &doc);

// A PNT file of the visible points: "ID,x,y" per point ("%d" truncated IDs
// with idsAsIntegers, else "%f"), then "END". FALSE when the file cannot be
// written or a point cannot be mapped (*unmapped then TRUE); no file is
// left behind either way.
BOOL WritePointFile(const CZelDoc &doc, const std::string &path, BOOL idsAsIntegers, const CExportMapping &mapping,
                    BOOL *unmapped);
// "x y ID" per visible point. FALSE only when a point cannot be mapped.
BOOL WriteXyzPointRecords(const CZelDoc &doc, TextFileWriter &file, const CExportMapping &mapping);
// POINT entities of the visible points on their layers' names, the ID as Z
// with idAsZ. FALSE only when a point cannot be mapped.
BOOL WriteDxfPointEntities(const CZelDoc &doc, TextFileWriter &file, const CExportMapping &mapping, BOOL idAsZ);
// TEXT entities of the visible notes (texts through DxfText). FALSE only
// when a corner cannot be mapped.
BOOL WriteDxfNoteEntities(const CZelDoc &doc, TextFileWriter &file, const CExportMapping &mapping);

#endif
