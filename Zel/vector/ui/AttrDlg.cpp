/*
 * Shows an attribute grid in a modeless window where cells are edited, sorted, searched, copied
 * and printed, and columns are added, renamed, swapped or deleted. The table model sits between
 * Qt's rows, counted from 0, and the grid's rows, counted from 1. Whoever changes the grid
 * directly must then signal the table, by Reload when the columns or rows change, or the view
 * keeps showing old contents. A newly current row scrolls the drawing and is reported to the
 * client. Closing by the user goes through Forget, which saves the placement and releases the
 * client once; Close drops the client without telling it.
 */
#include "vector/ui/AttrDlg.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTextDocument>
#include <QVBoxLayout>

#include "app/ui/Application.h"
#include "app/ui/InputDlg.h"
#include "app/ui/Monitors.h"
#include "platform/UiServices.h"
#include "vector/ui/VectorDlgs.h"
#include "view/window/View.h"

// --- The table ---

int CAttribTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children, so Qt has to get 0
    // here.
    return parent.isValid() ? 0 : m_grid.RowCount();
}

int CAttribTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_grid.ColumnCount();
}

QVariant CAttribTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    // View row 0 reads grid row 1. Display and edit roles give the same text, so an editor opens
    // with what the cell shows.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return QString::fromStdString(m_grid.Cell(index.row() + 1, index.column()));
    // The grey marks the two leading columns, which flags() leaves without the editable flag.
    if (role == Qt::BackgroundRole && index.column() < 2)
        return QColor(230, 230, 230);
    if (role == Qt::TextAlignmentRole)
        return static_cast<int>(Qt::AlignCenter);
    return QVariant();
}

bool CAttribTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    // When the grid refuses the value, no signal is sent and the view goes on showing the stored
    // text.
    if (!m_grid.SetCell(index.row() + 1, index.column(), value.toString().toStdString()))
        return false;
    emit dataChanged(index, index);
    return true;
}

QVariant CAttribTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return QVariant();
    return QString::fromStdString(m_grid.Header(section));
}

Qt::ItemFlags CAttribTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() >= 2)
        f |= Qt::ItemIsEditable;
    return f;
}

void CAttribTableModel::sort(int column, Qt::SortOrder order)
{
    // Views have to hear of the new order both before and after it is made, so the sort stands
    // between the two signals.
    emit layoutAboutToBeChanged();
    m_grid.Sort(column, order == Qt::AscendingOrder);
    emit layoutChanged();
}

void CAttribTableModel::Reload()
{
    // The grid has already been changed by the caller. The reset makes the view drop its selection
    // and current cell and ask again for counts, headers and cells.
    beginResetModel();
    endResetModel();
}

// --- The window ---

namespace {

// Where the window was last, kept with the program's settings.
const char *const kPlacementKey = "Settings/AttrWindowPos";

QSettings *SettingsStore()
{
    CZelApp *app = GetZelApp();
    // Without an application object there is no store; the placement is then neither read nor
    // written.
    return app ? &app->Store() : nullptr;
}

} // namespace

bool CAttrDialog::RestorePlacement()
{
    QSettings *store = SettingsStore();
    if (!store)
        return false;
    const QByteArray placement = store->value(QString::fromLatin1(kPlacementKey)).toByteArray();
    // False makes the constructor fall back on PlaceVectorDialog, as on the first use, when
    // nothing has been stored.
    if (placement.isEmpty() || !restoreGeometry(placement))
        return false;
    // The stored position may lie on a monitor that is no longer connected.
    KeepDialogOnMonitor(this);
    return true;
}

void CAttrDialog::SavePlacement()
{
    if (QSettings *store = SettingsStore())
        store->setValue(QString::fromLatin1(kPlacementKey), saveGeometry());
}

// m_table is built on *m_grid, so m_grid must stay declared before it in the class: members are
// initialised in the order of their declaration, not in the order of this list.
CAttrDialog::CAttrDialog(CZelView &view, std::unique_ptr<CAttribGridModel> grid, CAttrDialogClient *client)
    : QDialog(&view), m_viewWindow(&view), m_grid(std::move(grid)), m_client(client), m_table(*m_grid, this),
      m_view(new QTableView(this))
{
    setWindowTitle(QString::fromStdString(m_grid->Title()));
    setObjectName(QStringLiteral("attrDialog"));
    setModal(false);
    setMinimumSize(120, 200);
    // Held as a function object, so the question can be answered by something other than the input
    // dialog. False means cancelled and leaves the text untouched.
    askText = [this](const std::string &prompt, std::string &text) {
        CInputDlg input(this);
        input.m_prompt = prompt;
        if (input.DoModal() != CInputDlg::IDOK)
            return false;
        text = input.m_text;
        return true;
    };

    auto *layout = new QHBoxLayout(this);
    m_view->setModel(&m_table);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    // No column is sorted at first: the rows stand in list order (the
    // header's own default would sort by number, descending).
    m_view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Switching sorting on makes the view sort by the header's indicator at once, which is why the
    // indicator is cleared first.
    m_view->setSortingEnabled(true);
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    m_view->resizeColumnsToContents();
    layout->addWidget(m_view, 1);
    // A click on a header sorts and selects that column.
    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { m_view->selectColumn(column); });
    // This connection must come after setModel, which gives the view a new selection model; one
    // made earlier would listen to the wrong object.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    OnRowChanged(current.row() + 1);
            });

    auto *buttons = new QVBoxLayout;
    const std::pair<const char *, std::function<void()>> kButtons[] = {
        {"Add Column", [this] { AddColumn(); }},
        {"Del Column", [this] { DeleteColumns(); }},
        {"Rename", [this] { RenameColumn(); }},
        {"Swap to ID", [this] { SwapToId(); }},
        {"Find",
         [this] {
             CAttrFindDlg find(*this, false);
             find.exec();
         }},
        {"Replace",
         [this] {
             CAttrFindDlg replace(*this, true);
             replace.exec();
         }},
        {"Copy", [this] { Copy(); }},
        {"Print", [this] { Print(); }},
        {"OK", [this] { OnOk(); }},
    };
    for (const auto &b : kButtons) {
        auto *button = new QPushButton(QString::fromLatin1(b.first), this);
        // Otherwise Return pressed in the dialog, for example to finish a cell, could also press a
        // button.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, b.second);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    resize(640, 420);
    if (!RestorePlacement())
        PlaceVectorDialog(this);

    // Lines or points deleted elsewhere while the window is open: the table
    // is collected again before anything reads a feature.
    connect(&m_staleCheck, &QTimer::timeout, this, &CAttrDialog::RefreshIfStale);
    // The check runs every 400 ms. Actions that depend on current rows also call RefreshIfStale
    // themselves, since a deletion can fall between two ticks.
    m_staleCheck.start(400);
}

CAttrDialog::~CAttrDialog()
{
    // Covers the window being destroyed along with its parent view, without having been closed.
    // After an ordinary close, Forget finds nothing left to do.
    Forget();
}

void CAttrDialog::Forget()
{
    // Several ways of closing can follow one another, such as OK and then the destructor; the flag
    // keeps the placement from being written twice.
    if (!m_placementSaved) {
        m_placementSaved = true;
        SavePlacement();
    }
    if (m_client) {
        // The member is cleared before the call, so if the client closes this window from within
        // it, Forget finds no client and does not report again.
        CAttrDialogClient *client = m_client;
        m_client = nullptr;
        client->OnAttrDialogClosed();
    }
}

void CAttrDialog::RefreshIfStale()
{
    if (m_grid->Refresh()) {
        // Collected again in list order: no column is sorted any more.
        m_view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        m_table.Reload();
        m_view->resizeColumnsToContents();
    }
}

void CAttrDialog::SelectRow(int gridRow)
{
    // With 10 rows, 0 and 11 are ignored and the selection stays as it was.
    if (gridRow < 1 || gridRow > m_grid->RowCount())
        return;
    const QModelIndex index = m_table.index(gridRow - 1, 0);
    QItemSelection selection(index, m_table.index(gridRow - 1, 2));
    // Moving the current cell first, without touching the selection, fires currentRowChanged when
    // the row differs, and so OnRowChanged. The selection of the first three columns is then set
    // separately.
    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    m_view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    m_view->scrollTo(index);
}

void CAttrDialog::SelectChainRow(const CChain *line)
{
    // The refresh comes before the lookup because collecting again can give the line another row
    // number.
    RefreshIfStale();
    SelectRow(m_grid->RowOfChain(line));
}

void CAttrDialog::SelectPointRow(const PtItem *point)
{
    RefreshIfStale();
    SelectRow(m_grid->RowOfPoint(point));
}

void CAttrDialog::Close()
{
    // With the client dropped first, the Forget called by the destructor still saves the placement
    // but reports nothing. Deletion waits for the event loop, so the caller may still be inside
    // one of this window's methods.
    m_client = nullptr;
    hide();
    deleteLater();
}

void CAttrDialog::ShowCell(const GridCell &cell)
{
    // A search without a result ends here and leaves the current cell in place.
    if (!cell.Valid() || cell.row < 1 || cell.row > m_grid->RowCount())
        return;
    const QModelIndex index = m_table.index(cell.row - 1, cell.column);
    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_view->scrollTo(index);
}

void CAttrDialog::OnRowChanged(int gridRow)
{
    if (!m_client || !m_viewWindow)
        return;
    // Rows are brought up to date before the line and point pointers are fetched, so that no
    // pointer to a deleted feature is handed on.
    RefreshIfStale();
    CChain *line = m_grid->ChainAt(gridRow);
    PtItem *point = m_grid->PointAt(gridRow);
    POINT centre{0, 0};
    // A row without a centre neither scrolls the drawing nor reaches the client.
    if (!m_grid->FeatureCentre(gridRow, centre))
        return;
    const BOOL scrolled = m_viewWindow->ScrollToPoint(centre, TRUE);
    m_client->OnAttrRowSelected(line, point, scrolled);
}

void CAttrDialog::OnOk()
{
    // The client is told and released before the view's tool is ended below. Closing by the title
    // bar or by reject does not end the tool.
    Forget();
    hide();
    deleteLater();
    if (m_viewWindow) {
        m_viewWindow->Invalidate();
        m_viewWindow->Tools().Done();
    }
}

void CAttrDialog::closeEvent(QCloseEvent *event)
{
    Forget();
    event->accept();
    deleteLater();
}

void CAttrDialog::reject()
{
    // QDialog calls reject for the Escape key as well, so that key also saves the placement and
    // informs the client.
    Forget();
    hide();
    deleteLater();
}

void CAttrDialog::SelectedColumns(int &first, int &last) const
{
    // Both stay -1 when nothing is selected. Otherwise they span the outermost columns: cells in
    // columns 2 and 5 give 2 to 5, including 3 and 4 even if those are not selected.
    first = last = -1;
    for (const QModelIndex &i : m_view->selectionModel()->selectedIndexes()) {
        if (first < 0 || i.column() < first)
            first = i.column();
        last = std::max(last, i.column());
    }
}

void CAttrDialog::AddColumn()
{
    std::string name;
    if (!askText("Please enter new attribute name:", name))
        return;
    // Features may have been deleted while the question was open, so the grid is refreshed after
    // the answer and before it is changed.
    RefreshIfStale();
    m_grid->AddColumn(name);
    m_table.Reload();
    m_view->resizeColumnsToContents();
}

void CAttrDialog::DeleteColumns()
{
    int first, last;
    SelectedColumns(first, last);
    // The grid decides how many columns of the range can go; if there are none, no question is
    // asked.
    const int count = m_grid->ColumnsToDelete(first, last);
    if (count <= 0)
        return;
    if (Ui().AskYesNo("Delete " + std::to_string(count) + " selected columns?", Answer::No) != Answer::Yes)
        return;
    m_grid->DeleteColumns(first, last);
    m_table.Reload();
    m_view->resizeColumnsToContents();
}

void CAttrDialog::RenameColumn()
{
    int first, last;
    SelectedColumns(first, last);
    const int column = CAttribGridModel::AttributeColumn(first, last);
    if (column < 0)
        return;
    std::string name;
    // An empty name counts as a cancel here, whereas AddColumn passes it on to the grid.
    if (!askText("Please enter a new name to replace " + m_grid->Header(column), name) || name.empty())
        return;
    m_grid->RenameColumn(column, name);
    // Only a caption has changed, so a header signal is enough and the selection survives, which a
    // Reload would clear.
    emit m_table.headerDataChanged(Qt::Horizontal, column, column);
}

void CAttrDialog::SwapToId()
{
    int first, last;
    SelectedColumns(first, last);
    const int column = CAttribGridModel::AttributeColumn(first, last);
    if (column < 0) {
        Ui().Message("Please select a column to swap with the ID column.");
        return;
    }
    RefreshIfStale();
    m_grid->SwapToId(column);
    m_table.Reload();
}

void CAttrDialog::Copy()
{
    // Copy with nothing selected takes the whole table.
    if (m_view->selectionModel()->selectedIndexes().isEmpty())
        m_view->selectAll();
    // The copied area is the rectangle around all selected cells, with rows counted from 1: cells
    // at row 2, column 1 and row 4, column 3 give rows 2 to 4 and columns 1 to 3.
    int top = -1, bottom = -1, first, last;
    for (const QModelIndex &i : m_view->selectionModel()->selectedIndexes()) {
        if (top < 0 || i.row() + 1 < top)
            top = i.row() + 1;
        bottom = std::max(bottom, i.row() + 1);
    }
    SelectedColumns(first, last);
    // Still -1 when the table has no cells, even after selecting everything.
    if (top < 0)
        return;
    // The whole table goes with its header row.
    if (top == 1 && bottom == m_grid->RowCount() && first == 0 && last == m_grid->ColumnCount() - 1)
        top = 0;
    QApplication::clipboard()->setText(QString::fromStdString(m_grid->CopyText(top, first, bottom, last)));
}

void CAttrDialog::PrintTable(QPrinter &printer) const
{
    // The table is printed as HTML, so title, headers and cells are escaped; a cell holding "a<b"
    // would otherwise be read as the start of a tag.
    QString html = QStringLiteral("<h3>%1</h3><table border=\"1\" cellspacing=\"0\" cellpadding=\"2\"><tr>")
                       .arg(windowTitle().toHtmlEscaped());
    for (int c = 0; c < m_grid->ColumnCount(); c++)
        html += QStringLiteral("<th>%1</th>").arg(QString::fromStdString(m_grid->Header(c)).toHtmlEscaped());
    html += QStringLiteral("</tr>");
    for (int r = 1; r <= m_grid->RowCount(); r++) {
        html += QStringLiteral("<tr>");
        for (int c = 0; c < m_grid->ColumnCount(); c++)
            html += QStringLiteral("<td>%1</td>").arg(QString::fromStdString(m_grid->Cell(r, c)).toHtmlEscaped());
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
    QTextDocument doc;
    doc.setHtml(html);
    doc.print(&printer);
}

void CAttrDialog::Print()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    PrintTable(printer);
}

void CAttrDialog::Press(const QString &text)
{
    PressDialogButton(this, text);
}

// --- Find and Replace ---

CAttrFindDlg::CAttrFindDlg(CAttrDialog &owner, bool replace)
    : QDialog(&owner), m_owner(owner), m_replace(replace), m_find(new QLineEdit(this))
{
    setWindowTitle(replace ? QStringLiteral("Replace") : QStringLiteral("Find"));
    auto *layout = new QHBoxLayout(this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Find What"), m_find);
    // m_with is created only for Replace. The two buttons that read it are added under the same
    // condition.
    if (replace) {
        m_with = new QLineEdit(this);
        form->addRow(QStringLiteral("Replace With"), m_with);
    }
    layout->addLayout(form, 1);
    auto *buttons = new QVBoxLayout;
    const auto add = [this, buttons](const char *text, std::function<void()> run) {
        auto *b = new QPushButton(QString::fromLatin1(text), this);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, std::move(run));
        buttons->addWidget(b);
    };
    CAttribGridModel &grid = m_owner.Grid();
    // The search position belongs to the grid, which outlives this dialog, so each opening sets it
    // back to the start.
    grid.m_searchPos = GridCell{1, 1};
    add("Find Next", [this, &grid] {
        m_owner.ShowCell(grid.FindNext(m_find->text().toStdString(), !m_replace));
    });
    if (replace) {
        add("Replace", [this, &grid] {
            const GridCell next = grid.Replace(m_find->text().toStdString(), m_with->text().toStdString());
            // Replacing writes to the grid without passing through setData, so the view must be
            // told here. Replace returns the cell to show next rather than the one it changed,
            // hence the signal for the whole table.
            emit m_owner.Table().dataChanged(m_owner.Table().index(0, 0),
                                             m_owner.Table().index(grid.RowCount() - 1, grid.ColumnCount() - 1));
            m_owner.ShowCell(next);
        });
        add("Replace All", [this, &grid] {
            grid.ReplaceAll(m_find->text().toStdString(), m_with->text().toStdString());
            emit m_owner.Table().dataChanged(m_owner.Table().index(0, 0),
                                             m_owner.Table().index(grid.RowCount() - 1, grid.ColumnCount() - 1));
        });
    }
    add("Cancel", [this] { reject(); });
    buttons->addStretch(1);
    layout->addLayout(buttons);
}

void CAttrFindDlg::Press(const QString &text)
{
    PressDialogButton(this, text);
}
