// CChainList: the owning container of lines, with the properties given to
// new lines (current width and ID, the ID colours), the pick radius of the
// mouse tools, the attribute column names and a modified flag.
//
// Ownership: the list deletes the lines it holds. A line moves between
// lists by being detached from one (Detach, DetachAll) and added to the
// other. A temporary list that only borrows another list's lines (AddBorrowed)
// must be emptied with DetachAll before it is destroyed.
//
// Positions are list iterators; they stay valid while other lines are added
// or removed. end() plays the part of the empty position.
#ifndef ZEL_VECTOR_CHAINLIST_H
#define ZEL_VECTOR_CHAINLIST_H

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "platform/Archive.h"
#include "platform/DrawContext.h"
#include "platform/WinTypes.h"
#include "vector/Chain.h"
#include "vector/IDColor.h"

// Layout marker written after the lines.
constexpr uint16_t kChainListMarker = 55556;
constexpr uint16_t kChainListMarkerOld = 55555; // float current ID, no column names

class CChainList : public CObject {
    DECLARE_SERIAL(CChainList)

public:
    using Container = std::list<CChain *>;
    using Position = Container::iterator;
    using ConstPosition = Container::const_iterator;

    CChainList() = default;
    // Deletes the lines still in the list.
    ~CChainList() override;
    CChainList(const CChainList &) = delete;
    CChainList &operator=(const CChainList &) = delete;

    // --- Properties ---
    float m_legacyValue = 0.0f; // kept only for the archive
    int m_legacyFlag = 0;       // kept only for the archive
    float m_currentId = 0.0f;   // ID of new lines
    int m_polygonsBuilt = 0;    // set when polygons were built into the list
    std::vector<std::string> m_columnNames; // attribute columns; each line holds one value per column
    int m_pickRadius = 50;      // half side of the picking square, image pixels
    BOOL m_modified = FALSE;    // not archived
    int m_currentWidth = 1;     // width of new lines
    CIDColorList m_idColors;    // not archived here: the project stores them as their own block
    std::unique_ptr<FontSpec> m_idLabelFont; // ID label font; null until one is chosen
    COLORREF m_idLabelColor = 0;             // ID label text colour

    // --- The container ---
    int GetCount() const { return static_cast<int>(m_chains.size()); }
    bool IsEmpty() const { return m_chains.empty(); }
    Position begin() { return m_chains.begin(); }
    Position end() { return m_chains.end(); }
    ConstPosition begin() const { return m_chains.begin(); }
    ConstPosition end() const { return m_chains.end(); }
    CChain *GetHead() const { return m_chains.empty() ? nullptr : m_chains.front(); }
    CChain *GetTail() const { return m_chains.empty() ? nullptr : m_chains.back(); }
    // The line's position, or end() when the list does not hold it.
    Position Find(const CChain *chain);
    // Takes ownership of the line (a null line is refused).
    Position AddTail(std::unique_ptr<CChain> chain);
    Position AddHead(std::unique_ptr<CChain> chain);
    Position InsertBefore(Position pos, std::unique_ptr<CChain> chain);
    // Appends the lines of other without taking them from it: both lists now
    // hold the same lines, and this one must be emptied with DetachAll.
    void AddBorrowed(const CChainList &other);
    // Appends a line that another list owns (borrowed, as above).
    void AddBorrowed(CChain *chain);
    // Removes the line at pos without deleting it and hands it over; null
    // for end().
    std::unique_ptr<CChain> Detach(Position pos);
    // Moves every line of other to the tail of this list.
    void TakeAll(CChainList &other);

    // --- Line management ---
    // A new line with the current width, the current ID and that ID's
    // colour, appended at the tail; sets modified; null without memory.
    CChain *NewChain();
    // A new line with the properties of tmpl and no points (NewChain for a
    // null template); sets modified; null without memory.
    CChain *NewChainLike(const CChain *tmpl);
    // Replaces the lines by copies of other's (pen styles included) and
    // takes its column names; nothing when other is empty. FALSE when memory
    // runs out (the lines copied so far stay).
    BOOL CopyFrom(const CChainList &other);
    // Deletes every line; polygons-built and modified flags 0.
    void DeleteAll();
    // Empties the list without deleting its lines; modified flag 0.
    void DetachAll();
    void DeleteChain(CChain *chain);
    // Deletes the line at pos and returns its bounds (empty for end()).
    RECT DeleteAt(Position pos);

    // --- Whole-list queries ---
    void RecalcRects();
    RECT GetBoundingRect() const;
    CRectf GetBoundingRectF() const;
    // Number of lines; *average the mean vertex count (integer division),
    // untouched for an empty list.
    int GetAverageNodeCount(int *average) const;
    // 50, or max(width, height) / 200 for images of 10200 pixels or more.
    void SetPickRadiusForImage(int width, int height);
    BOOL IsLayerEmpty(int layer) const;
    void GetLayerIds(std::vector<int> &ids) const;
    // Nothing unless the array has one entry per line.
    void SetLayerIds(const std::vector<int> &ids);
    void AddAttributeColumn(const std::string &name);
    void RemoveAttributeColumn(int column);

    // The lines (class-tagged objects), WORD 55556, the legacy value and
    // flag, the current ID, polygons-built flag, pick radius, current width
    // and the column names. Loading appends the lines; a damaged archive
    // throws CArchiveException and leaves the list as it was.
    void Serialize(CArchive &ar) override;

private:
    Container m_chains;
};

#endif
