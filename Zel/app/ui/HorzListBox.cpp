/*
 * Keeps a pixel width for each list item and the largest of them, and draws items with their tabs
 * expanded. Adding or deleting an item, or changing the tab stops, updates the widths, and
 * SetHorizontalExtent then hands them to the items as size hints, from which Qt works out the
 * scroll range. With tab stops in use, TabbedPositions serves both measuring and painting.
 * m_widths must stay in step with the items, index for index.
 */
#include "app/ui/HorzListBox.h"

#include <algorithm>

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Paints an item's text piece by piece at the list box's tab stops.
class TabbedItemDelegate : public QStyledItemDelegate {
public:
    explicit TabbedItemDelegate(CHorzListBox *box) : QStyledItemDelegate(box), m_box(box) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // The style draws background and selection with the text taken out; otherwise the raw text
        // would appear under the pieces.
        opt.text.clear();
        QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        const QStringList pieces = text.split(QLatin1Char('\t'));
        const std::vector<int> at = m_box->TabbedPositions(text);
        painter->save();
        painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                             : QPalette::Text));
        for (int i = 0; i < pieces.size() && i < static_cast<int>(at.size()); i++)
            painter->drawText(opt.rect.adjusted(3 + at[static_cast<size_t>(i)], 0, 0, 0),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, pieces[i]);
        painter->restore();
    }

private:
    CHorzListBox *m_box;
};

} // namespace

CHorzListBox::CHorzListBox(QWidget *parent, bool useTabStops) : QListWidget(parent), m_useTabStops(useTabStops)
{
    setItemDelegate(new TabbedItemDelegate(this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setUniformItemSizes(false);
}

CHorzListBox::~CHorzListBox() = default;

// The mean over the 52 letters, rounded: a total of 390 pixels gives 390 / 26 = 15, then (15 + 1)
// / 2 = 8 for a true average of 7.5.
int CHorzListBox::AverageCharWidth() const
{
    const QFontMetrics fm(font());
    const int w = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return (w / 26 + 1) / 2;
}

std::vector<int> CHorzListBox::TabbedPositions(const QString &text) const
{
    const QFontMetrics fm(font());
    std::vector<int> at;
    int x = 0;
    const QStringList pieces = text.split(QLatin1Char('\t'));
    for (int i = 0; i < pieces.size(); i++) {
        at.push_back(x);
        x += fm.horizontalAdvance(pieces[i]);
        if (i + 1 == pieces.size())
            break;
        // The next stop beyond x: the stored ones, then on at the last interval.
        int next = 0;
        bool found = false;
        if (m_tabStops.size() == 1 && m_tabStops[0] > 0) {
            // A single stop repeats: with a stop at 4 and x = 10 the next is (10 / 4 + 1) * 4 =
            // 12. Text that ends exactly on a stop moves on to the following one, so x = 12 gives
            // 16.
            next = (x / m_tabStops[0] + 1) * m_tabStops[0];
            found = true;
        } else {
            for (int stop : m_tabStops)
                if (stop > x) {
                    next = stop;
                    found = true;
                    break;
                }
        }
        if (!found) {
            // Past the last stop the distance between the last two goes on: stops 20 and 50 with x
            // = 60 give 50 + (10 / 30 + 1) * 30 = 80. The minimum of 1 keeps the division valid
            // when those two are equal. Without stops the interval is eight average characters.
            int interval = 8 * AverageCharWidth();
            if (m_tabStops.size() >= 2)
                interval = std::max(1, m_tabStops.back() - m_tabStops[m_tabStops.size() - 2]);
            const int last = m_tabStops.empty() ? 0 : m_tabStops.back();
            next = last + ((std::max(0, x - last)) / interval + 1) * interval;
        }
        x = next;
    }
    at.push_back(x); // the end of the text
    return at;
}

int CHorzListBox::MeasureItem(const std::string &text)
{
    // 0 means that no stops were set yet. SetTabStops makes the count nonzero before it
    // remeasures, which ends the recursion through Remeasure back to here.
    if (m_tabCount == 0) {
        const int two = 2;
        SetTabStops(1, &two);
    }
    const QString s = QString::fromStdString(text);
    int width;
    if (m_useTabStops) {
        width = TabbedPositions(s).back();
    } else {
        width = QFontMetrics(font()).horizontalAdvance(s);
    }
    return width + 6;
}

void CHorzListBox::SetHorizontalExtent(int extent)
{
    m_extent = extent;
    // The items report the measured widths, so the view's scroll range
    // follows the widest of them.
    const int height = fontMetrics().height() + 2;
    for (int i = 0; i < count() && i < static_cast<int>(m_widths.size()); i++)
        item(i)->setSizeHint(QSize(m_widths[static_cast<size_t>(i)], height));
    doItemsLayout();
}

int CHorzListBox::InsertString(int index, const std::string &text)
{
    if (index < -1 || index > count())
        return -1;
    const int at = index == -1 ? count() : index;
    // Measuring first: the first measurement may set the tab stops, which
    // measures the items already there.
    const int width = MeasureItem(text);
    insertItem(at, QString::fromStdString(text));
    m_widths.insert(m_widths.begin() + at, width);
    if (width > m_widest)
        m_widest = width;
    SetHorizontalExtent(m_widest);
    return at;
}

int CHorzListBox::AddString(const std::string &text)
{
    return InsertString(-1, text);
}

int CHorzListBox::DeleteString(int index)
{
    if (index < 0 || index >= count())
        return -1;
    delete takeItem(index);
    int width = 0;
    if (index < static_cast<int>(m_widths.size())) {
        width = m_widths[static_cast<size_t>(index)];
        m_widths.erase(m_widths.begin() + index);
    }
    // Only the loss of a widest item can shrink the extent, so other deletions skip the search.
    if (width >= m_widest)
        m_widest = m_widths.empty() ? 0 : *std::max_element(m_widths.begin(), m_widths.end());
    SetHorizontalExtent(m_widest);
    return count();
}

BOOL CHorzListBox::SetTabStops(int count, const int *stops)
{
    if (!m_useTabStops || count < 0 || (count > 0 && !stops))
        return FALSE;
    m_tabCount = count;
    const int a = AverageCharWidth();
    m_tabStops.clear();
    // Horizontal dialog units are quarters of the average character width, here rounded: at 7
    // pixels a stop of 2 becomes (14 + 2) / 4 = 4.
    for (int i = 0; i < count; i++)
        m_tabStops.push_back((a * stops[i] + 2) / 4);
    // Left at 0, the count would make MeasureItem take the empty list for stops never set and put
    // its own in place.
    if (count == 0)
        m_tabCount = -1; // set, with the default stops
    Remeasure();
    return TRUE;
}

void CHorzListBox::Remeasure()
{
    m_widths.clear();
    m_widest = 0;
    for (int i = 0; i < count(); i++) {
        const int w = MeasureItem(item(i)->text().toStdString());
        m_widths.push_back(w);
        m_widest = std::max(m_widest, w);
    }
    SetHorizontalExtent(m_widest);
}
