// The header line of an SDL record, as the SDL reader takes it apart.
#ifndef ZEL_FORMATS_SDLREADER_H
#define ZEL_FORMATS_SDLREADER_H

#include <string>

struct SdlHeader {
    std::string name; // at most 511 characters kept
    std::string text; // at most 255; empty when the header has none
    int count = 0;    // coordinate lines that follow
    long id = 0;      // the number inside the second quoted field; 0 when none
};

// `L, "name", "id", "text", count` (the text field optional) after the
// record's type letter. False when the two quoted fields or the count are
// missing.
bool ParseSdlHeader(const std::string &line, SdlHeader *header);

#endif
