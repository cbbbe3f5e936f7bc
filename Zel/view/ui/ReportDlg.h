// "Zel Report": the vector report in a table that asks the report for the
// cells it draws, with Copy (the selected cells), Print and Save (tab
// separated text).
#ifndef ZEL_VIEW_UI_REPORTDLG_H
#define ZEL_VIEW_UI_REPORTDLG_H

#include <QAbstractTableModel>
#include <QDialog>

class CVectorReport;
class QTableView;

// The report as a Qt table: the header row becomes the column headers and
// every later row one row of the table; texts are made as they are drawn.
class CReportTableModel : public QAbstractTableModel {
public:
    explicit CReportTableModel(const CVectorReport &report, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const CVectorReport &m_report;
};

class CReportDlg : public QDialog {
public:
    CReportDlg(const QString &title, const CVectorReport &report, QWidget *parent);
    QTableView *Table() const { return m_table; }
    // The selected cells, a tab after each and a line break after each row.
    QString SelectedText() const;
    void OnCopy();
    void OnPrint();
    void OnSave();

private:
    const CVectorReport &m_report;
    QString m_title;
    QString m_fileName; // of the last save
    CReportTableModel m_model;
    QTableView *m_table;
};

// Lets the view's Vector Report command show this window.
void InstallReportDialogs();

#endif
