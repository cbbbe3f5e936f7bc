// The document's vector import: the format registry chooses the reader by
// the file's extension.
#include "app/ZelDoc.h"

#include "formats/FormatRegistry.h"

BOOL CZelDoc::ImportVector(const char *path)
{
    const std::string source = path ? path : "";
    const CVectorReader *reader = VectorFormats().ReaderForPath(source);
    if (!reader) {
        Report("Vector files cannot be imported by this version of the program.", MsgIcon::Error);
        return FALSE;
    }
    CVectorReadTarget target;
    target.lines = &m_lines;
    target.points = &m_points;
    target.notes = &m_notes;
    target.layers = &m_layers;
    if (!reader->Read(source, CExportMapping::Image(), target))
        return FALSE;
    m_vectorPath = source;
    return TRUE;
}
