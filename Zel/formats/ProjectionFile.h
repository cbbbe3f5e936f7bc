// The ".prj" file beside a shapefile set or a grid: the ESRI WKT of the
// coordinate system its map coordinates are in, which GIS programs read to
// place the file.
#ifndef ZEL_FORMATS_PROJECTIONFILE_H
#define ZEL_FORMATS_PROJECTIONFILE_H

#include <string>

class SafeFileSet;

// The .prj beside the file at path (same stem, ".prj" in lower case, which
// GDAL reads beside a main file of either case) as a member of the set that
// file is written with, so that both are replaced or neither. A coordinate
// system under ".PRJ" that an earlier export left goes with the set. A non-empty wkt (CoordSysEsriWkt) is written into it. An
// empty one (no coordinate system known, or coordinates left in image
// pixels) means the .prj an earlier export left there must go, as it
// would otherwise place the file wrongly: the set removes it as it is
// placed; a stale .prj that may not be removed (read-only, a folder) fails
// the set, as a member would.
//
// A project is named ".PRJ", after the image, as the exports are, and never
// meets the lower-case name; one saved under ".prj" by hand, or any file
// of that name that holds no coordinate system, is
// neither replaced nor removed. When wkt is not empty the set is refused
// (SafeFileSet::Refuse) and the user told why: the export would go out
// without the .prj that places it.
void StageProjectionBeside(SafeFileSet &set, const std::string &path, const std::string &wkt);

// The WKT text of the .prj beside the file at path (same stem, ".prj",
// else ".PRJ"): a name that holds no coordinate system (a project saved
// under the data's name) or more than a coordinate system ever is, is
// passed over; "" when neither gives one.
std::string ReadProjectionBeside(const std::string &path);

// True when bytes begin as a WKT coordinate system does ("PROJCS[",
// "GEOGCS[", ...), after blanks and a byte-order mark; an empty file
// counts as one too.
bool LooksLikeProjectionText(const std::string &bytes);

#endif
