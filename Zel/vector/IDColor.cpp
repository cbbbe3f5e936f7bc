/*
 * Keeps an ordered list of ID ranges with colours, looks colours up by first match, and stores the
 * list as an archive block or a text file. SetRange is the edit that must respect this order: it
 * trims, splits or recolours what is there before it appends. Both loading paths add ranges
 * through AddDefaultRange and then fill them in, but ReadClrFile empties the list first, while
 * SerializeRanges appends to it. The ranges are separate heap objects owned by the list.
 */
#include "vector/IDColor.h"

#include <climits>
#include <new>
#include <stdexcept>

#include "platform/TextFile.h"

IMPLEMENT_SERIAL(CIDColor, nullptr, 1)
IMPLEMENT_SERIAL(CIDColorList, nullptr, 1)

void CIDColor::Serialize(CArchive &ar)
{
    if (ar.IsStoring()) {
        // The colour travels as an int32 in both directions, which keeps the record at 12 bytes.
        ar << static_cast<int32_t>(m_from) << static_cast<int32_t>(m_to) << static_cast<int32_t>(m_color);
    } else {
        int32_t from, to, color;
        ar >> from >> to >> color;
        m_from = from;
        m_to = to;
        m_color = static_cast<COLORREF>(color);
    }
}

CIDColorList::CIDColorList(const CIDColorList &other) : CObject()
{
    *this = other;
}

CIDColorList &CIDColorList::operator=(const CIDColorList &other)
{
    if (&other == this)
        return *this;
    // The copy is finished before DeleteAll, so running out of memory here leaves the old ranges
    // in place.
    std::vector<std::unique_ptr<CIDColor>> copy;
    copy.reserve(other.m_ranges.size());
    for (const auto &r : other.m_ranges)
        copy.push_back(std::make_unique<CIDColor>(r->m_from, r->m_to, r->m_color));
    DeleteAll();
    m_ranges.swap(copy);
    return *this;
}

void CIDColorList::ReplaceRanges(const CIDColorList &other)
{
    *this = other;
}

CIDColor &CIDColorList::GetAt(int index)
{
    if (index < 0 || index >= GetCount())
        throw std::out_of_range("ID colour range index out of range");
    return *m_ranges[static_cast<size_t>(index)];
}

const CIDColor &CIDColorList::GetAt(int index) const
{
    return const_cast<CIDColorList *>(this)->GetAt(index);
}

void CIDColorList::RemoveAt(int index)
{
    // Called for its bounds check alone: a bad index throws before erase can use it.
    GetAt(index);
    m_ranges.erase(m_ranges.begin() + index);
}

CIDColor *CIDColorList::InsertAt(int index, const CIDColor &range)
{
    if (index < 0 || index > GetCount())
        return nullptr;
    try {
        // The vector holds pointers, so later growth does not move the range; the returned pointer
        // lasts until that range is removed.
        auto it = m_ranges.insert(m_ranges.begin() + index, std::make_unique<CIDColor>(range.m_from, range.m_to, range.m_color));
        return it->get();
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

COLORREF CIDColorList::GetColor(int id) const
{
    // With 0..10 listed before 5..20, ID 7 takes the colour of 0..10.
    for (const auto &r : m_ranges)
        if (r->m_from <= id && id <= r->m_to)
            return r->m_color;
    return kDefaultIdColor;
}

// With 0..100 red, SetRange(40, 20, blue) leaves 0..20 red, 40..100 red and 20..40 blue, in that
// order. IDs 20 and 40 stay red because the red ranges come first.
void CIDColorList::SetRange(int a, int b, COLORREF color)
{
    const int lo = a < b ? a : b;
    const int hi = a < b ? b : a;
    // Ranges split off in this pass are appended and would come out of the
    // pass unchanged, so only the ranges present at the start are visited.
    const size_t count = m_ranges.size();
    for (size_t i = 0; i < count; i++) {
        // This reference survives the push_back below, since growing the vector moves only the
        // pointers.
        CIDColor &r = *m_ranges[i];
        if (r.m_to < lo || r.m_from > hi)
            continue;
        if (r.m_from < lo) {
            if (r.m_to <= hi) {
                r.m_to = lo;
            } else {
                // The old end is saved before the trim overwrites it; the split-off upper part
                // needs it.
                const int to = r.m_to;
                r.m_to = lo;
                m_ranges.push_back(std::make_unique<CIDColor>(hi, to, r.m_color));
            }
        } else if (r.m_to > hi) {
            // With 20..40 being set, an old 30..60 becomes 40..60.
            r.m_from = hi;
        } else {
            // Recoloured where it stands: being earlier in the list, it would otherwise win over
            // the range appended below.
            r.m_color = color;
        }
    }
    // Last in the list, this range serves the IDs of lo..hi that no earlier range holds.
    m_ranges.push_back(std::make_unique<CIDColor>(lo, hi, color));
}

CIDColor *CIDColorList::AddDefaultRange()
{
    try {
        m_ranges.push_back(std::make_unique<CIDColor>());
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    return m_ranges.back().get();
}

void CIDColorList::DeleteAll()
{
    m_ranges.clear();
}

void CIDColorList::SerializeRanges(CArchive &ar)
{
    if (ar.IsStoring()) {
        ar << kIdColorBlockMarker;
        ar << static_cast<int32_t>(m_ranges.size());
        for (const auto &r : m_ranges)
            r->Serialize(ar);
        return;
    }
    uint16_t marker;
    ar >> marker;
    if (marker != kIdColorBlockMarker)
        return; // an older project without the block
    int32_t count;
    ar >> count;
    // A record is three int32, 12 bytes; the product is taken in 64 bits so that a large count
    // cannot overflow it.
    if (count > 0)
        ar.Require(static_cast<uint64_t>(count) * 12u);
    // When memory runs out the remaining records are still consumed, so the
    // rest of the project reads from the right place.
    bool outOfMemory = false;
    for (int32_t i = 0; i < count; i++) {
        CIDColor range;
        range.Serialize(ar);
        if (outOfMemory)
            continue;
        if (CIDColor *added = AddDefaultRange())
            *added = range;
        else
            outOfMemory = true;
    }
}

// A decimal field of a colour file: parsed as 64 bits, accepted when it fits.
static bool FitsInt32(long v)
{
    return v >= INT32_MIN && v <= INT32_MAX;
}

BOOL CIDColorList::ReadClrFile(const std::string &path)
{
    // The list is emptied before the file is opened, so a caller that gets FALSE is left with no
    // ranges.
    DeleteAll();
    TextLineReader in(path);
    if (!in.IsOpen())
        return FALSE;
    std::string line;
    while (in.ReadLine(line)) {
        long from, to, color;
        if (ScanC(line.c_str(), "%ld%ld%ld", &from, &to, &color) != 3)
            break;
        // The colour may have been written signed or unsigned.
        if (!FitsInt32(from) || !FitsInt32(to) || color < INT32_MIN || color > static_cast<long>(UINT32_MAX))
            break;
        CIDColor *r = AddDefaultRange();
        if (!r)
            break;
        r->m_from = static_cast<int>(from);
        r->m_to = static_cast<int>(to);
        // A negative number wraps to the same bits as its unsigned form: -1 becomes 0xFFFFFFFF.
        r->m_color = static_cast<COLORREF>(static_cast<uint32_t>(color));
    }
    return TRUE;
}

BOOL CIDColorList::WriteClrFile(const std::string &path)
{
    TextFileWriter out(path);
    if (!out.IsOpen())
        return FALSE;
    for (const auto &r : m_ranges)
        out.Printf("%ld %ld %ld\n", static_cast<long>(r->m_from), static_cast<long>(r->m_to),
                   static_cast<long>(r->m_color));
    // An error reported on closing counts as a failed write too.
    if (!out.Close())
        return FALSE;
    return TRUE;
}
