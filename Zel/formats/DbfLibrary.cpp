#include "formats/DbfLibrary.h"

#ifndef ZEL_SHP_SONAME
#define ZEL_SHP_SONAME "libshp.so"
#endif

const DbfLibrary &Dbf()
{
    static const DbfLibrary library = ZEL_LOAD_LIBRARY(DbfLibrary, ZEL_DBF_FUNCTIONS, ZEL_SHP_SONAME, "libshp.so");
    return library;
}
