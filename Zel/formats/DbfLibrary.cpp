/*
 * Fills one function table on the first call to Dbf().
 */
#include "formats/DbfLibrary.h"

const DbfLibrary &Dbf()
{
    static const DbfLibrary library = ZEL_LOAD_LIBRARY(DbfLibrary, ZEL_DBF_FUNCTIONS, ZEL_SHP_SONAME);
    return library;
}
