// The lines the centre-line walk follows, as pixel centres, and the lines
// made of them before they go into a list.
#ifndef ZEL_VECTORIZE_SKELETONLINES_H
#define ZEL_VECTORIZE_SKELETONLINES_H

#include <algorithm>
#include <memory>
#include <vector>

#include "geometry/Geometry.h"
#include "vector/ChainList.h"

namespace skeleton {

// The pixel centres of the line being followed, in a buffer kept from one
// line to the next, so that following a line allocates nothing per pixel.
class LinePoints {
public:
    explicit LinePoints(std::vector<CPointf> &buffer) : m_points(buffer) { m_points.clear(); }
    void AddPixelCentre(int x, int y)
    {
        m_points.emplace_back(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
    }
    void Reverse() { std::reverse(m_points.begin(), m_points.end()); }
    // The line's pixels so far and its end pixels (before any node is added).
    size_t Pixels() const { return m_points.size(); }
    POINT FirstPixel() const { return PixelOf(m_points.front()); }
    POINT LastPixel() const { return PixelOf(m_points.back()); }
    // The nodes the line's ends meet, added once its pixels are all there.
    void AddNodeAtStart(POINT p)
    {
        m_points.insert(m_points.begin(), CPointf(static_cast<float>(p.x) + 0.5f, static_cast<float>(p.y) + 0.5f));
    }
    void AddNodeAtEnd(POINT p) { AddPixelCentre(p.x, p.y); }
    void Discard() { m_points.clear(); }
    POINT SecondPixel() const { return PixelOf(m_points[1]); }
    POINT SecondLastPixel() const { return PixelOf(m_points[m_points.size() - 2]); }
    void DropFirstPixel() { m_points.erase(m_points.begin()); }
    void DropLastPixel() { m_points.pop_back(); }

private:
    static POINT PixelOf(CPointf c) { return POINT{static_cast<int>(c.x), static_cast<int>(c.y)}; }
    std::vector<CPointf> &m_points;
};

// Traced lines not yet in a list, in their order.
using MadeLines = std::vector<std::unique_ptr<CChain>>;

} // namespace skeleton

#endif
