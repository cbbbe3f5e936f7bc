// CUndoList: the bounded list of undo records an editing tool keeps. A tool
// asks for a fresh record just before it changes the document, fills it
// with what reverses the change, then makes the change; Undo takes the
// newest record, applies it and drops it. There is no redo.
//
// The list lives inside its tool and dies with it. Records may point at the
// document's own objects, so a tool clears its list in CTool::DropPicks,
// which the view calls whenever something other than the tool changed the
// document (CZelDoc::NoteChange): undo never reaches a freed object.
//
// A Record is any class with a default constructor and an Apply taking the
// arguments UndoLast is given (the document lists the tool edits), for
// example:
//     struct CChainUndo : CUndoRecord { BOOL Apply(CChainList &lines); ... };
//     CUndoList<CChainUndo> m_undo{kToolUndoDepth};
#ifndef ZEL_VIEW_UNDOSTACK_H
#define ZEL_VIEW_UNDOSTACK_H

#include <deque>
#include <memory>
#include <new>
#include <utility>

#include "platform/WinTypes.h"

// Depth limits: the line, point, control point and text block editors keep
// 50, the image editor 20 (its records hold pixels).
constexpr int kToolUndoDepth = 50;
constexpr int kImageUndoDepth = 20;

// The start every record shares: what the change was (0 until a setter
// says).
struct CUndoRecord {
    virtual ~CUndoRecord() = default;
    int m_action = 0;
};

// What the records do with the owning feature lists (OwningList): an item
// of the document kept in a record, and the newest kept item given back at
// the end of the document's list. The tool's edit of the document's list,
// made for the change or the undo, marks that list changed.
template <class List, class Item> BOOL MoveItemToTail(List &from, Item *item, List &to)
{
    auto taken = from.Detach(item);
    if (!taken)
        return FALSE;
    to.AddTail(std::move(taken));
    return TRUE;
}

template <class List> BOOL MoveLastToTail(List &from, List &to)
{
    return from.IsEmpty() ? FALSE : MoveItemToTail(from, from.GetTail(), to);
}

template <class Record> class CUndoList {
public:
    explicit CUndoList(int limit = kToolUndoDepth) : m_limit(limit > 0 ? limit : 1) {}
    CUndoList(const CUndoList &) = delete;
    CUndoList &operator=(const CUndoList &) = delete;

    // A fresh record at the tail for the caller to fill. When the list has
    // then reached its limit the oldest record goes, so at most limit - 1
    // records remain after a push. Null when there is no memory for it: the
    // caller then changes the document without a record.
    Record *PushNew()
    {
        std::unique_ptr<Record> record(new (std::nothrow) Record());
        if (!record)
            return nullptr;
        try {
            m_records.push_back(std::move(record));
        } catch (const std::bad_alloc &) {
            return nullptr;
        }
        // Never the record just made, whatever the limit.
        if (static_cast<int>(m_records.size()) >= m_limit && m_records.size() > 1)
            m_records.pop_front();
        return m_records.back().get();
    }

    // FALSE on an empty list. Otherwise the newest record is applied to the
    // arguments and dropped, whether or not it could undo anything.
    template <class... Args> BOOL UndoLast(Args &&...args)
    {
        if (m_records.empty())
            return FALSE;
        std::unique_ptr<Record> record = std::move(m_records.back());
        m_records.pop_back();
        record->Apply(std::forward<Args>(args)...);
        return TRUE;
    }

    // Drops the newest record without applying it (a change that failed
    // after its record was made).
    void DropLast()
    {
        if (!m_records.empty())
            m_records.pop_back();
    }

    void Clear() { m_records.clear(); }
    int GetCount() const { return static_cast<int>(m_records.size()); }
    BOOL IsEmpty() const { return m_records.empty() ? TRUE : FALSE; }
    int GetLimit() const { return m_limit; }
    // Oldest first.
    Record *GetAt(int index) const
    {
        return index >= 0 && index < GetCount() ? m_records[static_cast<size_t>(index)].get() : nullptr;
    }
    Record *GetNewest() const { return m_records.empty() ? nullptr : m_records.back().get(); }

private:
    std::deque<std::unique_ptr<Record>> m_records;
    int m_limit;
};

#endif
