// The ".prj" file beside a shapefile set or a grid: the ESRI WKT of the
// coordinate system its map coordinates are in, which GIS programs read to
// place the file.
#ifndef ZEL_FORMATS_PROJECTIONFILE_H
#define ZEL_FORMATS_PROJECTIONFILE_H

#include <string>

class SafeFileSet;

// The .prj beside the file at path (same stem, its extension's case) as a
// member of the set that file is written with, so that both are replaced
// or neither. A non-empty wkt (CoordSysEsriWkt) is written into it. An
// empty one (no coordinate system known, or coordinates left in image
// pixels) means the .prj an earlier export left there must go, as it
// would otherwise place the file wrongly: the set removes it as it is
// placed; a stale .prj that may not be removed (read-only, a folder) fails
// the set, as a member would.
//
// A project is named ".prj" too, and by default after the image, as the
// exports are: a file of that name that holds no coordinate system is
// neither replaced nor removed. When wkt is not empty the set is refused
// (SafeFileSet::Refuse) and the user told why: the export would go out
// without the .prj that places it.
void StageProjectionBeside(SafeFileSet &set, const std::string &path, const std::string &wkt);

// The WKT text of the .prj beside the file at path (same stem, its
// extension's case, or the other case); "" when there is none, it is
// larger than a coordinate system ever is, or it holds no coordinate
// system (a project saved under the data's name).
std::string ReadProjectionBeside(const std::string &path);

// True when bytes begin as a WKT coordinate system does ("PROJCS[",
// "GEOGCS[", ...), after blanks and a byte-order mark; an empty file
// counts as one too.
bool LooksLikeProjectionText(const std::string &bytes);

#endif
