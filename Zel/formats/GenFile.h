// GEN line files and XYZ lines of a line list, through any export mapping.
// The CChainList writers and the document's exports (the vertical flip
// among them) all come here.
#ifndef ZEL_FORMATS_GENFILE_H
#define ZEL_FORMATS_GENFILE_H

#include <string>

#include "georef/ExportMapping.h"
#include "platform/TextFile.h"
#include "vector/ChainList.h"

// A GEN file: per line its ID line ("%d" truncated with idsAsIntegers,
// else "%f"), one "x,y" line per vertex, "END"; one more "END" ends the
// file. FALSE when the file cannot be written or a vertex cannot be mapped
// (*unmapped, when given, tells which); no file is left behind then.
BOOL WriteGenLines(const CChainList &list, const std::string &path, BOOL idsAsIntegers,
                   const CExportMapping &mapping, BOOL *unmapped);

// "x y ID" per vertex of every line into an open file. FALSE only when a
// vertex cannot be mapped.
BOOL WriteXyzLines(const CChainList &list, TextFileWriter &file, const CExportMapping &mapping);

#endif
