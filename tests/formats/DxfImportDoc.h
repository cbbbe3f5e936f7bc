// The lists and layer table a DXF import test reads into.
#ifndef ZEL_TESTS_FORMATS_DXFIMPORTDOC_H
#define ZEL_TESTS_FORMATS_DXFIMPORTDOC_H

#include "formats/VectorFormat.h"
#include "vector/ChainList.h"
#include "vector/Layer.h"
#include "vector/Note.h"
#include "vector/PtList.h"

struct DxfImportDoc {
    CChainList lines;
    CPtList points;
    CNoteList notes;
    CLayerList layers;

    CVectorReadTarget Target()
    {
        CVectorReadTarget t;
        t.lines = &lines;
        t.points = &points;
        t.notes = &notes;
        t.layers = &layers;
        return t;
    }
};

#endif
