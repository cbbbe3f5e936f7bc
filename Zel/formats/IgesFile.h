// IGES files of a line list: the fixed-column records of the five
// sections, each 80 columns and a single line feed (the IGES writer of the
// format registry writes them; tests give the moment of writing).
#ifndef ZEL_FORMATS_IGESFILE_H
#define ZEL_FORMATS_IGESFILE_H

#include <ctime>
#include <string>

#include "georef/ExportMapping.h"
#include "platform/WinTypes.h"
#include "vector/ChainList.h"

// The colour number of a COLORREF: each channel counts from 50 on; black
// 1, red 2, green 3, blue 4, yellow 5, magenta 6, cyan 7, white 8.
int IgesColorNumber(COLORREF color);

enum class IgesTextStatus { Ready, Unmapped, TooLarge };

// The unit the global section declares (its flag and name) and the
// decimals the coordinates are written with. Image pixels have always
// been declared millimetres.
struct IgesUnits {
    int flag = 2;
    std::string name = "MM";
    int decimals = 3;
};

// The units of map coordinates in the system coordSys
// (georef/CoordSystem.h): metres, feet and kilometres by their flags,
// degrees by name; metres for a system not known (and for the rare one
// in a unit IGES has no name for).
IgesUnits IgesUnitsOfSystem(const std::string &coordSys);
// The units of paper space: the image's resolution unit (2 inches, 3
// centimetres; pixels otherwise).
IgesUnits IgesUnitsOfPaper(int resolutionUnit);

// The whole file: every line with vertices as one copious-data entity
// (form 12, X, Y and the line's ID per vertex). `fileName` is the name the
// global section carries, `when` the local moment of writing.
IgesTextStatus IgesFileText(const CChainList &lines, const CExportMapping &mapping, const std::string &fileName,
                            const std::tm &when, std::string *text, const IgesUnits &units = IgesUnits());

#endif
