/*
 * Edits colours assigned to ranges of IDs, in one window as a table of the ranges and in the other
 * one range at a time. In the table window a button that changes the ranges works on the dialog
 * model first and then resets the Qt table over it. In the single-range window Exchange carries
 * values both ways: controls into the model before an action, model into controls after it. Both
 * windows hold their models by reference, so the models must outlive them.
 */
#include "vector/ui/IDColorDlgs.h"

#include <climits>

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/UiServices.h"
#include "vector/ui/VectorDlgs.h"

namespace {

// A push button in a dialog is auto-default unless told otherwise, so Enter in a field could press
// it; that is turned off here. The owner is also the context of the connection, so the handler,
// which captures the dialog, is dropped when the owner is destroyed.
QPushButton *AddButton(QWidget *owner, QLayout *layout, const char *text, std::function<void()> run)
{
    auto *b = new QPushButton(QString::fromLatin1(text), owner);
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, owner, std::move(run));
    layout->addWidget(b);
    return b;
}


} // namespace

// --- The range table ---

int CIDColorTableModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : m_model.RangeCount();
}

int CIDColorTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant CIDColorTableModel::data(const QModelIndex &index, int role) const
{
    // The ranges can shrink before the view is reset, so the row is checked against the current
    // count and not only for validity.
    if (!index.isValid() || index.row() >= m_model.RangeCount())
        return QVariant();
    if ((role == Qt::DisplayRole || role == Qt::EditRole) && index.column() < 2)
        return QString::fromStdString(m_model.CellText(index.row(), index.column()));
    if (role == Qt::BackgroundRole && index.column() == 2)
        return ColorOf(m_model.RangeColor(index.row()));
    return QVariant();
}

// Hands the typed text to the model, which may refuse it. On a refusal no change is announced and
// false tells the view that the edit was not taken.
bool CIDColorTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    if (!m_model.EndEdit(index.row(), index.column(), value.toString().toStdString()))
        return false;
    emit dataChanged(index, index);
    return true;
}

QVariant CIDColorTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    static const char *const kHeaders[] = {"ID (from)", "ID (to)", "Color"};
    return section >= 0 && section < 3 ? QString::fromLatin1(kHeaders[section]) : QVariant();
}

Qt::ItemFlags CIDColorTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The colour column stays out of in-place editing; the dialog handles a click on it with
    // PickColor instead.
    if (index.column() < 2)
        f |= Qt::ItemIsEditable;
    return f;
}

// The dialog changes the ranges directly in the model, without row signals from this table, so a
// full reset is what makes the view ask for the row count and cells again. Indexes held from
// before the reset are no longer valid.
void CIDColorTableModel::Reload()
{
    beginResetModel();
    endResetModel();
}

// --- Set ID Display Colors ---

CClrIDDlg::CClrIDDlg(CClrIDDlgModel &model, QWidget *parent)
    : QDialog(parent), m_model(model), m_table(model, this), m_grid(new QTableView(this))
{
    setWindowTitle(QStringLiteral("Set ID Display Colors"));
    setObjectName(QStringLiteral("clrIDDlg"));
    auto *layout = new QHBoxLayout(this);
    m_grid->setModel(&m_table);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setMinimumWidth(280);
    layout->addWidget(m_grid, 1);
    connect(m_grid, &QTableView::clicked, this, [this](const QModelIndex &index) {
        // PickColor takes the zero-based table row, unlike Add and Delete, which get the one-based
        // rows from SelectedRows.
        if (index.column() == 2 && m_model.PickColor(index.row())) {
            m_grid->clearSelection();
            Refill();
        }
    });
    auto *buttons = new QVBoxLayout;
    AddButton(this, buttons, "Add", [this] {
        int top, bottom;
        SelectedRows(top, bottom);
        // Without a selection top is -1 and is passed on as it is, so the model decides where the
        // new range goes.
        m_model.Add(top);
        Refill();
    });
    AddButton(this, buttons, "Delete", [this] {
        int top, bottom;
        SelectedRows(top, bottom);
        if (m_model.Delete(top, bottom))
            Refill();
    });
    AddButton(this, buttons, "Apply", [this] { m_model.Apply(); });
    AddButton(this, buttons, "Open", [this] {
        const std::string path = Ui().ChooseOpenFile("Open", kClrFileFilter, "*.clr");
        if (path.empty())
            return;
        m_model.Open(path);
        Refill();
    });
    AddButton(this, buttons, "Save", [this] {
        const std::string path = Ui().ChooseSaveFile("Save As", kClrFileFilter, "*.clr");
        if (!path.empty())
            m_model.Save(path);
    });
    buttons->addStretch(1);
    AddOkCancel(this, buttons, true);
    layout->addLayout(buttons);
}

// Widens a span over the selected cells, counting rows from 1 like the vertical header. Cells in
// table rows 2 and 4 give top 3 and bottom 5, so an unselected row between them lies inside the
// span too.
void CClrIDDlg::SelectedRows(int &top, int &bottom) const
{
    top = bottom = -1;
    for (const QModelIndex &i : m_grid->selectionModel()->selectedIndexes()) {
        const int row = i.row() + 1;
        if (top < 0 || row < top)
            top = row;
        bottom = std::max(bottom, row);
    }
}

void CClrIDDlg::Refill()
{
    m_grid->clearSelection();
    m_table.Reload();
}

void CClrIDDlg::Press(const QString &text)
{
    PressDialogButton(this, text);
}

// --- Set ID Display Color ---

CColorIDDlg::CColorIDDlg(CColorIDDlgModel &model, QWidget *parent)
    : QDialog(parent), m_model(model), m_from(new QLineEdit(this)), m_to(new QLineEdit(this)),
      m_index(new QLabel(this)), m_total(new QLabel(this)), m_swatch(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Set ID Display Color"));
    setObjectName(QStringLiteral("colorIDDlg"));
    auto *layout = new QVBoxLayout(this);
    auto *range = new QGroupBox(QStringLiteral("ID Range"), this);
    auto *grid = new QGridLayout(range);
    grid->addWidget(m_index, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("From"), range), 1, 0);
    grid->addWidget(m_from, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("To"), range), 2, 0);
    grid->addWidget(m_to, 2, 1);
    layout->addWidget(range);
    auto *color = new QGroupBox(QStringLiteral("Color"), this);
    auto *colorLayout = new QHBoxLayout(color);
    m_swatch->setMinimumSize(60, 24);
    m_swatch->setAutoFillBackground(true);
    colorLayout->addWidget(m_swatch, 1);
    AddButton(this, colorLayout, "Define", [this] {
        // Refused text stays in its field for correction, because the controls are refilled only
        // after Define succeeds.
        if (Exchange(true) && m_model.Define())
            Exchange(false);
    });
    layout->addWidget(color);
    auto *total = new QHBoxLayout;
    total->addWidget(new QLabel(QStringLiteral("Total number of colors:"), this));
    total->addWidget(m_total, 1);
    layout->addLayout(total);
    auto *nav = new QHBoxLayout;
    AddButton(this, nav, "<<", [this] {
        if (Exchange(true))
            m_model.Previous();
        // Runs even when the text was refused, so the model's own values then replace what was
        // typed. The next two buttons do the same.
        Exchange(false);
    });
    AddButton(this, nav, ">>", [this] {
        if (Exchange(true))
            m_model.Next();
        Exchange(false);
    });
    AddButton(this, nav, "Add", [this] {
        if (Exchange(true))
            m_model.Add();
        Exchange(false);
    });
    AddButton(this, nav, "Open", [this] {
        const std::string path = Ui().ChooseOpenFile("Open", kClrFileFilter, "*.clr");
        if (path.empty())
            return;
        m_model.Open(path);
        Exchange(false);
    });
    AddButton(this, nav, "Save As", [this] {
        // The edits are taken first, so a bad range ends the action before a file chooser opens.
        if (!Exchange(true))
            return;
        const std::string path = Ui().ChooseSaveFile("Save As", kClrFileFilter, m_model.SaveName());
        if (!path.empty())
            m_model.SaveAs(path);
    });
    layout->addLayout(nav);
    AddOkCancel(this, layout);
    Exchange(false);
    PlaceVectorDialog(this);
}

// Both fields are checked before either is stored, so a refusal leaves the model's range as it
// was.
bool CColorIDDlg::Exchange(bool fromControls)
{
    if (!fromControls) {
        m_from->setText(QString::number(m_model.m_from));
        m_to->setText(QString::number(m_model.m_to));
        // The position is shown from 1: index 0 reads as 1.
        m_index->setText(QString::number(m_model.Index() + 1));
        m_total->setText(QString::number(m_model.Count()));
        QPalette pal = m_swatch->palette();
        pal.setColor(QPalette::Window, ColorOf(m_model.m_color));
        m_swatch->setPalette(pal);
        return true;
    }
    bool okFrom = false, okTo = false;
    // Parsed as 64 bits so that a number just beyond int is still read and then refused by the
    // range test: 2147483648 parses, fails inRange and never reaches the narrowing cast. An empty
    // field already fails the parse.
    const qlonglong from = m_from->text().trimmed().toLongLong(&okFrom);
    const qlonglong to = m_to->text().trimmed().toLongLong(&okTo);
    const auto inRange = [](qlonglong v) { return v >= -2147483647LL && v <= 2147483647LL; };
    if (!okFrom || !okTo || !inRange(from) || !inRange(to)) {
        // Afterwards the focus goes to the field at fault: "To" when "From" is good, otherwise
        // "From", also when both are bad.
        Ui().Message("Please enter an integer between -2147483647 and 2147483647.", MsgIcon::Warning);
        (okFrom && inRange(from) ? m_to : m_from)->setFocus();
        return false;
    }
    m_model.m_from = static_cast<int>(from);
    m_model.m_to = static_cast<int>(to);
    return true;
}

void CColorIDDlg::Press(const QString &text)
{
    PressDialogButton(this, text);
}

// The model is committed only after the edits pass; refused text keeps the window open with
// nothing committed.
void CColorIDDlg::accept()
{
    if (!Exchange(true))
        return;
    m_model.Commit();
    QDialog::accept();
}
