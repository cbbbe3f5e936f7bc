// The vector report: one row per line of the document (number, ID, layer,
// centre, length, closed or not, area, and the same mapped onto the map
// when the document is georeferenced). The numbers are kept and a cell's
// text is made only when it is asked for, so a report of a million lines
// holds no million rows of strings; the window shows it through a table
// model that asks for the rows it draws.
#ifndef ZEL_APP_VECTORREPORT_H
#define ZEL_APP_VECTORREPORT_H

#include <map>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

class CZelDoc;

class CVectorReport {
public:
    struct Row {
        float id = 0.0f;
        int layer = 0;
        double centreX = 0.0, centreY = 0.0;
        double length = 0.0;
        double area = 0.0;
        bool closed = false;
        // Mapped onto the map (used with map values only), in double
        // precision like the map itself.
        double mapCentreX = 0.0, mapCentreY = 0.0;
        double mapLength = 0.0;
        double mapArea = 0.0;
    };

    // Empties the report; with map values it has 10 columns, else 7.
    void Reset(bool mapValues, int transformType);

    bool HasMapValues() const { return m_mapValues; }
    // 4 bilinear fit of the control points, 3 world file, 0 pixels only.
    int GetTransformType() const { return m_transformType; }
    int GetColumnCount() const { return m_mapValues ? 10 : 7; }
    // The header row and one row per line.
    long long GetRowCount() const { return static_cast<long long>(m_rows.size()) + 1; }
    int GetFixedRowCount() const { return 1; }
    int GetFixedColumnCount() const { return 1; }
    // Row 0 holds the header texts; "" outside the table.
    std::string GetCellText(long long row, int column) const;

    // The layer names as the report shows them (at most 11 characters).
    void SetLayerName(int layer, const std::string &name) { m_layerNames[layer] = name; }
    void AddRow(const Row &row) { m_rows.push_back(row); }
    const std::vector<Row> &Rows() const { return m_rows; }

    // The title, then every row, each cell followed by a tab, as a text
    // file (CR LF). FALSE when the file cannot be written (a former file
    // stays).
    BOOL WriteText(const std::string &path, const std::string &title) const;

private:
    bool m_mapValues = false;
    int m_transformType = 0;
    std::vector<Row> m_rows;
    std::map<int, std::string> m_layerNames;
};

// One report row per line, with map values when the control points (3
// or more) fit or, with fewer, a world file is loaded.
void FillVectorReport(CZelDoc &doc, CVectorReport &report);

#endif
