// OwningList<T>: the container under every feature list (lines, points,
// notes, text blocks, attribute records, control points). The list owns its items: each is
// held by a std::unique_ptr, so an item is deleted exactly once, when the
// list erases it or is destroyed, unless it is detached first. An item moves
// between lists only as a unique_ptr (Detach then AddTail, or MoveIf and
// TakeAll, which keep the order).
//
// ListView<T> is the non-owning companion: a selection, a pick set, the holes
// of a polygon or a temporary export set. It holds plain pointers to items
// that some OwningList owns and never deletes them; it is valid only while
// those items stay in their list.
//
// Positions are list iterators that dereference to the item's pointer (a
// constant position too: the lists always handed their items out so); they
// stay valid while other items are added or removed. end() plays the part of
// the empty position.
#ifndef PLATFORM_OWNINGLIST_H
#define PLATFORM_OWNINGLIST_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/WinTypes.h"

// A bidirectional iterator over the owning container that yields the raw
// pointer, so that loops read `for (T *item : list)` and `(*pos)->field`
// while the ownership stays with the list.
template <class T, class BaseIt> class OwningListIterator {
public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = T *;
    using difference_type = std::ptrdiff_t;
    using pointer = T *const *;
    using reference = T *;

    OwningListIterator() = default;
    explicit OwningListIterator(BaseIt it) : m_it(it) {}
    // A mutable position converts to a constant one.
    template <class OtherIt, class = std::enable_if_t<std::is_convertible<OtherIt, BaseIt>::value>>
    OwningListIterator(const OwningListIterator<T, OtherIt> &other) : m_it(other.base())
    {
    }

    T *operator*() const { return m_it->get(); }
    OwningListIterator &operator++()
    {
        ++m_it;
        return *this;
    }
    OwningListIterator operator++(int)
    {
        OwningListIterator old = *this;
        ++m_it;
        return old;
    }
    OwningListIterator &operator--()
    {
        --m_it;
        return *this;
    }
    OwningListIterator operator--(int)
    {
        OwningListIterator old = *this;
        --m_it;
        return old;
    }
    template <class OtherIt> bool operator==(const OwningListIterator<T, OtherIt> &o) const
    {
        return m_it == o.base();
    }
    template <class OtherIt> bool operator!=(const OwningListIterator<T, OtherIt> &o) const
    {
        return m_it != o.base();
    }
    const BaseIt &base() const { return m_it; }

private:
    BaseIt m_it{};
};

template <class T> class OwningList {
public:
    using Container = std::list<std::unique_ptr<T>>;
    using Position = OwningListIterator<T, typename Container::iterator>;
    using ConstPosition = OwningListIterator<T, typename Container::const_iterator>;

    OwningList() = default;
    ~OwningList() = default;
    OwningList(const OwningList &) = delete;
    OwningList &operator=(const OwningList &) = delete;

public:
    int GetCount() const { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    // Counts the items that ever left the list (deleted, detached or moved
    // away): a holder of item pointers that sees it unchanged knows they
    // are all still alive.
    unsigned long long RemovalCount() const { return m_removals; }
    Position begin() { return Position(m_items.begin()); }
    Position end() { return Position(m_items.end()); }
    ConstPosition begin() const { return ConstPosition(m_items.begin()); }
    ConstPosition end() const { return ConstPosition(m_items.end()); }
    T *GetHead() const { return m_items.empty() ? nullptr : m_items.front().get(); }
    T *GetTail() const { return m_items.empty() ? nullptr : m_items.back().get(); }

    // The item's position, or end() when the list does not hold it.
    Position Find(const T *item)
    {
        return Position(std::find_if(m_items.begin(), m_items.end(),
                                     [item](const std::unique_ptr<T> &p) { return p.get() == item; }));
    }
    ConstPosition Find(const T *item) const
    {
        return ConstPosition(std::find_if(m_items.begin(), m_items.end(),
                                          [item](const std::unique_ptr<T> &p) { return p.get() == item; }));
    }
    // The item's index from the head, -1 when the list does not hold it.
    int IndexOf(const T *item) const
    {
        int i = 0;
        for (const std::unique_ptr<T> &p : m_items) {
            if (p.get() == item)
                return i;
            i++;
        }
        return -1;
    }
    bool Contains(const T *item) const { return IndexOf(item) >= 0; }

    // Take ownership of the item; a null item is refused (end()). Should the
    // list itself run out of memory the item is deleted and the error
    // passes on.
    Position AddTail(std::unique_ptr<T> item) { return InsertBefore(end(), std::move(item)); }
    Position AddHead(std::unique_ptr<T> item) { return InsertBefore(begin(), std::move(item)); }
    Position InsertBefore(Position pos, std::unique_ptr<T> item)
    {
        if (!item)
            return end();
        return Position(m_items.insert(pos.base(), std::move(item)));
    }
    Position InsertAfter(Position pos, std::unique_ptr<T> item)
    {
        return pos == end() ? AddTail(std::move(item)) : InsertBefore(std::next(pos), std::move(item));
    }
    // A new item made by `make` (a std::unique_ptr factory) at the tail; null
    // without memory.
    template <class Make> T *AddNew(Make make)
    {
        try {
            std::unique_ptr<T> item = make();
            T *raw = item.get();
            if (!raw)
                return nullptr;
            m_items.push_back(std::move(item));
            return raw;
        } catch (const std::bad_alloc &) {
            return nullptr;
        }
    }

    // Removes the item at pos without deleting it and hands it over; null
    // for end().
    std::unique_ptr<T> Detach(Position pos)
    {
        if (pos == end())
            return nullptr;
        std::unique_ptr<T> item = std::move(*pos.base());
        m_items.erase(pos.base());
        m_removals++;
        return item;
    }
    std::unique_ptr<T> Detach(const T *item) { return Detach(Find(item)); }

    // Deletes the item at pos; the position after it (end() for end()).
    Position Erase(Position pos)
    {
        if (pos == end())
            return pos;
        m_removals++;
        return Position(m_items.erase(pos.base()));
    }
    // Deletes the item when the list holds it; whether it did.
    bool Erase(const T *item)
    {
        Position pos = Find(item);
        if (pos == end())
            return false;
        Erase(pos);
        return true;
    }
    // Deletes every item for which erase(item) is true; the number deleted.
    template <class Pred> int EraseIf(Pred erase)
    {
        int count = 0;
        for (auto it = m_items.begin(); it != m_items.end();) {
            if (erase(it->get())) {
                it = m_items.erase(it);
                count++;
                m_removals++;
            } else {
                ++it;
            }
        }
        return count;
    }
    // Deletes every item; the modified flag is left to the caller.
    void Clear()
    {
        if (!m_items.empty())
            m_removals++;
        m_items.clear();
    }

    // Moves the items for which move(item) is true to the tail of out, in
    // their order; the number moved.
    template <class Pred> int MoveIf(OwningList &out, Pred move)
    {
        if (&out == this)
            return 0;
        int count = 0;
        for (auto it = m_items.begin(); it != m_items.end();) {
            auto next = std::next(it);
            if (move(it->get())) {
                out.m_items.splice(out.m_items.end(), m_items, it);
                count++;
                m_removals++;
            }
            it = next;
        }
        return count;
    }
    // Moves every item of other to the tail of this list, in order.
    void TakeAll(OwningList &other)
    {
        if (&other != this && !other.m_items.empty()) {
            other.m_removals++;
            m_items.splice(m_items.end(), other.m_items);
        }
    }

    // Moves every item of items back into this list, the k-th to index
    // places[k] of the list it makes (the index it had in the list it was
    // taken from), so that items taken out come back where they were, in
    // whatever order they were taken. An item without a place (places too
    // short, or negative) or with one past the end goes to the tail, in
    // items' order.
    template <class Index> void PutBack(OwningList &items, const std::vector<Index> &places)
    {
        if (&items == this || items.m_items.empty())
            return;
        constexpr uint64_t kTail = UINT64_MAX;
        std::vector<std::pair<uint64_t, typename Container::iterator>> back;
        back.reserve(items.m_items.size());
        size_t k = 0;
        const auto placeOf = [&places](size_t i) -> uint64_t {
            if (i >= places.size())
                return kTail;
            if constexpr (std::is_signed_v<Index>)
                if (places[i] < 0)
                    return kTail;
            return static_cast<uint64_t>(places[i]);
        };
        for (auto item = items.m_items.begin(); item != items.m_items.end(); ++item, ++k)
            back.emplace_back(placeOf(k), item);
        // Lowest place first: each item then lands where it was, the items
        // before it being back already.
        std::stable_sort(back.begin(), back.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        items.m_removals++;
        auto pos = m_items.begin();
        uint64_t index = 0;
        for (const auto &[place, it] : back) {
            while (pos != m_items.end() && index < place) {
                ++pos;
                ++index;
            }
            m_items.splice(pos, items.m_items, it);
            ++index;
        }
    }

private:
    Container m_items;
    unsigned long long m_removals = 0;
};

// A selection of items that an OwningList owns: order kept, duplicates
// allowed, nothing ever deleted.
template <class T> class ListView {
public:
    using Container = std::vector<T *>;
    using iterator = typename Container::const_iterator;

    ListView() = default;

    int GetCount() const { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    iterator begin() const { return m_items.begin(); }
    iterator end() const { return m_items.end(); }
    // Checked: null outside 0 .. count - 1.
    T *GetAt(int index) const
    {
        return index >= 0 && index < GetCount() ? m_items[static_cast<size_t>(index)] : nullptr;
    }
    T *operator[](int index) const { return GetAt(index); }
    T *GetHead() const { return m_items.empty() ? nullptr : m_items.front(); }
    T *GetTail() const { return m_items.empty() ? nullptr : m_items.back(); }
    bool Contains(const T *item) const { return std::find(m_items.begin(), m_items.end(), item) != m_items.end(); }

    // A null item is ignored.
    void Add(T *item)
    {
        if (item)
            m_items.push_back(item);
    }
    // Every item of the list, in its order.
    void AddAll(const OwningList<T> &list)
    {
        m_items.reserve(m_items.size() + static_cast<size_t>(list.GetCount()));
        for (T *item : list)
            m_items.push_back(item);
    }
    // Forgets the item (the first time it appears); the item itself stays.
    void Remove(const T *item)
    {
        auto it = std::find(m_items.begin(), m_items.end(), item);
        if (it != m_items.end())
            m_items.erase(it);
    }
    // Forgets every item; the items themselves stay.
    void Clear() { m_items.clear(); }

private:
    Container m_items;
};

#endif
