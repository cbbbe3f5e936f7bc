// ID colour ranges: a list of (from, to, colour) that turns a line's or a
// point's ID into its display colour. The first range in list order that
// holds the ID wins, so earlier ranges win where ranges overlap.
#ifndef ZEL_VECTOR_IDCOLOR_H
#define ZEL_VECTOR_IDCOLOR_H

#include <memory>
#include <string>
#include <vector>

#include "platform/Archive.h"
#include "platform/WinTypes.h"

// Marker of the ranges block in the project archive.
constexpr uint16_t kIdColorBlockMarker = 1111;
// The colour of an ID that no range holds.
constexpr COLORREF kDefaultIdColor = 0x00FF00;

class CIDColor : public CObject {
    DECLARE_SERIAL(CIDColor)

public:
    CIDColor() = default;
    CIDColor(int from, int to, COLORREF color) : m_from(from), m_to(to), m_color(color) {}

    int m_from = 0; // lowest ID of the range
    int m_to = 0;   // highest ID; a range with from > to holds no ID
    COLORREF m_color = kDefaultIdColor;

    // Three int32: from, to, colour.
    void Serialize(CArchive &ar) override;
};

class CIDColorList : public CObject {
    DECLARE_SERIAL(CIDColorList)

public:
    CIDColorList() = default;
    CIDColorList(const CIDColorList &other);
    // DeleteAll, then a copy of every range of other in its order.
    CIDColorList &operator=(const CIDColorList &other);
    ~CIDColorList() override = default;
    // The ranges become copies of other's, in its order: an edit of the
    // list, which marks it modified.
    void ReplaceRanges(const CIDColorList &other);

    int GetCount() const { return static_cast<int>(m_ranges.size()); }
    bool IsEmpty() const { return m_ranges.empty(); }
    // Checked: std::out_of_range.
    CIDColor &GetAt(int index);
    const CIDColor &GetAt(int index) const;
    void RemoveAt(int index);
    // A copy of range before index (at the end for index == count); null
    // for an index outside 0..count or when memory runs out.
    CIDColor *InsertAt(int index, const CIDColor &range);

    // Colour of the first range with from <= id <= to; green when none.
    // Callers with float IDs pass the ID truncated toward zero.
    COLORREF GetColor(int id) const;
    // Gives the IDs strictly between a and b the colour: ranges overlapping
    // [min, max] are trimmed at min and max (keeping their boundary IDs) or
    // split, ranges inside it recoloured, and [min, max] appended last.
    void SetRange(int a, int b, COLORREF color);
    // Appends a range 0..0 green; null when memory runs out.
    CIDColor *AddDefaultRange();
    // Deletes every range; modified flag 0.
    void DeleteAll();

    // The object itself archives nothing; the ranges travel in this block:
    // WORD 1111, int32 count, the ranges. Loading a block with another
    // marker consumes the two bytes only; loaded ranges are appended after
    // the ones already held. Both directions clear the modified flag.
    void SerializeRanges(CArchive &ar);

    // Colour file: one "from to colour" line per range (decimal COLORREF).
    // Reading deletes all ranges first and stops at the first line that does
    // not give three numbers; FALSE only when the file cannot be opened.
    BOOL ReadClrFile(const std::string &path);
    // FALSE when the file cannot be written; clears the modified flag.
    BOOL WriteClrFile(const std::string &path);

private:
    std::vector<std::unique_ptr<CIDColor>> m_ranges;
};

#endif
