// What the MIF writer and reader share: where the MID file of a MIF file is.
#ifndef ZEL_FORMATS_MIFFILE_H
#define ZEL_FORMATS_MIFFILE_H

#include <string>

// The MID file beside a MIF file: the file name's extension replaced (a
// dot in a folder name stays), in the case of the MIF file's extension
// (".mid" for "roads.mif", ".MID" for "ROADS.MIF"), since names on disk
// are case-sensitive here.
std::string MifMidPath(const std::string &mifPath);

#endif
