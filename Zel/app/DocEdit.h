// CDocEdit: an edit of one part of the project document (a list, the image,
// the world file) by a view, a tool or a dialog, and DocEditCount, whether
// that edit counts as a change of the document.
#ifndef ZEL_APP_DOCEDIT_H
#define ZEL_APP_DOCEDIT_H

#include <array>
#include <type_traits>
#include <utility>

class CZelDoc;

struct CRasterImage;

// The parts of the document whose changes are counted apart, so that a
// tool's picks and undo records, which point into one or two of them, go
// only when one of those changed: a pixel edit stays undoable while the
// lines are vectorized or deleted. kDocOther is every part no tool points
// into (layers, thresholds, the world file, ...).
enum DocPart : unsigned {
    kDocImage = 1u << 0,
    kDocLines = 1u << 1, // visible and hidden lines, the ROI polygons
    kDocPoints = 1u << 2,
    kDocNotes = 1u << 3,
    kDocTextBlocks = 1u << 4, // text blocks and intersection symbols
    kDocControlPoints = 1u << 5,
    kDocOther = 1u << 6,
};
using DocParts = unsigned;
constexpr int kDocPartCount = 7;
constexpr DocParts kDocAllParts = (1u << kDocPartCount) - 1;
// Where the document's change count and those of its parts stand
// (CZelDoc::GetChangeMark).
struct DocChangeMark {
    unsigned long long all = 0;
    std::array<unsigned long long, kDocPartCount> parts{};
};
// The parts whose count moved from one mark to another.
inline DocParts PartsChangedBetween(const DocChangeMark &from, const DocChangeMark &to)
{
    DocParts changed = 0;
    for (int i = 0; i < kDocPartCount; i++)
        if (from.parts[static_cast<size_t>(i)] != to.parts[static_cast<size_t>(i)])
            changed |= 1u << i;
    return changed;
}

// Moves the document's change counter (CZelDoc::NoteChange) for every
// part; the scopes below call it as they end, where the document is not
// yet complete.
void CountDocChange(CZelDoc &doc);
// The same for the parts that hold part (an edit's end).
void CountDocChange(CZelDoc &doc, const void *part);
// The end of an edit of one part. An edit of the image may have left other
// pixels: an RGB image's display palette is built again from them when the
// image is next read, and the change is counted (DocImageCommands.cpp).
template <class Part> void CountDocChange(CZelDoc &doc, Part &part)
{
    CountDocChange(doc, static_cast<const void *>(&part));
}
void CountDocChange(CZelDoc &doc, CRasterImage &image);

// Whether an edit of a part of the document counts as a change (CZelDoc's
// change counter) and whether it marks its part changed (what the question
// before closing asks of the parts). NotCounted: the steps of a document
// operation that counts its change itself, and edits that free nothing a
// tool may point to (a file's path, the triangles, colours and fonts).
// Change: an edit that changes its part, which its end marks changed and
// counts; ChangeNotCounted marks it without counting. The mouse tool's own
// edits take the tool paths below instead.
enum class DocEditCount { Counted, NotCounted, Change, ChangeNotCounted };

// The mouse tool's own edit, which its undo records follow: the change is
// not counted, since the tool must not forget what it has just recorded.
// kToolUndoEdit holds the part (the tool reads it, or its undo records
// mark what they change); kToolChange is the edit of a change the tool has
// made or is making, which marks the part changed when it ends.
struct ToolUndoEdit {
    explicit ToolUndoEdit() = default;
};
inline constexpr ToolUndoEdit kToolUndoEdit{};
struct ToolChange {
    explicit ToolChange() = default;
};
inline constexpr ToolChange kToolChange{};

// Which of these an edit is: what the document's Edit... functions take,
// so that each has one form for all.
class DocEditKind {
public:
    DocEditKind(DocEditCount count = DocEditCount::Counted)
        : m_counted(count == DocEditCount::Counted || count == DocEditCount::Change),
          m_marks(count == DocEditCount::Change || count == DocEditCount::ChangeNotCounted)
    {
    }
    DocEditKind(ToolUndoEdit) : m_counted(false), m_marks(false) {}
    DocEditKind(ToolChange) : m_counted(false), m_marks(true) {}
    bool Counted() const { return m_counted; }
    bool Marks() const { return m_marks; }

private:
    bool m_counted;
    bool m_marks;
};

// The part's own mark of a change (its list's modified flag), set as an
// edit that changed it ends; a part that keeps no mark (the triangles)
// has nothing to set.
template <class Part, class = void> struct KeepsChangeMark : std::false_type {};
template <class Part>
struct KeepsChangeMark<Part, std::void_t<decltype(std::declval<Part &>().MarkModified())>> : std::true_type {};
template <class Part> void MarkPartChanged(Part &part)
{
    if constexpr (KeepsChangeMark<Part>::value)
        part.MarkModified();
}
// The mark as an edit of the document's part ends: the part's own, but for
// the image, whose mark the document keeps (DocImageCommands.cpp).
template <class Part> void MarkDocPartChanged(CZelDoc &, Part &part)
{
    MarkPartChanged(part);
}
void MarkDocPartChanged(CZelDoc &doc, CRasterImage &image);
template <class Part> bool PartMarkedChanged(const Part &part)
{
    if constexpr (KeepsChangeMark<Part>::value)
        return part.IsModified() != 0;
    else
        return false;
}
template <class Part> void PutPartMarkBack(Part &part, bool marked)
{
    if constexpr (KeepsChangeMark<Part>::value)
        part.SetModified(marked);
}

// What every part of the document has in common: it belongs to one
// document, whose change counter its edits and operations move, and it is
// neither copied nor assigned (the document's data exists once).
class CDocPart {
protected:
    explicit CDocPart(CZelDoc &doc) : m_doc(doc) {}
    CDocPart(const CDocPart &) = delete;
    CDocPart &operator=(const CDocPart &) = delete;
    ~CDocPart() = default;
    CZelDoc &m_doc;
};

// Access to one part of the document while the edit lasts; when it ends,
// a change marks its part changed and the document's change is counted
// once, so that the tools, the autosave and the 3-D drape see it. Made by
// the document's Edit... functions; held only as long as the edit.
template <class Part> class CDocEdit {
public:
    CDocEdit(CZelDoc &doc, Part &part, DocEditKind kind = {})
        : m_doc(kind.Counted() ? &doc : nullptr), m_owner(&doc), m_part(&part), m_marks(kind.Marks()),
          m_markedBefore(PartMarkedChanged(part))
    {
    }
    // No document, no part: what a tool holds when its window has no document.
    CDocEdit() : m_doc(nullptr), m_owner(nullptr), m_part(nullptr), m_marks(false), m_markedBefore(false) {}
    CDocEdit(CDocEdit &&other) noexcept
        : m_doc(other.m_doc), m_owner(other.m_owner), m_part(other.m_part), m_marks(other.m_marks),
          m_markedBefore(other.m_markedBefore)
    {
        other.m_doc = nullptr;
        other.m_marks = false;
    }
    CDocEdit(const CDocEdit &) = delete;
    CDocEdit &operator=(const CDocEdit &) = delete;
    CDocEdit &operator=(CDocEdit &&) = delete;
    ~CDocEdit()
    {
        if (m_marks && m_part)
            MarkDocPartChanged(*m_owner, *m_part);
        if (m_doc)
            CountDocChange(*m_doc, *m_part);
    }
    explicit operator bool() const { return m_part != nullptr; }
    // An edit that goes on (a dialog held open over the part) counts what it
    // has changed so far, whatever its kind, so that a tool lets go of what
    // the change freed before the window draws it again.
    void CountChange() const
    {
        if (m_owner)
            CountDocChange(*m_owner, *m_part);
    }
    // The change turned out to leave the part as it was (a drag that ended
    // where it began): the end marks nothing.
    void LeftUnchanged() { m_marks = false; }
    // What the edit changed was taken back (a dialog's Cancel after its
    // Apply): the part's mark is as it was when the edit began, and the end
    // marks nothing.
    void GivenBack()
    {
        m_marks = false;
        if (m_part)
            PutPartMarkBack(*m_part, m_markedBefore);
    }
    Part *operator->() const { return m_part; }
    Part &operator*() const { return *m_part; }

private:
    CZelDoc *m_doc;   // counts as the edit ends
    CZelDoc *m_owner; // the document, whether or not the end counts
    Part *m_part;
    bool m_marks;        // marks the part changed as the edit ends
    bool m_markedBefore; // the part's mark when the edit began
};

#endif
