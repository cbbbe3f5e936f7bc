#include "vector/PolyganList.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <new>
#include <unordered_set>

#include "platform/TextFile.h"
#include "platform/UiHelpers.h"
#include "platform/UiServices.h"
#include "vector/EndSnap.h"

namespace {

bool KeyLess(const PolygonEndEntry &a, const PolygonEndEntry &b)
{
    return a.key < b.key;
}

// The extent of the keys of a table, so that window walks skip positions
// that cannot hold an end.
KeyExtent ExtentOf(const std::vector<PolygonEndEntry> &table)
{
    KeyExtent e;
    for (const PolygonEndEntry &entry : table) {
        // Decode x * 2^32 + y.
        const int64_t x = (entry.key + 0x80000000LL) >> 32;
        const int64_t y = entry.key - x * 4294967296LL;
        e.Add(static_cast<int>(x), static_cast<int>(y));
    }
    return e;
}

POINT Rounded(const CPointf &p)
{
    return POINT{RoundToInt(p.x), RoundToInt(p.y)};
}

// The vertex that gives a line's direction at its first point (at its last
// with fromEnd), as the choice of the next line sees it: the nearest one
// that rounds to another pixel than the end. Vertices apart by less than a
// pixel (a crossing computed a few ulps off a vertex) would round onto the
// end and make a turn of no direction, which always wins the choice.
POINT DirectionVertex(const CChain &line, bool fromEnd)
{
    const std::vector<CPointf> &v = line.Points();
    const POINT end = Rounded(fromEnd ? v.back() : v.front());
    for (size_t i = 1; i < v.size(); i++) {
        const POINT p = Rounded(v[fromEnd ? v.size() - 1 - i : i]);
        if (p.x != end.x || p.y != end.y)
            return p;
    }
    return Rounded(fromEnd ? line.GetSecondDistinctPointFromEnd() : line.GetSecondDistinctPoint());
}

// A closed ring cut where it passes a vertex twice (a face pinched at a
// vertex, a loop hanging off it) into its simple loops, each closed; loops
// of fewer than three vertices (spikes) are left out. GIS programs take a
// ring that touches itself for an invalid polygon.
std::vector<std::vector<CPointf>> LoopsOfRing(const std::vector<CPointf> &ring)
{
    std::vector<std::vector<CPointf>> loops;
    if (ring.size() < 4)
        return loops;
    std::vector<CPointf> open;
    std::map<std::pair<float, float>, size_t> at; // vertex -> its place in open
    auto closeLoop = [&loops](std::vector<CPointf> loop) {
        if (loop.size() < 3)
            return;
        loop.push_back(loop.front());
        loops.push_back(std::move(loop));
    };
    for (size_t i = 0; i + 1 < ring.size(); i++) {
        const CPointf &v = ring[i];
        const auto seen = at.find({v.x, v.y});
        if (seen == at.end()) {
            at[{v.x, v.y}] = open.size();
            open.push_back(v);
            continue;
        }
        // The loop from the first visit of v back to it.
        const size_t from = seen->second;
        for (size_t k = from + 1; k < open.size(); k++)
            at.erase({open[k].x, open[k].y});
        closeLoop(std::vector<CPointf>(open.begin() + static_cast<std::ptrdiff_t>(from), open.end()));
        open.resize(from + 1);
    }
    closeLoop(std::move(open));
    return loops;
}

// Whether the points hold three different vertices, as a face must.
bool HasThreeDistinctVertices(const std::vector<CPointf> &points)
{
    std::set<std::pair<float, float>> seen;
    for (const CPointf &p : points)
        if (seen.insert({p.x, p.y}).second && seen.size() == 3)
            return true;
    return false;
}

// Whether a closed ring passes one of its vertices twice.
bool PassesAVertexTwice(const std::vector<CPointf> &ring)
{
    if (ring.size() < 4)
        return false;
    const size_t n = ring.size() - 1;
    if (n <= 16) { // most faces: no list to make
        for (size_t i = 0; i < n; i++)
            for (size_t j = i + 1; j < n; j++)
                if (ring[i] == ring[j])
                    return true;
        return false;
    }
    std::vector<std::pair<float, float>> seen;
    seen.reserve(ring.size() - 1);
    for (size_t i = 0; i + 1 < ring.size(); i++)
        seen.emplace_back(ring[i].x, ring[i].y);
    std::sort(seen.begin(), seen.end());
    return std::adjacent_find(seen.begin(), seen.end()) != seen.end();
}

// A closed ring's vertices from its least vertex on, in the direction
// whose second vertex is the lesser: the same for every copy of the ring
// whatever vertex it starts at and whichever way it runs.
std::vector<std::pair<float, float>> RingForm(const std::vector<CPointf> &ring)
{
    const size_t n = ring.size() - 1;
    std::vector<std::pair<float, float>> v(n);
    for (size_t i = 0; i < n; i++)
        v[i] = {ring[i].x, ring[i].y};
    const size_t least = static_cast<size_t>(std::min_element(v.begin(), v.end()) - v.begin());
    std::rotate(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(least), v.end());
    if (n > 2 && v[n - 1] < v[1])
        std::reverse(v.begin() + 1, v.end());
    return v;
}

} // namespace

int MergeDuplicateRings(CChainList &lines)
{
    std::map<std::vector<std::pair<float, float>>, CChain *> kept;
    std::unordered_set<const CChain *> merged;
    for (CChain *c : lines) {
        if (c->GetCount() < 4 || !c->IsClosed(0))
            continue;
        const auto [at, added] = kept.emplace(RingForm(c->Points()), c);
        if (added)
            continue;
        // The ring a face and its part's outer boundary share is the face.
        if (c->IsOrientationPositive())
            at->second->SetOrientation(TRUE);
        merged.insert(c);
    }
    if (!merged.empty())
        lines.EraseIf([&merged](const CChain *c) { return merged.count(c) != 0; });
    return static_cast<int>(merged.size());
}

int TakeRingsBuiltOver(const CChainList &polygons, CChainList &lines, int layer, CChainList &taken,
                       std::vector<size_t> &takenFrom)
{
    std::set<std::vector<std::pair<float, float>>> built;
    for (const CChain *c : polygons)
        if (c->GetCount() >= 4 && c->IsClosed(0))
            built.insert(RingForm(c->Points()));
    size_t index = 0;
    int count = 0;
    for (auto at = lines.begin(); at != lines.end(); index++) {
        const CChain *c = *at;
        if (c->m_layer == layer && c->GetCount() >= 4 && c->IsClosed(0) && built.count(RingForm(c->Points()))) {
            takenFrom.push_back(index);
            taken.AddTail(lines.Detach(at++));
            count++;
        } else {
            ++at;
        }
    }
    return count;
}

void TellMergedRings(int merged)
{
    if (merged > 0)
        Ui().Message(FormatC("%d duplicate closed line%s merged: each polygon is kept once.", merged,
                             merged == 1 ? " was" : "s were"),
                     MsgIcon::Information);
}

CPolyganList::CPolyganList(CChainList *input, CChainList *output, int gapTolerance, BOOL keep, int)
    : m_keep(keep), m_gapTolerance(gapTolerance), m_output(output), m_input(input)
{
}

CPolyganList::~CPolyganList() = default;

int CPolyganList::FindEndKey(int64_t key, size_t first, size_t last, size_t *found) const
{
    if (first >= last || last > m_table.size() || key < m_table[first].key || key > m_table[last - 1].key)
        return -1;
    const auto begin = m_table.begin() + static_cast<std::ptrdiff_t>(first);
    const auto end = m_table.begin() + static_cast<std::ptrdiff_t>(last);
    PolygonEndEntry probe;
    probe.key = key;
    const auto range = std::equal_range(begin, end, probe, KeyLess);
    if (range.first == range.second)
        return -1;
    if (found)
        *found = static_cast<size_t>(range.first - m_table.begin());
    return static_cast<int>(range.second - range.first);
}

void CPolyganList::KeepCopy(const CChain &line)
{
    if (!m_keep)
        return;
    CChain *copy = m_output->NewChain();
    if (!copy)
        throw std::bad_alloc();
    copy->CopyFrom(line);
}

int CPolyganList::BuildPolygons(BOOL split)
{
    if (!m_input || !m_output || !IsValidGapTolerance(m_gapTolerance))
        return 0;
    if (!m_output->IsEmpty())
        m_output->DeleteAll();
    if (m_input->IsEmpty())
        return 0;
    try {
        if (split) {
            SplitIntersections();
            m_input->DeleteAll();
            m_input->TakeAll(*m_output);
        }
        m_input->RemoveShortChains(m_gapTolerance + 1, m_keep ? m_output : nullptr);
        PruneDanglingLines();
        if (!IndexLineEnds())
            return 0;
        return WalkPaths() ? 1 : 0;
    } catch (const std::bad_alloc &) {
        return 0;
    }
}

void CPolyganList::PruneDanglingLines()
{
    CZelProgress bar;
    bar.SetRange(0, 10);
    const int64_t side = 2 * static_cast<int64_t>(m_gapTolerance) + 1;
    for (;;) {
        bar.StepIt();
        m_table.clear();
        int id = 0;
        for (CChain *c : *m_input) {
            if (!c->IsEmpty()) {
                PolygonEndEntry e;
                e.line = c;
                e.id = id;
                e.key = PackVertexKey(c->Points().front());
                m_table.push_back(e);
                e.key = PackVertexKey(c->Points().back());
                m_table.push_back(e);
            }
            id++;
        }
        std::stable_sort(m_table.begin(), m_table.end(), KeyLess);
        const KeyExtent extent = ExtentOf(m_table);
        // Whether exactly one end (the line's own) lies in the window.
        auto alone = [&](const POINT &centre) {
            int sum = 0;
            WalkRingWindow(centre.x, centre.y, side, extent, [&](int x, int y) {
                const int n = FindEndKey(PackPointKey(x, y), 0, m_table.size(), nullptr);
                if (n > 0)
                    sum += n;
                return sum < 2;
            });
            return sum == 1;
        };
        try {
            m_listed.clear();
            for (size_t i = 0; i < m_table.size(); i++) {
                const CChain &line = *m_table[i].line;
                if (alone(Rounded(line.Points().front())) || alone(Rounded(line.Points().back())))
                    m_listed.push_back(i);
            }
        } catch (const std::bad_alloc &) {
            Ui().Message("Out of memory.", MsgIcon::Error);
            return;
        }
        if (m_listed.empty())
            return;
        std::unordered_set<const CChain *> taken;
        for (auto it = m_listed.rbegin(); it != m_listed.rend(); ++it) {
            const CChain *line = m_table[*it].line;
            if (!taken.insert(line).second)
                continue;
            KeepCopy(*line);
        }
        m_input->EraseIf([&taken](const CChain *c) { return taken.count(c) != 0; });
        m_table.clear();
    }
}

BOOL CPolyganList::IndexLineEnds()
{
    try {
        m_table.clear();
        for (auto pos = m_input->begin(); pos != m_input->end();) {
            CChain *c = *pos;
            auto next = std::next(pos);
            if (c->GetCount() < 2) {
                std::unique_ptr<CChain> line = m_input->Detach(pos);
                if (m_keep)
                    m_output->AddTail(std::move(line));
            } else if (c->IsClosed(m_gapTolerance)) {
                std::unique_ptr<CChain> line = m_input->Detach(pos);
                line->Close();
                line->SetOrientation(TRUE);
                m_output->AddTail(std::move(line));
            }
            pos = next;
        }
        CChainList reversed;
        m_table.reserve(2 * static_cast<size_t>(m_input->GetCount()));
        int i = 0;
        for (CChain *c : *m_input) {
            PolygonEndEntry e;
            e.line = c;
            e.id = 2 * i;
            e.key = PackVertexKey(c->Points().front());
            m_table.push_back(e);
            CChain *copy = reversed.NewChain();
            if (!copy || !copy->CopyFrom(*c))
                throw std::bad_alloc();
            copy->Reverse();
            e.line = copy;
            e.id = 2 * i + 1;
            e.key = PackVertexKey(copy->Points().front());
            m_table.push_back(e);
            i++;
        }
        m_input->TakeAll(reversed);
        std::stable_sort(m_table.begin(), m_table.end(), KeyLess);
    } catch (const std::bad_alloc &) {
        m_table.clear();
        return FALSE;
    }
    return TRUE;
}

size_t CPolyganList::ChooseNextLine(size_t current, const std::vector<size_t> &candidates) const
{
    const CChain &line = *m_table[current].line;
    const POINT p0 = Rounded(line.GetLastPoint());
    const POINT p1 = DirectionVertex(line, true);
    const int64_t ax = static_cast<int64_t>(p1.x) - p0.x, ay = static_cast<int64_t>(p1.y) - p0.y;
    double smallest = 1000.0;
    size_t choice = candidates.back();
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        const POINT c = DirectionVertex(*m_table[*it].line, false);
        const int64_t bx = static_cast<int64_t>(c.x) - p0.x, by = static_cast<int64_t>(c.y) - p0.y;
        // The turn angle at p0: lengths in single precision, as the walk
        // has always measured them.
        const float la = static_cast<float>(std::sqrt(static_cast<double>(ax * ax + ay * ay)));
        const float lb = static_cast<float>(std::sqrt(static_cast<double>(bx * bx + by * by)));
        const float product = la * lb;
        double theta = 0.0;
        if (std::fabs(product) > 1e-8f) {
            const float cosine = static_cast<float>(ax * bx + ay * by) / product;
            if (cosine <= -1.0f)
                theta = 3.14158;
            else if (cosine >= 1.0f)
                theta = 0.0;
            else
                theta = std::acos(static_cast<double>(cosine));
        }
        const int64_t cross = ax * by - bx * ay;
        const double d = cross > 0 ? 6.28316 - theta : theta;
        if (d <= smallest)
            smallest = d;
        if (std::fabs(smallest - d) < 1e-5)
            choice = *it;
    }
    return choice;
}

BOOL CPolyganList::WalkPaths()
{
    CZelProgress bar;
    bar.SetRange(0, static_cast<int>(m_table.size()));
    const int64_t side = 2 * static_cast<int64_t>(m_gapTolerance) + 1;
    const KeyExtent extent = ExtentOf(m_table);
    std::vector<size_t> candidates;
    try {
        for (size_t k = 0; k < m_table.size(); k++) {
            bar.StepIt();
            while (m_table[k].status == 0) {
                m_path.assign(1, k);
                size_t c = k;
                int ending = 0; // 1 ring, 2 ran into its own line at loopStart, 3 start again from k
                size_t loopStart = 0;
                while (ending == 0) {
                    const POINT end = Rounded(m_table[c].line->GetLastPoint());
                    candidates.clear();
                    bool ring = false;
                    WalkRingWindow(end.x, end.y, side, extent, [&](int x, int y) {
                        size_t first = 0;
                        const int n = FindEndKey(PackPointKey(x, y), k, m_table.size(), &first);
                        for (int m = 0; m < n; m++) {
                            const size_t j = first + static_cast<size_t>(m);
                            const PolygonEndEntry &e = m_table[j];
                            if (e.id == m_table[k].id) {
                                ring = true;
                                return false;
                            }
                            if (e.id == (m_table[c].id ^ 1) || e.id == m_table[c].id || e.status == 2)
                                continue;
                            candidates.push_back(j);
                        }
                        return true;
                    });
                    if (ring) {
                        ending = 1;
                    } else if (candidates.empty()) {
                        m_table[c].status = 2;
                        KeepCopy(*m_table[c].line);
                        ending = 3;
                    } else {
                        const size_t j = ChooseNextLine(c, candidates);
                        if (m_table[j].status == 1) {
                            m_table[j].status = 2;
                            KeepCopy(*m_table[j].line);
                            ending = 3;
                        } else if (std::find(m_path.begin(), m_path.end(), j) != m_path.end()) {
                            loopStart = static_cast<size_t>(std::find(m_path.begin(), m_path.end(), j) - m_path.begin());
                            ending = 2;
                        } else {
                            m_path.push_back(j);
                            c = j;
                        }
                    }
                }
                if (ending == 3)
                    continue; // k itself may be dead now
                // A path that ran into one of its own lines has closed a
                // loop from that line on: the loop is the face, the lines
                // leading into it bound none.
                CChain *out = m_output->NewChain();
                if (!out)
                    throw std::bad_alloc();
                for (size_t e = ending == 2 ? loopStart : 0; e < m_path.size(); e++)
                    out->Append(*m_table[m_path[e]].line);
                out->Close();
                if (PassesAVertexTwice(out->Points())) {
                    std::vector<std::vector<CPointf>> loops = LoopsOfRing(out->Points());
                    for (size_t i = 1; i < loops.size(); i++) {
                        CChain *loop = m_output->NewChainLike(out);
                        if (!loop)
                            throw std::bad_alloc();
                        loop->SetPoints(std::move(loops[i]));
                        loop->RecalcRect();
                    }
                    if (loops.empty()) {
                        m_output->DeleteChain(out);
                        out = nullptr;
                    } else {
                        out->SetPoints(std::move(loops[0]));
                    }
                }
                // A path that went out along a line and back along it
                // (a bridge between two lines) encloses nothing.
                if (out && !HasThreeDistinctVertices(out->Points())) {
                    m_output->DeleteChain(out);
                    out = nullptr;
                }
                if (out)
                    out->RecalcRect();
                for (size_t e : m_path)
                    m_table[e].status = 1;
            }
        }
    } catch (const std::bad_alloc &) {
        Ui().Message("Polygon Processing Error!", MsgIcon::Error);
        return FALSE;
    }
    return TRUE;
}

int BuildLayerPolygons(const CChainList &lines, int layer, int tolerance, BOOL keep, BOOL split,
                       CChainList &polygons)
{
    // The builder consumes its input and adds reversed copies to it, so it
    // works on copies: a failure leaves the lines untouched.
    CChainList input;
    for (const CChain *c : lines) {
        if (c->m_layer != layer)
            continue;
        CChain *copy = input.NewChainLike(c);
        if (!copy || !copy->CopyFrom(*c))
            throw std::bad_alloc();
    }
    CPolyganList builder(&input, &polygons, tolerance, keep, layer);
    return builder.BuildPolygons(split);
}

int BuildPolygonLayer(const CChainList &lines, const CPolygonLayerBuild &how, CChainList &polygons)
{
    const int result = BuildLayerPolygons(lines, how.layer, how.tolerance, how.keepShort, how.split, polygons);
    if (!result)
        return 0;
    if (how.noOverlap)
        polygons.DeleteNegativeAreaChains();
    // Edges of the layer's graph, no longer rings of a polygon read.
    for (CChain *c : polygons) {
        c->m_polygonEdge = true;
        c->m_feature = 0;
    }
    const int merged = MergeDuplicateRings(polygons);
    if (how.merged)
        *how.merged += merged;
    else
        TellMergedRings(merged);
    return result;
}

int CChainList::BuildPolygons(CChainList &source, int gapTolerance, BOOL keepShort, int layer)
{
    if (&source == this || !IsValidGapTolerance(gapTolerance))
        return 0;
    CChainList built;
    int result = 0;
    try {
        CPolygonLayerBuild how;
        how.layer = layer;
        how.tolerance = gapTolerance;
        how.keepShort = keepShort;
        result = BuildPolygonLayer(source, how, built);
    } catch (const std::bad_alloc &) {
        return 0;
    }
    if (!result)
        return 0;
    DeleteAll();
    TakeAll(built);
    source.EraseIf([layer](const CChain *c) { return c->m_layer == layer; });
    TakeAll(source);
    SetPolygonsBuilt(1);
    return result;
}
