// Hand-counted for the house counts: ZelDoc.h includes this header, so its
// free functions are the document's as much as those declared there (see
// ZelDoc.h for the count).
#ifndef HOUSE_COUNTS_DOC_BESIDE_H
#define HOUSE_COUNTS_DOC_BESIDE_H

#include <vector>

#include "doc_further.h"

class CZelDoc;

int CountDocParts(const CZelDoc &doc); // declared in ZelDoc.h as well: the same one
bool IsDocName(const char *name);      // public 24

#endif
