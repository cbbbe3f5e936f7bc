// The colour-feature list: colour classes measured from sample areas of an
// RGB image, kept in ".clf" text files and in the project file.
#ifndef ZEL_RASTER_COLOURFEATURES_H
#define ZEL_RASTER_COLOURFEATURES_H

#include <string>
#include <vector>

#include "pixkit.h"

class CArchive;

using CColorFeatureArray = std::vector<tagRGBFEATURE>;

// Empties the list, then reads a ".clf" file: the first line must contain
// "#ZEL COLOR"; every later line holding six numbers (mean red, green, blue,
// then deviation red, green, blue) adds a feature, other lines are skipped.
// 1 at the end of the file; 0 when the file cannot be opened or lacks the
// header (the list stays empty).
int ReadColorFeatureFile(CColorFeatureArray &features, const std::string &path);

// Writes the header line and one line per feature (CR LF, six decimals, C
// locale) through a temporary file renamed into place. 0 when the file
// cannot be written (any previous file stays).
int WriteColorFeatureFile(const CColorFeatureArray &features, const std::string &path);

// The project file's colour-feature block: the integer 1000, then the
// element count and each feature's six floats. Loading reads the list only
// after the marker 1000 and leaves it alone otherwise; a damaged block
// raises the archive's error.
void SerializeColorFeatures(CColorFeatureArray &features, CArchive &ar);

#endif
