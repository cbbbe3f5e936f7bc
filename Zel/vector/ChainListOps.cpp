// Operations on all lines of a list, or on those of a layer or in a
// rectangle: numbering and colouring, layer assignment, clean-up and
// deletion by criterion, and the transforms that follow the image's flips,
// rotations and warps.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "geometry/PositionMap.h"
#include "georef/ControlPt.h"
#include "georef/Triangle.h"
#include "georef/ImageWarp.h"
#include "raster/RasterImage.h"
#include "vector/ChainList.h"
#include "vector/FeatureValues.h"
#include "vector/Layer.h"
#include "vector/LayerItems.h"

// --- IDs, colours and layers ------------------------------------------------------------

int CChainList::RenumberIds(int start, int step, BOOL onlyUnnumbered)
{
    // RenumberItems does the numbering; the lambda adds what is particular to lines, the colour
    // that this list's table gives to the number.
    return RenumberItems(*this, start, step, onlyUnnumbered,
                         [this](CChain &c, int id) { c.m_color = m_idColors.GetColor(id); });
}

void CChainList::ConvertIds(float scale, float offset)
{
    ConvertItemIds(*this, scale, offset);
}

void CChainList::ApplyIdColorsOnLayer(int layer)
{
    ApplyIdColorsOnLayerWith(layer, m_idColors);
}

void CChainList::ApplyIdColorsOnLayerWith(int layer, const CIDColorList &colors)
{
    // The float ID is truncated as in NewChain, so a line with ID 7.9 gets the colour of 7 by
    // either route.
    for (CChain *c : *this)
        if (c->m_layer == layer)
            c->m_color = colors.GetColor(TruncToInt(c->m_id));
}

void CChainList::SetLayerColor(int layer, COLORREF color)
{
    SetLayerColorOf(*this, layer, color);
}

void CChainList::ApplyLayerColors(const CLayerList &layers, BOOL all)
{
    ApplyLayerColorsTo(*this, layers, all);
}

void CChainList::SetLayerInRect(int layer, COLORREF color, int penStyle, const RECT &rect)
{
    // The first lambda tells the shared helper whether a line touches rect, the second changes a
    // chosen line. Layer, colour and pen style are set together so that the line takes on the
    // whole look passed in.
    SetLayerInRectOf(
        *this, rect, [&rect](const CChain &c) { return c.MeetsRect(rect) != FALSE; },
        [&](CChain &c) {
            c.m_layer = layer;
            c.m_color = color;
            c.m_penStyle = penStyle;
        });
}

int CChainList::SetLayerByMeasuredWidth(float minimum, float maximum, int layer, COLORREF color)
{
    int count = 0;
    for (CChain *c : *this) {
        const float w = static_cast<float>(c->m_measuredWidth);
        // Both limits belong to the range: 2 to 4 takes widths of exactly 2 and 4. With minimum
        // above maximum no line qualifies.
        if (w >= minimum && w <= maximum) {
            c->m_layer = layer;
            c->m_color = color;
            count++;
        }
    }
    return count;
}

// --- Clean-up and deletion ----------------------------------------------------------------

int CChainList::CloseChains(float tolerance)
{
    int count = 0;
    for (CChain *c : *this) {
        // The count is of lines that pass the tolerance test; whether Close had anything to change
        // is not asked.
        if (c->IsClosedF(tolerance)) {
            c->Close();
            count++;
        }
    }
    return count;
}

int CChainList::DeleteChainsByStraightness(BOOL deleteCurved, double threshold)
{
    int count = 0;
    for (Position it = begin(); it != end();) {
        double slope, intercept, r2;
        (*it)->FitLine(&slope, &intercept, &r2);
        // r2 measures how well a straight line fits the vertices, nearer 1 for a straighter one.
        // With a threshold of 0.95 a line at 0.90 goes when curved lines are deleted and one at
        // 0.99 when straight ones are; a line at exactly 0.95 goes in both modes.
        const bool remove = deleteCurved ? r2 <= threshold : r2 >= threshold;
        if (remove) {
            // Erase returns the position after the deleted line, so the loop must not advance
            // again in this branch.
            it = Erase(it);
            count++;
        } else {
            ++it;
        }
    }
    return count;
}

namespace {

// A key that equal lines share: vertex count, ID, layer and the vertices
// (with -0 read as 0, since the comparison treats them as equal).
size_t DuplicateKey(const CChain &c)
{
    // The result depends on the order of the calls, so the same values mixed in another order
    // generally give another key. Whatever is mixed in must be equal in any two lines that
    // IsDuplicateOf accepts; otherwise they land in different groups and are never compared.
    auto mix = [](size_t h, uint64_t v) { return h ^ (v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2)); };
    auto bits = [](float f) {
        if (f == 0.0f)
            f = 0.0f;
        uint32_t u;
        // Copying the bytes reads the float's bit pattern without the undefined behaviour of a
        // pointer cast.
        std::memcpy(&u, &f, sizeof u);
        return static_cast<uint64_t>(u);
    };
    size_t h = static_cast<size_t>(c.GetCount());
    h = mix(h, bits(c.m_id));
    h = mix(h, static_cast<uint32_t>(c.m_layer));
    for (const CPointf &v : c.Points()) {
        h = mix(h, bits(v.x));
        h = mix(h, bits(v.y));
    }
    return h;
}

} // namespace

int CChainList::DeleteDuplicates()
{
    // A line goes when some later line is its duplicate. Lines are grouped
    // by a key that duplicates share, so each line is compared only with the
    // later lines of its group instead of with every later line.
    std::vector<CChain *> lines(begin(), end());
    std::unordered_map<size_t, std::vector<size_t>> groups;
    groups.reserve(lines.size());
    // Indices are added in list order, so within a group a higher place also means a later line in
    // the list.
    for (size_t i = 0; i < lines.size(); i++)
        groups[DuplicateKey(*lines[i])].push_back(i);

    // Lines are only marked at this stage, because the comparisons still reach them through the
    // pointers in lines.
    std::vector<char> remove(lines.size(), 0);
    for (const auto &entry : groups) {
        const std::vector<size_t> &members = entry.second;
        for (size_t a = 0; a < members.size(); a++) {
            for (size_t b = a + 1; b < members.size(); b++) {
                if (lines[members[a]]->IsDuplicateOf(*lines[members[b]])) {
                    remove[members[a]] = 1;
                    break;
                }
            }
        }
    }

    int count = 0;
    size_t i = 0;
    // The index i counts original places, so it advances on every turn, after an Erase too, to
    // stay in step with remove.
    for (Position it = begin(); it != end(); i++) {
        if (remove[i]) {
            it = Erase(it);
            count++;
        } else {
            ++it;
        }
    }
    return count;
}

void CChainList::DeleteNegativeAreaChains()
{
    // The lines are collected first and deleted afterwards, since deleting inside the loop would
    // invalidate the iterator it stands on.
    std::vector<CChain *> negative;
    for (CChain *c : *this)
        if (!c->IsOrientationPositive())
            negative.push_back(c);
    for (CChain *c : negative)
        DeleteChain(c);
}

int CChainList::RemoveShortChains(int minimumLength, CChainList *out)
{
    // With the list as its own target, a short line moved to the tail would be met again and the
    // loop would never end.
    if (out == this)
        return 0;
    int count = 0;
    for (Position it = begin(); it != end();) {
        if ((*it)->GetLength() < static_cast<double>(minimumLength)) {
            // The following position is taken before Detach removes the element that it refers to.
            Position next = std::next(it);
            std::unique_ptr<CChain> line = Detach(it);
            // Without an out list the line is freed when this pointer leaves the block. A line
            // exactly minimumLength long is not short and stays.
            if (out)
                out->AddTail(std::move(line));
            it = next;
            count++;
        } else {
            ++it;
        }
    }
    return count;
}

void CChainList::RemoveChains(const RemoveLinesCriteria &criteria)
{
    const bool all = IsRectEmpty(&criteria.area) != FALSE;
    for (Position it = begin(); it != end();) {
        // This reference dies with the line in Erase, so the decision has to be complete before
        // that call.
        const CChain &c = **it;
        bool remove = false;
        if (all || c.MeetsRect(criteria.area)) {
            if (criteria.mode == 0) {
                remove = c.IsLengthInRange(criteria.low, criteria.high) != FALSE;
            } else if (criteria.mode == 1) {
                remove = criteria.low <= c.GetCount() && c.GetCount() <= criteria.high;
            } else if (c.IsClosed(0)) {
                const double area = c.GetArea();
                // The limits are compared as doubles, so an area of 50.5 lies outside 10 .. 50 and
                // is not cut down to 50. Open lines never reach this test and are kept.
                remove = criteria.low <= area && area <= criteria.high;
            }
        }
        if (remove) {
            it = Erase(it);
        } else {
            ++it;
        }
    }
}

// --- Transforms ---------------------------------------------------------------------------

void CChainList::Offset(float dx, float dy)
{
    for (CChain *c : *this)
        c->Offset(dx, dy);
}

void CChainList::OffsetAndScale(float dx, float dy, float sx, float sy)
{
    for (CChain *c : *this)
        c->OffsetAndScale(dx, dy, sx, sy);
}

namespace {

// Mirrors one coordinate of every vertex: c := sum - c.
void MirrorCoordinate(CChainList &lines, float CPointf::*coordinate, int64_t sum64)
{
    // The sum of two opposite edges maps each edge onto the other: with edges 0 and 100 a
    // coordinate of 30 becomes 70, and a second flip brings back 30. The vertex order is kept, so
    // a clockwise ring becomes counter-clockwise.
    const float sum = static_cast<float>(sum64);
    for (CChain *c : lines) {
        std::vector<CPointf> pts = c->Points();
        for (CPointf &v : pts)
            v.*coordinate = sum - v.*coordinate;
        c->SetPoints(std::move(pts));
        // The bounds are recomputed after the new vertices are in, since other operations rely on
        // the stored rectangle.
        c->RecalcRect();
    }
}

} // namespace

void CChainList::FlipHorizontal(const RECT &rect)
{
    // One operand is widened before the addition, so large edge coordinates cannot overflow a
    // 32-bit sum.
    MirrorCoordinate(*this, &CPointf::x, static_cast<int64_t>(rect.left) + rect.right);
}

void CChainList::FlipVertical(const RECT &rect)
{
    MirrorCoordinate(*this, &CPointf::y, static_cast<int64_t>(rect.top) + rect.bottom);
}

void CChainList::SwapXY()
{
    for (CChain *c : *this) {
        std::vector<CPointf> pts = c->Points();
        // A new point is built from both old coordinates before the assignment, so neither is
        // overwritten too early: (3, 8) becomes (8, 3).
        for (CPointf &v : pts)
            v = CPointf(v.y, v.x);
        c->SetPoints(std::move(pts));
        c->RecalcRect();
    }
}

void CChainList::FollowImageMap(const CPositionMap &map)
{
    if (IsEmpty())
        return;
    for (CChain *line : *this) {
        // The mapping works on a copy of the vertices, and the line receives them all at once
        // through SetPoints.
        std::vector<CPointf> pts = line->Points();
        for (CPointf &v : pts)
            MapFloatPosition(map, &v.x, &v.y);
        line->SetPoints(std::move(pts));
        line->RecalcRect();
    }
}
