/*
 * Keeps the report as numbers and formats a cell when it is asked for. Reset fixes the column set
 * and clears the rows and layer names, so it has to come before SetLayerName and AddRow. WriteText
 * fetches its cells through GetCellText, so the file shows the same texts as the table.
 */
#include "app/VectorReport.h"

#include <cstdio>

#include "platform/SafeFile.h"

namespace {

const char *const kHeaders[10] = {"No.", "ID", "Layer", "Center(X,Y)", "Length", "Polygon", "Area",
                                  "Center'", "Length'", "Area'"};

std::string Format(const char *format, double a)
{
    char buf[64];
    // snprintf cuts a longer text to 63 characters instead of overrunning the buffer; 1e70 would
    // be cut.
    std::snprintf(buf, sizeof buf, format, a);
    return buf;
}

std::string Pair(double x, double y)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.1f,%.1f)", x, y);
    return buf;
}

} // namespace

void CVectorReport::Reset(bool mapValues, int transformType)
{
    m_mapValues = mapValues;
    m_transformType = mapValues ? transformType : 0;
    m_rows.clear();
    m_layerNames.clear();
}

std::string CVectorReport::GetCellText(long long row, int column) const
{
    // The column bound also keeps the mapped cases, 7 and up, out of reach without map values.
    if (row < 0 || row >= GetRowCount() || column < 0 || column >= GetColumnCount())
        return std::string();
    if (row == 0)
        return kHeaders[column];
    // Row 0 is the header, so table row 1 is m_rows[0], and its number cell reads "0".
    const Row &r = m_rows[static_cast<size_t>(row - 1)];
    switch (column) {
    case 0: return std::to_string(row - 1);
    case 1: return Format("%.2f", r.id);
    case 2: {
        const auto it = m_layerNames.find(r.layer);
        return it != m_layerNames.end() ? it->second : std::string("Default");
    }
    case 3: return Pair(r.centreX, r.centreY);
    case 4: return Format("%.2f", r.length);
    case 5: return r.closed ? "1" : "0";
    case 6: return Format("%.2f", r.area);
    case 7: return Pair(r.mapCentreX, r.mapCentreY);
    case 8: return Format("%.2f", r.mapLength);
    default: return Format("%.2f", r.mapArea);
    }
}

BOOL CVectorReport::WriteText(const std::string &path, const std::string &title) const
{
    SafeFileWriter out(path);
    FILE *fp = out.Stream();
    if (!fp)
        return FALSE;
    std::fprintf(fp, "%s\r\n", title.c_str());
    const long long rows = GetRowCount();
    for (long long r = 0; r < rows; r++) {
        for (int c = 0; c < GetColumnCount(); c++)
            std::fprintf(fp, "%s\t", GetCellText(r, c).c_str());
        std::fputs("\r\n", fp);
    }
    // Commit decides the result, as the single writes above are not checked.
    return out.Commit() ? TRUE : FALSE;
}
