// The ID colour dialogs without their windows. "Set ID Display Colors"
// edits the line list's ranges in a grid (row 0 is the header row, row k
// shows range k - 1) and can try them on the current layer's lines with
// Apply; "Set ID Display Color" edits the point list's ranges one at a time.
// Both read and write colour files (".clr").
#ifndef ZEL_VECTOR_IDCOLORDLGMODEL_H
#define ZEL_VECTOR_IDCOLORDLGMODEL_H

#include <string>
#include <vector>

#include "vector/ChainList.h"
#include "vector/IDColor.h"
#include "vector/PtList.h"

// The colour file choosers' filter, as UiServices takes it.
extern const char *const kClrFileFilter;

// "Set ID Display Colors".
class CClrIDDlgModel {
public:
    // lines: the document's visible lines (null without a document); their
    // ranges are copied, and an empty copy gets the range 0..0 green.
    CClrIDDlgModel(CChainList *lines, int currentLayer);

    const CIDColorList &Work() const { return m_work; }
    int RangeCount() const { return m_work.GetCount(); }
    BOOL IsApplied() const { return m_applied; }

    // Grid text of a range cell: column 0 from, 1 to ("%d"); the colour
    // column has no text.
    std::string CellText(int range, int column) const;
    COLORREF RangeColor(int range) const { return m_work.GetAt(range).m_color; }

    // A click on a colour cell: the colour chooser of UiServices. TRUE when
    // the range took a new colour.
    BOOL PickColor(int range);
    // The end of an edit of a from or to cell: FALSE (the cell keeps its
    // text) for an empty text; otherwise TRUE, and the range takes the text's
    // leading integer when it has one.
    BOOL EndEdit(int range, int column, const std::string &text);
    // "Add": topRow is the top selected grid row, -1 without a selection.
    BOOL Add(int topRow);
    // "Delete": the selected grid rows topRow..bottomRow (-1: none).
    BOOL Delete(int topRow, int bottomRow);
    // "Apply": the current layer's lines take their colours from the
    // working ranges; the colours they had before the first Apply are kept
    // for Cancel.
    void Apply();
    // "Open" and "Save" with a chosen path.
    BOOL Open(const std::string &path);
    BOOL Save(const std::string &path);
    // OK: the line list's ranges become the working ranges and the current
    // layer's lines are coloured from them.
    void Commit();
    // Cancel: after Apply the lines get back the colours they had; true
    // when they did (the edit of the lines the dialog ran in then puts back
    // their mark as it was).
    bool Cancel();

private:
    CChainList *m_lines;
    int m_layer;
    CIDColorList m_work;
    CIDColorList m_start;
    BOOL m_applied = FALSE;
    std::vector<COLORREF> m_savedColors; // every line's colour before the first Apply
};

// "Set ID Display Color".
class CColorIDDlgModel {
public:
    // A copy of ranges (the range 0..0 green when it is empty); path is the
    // document's colour file path, which Open and Save As update (may be null).
    CColorIDDlgModel(const CIDColorList &ranges, std::string *path);

    const CIDColorList &Ranges() const { return m_ranges; }
    int Index() const { return m_index; }
    int Count() const { return m_count; }
    // The current range's values as the controls show them.
    int m_from = 0, m_to = 0;
    COLORREF m_color = 0;

    // Puts the current values into the current range.
    void Store();
    BOOL Define();   // the colour chooser
    BOOL Previous(); // "<<"
    BOOL Next();     // ">>"
    void Add();
    BOOL Open(const std::string &path);
    // The name proposed by "Save As": the document's path, or ".clr".
    std::string SaveName() const;
    BOOL SaveAs(const std::string &path);
    // OK: the current values are stored.
    void Commit() { Store(); }

private:
    void Show(int index);

    CIDColorList m_ranges;
    std::string *m_path;
    int m_index = 0;
    int m_count = 0;
};

#endif
