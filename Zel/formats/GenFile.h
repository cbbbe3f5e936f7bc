// GEN line files and XYZ lines of a line list, through any export mapping
// (the GEN and XYZ writers of the format registry use them).
#ifndef ZEL_FORMATS_GENFILE_H
#define ZEL_FORMATS_GENFILE_H

#include <string>

#include "georef/ExportMapping.h"
#include "platform/TextFile.h"
#include "vector/ChainList.h"

// A GEN file: per line its ID line ("%d" truncated with idsAsIntegers,
// else "%f"), one "x,y" line per vertex (decimals decimals), "END"; one more "END" ends the
// file. FALSE when the file cannot be written or a vertex cannot be mapped
// (*unmapped, when given, tells which); no file is left behind then.
// The text is formatted on up to threads threads (0: every core the
// process may use), the same bytes for any number.
BOOL WriteGenLines(const CChainList &list, const std::string &path, BOOL idsAsIntegers,
                   const CExportMapping &mapping, int decimals, BOOL *unmapped, int threads = 0);

// The block form of scripts and batch runs: "%d" IDs, blocks separated by
// a line end, "END" after the last; a line without vertices leaves an
// empty line. FALSE when the file cannot be written or a vertex mapped.
BOOL WriteBatchGenLines(const CChainList &list, const std::string &path, const CExportMapping &mapping,
                        int decimals, int threads = 0);

// "x y ID" per vertex of every line into an open file, the coordinates with
// decimals decimals. FALSE only when a vertex cannot be mapped.
BOOL WriteXyzLines(const CChainList &list, TextFileWriter &file, const CExportMapping &mapping, int decimals);

#endif
