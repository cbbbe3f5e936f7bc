// CDocEdit: an edit of one part of the project document (a list, the image,
// the world file) by a view, a tool or a dialog, and DocEditCount, whether
// that edit counts as a change of the document.
#ifndef ZEL_APP_DOCEDIT_H
#define ZEL_APP_DOCEDIT_H

class CZelDoc;

struct CRasterImage;

// Moves the document's change counter (CZelDoc::NoteChange); the scopes
// below call it as they end, where the document is not yet complete.
void CountDocChange(CZelDoc &doc);
// The end of an edit of one part. An edit of the image may have left other
// pixels: an RGB image's display palette is built again from them when the
// image is next read, and the change is counted (DocImageCommands.cpp).
template <class Part> void CountDocChange(CZelDoc &doc, Part &) { CountDocChange(doc); }
void CountDocChange(CZelDoc &doc, CRasterImage &image);

// Whether an edit of a part of the document counts as a change (CZelDoc's
// change counter). NotCounted: the steps of a document operation that
// counts its change itself, and edits that free nothing a tool may point to
// (a file's path, the triangles, colours and fonts). The mouse tool's own
// edits take the ToolUndoEdit path below instead.
enum class DocEditCount { Counted, NotCounted };

// The mouse tool's own edit, which its undo records follow: the change is
// not counted, since the tool must not forget what it has just recorded.
// The tool marks the list modified itself once the edit is done.
struct ToolUndoEdit {
    explicit ToolUndoEdit() = default;
};
inline constexpr ToolUndoEdit kToolUndoEdit{};

// Which of the two an edit is: what the document's Edit... functions take,
// so that each has one form for both.
class DocEditKind {
public:
    DocEditKind(DocEditCount count = DocEditCount::Counted) : m_counted(count == DocEditCount::Counted) {}
    DocEditKind(ToolUndoEdit) : m_counted(false) {}
    bool Counted() const { return m_counted; }

private:
    bool m_counted;
};

// Access to one part of the document while the edit lasts; when it ends,
// the document's change is counted once, so that the tools, the autosave
// and the 3-D drape see it. Made by the document's Edit... functions; held
// only as long as the edit.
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
