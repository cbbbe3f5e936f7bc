/*
 * Holds the editing state of two ID colour dialogs, both working on private copies of the ranges.
 * The first edits m_work, can try it on the lines with Apply, and then either writes it to the
 * line list in Commit or puts the line colours back in Cancel. The second shows one range at a
 * time through m_from, m_to and m_color: Show loads them and Store writes them back, so a move has
 * to store before it shows. It leaves the source list alone; the result is read from Ranges().
 */
#include "vector/IDColorDlgModel.h"

#include <cstdint>
#include <cstdio>

#include "platform/UiHelpers.h"
#include "platform/UiServices.h"

const char *const kClrFileFilter = "Color Files (*.clr)|*.clr";

namespace {

constexpr COLORREF kGreen = 0x00FF00;

} // namespace

// --- Set ID Display Colors ---

CClrIDDlgModel::CClrIDDlgModel(CChainList *lines, int currentLayer) : m_lines(lines), m_layer(currentLayer)
{
    if (m_lines)
        m_work = m_lines->m_idColors;
    // Taken before the default range is added, so m_start stays empty when the line list had no
    // ranges.
    m_start = m_work;
    if (m_work.IsEmpty())
        m_work.AddDefaultRange();
}

std::string CClrIDDlgModel::CellText(int range, int column) const
{
    if (range < 0 || range >= RangeCount() || column < 0 || column > 1)
        return std::string();
    const CIDColor &r = m_work.GetAt(range);
    return std::to_string(column == 0 ? r.m_from : r.m_to);
}

BOOL CClrIDDlgModel::PickColor(int range)
{
    if (range < 0 || range >= RangeCount())
        return FALSE;
    // The chooser works on a copy, so a cancelled choice leaves the range as it was.
    COLORREF color = m_work.GetAt(range).m_color;
    if (!Ui().ChooseColour(&color))
        return FALSE;
    m_work.GetAt(range).m_color = color;
    return TRUE;
}

BOOL CClrIDDlgModel::EndEdit(int range, int column, const std::string &text)
{
    if (range < 0 || range >= RangeCount() || column < 0 || column > 1 || text.empty())
        return FALSE;
    int value = 0;
    // "12abc" gives 12, while "abc" gives no number and leaves the range unchanged.
    if (std::sscanf(text.c_str(), "%d", &value) == 1) {
        CIDColor &r = m_work.GetAt(range);
        (column == 0 ? r.m_from : r.m_to) = value;
    }
    return TRUE;
}

BOOL CClrIDDlgModel::Add(int topRow)
{
    if (topRow < 0) {
        CIDColor next(0, 0, kGreen);
        if (RangeCount() > 0) {
            const CIDColor &last = m_work.GetAt(RangeCount() - 1);
            // Computed in 64 bits: IDs near the int range stop at its end.
            const auto clamp = [](long long v) {
                return static_cast<int>(v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : v));
            };
            // After a last range 5..9 the new one is 10..20 in the same colour. After one ending
            // at INT32_MAX both ends stay at INT32_MAX.
            next = CIDColor(clamp(last.m_to + 1LL), clamp(last.m_to + 11LL), last.m_color);
        }
        return m_work.InsertAt(RangeCount(), next) != nullptr;
    }
    // Row 0 is the header, so there is no range to insert before.
    if (topRow == 0 || topRow > RangeCount())
        return FALSE;
    const CIDColor &k = m_work.GetAt(topRow - 1);
    const auto clamp = [](long long v) { return static_cast<int>(v < INT32_MIN ? INT32_MIN : v); };
    // Before a range starting at 100 this gives 90..99. The new range takes grid row topRow and
    // the selected one moves down a row.
    const CIDColor before(clamp(k.m_from - 10LL), clamp(k.m_from - 1LL), k.m_color);
    return m_work.InsertAt(topRow - 1, before) != nullptr;
}

BOOL CClrIDDlgModel::Delete(int topRow, int bottomRow)
{
    if (topRow < 0) {
        Ui().Message("Please select IDs first to delete.", MsgIcon::Information);
        return FALSE;
    }
    if (topRow == 0 || bottomRow > RangeCount() || bottomRow < topRow)
        return FALSE;
    // From the bottom up, because a removal shifts the later ranges: rows 2..3 remove index 2,
    // then index 1.
    for (int row = bottomRow; row >= topRow; row--)
        m_work.RemoveAt(row - 1);
    return TRUE;
}

void CClrIDDlgModel::Apply()
{
    if (!m_lines)
        return;
    CBusyCursor busy;
    // Only the first Apply saves the colours; a second one would save the colours being tried out.
    // They are kept in list order, which Cancel relies on.
    if (!m_applied) {
        m_savedColors.clear();
        m_savedColors.reserve(static_cast<size_t>(m_lines->GetCount()));
        for (const CChain *c : *m_lines)
            m_savedColors.push_back(c->m_color);
    }
    m_applied = TRUE;
    // The working ranges are passed along for this trial; the list's own m_idColors is assigned
    // only in Commit.
    m_lines->ApplyIdColorsOnLayerWith(m_layer, m_work);
}

BOOL CClrIDDlgModel::Open(const std::string &path)
{
    m_work.DeleteAll();
    if (!m_work.ReadClrFile(path)) {
        Ui().Message("Error opening color file.", MsgIcon::Warning);
        m_work = m_start;
        return FALSE;
    }
    if (m_work.IsEmpty())
        m_work.AddDefaultRange();
    return TRUE;
}

BOOL CClrIDDlgModel::Save(const std::string &path)
{
    if (!m_work.WriteClrFile(path)) {
        Ui().Message("Error saving color data.", MsgIcon::Warning);
        return FALSE;
    }
    return TRUE;
}

void CClrIDDlgModel::Commit()
{
    if (!m_lines)
        return;
    // The ranges go into the list first, because the colouring call below is given just the layer.
    m_lines->m_idColors.ReplaceRanges(m_work);
    m_lines->ApplyIdColorsOnLayer(m_layer);
}

bool CClrIDDlgModel::Cancel()
{
    if (!m_applied || !m_lines)
        return false;
    CBusyCursor busy;
    // The dialog is modal, so the list is the one Apply saw; should it not
    // be, the starting ranges colour the layer as a last resort.
    if (m_savedColors.size() == static_cast<size_t>(m_lines->GetCount())) {
        // Colours and lines are paired by position, so the list must still be in the order Apply
        // saw.
        size_t i = 0;
        for (CChain *c : *m_lines)
            c->m_color = m_savedColors[i++];
        // With the flag cleared, a later Apply saves the colours afresh.
        m_applied = FALSE;
        return true;
    }
    m_lines->ApplyIdColorsOnLayerWith(m_layer, m_start);
    m_applied = FALSE;
    // False, because the lines were recoloured from ranges and did not get back their saved
    // colours.
    return false;
}

// --- Set ID Display Color ---

CColorIDDlgModel::CColorIDDlgModel(const CIDColorList &ranges, std::string *path) : m_ranges(ranges), m_path(path)
{
    if (m_ranges.IsEmpty())
        m_ranges.AddDefaultRange();
    m_count = m_ranges.GetCount();
    // There is at least one range by now, so index 0 is valid.
    Show(0);
}

void CColorIDDlgModel::Show(int index)
{
    // The index is recorded even when it is out of range; the shown values then stay, and Store
    // ignores them.
    m_index = index;
    if (index < 0 || index >= m_ranges.GetCount())
        return;
    const CIDColor &r = m_ranges.GetAt(index);
    m_from = r.m_from;
    m_to = r.m_to;
    m_color = r.m_color;
}

// Edits in the controls reach the list only here, so Previous, Next, Add, SaveAs and Commit call
// it first. Open does not, as it discards the ranges.
void CColorIDDlgModel::Store()
{
    if (m_index < 0 || m_index >= m_ranges.GetCount())
        return;
    CIDColor &r = m_ranges.GetAt(m_index);
    r.m_from = m_from;
    r.m_to = m_to;
    r.m_color = m_color;
}

BOOL CColorIDDlgModel::Define()
{
    COLORREF color = m_color;
    if (!Ui().ChooseColour(&color))
        return FALSE;
    m_color = color;
    return TRUE;
}

BOOL CColorIDDlgModel::Previous()
{
    if (m_index <= 0)
        return FALSE;
    Store();
    Show(m_index - 1);
    return TRUE;
}

BOOL CColorIDDlgModel::Next()
{
    // At the last range nothing is stored and the shown values remain as edited.
    if (m_index >= m_count - 1)
        return FALSE;
    Store();
    Show(m_index + 1);
    return TRUE;
}

void CColorIDDlgModel::Add()
{
    Store();
    if (!m_ranges.AddDefaultRange())
        return;
    m_count = m_ranges.GetCount();
    Show(m_count - 1);
}

BOOL CColorIDDlgModel::Open(const std::string &path)
{
    m_ranges.DeleteAll();
    const BOOL ok = m_ranges.ReadClrFile(path);
    if (!ok) {
        Ui().Message("Error opening color file.", MsgIcon::Warning);
        m_ranges.DeleteAll();
    } else if (m_path) {
        *m_path = path;
    }
    // Covers a failed open as well as a file whose first line gives no range; Show(0) needs one to
    // load.
    if (m_ranges.IsEmpty())
        m_ranges.AddDefaultRange();
    m_count = m_ranges.GetCount();
    Show(0);
    return ok;
}

std::string CColorIDDlgModel::SaveName() const
{
    return m_path && !m_path->empty() ? *m_path : std::string(".clr");
}

BOOL CColorIDDlgModel::SaveAs(const std::string &path)
{
    // Without this the file would miss the values now being edited.
    Store();
    if (!m_ranges.WriteClrFile(path)) {
        Ui().Message("Error saving color data.", MsgIcon::Warning);
        return FALSE;
    }
    // The document's path changes only after a successful write.
    if (m_path)
        *m_path = path;
    return TRUE;
}
