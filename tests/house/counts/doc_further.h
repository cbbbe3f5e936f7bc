// Hand-counted for the house counts: doc_beside.h includes this header, so
// the document's headers reach it too (see ZelDoc.h for the count).
#ifndef HOUSE_COUNTS_DOC_FURTHER_H
#define HOUSE_COUNTS_DOC_FURTHER_H

#include "doc_beside.h" // already followed: once is enough

class CImageOperation;

// Its parameter's type is taken already: no maker more.
void TurnTwice(const CImageOperation &op); // public 25

#endif
