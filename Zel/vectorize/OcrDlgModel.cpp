/*
 * Keeps a dialog's list of one-byte entries and its notes in step with a character set. Loading
 * rebuilds both from the set, and deleting removes the same index from set and list. Notes travel
 * the other way on saving and closing, cut to a byte limit first.
 */
#include "vectorize/OcrDlgModel.h"

#include "platform/FilePath.h"
#include "platform/UiServices.h"
#include "vectorize/CharRecog.h"

namespace {

// The text cut to at most limit bytes, never inside a UTF-8 sequence.
std::string Limited(const std::string &text, size_t limit)
{
    if (text.size() <= limit)
        return text;
    size_t end = limit;
    // text[end] is the first byte dropped: while it continues a sequence, the cut moves back to
    // that sequence's lead byte. With limit 4, "abcé" (5 bytes) becomes "abc".
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// The choosers' default extension, added when the chosen name has none.
std::string WithOcrExtension(const std::string &path)
{
    CFilePath p(path);
    // An empty path stays empty, so callers can still tell that nothing was chosen.
    if (path.empty() || !p.Extension().empty())
        return path;
    p.SetExtension("ocr");
    return p.GetFullPath();
}

} // namespace

COcrDlgModel::COcrDlgModel(CCharList &set) : m_set(set), m_notes(set.m_description)
{
    Refill();
}

std::string COcrDlgModel::EntryText(int code)
{
    // Only the low byte counts: 0x141 gives "A".
    return std::string(1, static_cast<char>(static_cast<unsigned>(code) & 0xFFu));
}

void COcrDlgModel::Refill()
{
    m_entries.clear();
    // Entry i must stand for character i, as Delete uses one index for both.
    for (int i = 0; i < m_set.GetCount(); ++i)
        m_entries.push_back(EntryText(m_set.GetAt(i)->m_code));
}

bool COcrDlgModel::Delete(int selected)
{
    if (selected < 0 || selected >= m_set.GetCount() || selected >= static_cast<int>(m_entries.size())) {
        Ui().Message("Please select one character to delete.", MsgIcon::None);
        return false;
    }
    m_set.DeleteAt(selected);
    m_entries.erase(m_entries.begin() + selected);
    return true;
}

bool COcrDlgModel::Load()
{
    const std::string path = WithOcrExtension(Ui().ChooseOpenFile("Open", kFilter, m_set.m_path));
    bool read = false;
    if (!path.empty()) {
        read = m_set.ReadOcrFile(path.c_str()) != FALSE;
        if (!read)
            Ui().Message("Can not load OCR file.", MsgIcon::Error);
    }
    // Runs after a cancelled or failed load too, so notes and entries show what the set holds now.
    m_notes = m_set.m_description;
    Refill();
    return read;
}

bool COcrDlgModel::Save(const std::string &notes)
{
    const std::string path = WithOcrExtension(Ui().ChooseSaveFile("Save As", kFilter, m_set.m_path));
    if (path.empty())
        return false;
    m_notes = Limited(notes, kNotesLimit - 1);
    // Set before writing, and kept even when the write fails.
    m_set.m_description = m_notes;
    if (!m_set.WriteOcrFile(path.c_str())) {
        Ui().Message("Can not save OCR file.", MsgIcon::Error);
        return false;
    }
    return true;
}

void COcrDlgModel::Close(const std::string &notes)
{
    m_notes = Limited(notes, kNotesLimit);
    m_set.m_description = m_notes;
}
