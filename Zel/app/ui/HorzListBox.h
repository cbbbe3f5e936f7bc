// A list box that keeps its horizontal scroll range as wide as its widest
// item, measuring each item as it is added, inserted or deleted, with tab
// stops when the list box expands tabs.
#ifndef ZEL_APP_UI_HORZLISTBOX_H
#define ZEL_APP_UI_HORZLISTBOX_H

#include <string>
#include <vector>

#include <QListWidget>

#include "platform/WinTypes.h"

class CHorzListBox : public QListWidget {
    Q_OBJECT

public:
    // useTabStops: the list box expands tab characters to its tab stops.
    explicit CHorzListBox(QWidget *parent = nullptr, bool useTabStops = false);
    ~CHorzListBox() override;

    // The new item's index, -1 on failure.
    int AddString(const std::string &text);
    // index -1 appends.
    int InsertString(int index, const std::string &text);
    // The number of items left, -1 when the index is not valid.
    int DeleteString(int index);
    // Tab stops in dialog units; FALSE (nothing stored) for a list box that
    // does not expand tabs.
    BOOL SetTabStops(int count, const int *stops);

    int GetHorizontalExtent() const { return m_extent; }
    int WidestWidth() const { return m_widest; }
    const std::vector<int> &Widths() const { return m_widths; }
    const std::vector<int> &TabStopPixels() const { return m_tabStops; }
    bool UsesTabStops() const { return m_useTabStops; }

    // The width an item takes: its text's width (tabs expanded when the box
    // uses them) plus 6 pixels.
    int MeasureItem(const std::string &text);
    // Where each piece between tabs starts, in pixels from the item's left.
    std::vector<int> TabbedPositions(const QString &text) const;
    // The average character width of the box's font, as dialog units use it.
    int AverageCharWidth() const;

private:
    void SetHorizontalExtent(int extent);
    void Remeasure();

    bool m_useTabStops;
    std::vector<int> m_widths;
    int m_widest = 0;
    int m_tabCount = 0;
    std::vector<int> m_tabStops; // pixels
    int m_extent = 0;
};

#endif
