// Lines written as text: GEN blocks and XYZ lines, in image or map coordinates.
#include "vector/Chain.h"

#include "georef/ExportMapping.h"
#include "georef/ControlPt.h"

BOOL CChain::Export(TextFileWriter &file, int kind) const
{
    // An empty chain writes nothing, so no block has an id and END without points between them.
    if (m_points.empty())
        return TRUE;
    // Kind 0 puts the truncated id once above the points, while kind 4 repeats the full id on each
    // line; other kinds write nothing and still return TRUE.
    if (kind == 0) {
        file.Printf("%d\n", TruncateId(m_id));
        for (const CPointf &p : m_points)
            file.Printf("%f,%f\n", p.x, p.y);
        file.Write("END");
    } else if (kind == 4) {
        for (const CPointf &p : m_points)
            file.Printf("%f %f %f\n", p.x, p.y, m_id);
    }
    return TRUE;
}

BOOL CChain::ExportMapped(TextFileWriter &file, const double *xCoef, const double *yCoef, int order, int kind) const
{
    if (m_points.empty())
        return TRUE;
    if (kind == 0)
        file.Printf("%d\n", TruncateId(m_id));
    // Each point is mapped just as it is written, so the chain keeps its own coordinates.
    for (const CPointf &p : m_points) {
        double X, Y;
        ApplyTransformRecord(xCoef, yCoef, order, p.x, p.y, &X, &Y);
        if (kind == 0)
            file.Printf("%lf,%lf\n", X, Y);
        else if (kind == 4)
            file.Printf("%lf %lf %f\n", X, Y, m_id);
    }
    if (kind == 0)
        file.Write("END");
    return TRUE;
}
