// The form of an attribute column as the file it came from declared it: a
// dBASE type letter with its width and decimals. Values are always held as
// UTF-8 text; the form only tells a writer which field to give them, so
// that a table read from a shapefile or a MIF/MID pair goes out with the
// same columns. A column made in the program has no form (type 0) and is
// written as text.
#ifndef ZEL_VECTOR_COLUMNFORMAT_H
#define ZEL_VECTOR_COLUMNFORMAT_H

#include <string>
#include <vector>

struct CColumnFormat {
    char type = 0;    // 'C' text, 'N' number, 'F' float, 'D' date (YYYYMMDD), 'L' logical; 0 unknown
    int width = 0;    // characters (text) or digits with sign and point (numbers); 0 unknown
    int decimals = 0; // numbers: digits after the point

    bool IsNumber() const { return type == 'N' || type == 'F'; }
};

// The form of column i of a list whose forms may be fewer than its names.
inline CColumnFormat ColumnFormatAt(const std::vector<CColumnFormat> &formats, int i)
{
    return i >= 0 && static_cast<size_t>(i) < formats.size() ? formats[static_cast<size_t>(i)] : CColumnFormat{};
}

#endif
