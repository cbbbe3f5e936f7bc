#include "view/CommandUndo.h"

#include <unordered_set>

#include "app/ZelDoc.h"
#include "platform/TextFile.h"

void CTextNotesUndo::Done()
{
    m_made.clear();
    for (const CNote *note : m_taken.notes)
        m_made.push_back(NoteState{note->m_rect, note->m_text, note->m_layer, note->m_angle});
}

std::string CTextNotesUndo::Report() const
{
    std::string text = FormatC("Text notes made: %d. Lines inside the text blocks removed: %d", m_taken.notes.GetCount(),
                               m_taken.lines.GetCount());
    if (m_taken.linesKept > 0)
        text += FormatC(", kept on locked layers: %d", m_taken.linesKept);
    return text + ". Edit > Undo takes the conversion back.";
}

bool CTextNotesUndo::CanApply(const CZelDoc &doc) const
{
    // The lines and blocks are the record's own. The notes it made must
    // all be in the list as they were made: an editor may have changed or
    // deleted one for good, and a note it freed may have left its address
    // to another.
    if (m_made.size() != static_cast<size_t>(m_taken.notes.GetCount()))
        return false;
    const std::unordered_set<const CNote *> present(doc.Notes().begin(), doc.Notes().end());
    size_t i = 0;
    for (const CNote *note : m_taken.notes) {
        const NoteState &was = m_made[i++];
        if (!present.count(note))
            return false;
        const RECT &r = note->m_rect;
        if (r.left != was.rect.left || r.top != was.rect.top || r.right != was.rect.right ||
            r.bottom != was.rect.bottom || note->m_text != was.text || note->m_layer != was.layer ||
            note->m_angle != was.angle)
            return false;
    }
    return true;
}

std::string CTextNotesUndo::Apply(CZelDoc &doc)
{
    if (!CanApply(doc))
        return std::string();
    const std::string report =
        FormatC("Convert to Text Notes taken back. Notes removed: %d. Lines restored: %d. Text blocks restored: %d.",
                m_taken.notes.GetCount(), m_taken.lines.GetCount(), m_taken.blocks.GetCount());
    {
        const auto notes = doc.EditNotes();
        const auto lines = doc.EditLines();
        const auto blocks = doc.EditTextBlocks();
        PutBackTextNotes(m_taken, *notes, *lines, *blocks);
    }
    return report;
}
