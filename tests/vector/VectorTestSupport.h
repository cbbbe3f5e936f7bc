// Helpers of the line model tests.
#ifndef ZEL_TESTS_VECTOR_SUPPORT_H
#define ZEL_TESTS_VECTOR_SUPPORT_H

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "vector/Chain.h"

// The n-th C++ heap allocation from now throws std::bad_alloc (1: the next
// one); cleared when the scope ends. Defined in chain_test.cpp, which
// replaces the global operator new of the vector test program.
extern long g_newFailCountdown;
class InjectNewFailure {
public:
    explicit InjectNewFailure(long n) { g_newFailCountdown = n; }
    ~InjectNewFailure() { g_newFailCountdown = 0; }
};

inline std::unique_ptr<CChain> MakeChain(std::initializer_list<CPointf> points, int width = 1)
{
    auto c = std::make_unique<CChain>(width, 0.0f, 0x00FF00);
    for (const CPointf &p : points)
        c->AddPoint(p);
    c->RecalcRect();
    return c;
}

// The signed area of a closed line by the shoelace sum, in double.
inline double SignedArea(const CChain &c)
{
    double a = 0.0;
    const auto &p = c.Points();
    for (size_t i = 0; i + 1 < p.size(); i++)
        a += static_cast<double>(p[i].x) * p[i + 1].y - static_cast<double>(p[i + 1].x) * p[i].y;
    return 0.5 * a;
}

inline std::vector<uint8_t> Bytes(std::initializer_list<int> v)
{
    std::vector<uint8_t> out;
    for (int b : v)
        out.push_back(static_cast<uint8_t>(b));
    return out;
}

inline void AppendBytes(std::vector<uint8_t> &out, const void *p, size_t n)
{
    const uint8_t *b = static_cast<const uint8_t *>(p);
    out.insert(out.end(), b, b + n);
}

template <class T> void AppendLE(std::vector<uint8_t> &out, T v)
{
    AppendBytes(out, &v, sizeof v); // the test machines are little-endian
}

#endif
