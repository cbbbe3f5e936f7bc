/*
 * Shows a vector report in a modal window and passes it on as text. The table model keeps no cells
 * of its own but reads them from the report on request; copying goes through that model, while
 * printing and saving use the report directly. Dialog and model both hold the report by reference,
 * so it must outlive them, which the blocking exec call ensures here. Report row 0 holds the
 * headings, so a table row is one less than its report row.
 */
#include "view/ui/ReportDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

#include "app/VectorReport.h"
#include "platform/UiServices.h"
#include "view/ReportDialogs.h"
#include "view/window/View.h"

CReportTableModel::CReportTableModel(const CVectorReport &report, QObject *parent)
    : QAbstractTableModel(parent), m_report(report)
{
}

int CReportTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells have no child rows. The heading row is not counted: a
    // report of 11 rows gives 10.
    if (parent.isValid())
        return 0;
    // A table view counts rows in int.
    return static_cast<int>(std::min<long long>(m_report.GetRowCount() - 1, 0x7FFFFFFF));
}

int CReportTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_report.GetColumnCount();
}

QVariant CReportTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    // Table row 0 reads report row 1, past the headings. The LL suffix makes the sum in long long,
    // so the largest int row cannot overflow.
    if (role == Qt::DisplayRole)
        return QString::fromStdString(m_report.GetCellText(index.row() + 1LL, index.column()));
    // Column 2 alone keeps the view's default alignment.
    if (role == Qt::TextAlignmentRole && index.column() != 2)
        return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
    return QVariant();
}

QVariant CReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromStdString(m_report.GetCellText(0, section));
}

CReportDlg::CReportDlg(const QString &title, const CVectorReport &report, QWidget *parent)
    : QDialog(parent), m_report(report), m_title(title), m_model(report), m_table(new QTableView(this))
{
    setWindowTitle(QStringLiteral("Zel Report"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(title, this));
    m_table->setModel(&m_model);
    // Rows of one height: the view then never measures every row.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setAlternatingRowColors(true);
    // Columns 3 and 7 get more room than the rest; the last column also stretches over any width
    // left.
    for (int c = 0; c < m_model.columnCount(); c++)
        m_table->setColumnWidth(c, c == 3 || c == 7 ? 130 : 80);
    layout->addWidget(m_table, 1);

    auto *buttons = new QHBoxLayout;
    auto *copy = new QPushButton(QStringLiteral("Copy"), this);
    auto *print = new QPushButton(QStringLiteral("Print"), this);
    auto *save = new QPushButton(QStringLiteral("Save"), this);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    buttons->addWidget(copy);
    buttons->addWidget(print);
    buttons->addWidget(save);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(copy, &QPushButton::clicked, this, [this] { OnCopy(); });
    connect(print, &QPushButton::clicked, this, [this] { OnPrint(); });
    connect(save, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    resize(760, 460);
}

QString CReportDlg::SelectedText() const
{
    // The selection comes in no promised order, so the nested maps sort it by row, then by column.
    // Unselected cells leave no gap: with columns 1 and 4 picked, a line is just those two texts,
    // each with its tab.
    std::map<int, std::map<int, QString>> cells;
    for (const QModelIndex &i : m_table->selectionModel()->selectedIndexes())
        cells[i.row()][i.column()] = m_model.data(i, Qt::DisplayRole).toString();
    QString text;
    for (const auto &row : cells) {
        for (const auto &cell : row.second)
            text += cell.second + QLatin1Char('\t');
        text += QLatin1Char('\n');
    }
    return text;
}

void CReportDlg::OnCopy()
{
    if (QClipboard *clipboard = QApplication::clipboard())
        clipboard->setText(SelectedText());
}

void CReportDlg::OnPrint()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The whole report as one plain text, paged by the text document.
    QString text = m_title + QLatin1Char('\n');
    // Starting at row 0 prints the headings too. The counter is long long like the report's row
    // numbers, so the table's int limit does not apply here.
    for (long long r = 0; r < m_report.GetRowCount(); r++) {
        for (int c = 0; c < m_report.GetColumnCount(); c++)
            text += QString::fromStdString(m_report.GetCellText(r, c)) + QLatin1Char('\t');
        text += QLatin1Char('\n');
    }
    QTextDocument document;
    document.setPlainText(text);
    document.print(&printer);
}

void CReportDlg::OnSave()
{
    // An empty path means no file was chosen. Otherwise the path is kept and offered at the next
    // save from this window.
    const std::string path = Ui().ChooseSaveFile("Save", "Text Files (*.txt)|*.txt||", m_fileName.toStdString());
    if (path.empty())
        return;
    m_fileName = QString::fromStdString(path);
    m_report.WriteText(path, m_title.toStdString());
}

namespace {

class QtReportDialogs : public CReportDialogs {
public:
    void RunReportDlg(CZelView &view, const std::string &title, const CVectorReport &report) override
    {
        CReportDlg dialog(QString::fromStdString(title), report, view.window());
        dialog.exec();
    }
};

} // namespace

void InstallReportDialogs()
{
    // Static, because the registry is given only the address. Dialogs installed earlier stay in
    // place.
    static QtReportDialogs dialogs;
    if (!Prompts<CReportDialogs>::Get())
        Prompts<CReportDialogs>::Set(&dialogs);
}
