// CDocEdit: an edit of one part of the project document (a list, the image,
// the world file) by a view, a tool or a dialog, and DocEditCount, whether
// that edit counts as a change of the document.
#ifndef ZEL_APP_DOCEDIT_H
#define ZEL_APP_DOCEDIT_H

#include <array>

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
// Pixels that exist in no file yet (a scan, fused planes, a mosaic) are
// told to the document by CZelDoc::ImagePixelsChanged.
template <class Part> void CountDocChange(CZelDoc &doc, Part &part)
{
    CountDocChange(doc, static_cast<const void *>(&part));
}
void CountDocChange(CZelDoc &doc, CRasterImage &image);

// Whether an edit of a part of the document counts as a change (CZelDoc's
// change counter, which the tools, the autosave and the 3-D drape follow).
// NotCounted: the steps of a document operation that counts its change
// itself, and edits that free nothing a tool may point to (a file's path,
// the triangles, colours and fonts). Whether the part was modified is not
// the edit's to say: the part tells that from its data (CSavedState).
enum class DocEditCount { Counted, NotCounted };

// The mouse tool's own edit, which its undo records follow: the change is
// not counted, since the tool must not forget what it has just recorded.
struct ToolUndoEdit {
    explicit ToolUndoEdit() = default;
};
inline constexpr ToolUndoEdit kToolUndoEdit{};

// Which of these an edit is: what the document's Edit... functions take,
// so that each has one form for all.
class DocEditKind {
public:
    DocEditKind(DocEditCount count = DocEditCount::Counted) : m_counted(count == DocEditCount::Counted) {}
    DocEditKind(ToolUndoEdit) : m_counted(false) {}
    bool Counted() const { return m_counted; }

private:
    bool m_counted;
};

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

// Access to one part of the document while the edit lasts; when a counted
// edit ends, the document's change is counted once, so that the tools, the
// autosave and the 3-D drape see it. Made by the document's Edit...
// functions; held only as long as the edit.
template <class Part> class CDocEdit {
public:
    CDocEdit(CZelDoc &doc, Part &part, DocEditKind kind = {})
        : m_doc(kind.Counted() ? &doc : nullptr), m_owner(&doc), m_part(&part)
    {
    }
    // No document, no part: what a tool holds when its window has no document.
    CDocEdit() : m_doc(nullptr), m_owner(nullptr), m_part(nullptr) {}
    CDocEdit(CDocEdit &&other) noexcept : m_doc(other.m_doc), m_owner(other.m_owner), m_part(other.m_part)
    {
        other.m_doc = nullptr;
    }
    CDocEdit(const CDocEdit &) = delete;
    CDocEdit &operator=(const CDocEdit &) = delete;
    CDocEdit &operator=(CDocEdit &&) = delete;
    ~CDocEdit()
    {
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
    Part *operator->() const { return m_part; }
    Part &operator*() const { return *m_part; }

private:
    CZelDoc *m_doc;   // counts as the edit ends
    CZelDoc *m_owner; // the document, whether or not the end counts
    Part *m_part;
};

#endif
