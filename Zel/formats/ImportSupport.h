// What the readers of the text formats share: positions read from a file
// (doubles) put into the image through the import's mapping, and the
// progress bar that follows the reading through the file.
#ifndef ZEL_FORMATS_IMPORTSUPPORT_H
#define ZEL_FORMATS_IMPORTSUPPORT_H

#include <cstdint>
#include <map>
#include <string>

#include "georef/ExportMapping.h"
#include "platform/UiHelpers.h"

// A file position in image pixels. Records and triangles map in double
// precision from the values as read (map coordinates such as eastings lose
// whole metres in single precision); the stored result is float. False
// when the triangulation has no triangle for the position.
bool MapImportPoint(const CExportMapping &mapping, double x, double y, float *outX, float *outY);

// A float from a read value; values beyond the float range become
// infinities instead of undefined conversions.
float ImportFloat(double v);

// A number as "%lf" scans it (blanks first), *s moved past it; false for
// none, and for infinities and NaN, which no drawing or bound survives.
bool ScanImportNumber(const char **s, double *out);
// Two numbers: "x,y" (blanks allowed before each number, not before the
// comma) or, without commas, separated by blanks.
bool ScanImportPair(const std::string &line, bool commas, double *x, double *y);

// What a reader left unread, kind by kind: "3 DIMENSION entities not
// read, 1 LEADER entity not read" for the noun "entity"/"entities"; "" when
// nothing was left.
std::string NotReadText(const std::map<std::string, long> &notRead, const char *one, const char *many);

// Range 0 to the file's length / 20; the readers report how far they got.
class CFileProgress {
public:
    explicit CFileProgress(const std::string &path);
    void Advance(uint64_t bytes);

private:
    CZelProgress m_bar;
    uint64_t m_done = 0;
    uint64_t m_divisor = 20;
};

#endif
