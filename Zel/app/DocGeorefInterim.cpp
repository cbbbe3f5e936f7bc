// Placeholder loaders of the georeference files, so that the geo-coded
// import builds before the readers of those files join it: each refuses
// its file with a message. Removed when the real loaders arrive.
#include "app/ZelDoc.h"

BOOL CZelDoc::LoadControlPointFile(const char *)
{
    Report("Error reading control point file.", MsgIcon::Warning);
    return FALSE;
}

BOOL CZelDoc::LoadWorldFile(const char *)
{
    Report("Failed reading world file.", MsgIcon::Warning);
    return FALSE;
}

BOOL CZelDoc::LoadKmlFile(const char *)
{
    return FALSE;
}
