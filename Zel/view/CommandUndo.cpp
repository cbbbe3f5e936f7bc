#include "view/CommandUndo.h"

#include <unordered_set>

#include "app/ZelDoc.h"
#include "georef/ControlPt.h"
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
    const std::unordered_set<const CNote *> present(doc.Vectors().Notes().begin(), doc.Vectors().Notes().end());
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
        const auto notes = doc.Vectors().EditNotes();
        const auto lines = doc.Vectors().EditLines();
        const auto blocks = doc.Vectors().EditTextBlocks();
        PutBackTextNotes(m_taken, *notes, *lines, *blocks);
    }
    return report;
}

CControlPointConversionUndo::CControlPointConversionUndo(const CZelDoc &doc) : m_before(Take(doc)) {}

void CControlPointConversionUndo::Done(const CZelDoc &doc)
{
    m_after = Take(doc);
}

CControlPointConversionUndo::State CControlPointConversionUndo::Take(const CZelDoc &doc)
{
    State state;
    for (const CControlPt *pt : doc.Georef().ControlPoints())
        state.values.insert(state.values.end(), {pt->m_sourceX, pt->m_sourceY, pt->m_targetX, pt->m_targetY});
    state.coordSys = doc.Georef().CoordSys();
    return state;
}

bool CControlPointConversionUndo::CanApply(const CZelDoc &doc) const
{
    // The points as the conversion left them: an editor that moved, added
    // or removed one since has made the old targets another sheet's.
    const State now = Take(doc);
    return now.values == m_after.values && now.coordSys == m_after.coordSys &&
           m_before.values.size() == m_after.values.size();
}

std::string CControlPointConversionUndo::Apply(CZelDoc &doc)
{
    if (!CanApply(doc))
        return std::string();
    {
        const auto points = doc.Georef().EditControlPoints();
        size_t i = 2;
        for (CControlPt *pt : *points) {
            pt->m_targetX = m_before.values[i];
            pt->m_targetY = m_before.values[i + 1];
            i += 4;
        }
        // The fit cached from the converted targets is of no use now.
        points->m_cacheType = 0;
    }
    doc.Georef().SetCoordSys(m_before.coordSys);
    return "Control point conversion taken back.";
}
