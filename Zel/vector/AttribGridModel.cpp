/*
 * Presents the lines or points of a list as a grid: row 0 holds the headers, the features start at
 * row 1, and three fixed columns come before the attributes. Collect stores pointers to the
 * features and m_order maps rows to them, so sorting rearranges m_order and leaves the lists
 * alone. The pointers hold only while the list's removal count is the one recorded; Alive tests
 * this before they are followed, and Refresh collects anew. Search and replace work on the cell
 * texts and write through SetCell, whose rules they share.
 */
#include "vector/AttribGridModel.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/UiHelpers.h"
#include "platform/UiServices.h"

namespace {

// Number, location and ID take columns 0 to 2, so attribute i stands in column i + 3: column 5 is
// attribute 2.
constexpr int kFirstAttribute = 3;

// Truncated toward zero and held to the int range (a position far outside
// it would otherwise be undefined to convert).
int TruncToIntClamped(double v)
{
    // Written as a negated comparison so that NaN lands here too; it becomes 0, anything at or
    // below the lower limit becomes INT_MIN.
    if (!(v > INT_MIN))
        return v != v ? 0 : INT_MIN;
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(v);
}

std::string Format(const char *fmt, double v)
{
    // Enough for any double in fixed notation, which can need 309 digits before the point.
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

// One finite number and nothing but blanks around it.
bool ParseWholeNumber(const std::string &text, double &value)
{
    const char *s = text.c_str();
    char *end = nullptr;
    errno = 0;
    const double v = std::strtod(s, &end);
    // Refuses text without a number, values out of range such as "1e999", and the words "inf" and
    // "nan", which strtod accepts.
    if (end == s || errno == ERANGE || !std::isfinite(v))
        return false;
    while (*end == ' ' || *end == '\t')
        end++;
    // Anything left over refuses the whole text: "1.5 " passes, "1.5x" does not. Whole refers to
    // the text, not to an integer.
    if (*end)
        return false;
    value = v;
    return true;
}

// A text read as a number the way the ID swap reads it: 0 when it is none.
double NumberOrZero(const std::string &text)
{
    // Trailing text is ignored here: "12 m" gives 12, "abc" gives 0.
    const double v = std::strtod(text.c_str(), nullptr);
    return std::isfinite(v) ? v : 0.0;
}

// The grid row (1-based) whose feature is item; -1 when none is.
template <class T> int RowIn(const std::vector<T *> &items, const std::vector<int> &order, const T *item)
{
    // The result is the position in the present sort order, not in the list.
    for (size_t row = 0; row < order.size(); row++)
        if (items[static_cast<size_t>(order[row])] == item)
            return static_cast<int>(row) + 1;
    return -1;
}

} // namespace

// Which list is set decides between lines and points. The hidden list supplies no rows; it only
// receives the same column changes, so that attribute indexes mean the same in both.
CAttribGridModel::CAttribGridModel(CChainList *lines, CChainList *hiddenLines)
    : m_lines(lines), m_hiddenLines(hiddenLines)
{
    Collect();
}

CAttribGridModel::CAttribGridModel(CPtList *points, CPtList *hiddenPoints)
    : m_points(points), m_hiddenPoints(hiddenPoints)
{
    Collect();
}

std::string CAttribGridModel::Title() const
{
    return IsLines() ? "Line Attributes" : "Point Attributes";
}

// Rebuilds the pointers and resets the order to that of the list, so an earlier sort is lost.
void CAttribGridModel::Collect()
{
    m_chains.clear();
    m_pts.clear();
    if (m_lines) {
        // Lines without points are left out, because the location column reads point 0.
        for (CChain *c : *m_lines)
            if (c->GetCount() > 0)
                m_chains.push_back(c);
        m_seen = m_lines->RemovalCount();
    } else if (m_points) {
        for (PtItem *p : *m_points)
            m_pts.push_back(p);
        m_seen = m_points->RemovalCount();
    }
    const size_t n = IsLines() ? m_chains.size() : m_pts.size();
    m_order.resize(n);
    for (size_t i = 0; i < n; i++)
        m_order[i] = static_cast<int>(i);
}

// Compares counters only and so never touches a feature that may be gone. A model without a list
// has no pointers to lose and counts as alive.
bool CAttribGridModel::Alive() const
{
    if (m_lines)
        return m_lines->RemovalCount() == m_seen;
    if (m_points)
        return m_points->RemovalCount() == m_seen;
    return true;
}

// True means that the rows were collected again, so row numbers and sort order from before no
// longer apply.
bool CAttribGridModel::Refresh()
{
    if (Alive()) {
        // Nothing left the list; lines that gained their first point or new
        // features at the tail still call for a new collection.
        size_t n = 0;
        if (m_lines) {
            // Counts as Collect does. With four lines, one of them empty, three are held; once the
            // empty one gains a point the count is 4 and the rows are rebuilt.
            for (const CChain *c : *m_lines)
                n += c->GetCount() > 0;
            if (n == m_chains.size())
                return false;
        } else if (m_points) {
            if (static_cast<size_t>(m_points->GetCount()) == m_pts.size())
                return false;
        } else {
            return false;
        }
    }
    Collect();
    return true;
}

// Needs one of the two lists; ColumnCount tests for that before calling.
const std::vector<std::string> &CAttribGridModel::ColumnNames() const
{
    return m_lines ? m_lines->m_columnNames : m_points->m_columnNames;
}

int CAttribGridModel::ColumnCount() const
{
    if (!m_lines && !m_points)
        return kFirstAttribute;
    return static_cast<int>(ColumnNames().size()) + kFirstAttribute;
}

std::string CAttribGridModel::Header(int column) const
{
    switch (column) {
    case 0: return "Number";
    case 1: return "Location";
    case 2: return "ID";
    default:
        if (column >= kFirstAttribute && column < ColumnCount())
            return ColumnNames()[static_cast<size_t>(column - kFirstAttribute)];
        return std::string();
    }
}

// Null for a model of points, for outdated pointers and for rows outside 1 to RowCount. With
// m_order {2, 0, 1}, row 1 leads to m_chains[2].
CChain *CAttribGridModel::ChainAt(int row) const
{
    if (!m_lines || !Alive() || row < 1 || row > RowCount())
        return nullptr;
    return m_chains[static_cast<size_t>(m_order[static_cast<size_t>(row - 1)])];
}

PtItem *CAttribGridModel::PointAt(int row) const
{
    if (!m_points || !Alive() || row < 1 || row > RowCount())
        return nullptr;
    return m_pts[static_cast<size_t>(m_order[static_cast<size_t>(row - 1)])];
}

// Gives an empty text outside the grid. When the pointers are outdated, only the headers and the
// number column still have content.
std::string CAttribGridModel::Cell(int row, int column) const
{
    if (row == 0)
        return Header(column);
    if (row < 1 || row > RowCount() || column < 0 || column >= ColumnCount())
        return std::string();
    const int index = m_order[static_cast<size_t>(row - 1)];
    // The number is the place in collection order and travels with the feature: after a sort, row
    // 1 may show 3.
    if (column == 0)
        return std::to_string(index + 1);
    if (const CChain *c = ChainAt(row)) {
        if (column == 1) {
            const CPointf p = c->GetPoint(0);
            return "(" + std::to_string(TruncToIntClamped(p.x)) + "," + std::to_string(TruncToIntClamped(p.y)) + ")";
        }
        if (column == 2)
            return Format("%.4f", c->m_id);
        return c->GetAttribute(column - kFirstAttribute);
    }
    if (const PtItem *p = PointAt(row)) {
        if (column == 1)
            return "(" + std::to_string(TruncToIntClamped(p->x)) + "," + std::to_string(TruncToIntClamped(p->y)) + ")";
        if (column == 2)
            return Format("%.4f", p->id);
        return p->GetAttribute(column - kFirstAttribute);
    }
    return std::string();
}

// Gives -1 for null, for a feature not collected, and when the pointers are outdated.
int CAttribGridModel::RowOfChain(const CChain *chain) const
{
    return chain && Alive() ? RowIn(m_chains, m_order, chain) : -1;
}

int CAttribGridModel::RowOfPoint(const PtItem *point) const
{
    return point && Alive() ? RowIn(m_pts, m_order, point) : -1;
}

// For a line this is the middle of its bounding box, which need not lie on the line. On false, p
// is left unchanged.
bool CAttribGridModel::FeatureCentre(int row, POINT &p) const
{
    if (const CChain *c = ChainAt(row)) {
        const RECT &r = c->m_bounds;
        // Added in 64 bits, since the sum of two large coordinates, such as 2000000000 and
        // 2100000000, does not fit in 32.
        p.x = static_cast<LONG>((static_cast<long long>(r.left) + r.right) / 2);
        p.y = static_cast<LONG>((static_cast<long long>(r.top) + r.bottom) / 2);
        return true;
    }
    if (const PtItem *pt = PointAt(row)) {
        p.x = TruncToIntClamped(pt->x);
        p.y = TruncToIntClamped(pt->y);
        return true;
    }
    return false;
}

// Compares the numbers the texts start with; a text without one counts as 0. If either is out of
// range or NaN, the texts themselves are compared.
int CAttribGridModel::CompareLineTexts(const std::string &a, const std::string &b)
{
    // strtod sets errno only on failure, so it is cleared before each call.
    errno = 0;
    const double x = std::strtod(a.c_str(), nullptr);
    const bool xRange = errno == ERANGE;
    errno = 0;
    const double y = std::strtod(b.c_str(), nullptr);
    const bool yRange = errno == ERANGE;
    if (xRange || yRange || std::isnan(x) || std::isnan(y))
        return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Only the integer part counts: "9" comes before "12", while "2.1" and "2.9" are equal.
int CAttribGridModel::ComparePointTexts(const std::string &a, const std::string &b)
{
    // The leading integer part; a text without one is 0. Read in 64 bits,
    // held to the int range.
    const auto lead = [](const std::string &s) {
        const long long v = std::strtoll(s.c_str(), nullptr, 10);
        return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : static_cast<int>(v));
    };
    const int x = lead(a), y = lead(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

void CAttribGridModel::Sort(int column, bool ascending)
{
    if (column < 0 || column >= ColumnCount() || !Alive())
        return;
    // The keys are built once, before sorting, so that the comparison does not format cells again
    // and again.
    std::vector<std::string> keys(m_order.size());
    std::vector<int> rows(m_order.size());
    for (size_t i = 0; i < m_order.size(); i++) {
        keys[i] = Cell(static_cast<int>(i) + 1, column);
        rows[i] = static_cast<int>(i);
    }
    const bool lines = IsLines();
    // Equal keys keep their present order, so sorting by one column and then another leaves the
    // first as the secondary order. Descending tests c > 0 instead of reversing the result, which
    // keeps ties in place there too.
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        const int c = lines ? CompareLineTexts(keys[static_cast<size_t>(a)], keys[static_cast<size_t>(b)])
                            : ComparePointTexts(keys[static_cast<size_t>(a)], keys[static_cast<size_t>(b)]);
        return ascending ? c < 0 : c > 0;
    });
    std::vector<int> order(m_order.size());
    // rows holds positions in the old order, which must be carried over to feature indexes:
    // m_order {2, 0, 1} with rows {1, 2, 0} gives {0, 1, 2}.
    for (size_t i = 0; i < rows.size(); i++)
        order[i] = m_order[static_cast<size_t>(rows[i])];
    m_order.swap(order);
}

// Columns 0 and 1 are derived from the feature and cannot be edited. False means that nothing was
// changed.
bool CAttribGridModel::SetCell(int row, int column, const std::string &text)
{
    if (row < 1 || row > RowCount() || column < 2 || column >= ColumnCount() || !Alive())
        return false;
    if (column == 2) {
        double v = 0.0;
        if (!ParseWholeNumber(text, v))
            return false;
        // The ID is passed as a float, which holds about seven digits: 16777217 becomes 16777216.
        if (CChain *c = ChainAt(row))
            m_lines->SetLineId(*c, static_cast<float>(v));
        else if (PtItem *p = PointAt(row))
            m_points->SetPointId(*p, static_cast<float>(v));
    } else {
        // An attribute cannot be emptied through the grid; this also refuses a replacement that
        // would leave nothing.
        if (text.empty())
            return false;
        if (CChain *c = ChainAt(row))
            m_lines->SetLineAttribute(*c, column - kFirstAttribute, text);
        else if (PtItem *p = PointAt(row))
            m_points->SetPointAttribute(*p, column - kFirstAttribute, text);
    }
    return true;
}

std::string CAttribGridModel::AddColumn(const std::string &name)
{
    if (!m_lines && !m_points)
        return std::string();
    // The default name counts the fixed columns too: with two attributes present the new one is
    // called "Column5".
    const std::string header = name.empty() ? "Column" + std::to_string(ColumnCount()) : name;
    if (m_lines) {
        m_lines->AddAttributeColumn(header);
        if (m_hiddenLines)
            m_hiddenLines->AddAttributeColumn(header);
    } else {
        m_points->AddAttributeColumn(header);
        if (m_hiddenPoints)
            m_hiddenPoints->AddAttributeColumn(header);
    }
    return header;
}

// Clips the selection to the attribute columns: 1 to 4 in a grid of five columns becomes 3 to 4,
// so the answer is 2. On 0 the user has already been told.
int CAttribGridModel::ColumnsToDelete(int first, int last) const
{
    // The question names the columns DeleteColumns removes: the
    // attribute columns of the selection, not the fixed ones before them.
    const int from = std::max(first, kFirstAttribute);
    const int to = std::min(last, ColumnCount() - 1);
    if (first < 0 || to < from) {
        Ui().Message("Please select a column to delete.");
        return 0;
    }
    return to - from + 1;
}

int CAttribGridModel::DeleteColumns(int first, int last)
{
    const int from = std::max(first, kFirstAttribute);
    const int to = std::min(last, ColumnCount() - 1);
    int removed = 0;
    // From the right, so that each index still names its column.
    for (int column = to; column >= from; column--) {
        const int index = column - kFirstAttribute;
        if (m_lines) {
            m_lines->RemoveAttributeColumn(index);
            if (m_hiddenLines)
                m_hiddenLines->RemoveAttributeColumn(index);
        } else if (m_points) {
            m_points->RemoveAttributeColumn(index);
            if (m_hiddenPoints)
                m_hiddenPoints->RemoveAttributeColumn(index);
        }
        removed++;
    }
    return removed;
}

// The first attribute column within a selection: 1 to 4 gives 3, 0 to 2 gives -1.
int CAttribGridModel::AttributeColumn(int first, int last)
{
    const int column = std::max(first, kFirstAttribute);
    return first >= 0 && column <= last ? column : -1;
}

bool CAttribGridModel::RenameColumn(int column, const std::string &name)
{
    if (name.empty() || column < kFirstAttribute || column >= ColumnCount())
        return false;
    // The hidden list's names follow where it has the column.
    const int index = column - kFirstAttribute;
    if (m_lines) {
        m_lines->RenameAttributeColumn(index, name);
        if (m_hiddenLines)
            m_hiddenLines->RenameAttributeColumn(index, name);
    } else {
        // m_points is set here: without any list ColumnCount is 3, and the check above has refused
        // every column.
        m_points->RenameAttributeColumn(index, name);
        if (m_hiddenPoints)
            m_hiddenPoints->RenameAttributeColumn(index, name);
    }
    return true;
}

// Exchanges the ID and one attribute in every row. With ID 7 and attribute "12 m", the attribute
// becomes "7.000000" and the ID 12. The rows are not sorted again.
bool CAttribGridModel::SwapToId(int column)
{
    if (column < kFirstAttribute || column >= ColumnCount() || !Alive())
        return false;
    CBusyCursor busy;
    const int index = column - kFirstAttribute;
    for (int row = 1; row <= RowCount(); row++) {
        // Read before the attribute is overwritten with the old ID, or its value would be lost.
        const double newId = NumberOrZero(Cell(row, column));
        if (CChain *c = ChainAt(row)) {
            m_lines->SetLineAttribute(*c, index, Format("%f", c->m_id));
            m_lines->SetLineId(*c, static_cast<float>(newId));
        } else if (PtItem *p = PointAt(row)) {
            m_points->SetPointAttribute(*p, index, Format("%f", p->id));
            m_points->SetPointId(*p, static_cast<float>(newId));
        }
    }
    return true;
}

// Finds text as a case-sensitive part of a cell, from m_searchPos onward. The number column and
// the headers are not searched.
GridCell CAttribGridModel::FindNext(const std::string &text, bool advance)
{
    if (text.empty()) {
        Ui().Message("Please enter words to find.");
        return GridCell();
    }
    const int rows = RowCount(), columns = ColumnCount();
    int row = std::max(m_searchPos.row, 1), column = std::max(m_searchPos.column, 1);
    // Only the first row starts at the saved column; the loop step sets the following ones back to
    // column 1.
    for (; row <= rows; row++, column = 1) {
        for (; column < columns; column++) {
            if (Cell(row, column).find(text) != std::string::npos) {
                // With advance the next search starts behind the hit, otherwise on it, where
                // Replace expects it. A position past the last column simply moves on to the next
                // row.
                m_searchPos = GridCell{row, advance ? column + 1 : column};
                return GridCell{row, column};
            }
        }
    }
    Ui().Message("Search has reached the end of the table.");
    // The next search starts again from the top.
    m_searchPos = GridCell{1, 1};
    return GridCell();
}

// Needs a text that is not empty, as an empty one would match at the same place forever; both
// callers check this. A match in the location column gives false, because SetCell refuses that
// column.
bool CAttribGridModel::ReplaceInCell(const GridCell &cell, const std::string &text, const std::string &with)
{
    std::string value = Cell(cell.row, cell.column);
    if (value.find(text) == std::string::npos)
        return false;
    std::string out;
    size_t at = 0;
    // The search continues behind each hit in the old value, so inserted text is not replaced
    // again: "a" to "aa" turns "aba" into "aabaa".
    for (size_t hit; (hit = value.find(text, at)) != std::string::npos; at = hit + text.size())
        out += value.substr(at, hit - at) + with;
    out += value.substr(at);
    return SetCell(cell.row, cell.column, out);
}

// Replaces in the cell at m_searchPos if it holds the text, then goes to the next hit and stays on
// it for the following call. When the position is not on a hit, the call only searches.
GridCell CAttribGridModel::Replace(const std::string &text, const std::string &with)
{
    if (text.empty()) {
        Ui().Message("Please enter words to find.");
        return GridCell();
    }
    const GridCell at = m_searchPos;
    if (at.row >= 1 && at.row <= RowCount() && at.column >= 1 && at.column < ColumnCount() &&
        Cell(at.row, at.column).find(text) != std::string::npos) {
        ReplaceInCell(at, text, with);
        // Past the cell, so that a refused edit or a replacement that holds
        // the text again does not stop the search on it for good.
        m_searchPos = GridCell{at.row, at.column + 1};
    }
    return FindNext(text, false);
}

// Works from m_searchPos to the end, not from the top, and visits each cell once. The cells
// returned are those actually changed.
std::vector<GridCell> CAttribGridModel::ReplaceAll(const std::string &text, const std::string &with)
{
    std::vector<GridCell> changed;
    if (text.empty()) {
        Ui().Message("Please enter words to find.");
        return changed;
    }
    const int rows = RowCount(), columns = ColumnCount();
    int column = std::max(m_searchPos.column, 1);
    for (int row = std::max(m_searchPos.row, 1); row <= rows; row++, column = 1)
        for (; column < columns; column++)
            if (ReplaceInCell(GridCell{row, column}, text, with))
                changed.push_back(GridCell{row, column});
    Ui().Message("Search has reached the end of the table.");
    m_searchPos = GridCell{1, 1};
    return changed;
}

// Both ends are inclusive and clipped to the grid; a top of 0 includes the headers. Tabs part the
// cells and each row ends with a line feed.
std::string CAttribGridModel::CopyText(int top, int left, int bottom, int right) const
{
    std::string out;
    for (int row = std::max(top, 0); row <= std::min(bottom, RowCount()); row++) {
        for (int column = std::max(left, 0); column <= std::min(right, ColumnCount() - 1); column++) {
            // Compared with the clipped left edge, so that a negative left does not put a tab
            // before the first cell.
            if (column > std::max(left, 0))
                out += '\t';
            out += Cell(row, column);
        }
        out += '\n';
    }
    return out;
}
