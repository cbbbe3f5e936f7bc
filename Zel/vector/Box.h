// Text blocks: rectangles around single characters or symbols of a scanned
// map. Blocks that follow each other along a word are linked into a string,
// first to last, and the character recogniser reads each string into one
// note. The document keeps two lists: text blocks and intersection symbols
// (unlinked marks where grid lines meet).
//
// Strings: every link is mutual (a block's next has that block as its
// prev), every string is open (its first block has no prev, its last no
// next) and all blocks of a string belong to one list. Every operation here
// keeps it so: a link that would close a string into a ring is refused,
// blocks lose their links on both sides before they are deleted or taken
// out, and relinking cuts the former partners loose.
//
// Ownership: the list owns its blocks (OwningList). A selection that does
// not own them (CollectAlongLine) is a BoxView.
#ifndef ZEL_VECTOR_BOX_H
#define ZEL_VECTOR_BOX_H

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "platform/Archive.h"
#include "platform/DrawContext.h"
#include "platform/WinTypes.h"
#include "platform/OwningList.h"

class CChainList;
class Scalable;

// The view's conversion of an image rectangle to a client rectangle.
using ImageToClientRectFn = std::function<RECT(const RECT &)>;

class CBox : public CObject {
    DECLARE_SERIAL(CBox)

public:
    CBox() = default;
    ~CBox() override = default;
    CBox(const CBox &) = delete;
    CBox &operator=(const CBox &) = delete;

    int32_t m_tag = 0;       // 0 detected, -1 drawn with the text tool, any value from a file
    RECT m_rect{0, 0, 0, 0}; // image pixels; right and bottom exclusive for point hits
    CBox *m_prev = nullptr;  // the block before this one in its string (not owned)
    CBox *m_next = nullptr;  // the block after this one in its string (not owned)

    // ((left + right) / 2, (top + bottom) / 2), halves truncated.
    POINT GetCentre() const;
    // Cuts the links to both neighbours on both sides.
    void Unlink();

    // The tag and the rectangle (five int32); links are not stored.
    void Serialize(CArchive &ar) override;
};

// Blocks that a CBoxList owns, selected; it deletes none.
using BoxView = ListView<CBox>;

class CBoxList : public CObject, public OwningList<CBox> {
    DECLARE_SERIAL(CBoxList)

public:
    // One record as the writers store it: the block, and whether the next
    // record continues its string.
    struct Record {
        CBox *box;
        bool continued;
    };

    CBoxList() = default;
    // Deletes the blocks still in the list.
    ~CBoxList() override;
    CBoxList(const CBoxList &) = delete;
    CBoxList &operator=(const CBoxList &) = delete;

    // --- Properties ---
    COLORREF m_color = 255;       // pen colour (red); intersection symbols use 0xFA0000
    int m_penWidth = 1;           // device pixels
    std::string m_path;           // the last ".blk" file read or written
    float m_linkDistance = 5.0f;  // distance of the last linking; not archived

    // --- The container: OwningList<CBox> (count, positions, add, detach,
    // erase, moving between lists); the modified flag is not archived. A
    // block taken out or deleted through it keeps its links: the operations
    // below cut them first.

    // --- Blocks ---
    // A block without links, appended; sets modified; null when memory runs out.
    CBox *AddBox(const RECT &rect, int tag);
    // A default block, appended (the archive reader); sets modified; null
    // when memory runs out.
    CBox *AddEmptyBox();
    // Deletes every block; modified 0.
    void DeleteAll();
    // Deletes the blocks meeting rect after cutting their links; sets
    // modified even when none matched.
    void DeleteInRect(const RECT &rect);
    // Cuts the block's links, deletes it and returns its rectangle (all zero
    // for end()); sets modified.
    RECT DeleteAt(Position pos);
    // Cuts the block's links and deletes it; FALSE for a null block or one
    // the list does not hold. Sets modified.
    BOOL DeleteBox(CBox *box);
    // The first block containing the point, its links cut, taken out of the
    // list and handed to the caller; null when none. Sets modified when one
    // was taken.
    std::unique_ptr<CBox> DetachAtPoint(POINT p);
    // The first block (list order) with left <= x < right and top <= y <
    // bottom, and its position; null and end() when none.
    CBox *FindBoxAtPoint(POINT p, Position *pos);
    Position FindPositionAtPoint(POINT p);

    // Each block's corners where the map puts them (a change of the image's
    // geometry: geometry/PositionMap.h), rounded to whole positions; links
    // stay. Sets modified unless the list is empty.
    void FollowImageMap(const class CPositionMap &map);

    // --- Grouping ---
    // Appends to out (which borrows them) the blocks meeting the bounding
    // rectangle of p1 and p2 grown by one pixel, nearest centre to p1 first
    // (the earlier block of equal distances first). Returns out's count.
    int CollectAlongLine(BoxView &out, POINT p1, POINT p2);
    // Links the blocks into one string in list order,
    // cutting their former partners loose; the first block's prev and the
    // last block's next stay unless keeping them would close a ring. The
    // last block; null for fewer than 2.
    CBox *LinkInOrder();
    // On 2 or more blocks: cuts the first block from
    // its prev and every link between blocks that follow each other in the
    // list, in either direction. The last block's next stays.
    void UnlinkInOrder();
    // Links free ends closer than the mean block width (stored as the link
    // distance); existing links stay. 0 for an empty list, else 1.
    int LinkByMeanWidth();
    // Sets the link distance and links free ends closer than it, first
    // cutting every link unless keep is set. Nothing on an empty list.
    // Modified stays. TRUE.
    BOOL Regroup(float distance, BOOL keep);

    // --- Detection ---
    // Blocks (tag 0) from the bounds of the lines at most w wide and h
    // high, overlapping ones merged, sizes filtered, linked by the mean
    // width; with a progress bar. The number of blocks.
    int DetectText(int w, int h, const CChainList &lines);
    // Blocks from the bounds of the lines at most w wide and h high, merged
    // while the union stays that small, those narrower than w - w/4 or lower
    // than h - h/4 dropped; not linked. The number of blocks.
    int DetectSymbols(int w, int h, const CChainList &lines);

    // --- Drawing ---
    // The outlines of the blocks meeting clip (image pixels) and a line from
    // each block's centre to its next's, in a solid pen of the list's
    // colour and width. TRUE.
    BOOL Draw(DrawContext &dc, const ImageToClientRectFn &toClient, const RECT &clip) const;
    // The same through the view's ImageToClientRect.
    BOOL Draw(DrawContext &dc, const Scalable &view, const RECT &clip) const;

    // --- Files and archive ---
    // "ZEL TEXT BLOCKS FILE", one "tag left top right bottom continued" line
    // per block, string by string, and "END". Appends, with links. FALSE
    // after "Error reading text blocks file." or "Invalid text blocks file.".
    BOOL ReadBlkFile(const char *path);
    // Clears modified; FALSE after "Error saving text blocks file.".
    BOOL WriteBlkFile(const char *path);
    // The records in the order the writers store them: each string from its
    // first block, in list order of the first blocks; a block no first block
    // reaches (damaged links) comes after them as a string of its own.
    std::vector<Record> GetRecords() const;
    // Colour, pen width, path, the number of records, and per record the
    // block and a WORD 1 when the next record continues its string, else 0.
    // Loading appends; a damaged archive throws CArchiveException and
    // leaves the list as it was. Both directions clear modified.
    void Serialize(CArchive &ar) override;

private:
    template <class Near> void LinkPass(Near isNear);
    // Cuts the block's links and deletes it; the position after it.
    Position EraseUnlinked(Position pos);
};

// LinkInOrder and UnlinkInOrder over a selection of blocks (in the view's
// order), such as the blocks CollectAlongLine found.
CBox *LinkInOrder(const BoxView &blocks);
void UnlinkInOrder(const BoxView &blocks);

#endif
