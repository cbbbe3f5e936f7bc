// The ".prj" file beside a shapefile set or a grid: the ESRI WKT of the
// coordinate system its map coordinates are in, which GIS programs read to
// place the file.
#ifndef ZEL_FORMATS_PROJECTIONFILE_H
#define ZEL_FORMATS_PROJECTIONFILE_H

#include <string>

// Puts the .prj of coordSys (georef/CoordSystem.h) beside the file at
// path (same stem, its extension's case). A file written without one (no
// coordinate system known, or coordinates left in image pixels) loses the
// .prj an earlier export left there, which would otherwise place it
// wrongly. False when the .prj cannot be written or removed.
bool WriteProjectionBeside(const std::string &path, const std::string &coordSys);

#endif
