#include "vector/ChainList.h"

#include <algorithm>
#include <iterator>
#include <new>

IMPLEMENT_SERIAL(CChainList, nullptr, 1)

CChainList::~CChainList()
{
    DeleteAll();
}

CChainList::Position CChainList::Find(const CChain *chain)
{
    return std::find(m_chains.begin(), m_chains.end(), chain);
}

CChainList::Position CChainList::AddTail(std::unique_ptr<CChain> chain)
{
    if (!chain)
        return m_chains.end();
    m_chains.push_back(chain.get());
    chain.release();
    return std::prev(m_chains.end());
}

CChainList::Position CChainList::AddHead(std::unique_ptr<CChain> chain)
{
    if (!chain)
        return m_chains.end();
    m_chains.push_front(chain.get());
    chain.release();
    return m_chains.begin();
}

CChainList::Position CChainList::InsertBefore(Position pos, std::unique_ptr<CChain> chain)
{
    if (!chain)
        return m_chains.end();
    Position at = m_chains.insert(pos, chain.get());
    chain.release();
    return at;
}

void CChainList::AddBorrowed(const CChainList &other)
{
    if (&other == this)
        return;
    m_chains.insert(m_chains.end(), other.m_chains.begin(), other.m_chains.end());
}

void CChainList::AddBorrowed(CChain *chain)
{
    if (chain)
        m_chains.push_back(chain);
}

std::unique_ptr<CChain> CChainList::Detach(Position pos)
{
    if (pos == m_chains.end())
        return nullptr;
    std::unique_ptr<CChain> chain(*pos);
    m_chains.erase(pos);
    return chain;
}

void CChainList::TakeAll(CChainList &other)
{
    if (&other != this)
        m_chains.splice(m_chains.end(), other.m_chains);
}

CChain *CChainList::NewChain()
{
    try {
        auto chain = std::make_unique<CChain>(m_currentWidth, m_currentId, m_idColors.GetColor(TruncToInt(m_currentId)));
        m_chains.push_back(chain.get());
        m_modified = TRUE;
        return chain.release();
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

CChain *CChainList::NewChainLike(const CChain *tmpl)
{
    if (!tmpl)
        return NewChain();
    try {
        std::unique_ptr<CChain> chain = CChain::NewWithPropertiesOf(*tmpl);
        m_chains.push_back(chain.get());
        m_modified = TRUE;
        return chain.release();
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

BOOL CChainList::CopyFrom(const CChainList &other)
{
    if (&other == this || other.IsEmpty())
        return TRUE;
    DeleteAll();
    for (const CChain *src : other.m_chains) {
        CChain *copy = NewChain();
        if (!copy || !copy->CopyFrom(*src))
            return FALSE;
        // Undo records and Apply/Cancel copies must give back what they saved.
        copy->m_penStyle = src->m_penStyle;
    }
    try {
        m_columnNames = other.m_columnNames;
    } catch (const std::bad_alloc &) {
        return FALSE;
    }
    m_modified = TRUE;
    return TRUE;
}

void CChainList::DeleteAll()
{
    for (CChain *c : m_chains)
        delete c;
    m_chains.clear();
    m_polygonsBuilt = 0;
    m_modified = FALSE;
}

void CChainList::DetachAll()
{
    m_chains.clear();
    m_modified = FALSE;
}

void CChainList::DeleteChain(CChain *chain)
{
    Position pos = Find(chain);
    if (pos == m_chains.end())
        return;
    delete *pos;
    m_chains.erase(pos);
    m_modified = TRUE;
}

RECT CChainList::DeleteAt(Position pos)
{
    RECT r{0, 0, 0, 0};
    if (pos == m_chains.end())
        return r;
    r = (*pos)->m_bounds;
    delete *pos;
    m_chains.erase(pos);
    m_modified = TRUE;
    return r;
}

void CChainList::RecalcRects()
{
    for (CChain *c : m_chains)
        c->RecalcRect();
}

RECT CChainList::GetBoundingRect() const
{
    RECT r{0, 0, 0, 0};
    if (m_chains.empty())
        return r;
    r = m_chains.front()->m_bounds;
    for (const CChain *c : m_chains)
        UnionRect(&r, &r, &c->m_bounds);
    return r;
}

CRectf CChainList::GetBoundingRectF() const
{
    // Lines without vertices have no extent; joining their all-zero
    // rectangle would pull the result out to the point (0, 0).
    CRectf r;
    bool any = false;
    for (const CChain *c : m_chains) {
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
    if (m_chains.empty())
        return 0;
    int64_t sum = 0;
    for (const CChain *c : m_chains)
        sum += c->GetCount();
    if (average)
        *average = static_cast<int>(sum / static_cast<int64_t>(m_chains.size()));
    return GetCount();
}

void CChainList::SetPickRadiusForImage(int width, int height)
{
    const int m = std::max(width, height);
    m_pickRadius = m < 10200 ? 50 : m / 200;
}

BOOL CChainList::IsLayerEmpty(int layer) const
{
    for (const CChain *c : m_chains)
        if (c->m_layer == layer)
            return FALSE;
    return TRUE;
}

void CChainList::GetLayerIds(std::vector<int> &ids) const
{
    ids.clear();
    ids.reserve(m_chains.size());
    for (const CChain *c : m_chains)
        ids.push_back(c->m_layer);
}

void CChainList::SetLayerIds(const std::vector<int> &ids)
{
    if (ids.size() != m_chains.size())
        return;
    size_t i = 0;
    for (CChain *c : m_chains)
        c->m_layer = ids[i++];
}

void CChainList::AddAttributeColumn(const std::string &name)
{
    m_columnNames.push_back(name);
    for (CChain *c : m_chains)
        c->m_attributes.resize(m_columnNames.size());
}

void CChainList::RemoveAttributeColumn(int column)
{
    if (column < 0 || column >= static_cast<int>(m_columnNames.size()))
        return;
    m_columnNames.erase(m_columnNames.begin() + column);
    for (CChain *c : m_chains)
        c->RemoveAttribute(column);
}

void CChainList::Serialize(CArchive &ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<uint32_t>(m_chains.size()));
        for (const CChain *c : m_chains)
            ar.WriteObject(c);
        ar << kChainListMarker;
        ar << m_legacyValue << static_cast<uint16_t>(m_legacyFlag) << m_currentId;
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
    if (marker >= kChainListMarker) {
        const uint32_t n = ar.ReadCount(1);
        for (uint32_t i = 0; i < n; i++)
            columns.push_back(ar.ReadString());
    }

    for (auto &c : loaded) {
        m_chains.push_back(c.get());
        c.release();
    }
    m_legacyValue = legacyValue;
    m_legacyFlag = legacyFlag;
    m_currentId = currentId;
    m_polygonsBuilt = polygonsBuilt;
    m_pickRadius = pickRadius;
    m_currentWidth = currentWidth;
    m_columnNames.swap(columns);
}
