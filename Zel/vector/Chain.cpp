/*
 * Keeps a line of float vertices with its width, colour, layer, id and attributes, and edits,
 * joins, splits, measures, transforms and archives it. A line is closed when it has more than two
 * vertices and the last equals the first; the area and point-in-polygon code relies on that
 * repeated vertex. The integer bounds are a cache that RecalcRect derives from the vertices and
 * the width. Several edits, such as AddPoint, SetPointAt, DeletePoint and Append, leave it alone,
 * so RecalcRect must run after them before PointInPolygon, ContainsChain, CrossesRect or
 * IsDuplicateOf, which read the bounds.
 */
#include "vector/Chain.h"
#include "vector/FeatureValues.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <type_traits>

#include "platform/UiServices.h"

IMPLEMENT_SERIAL(CChain, nullptr, 1)

CChain::CChain(int width, float id, COLORREF color) : m_width(width), m_id(id), m_color(color) {}

// The new line has no vertices but carries the other's bounds, so the two disagree until vertices
// are added and RecalcRect runs.
std::unique_ptr<CChain> CChain::NewWithPropertiesOf(const CChain &other)
{
    auto c = std::make_unique<CChain>();
    c->m_bounds = other.m_bounds;
    c->m_color = other.m_color;
    c->m_id = other.m_id;
    c->m_width = other.m_width;
    c->m_penStyle = other.m_penStyle;
    c->m_layer = other.m_layer;
    c->m_measuredWidth = other.m_measuredWidth;
    c->m_attributes = other.m_attributes;
    c->m_polygonEdge = other.m_polygonEdge;
    c->m_feature = other.m_feature;
    c->m_outline = other.m_outline;
    return c;
}

// Both vectors are copied into locals first and swapped in afterwards; a failed allocation
// therefore returns FALSE with this line unchanged. The pen style is not among the copied fields
// and keeps its value.
BOOL CChain::CopyFrom(const CChain &other)
{
    if (&other == this)
        return TRUE;
    std::vector<CPointf> points;
    std::vector<std::string> attributes;
    try {
        points = other.m_points;
        attributes = other.m_attributes;
    } catch (const std::bad_alloc &) {
        Ui().Message("CopyFrom, out of memory");
        return FALSE;
    }
    m_points.swap(points);
    m_attributes.swap(attributes);
    m_bounds = other.m_bounds;
    m_color = other.m_color;
    m_id = other.m_id;
    m_width = other.m_width;
    m_layer = other.m_layer;
    m_measuredWidth = other.m_measuredWidth;
    m_polygonEdge = other.m_polygonEdge;
    m_feature = other.m_feature;
    m_outline = other.m_outline;
    return TRUE;
}

// Leaves this line without vertices and with empty bounds, even when the source is the line
// itself.
void CChain::CopyPropertiesFrom(const CChain &other)
{
    if (&other == this) {
        m_points.clear();
        SetRectEmpty(&m_bounds);
        return;
    }
    // Copied before anything is cleared, so an allocation that throws here leaves the line as it
    // was.
    std::vector<std::string> attributes = other.m_attributes;
    m_points.clear();
    SetRectEmpty(&m_bounds);
    m_color = other.m_color;
    m_id = other.m_id;
    m_width = other.m_width;
    m_layer = other.m_layer;
    m_measuredWidth = other.m_measuredWidth;
    m_polygonEdge = other.m_polygonEdge;
    m_feature = other.m_feature;
    m_outline = other.m_outline;
    m_attributes.swap(attributes);
}

// The range gate for At, SetPointAt and ReplaceNode. It throws, whereas DeletePoint reports a bad
// index with FALSE.
void CChain::CheckIndex(int index) const
{
    if (index < 0 || index >= GetCount())
        throw std::out_of_range("vertex index out of range");
}

const CPointf &CChain::At(int index) const
{
    CheckIndex(index);
    return m_points[static_cast<size_t>(index)];
}

// On an empty line the index becomes -1 and At throws out_of_range.
CPointf CChain::GetLastPoint() const
{
    return At(GetCount() - 1);
}

// Growing appends default vertices for SetPointAt to fill, shrinking cuts from the end. The bounds
// are not updated.
void CChain::SetSize(int count)
{
    if (count < 0)
        throw std::out_of_range("negative vertex count");
    m_points.resize(static_cast<size_t>(count));
}

void CChain::SetPointAt(int index, float x, float y)
{
    CheckIndex(index);
    m_points[static_cast<size_t>(index)] = CPointf(x, y);
}

void CChain::AddPoint(float x, float y)
{
    m_points.emplace_back(x, y);
}

// Takes the extremes of the vertices, rounds them and grows them by the line width on every side:
// vertices (10, 20) and (30, 40) with width 2 give left 8, top 18, right 32, bottom 42. An empty
// line gets an empty rectangle without that margin.
void CChain::RecalcRect()
{
    if (m_points.empty()) {
        SetRectEmpty(&m_bounds);
        return;
    }
    // RoundToInt never decreases, so the least and greatest coordinates
    // give the bounds once rounded; only a coordinate that is not a number
    // (which rounds to 0) makes every point's be rounded.
    float loX = m_points[0].x, hiX = loX, loY = m_points[0].y, hiY = loY;
    bool numbers = true;
    for (const CPointf &p : m_points) {
        // A float compares unequal to itself only when it is not a number, so one such coordinate
        // turns the flag off for good.
        numbers &= (p.x == p.x) & (p.y == p.y);
        loX = std::min(loX, p.x);
        hiX = std::max(hiX, p.x);
        loY = std::min(loY, p.y);
        hiY = std::max(hiY, p.y);
    }
    int minX = RoundToInt(loX), maxX = RoundToInt(hiX);
    int minY = RoundToInt(loY), maxY = RoundToInt(hiY);
    // Slower path that rounds each vertex on its own, because min and max over values that are not
    // numbers depend on the order of the operands.
    if (!numbers) {
        minX = maxX = RoundToInt(m_points[0].x);
        minY = maxY = RoundToInt(m_points[0].y);
        for (const CPointf &p : m_points) {
            const int x = RoundToInt(p.x), y = RoundToInt(p.y);
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    // Saturating: a line at the edge of the int range must not wrap around.
    m_bounds.left = SaturatedAdd(minX, -static_cast<int64_t>(m_width));
    m_bounds.top = SaturatedAdd(minY, -static_cast<int64_t>(m_width));
    m_bounds.right = SaturatedAdd(maxX, m_width);
    m_bounds.bottom = SaturatedAdd(maxY, m_width);
}

std::string CChain::GetAttribute(int column) const
{
    return GetAttributeValue(m_attributes, column);
}

void CChain::SetAttribute(int column, const std::string &value)
{
    SetAttributeValue(m_attributes, column, value);
}

void CChain::RemoveAttribute(int column)
{
    RemoveAttributeValue(m_attributes, column);
}

// The marker at the head of a record tells the reader which fields follow. Writer and reader must
// keep the same field order, and a new field needs a marker above the existing ones because the
// reader compares with >=.
void CChain::Serialize(CArchive &ar)
{
    if (ar.IsStoring()) {
        // A line that is no polygon's keeps the layout it always had.
        const bool region = m_polygonEdge || m_feature != 0 || m_outline != 0;
        // An outline record also carries the region fields: region is true whenever m_outline is
        // not 0, and the reader takes feature and polygon edge before the outline.
        ar << (m_outline != 0 ? kChainMarkerOutline : region ? kChainMarkerRegion : kChainMarker);
        ar << static_cast<int32_t>(m_bounds.left) << static_cast<int32_t>(m_bounds.top)
           << static_cast<int32_t>(m_bounds.right) << static_cast<int32_t>(m_bounds.bottom);
        ar << static_cast<uint16_t>(m_width) << static_cast<uint16_t>(m_penStyle);
        ar << m_id;
        ar << static_cast<int32_t>(m_color) << static_cast<int32_t>(m_layer);
        ar.WriteCount(static_cast<uint32_t>(m_points.size()));
        // x and y of each point, as the floats of the array they are.
        static_assert(sizeof(CPointf) == 2 * sizeof(float) && std::is_standard_layout_v<CPointf>);
        if (!m_points.empty())
            ar.WriteFloats(&m_points.front().x, 2 * m_points.size());
        ar << static_cast<int32_t>(m_measuredWidth);
        ar.WriteCount(static_cast<uint32_t>(m_attributes.size()));
        for (const std::string &s : m_attributes)
            ar.WriteString(s);
        if (region)
            ar << static_cast<int32_t>(m_feature) << static_cast<uint16_t>(m_polygonEdge ? 1 : 0);
        if (m_outline != 0)
            ar << static_cast<int32_t>(m_outline);
        return;
    }

    // Everything is read into locals first so that a damaged record leaves
    // the line as it was.
    int32_t marker;
    ar >> marker;
    RECT bounds;
    if (marker < kChainMarkerOld) {
        // Oldest layout: no marker, the first value is the left bound.
        bounds.left = marker;
        ar >> bounds.top >> bounds.right >> bounds.bottom;
    } else {
        ar >> bounds.left >> bounds.top >> bounds.right >> bounds.bottom;
    }
    uint16_t width, penStyle;
    ar >> width >> penStyle;
    float id;
    // The oldest layout stores the id as an integer; later ones store a float.
    if (marker < kChainMarkerOld) {
        int32_t intId;
        ar >> intId;
        id = static_cast<float>(intId);
    } else {
        ar >> id;
    }
    int32_t color, layer;
    ar >> color >> layer;
    const uint32_t count = ar.ReadCount(2 * sizeof(float));
    std::vector<CPointf> points(count);
    for (CPointf &p : points)
        ar >> p.x >> p.y;
    // Defaults for records whose marker is too low to carry these fields: measured width 1 and no
    // attributes.
    int32_t measuredWidth = 1;
    std::vector<std::string> attributes;
    if (marker >= kChainMarker) {
        ar >> measuredWidth;
        const uint32_t n = ar.ReadCount(1);
        attributes.reserve(n);
        for (uint32_t i = 0; i < n; i++)
            attributes.push_back(ar.ReadString());
    }
    int32_t feature = 0;
    uint16_t polygonEdge = 0;
    if (marker >= kChainMarkerRegion)
        ar >> feature >> polygonEdge;
    int32_t outline = 0;
    if (marker >= kChainMarkerOutline)
        ar >> outline;

    // Every read has succeeded by now, and the assignments and swaps below do not allocate, so the
    // line changes completely or not at all.
    m_bounds = bounds;
    m_width = width;
    m_penStyle = penStyle;
    m_id = id;
    m_color = static_cast<COLORREF>(color);
    m_layer = layer;
    m_points.swap(points);
    m_measuredWidth = measuredWidth;
    m_attributes.swap(attributes);
    // A negative feature number from an archive is taken as 0, the value that stands for no
    // feature when storing.
    m_feature = std::max<int32_t>(feature, 0);
    m_polygonEdge = polygonEdge != 0;
    m_outline = outline;
}

// --- Vertex editing ----------------------------------------------------------

void CChain::InsertPoint(const CPointf &p)
{
    try {
        // With fewer than two vertices there is no segment to search, and p is appended even if it
        // equals the one vertex present.
        if (GetCount() < 2) {
            m_points.push_back(p);
        } else {
            const int index = FindInsertIndex(p);
            // A negative index means that p already is a vertex; the line and its bounds stay as
            // they are.
            if (index < 0)
                return;
            m_points.insert(m_points.begin() + index, p);
        }
    } catch (const std::bad_alloc &) {
        Ui().Message("InsertPoint: out of memory.");
        return;
    }
    RecalcRect();
}

// Returns where p belongs in the vertex list: 0 before the first, the count after the last, -1
// when p equals a vertex. For (0,0), (10,0), (20,0) and p = (12,1), the second segment is nearest
// at distance 1 and gives index 2. For p = (25,0) the last vertex is nearest at distance 5 and
// gives index 3.
int CChain::FindInsertIndex(const CPointf &p) const
{
    const int n = GetCount();
    if (n < 2)
        return 0;
    for (const CPointf &v : m_points)
        if (v == p)
            return -1;
    // Plain distances throughout. A segment onto which p projects gives its
    // perpendicular distance and the index after its start; one onto which
    // p does not project gives the distance to its start and that start's
    // index. Beyond the first vertex p goes before it; nearer the last
    // vertex than to anything else, p is appended.
    float best = PointDistanceF(p, m_points[0]);
    int index = 0;
    for (int i = 0; i + 1 < n; i++) {
        const CPointf &a = m_points[static_cast<size_t>(i)];
        const CPointf &b = m_points[static_cast<size_t>(i) + 1];
        // A segment of no length has no direction to project onto. Its vertex is still measured as
        // the start of the next segment or as the last vertex.
        if (a == b)
            continue;
        float d;
        const int inside = PointToSegmentDistance(p, a, b, &d);
        // The strict comparison keeps the earlier position when two are equally near.
        if (d < best) {
            best = d;
            index = inside == 0 ? i + 1 : i;
        }
    }
    if (PointDistanceF(p, m_points[static_cast<size_t>(n) - 1]) < best)
        index = n;
    return index;
}

// Returns the bounds from before the deletion, or an all-zero rectangle when no vertex was near
// enough. m_bounds itself is not recalculated.
RECT CChain::DeleteNearestVertex(const CPointf &p, int maxDistance)
{
    RECT r{0, 0, 0, 0};
    int distance = 0;
    const int index = FindNearestVertex(p, &distance);
    // The distance is truncated to an integer and the limit is exclusive: with maxDistance 5 a
    // vertex 4.9 away counts as 4 and goes, one exactly 5 away stays.
    if (index >= 0 && distance < maxDistance) {
        r = m_bounds;
        m_points.erase(m_points.begin() + index);
    }
    return r;
}

BOOL CChain::DeletePoint(int index)
{
    if (index < 0 || index >= GetCount())
        return FALSE;
    m_points.erase(m_points.begin() + index);
    return TRUE;
}

// Vertices are rounded before the test and PtInRect leaves out the right and bottom edges, so with
// right = 10 a vertex at x = 9.6 rounds to 10 and stays. When no vertex is left, the bounds keep
// their last value.
void CChain::DeleteVerticesInRect(const RECT &r)
{
    auto inRect = [&r](const CPointf &v) {
        const POINT q{RoundToInt(v.x), RoundToInt(v.y)};
        return PtInRect(&r, q) != 0;
    };
    m_points.erase(std::remove_if(m_points.begin(), m_points.end(), inRect), m_points.end());
    if (!m_points.empty())
        RecalcRect();
}

BOOL CChain::RemoveLastPoints(int n)
{
    if (n > 0) {
        // Asking for more vertices than there are empties the line instead of wrapping the
        // unsigned subtraction below.
        const size_t k = std::min(static_cast<size_t>(n), m_points.size());
        m_points.resize(m_points.size() - k);
    }
    return TRUE;
}

void CChain::ReplaceNode(const CPointf &p, int index)
{
    CheckIndex(index);
    m_points[static_cast<size_t>(index)] = p;
}

void CChain::Reverse()
{
    std::reverse(m_points.begin(), m_points.end());
}

// Makes the last vertex exactly equal to the first, as IsClosed(0) demands. The bounds need no
// update when a copy of the first vertex is appended.
void CChain::Close()
{
    if (GetCount() < 2 || m_points.front() == m_points.back())
        return;
    // A last vertex a float step from the first closes the line in place.
    if (GetCount() > 2 && SameVertex(m_points.front(), m_points.back())) {
        m_points.back() = m_points.front();
        return;
    }
    try {
        m_points.push_back(m_points.front());
    } catch (const std::bad_alloc &) {
        Ui().Message("Close: out of memory.");
    }
}

// An empty line becomes a copy of the other, properties included. Otherwise only vertices are
// added, and those equal to this line's old last vertex are left out so that the joint is not
// doubled.
void CChain::Append(const CChain &other)
{
    if (m_points.empty()) {
        CopyFrom(other);
        return;
    }
    const CPointf last = m_points.back();
    // Working on a copy leaves the line unchanged if memory runs out and lets a line be appended
    // to itself, since the loop does not read the vector it extends.
    std::vector<CPointf> points = m_points;
    for (const CPointf &q : other.m_points)
        if (q != last)
            points.push_back(q);
    m_points.swap(points);
}

// Returns the number of vertices removed. Each vertex is compared with the last one kept, not with
// its direct predecessor, so a run of tiny steps is kept again once it has moved far enough.
int CChain::DropRepeatedVertices()
{
    const size_t before = m_points.size();
    if (before < 2)
        return 0;
    std::vector<CPointf> kept;
    kept.reserve(before);
    for (size_t i = 0; i < before; i++) {
        if (!kept.empty() && SameVertex(kept.back(), m_points[i])) {
            // The line's exact end point wins over the near-equal one already kept, so a closed
            // line stays exactly closed. With only one vertex kept, the start is not overwritten.
            if (i == before - 1 && kept.size() > 1)
                kept.back() = m_points[i];
            continue;
        }
        kept.push_back(m_points[i]);
    }
    m_points.swap(kept);
    return static_cast<int>(before - m_points.size());
}

BOOL CChain::Join(const CChain &other)
{
    const int type = FindNearestEndPair(other);
    if (type == 0)
        return FALSE;
    JoinEnds(other, type);
    return TRUE;
}

// Tells JoinEnds which ends meet: 1 first to first, 2 this first to the other's last, 3 this last
// to the other's first, 4 last to last; 0 when either line is empty. Equal distances go to the
// lower number.
int CChain::FindNearestEndPair(const CChain &other) const
{
    if (m_points.empty() || other.m_points.empty())
        return 0;
    const CPointf &a1 = m_points.front(), &a2 = m_points.back();
    const CPointf &b1 = other.m_points.front(), &b2 = other.m_points.back();
    const float d11 = PointDistanceSquaredF(a1, b1);
    const float d12 = PointDistanceSquaredF(a1, b2);
    const float d21 = PointDistanceSquaredF(a2, b1);
    const float d22 = PointDistanceSquaredF(a2, b2);
    // First and last are the same vertex here, so only the choice of the other line's end matters.
    // Type 1 or 2 is enough.
    if (GetCount() == 1)
        return d11 <= d12 ? 1 : 2;
    if (other.GetCount() == 1)
        return d11 <= d21 ? 1 : 3;
    if (d11 <= d12 && d11 <= d21 && d11 <= d22)
        return 1;
    if (d12 <= d11 && d12 <= d21 && d12 <= d22)
        return 2;
    if (d21 <= d11 && d21 <= d12 && d21 <= d22)
        return 3;
    return 4;
}

// Orders the vertices so that the chosen ends become neighbours, reversing one line for types 1
// and 4. For (0,0), (10,0) and (0,1), (0,9) type 1 gives (10,0), (0,0), (0,1), (0,9). Any other
// type only refreshes the bounds.
void CChain::JoinEnds(const CChain &other, int type)
{
    if (type >= 1 && type <= 4) {
        std::vector<CPointf> points;
        try {
            points.reserve(m_points.size() + other.m_points.size());
            switch (type) {
            case 1:
                points.assign(m_points.rbegin(), m_points.rend());
                points.insert(points.end(), other.m_points.begin(), other.m_points.end());
                break;
            case 2:
                points.assign(other.m_points.begin(), other.m_points.end());
                points.insert(points.end(), m_points.begin(), m_points.end());
                break;
            case 3:
                points.assign(m_points.begin(), m_points.end());
                points.insert(points.end(), other.m_points.begin(), other.m_points.end());
                break;
            default:
                points.assign(m_points.begin(), m_points.end());
                points.insert(points.end(), other.m_points.rbegin(), other.m_points.rend());
                break;
            }
            // Ends snapped together meet in one vertex, not two.
            const size_t seam = type == 2 ? other.m_points.size() : m_points.size();
            if (seam > 0 && seam < points.size() && SameVertex(points[seam - 1], points[seam]))
                points.erase(points.begin() + static_cast<std::ptrdiff_t>(seam));
        } catch (const std::bad_alloc &) {
            Ui().Message("Out of memory, snapping aborted.");
            return;
        }
        m_points.swap(points);
    }
    RecalcRect();
}

// Cuts the line at p, which becomes the last vertex here and the first of the part handed over.
// That part is appended to whatever vertices the receiver already has, and of the properties only
// the id is passed on. Splitting (0,0), (10,0), (20,0) at (10,0) leaves (0,0), (10,0) and hands
// over (10,0), (20,0).
BOOL CChain::Split(const CPointf &p, CChain &receiver)
{
    if (&receiver == this)
        return FALSE;
    const int count = GetCount();
    int b = FindInsertIndex(p);
    // p lies beyond an end, or the line has fewer than two vertices: there is nothing to cut.
    if (b == 0 || b == count)
        return FALSE;
    std::vector<CPointf> points;
    std::vector<CPointf> tail;
    try {
        points = m_points;
        if (b < 0) {
            // p equals an existing vertex, so the search finds that vertex at distance 0 and no
            // new one is inserted.
            b = FindNearestVertex(p, nullptr);
            // Splitting at an end vertex would leave a one-vertex line and a
            // duplicate of the whole line.
            if (b <= 0 || b >= count - 1)
                return FALSE;
        } else {
            points.insert(points.begin() + b, p);
        }
        tail = receiver.m_points;
        tail.insert(tail.end(), points.begin() + b, points.end());
    } catch (const std::bad_alloc &) {
        Ui().Message("Split: out of memory.");
        return FALSE;
    }
    // Index b stays in both parts. Shrinking does not allocate, so nothing can fail once the
    // receiver starts to change.
    points.resize(static_cast<size_t>(b) + 1);
    receiver.m_points.swap(tail);
    receiver.m_id = m_id;
    receiver.RecalcRect();
    m_points.swap(points);
    RecalcRect();
    return TRUE;
}

void CChain::MakeRectangle(const RECT &r)
{
    const float l = static_cast<float>(r.left), t = static_cast<float>(r.top);
    const float rt = static_cast<float>(r.right), b = static_cast<float>(r.bottom);
    m_points = {CPointf(l, t), CPointf(rt, t), CPointf(rt, b), CPointf(l, b), CPointf(l, t)};
    RecalcRect();
}

// Builds 72 vertices 5 degrees apart plus the closing one. A rectangle of no width or height is
// widened to 2 in the caller's variable. The edges count as inclusive: left 0 and right 9 give
// width 10 and centre 5, so x runs from 0 to 10.
void CChain::MakeEllipse(RECT &r)
{
    m_points.clear();
    if (r.left == r.right) {
        if (r.left <= INT32_MAX - 2)
            r.right = r.left + 2;
        else
            r.left = r.right - 2;
    }
    if (r.top == r.bottom) {
        if (r.top <= INT32_MAX - 2)
            r.bottom = r.top + 2;
        else
            r.top = r.bottom - 2;
    }
    // Sums of the corners in 64 bits: exact as doubles, no int overflow.
    const double w = static_cast<double>(static_cast<int64_t>(r.right) - r.left + 1);
    const double h = static_cast<double>(static_cast<int64_t>(r.bottom) - r.top + 1);
    const double cx = static_cast<double>(static_cast<int64_t>(r.left) + r.right + 1);
    const double cy = static_cast<double>(static_cast<int64_t>(r.top) + r.bottom + 1);
    m_points.reserve(73);
    for (int step = 0; step < 72; step++) {
        const float e = static_cast<float>(step * 5);
        const double a = e * 0.017453292222222222;
        m_points.emplace_back(static_cast<float>(w * 0.5 * std::cos(a) + cx * 0.5),
                              static_cast<float>(h * 0.5 * std::sin(a) + cy * 0.5));
    }
    // The first vertex is repeated rather than computed at 360 degrees, where rounding could keep
    // the line from being exactly closed.
    m_points.push_back(m_points.front());
    RecalcRect();
}

void CChain::SetOrientation(BOOL positive)
{
    if ((IsOrientationPositive() != 0) != (positive != 0))
        Reverse();
}

// --- Geometry queries ----------------------------------------------------------

double CChain::GetLength() const
{
    double length = 0.0;
    for (size_t i = 1; i < m_points.size(); i++)
        length += PointDistanceF(m_points[i - 1], m_points[i]);
    return length;
}

// Adds up twice the signed area of the triangles fanning out from the first vertex and halves the
// total. A square of side 10 gives 100 + 100, and 0 for the triangle with the closing vertex,
// hence 100. Open lines have area 0.
double CChain::GetArea() const
{
    if (!IsClosed(0))
        return 0.0;
    double sum = 0.0;
    for (size_t i = 1; i + 1 < m_points.size(); i++)
        sum += SignedArea2F(m_points[0], m_points[i], m_points[i + 1]);
    return std::fabs(sum) * 0.5;
}

// Judges by the sign of the same triangle sum, without testing that the line is closed: the last
// vertex is dropped in any case. Lines with no area count as positive.
BOOL CChain::IsOrientationPositive() const
{
    if (GetCount() < 3)
        return TRUE;
    const size_t n = m_points.size() - 1; // the closing vertex is left out
    double sum = 0.0;
    for (size_t i = 1; i + 1 < n; i++)
        sum += SignedArea2F(m_points[0], m_points[i], m_points[i + 1]);
    return !(sum < 0.0);
}

// The mean of the vertices, not the centre of gravity of the area. The last vertex is left out so
// that the corner shared by start and end is not weighted twice: a square from (0,0) to (10,10)
// gives (5,5), not (4,4).
CPointf CChain::GetCentroid() const
{
    if (m_points.empty())
        return CPointf();
    if (m_points.size() == 1)
        return m_points[0];
    const size_t n = m_points.size() - 1;
    double sx = 0.0, sy = 0.0;
    for (size_t i = 0; i < n; i++) {
        sx += m_points[i].x;
        sy += m_points[i].y;
    }
    return CPointf(static_cast<float>(sx / static_cast<double>(n)), static_cast<float>(sy / static_cast<double>(n)));
}

BOOL CChain::IsClosed(int tolerance) const
{
    if (GetCount() <= 2)
        return FALSE;
    const CPointf &a = m_points.front(), &b = m_points.back();
    // Tolerance 0 needs its own test: a gap of 0.9 truncates to 0 and would pass the comparison
    // below.
    if (tolerance == 0)
        return a == b;
    return tolerance >= TruncToInt(PointDistanceF(a, b));
}

BOOL CChain::IsClosedF(float tolerance) const
{
    if (GetCount() <= 2)
        return FALSE;
    const CPointf &a = m_points.front(), &b = m_points.back();
    if (tolerance == 0.0f)
        return a == b;
    // Unlike IsClosed, the distance is not truncated: a gap of 2.9 fails a tolerance of 2 here but
    // passes there.
    return tolerance >= PointDistanceF(a, b);
}

// The vertices must match exactly and in the same order; a reversed copy is no duplicate. The
// cheap tests come first so that most pairs need no vertex comparison.
BOOL CChain::IsDuplicateOf(const CChain &other) const
{
    if (GetCount() != other.GetCount() || m_id != other.m_id || m_layer != other.m_layer)
        return FALSE;
    RECT i;
    if (!IntersectRect(&i, &m_bounds, &other.m_bounds))
        return FALSE;
    return m_points == other.m_points;
}

BOOL CChain::ContainsPoint(const CPointf &p) const
{
    return std::find(m_points.begin(), m_points.end(), p) != m_points.end();
}

BOOL CChain::IsLayerInList(const std::vector<int> *layers) const
{
    if (!layers)
        return FALSE;
    return std::find(layers->begin(), layers->end(), m_layer) != layers->end();
}

// Counts the segments that cross the ray from p towards greater x; an odd number means inside.
// Needs current bounds, since a point outside them is rejected at once.
BOOL CChain::PointInPolygon(const CPointf &p) const
{
    if (!IsClosed(0))
        return FALSE;
    const POINT q{RoundToInt(p.x), RoundToInt(p.y)};
    if (!PtInRect(&m_bounds, q))
        return FALSE;
    int crossings = 0;
    for (size_t i = 0; i + 1 < m_points.size(); i++) {
        const double a = m_points[i].x, c = m_points[i + 1].x;
        const double b = static_cast<double>(m_points[i].y) - p.y;
        const double d = static_cast<double>(m_points[i + 1].y) - p.y;
        // One side of the test is strict and the other is not, so a vertex level with p is counted
        // once for the two segments that share it. It also ensures that d - b is not 0.
        if ((b > 0.0 && d <= 0.0) || (b <= 0.0 && d > 0.0)) {
            // This is the crossing's x relative to p. For p = (5,5) and the edge (10,0) to
            // (10,10), b = -5 and d = 5 give 50 / 10 = 5, a crossing to the right.
            if ((d * (a - p.x) - (c - p.x) * b) / (d - b) > 0.0)
                crossings++;
        }
    }
    return (crossings & 1) != 0;
}

BOOL CChain::ContainsChain(const CChain &other) const
{
    const RECT &o = other.m_bounds;
    if (other.m_points.empty() || o.left < m_bounds.left || o.top < m_bounds.top || o.right > m_bounds.right ||
        o.bottom > m_bounds.bottom)
        return FALSE;
    size_t inside = 0;
    for (const CPointf &v : other.m_points)
        if (PointInPolygon(v))
            inside++;
    // More than half of the vertices must be inside; 2 of 4 are not enough.
    return inside > other.m_points.size() - inside;
}

// Asks whether the line itself meets the rectangle; one lying wholly in the interior of a closed
// line gives FALSE.
BOOL CChain::CrossesRect(const RECT &r) const
{
    RECT common;
    if (!IntersectRect(&common, &m_bounds, &r))
        return FALSE;
    if (m_bounds.left >= r.left && m_bounds.top >= r.top && m_bounds.right <= r.right && m_bounds.bottom <= r.bottom)
        return TRUE;
    const float l = static_cast<float>(r.left), t = static_cast<float>(r.top);
    const float rt = static_cast<float>(r.right), b = static_cast<float>(r.bottom);
    const CLineSegment sides[4] = {
        CLineSegment(CPointf(l, t), CPointf(rt, t)),   // top
        CLineSegment(CPointf(rt, t), CPointf(rt, b)),  // right
        CLineSegment(CPointf(rt, b), CPointf(l, b)),   // bottom
        CLineSegment(CPointf(l, b), CPointf(l, t)),    // left
    };
    for (size_t i = 0; i + 1 < m_points.size(); i++) {
        const CLineSegment seg(m_points[i], m_points[i + 1]);
        for (const CLineSegment &side : sides)
            if (seg.Intersects(side))
                return TRUE;
    }
    // The bounds are inflated by the width, so a line lying wholly inside
    // the rectangle near its edge has bounds that stick out and no segment
    // that crosses a side: it still meets the rectangle.
    if (!m_points.empty()) {
        // One vertex is enough: no segment crosses a side, so the whole line is on the same side
        // of the border.
        const CPointf &v = m_points[0];
        if (v.x >= l && v.x <= rt && v.y >= t && v.y <= b)
            return TRUE;
    }
    return FALSE;
}

// Returns the first crossing in vertex order, which need not be the one nearest to either end of
// s.
BOOL CChain::FindSegmentCrossing(const CLineSegment &s, CPointf *point) const
{
    for (size_t i = 0; i + 1 < m_points.size(); i++) {
        if (m_points[i] == m_points[i + 1])
            continue;
        const CLineSegment seg(m_points[i], m_points[i + 1]);
        if (seg.GetIntersection(s, point))
            return TRUE;
    }
    return FALSE;
}

// Finds the hit nearest to the original end of s, at most maxExtension away. The caller's segment
// stays extended whether or not something is hit.
BOOL CChain::FindExtensionHit(CLineSegment &s, float maxExtension, CPointf *point) const
{
    // Copied before the extension, because distances are measured from the old end.
    const CPointf end = s.p2;
    s.ExtendEnd(maxExtension);
    if (GetCount() < 2)
        return FALSE;
    BOOL found = FALSE;
    float limit = maxExtension;
    for (size_t i = 0; i + 1 < m_points.size(); i++) {
        if (m_points[i] == m_points[i + 1])
            continue;
        const CLineSegment seg(m_points[i], m_points[i + 1]);
        CPointf hit;
        if (!seg.GetIntersection(s, &hit))
            continue;
        const float d = PointDistanceF(hit, end);
        // The limit shrinks with each hit, so the nearest remains; of equal distances the later
        // segment wins.
        if (d <= limit) {
            limit = d;
            if (point)
                *point = hit;
            found = TRUE;
        }
    }
    return found;
}

// Returns -1 for fewer than two vertices. Equal distances go to the first end, so a closed line
// gives 0.
int CChain::GetNearerEndIndex(const CPointf &p) const
{
    if (GetCount() < 2)
        return -1;
    return PointDistanceSquaredF(p, m_points.front()) <= PointDistanceSquaredF(p, m_points.back()) ? 0
                                                                                                   : GetCount() - 1;
}

// Distance from a squared float distance the way PointDistanceF forms it,
// truncated to an integer.
static int TruncatedDistance(float squared)
{
    return TruncToInt(static_cast<float>(std::sqrt(static_cast<double>(squared))));
}

int CChain::FindNearestEnd(const CPointf &p, int *distance) const
{
    const int index = GetNearerEndIndex(p);
    if (index >= 0 && distance)
        *distance = TruncatedDistance(PointDistanceSquaredF(p, m_points[static_cast<size_t>(index)]));
    return index;
}

// Compares squared distances and takes one root at the end. Of equally near vertices the first is
// returned, so a closed line reports 0 rather than its closing vertex.
int CChain::FindNearestVertex(const CPointf &p, int *distance) const
{
    if (m_points.empty())
        return -1;
    int best = 0;
    float bestD = PointDistanceSquaredF(p, m_points[0]);
    for (size_t i = 1; i < m_points.size(); i++) {
        const float d = PointDistanceSquaredF(p, m_points[i]);
        if (d < bestD) {
            bestD = d;
            best = static_cast<int>(i);
        }
    }
    if (distance)
        *distance = TruncatedDistance(bestD);
    return best;
}

// Tries each segment's end vertex and the foot of the perpendicular where it falls on the segment.
// For p = (3,4) and the segment (0,0) to (10,0), t = 30 / 100 = 0.3, the foot is (3,0) and the
// distance 4.
BOOL CChain::FindNearestPointOnChain(const CPointf &p, CPointf *nearest, int *distance) const
{
    if (m_points.empty())
        return FALSE;
    CPointf best = m_points[0];
    if (m_points.size() == 1) {
        if (nearest)
            *nearest = best;
        return TRUE;
    }
    float bestD = PointDistanceSquaredF(p, best);
    for (size_t i = 0; i + 1 < m_points.size(); i++) {
        const CPointf &a = m_points[i], &b = m_points[i + 1];
        // Avoids dividing by a squared length of 0; the repeated point has been measured already.
        if (a == b)
            continue;
        float d = PointDistanceSquaredF(p, b);
        if (d < bestD) {
            bestD = d;
            best = b;
        }
        const double ux = static_cast<double>(b.x) - a.x, uy = static_cast<double>(b.y) - a.y;
        const double t = ((static_cast<double>(p.x) - a.x) * ux + (static_cast<double>(p.y) - a.y) * uy) /
                         (ux * ux + uy * uy);
        // Outside 0 to 1 the foot lies on the extension of the segment, and the nearest point is
        // one of the vertices already tried.
        if (t >= 0.0 && t <= 1.0) {
            const CPointf foot(static_cast<float>(a.x + t * ux), static_cast<float>(a.y + t * uy));
            d = PointDistanceSquaredF(p, foot);
            if (d < bestD) {
                bestD = d;
                best = foot;
            }
        }
    }
    if (nearest)
        *nearest = best;
    if (distance)
        *distance = TruncatedDistance(bestD);
    return TRUE;
}

// Exact distance to the nearest point of the line, -1 for an empty one. Within a segment it is the
// cross product over the segment's length: p = (3,4) against (0,0) to (10,0) gives 40 / 10 = 4.
float CChain::DistanceToPoint(const CPointf &p) const
{
    if (m_points.empty())
        return -1.0f;
    double best = PointDistanceF(p, m_points[0]);
    for (size_t i = 0; i + 1 < m_points.size(); i++) {
        const CPointf &a = m_points[i], &b = m_points[i + 1];
        if (a == b)
            continue;
        const double ux = static_cast<double>(b.x) - a.x, uy = static_cast<double>(b.y) - a.y;
        const double px = static_cast<double>(p.x) - a.x, py = static_cast<double>(p.y) - a.y;
        const double t = (px * ux + py * uy) / (ux * ux + uy * uy);
        double d;
        if (t < 0.0)
            d = std::sqrt(px * px + py * py);
        else if (t > 1.0)
            d = std::sqrt((px - ux) * (px - ux) + (py - uy) * (py - uy));
        else
            d = std::fabs(px * uy - py * ux) / std::sqrt(ux * ux + uy * uy);
        if (d < best)
            best = d;
    }
    return static_cast<float>(best);
}

float CChain::NearestVertexDistance(const CPointf &p) const
{
    if (m_points.empty())
        return -1.0f;
    float best = PointDistanceF(p, m_points[0]);
    for (const CPointf &v : m_points)
        best = std::min(best, PointDistanceF(p, v));
    return best;
}

// Skips leading copies of the first vertex, so the result gives a direction at the start of the
// line. If all vertices coincide, it returns the first one and there is no direction.
CPointf CChain::GetSecondDistinctPoint() const
{
    if (m_points.empty())
        return CPointf();
    for (const CPointf &v : m_points)
        if (v != m_points.front())
            return v;
    return m_points.front();
}

CPointf CChain::GetSecondDistinctPointFromEnd() const
{
    if (m_points.empty())
        return CPointf();
    for (auto it = m_points.rbegin(); it != m_points.rend(); ++it)
        if (*it != m_points.back())
            return *it;
    return m_points.back();
}

// Computed afresh from the vertices, neither rounded nor grown by the width, unlike m_bounds.
CRectf CChain::GetBoundsF() const
{
    if (m_points.empty())
        return CRectf();
    CRectf r(m_points[0].x, m_points[0].y, m_points[0].x, m_points[0].y);
    for (const CPointf &v : m_points) {
        r.left = std::min(r.left, v.x);
        r.top = std::min(r.top, v.y);
        r.right = std::max(r.right, v.x);
        r.bottom = std::max(r.bottom, v.y);
    }
    return r;
}

// Both limits are inclusive, and a line with fewer than two vertices passes whatever they are. The
// sum stops as soon as it exceeds the maximum.
BOOL CChain::IsLengthInRange(int minimum, int maximum) const
{
    if (GetCount() < 2)
        return TRUE;
    float sum = 0.0f;
    for (size_t i = 1; i < m_points.size(); i++) {
        sum += PointDistanceF(m_points[i - 1], m_points[i]);
        if (sum > static_cast<float>(maximum))
            return FALSE;
    }
    return sum < static_cast<float>(minimum) ? FALSE : TRUE;
}

// Least-squares line of y over x. Returns 0 for too few vertices, 1 when x does not vary, 2 when y
// does not vary, 3 for a general fit. For (0,1), (1,3), (2,5) the variance of x is 2/3 and the
// covariance 4/3, so slope 2, intercept 1 and r2 1.
int CChain::FitLine(double *slope, double *intercept, double *r2) const
{
    double s = 1.0, c0 = 0.0, q = 0.0;
    int kind;
    const size_t n = m_points.size();
    if (n < 2) {
        kind = 0;
    } else {
        double sx = 0.0, sy = 0.0, sxx = 0.0, syy = 0.0;
        for (const CPointf &v : m_points) {
            sx += v.x;
            sy += v.y;
            sxx += static_cast<double>(v.x) * v.x;
            syy += static_cast<double>(v.y) * v.y;
        }
        const double dn = static_cast<double>(n);
        const double mx = sx / dn, my = sy / dn;
        const double vx = sxx / dn - mx * mx;
        const double vy = syy / dn - my * my;
        double cov = 0.0;
        for (const CPointf &v : m_points)
            cov += (v.x - mx) * (v.y - my);
        cov /= dn;
        // A vertical line has no slope over x. The zeros stored here are placeholders, so callers
        // must look at the returned kind before using them.
        if (vx == 0.0) {
            kind = 1;
            q = 1.0;
            s = 0.0;
            c0 = 0.0;
        } else if (vy == 0.0) {
            kind = 2;
            q = 1.0;
            s = 0.0;
            c0 = my;
        } else {
            kind = 3;
            q = cov * cov / vx / vy;
            s = cov / vx;
            c0 = my - s * mx;
        }
    }
    if (slope)
        *slope = s;
    if (intercept)
        *intercept = c0;
    if (r2)
        *r2 = q;
    return kind;
}

// --- Transforms --------------------------------------------------------------

void CChain::Offset(float dx, float dy)
{
    for (CPointf &v : m_points) {
        v.x = v.x + dx;
        v.y = v.y + dy;
    }
    RecalcRect();
}

// Subtracts the offset before scaling, whereas Offset adds it: x = 30 with dx = 10 and sx = 2
// becomes 40.
void CChain::OffsetAndScale(float dx, float dy, float sx, float sy)
{
    for (CPointf &v : m_points) {
        v.x = (v.x - dx) * sx;
        v.y = (v.y - dy) * sy;
    }
    RecalcRect();
}

// Maps one vertex; false for a type that maps nothing.
static bool MapVertex(const double *a, const double *b, int type, const CPointf &v, double *x, double *y)
{
    if (!a || !b)
        return false;
    const double px = v.x, py = v.y;
    // Three coefficients for each axis, the last one a constant shift. Type 4 adds an x * y term,
    // so its shift moves to the fourth coefficient.
    if (type == 3) {
        *x = a[0] * px + a[1] * py + a[2];
        *y = b[0] * px + b[1] * py + b[2];
        return true;
    }
    if (type == 4) {
        *x = a[0] * px + a[1] * py + a[2] * px * py + a[3];
        *y = b[0] * px + b[1] * py + b[2] * px * py + b[3];
        return true;
    }
    return false;
}

// Centre, length and area the line would have after TransformPoints, worked out in doubles without
// changing the line. Vertices that cannot be mapped are measured where they are.
CChain::Measures CChain::MappedMeasures(const double *a, const double *b, int type) const
{
    Measures m;
    if (m_points.empty())
        return m;
    std::vector<double> xs(m_points.size()), ys(m_points.size());
    for (size_t i = 0; i < m_points.size(); i++)
        if (!MapVertex(a, b, type, m_points[i], &xs[i], &ys[i])) {
            xs[i] = m_points[i].x;
            ys[i] = m_points[i].y;
        }
    const size_t n = m_points.size() == 1 ? 1 : m_points.size() - 1; // the closing vertex is left out
    for (size_t i = 0; i < n; i++) {
        m.centreX += xs[i];
        m.centreY += ys[i];
    }
    m.centreX /= static_cast<double>(n);
    m.centreY /= static_cast<double>(n);
    for (size_t i = 1; i < m_points.size(); i++)
        m.length += std::hypot(xs[i] - xs[i - 1], ys[i] - ys[i - 1]);
    // Testing the unmapped vertices is enough, since equal vertices map to equal positions.
    if (IsClosed(0)) {
        // Relative to the first vertex, so that large coordinates do not
        // swamp the products.
        double sum = 0.0;
        for (size_t i = 1; i + 1 < m_points.size(); i++)
            sum += (xs[i] - xs[0]) * (ys[i + 1] - ys[0]) - (xs[i + 1] - xs[0]) * (ys[i] - ys[0]);
        m.area = std::fabs(sum) * 0.5;
    }
    return m;
}

// With missing coefficients or an unknown type the vertices stay put and only the bounds are
// refreshed.
void CChain::TransformPoints(const double *a, const double *b, int type)
{
    for (CPointf &v : m_points) {
        double x, y;
        if (MapVertex(a, b, type, v, &x, &y))
            v = CPointf(static_cast<float>(x), static_cast<float>(y));
    }
    RecalcRect();
}

// The offset is subtracted after the mapping, in float; a vertex that is not mapped is not shifted
// either.
void CChain::TransformPointsWithOffset(const double *a, const double *b, int type, float ox, float oy)
{
    for (CPointf &v : m_points) {
        double x, y;
        if (MapVertex(a, b, type, v, &x, &y)) {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            v = CPointf(fx - ox, fy - oy);
        }
    }
    RecalcRect();
}
