/*
 * Creates, copies, deletes and archives a list's lines, and keeps the attribute column tables
 * aligned by index with the values in the lines. CopyFrom makes its lines through NewChain and
 * then overwrites their properties from the source. Serialize writes the lines first, then a
 * marker naming the layout, then the list's own values; loading collects all of it in locals
 * before it touches the list.
 */
#include "vector/ChainList.h"

#include <algorithm>
#include <iterator>
#include <new>

IMPLEMENT_SERIAL(CChainList, nullptr, 1)

CChain *CChainList::NewChain()
{
    // The ID is a float but colours are looked up by whole number, so a current ID of 12.7 takes
    // the colour of 12.
    return AddNew([this] {
        return std::make_unique<CChain>(m_currentWidth, m_currentId, m_idColors.GetColor(TruncToInt(m_currentId)));
    });
}

CChain *CChainList::NewChainLike(const CChain *tmpl)
{
    if (!tmpl)
        return NewChain();
    return AddNew([tmpl] { return CChain::NewWithPropertiesOf(*tmpl); });
}

BOOL CChainList::CopyFrom(const CChainList &other)
{
    // Copying a list onto itself has to stop here, since DeleteAll would destroy the source lines
    // before they are read.
    if (&other == this || other.IsEmpty())
        return TRUE;
    DeleteAll();
    for (const CChain *src : other) {
        CChain *copy = NewChain();
        if (!copy || !copy->CopyFrom(*src))
            return FALSE;
        // Undo records and Apply/Cancel copies must give back what they saved.
        copy->m_penStyle = src->m_penStyle;
    }
    try {
        // The columns come last, so a failure among the lines returns with this list's former
        // column names and formats still in place.
        m_columnNames = other.m_columnNames;
        m_columnFormats = other.m_columnFormats;
    } catch (const std::bad_alloc &) {
        return FALSE;
    }
    return TRUE;
}

void CChainList::SetIdLabelFont(const FontSpec &font, COLORREF colour)
{
    // The old FontSpec is freed here, so a pointer fetched earlier from IdLabelFont() must not be
    // used afterwards.
    m_idLabelFont = std::make_unique<FontSpec>(font);
    m_idLabelColor = colour;
}

void CChainList::DeleteAll()
{
    // Column names, current ID and width survive; they belong to the list and not to its lines.
    Clear();
    m_polygonsBuilt = 0;
}

bool CChainList::HoldsPolygonLayer() const
{
    return std::any_of(begin(), end(), [](const CChain *c) { return c->m_polygonEdge; });
}

bool CChainList::HoldsPolygons() const
{
    // A feature number of 0 or less marks a line that is no ring of a polygon, which matches
    // NextFeature handing out numbers from 1.
    return std::any_of(begin(), end(), [](const CChain *c) { return c->m_polygonEdge || c->m_feature > 0; });
}

int CChainList::NextFeature() const
{
    // Starting at 0 makes the result at least 1: features 0, 3 and 2 give 4, an empty list gives
    // 1.
    int last = 0;
    for (const CChain *c : *this)
        last = std::max(last, c->m_feature);
    return last + 1;
}

void CChainList::DeleteChain(CChain *chain)
{
    Erase(chain);
}

RECT CChainList::DeleteAt(Position pos)
{
    RECT r{0, 0, 0, 0};
    if (pos == end())
        return r;
    // The bounds are copied out before Erase frees the line that holds them.
    r = (*pos)->m_bounds;
    Erase(pos);
    return r;
}

void CChainList::RecalcRects()
{
    for (CChain *c : *this)
        c->RecalcRect();
}

RECT CChainList::GetBoundingRect() const
{
    RECT r{0, 0, 0, 0};
    if (IsEmpty())
        return r;
    // The union starts from a real line, not from the zero rectangle. It reads the stored
    // m_bounds, so these must be current; RecalcRects refreshes them.
    r = GetHead()->m_bounds;
    for (const CChain *c : *this)
        UnionRect(&r, &r, &c->m_bounds);
    return r;
}

CRectf CChainList::GetBoundingRectF() const
{
    // Lines without vertices have no extent; joining their all-zero
    // rectangle would pull the result out to the point (0, 0).
    CRectf r;
    bool any = false;
    for (const CChain *c : *this) {
        if (c->IsEmpty())
            continue;
        const CRectf b = c->GetBoundsF();
        if (any)
            r.SetUnion(r, b);
        else
            r = b;
        any = true;
    }
    return r;
}

int CChainList::GetAverageNodeCount(int *average) const
{
    if (IsEmpty())
        return 0;
    // The sum is 64 bits wide because the vertex counts of many lines together can exceed an int.
    // Counts 2, 3 and 5 give 10 / 3 = 3.
    int64_t sum = 0;
    for (const CChain *c : *this)
        sum += c->GetCount();
    if (average)
        *average = static_cast<int>(sum / static_cast<int64_t>(GetCount()));
    return GetCount();
}

void CChainList::SetPickRadiusForImage(int width, int height)
{
    const int m = std::max(width, height);
    // The two branches join without a jump: 10199 gives 50, 10200 gives 51 and 20000 gives 100.
    m_pickRadius = m < 10200 ? 50 : m / 200;
}

BOOL CChainList::IsLayerEmpty(int layer) const
{
    for (const CChain *c : *this)
        if (c->m_layer == layer)
            return FALSE;
    return TRUE;
}

void CChainList::GetLayerIds(std::vector<int> &ids) const
{
    ids.clear();
    ids.reserve(static_cast<size_t>(GetCount()));
    for (const CChain *c : *this)
        ids.push_back(c->m_layer);
}

void CChainList::SetLayerIds(const std::vector<int> &ids)
{
    // Entries are matched to lines by position alone, so IDs saved with GetLayerIds fit only while
    // the lines keep their order; an equal count does not prove that.
    if (ids.size() != static_cast<size_t>(GetCount()))
        return;
    size_t i = 0;
    for (CChain *c : *this)
        c->m_layer = ids[i++];
}

void CChainList::AddAttributeColumn(const std::string &name, const CColumnFormat &format)
{
    // The formats can be fewer than the names, as after loading. Padding with defaults first puts
    // the new format at the new column's index: with 3 names and no formats it lands at index 3.
    m_columnFormats.resize(m_columnNames.size());
    m_columnNames.push_back(name);
    m_columnFormats.push_back(format);
    // Lines with fewer values than columns are filled up with empty ones, so the new column's
    // index exists in each line.
    for (CChain *c : *this)
        c->m_attributes.resize(m_columnNames.size());
}

void CChainList::RemoveAttributeColumn(int column)
{
    if (column < 0 || column >= static_cast<int>(m_columnNames.size()))
        return;
    m_columnNames.erase(m_columnNames.begin() + column);
    // A column beyond the stored formats has none to remove, and erasing there would be out of
    // range.
    if (static_cast<size_t>(column) < m_columnFormats.size())
        m_columnFormats.erase(m_columnFormats.begin() + column);
    for (CChain *c : *this)
        c->RemoveAttribute(column);
}

void CChainList::RenameAttributeColumn(int column, const std::string &name)
{
    if (column < 0 || column >= static_cast<int>(m_columnNames.size()))
        return;
    m_columnNames[static_cast<size_t>(column)] = name;
}

void CChainList::SetLineId(CChain &line, float id)
{
    line.m_id = id;
}

void CChainList::SetLineAttribute(CChain &line, int column, const std::string &value)
{
    line.SetAttribute(column, value);
}

void CChainList::Serialize(CArchive &ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<uint32_t>(GetCount()));
        for (const CChain *c : *this)
            ar.WriteObject(c);
        ar << (m_polygonsBuilt ? kChainListMarkerEdges : kChainListMarker);
        ar << m_legacyValue << static_cast<uint16_t>(m_legacyFlag) << m_currentId;
        // These fields take 16 bits each in the archive, so a value must lie in 0 .. 65535 to read
        // back unchanged.
        ar << static_cast<uint16_t>(m_polygonsBuilt) << static_cast<uint16_t>(m_pickRadius)
           << static_cast<uint16_t>(m_currentWidth);
        ar.WriteCount(static_cast<uint32_t>(m_columnNames.size()));
        for (const std::string &s : m_columnNames)
            ar.WriteString(s);
        return;
    }

    // Everything is read aside first: a damaged archive throws and leaves
    // the list as it was, and the lines read so far are freed.
    const uint32_t count = ar.ReadCount(2); // a line takes at least its tag
    std::list<std::unique_ptr<CChain>> loaded;
    for (uint32_t i = 0; i < count; i++)
        loaded.push_back(ar.ReadOwned<CChain>());

    uint16_t marker;
    ar >> marker;
    float legacyValue, currentId;
    uint16_t legacyFlag, polygonsBuilt, pickRadius, currentWidth;
    // A word below 55555 is no marker but data: a word of 12 becomes the legacy value 12.0.
    if (marker < kChainListMarkerOld) {
        // Oldest layout: the word itself is the legacy value, the ID an integer.
        legacyValue = static_cast<float>(marker);
        int32_t intId;
        ar >> legacyFlag >> intId;
        currentId = static_cast<float>(intId);
    } else {
        ar >> legacyValue >> legacyFlag >> currentId;
    }
    ar >> polygonsBuilt >> pickRadius >> currentWidth;
    std::vector<std::string> columns;
    // For older layouts columns stays empty, and the swap below then clears the names the list
    // had.
    if (marker >= kChainListMarker) {
        const uint32_t n = ar.ReadCount(1);
        for (uint32_t i = 0; i < n; i++)
            columns.push_back(ar.ReadString());
    }

    // Before the lines knew whether they are a polygon layer's edges, the
    // flag made every line without values of its own one.
    if (polygonsBuilt && marker < kChainListMarkerEdges)
        for (auto &c : loaded)
            c->m_polygonEdge = std::all_of(c->m_attributes.begin(), c->m_attributes.end(),
                                           [](const std::string &v) { return v.empty(); });
    // All reading is finished here, so a damaged archive can no longer interrupt the change of the
    // list.
    for (auto &c : loaded)
        AddTail(std::move(c));
    m_legacyValue = legacyValue;
    m_legacyFlag = legacyFlag;
    m_currentId = currentId;
    m_polygonsBuilt = polygonsBuilt;
    m_pickRadius = pickRadius;
    m_currentWidth = currentWidth;
    m_columnNames.swap(columns);
    // The archive carries no formats, and those left from before would describe other columns.
    m_columnFormats.clear();
}
