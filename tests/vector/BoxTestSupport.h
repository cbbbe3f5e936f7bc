// Helpers of the text-block tests: rectangles, the list record, and an
// independent check of the strings.
#ifndef ZEL_TESTS_BOXTESTSUPPORT_H
#define ZEL_TESTS_BOXTESTSUPPORT_H

#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Archive.h"
#include "vector/Box.h"

namespace boxtest {

inline RECT R(int l, int t, int r, int b)
{
    RECT x;
    SetRect(&x, l, t, r, b);
    return x;
}

inline POINT P(int x, int y)
{
    POINT p{x, y};
    return p;
}

inline bool SameRect(const RECT &a, const RECT &b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline std::vector<uint8_t> Store(CBoxList &l)
{
    CArchive out;
    l.Serialize(out);
    return out.GetBuffer();
}

// The block count stored in a list record.
inline int32_t StoredCount(const std::vector<uint8_t> &bytes)
{
    size_t at = 8; // colour and pen width
    const size_t len = bytes.at(at);
    EXPECT_LT(len, 255u);
    at += 1 + len;
    int32_t n;
    std::memcpy(&n, &bytes.at(at), 4);
    return n;
}

// An independent check of the strings: links mutual and inside the list,
// every block reached from exactly one first block (so no ring). Empty when
// all is well, else what is wrong.
inline std::string CheckStrings(const CBoxList &l)
{
    std::unordered_map<const CBox *, size_t> held;
    for (const CBox *b : l)
        if (!held.emplace(b, held.size()).second)
            return "a block is listed twice";
    for (const CBox *b : l) {
        if (b->m_next && (!held.count(b->m_next) || b->m_next->m_prev != b))
            return "next link not mutual";
        if (b->m_prev && (!held.count(b->m_prev) || b->m_prev->m_next != b))
            return "prev link not mutual";
    }
    std::vector<bool> reached(held.size(), false);
    size_t count = 0;
    for (const CBox *b : l) {
        if (b->m_prev)
            continue;
        for (const CBox *c = b; c; c = c->m_next) {
            const size_t at = held.at(c);
            if (reached[at])
                return "a block reached twice";
            reached[at] = true;
            count++;
        }
    }
    if (count != held.size())
        return "a block no first block reaches (a ring)";
    return "";
}

// The strings as lists of rectangles, first blocks in list order.
inline std::vector<std::vector<RECT>> Strings(const CBoxList &l)
{
    std::vector<std::vector<RECT>> out;
    for (const CBox *b : l) {
        if (b->m_prev)
            continue;
        out.emplace_back();
        for (const CBox *c = b; c; c = c->m_next)
            out.back().push_back(c->m_rect);
    }
    return out;
}

inline bool SameStrings(const std::vector<std::vector<RECT>> &a, const std::vector<std::vector<RECT>> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++) {
        if (a[i].size() != b[i].size())
            return false;
        for (size_t j = 0; j < a[i].size(); j++)
            if (!SameRect(a[i][j], b[i][j]))
                return false;
    }
    return true;
}

} // namespace boxtest

#endif
