/*
 * Hands the document's visible points and notes to their own record writers, together with the
 * export's mapping and, for DXF, the layer list. Results and failures pass back to the caller
 * unchanged.
 */
#include "app/FeatureExport.h"

#include "app/ZelDoc.h"

namespace {

// The point writers take their positions through the export's mapping.
PointMapFn ThroughMapping(const CExportMapping &mapping)
{
    // Holds the mapping by reference, so the function must not outlive it; the callers below use
    // it within a single call.
    return [&mapping](float x, float y, double *X, double *Y) { return mapping.Map(x, y, X, Y); };
}

} // namespace

bool DocumentHasPoints(const CZelDoc &doc)
{
    return !doc.m_points.IsEmpty();
}

bool DocumentHasNotes(const CZelDoc &doc)
{
    return !doc.m_notes.IsEmpty();
}

BOOL WritePointFile(const CZelDoc &doc, const std::string &path, BOOL idsAsIntegers, const CExportMapping &mapping,
                    BOOL *unmapped)
{
    return doc.m_points.WritePntFileThrough(path.c_str(), idsAsIntegers, ThroughMapping(mapping), unmapped);
}

BOOL WriteXyzPointRecords(const CZelDoc &doc, TextFileWriter &file, const CExportMapping &mapping)
{
    return doc.m_points.WriteXyzPointsThrough(file, ThroughMapping(mapping));
}

BOOL WriteDxfPointEntities(const CZelDoc &doc, TextFileWriter &file, const CExportMapping &mapping, BOOL idAsZ)
{
    // The layer list goes along because entities are written under layer names.
    return doc.m_points.WriteDxfPointsThrough(file, ThroughMapping(mapping), idAsZ, &doc.m_layers);
}

BOOL WriteDxfNoteEntities(const CZelDoc &doc, TextFileWriter &file, const CExportMapping &mapping)
{
    return doc.m_notes.WriteDxfNotesThrough(file, mapping, &doc.m_layers);
}
