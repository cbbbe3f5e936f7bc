// GEN line files and XYZ lines.
#include "formats/GenFile.h"

#include "formats/ListProgress.h"

// Records go to the writer as they are formatted, so a vertex that cannot be mapped is found with
// part of the text already written. *unmapped is cleared first and set just on that path; FALSE
// with *unmapped still FALSE means the file could not be opened or closed.
BOOL WriteGenLines(const CChainList &list, const std::string &path, BOOL idsAsIntegers,
                   const CExportMapping &mapping, BOOL *unmapped)
{
    if (unmapped)
        *unmapped = FALSE;
    TextFileWriter file(path);
    if (!file.IsOpen())
        return FALSE;
    CListProgress progress(list.GetCount());
    int index = 0;
    for (const CChain *c : list) {
        progress.At(index++);
        if (idsAsIntegers)
            file.Printf("%d\n", TruncateId(c->m_id));
        else
            file.Printf("%f\n", c->m_id);
        for (const CPointf &p : c->Points()) {
            double X, Y;
            if (!mapping.Map(p.x, p.y, &X, &Y)) {
                // Leaving the writer unclosed drops the temporary file.
                if (unmapped)
                    *unmapped = TRUE;
                return FALSE;
            }
            file.Printf("%f,%f\n", X, Y);
        }
        file.Write("END\n");
    }
    // This END follows the last record's own END and marks the list as complete; an empty list
    // gives a file of just this line.
    file.Write("END\n");
    return file.Close() ? TRUE : FALSE;
}

// The file stays the caller's: it is not closed here, and after FALSE the vertices before the
// failing one have already been passed to it.
BOOL WriteXyzLines(const CChainList &list, TextFileWriter &file, const CExportMapping &mapping)
{
    CListProgress progress(list.GetCount());
    int index = 0;
    for (const CChain *c : list) {
        progress.At(index++);
        for (const CPointf &p : c->Points()) {
            double X, Y;
            if (!mapping.Map(p.x, p.y, &X, &Y))
                return FALSE;
            file.Printf("%f %f %f\n", X, Y, c->m_id);
        }
    }
    return TRUE;
}

// A failed write returns before m_modified is touched, so the list keeps the state it had. A null
// path is passed on as an empty one.
BOOL CChainList::WriteGenFile(const char *path, BOOL idsAsIntegers, const double *xCoef, const double *yCoef,
                              int order)
{
    const CExportMapping mapping = CExportMapping::Records(xCoef, yCoef, order);
    if (!WriteGenLines(*this, path ? path : "", idsAsIntegers, mapping, nullptr))
        return FALSE;
    // The file now holds the lines as they are: they count as saved.
    if (!mapping.IsMapped())
        m_modified = FALSE;
    return TRUE;
}

// Being const, this export leaves m_modified alone even when it succeeds.
BOOL CChainList::WriteGenFileTriangulated(const char *path, BOOL idsAsIntegers, const CTriangleList *triangles,
                                          BOOL *unmapped) const
{
    return WriteGenLines(*this, path ? path : "", idsAsIntegers, CExportMapping::Triangles(triangles), unmapped);
}

// The mapped form needs both coefficient arrays and a nonzero order; with one of them missing the
// lines go out in image coordinates.
BOOL CChainList::WriteXyzChains(TextFileWriter &file, const double *xCoef, const double *yCoef, int order) const
{
    // Mapped through the line's own XYZ form when records are given, else
    // in image coordinates; both are one "x y ID" line per vertex.
    const bool mapped = xCoef && yCoef && order != 0;
    CListProgress progress(GetCount());
    int index = 0;
    for (const CChain *c : *this) {
        progress.At(index++);
        if (mapped)
            c->ExportMapped(file, xCoef, yCoef, order, 4);
        else
            c->Export(file, 4);
    }
    return TRUE;
}

BOOL CChainList::WriteXyzChainsTriangulated(TextFileWriter &file, const CTriangleList *triangles) const
{
    return WriteXyzLines(*this, file, CExportMapping::Triangles(triangles));
}
