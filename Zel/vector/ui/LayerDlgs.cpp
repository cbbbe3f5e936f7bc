/*
 * Shows the layer dialogs and turns clicks into calls on their models, which hold the rules. The
 * management window works on the model's working list: a button passes the selected rows to a
 * model operation, Refresh rebuilds the list widget, and the delegate paints each row straight
 * from the layer with the same index. That working list is committed only when the window is
 * accepted. The copy and move window collects its choices at OK and closes only if the model's run
 * succeeds, while the colour window has no model and just reports which radio button is set.
 */
#include "vector/ui/LayerDlgs.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "vector/LineParamDlgModels.h"
#include "vector/ui/LineParamDlgs.h"
#include "vector/ui/VectorDlgs.h"

namespace {


// The platform's six hatch styles in their order; 6 and more fill solid.
Qt::BrushStyle HatchBrushStyle(int hatch)
{
    static const Qt::BrushStyle kStyles[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                             Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    // Negative numbers fill solid as well, so the table is indexed with 0 to 5 only.
    return hatch >= 0 && hatch < 6 ? kStyles[hatch] : Qt::SolidPattern;
}

// Style 0 has no case of its own: it and unknown numbers give a solid line, while 5 draws no line
// at all.
Qt::PenStyle PenStyleOf(int style)
{
    switch (style) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    case 5: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

} // namespace

// --- Rows ---

void CLayerRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int row = index.row();
    // The list widget and the layer list are separate, so a repaint between a change of the layers
    // and the refill may ask for a row that no longer exists.
    if (row < 0 || row >= m_layers.GetCount())
        return;
    const CLayer &layer = m_layers.GetAt(row);
    // The view uses one painter for many rows, so pen and brush are put back at the end.
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    QRect r = option.rect;
    painter->fillRect(r, selected ? option.palette.highlight() : QBrush(Qt::white));
    painter->setPen(selected ? option.palette.highlightedText().color() : QColor(Qt::black));
    // The columns are laid out in average character widths, at least 1 pixel each. With w = 7 and
    // the row starting at 0, the name begins at 2, the swatch at 145, the flags at 222 and the
    // line runs from 299 to 341.
    const int w = std::max(1, option.fontMetrics.averageCharWidth());
    const int textTop = r.top() + 3;
    const int ascent = option.fontMetrics.ascent();
    painter->drawText(QPoint(r.left() + 2, textTop + ascent), QString::fromStdString(layer.m_name));
    r.setLeft(r.left() + 20 * w + 5);
    const QRect swatch(r.left(), r.top() + 2, 25, r.height() - 4);
    painter->setPen(QPen(Qt::black, 1));
    // The white ground is needed because hatch patterns leave their gaps unpainted; on a selected
    // row the highlight would show through.
    painter->setBrush(Qt::white);
    painter->drawRect(swatch);
    // The outline of a 25 wide swatch at x = 145 lies on 145 and 170. Moving only the left and top
    // edges in by one fills 146 to 169, so the border stays visible.
    painter->fillRect(swatch.adjusted(1, 1, 0, 0), QBrush(ColorOf(layer.m_color), HatchBrushStyle(layer.m_hatch)));
    painter->setPen(selected ? option.palette.highlightedText().color() : QColor(Qt::black));
    painter->drawText(QPoint(r.left() + 11 * w, textTop + ascent), QString::fromStdString(LayerFlagText(layer)));
    // From here on r starts at the flag text, and the line's ends are measured from there.
    r.setLeft(r.left() + 11 * w);
    const int y = r.top() + r.height() / 2;
    // The pen is kept between 1 pixel and the row height less 2, so a thick line cannot spill into
    // the neighbouring rows: in a 17 pixel row a width of 40 is drawn as 15, and a width of 0 as
    // 1.
    QPen pen(ColorOf(layer.m_color), std::max(1, std::min(layer.m_width, r.height() - 2)), PenStyleOf(layer.m_style));
    painter->setPen(pen);
    painter->drawLine(r.left() + 11 * w, y, r.left() + 17 * w, y);
    painter->restore();
}

QSize CLayerRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // A row is at least 17 pixels high and grows with the font: a font height of 12 gives 17, one
    // of 16 gives 20.
    return QSize(40 * std::max(1, option.fontMetrics.averageCharWidth()), std::max(17, option.fontMetrics.height() + 4));
}

// --- Line type and hatch choosers ---

// "Define Line Types" and "Fill Hatch" are line dialogs: their models check
// the ranges, the generic line dialog shows them.
bool CQtLayerStylePrompts::ChooseLineType(int &style, float &width, const std::string &unitName)
{
    CLineType model;
    // The dialog edits a copy, and the caller's values change only after OK. It starts from styles
    // 0 to 4; anything else, including the invisible style 5, starts as 0.
    model.m_style = style >= 0 && style < 5 ? style : 0;
    model.m_thickness = width;
    model.m_unit = unitName;
    CLineParamDlg dlg(model, m_parent);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    style = model.m_style;
    width = model.m_thickness;
    return true;
}

bool CQtLayerStylePrompts::ChooseFillHatch(int &hatch)
{
    CFillHatch model;
    // The start value is forced into 0 to 6, where 6 stands for the solid fill: 9 starts as 6 and
    // -1 as 0.
    model.m_hatch = std::clamp(hatch, 0, 6);
    CLineParamDlg dlg(model, m_parent);
    // A negative hatch after OK counts as no choice, and the caller's value is left alone.
    if (dlg.exec() != QDialog::Accepted || model.m_hatch < 0)
        return false;
    hatch = model.m_hatch;
    return true;
}

// --- Layer Management ---

CLayerManDlg::CLayerManDlg(CLayerManModel &model, CLayerStylePrompts &prompts, BOOL paperSpace, float resolution,
                           const std::string &unitName, QWidget *parent)
    : QDialog(parent), m_model(model), m_prompts(prompts), m_paper(paperSpace), m_resolution(resolution),
      m_unit(unitName), m_list(new QListWidget(this)), m_name(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Layer Management"));
    setObjectName(QStringLiteral("layerManDlg"));
    auto *grid = new QGridLayout(this);
    auto *headers = new QHBoxLayout;
    for (const char *h : {"Name", "Hatch", "Flag", "Line"})
        headers->addWidget(new QLabel(QString::fromLatin1(h), this));
    grid->addLayout(headers, 0, 0);
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    // The delegate keeps a reference to the working list, so the model must outlive this window
    // and row i of the widget must stand for layer i.
    m_list->setItemDelegate(new CLayerRowDelegate(m_model.Work(), m_list));
    m_list->setMinimumWidth(320);
    grid->addWidget(m_list, 1, 0, 10, 1);
    m_name->setMaxLength(static_cast<int>(CLayerManModel::kMaxNameLength));
    grid->addWidget(m_name, 11, 0);

    struct Button {
        const char *text;
        std::function<void()> run;
    };
    const std::vector<Button> buttons = {
        {"&On/Off", [this] { Run(&CLayerManModel::OnOff); }},
        {"&All On/Off", [this] { m_model.AllOnOff(); Refresh(); }},
        {"&Current", [this] { Run(&CLayerManModel::MakeCurrent); }},
        {"&Lock/Unlock", [this] { Run(&CLayerManModel::LockUnlock); }},
        {"Co&lor", [this] { Run(&CLayerManModel::ChooseColor); }},
        {"Line&Type",
         [this] {
             // This operation and the hatch one need the prompts as well as the rows, so they do
             // not fit the signature Run accepts and refresh by themselves.
             m_model.ChooseLineType(SelectedRows(), m_prompts, m_paper, m_resolution, m_unit);
             Refresh();
         }},
        {"&FillHatch",
         [this] {
             m_model.ChooseFillHatch(SelectedRows(), m_prompts);
             Refresh();
         }},
        {"&Add Layer",
         [this] {
             m_model.SetName(m_name->text().toStdString());
             // The name is cleared only when the layer was added, so a refused one stays in the
             // field to be corrected.
             if (m_model.AddLayer())
                 m_name->clear();
             Refresh();
         }},
        {"&Rename",
         [this] {
             // The operation receives only the rows, so the new name has to be in the model before
             // Run.
             m_model.SetName(m_name->text().toStdString());
             Run(&CLayerManModel::Rename);
         }},
        {"&Delete", [this] { Run(&CLayerManModel::Delete); }},
    };
    int row = 1;
    for (const Button &b : buttons) {
        auto *button = new QPushButton(QString::fromLatin1(b.text), this);
        button->setAutoDefault(false);
        // The connection stores its own copy of the function, which matters because the button
        // table is gone once the constructor returns.
        connect(button, &QPushButton::clicked, this, b.run);
        grid->addWidget(button, row++, 1);
    }
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // The ten buttons take rows 1 to 10 beside the list, so row is 11 here and OK stands next to
    // the name field.
    grid->addWidget(ok, row, 1);
    Refresh();
    m_name->setFocus();
    PlaceVectorDialog(this);
}

// Returns zero-based rows in ascending order, whatever the order of the clicks, because the
// selection model promises no order.
std::vector<int> CLayerManDlg::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex &i : m_list->selectionModel()->selectedRows())
        rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Runs a model operation on the selected rows. Its result is not used: the list is rebuilt either
// way, so it shows the model's state after a refusal too.
void CLayerManDlg::Run(BOOL (CLayerManModel::*op)(const std::vector<int> &))
{
    const std::vector<int> rows = SelectedRows();
    (m_model.*op)(rows);
    Refresh();
}

void CLayerManDlg::Refresh()
{
    // The rows keep their selection while the table keeps its size (a
    // flag or colour change); after a deletion or an addition none is kept.
    const std::vector<int> selected = SelectedRows();
    // Compared before the clear, which empties the widget and its selection. With equal sizes each
    // saved row still has an item, so item(r) is not null below.
    const bool sameSize = m_list->count() == m_model.RowCount();
    m_list->clear();
    for (int i = 0; i < m_model.RowCount(); i++)
        m_list->addItem(QString::fromStdString(m_model.Work().GetAt(i).m_name));
    if (sameSize)
        for (int r : selected)
            m_list->item(r)->setSelected(true);
}

void CLayerManDlg::Press(const QString &text)
{
    PressDialogButton(this, text);
}

// OK arrives here through accept(). A failed commit returns before the base call, which keeps the
// window open; other results skip the commit and close.
void CLayerManDlg::done(int result)
{
    if (result == QDialog::Accepted && !m_model.Commit())
        return;
    QDialog::done(result);
}

// --- Layer Manipulate ---

CLayerOpDlg::CLayerOpDlg(CLayerOpModel &model, QWidget *parent)
    : QDialog(parent), m_model(model), m_from(new QListWidget(this)), m_to(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("Layer Manipulate"));
    setObjectName(QStringLiteral("layerOpDlg"));
    auto *layout = new QVBoxLayout(this);
    auto *lists = new QHBoxLayout;
    auto *fromBox = new QVBoxLayout;
    fromBox->addWidget(new QLabel(QStringLiteral("From:"), this));
    fromBox->addWidget(m_from);
    auto *toBox = new QVBoxLayout;
    toBox->addWidget(new QLabel(QStringLiteral("To:"), this));
    toBox->addWidget(m_to);
    lists->addLayout(fromBox);
    lists->addLayout(toBox);
    layout->addLayout(lists);
    m_from->setSelectionMode(QAbstractItemView::MultiSelection);
    m_to->setSelectionMode(QAbstractItemView::SingleSelection);
    // Both lists are filled in the same order, so a row number means the same layer on either
    // side.
    for (const std::string &name : m_model.Names()) {
        m_from->addItem(QString::fromStdString(name));
        m_to->addItem(QString::fromStdString(name));
    }
    auto *options = new QHBoxLayout;
    auto *items = new QGroupBox(QStringLiteral("Data Items"), this);
    auto *itemsLayout = new QVBoxLayout(items);
    const char *names[] = {"Line", "Point", "Text"};
    for (int i = 0; i < 3; i++) {
        m_checks[i] = new QCheckBox(QString::fromLatin1(names[i]), items);
        m_checks[i]->setChecked(true);
        itemsLayout->addWidget(m_checks[i]);
    }
    auto *op = new QGroupBox(QStringLiteral("Operation"), this);
    auto *opLayout = new QVBoxLayout(op);
    auto *copy = new QRadioButton(QStringLiteral("&Copy"), op);
    m_move = new QRadioButton(QStringLiteral("&Move"), op);
    // The two radio buttons exclude each other because they share the group box as parent. An
    // operation other than 0 or 1 would check neither, and accept() would then read it as copy.
    copy->setChecked(m_model.m_operation == 0);
    m_move->setChecked(m_model.m_operation == 1);
    opLayout->addWidget(copy);
    opLayout->addWidget(m_move);
    options->addWidget(items);
    options->addWidget(op);
    layout->addLayout(options);
    auto *hint = new QLabel(QStringLiteral("Select layers in the FROM list as the source and layers in the TO list as "
                                           "the destination to move/copy."),
                            this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    AddOkCancel(this, layout);
    PlaceVectorDialog(this);
}

// Stores the options in the model before Run, which is given only the rows. The source rows are
// sorted ascending, and a missing target is passed as -1 for the model to judge. If Run returns
// false the window stays open with the selections intact.
void CLayerOpDlg::accept()
{
    m_model.m_lines = m_checks[0]->isChecked();
    m_model.m_points = m_checks[1]->isChecked();
    m_model.m_text = m_checks[2]->isChecked();
    m_model.m_operation = m_move->isChecked() ? 1 : 0;
    std::vector<int> sources;
    for (const QModelIndex &i : m_from->selectionModel()->selectedRows())
        sources.push_back(i.row());
    std::sort(sources.begin(), sources.end());
    const QModelIndexList targets = m_to->selectionModel()->selectedRows();
    if (!m_model.Run(sources, targets.isEmpty() ? -1 : targets.first().row()))
        return;
    QDialog::accept();
}

// --- Set Vector Display Colors By Layer ---

CLayerColorDlg::CLayerColorDlg(int choice, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Set Vector Display Colors By Layer"));
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("Select Layers"), this);
    auto *groupLayout = new QVBoxLayout(group);
    // All three labels end with a blank, as the program always showed them.
    const char *labels[] = {"Current Layer Only ", "All Layers Except the Current Layer ", "All Layers "};
    for (int i = 0; i < 3; i++) {
        m_radios[i] = new QRadioButton(QString::fromLatin1(labels[i]), group);
        groupLayout->addWidget(m_radios[i]);
    }
    SetChoice(choice);
    layout->addWidget(group);
    AddOkCancel(this, layout);
    PlaceVectorDialog(this);
}

// The result is the position of the checked button in the label order, 0 to 2, and 0 if none were
// checked.
int CLayerColorDlg::Choice() const
{
    for (int i = 0; i < 3; i++)
        if (m_radios[i]->isChecked())
            return i;
    return 0;
}

void CLayerColorDlg::SetChoice(int choice)
{
    // Out-of-range choices go to the nearest button, so -1 checks the first and 7 the last.
    // Checking one clears the others, which share its parent.
    m_radios[std::clamp(choice, 0, 2)]->setChecked(true);
}
