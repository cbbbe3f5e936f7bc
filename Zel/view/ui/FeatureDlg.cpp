/*
 * Runs a modeless window in which colour features are collected from the image, edited, and handed
 * back to the document. The window works on its own model, filled from the document's thresholds
 * at construction; the document changes only when Vectorize or OK copies the list back. Edits flow
 * from grid to model through itemChanged, and from model to grid through ShowRows, with m_showing
 * keeping the second from triggering the first. Model row 0 holds the column titles, so grid row r
 * is model row r + 1 throughout.
 */
#include "view/ui/FeatureDlg.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/ZelDoc.h"
#include "app/ui/Monitors.h"
#include "view/FeatureDialogs.h"
#include "view/window/View.h"

namespace {

const CColorFeatureArray &NoFeatures()
{
    // Static, because callers keep a reference to the list after this function has returned.
    static const CColorFeatureArray none;
    return none;
}

// A missing view or a view without a document both end in the shared empty list, so the
// constructor needs no null checks of its own.
const CColorFeatureArray &DocumentFeatures(CZelView *view)
{
    const CZelDoc *doc = view ? view->GetDocument() : nullptr;
    return doc ? doc->Raster().Thresholds().colourFeatures : NoFeatures();
}

} // namespace

CFeatureDlg::CFeatureDlg(CZelView *view, QWidget *parent)
    : QDialog(parent), m_view(view), m_model(DocumentFeatures(view)), m_grid(new QTableWidget(this))
{
    setWindowTitle(QStringLiteral("Extract Image Color Features"));
    // The view must stay usable while the window is open, since Add takes the rectangle the user
    // has drawn there.
    setModal(false);
    auto *layout = new QVBoxLayout(this);

    m_grid->setObjectName(QStringLiteral("featureGrid"));
    m_grid->setColumnCount(CFeatureDlgModel::kColumns);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_grid->setMinimumSize(420, 160);
    layout->addWidget(m_grid, 1);
    // Fires for programmatic changes as well as typing, hence the guard. The + 1 skips the model's
    // title row: an edit in grid row 0 goes to model row 1.
    connect(m_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!m_showing)
            m_model.SetCellText(item->row() + 1, item->column(), item->text().toStdString());
    });

    auto *hint = new QLabel(QStringLiteral("Use the left mouse to draw a selection rectangle within a feature area "
                                           "in the image, then press Add to add to the feature list"),
                            this);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    auto *edits = new QHBoxLayout;
    auto *closing = new QHBoxLayout;
    const auto add = [this](QHBoxLayout *row, const char *text, auto slot) {
        auto *button = new QPushButton(QString::fromLatin1(text), this);
        // Push buttons in a QDialog are auto-default, so Enter could press whichever one has the
        // focus. Turning that off leaves Enter to OK, the one made default below.
        button->setAutoDefault(false);
        row->addWidget(button);
        connect(button, &QPushButton::clicked, this, slot);
        return button;
    };
    add(edits, "Add", [this] { OnAdd(); });
    add(edits, "Delete", [this] { OnDelete(); });
    add(edits, "Open", [this] { OnOpen(); });
    add(edits, "Save", [this] { OnSave(); });
    edits->addStretch(1);
    add(edits, "Vectorize", [this] { OnVectorize(); });
    closing->addStretch(1);
    add(closing, "OK", [this] { accept(); })->setDefault(true);
    add(closing, "Cancel", [this] { reject(); });
    layout->addLayout(edits);
    layout->addLayout(closing);

    ShowRows();
    PlaceDialog(this);
}

// Matches the caption exactly and returns null when no button has it, so a changed caption breaks
// callers that look it up.
QPushButton *CFeatureDlg::Button(const QString &text) const
{
    for (QPushButton *b : findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Rewrites the whole grid, so it has to follow every change of the model's row list. The flag
// stays set for the whole refill; without it each setText would be written back into the model as
// if it had been typed.
void CFeatureDlg::ShowRows()
{
    m_showing = true;
    QStringList titles;
    for (int c = 0; c < CFeatureDlgModel::kColumns; c++)
        titles << QString::fromStdString(m_model.GetCellText(0, c));
    m_grid->setHorizontalHeaderLabels(titles);
    // The title row is not counted: a model of 4 rows gives 3 grid rows. Shrinking deletes the
    // surplus items, while the remaining ones are reused below.
    m_grid->setRowCount(m_model.RowCount() - 1);
    for (int r = 1; r < m_model.RowCount(); r++) {
        const CFeatureDlgModel::Row &row = m_model.GetRow(r);
        for (int c = 0; c < CFeatureDlgModel::kColumns; c++) {
            QTableWidgetItem *item = m_grid->item(r - 1, c);
            if (!item) {
                item = new QTableWidgetItem;
                m_grid->setItem(r - 1, c, item);
            }
            item->setText(QString::fromStdString(row.cells[c]));
            if (c != 0)
                continue;
            // The number column is fixed: it names the row and shows its colour.
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            if (row.painted) {
                const QColor colour(GetRValue(row.colour), GetGValue(row.colour), GetBValue(row.colour));
                item->setBackground(colour);
                item->setForeground(colour.lightness() < 128 ? Qt::white : Qt::black);
            } else {
                // The item may have shown a painted feature before, so both colours are reset to
                // the grid's defaults.
                item->setData(Qt::BackgroundRole, QVariant());
                item->setData(Qt::ForegroundRole, QVariant());
            }
        }
    }
    m_showing = false;
}

// The view is held by a QPointer, which turns null if the view is destroyed first; the handlers
// therefore look the document up afresh on each press.
void CFeatureDlg::OnAdd()
{
    CZelDoc *doc = m_view ? m_view->GetDocument() : nullptr;
    if (!doc)
        return;
    if (m_model.Add(&doc->Raster().Image(), m_view->GetSelectionRect()))
        ShowRows();
}

// Merges the selected ranges into one span from the topmost to the bottommost row. With grid rows
// 0 and 2 selected, first is 0 and last is 2, and the model is given rows 1 to 3.
void CFeatureDlg::OnDelete()
{
    const QList<QTableWidgetSelectionRange> ranges = m_grid->selectedRanges();
    if (ranges.isEmpty())
        return;
    int first = ranges.front().topRow(), last = ranges.front().bottomRow();
    for (const QTableWidgetSelectionRange &r : ranges) {
        first = std::min(first, r.topRow());
        last = std::max(last, r.bottomRow());
    }
    // Cleared before the rows move up, or the selection would stay on positions that now show
    // other features.
    m_grid->clearSelection();
    m_model.DeleteRows(first + 1, last + 1);
    ShowRows();
}

void CFeatureDlg::OnOpen()
{
    m_model.ChooseAndOpen();
    ShowRows();
}

void CFeatureDlg::OnSave()
{
    m_model.ChooseAndSave();
}

// The list is written to the document before Auto Vectorize starts, and the window stays open so
// the features can be adjusted and tried again.
void CFeatureDlg::OnVectorize()
{
    CZelDoc *doc = m_view ? m_view->GetDocument() : nullptr;
    if (!doc)
        return;
    // Thresholds() gives read access, so the change is made on a copy and stored through
    // EditThresholds().
    CColorFeatureArray features = doc->Raster().Thresholds().colourFeatures;
    m_model.CommitTo(features);
    doc->Raster().EditThresholds()->colourFeatures = features;
    m_view->OnAutoVectorize();
}

// Overrides QDialog::accept so that the list is stored before the window closes. Without a
// document it returns early and the window stays open.
void CFeatureDlg::accept()
{
    CZelDoc *doc = m_view ? m_view->GetDocument() : nullptr;
    if (!doc)
        return;
    CColorFeatureArray features = doc->Raster().Thresholds().colourFeatures;
    m_model.PressOk(features);
    doc->Raster().EditThresholds()->colourFeatures = features;
    QDialog::accept();
}

void InstallFeatureDialog()
{
    // The view is both the source of the data and the Qt parent, so a window still open is deleted
    // together with its view.
    FeatureDialogFactory() = [](CZelView &view) -> QWidget * { return new CFeatureDlg(&view, &view); };
}
