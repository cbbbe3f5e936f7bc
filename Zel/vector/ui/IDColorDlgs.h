// The Qt windows of the ID colour dialogs over their models
// (vector/IDColorDlgModel.h): "Set ID Display Colors", a grid of ranges,
// and "Set ID Display Color", one range at a time.
#ifndef ZEL_VECTOR_UI_IDCOLORDLGS_H
#define ZEL_VECTOR_UI_IDCOLORDLGS_H

#include <QAbstractTableModel>
#include <QDialog>

#include "vector/IDColorDlgModel.h"

class QLabel;
class QLineEdit;
class QTableView;

// The ranges as a table: from and to edited in place (an empty text is
// refused), the colour shown as the cell's background.
class CIDColorTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    CIDColorTableModel(CClrIDDlgModel &model, QObject *parent) : QAbstractTableModel(parent), m_model(model) {}
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void Reload();

private:
    CClrIDDlgModel &m_model;
};

class CClrIDDlg : public QDialog {
    Q_OBJECT

public:
    explicit CClrIDDlg(CClrIDDlgModel &model, QWidget *parent = nullptr);
    QTableView *Grid() const { return m_grid; }
    CIDColorTableModel &Table() { return m_table; }
    // The buttons: "Add", "Delete", "Apply", "Open", "Save".
    void Press(const QString &text);

private:
    // Top and bottom selected grid rows (range + 1); -1 without a selection.
    void SelectedRows(int &top, int &bottom) const;
    void Refill();

    CClrIDDlgModel &m_model;
    CIDColorTableModel m_table;
    QTableView *m_grid;
};

class CColorIDDlg : public QDialog {
    Q_OBJECT

public:
    explicit CColorIDDlg(CColorIDDlgModel &model, QWidget *parent = nullptr);
    void Press(const QString &text);
    QLineEdit *FromEdit() const { return m_from; }
    QLineEdit *ToEdit() const { return m_to; }
    QLabel *IndexLabel() const { return m_index; }
    QLabel *TotalLabel() const { return m_total; }
    void accept() override;

private:
    // Data exchange: the edits into the model (false, with a message, for
    // a text that is no integer of the range) or the model into the controls.
    bool Exchange(bool fromControls);

    CColorIDDlgModel &m_model;
    QLineEdit *m_from;
    QLineEdit *m_to;
    QLabel *m_index;
    QLabel *m_total;
    QLabel *m_swatch;
};

#endif
