#include "vectorize/LineKnots.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/BucketSort.h"
#include "platform/Workers.h"
#include "vectorize/JoinEnds.h"
#include "vectorize/LineWidth.h"

bool PaperInRing(const CRasterImage &binary, const RECT &area, const std::vector<CPointf> &ring)
{
    if (ring.size() < 2)
        return false;
    double x0 = ring[0].x, x1 = x0, y0 = ring[0].y, y1 = y0;
    for (const CPointf &p : ring) {
        x0 = std::min<double>(x0, p.x);
        x1 = std::max<double>(x1, p.x);
        y0 = std::min<double>(y0, p.y);
        y1 = std::max<double>(y1, p.y);
    }
    const int64_t rowBytes = binary.bitsPerSample == 1 ? binary.GetRowBytes() : binary.width;
    auto ink = [&](int x, int y) {
        if (x < area.left || x > area.right || y < area.top || y > area.bottom)
            return false;
        const unsigned char *row = binary.pixels + static_cast<int64_t>(y) * rowBytes;
        return binary.bitsPerSample == 1 ? (row[x >> 3] >> (7 - (x & 7)) & 1) != 0 : row[x] != 0;
    };
    // A pinhole is read as ink, as the thinning read it.
    auto paper = [&](int x, int y) {
        return !ink(x, y) && !(ink(x - 1, y) && ink(x + 1, y) && ink(x, y - 1) && ink(x, y + 1));
    };
    // The points are pixel centres or lie between them: the products below
    // are exact in double, so a centre on the ring is told exactly.
    for (int y = static_cast<int>(std::floor(y0 - 0.5)); y <= static_cast<int>(std::ceil(y1 - 0.5)); y++)
        for (int x = static_cast<int>(std::floor(x0 - 0.5)); x <= static_cast<int>(std::ceil(x1 - 0.5)); x++) {
            if (!paper(x, y))
                continue;
            const double px = x + 0.5, py = y + 0.5;
            bool inside = false;
            for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
                const double ax = ring[i].x, ay = ring[i].y, bx = ring[j].x, by = ring[j].y;
                const double cross = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
                if (cross == 0 && px >= std::min(ax, bx) && px <= std::max(ax, bx) && py >= std::min(ay, by) &&
                    py <= std::max(ay, by))
                    return true; // on the ring
                if ((ay > py) != (by > py) && (cross > 0) == (by > ay))
                    inside = !inside;
            }
            if (inside)
                return true;
        }
    return false;
}

namespace {

using EndAt = LineEndAt;

const int64_t kLinesPerPiece = 1024;

bool IsClosed(const std::vector<CPointf> &pts)
{
    return pts.size() >= 2 && pts.front().x == pts.back().x && pts.front().y == pts.back().y;
}

// f(first, last) for each run of ends at one place in the bucket.
template <class F> void ForEachPlace(EndAt *from, EndAt *to, F &&f)
{
    for (EndAt *i = from; i != to;) {
        EndAt *j = i + 1;
        while (j != to && j->key == i->key)
            j++;
        f(i, j);
        i = j;
    }
}

uint64_t OtherEndKey(const std::vector<CChain *> &all, size_t end)
{
    const std::vector<CPointf> &pts = all[end / 2]->Points();
    return PointKey(end % 2 ? pts.front() : pts.back());
}

// The two lines as one ring: the first as it runs, the second back.
std::vector<CPointf> RingOf(const CChain &a, const CChain &b)
{
    std::vector<CPointf> ring = a.Points();
    const std::vector<CPointf> &q = b.Points();
    const bool sameWay = PointKey(q.front()) == PointKey(ring.front());
    if (sameWay)
        ring.insert(ring.end(), q.rbegin() + 1, q.rend());
    else
        ring.insert(ring.end(), q.begin() + 1, q.end());
    return ring;
}

// The lines joined at places where only they end, each chain of them into
// its first line; the others are marked gone. link holds the pairs of ends
// that meet at such places.
void JoinChains(const std::vector<CChain *> &all, std::vector<std::pair<size_t, size_t>> &link,
                std::vector<char> &gone, std::vector<size_t> &joined)
{
    // Each end's partner, found by a search over the sorted pairs.
    const size_t pairs = link.size();
    for (size_t i = 0; i < pairs; i++)
        link.emplace_back(link[i].second, link[i].first);
    std::sort(link.begin(), link.end());
    auto partner = [&](size_t end, size_t *other) {
        const auto it = std::lower_bound(link.begin(), link.end(), std::make_pair(end, size_t{0}));
        if (it == link.end() || it->first != end)
            return false;
        *other = it->second;
        return true;
    };
    std::vector<size_t> lines;
    for (const std::pair<size_t, size_t> &l : link)
        lines.push_back(l.first / 2);
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    std::vector<char> taken(all.size(), 0);
    for (const size_t rep : lines) {
        if (taken[rep])
            continue;
        // Back from the first line's start to the chain's first line, each
        // line's direction such that the first line keeps its own.
        size_t start = rep;
        bool forward = true, ring = false;
        for (size_t steps = 0; steps <= lines.size(); steps++) {
            size_t other;
            if (!partner(2 * start + (forward ? 0 : 1), &other))
                break;
            start = other / 2;
            forward = other % 2 == 1;
            if (start == rep) {
                ring = true;
                start = rep;
                forward = true;
                break;
            }
        }
        // Then forward, gathering the points.
        std::vector<CPointf> points;
        size_t at = start;
        bool way = forward;
        for (size_t steps = 0; steps <= lines.size(); steps++) {
            const std::vector<CPointf> &pts = all[at]->Points();
            const size_t skip = points.empty() ? 0 : 1;
            if (way)
                points.insert(points.end(), pts.begin() + skip, pts.end());
            else
                points.insert(points.end(), pts.rbegin() + skip, pts.rend());
            taken[at] = 1;
            if (at != rep)
                gone[at] = 1;
            size_t other;
            if (!partner(2 * at + (way ? 1 : 0), &other))
                break;
            at = other / 2;
            way = other % 2 == 0;
            if (ring && at == start)
                break;
        }
        all[rep]->SetPoints(std::move(points));
        joined.push_back(rep);
    }
}

} // namespace

void UntieKnots(const CRasterImage &binary, const RECT &area, CChainList &lines, int maxRun, int threads)
{
    if (!binary.pixels || (binary.bitsPerSample != 1 && binary.bitsPerSample != 8) || lines.IsEmpty())
        return;
    std::vector<CChain *> all;
    all.reserve(static_cast<size_t>(lines.GetCount()));
    for (CChain *line : lines)
        all.push_back(line);
    std::vector<char> gone(all.size(), 0);

    // Closed lines: a short one with no paper inside is a knot.
    ForEachInPieces(static_cast<int64_t>(all.size()), kLinesPerPiece, threads, [&](int64_t n) {
        const size_t l = static_cast<size_t>(n);
        const std::vector<CPointf> &pts = all[l]->Points();
        if (IsClosed(pts) && all[l]->GetLength() < kLongestKnot && !PaperInRing(binary, area, pts))
            gone[l] = 1;
    });

    // Two lines between the same two places: each pair met at its lower place.
    // Every line's ends, a closed line's two included: a ring that starts
    // where two lines meet makes that place a junction of four ends.
    CBucketSort<EndAt> byPlace;
    GatherLineEnds(all, false, threads, byPlace);
    std::vector<std::vector<std::pair<size_t, size_t>>> doubles(byPlace.Buckets());
    byPlace.ForEachBucket(threads, [&](size_t bucket, EndAt *from, EndAt *to) {
        ForEachPlace(from, to, [&](EndAt *first, EndAt *last) {
            for (EndAt *a = first; a != last; ++a)
                for (EndAt *b = a + 1; b != last; ++b) {
                    // A closed line's far end is at its near one: never a double.
                    const uint64_t far = OtherEndKey(all, a->end);
                    if (far > a->key && far == OtherEndKey(all, b->end))
                        doubles[bucket].emplace_back(a->end / 2, b->end / 2);
                }
        });
    });
    for (const std::vector<std::pair<size_t, size_t>> &found : doubles)
        for (const std::pair<size_t, size_t> &d : found) {
            if (gone[d.first] || gone[d.second])
                continue;
            const double la = all[d.first]->GetLength(), lb = all[d.second]->GetLength();
            if (la + lb >= kLongestKnot || PaperInRing(binary, area, RingOf(*all[d.first], *all[d.second])))
                continue;
            gone[la > lb || (la == lb && d.second < d.first) ? d.first : d.second] = 1;
        }

    // Places where only two lines end join them; a kept ring's two ends
    // there leave the place a junction (its lines are not joined through it).
    std::vector<std::vector<std::pair<size_t, size_t>>> links(byPlace.Buckets());
    byPlace.ForEachBucket(threads, [&](size_t bucket, EndAt *from, EndAt *to) {
        ForEachPlace(from, to, [&](EndAt *first, EndAt *last) {
            const EndAt *kept[3];
            int count = 0;
            for (EndAt *e = first; e != last && count < 3; ++e)
                if (!gone[e->end / 2])
                    kept[count++] = e;
            if (count == 2 && kept[0]->end / 2 != kept[1]->end / 2)
                links[bucket].emplace_back(kept[0]->end, kept[1]->end);
        });
    });
    std::vector<std::pair<size_t, size_t>> link;
    for (const std::vector<std::pair<size_t, size_t>> &found : links)
        link.insert(link.end(), found.begin(), found.end());
    std::vector<size_t> joined;
    if (!link.empty())
        JoinChains(all, link, gone, joined);
    ForEachInPieces(static_cast<int64_t>(joined.size()), 64, threads, [&](int64_t i) {
        CChain &line = *all[joined[static_cast<size_t>(i)]];
        line.Generalize(0.0f);
        line.RecalcRect();
        int w = 1;
        if (MeasureChainWidth(binary, line, maxRun, &w))
            line.m_measuredWidth = w;
    });

    size_t i = 0;
    lines.EraseIf([&](const CChain *) { return gone[i++] != 0; });
}
