/*
 * Records one edit to a list of chains and reverses it. A Record method sets the action and stores
 * what it needs: pointers to affected lines in live, copies or moved-out lines in saved and
 * removed, and list indexes in places. Apply switches on the action and uses the same members. The
 * Record methods append to live and saved without clearing them, so a record is meant for a single
 * edit. Lines in live must still exist when Apply runs, because it writes to them or deletes them.
 */
#include "view/ChainUndo.h"

#include <cstring>
#include <new>

namespace {

// A full copy of line at the tail of list; null (nothing added) without memory.
CChain *CopyInto(CChainList &list, const CChain &line)
{
    CChain *copy = list.NewChain();
    if (!copy)
        return nullptr;
    if (!copy->CopyFrom(line)) {
        // A half-filled copy is removed, so the list holds complete copies only.
        list.DeleteChain(copy);
        return nullptr;
    }
    // CopyFrom leaves the pen style; a record restores it too.
    copy->m_penStyle = line.m_penStyle;
    return copy;
}

// Storing the raw bits brings back exactly the same float, and memcpy avoids the undefined
// behaviour of a pointer cast.
uint32_t FloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

float BitsFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Each live line takes the content of its saved partner, walking both from
// the head until either ends.
void RestoreContents(const ChainView &live, const CChainList &saved)
{
    auto copy = saved.begin();
    for (CChain *line : live) {
        if (copy == saved.end())
            break;
        // Contents are copied into the existing object, so other pointers to the live line stay
        // valid.
        line->CopyFrom(**copy);
        line->m_penStyle = (*copy)->m_penStyle;
        ++copy;
    }
}

} // namespace

BOOL CChainUndo::RecordFinished(CChain *line)
{
    m_action = kChainUndoFinished;
    live.Add(line);
    return TRUE;
}

BOOL CChainUndo::RecordChanged(CChain *line)
{
    m_action = kChainUndoChanged;
    // Must run before the edit, as it copies the line's present content. A null line or failed
    // copy resets the action, so Apply then changes nothing.
    if (!line || !CopyInto(saved, *line)) {
        m_action = kChainUndoNone;
        return FALSE;
    }
    // Added only after the copy succeeded, which keeps live and saved paired by position.
    live.Add(line);
    return TRUE;
}

BOOL CChainUndo::RecordChangedList(const ChainView &lines)
{
    // A failure part-way leaves kChainUndoNone, so the copies already made are not applied. An
    // empty list succeeds with nothing to restore.
    for (CChain *line : lines)
        if (!RecordChanged(line))
            return FALSE;
    m_action = kChainUndoChanged;
    return TRUE;
}

BOOL CChainUndo::RecordAdded(CChain *line)
{
    m_action = kChainUndoAdded;
    live.Add(line);
    return TRUE;
}

BOOL CChainUndo::RecordDeleted(CChainList &lines, CChain *line)
{
    m_action = kChainUndoDeleted;
    // The index is read before the move, since the line is no longer in this list afterwards.
    const int place = lines.IndexOf(line);
    if (!MoveItemToTail(lines, line, saved))
        return FALSE;
    places.assign(1, place);
    return TRUE;
}

BOOL CChainUndo::RecordDeletedList(CChainList &lines, std::vector<int> taken)
{
    m_action = kChainUndoDeletedList;
    // The indexes come from the caller because they refer to the list the lines were first taken
    // from, not to their order in this one. CChainPlaces can supply them.
    places = std::move(taken);
    saved.TakeAll(lines);
    return TRUE;
}

BOOL CChainUndo::RecordJoined(CChainList &lines, CChain *first, CChain *second)
{
    m_action = kChainUndoJoined;
    // A line cannot be joined to itself, and second must be in the list for its place to be known.
    if (!first || !second || first == second || !lines.Contains(second))
        return FALSE;
    // Copies first as it is now, so the caller must extend it after this call and not before.
    if (!CopyInto(saved, *first))
        return FALSE;
    live.Add(first);
    places.assign(1, lines.IndexOf(second));
    return MoveItemToTail(lines, second, removed);
}

BOOL CChainUndo::RecordSplit(const CChain &before, CChain *line, CChain *piece)
{
    m_action = kChainUndoSplit;
    if (!CopyInto(saved, before))
        return FALSE;
    // The order matters: Apply restores the head, which is the line kept, and deletes the tail,
    // which is the new piece.
    live.Add(line);
    live.Add(piece);
    return TRUE;
}

BOOL CChainUndo::RecordIdChanged(CChain *line, float oldId)
{
    m_action = kChainUndoIdChanged;
    value = oldId;
    live.Add(line);
    return TRUE;
}

BOOL CChainUndo::RecordRelabelled(const ChainView &picked)
{
    m_action = kChainUndoRelabelled;
    if (picked.IsEmpty())
        return FALSE;
    try {
        // Reserving up front avoids reallocation in the loop. If memory still runs out, both lists
        // are cleared so that no id is left without its line.
        savedIds.reserve(static_cast<size_t>(picked.GetCount()));
        for (CChain *line : picked) {
            savedIds.push_back(FloatBits(line->m_id));
            live.Add(line);
        }
    } catch (const std::bad_alloc &) {
        savedIds.clear();
        live.Clear();
        return FALSE;
    }
    return TRUE;
}

BOOL CChainUndo::RecordTraced(const CChainList &lines, int n)
{
    m_action = kChainUndoTraced;
    if (n <= 0 || lines.GetCount() < n)
        return FALSE;
    // The traced lines must be the last n of the list. They are gathered backwards: from A, B, C,
    // D with n = 2, live gets D and then C.
    auto it = lines.end();
    for (int i = 0; i < n; i++) {
        --it;
        live.Add(*it);
    }
    return TRUE;
}

BOOL CChainUndo::Apply(CChainList &lines)
{
    switch (m_action) {
    case kChainUndoNone:
    case kChainUndoFinished: return TRUE;
    case kChainUndoChanged:
        // A copy that failed half-way leaves the lists of unequal length:
        // pairing them up would give lines each other's contents.
        if (live.GetCount() == saved.GetCount())
            RestoreContents(live, saved);
        return TRUE;
    case kChainUndoAdded:
        if (CChain *line = live.GetTail())
            lines.DeleteChain(line);
        return TRUE;
    case kChainUndoDeleted:
    case kChainUndoDeletedList:
        lines.PutBack(saved, places);
        return TRUE;
    case kChainUndoJoined:
        // The second line goes back to its old index, then the first gets its content from before
        // the join.
        lines.PutBack(removed, places);
        if (!live.IsEmpty() && !saved.IsEmpty())
            live.GetHead()->CopyFrom(*saved.GetHead());
        return TRUE;
    case kChainUndoSplit:
        // A record that lacks the copy or either line is skipped, so a piece is not deleted
        // without its other half being restored.
        if (!saved.IsEmpty() && live.GetCount() >= 2) {
            live.GetHead()->CopyFrom(*saved.GetHead());
            lines.DeleteChain(live.GetTail());
        }
        return TRUE;
    case kChainUndoIdChanged:
        if (CChain *line = live.GetTail())
            line->m_id = value;
        return TRUE;
    case kChainUndoNodesInRect:
    case kChainUndoShrunk:
        // Removed lines return to their places first; then the lines that stayed get their old
        // contents back.
        lines.PutBack(removed, places);
        RestoreContents(live, saved);
        return TRUE;
    case kChainUndoRelabelled: {
        size_t i = 0;
        for (CChain *line : live) {
            if (i >= savedIds.size())
                break;
            line->m_id = BitsFloat(savedIds[i++]);
            // The colour is not recorded but looked up again from the restored id, cut to a whole
            // number: 7.9 uses the colour of 7.
            line->m_color = lines.m_idColors.GetColor(TruncToInt(line->m_id));
        }
        return TRUE;
    }
    case kChainUndoTraced:
        for (CChain *line : live)
            lines.DeleteChain(line);
        return TRUE;
    default: return FALSE;
    }
}

// Build this before lines leave the list, as it notes each line's index at that moment. One pass
// here replaces a search of the list for each line later.
CChainPlaces::CChainPlaces(const CChainList &lines)
{
    int i = 0;
    for (const CChain *line : lines)
        m_index.emplace(line, i++);
}

std::vector<int> CChainPlaces::Of(const CChainList &taken) const
{
    std::vector<int> places;
    for (const CChain *line : taken) {
        const auto it = m_index.find(line);
        // An unknown line gets -1 instead of being skipped, so the result stays parallel to taken.
        // With A, B, C, D indexed and D, B taken, the result is 3, 1.
        places.push_back(it == m_index.end() ? -1 : it->second);
    }
    return places;
}
