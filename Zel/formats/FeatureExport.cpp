#include "formats/FeatureExport.h"

#include "app/ZelDoc.h"

// The document keeps no point or note lists yet: nothing to write but the
// PNT file's closing line.

bool DocumentHasPoints(const CZelDoc &)
{
    return false;
}

bool DocumentHasNotes(const CZelDoc &)
{
    return false;
}

BOOL WritePointFile(const CZelDoc &, const std::string &path, BOOL, const CExportMapping &, BOOL *unmapped)
{
    if (unmapped)
        *unmapped = FALSE;
    TextFileWriter file(path);
    if (!file.IsOpen())
        return FALSE;
    file.Write("END\n");
    return file.Close() ? TRUE : FALSE;
}

BOOL WriteXyzPointRecords(const CZelDoc &, TextFileWriter &, const CExportMapping &)
{
    return TRUE;
}

BOOL WriteDxfPointEntities(const CZelDoc &, TextFileWriter &, const CExportMapping &, BOOL)
{
    return TRUE;
}

BOOL WriteDxfNoteEntities(const CZelDoc &, TextFileWriter &, const CExportMapping &)
{
    return TRUE;
}
