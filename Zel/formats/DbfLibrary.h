// The attribute tables (.dbf) of shapefile sets are read and written with
// shapelib, opened the first time a shapefile is exported or imported;
// other runs never map it. The .shp and .shx files are the program's own.
#ifndef ZEL_FORMATS_DBFLIBRARY_H
#define ZEL_FORMATS_DBFLIBRARY_H

#include <shapefil.h>

#include "platform/SharedLibrary.h"

#define ZEL_DBF_FUNCTIONS(X) \
    X(DBFAddNativeFieldType) X(DBFClose) X(DBFCreateEx) X(DBFCreateLL) X(DBFGetCodePage) X(DBFGetFieldCount) \
    X(DBFGetFieldIndex) X(DBFGetFieldInfo) X(DBFGetNativeFieldType) X(DBFGetRecordCount) X(DBFOpen) X(DBFReadTuple) \
    X(DBFWriteAttributeDirectly) X(DBFWriteDoubleAttribute) X(DBFWriteNULLAttribute) X(DBFWriteStringAttribute) \
    X(SASetupDefaultHooks)

struct DbfLibrary {
    ZEL_DBF_FUNCTIONS(ZEL_LIBRARY_POINTER)
};

// The library's functions; all null when it cannot be opened (a table
// then is neither created nor opened, and nothing else is called).
const DbfLibrary &Dbf();

#endif
