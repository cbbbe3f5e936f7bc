// The attribute table of the visible lines or points as a grid, without its
// window: one row per feature (its 1-based number, location, ID and one
// column per attribute name of the list), edits that the grid may refuse,
// column add, remove, rename and swap with the ID, find and replace.
//
// Grid coordinates: row 0 is the header row, rows 1..RowCount() the
// features in display order; column 0 "Number", 1 "Location", 2 "ID",
// 3 and on the attribute columns. A row is bound to its feature by its
// number, so sorting keeps every row on its feature.
//
// Every change goes through the lists' own edits, which mark them modified
// as it is made (the window stays open while the question before closing
// may be asked).
//
// The model never keeps a feature after the list changed behind its back:
// every operation first checks that the list still holds the collected
// features in their order, and collects them again when it does not
// (Stale() tells the window to refill).
#ifndef ZEL_VECTOR_ATTRIBGRIDMODEL_H
#define ZEL_VECTOR_ATTRIBGRIDMODEL_H

#include <string>
#include <vector>

#include "vector/ChainList.h"
#include "vector/PtList.h"

struct GridCell {
    int row = -1;
    int column = -1;
    bool Valid() const { return row >= 0 && column >= 0; }
};

class CAttribGridModel {
public:
    // Lines: the document's visible and hidden line lists (hidden may be
    // null); column changes go to both.
    CAttribGridModel(CChainList *lines, CChainList *hiddenLines);
    CAttribGridModel(CPtList *points, CPtList *hiddenPoints);
    // A holder may keep more beside the lists (the document's edit of them).
    virtual ~CAttribGridModel() = default;
    CAttribGridModel(const CAttribGridModel &) = delete;
    CAttribGridModel &operator=(const CAttribGridModel &) = delete;

    bool IsLines() const { return m_lines != nullptr; }
    // "Line Attributes" or "Point Attributes".
    std::string Title() const;

    // Collects the features again when the list no longer holds the ones
    // collected; true when it did (the grid must be refilled).
    bool Refresh();

    int RowCount() const { return static_cast<int>(m_order.size()); }
    int ColumnCount() const;
    std::string Header(int column) const;
    // The text of a grid cell (row 0: the header).
    std::string Cell(int row, int column) const;

    // The feature a grid row stands for (row >= 1); null outside the rows.
    CChain *ChainAt(int row) const;
    PtItem *PointAt(int row) const;
    // The grid row of a feature, -1 when it is not collected.
    int RowOfChain(const CChain *chain) const;
    int RowOfPoint(const PtItem *point) const;
    // Where the view scrolls for a row: the centre of a line's bounds, or
    // the point, as integers.
    bool FeatureCentre(int row, POINT &p) const;

    // Orders the rows by a column: lines compare as floating-point numbers
    // (texts that are no numbers as 0; texts out of range as strings),
    // points by their leading integers. Stable.
    void Sort(int column, bool ascending);
    static int CompareLineTexts(const std::string &a, const std::string &b);
    static int ComparePointTexts(const std::string &a, const std::string &b);

    // The end of a cell edit; false refuses it (the cell keeps its text).
    // ID: one finite number; attribute: any non-empty text.
    bool SetCell(int row, int column, const std::string &text);

    // "Add Column": an empty name becomes "Column<columns>". The header.
    std::string AddColumn(const std::string &name);
    // "Del Column" with the selected grid columns first..last: the number
    // of columns the question names, 0 when none can go (after the message).
    int ColumnsToDelete(int first, int last) const;
    // Removes the attribute columns max(first, 3)..last; the number removed.
    int DeleteColumns(int first, int last);
    // "Rename": the first attribute column of a selection starting at
    // column first (-1 when none).
    static int AttributeColumn(int first, int last);
    bool RenameColumn(int column, const std::string &name);
    // "Swap to ID": every feature's ID and the attribute's value trade
    // places (a value that is no number gives ID 0).
    bool SwapToId(int column);

    // Find and Replace over the cells of rows 1.. and columns 1.. (the
    // number column and the header are never searched), row by row.
    GridCell m_searchPos{1, 1};
    // The next cell holding text from the search position; invalid at the
    // end of the table (after the message; the position goes back to 1, 1).
    // advance moves the position past the match (Find), otherwise it stays
    // on it (Replace's Find Next).
    GridCell FindNext(const std::string &text, bool advance);
    // Replaces in the cell at the search position, then finds the next.
    GridCell Replace(const std::string &text, const std::string &with);
    // Every match from the search position on; the cells changed.
    std::vector<GridCell> ReplaceAll(const std::string &text, const std::string &with);

    // Tab-separated text of a block of grid cells, rows ended by CR LF.
    std::string CopyText(int top, int left, int bottom, int right) const;

private:
    void Collect();
    // No feature left the list since the collection.
    bool Alive() const;
    bool ReplaceInCell(const GridCell &cell, const std::string &text, const std::string &with);
    const std::vector<std::string> &ColumnNames() const;

    CChainList *m_lines = nullptr, *m_hiddenLines = nullptr;
    CPtList *m_points = nullptr, *m_hiddenPoints = nullptr;
    std::vector<CChain *> m_chains;   // collected lines (with points), list order
    std::vector<PtItem *> m_pts;      // collected points, list order
    std::vector<int> m_order;         // display row - 1 -> collected index
    unsigned long long m_seen = 0;    // the list's removal count at the collection
};

#endif
