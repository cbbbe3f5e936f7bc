// Picking lines near a point, selecting lines by rectangle, layer and ID,
// and collecting the lines that a drawn segment crosses.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <new>
#include <vector>

#include "vector/ChainList.h"
#include "vector/ChainPickedList.h"
#include "vector/LayerItems.h"

namespace {

// Walks a line list in order and tests lines by bounds, layer, ID or distance, then returns,
// lists, moves, erases or alters the matches. The radius searches share FindNearestWithin, which
// ranks candidates in a Nearest; the searches over the whole list keep their own best and start
// from kNoPickLimit. A ChainView is given pointers only, while a CChainList takes over the lines
// moved to it. The undoable edits fill three lists: copies for the state before a change, changed
// for the altered lines, removed for the lines taken out. The crossing search feeds
// CChainPickedList, whose sorted entries RenumberIds then numbers in order.
bool InsideRect(const CChain &c, const RECT &r)
{
    const RECT &b = c.m_bounds;
    return b.left >= r.left && b.top >= r.top && b.right <= r.right && b.bottom <= r.bottom;
}

// The square of half side radius around p, corners truncated.
RECT PickBox(const CPointf &p, int radius)
{
    const double r = radius;
    RECT box;
    // The sums are made in double and cut to integers last: x = 10.7 with radius 3 gives 7.7 and
    // 13.7, so left is 7 and right is 13.
    SetRect(&box, TruncToInt(p.x - r), TruncToInt(p.y - r), TruncToInt(p.x + r), TruncToInt(p.y + r));
    return box;
}

// The nearest accepted candidate: strictly smaller distances replace, so the
// first of equals stays; negative (an empty line) and NaN distances never win.
struct Nearest {
    CChainList::Position pos;
    float best = 0.0f;
    // Until this is set, best holds no distance; without the flag its initial 0 would turn away
    // every candidate.
    bool found = false;

    explicit Nearest(CChainList::Position none) : pos(none) {}
    void Offer(CChainList::Position at, float d)
    {
        if (d >= 0.0f && (!found || d < best)) {
            best = d;
            pos = at;
            found = true;
        }
    }
};

// The squared distance from p to the nearer end of a line with vertices.
float EndDistanceSquared(const CChain &c, const CPointf &p)
{
    // front and back need at least one vertex, so callers must pass over empty lines first.
    const float a = PointDistanceSquaredF(p, c.Points().front());
    const float b = PointDistanceSquaredF(p, c.Points().back());
    return std::min(a, b);
}

// The starting best of the searches over every line; a candidate must be strictly below it. The
// end searches compare squared distances with it, so an end 999 units away passes (998001) and one
// 1000 units away does not (1000000).
constexpr float kNoPickLimit = 999999.0f;

} // namespace

// --- Searches within the pick radius ------------------------------------------------------

template <class Accept, class Measure>
static CChainList::Position FindNearestWithin(CChainList &list, const CPointf &p, int radius, Accept accept,
                                              Measure measure)
{
    const RECT box = PickBox(p, radius);
    Nearest n(list.end());
    for (CChainList::Position it = list.begin(); it != list.end(); ++it) {
        const CChain &c = **it;
        // The radius acts only through this box: measure ranks the lines that pass both tests, and
        // its result is not compared with the radius. When no line passes, n still holds end().
        if (!c.MeetsRect(box) || !accept(c))
            continue;
        n.Offer(it, measure(c));
    }
    return n.pos;
}

CChainList::Position CChainList::FindNearestPosition(const CPointf &p)
{
    return FindNearestWithin(
        *this, p, m_pickRadius, [](const CChain &) { return true; },
        [&p](const CChain &c) { return c.DistanceToPoint(p); });
}

CChain *CChainList::FindNearestChain(const CPointf &p)
{
    const Position pos = FindNearestPosition(p);
    // end() names no line, so it has to be turned into null before the position is dereferenced.
    return pos == end() ? nullptr : *pos;
}

CChain *CChainList::FindNearestOtherChain(const CPointf &p, const CChain *excluded, BOOL sameLayer)
{
    // The layer to match is read from excluded, so without an excluded line sameLayer has no
    // effect and the plain search answers.
    if (!excluded)
        return FindNearestChain(p);
    const Position pos = FindNearestWithin(
        *this, p, m_pickRadius,
        [excluded, sameLayer](const CChain &c) {
            return &c != excluded && (!sameLayer || c.m_layer == excluded->m_layer);
        },
        [&p](const CChain &c) { return c.DistanceToPoint(p); });
    return pos == end() ? nullptr : *pos;
}

CChainList::Position CChainList::FindNearestPositionSkippingLayers(const CPointf &p, const std::vector<int> *layers)
{
    return FindNearestWithin(
        *this, p, m_pickRadius, [layers](const CChain &c) { return !c.IsLayerInList(layers); },
        [&p](const CChain &c) { return c.DistanceToPoint(p); });
}

CChain *CChainList::FindNearestChainSkippingLayers(const CPointf &p, const std::vector<int> *layers)
{
    const Position pos = FindNearestPositionSkippingLayers(p, layers);
    return pos == end() ? nullptr : *pos;
}

CChain *CChainList::FindNearestChainAndPositionSkippingLayers(const CPointf &p, const std::vector<int> *layers,
                                                              Position *pos)
{
    const Position at = FindNearestPositionSkippingLayers(p, layers);
    // The position is written on failure too, as end(), so the caller is not left with an old
    // value.
    if (pos)
        *pos = at;
    return at == end() ? nullptr : *at;
}

CChainList::Position CChainList::FindNearestVertexPositionSkippingLayers(const CPointf &p,
                                                                        const std::vector<int> *layers)
{
    // Ranks by the nearest vertex instead of the nearest part of the line: a long segment running
    // through p can lose to a line that has a vertex closer by. The box test is the same as in the
    // other radius searches, so the winning vertex itself may lie outside the box.
    return FindNearestWithin(
        *this, p, m_pickRadius, [layers](const CChain &c) { return !c.IsLayerInList(layers); },
        [&p](const CChain &c) { return c.NearestVertexDistance(p); });
}

CChain *CChainList::FindNearestVertexChainSkippingLayers(const CPointf &p, const std::vector<int> *layers)
{
    const Position pos = FindNearestVertexPositionSkippingLayers(p, layers);
    return pos == end() ? nullptr : *pos;
}

// --- Searches over every line -------------------------------------------------------------

CChain *CChainList::FindNearestEndChain(const CPointf &p, const CChain *excluded)
{
    CChain *best = nullptr;
    float bestD = kNoPickLimit;
    for (CChain *c : *this) {
        // The emptiness test must come before EndDistanceSquared, which reads the first and last
        // vertex. A null excluded leaves no line out.
        if (c == excluded || c->IsEmpty())
            continue;
        const float d = EndDistanceSquared(*c, p);
        if (d < bestD) {
            bestD = d;
            best = c;
        }
    }
    return best;
}

CChain *CChainList::FindNearestEndChainOnLayer(const CPointf &p, int layer, const CChain *excluded, Position *pos)
{
    // Keeps a position instead of a pointer so that the caller can also be given the place in the
    // list; end() stands for nothing found, both here and in *pos.
    Position bestPos = end();
    float bestD = kNoPickLimit;
    for (Position it = begin(); it != end(); ++it) {
        const CChain *c = *it;
        if (c == excluded || c->m_layer != layer || c->IsEmpty())
            continue;
        const float d = EndDistanceSquared(*c, p);
        if (d < bestD) {
            bestD = d;
            bestPos = it;
        }
    }
    if (pos)
        *pos = bestPos;
    return bestPos == end() ? nullptr : *bestPos;
}

CChain *CChainList::FindNearestVertexChain(const CPointf &p, const CChain *excluded)
{
    CChain *best = nullptr;
    float bestD = kNoPickLimit;
    for (CChain *c : *this) {
        if (c == excluded)
            continue;
        const float d = c->NearestVertexDistance(p);
        // There is no emptiness test in this loop, so the sign check does that work: the negative
        // distance of an empty line would otherwise beat every real one.
        if (d >= 0.0f && d < bestD) {
            bestD = d;
            best = c;
        }
    }
    return best;
}

// --- Selections by rectangle --------------------------------------------------------------

int CChainList::GetChainsInsideRect(const RECT &rect, ChainView &out)
{
    // Counts the lines added by this call only; out is not cleared first. Unlike
    // PickChainsInsideRect, this takes lines of any layer and any vertex count.
    int count = 0;
    for (CChain *c : *this) {
        if (InsideRect(*c, rect)) {
            out.Add(c);
            count++;
        }
    }
    return count;
}

namespace {

bool IsPickedInside(const CChain &c, const RECT &rect, const std::vector<int> *layers)
{
    // Empty lines and single points are never picked, even when their bounds lie inside.
    return c.GetCount() >= 2 && !c.IsLayerInList(layers) && InsideRect(c, rect);
}

// The undo record of a line about to change: a copy (pen style too) in
// copies and the line itself named in changed. Without memory for the copy
// the line goes unrecorded.
void RecordChange(CChain &line, CChainList &copies, ChainView &changed)
{
    CChain *copy = copies.NewChain();
    if (!copy)
        return;
    // The line is named in changed only once its copy has succeeded, and a failed copy is deleted
    // again, so every entry made here in changed has its counterpart in copies.
    if (copy->CopyFrom(line)) {
        copy->m_penStyle = line.m_penStyle;
        changed.Add(&line);
    } else {
        copies.DeleteChain(copy);
    }
}

} // namespace

void CChainList::PickChainsInsideRect(CChainList &out, const RECT &rect, const std::vector<int> *layers)
{
    if (IsRectEmpty(&rect))
        return;
    // This overload hands the matches to MoveIf with out as the target; the ChainView overload
    // below applies the same test but leaves this list as it is.
    MoveIf(out, [&](const CChain *c) { return IsPickedInside(*c, rect, layers); });
}

void CChainList::PickChainsInsideRect(ChainView &out, const RECT &rect, const std::vector<int> *layers)
{
    if (IsRectEmpty(&rect))
        return;
    for (CChain *c : *this)
        if (IsPickedInside(*c, rect, layers))
            out.Add(c);
}

void CChainList::DeleteChainsInRect(const RECT &rect)
{
    for (Position it = begin(); it != end();) {
        // Meeting the rectangle is enough: a line that is only partly inside is deleted whole.
        if ((*it)->MeetsRect(rect)) {
            // Erase gives back the following position; the old one must not be advanced after its
            // entry is gone.
            it = Erase(it);
        } else {
            ++it;
        }
    }
}

int CChainList::DeleteChainsByClosure(const RECT &rect, BOOL openLines, BOOL closedLines)
{
    // An empty rectangle means the whole list here, whereas in PickChainsInsideRect and
    // MoveChainsInRect it means no lines at all.
    const bool all = IsRectEmpty(&rect) != FALSE;
    int count = 0;
    for (Position it = begin(); it != end();) {
        const CChain &c = **it;
        bool remove = false;
        if (all || c.MeetsRect(rect)) {
            const bool closed = c.IsClosed(0) != FALSE;
            // Each flag admits one kind: with both set every line reached goes, with neither set
            // none does.
            remove = (closed && closedLines) || (!closed && openLines);
        }
        if (remove) {
            it = Erase(it);
            count++;
        } else {
            ++it;
        }
    }
    return count;
}

int CChainList::MoveChainsInRect(const RECT &rect, CChainList &out, BOOL inside)
{
    // Moving into the same list would put each taken line back at the tail, where the loop would
    // meet it again and never finish.
    if (IsRectEmpty(&rect) || &out == this)
        return 0;
    int count = 0;
    for (Position it = begin(); it != end();) {
        const CChain &c = **it;
        // With inside set, the bounds must lie wholly in rect, edges included; otherwise the lines
        // that CrossesRect accepts are taken.
        const bool take = inside ? InsideRect(c, rect) : c.CrossesRect(rect) != FALSE;
        if (take) {
            // The next position is fetched before Detach takes the current entry out of the list.
            Position next = std::next(it);
            out.AddTail(Detach(it));
            it = next;
            count++;
        } else {
            ++it;
        }
    }
    return count;
}

int CChainList::DeleteNodesInRect(const RECT &rect, CChainList *copies, ChainView *changed, CChainList *removed)
{
    if (!copies || !changed || !removed || copies == this || removed == this)
        return 0;
    int count = 0;
    for (Position it = begin(); it != end();) {
        CChain *c = *it;
        if (!c->MeetsRect(rect)) {
            ++it;
            continue;
        }
        // Counts and records each line that meets rect, even if none of its vertices turn out to
        // lie in it.
        count++;
        // The copy must be taken before the vertices are deleted, or it would hold the state after
        // the change.
        RecordChange(*c, *copies, *changed);
        c->DeleteVerticesInRect(rect);
        // Fewer than two vertices no longer make a line, so the rest goes to removed. Such a line
        // can then be in both changed and removed; it is moved and not deleted, so the pointer in
        // changed stays valid.
        if (c->GetCount() < 2) {
            Position next = std::next(it);
            removed->AddTail(Detach(it));
            it = next;
        } else {
            ++it;
        }
    }
    return count;
}

CPointf CChainList::RectCentre(const RECT &rect)
{
    // Adding in double keeps the sum of two large coordinates from overflowing an int. Edges 10
    // and 20 give (30 + 0.5) * 0.5 = 15.25.
    const double x = (static_cast<double>(rect.right) + rect.left + 0.5) * 0.5;
    const double y = (static_cast<double>(rect.bottom) + rect.top + 0.5) * 0.5;
    return CPointf(static_cast<float>(x), static_cast<float>(y));
}

BOOL CChainList::ShrinkChainsToRectCentre(const RECT &rect)
{
    const CPointf centre = RectCentre(rect);
    for (Position it = begin(); it != end();) {
        CChain *c = *it;
        if (!c->MeetsRect(rect)) {
            ++it;
            continue;
        }
        // Lines wholly inside vanish; those reaching beyond rect stay and get the centre through
        // InsertPoint.
        if (InsideRect(*c, rect)) {
            it = Erase(it);
        } else {
            c->InsertPoint(centre);
            ++it;
        }
    }
    return TRUE;
}

BOOL CChainList::ShrinkChainsToRectCentreUndoable(const RECT &rect, CChainList *copies, ChainView *changed,
                                                  CChainList *removed)
{
    // Unusable arguments also return TRUE, with nothing changed, so the result does not tell
    // whether any line was touched.
    if (!copies || !changed || !removed || copies == this || removed == this)
        return TRUE;
    const CPointf centre = RectCentre(rect);
    for (Position it = begin(); it != end();) {
        CChain *c = *it;
        if (!c->MeetsRect(rect)) {
            ++it;
            continue;
        }
        // A line wholly inside goes to removed unaltered and so needs no copy. Unlike in
        // DeleteNodesInRect, one call puts a line in removed or in changed, never in both.
        if (InsideRect(*c, rect)) {
            Position next = std::next(it);
            removed->AddTail(Detach(it));
            it = next;
            continue;
        }
        RecordChange(*c, *copies, *changed);
        c->InsertPoint(centre);
        ++it;
    }
    return TRUE;
}

// --- Selections by layer and ID ---------------------------------------------------------------

void CChainList::DeleteChainsOfLayer(int layer)
{
    DeleteLayerItems(*this, layer);
}

void CChainList::DeleteChainsByIdRange(int low, int high)
{
    // IDs are floats and both limits are included: for 2 to 3 an ID of 2.5 is deleted and 3.5 is
    // kept. With low above high nothing is deleted.
    const float lo = static_cast<float>(low), hi = static_cast<float>(high);
    for (Position it = begin(); it != end();) {
        const float id = (*it)->m_id;
        if (lo <= id && id <= hi) {
            it = Erase(it);
        } else {
            ++it;
        }
    }
}

void CChainList::MoveLayerChains(int layer, CChainList &out)
{
    MoveLayerItems(*this, layer, out);
}

void CChainList::GetLayerChains(int layer, ChainView &out)
{
    for (CChain *c : *this)
        if (c->m_layer == layer)
            out.Add(c);
}

void CChainList::CopyLayerChains(int fromLayer, int toLayer, COLORREF color, BOOL copy)
{
    // With equal layers nothing happens at all, not even the change of colour.
    if (fromLayer == toLayer)
        return;
    CopyLayerItems(
        *this, fromLayer, copy,
        [this](const CChain &src) {
            CChain *dup = NewChain();
            // A duplicate that could not be filled is deleted, so no partial line remains, and the
            // callback returns null just as it does when NewChain yields none.
            if (dup && !dup->CopyFrom(src)) {
                DeleteChain(dup);
                dup = nullptr;
            }
            return dup;
        },
        [toLayer, color](CChain &c) {
            c.m_layer = toLayer;
            c.m_color = color;
        });
}

// --- Lines crossing a segment ---------------------------------------------------------------

void CChainList::FindChainsCrossingSegment(CChainPickedList &picked, const CPointf &p1, const CPointf &p2)
{
    RECT box;
    // One unit of margin on each side makes up for the truncation: a level segment at y = 5.6
    // gives 4 to 6 instead of a box of no height at 5. SaturatedAdd keeps the margin from
    // overflowing at the integer limits.
    SetRect(&box, SaturatedAdd(TruncToInt(std::min(p1.x, p2.x)), -1), SaturatedAdd(TruncToInt(std::min(p1.y, p2.y)), -1),
            SaturatedAdd(TruncToInt(std::max(p1.x, p2.x)), 1), SaturatedAdd(TruncToInt(std::max(p1.y, p2.y)), 1));
    const CLineSegment segment(p1, p2);
    for (CChain *c : *this) {
        if (!c->MeetsRect(box))
            continue;
        CPointf hit;
        // Each line is added at most once, keyed by one crossing. The key drops fractions, so
        // crossings 0.5 and 0.9 from p1 (0.25 and 0.81 squared) both get 0 and keep their list
        // order.
        if (c->FindSegmentCrossing(segment, &hit))
            picked.AddSorted(c, TruncToInt(PointDistanceSquaredF(p1, hit)));
    }
}

// --- CChainPickedList -------------------------------------------------------------------------

const PickedChainItem *CChainPickedList::GetAt(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    // The item still belongs to m_items, so the pointer must not be used after RemoveAll.
    return m_items[static_cast<size_t>(index)].get();
}

CChain *CChainPickedList::GetChainAt(int index) const
{
    const PickedChainItem *item = GetAt(index);
    // Null means either an index out of range or an item that holds no line.
    return item ? item->m_chain : nullptr;
}

void CChainPickedList::AddSorted(std::unique_ptr<PickedChainItem> item)
{
    if (!item)
        return;
    const int32_t key = item->m_key;
    // The binary search relies on m_items being sorted already, which inserting through this
    // method maintains. Adding 9 to the keys 4, 9, 16 places it just before 16.
    auto at = std::upper_bound(m_items.begin(), m_items.end(), key,
                               [](int32_t k, const std::unique_ptr<PickedChainItem> &e) { return k < e->m_key; });
    m_items.insert(at, std::move(item));
}

void CChainPickedList::AddSorted(CChain *chain, int32_t key)
{
    auto item = std::make_unique<PickedChainItem>();
    item->m_chain = chain;
    item->m_key = key;
    AddSorted(std::move(item));
}

void CChainPickedList::RenumberIds(float start, float step)
{
    const CIDColorList none;
    // Binding by reference avoids copying the owner's colours; none is declared first so that it
    // outlives this reference.
    const CIDColorList &colors = m_owner ? m_owner->m_idColors : none;
    for (const auto &item : m_items) {
        if (item->m_chain) {
            item->m_chain->m_id = start;
            item->m_chain->m_color = colors.GetColor(TruncToInt(start));
        }
        // Advances even past an item without a line, so such an item uses up a number. From 10 in
        // steps of 2.5 the IDs are 10, 12.5 and 15, coloured as 10, 12 and 15.
        start = start + step;
    }
}
