/*
 * Holds rectangular blocks and the strings they form, finds them from the bounds of lines, draws
 * them, and stores them in text files and archives. A string is a chain of m_prev and m_next
 * pointers between blocks, and both sides must agree: code that removes a single block unlinks it
 * first, and code that joins two sets both pointers. Detection adds blocks, merges them, filters
 * them by size and, for text, links them through LinkPass. Files hold no pointers; GetRecords puts
 * the blocks of a string one after another with a continued mark, and reading rebuilds the links
 * from that order.
 */
#include "vector/Box.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <cstdint>
#include <unordered_map>

#include "geometry/PositionMap.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"
#include "vector/ChainList.h"
#include "vector/SideFileText.h"
#include "draw/Scalable.h"

IMPLEMENT_SERIAL(CBox, nullptr, 1)
IMPLEMENT_SERIAL(CBoxList, nullptr, 1)

namespace {

const char *const kBlocksHeader = "ZEL TEXT BLOCKS FILE";

// Rectangles come from files: sizes and centres are taken in 64 bits.
int64_t Width(const RECT &r) { return static_cast<int64_t>(r.right) - r.left; }
int64_t Height(const RECT &r) { return static_cast<int64_t>(r.bottom) - r.top; }

// The first block of the string holding b. The walk is bounded so that
// links damaged outside this code cannot hold it forever.
const CBox *FirstOfString(const CBox *b, size_t limit)
{
    // A string of n blocks needs n - 1 steps back at most, so a limit of the list's size does not
    // cut a well-formed string short.
    for (size_t i = 0; b->m_prev && i <= limit; i++)
        b = b->m_prev;
    return b;
}

// Makes to the next of from, cutting both blocks' former partners on that
// side. Nothing when it would make a block its own neighbour.
void Join(CBox *from, CBox *to)
{
    if (from == to)
        return;
    // A former partner is cleared only when it really points back. With A-B and C-D linked,
    // joining A to D leaves B without a previous block and C without a next one.
    if (from->m_next && from->m_next != to && from->m_next->m_prev == from)
        from->m_next->m_prev = nullptr;
    if (to->m_prev && to->m_prev != from && to->m_prev->m_next == to)
        to->m_prev->m_next = nullptr;
    from->m_next = to;
    to->m_prev = from;
}

// Cuts a link between a and b in whichever direction it runs.
void CutBetween(CBox *a, CBox *b)
{
    if (a->m_next == b) {
        a->m_next = nullptr;
        if (b->m_prev == a)
            b->m_prev = nullptr;
    }
    if (b->m_next == a) {
        b->m_next = nullptr;
        if (a->m_prev == b)
            a->m_prev = nullptr;
    }
}

CBox *NewBox()
{
    try {
        // The failure becomes a null pointer here, which AddBox passes on to callers that test for
        // it.
        return new CBox;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

} // namespace

// ---- One block ----

POINT CBox::GetCentre() const
{
    POINT p;
    // The sum is taken in 64 bits because two large coordinates can overflow a LONG. The division
    // drops the fraction: 10 and 15 give 12.
    p.x = static_cast<LONG>((static_cast<int64_t>(m_rect.left) + m_rect.right) / 2);
    p.y = static_cast<LONG>((static_cast<int64_t>(m_rect.top) + m_rect.bottom) / 2);
    return p;
}

// The two neighbours are not joined to each other: taking B out of A-B-C leaves A and C as
// separate strings.
void CBox::Unlink()
{
    if (m_prev) {
        if (m_prev->m_next == this)
            m_prev->m_next = nullptr;
        m_prev = nullptr;
    }
    if (m_next) {
        if (m_next->m_prev == this)
            m_next->m_prev = nullptr;
        m_next = nullptr;
    }
}

void CBox::Serialize(CArchive &ar)
{
    // Five 32-bit values, read back in the order they are written. The links are left out because
    // CBoxList::Serialize stores them as a word after each block.
    if (ar.IsStoring()) {
        ar << m_tag << static_cast<int32_t>(m_rect.left) << static_cast<int32_t>(m_rect.top)
           << static_cast<int32_t>(m_rect.right) << static_cast<int32_t>(m_rect.bottom);
        return;
    }
    int32_t tag, l, t, r, b;
    ar >> tag >> l >> t >> r >> b;
    m_tag = tag;
    SetRect(&m_rect, l, t, r, b);
}

// ---- The container ----

CBoxList::~CBoxList() = default;

// Unlinking has to come before the erase, or the neighbours would keep pointers to a destroyed
// block. Loops go on from the returned position, since the one passed in is no longer usable.
CBoxList::Position CBoxList::EraseUnlinked(Position pos)
{
    if (pos == end())
        return pos;
    (*pos)->Unlink();
    return Erase(pos);
}

// ---- Blocks ----

CBox *CBoxList::AddBox(const RECT &rect, int tag)
{
    CBox *b = AddEmptyBox();
    if (b) {
        b->m_rect = rect;
        b->m_tag = tag;
    }
    return b;
}

CBox *CBoxList::AddEmptyBox()
{
    return AddNew([] { return std::unique_ptr<CBox>(NewBox()); });
}

void CBoxList::DeleteAll()
{
    Clear();
}

void CBoxList::FollowImageMap(const CPositionMap &map)
{
    if (IsEmpty())
        return;
    for (CBox *box : *this)
        FollowImageMapRect(map, &box->m_rect);
}

void CBoxList::DeleteInRect(const RECT &rect)
{
    for (Position it = begin(); it != end();) {
        if (RectsMeet((*it)->m_rect, rect)) {
            it = EraseUnlinked(it);
        } else {
            ++it;
        }
    }
}

RECT CBoxList::DeleteAt(Position pos)
{
    // The rectangle is copied out before the block goes, so the caller still learns which area it
    // covered. A position at the end gives the empty rectangle and changes nothing.
    RECT r{0, 0, 0, 0};
    if (pos == end())
        return r;
    r = (*pos)->m_rect;
    EraseUnlinked(pos);
    return r;
}

BOOL CBoxList::DeleteBox(CBox *box)
{
    if (!box)
        return FALSE;
    const Position pos = Find(box);
    if (pos == end())
        return FALSE;
    DeleteAt(pos);
    return TRUE;
}

std::unique_ptr<CBox> CBoxList::DetachAtPoint(POINT p)
{
    Position pos;
    CBox *b = FindBoxAtPoint(p, &pos);
    if (!b)
        return nullptr;
    // Cut first, so that the block handed to the caller and the blocks left in the list hold no
    // pointers to each other.
    b->Unlink();
    return Detach(pos);
}

CBox *CBoxList::FindBoxAtPoint(POINT p, Position *pos)
{
    // Where blocks overlap, the first one in list order wins.
    for (Position it = begin(); it != end(); ++it) {
        if (PtInRect(&(*it)->m_rect, p)) {
            if (pos)
                *pos = it;
            return *it;
        }
    }
    // Callers pass an unset position and use it afterwards, so a miss has to store the end.
    if (pos)
        *pos = end();
    return nullptr;
}

CBoxList::Position CBoxList::FindPositionAtPoint(POINT p)
{
    Position pos;
    FindBoxAtPoint(p, &pos);
    return pos;
}

// ---- Grouping ----

int CBoxList::CollectAlongLine(BoxView &out, POINT p1, POINT p2)
{
    if (IsEmpty())
        return 0;
    RECT search;
    // The ends may come in any order, so each side takes the smaller or larger one. A level line
    // has no height until the growth below: y 50 to 50 becomes 49 to 51.
    SetRect(&search, std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::max(p1.x, p2.x), std::max(p1.y, p2.y));
    // Grown by one pixel, held back at the ends of the int range.
    search.left = search.left > INT32_MIN ? search.left - 1 : search.left;
    search.top = search.top > INT32_MIN ? search.top - 1 : search.top;
    search.right = search.right < INT32_MAX ? search.right + 1 : search.right;
    search.bottom = search.bottom < INT32_MAX ? search.bottom + 1 : search.bottom;

    struct Candidate {
        CBox *box;
        double distance;
    };
    std::vector<Candidate> found;
    for (CBox *b : *this) {
        if (!RectsMeet(b->m_rect, search))
            continue;
        const POINT c = b->GetCentre();
        const double dx = static_cast<double>(c.x) - p1.x, dy = static_cast<double>(c.y) - p1.y;
        // The square of the distance sorts just like the distance and needs no root. It is
        // measured from p1, so the direction of the line decides which block comes first.
        found.push_back({b, dx * dx + dy * dy});
    }
    // Nearest first; a stable sort keeps the list order among equals.
    std::stable_sort(found.begin(), found.end(),
                     [](const Candidate &a, const Candidate &b) { return a.distance < b.distance; });
    for (const Candidate &c : found)
        out.Add(c.box);
    // The count is that of the whole view, including blocks it held before the call.
    return out.GetCount();
}

namespace {

// Over a list or a view of blocks: both hand out the blocks in order.
template <class Blocks> CBox *LinkBlocksInOrder(const Blocks &blocks)
{
    if (static_cast<size_t>(blocks.GetCount()) < 2)
        return nullptr;
    CBox *first = blocks.GetHead();
    // Two iterators one step apart visit each neighbouring pair; the check for fewer than two
    // blocks above is what allows the first step.
    for (auto it = blocks.begin(), next = std::next(it); next != blocks.end(); ++it, ++next)
        Join(*it, *next);
    // The blocks now run first to last. The only ring the kept outer links
    // can close passes through the first block: walking back from it must
    // end at a first block of a string, never at itself.
    const CBox *b = first->m_prev;
    // For example, with X outside the blocks and C-X and X-A linked, joining A, B, C keeps both
    // links and closes a ring. The walk from A goes X, C, B and meets A again, so X-A is cut.
    for (size_t steps = 0; b; steps++) {
        if (b == first || steps > static_cast<size_t>(blocks.GetCount()) + 1) {
            CBox *prev = first->m_prev;
            if (prev->m_next == first)
                prev->m_next = nullptr;
            first->m_prev = nullptr;
            break;
        }
        b = b->m_prev;
    }
    return blocks.GetTail();
}

template <class Blocks> void UnlinkBlocksInOrder(const Blocks &blocks)
{
    if (static_cast<size_t>(blocks.GetCount()) < 2)
        return;
    CBox *first = blocks.GetHead();
    // The first block also loses its link to a block before it, while the last one keeps its link
    // to a block after it.
    if (first->m_prev) {
        if (first->m_prev->m_next == first)
            first->m_prev->m_next = nullptr;
        first->m_prev = nullptr;
    }
    // Neighbours in this order that are not linked to each other stay as they are, even when each
    // belongs to some other string.
    for (auto it = blocks.begin(), next = std::next(it); next != blocks.end(); ++it, ++next)
        CutBetween(*it, *next);
}

} // namespace

CBox *CBoxList::LinkInOrder()
{
    return LinkBlocksInOrder(*this);
}

void CBoxList::UnlinkInOrder()
{
    UnlinkBlocksInOrder(*this);
}

CBox *LinkInOrder(const BoxView &blocks)
{
    return LinkBlocksInOrder(blocks);
}

void UnlinkInOrder(const BoxView &blocks)
{
    UnlinkBlocksInOrder(blocks);
}

// The link pass: free ends of blocks facing each other are joined when the
// distance between the facing edges' middles is near enough. A join that
// would close a string into a ring is refused (two very narrow blocks can
// pass both tests).
template <class Near> void CBoxList::LinkPass(Near isNear)
{
    const size_t limit = static_cast<size_t>(GetCount());
    const auto closesRing = [limit](const CBox *from, const CBox *to) {
        // The target has no previous block when this is asked, so it heads its own string. A ring
        // would arise exactly when that string is also the source's: in A-B-C, joining C to A is
        // refused because the first block of C is A.
        return from == to || FirstOfString(from, limit) == to;
    };
    const auto distance = [](int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
        const double dx = static_cast<double>(x2 - x1), dy = static_cast<double>(y2 - y1);
        // The fraction is dropped before the comparison, so a gap of 4.9 counts as 4 and passes a
        // limit of 4.5.
        return static_cast<int64_t>(std::sqrt(dx * dx + dy * dy));
    };
    for (Position ia = begin(); ia != end(); ++ia) {
        CBox *a = *ia;
        if (a->m_prev && a->m_next)
            continue;
        const int64_t cyA = a->m_rect.top + Height(a->m_rect) / 2;
        for (Position ib = std::next(ia); ib != end(); ++ib) {
            CBox *b = *ib;
            const int64_t cyB = b->m_rect.top + Height(b->m_rect) / 2;
            // The first test lets b follow a, from a's right edge to b's left; the second lets b
            // precede a. The first partner in list order that is near enough is taken, not the
            // nearest, so the order of the list affects the result.
            if (!a->m_next && !b->m_prev && isNear(distance(a->m_rect.right, cyA, b->m_rect.left, cyB)) &&
                !closesRing(a, b)) {
                a->m_next = b;
                b->m_prev = a;
            }
            if (!a->m_prev && !b->m_next && isNear(distance(a->m_rect.left, cyA, b->m_rect.right, cyB)) &&
                !closesRing(b, a)) {
                b->m_next = a;
                a->m_prev = b;
            }
            // Both ends are taken, so no later block can join this one.
            if (a->m_prev && a->m_next)
                break;
        }
    }
}

int CBoxList::LinkByMeanWidth()
{
    if (IsEmpty())
        return 0;
    int64_t sum = 0;
    for (const CBox *b : *this)
        sum += Width(b->m_rect);
    // Whole-number division: widths 10, 20 and 31 give 61 / 3 = 20, so a gap of 19 links two
    // blocks and a gap of 20 does not. The list is not empty here, which keeps the divisor above
    // zero.
    const int64_t mean = sum / static_cast<int64_t>(GetCount());
    m_linkDistance = static_cast<float>(mean);
    LinkPass([mean](int64_t d) { return d < mean; });
    return 1;
}

BOOL CBoxList::Regroup(float distance, BOOL keep)
{
    if (IsEmpty())
        return TRUE;
    m_linkDistance = distance;
    // Clearing both pointers of every block needs no Unlink, as no half link can remain inside the
    // list. With keep set, the pass only fills ends that are still free.
    if (!keep)
        for (CBox *b : *this)
            b->m_prev = b->m_next = nullptr;
    LinkPass([distance](int64_t d) { return static_cast<float>(d) < distance; });
    return TRUE;
}

// ---- Detection ----

namespace {

const char *const kDetectNoMemory = "DetectText: Out of memory, can not continue.";

} // namespace

// Blocks already in the list are not cleared first: they are merged, filtered and linked together
// with the new ones. Each way out after ProgressBegin has to call ProgressEnd. When memory runs
// out, the blocks added so far stay, neither merged nor filtered.
int CBoxList::DetectText(int w, int h, const CChainList &lines)
{
    UiServices &ui = Ui();
    const int64_t range = std::min<int64_t>(2 * static_cast<int64_t>(lines.GetCount()), INT32_MAX);
    ui.ProgressBegin(0, static_cast<int>(range));
    for (const CChain *c : lines) {
        if (Width(c->m_bounds) <= w && Height(c->m_bounds) <= h && !AddBox(c->m_bounds, 0)) {
            ui.ProgressEnd();
            ui.Message(kDetectNoMemory, MsgIcon::Error);
            return GetCount();
        }
        ui.ProgressStep();
    }
    if (IsEmpty()) {
        ui.ProgressEnd();
        return 0;
    }

    // Merge: a block overlapping a later one is folded into it; the later
    // one is then compared again with the blocks after it.
    for (Position ia = begin(); ia != end();) {
        ui.ProgressStep();
        CBox *a = *ia;
        Position ib = std::next(ia);
        while (ib != end() && !RectsMeet(a->m_rect, (*ib)->m_rect))
            ++ib;
        if (ib == end()) {
            ++ia;
            continue;
        }
        // Growing the later block lets a merge spread. With spans 0-10, 8-20 and 18-30 on one row,
        // the first folds into the second as 0-20, which then meets the third and gives 0-30.
        UnionRect(&(*ib)->m_rect, &(*ib)->m_rect, &a->m_rect);
        ia = EraseUnlinked(ia);
    }

    // Size filter.
    const int64_t maxW = static_cast<int64_t>(w) + w / 2, maxH = static_cast<int64_t>(h) + h / 2;
    for (Position it = begin(); it != end();) {
        ui.ProgressStep();
        const int64_t bw = Width((*it)->m_rect), bh = Height((*it)->m_rect);
        // For w 20 and h 30, blocks up to 30 by 45 stay. A small one goes only when it is under 10
        // wide and also under 15 high, so a thin upright shape of 2 by 20 is kept.
        if (bw > maxW || bh > maxH || (bw < w / 2 && bh < h / 2)) {
            it = EraseUnlinked(it);
        } else {
            ++it;
        }
    }
    ui.ProgressEnd();

    // Linking comes after the filter, so that dropped blocks neither shift the mean width nor take
    // up a link.
    LinkByMeanWidth();
    return GetCount();
}

int CBoxList::DetectSymbols(int w, int h, const CChainList &lines)
{
    // Running out of memory only ends the collection; the blocks added until then are still merged
    // and filtered.
    for (const CChain *c : lines)
        if (Width(c->m_bounds) <= w && Height(c->m_bounds) <= h && !AddBox(c->m_bounds, 0))
            break;
    if (IsEmpty())
        return 0;

    for (Position ia = begin(); ia != end();) {
        CBox *a = *ia;
        RECT merged{0, 0, 0, 0};
        Position ib = std::next(ia);
        for (; ib != end(); ++ib) {
            // Size decides here, not overlap: with w and h 20, spans 0-8 and 12-20 on one row
            // merge into 0-20 although they do not touch. After the break, merged holds the union
            // with the block at ib.
            UnionRect(&merged, &a->m_rect, &(*ib)->m_rect);
            if (Width(merged) <= w && Height(merged) <= h)
                break;
        }
        if (ib == end()) {
            ++ia;
            continue;
        }
        (*ib)->m_rect = merged;
        ia = EraseUnlinked(ia);
    }

    // The allowance is a quarter of the size but at least 1: w 20 asks for a width of 15 or more,
    // w 3 for 2 or more. Unlike in DetectText, falling short in one direction is enough to drop a
    // block.
    const int dw = w / 4 != 0 ? w / 4 : 1, dh = h / 4 != 0 ? h / 4 : 1;
    const int64_t minW = static_cast<int64_t>(w) - dw, minH = static_cast<int64_t>(h) - dh;
    for (Position it = begin(); it != end();) {
        if (Width((*it)->m_rect) < minW || Height((*it)->m_rect) < minH) {
            it = EraseUnlinked(it);
        } else {
            ++it;
        }
    }
    return GetCount();
}

// ---- Drawing ----

BOOL CBoxList::Draw(DrawContext &dc, const ImageToClientRectFn &toClient, const RECT &clip) const
{
    if (IsEmpty())
        return TRUE;
    Pen pen;
    pen.style = PenStyle::Solid;
    pen.width = m_penWidth;
    pen.colour = m_color;
    dc.SetPen(pen);
    // An empty function would throw when called, so without one the rectangles are drawn
    // unchanged.
    const auto map = [&](const RECT &r) { return toClient ? toClient(r) : r; };
    const auto centre = [](const RECT &r) {
        POINT p;
        p.x = static_cast<LONG>((static_cast<int64_t>(r.left) + r.right) / 2);
        p.y = static_cast<LONG>((static_cast<int64_t>(r.top) + r.bottom) / 2);
        return p;
    };
    for (const CBox *b : *this) {
        // The test runs before the mapping, so clip has to be in the blocks' own coordinates, not
        // the client's.
        if (!RectsMeet(b->m_rect, clip))
            continue;
        const RECT r = map(b->m_rect);
        dc.Line(r.left, r.top, r.right, r.top);
        dc.Line(r.right, r.top, r.right, r.bottom);
        dc.Line(r.right, r.bottom, r.left, r.bottom);
        dc.Line(r.left, r.bottom, r.left, r.top);
        if (b->m_next) {
            // The middles come from the mapped rectangles, so the link line meets the outlines as
            // they are drawn.
            const POINT c1 = centre(r), c2 = centre(map(b->m_next->m_rect));
            dc.Line(c1.x, c1.y, c2.x, c2.y);
        }
    }
    return TRUE;
}

BOOL CBoxList::Draw(DrawContext &dc, const Scalable &view, const RECT &clip) const
{
    return Draw(dc, [&view](const RECT &r) { return view.ImageToClientRect(r); }, clip);
}

// ---- Records, files and archive ----

std::vector<CBoxList::Record> CBoxList::GetRecords() const
{
    std::vector<Record> out;
    out.reserve(static_cast<size_t>(GetCount()));
    // Each block's place in the list, so that a walk stays inside the list
    // and never writes a block twice.
    std::unordered_map<const CBox *, size_t> index;
    index.reserve(static_cast<size_t>(GetCount()));
    // The map's size is read before the insertion, so the first block gets 0, the next 1, and so
    // on.
    for (const CBox *b : *this)
        index.emplace(b, index.size());
    std::vector<bool> written(static_cast<size_t>(GetCount()), false);
    const auto place = [&](const CBox *b) {
        const auto it = index.find(b);
        // SIZE_MAX marks a block that is not in this list; a string leading to one ends there.
        return it == index.end() ? SIZE_MAX : it->second;
    };
    size_t i = 0;
    // Strings are written from their first blocks, so the records can differ from the list order:
    // A, B, C with A linked to C gives A continued, C, B.
    for (CBox *head : *this) {
        const size_t at = i++;
        if (head->m_prev || written[at])
            continue;
        written[at] = true;
        for (CBox *b = head; b;) {
            CBox *next = b->m_next;
            const size_t nextAt = next ? place(next) : SIZE_MAX;
            const bool continued = nextAt != SIZE_MAX && !written[nextAt];
            out.push_back({b, continued});
            if (continued)
                written[nextAt] = true;
            b = continued ? next : nullptr;
        }
    }
    // What is left has a previous block but was not reached from any first block, as in a ring.
    // Each such block becomes a string of its own, so every block gets exactly one record.
    i = 0;
    for (CBox *b : *this)
        if (!written[i++])
            out.push_back({b, false});
    return out;
}

BOOL CBoxList::WriteBlkFile(const char *path)
{
    TextFileWriter file(path ? path : "");
    if (!path || !file.IsOpen()) {
        Ui().Message("Error saving text blocks file.", MsgIcon::Error);
        return FALSE;
    }
    // The path is taken over only once the file is open, so a failed open keeps the earlier one.
    m_path = path;
    file.Printf("%s\n", kBlocksHeader);
    for (const Record &r : GetRecords()) {
        const RECT &rc = r.box->m_rect;
        file.Printf("%d %d %d %d %d %d\n", static_cast<int>(r.box->m_tag), static_cast<int>(rc.left),
                    static_cast<int>(rc.top), static_cast<int>(rc.right), static_cast<int>(rc.bottom),
                    r.continued ? 1 : 0);
    }
    file.Write("END");
    if (!file.Close()) {
        Ui().Message("Error saving text blocks file.", MsgIcon::Error);
        return FALSE;
    }
    return TRUE;
}

BOOL CBoxList::ReadBlkFile(const char *path)
{
    SideFileLines lines;
    if (!path || !lines.Open(path)) {
        Ui().Message("Error reading text blocks file.", MsgIcon::Error);
        return FALSE;
    }
    m_path = path;
    std::string line;
    if (!lines.Next(line) || !SideFileEqualsNoCase(line, kBlocksHeader)) {
        Ui().Message("Invalid text blocks file.", MsgIcon::Error);
        return FALSE;
    }
    int tag, l, t, r, b, continued;
    const auto parse = [&](const std::string &text) {
        // parse and add share these variables, so add may only follow a parse that found all six
        // numbers.
        return ScanC(text.c_str(), "%d %d %d %d %d %d", &tag, &l, &t, &r, &b, &continued) == 6;
    };
    const auto add = [&]() {
        RECT rc;
        SetRect(&rc, l, t, r, b);
        CBox *box = AddBox(rc, tag);
        if (!box)
            Ui().Message("Out of memory.", MsgIcon::Error);
        return box;
    };
    while (lines.Next(line)) {
        if (line.find("END") != std::string::npos || !parse(line))
            break;
        CBox *prev = add();
        if (!prev)
            return TRUE;
        // The mark tested is that of the line read last, so marks 1, 1, 0 make one string of three
        // blocks. A line that does not parse ends the string with the blocks it has.
        while (continued != 0) {
            if (!lines.Next(line) || !parse(line))
                break;
            CBox *box = add();
            if (!box)
                return TRUE;
            prev->m_next = box;
            box->m_prev = prev;
            prev = box;
        }
    }
    return TRUE;
}

void CBoxList::Serialize(CArchive &ar)
{
    // This has to match what CBox::Serialize writes plus the word after it, 22 bytes in all; a new
    // field in the block changes both.
    constexpr size_t kRecordBytes = 5 * 4 + 2; // the block and its continued word
    if (ar.IsStoring()) {
        const std::vector<Record> records = GetRecords();
        ar << static_cast<int32_t>(m_color) << static_cast<int32_t>(m_penWidth);
        ar.WriteString(m_path);
        ar << static_cast<int32_t>(records.size());
        for (const Record &r : records) {
            r.box->Serialize(ar);
            ar << static_cast<uint16_t>(r.continued ? 1 : 0);
        }
        return;
    }

    int32_t color, penWidth, count;
    ar >> color >> penWidth;
    std::string path = ar.ReadString();
    ar >> count;
    if (count < 0)
        CArchive::Throw(CArchiveException::generic, "negative text block count");
    // The product needs 64 bits: 200 million records already come to 4.4 billion bytes. The check
    // comes before memory is reserved for the count.
    ar.Require(static_cast<uint64_t>(count) * kRecordBytes);

    // Read aside first: a short archive throws and leaves the list as it was.
    std::vector<std::unique_ptr<CBox>> loaded;
    loaded.reserve(static_cast<size_t>(count));
    CBox *prev = nullptr;
    for (int32_t i = 0; i < count; i++) {
        auto box = std::make_unique<CBox>();
        box->Serialize(ar);
        uint16_t continued;
        ar >> continued;
        if (prev) {
            prev->m_next = box.get();
            box->m_prev = prev;
        }
        // A zero mark clears prev, so the next record starts a new string. A mark on the last
        // record has no effect.
        prev = continued != 0 ? box.get() : nullptr;
        loaded.push_back(std::move(box));
    }

    m_color = static_cast<COLORREF>(color);
    m_penWidth = penWidth;
    m_path.swap(path);
    // The links point at the blocks themselves, so they stay valid while ownership moves into the
    // list. The loaded blocks go behind those already there.
    for (auto &b : loaded)
        AddTail(std::move(b));
}
