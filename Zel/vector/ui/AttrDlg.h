// The modeless "Vector Attributes" window: the attribute table of the
// visible lines or points (vector/AttribGridModel.h) in a table view, with
// its column buttons, Find, Replace, Copy and Print. It belongs to the view
// it was opened over and, when a tool opened it, reports the row the user
// chooses to that tool.
#ifndef ZEL_VECTOR_UI_ATTRDLG_H
#define ZEL_VECTOR_UI_ATTRDLG_H

#include <functional>
#include <memory>
#include <string>

#include <QAbstractTableModel>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include "vector/AttribGridModel.h"
#include "view/window/VectorDialogCommands.h"

class QLineEdit;
class QPrinter;
class QTableView;
class CZelView;

// The grid model as a table: header row = the horizontal header; edits go
// through CAttribGridModel::SetCell, which may refuse them; the number and
// location columns are fixed (grey, read-only).
class CAttribTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    CAttribTableModel(CAttribGridModel &grid, QObject *parent) : QAbstractTableModel(parent), m_grid(grid) {}
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Sorting with the grid's compare rules (the number column included).
    void sort(int column, Qt::SortOrder order) override;
    void Reload();

private:
    CAttribGridModel &m_grid;
};

class CAttrDialog : public QDialog, public CAttrDialogHandle {
    Q_OBJECT

public:
    CAttrDialog(CZelView &view, std::unique_ptr<CAttribGridModel> grid, CAttrDialogClient *client);
    ~CAttrDialog() override;

    CAttribGridModel &Grid() { return *m_grid; }
    CAttribTableModel &Table() { return m_table; }
    QTableView *View() const { return m_view; }

    // --- CAttrDialogHandle ---
    void SelectChainRow(const CChain *line) override;
    void SelectPointRow(const PtItem *point) override;
    void Close() override;

    // The buttons by their text ("Add Column", "Del Column", "Rename",
    // "Swap to ID", "Find", "Replace", "Copy", "Print", "OK").
    void Press(const QString &text);
    // The input dialog ("Add Column", "Rename"); tests replace it.
    std::function<bool(const std::string &prompt, std::string &text)> askText;
    // Prints the table (headers first) on a printer set up by the caller.
    void PrintTable(QPrinter &printer) const;
    // The selected grid columns (first, last) or rows; -1 without a selection.
    void SelectedColumns(int &first, int &last) const;
    // Selects, focuses and shows a grid cell (row >= 1).
    void ShowCell(const GridCell &cell);

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void OnOk();
    // Lets go of the tool; the first time also keeps the window's place.
    void Forget();
    // The window where it was last closed (on a monitor); false when no
    // place was kept.
    bool RestorePlacement();
    void SavePlacement();
    void OnRowChanged(int gridRow);
    void AddColumn();
    void DeleteColumns();
    void RenameColumn();
    void SwapToId();
    void Copy();
    void Print();
    void RefreshIfStale();
    void SelectRow(int gridRow);

    QPointer<CZelView> m_viewWindow;
    std::unique_ptr<CAttribGridModel> m_grid;
    CAttrDialogClient *m_client;
    CAttribTableModel m_table;
    QTableView *m_view;
    QTimer m_staleCheck;
    bool m_placementSaved = false;
};

// "Find" (replace false) and "Replace" over an attribute window.
class CAttrFindDlg : public QDialog {
    Q_OBJECT

public:
    CAttrFindDlg(CAttrDialog &owner, bool replace);
    QLineEdit *FindEdit() const { return m_find; }
    QLineEdit *ReplaceEdit() const { return m_with; }
    void Press(const QString &text);

private:
    CAttrDialog &m_owner;
    bool m_replace;
    QLineEdit *m_find;
    QLineEdit *m_with = nullptr;
};

#endif
