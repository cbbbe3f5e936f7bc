// The components of a bi-level image labelled by flood fill, and the
// outlines of the tracer checked against them: ink joined through its eight
// neighbours, paper through its four, the paper outside the image one piece
// with the paper along its edge. An outline is the border between an ink
// component and a paper component beside it; the tracer starts one at an
// ink pixel with paper on its left and ink on its right, so every border
// with such a pixel is traced once, from the first in scan order.
#ifndef ZEL_TESTS_VECTORIZE_OUTLINEBORDERS_H
#define ZEL_TESTS_VECTORIZE_OUTLINEBORDERS_H

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "support/TestImages.h"
#include "vectorize/EdgeTrace.h"

namespace outline_borders {


inline std::unique_ptr<CRasterImage> Sheet(int w, int h)
{
    return MakeImage(w, h, 1, 1, RI_KIND_BLACK_IS_ZERO, 0);
}

class Components {
public:
    explicit Components(const CRasterImage &img) : m_w(img.width + 2), m_h(img.height + 2)
    {
        m_ink.assign(static_cast<size_t>(m_w) * m_h, 0);
        for (int y = 0; y < img.height; y++)
            for (int x = 0; x < img.width; x++)
                m_ink[At(x, y)] = img.GetPixel1(x, y) != 0;
        m_label.assign(m_ink.size(), -1);
        // The frame first: the outside is paper label 0.
        Fill(-1, -1);
        for (int y = -1; y <= img.height; y++)
            for (int x = -1; x <= img.width; x++)
                if (m_label[At(x, y)] < 0)
                    Fill(x, y);
        // The first start of each border in scan order.
        for (int y = 0; y < img.height; y++)
            for (int x = 0; x < img.width; x++)
                if (Ink(x, y) && !Ink(x - 1, y) && Ink(x + 1, y))
                    m_firstStart.emplace(Border(x, y), std::make_pair(x, y));
    }
    bool Ink(int x, int y) const { return m_ink[At(x, y)] != 0; }
    int Label(int x, int y) const { return m_label[At(x, y)]; }
    int InkCount() const { return m_inkCount; }
    int PaperCount() const { return m_paperCount; }
    // The border an outline from (x, y) follows: ink label << 32 | paper label.
    uint64_t Border(int x, int y) const
    {
        return static_cast<uint64_t>(Label(x, y)) << 32 | static_cast<uint32_t>(Label(x - 1, y));
    }
    // Every border with a start pixel -> its first start.
    const std::unordered_map<uint64_t, std::pair<int, int>> &Borders() const { return m_firstStart; }

private:
    size_t At(int x, int y) const { return static_cast<size_t>(y + 1) * m_w + (x + 1); }
    void Fill(int x0, int y0)
    {
        const bool ink = Ink(x0, y0);
        const int label = ink ? m_inkCount++ : m_paperCount++;
        std::vector<std::pair<int, int>> todo{{x0, y0}};
        m_label[At(x0, y0)] = label;
        while (!todo.empty()) {
            const auto [x, y] = todo.back();
            todo.pop_back();
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++) {
                    const int nx = x + dx, ny = y + dy;
                    if ((dx == 0 && dy == 0) || (!ink && dx != 0 && dy != 0))
                        continue;
                    if (nx < -1 || ny < -1 || nx > m_w - 2 || ny > m_h - 2)
                        continue;
                    const size_t i = At(nx, ny);
                    if (m_label[i] < 0 && (m_ink[i] != 0) == ink) {
                        m_label[i] = label;
                        todo.push_back({nx, ny});
                    }
                }
        }
    }
    int m_w, m_h;
    std::vector<char> m_ink;
    std::vector<int> m_label; // ink and paper counted apart
    int m_inkCount = 0, m_paperCount = 0;
    std::unordered_map<uint64_t, std::pair<int, int>> m_firstStart;
};

// How the outlines are traced: the plain reference, the fast tracer on one
// thread, on several with the scan in bands of a few rows, and the pixels a
// byte each.
enum class Way { Reference, OneThread, Bands, Bytes };
inline const Way kWays[] = {Way::Reference, Way::OneThread, Way::Bands, Way::Bytes};

inline std::vector<std::vector<CPointf>> Outlines(const CRasterImage &bits, Way way)
{
    std::unique_ptr<CRasterImage> bytes;
    if (way == Way::Bytes) {
        bytes = MakeImage(bits.width, bits.height, 8, 1, RI_KIND_BLACK_IS_ZERO, 0);
        for (int y = 0; y < bits.height; y++)
            for (int x = 0; x < bits.width; x++)
                bytes->SetPixel8(x, y, bits.GetPixel1(x, y));
    }
    CChainList list;
    CEdgeTrace tracer(bytes ? bytes->pixels : bits.pixels, bits.width, bits.height, bytes ? 8 : 1, &list);
    if (way == Way::Reference) {
        EXPECT_TRUE(tracer.TraceAllReference(0));
    } else {
        tracer.SetThreads(way == Way::Bands ? 4 : 1);
        tracer.SetBandRows(way == Way::Bands ? 5 : 0);
        EXPECT_TRUE(tracer.TraceAll(0));
    }
    std::vector<std::vector<CPointf>> lines;
    for (const CChain *c : list)
        lines.push_back(c->Points());
    return lines;
}

// Every border with a start pixel traced once, from its first start, closed;
// no other outline.
inline void ExpectEveryBorderOnce(const Components &parts, const std::vector<std::vector<CPointf>> &lines,
                           const std::string &where)
{
    std::map<uint64_t, int> traced;
    for (const std::vector<CPointf> &line : lines) {
        ASSERT_GE(line.size(), 2u) << where;
        EXPECT_EQ(line.front(), line.back()) << where;
        const int x = static_cast<int>(line.front().x), y = static_cast<int>(line.front().y);
        const uint64_t border = parts.Border(x, y);
        const auto it = parts.Borders().find(border);
        ASSERT_TRUE(it != parts.Borders().end()) << where << ": an outline from " << x << "," << y;
        EXPECT_EQ(it->second, std::make_pair(x, y)) << where << ": not the border's first start";
        EXPECT_EQ(++traced[border], 1) << where << ": the border from " << x << "," << y << " again";
    }
    EXPECT_EQ(traced.size(), parts.Borders().size()) << where;
}

} // namespace outline_borders

#endif
