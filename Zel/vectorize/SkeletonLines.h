// The lines the centre-line walk follows: as pixel centres, or as steps
// gathered in blocks that the other cores make into lines while the walk
// goes on.
#ifndef ZEL_VECTORIZE_SKELETONLINES_H
#define ZEL_VECTORIZE_SKELETONLINES_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "geometry/Geometry.h"
#include "platform/Workers.h"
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

// The line being followed as its first pixel and one byte per further
// pixel, the step to it from the one before (each pixel a line adds is its
// start or a neighbour of the last): an eighth of the memory of its points.
// Steps are numbered (dy + 1) * 3 + dx + 1.
// The nodes its ends meet come before the first pixel and after the last.
struct StepLine {
    int firstX = 0, firstY = 0, lastX = 0, lastY = 0;
    std::vector<unsigned char> steps;
    int64_t Points() const { return hasFirst ? static_cast<int64_t>(steps.size()) + 1 + hasHead + hasTail : 0; }
    bool hasFirst = false;
    bool hasHead = false, hasTail = false;
    POINT head{0, 0}, tail{0, 0};
};

class LineSteps {
public:
    explicit LineSteps(StepLine &buffer) : m_line(buffer)
    {
        m_line.steps.clear();
        m_line.hasFirst = false;
        m_line.hasHead = m_line.hasTail = false;
    }
    void AddPixelCentre(int x, int y)
    {
        if (m_line.hasFirst) {
            m_line.steps.push_back(static_cast<unsigned char>((y - m_line.lastY + 1) * 3 + (x - m_line.lastX + 1)));
        } else {
            m_line.hasFirst = true;
            m_line.firstX = x;
            m_line.firstY = y;
        }
        m_line.lastX = x;
        m_line.lastY = y;
    }
    void Reverse()
    {
        std::reverse(m_line.steps.begin(), m_line.steps.end());
        for (unsigned char &s : m_line.steps)
            s = static_cast<unsigned char>(8 - s); // the opposite step
        std::swap(m_line.firstX, m_line.lastX);
        std::swap(m_line.firstY, m_line.lastY);
    }
    size_t Pixels() const { return m_line.hasFirst ? m_line.steps.size() + 1 : 0; }
    POINT FirstPixel() const { return POINT{m_line.firstX, m_line.firstY}; }
    POINT LastPixel() const { return POINT{m_line.lastX, m_line.lastY}; }
    void AddNodeAtStart(POINT p)
    {
        m_line.hasHead = true;
        m_line.head = p;
    }
    void AddNodeAtEnd(POINT p)
    {
        m_line.hasTail = true;
        m_line.tail = p;
    }
    void Discard()
    {
        m_line.hasFirst = false;
        m_line.hasHead = m_line.hasTail = false;
    }
    POINT SecondPixel() const
    {
        const unsigned char s = m_line.steps.front();
        return POINT{m_line.firstX + s % 3 - 1, m_line.firstY + s / 3 - 1};
    }
    POINT SecondLastPixel() const
    {
        const unsigned char s = m_line.steps.back();
        return POINT{m_line.lastX - (s % 3 - 1), m_line.lastY - (s / 3 - 1)};
    }
    void DropFirstPixel()
    {
        const POINT second = SecondPixel();
        m_line.firstX = second.x;
        m_line.firstY = second.y;
        m_line.steps.erase(m_line.steps.begin());
    }
    void DropLastPixel()
    {
        const POINT before = SecondLastPixel();
        m_line.lastX = before.x;
        m_line.lastY = before.y;
        m_line.steps.pop_back();
    }

private:
    StepLine &m_line;
};

// Lines gathered as steps, a block of them at a time, and the lines made of them.
struct StepBlock {
    // Small enough that the makers start early and share the work evenly.
    static constexpr size_t kSteps = size_t{1} << 12;
    struct Line {
        size_t begin, end; // its steps
        int firstX, firstY;
        bool hasHead, hasTail; // the nodes before its first pixel and after its last
        POINT head, tail;
    };
    std::vector<unsigned char> steps;
    std::vector<Line> lines;
    std::vector<std::unique_ptr<CChain>> made;
};

// Makes the blocks of steps handed to it into lines (made like the
// template, or as a list makes them without one), on the other cores while
// the caller goes on gathering (Run); Finish puts the lines at the end of a
// list in the order the blocks were handed over. Each block is made by one
// maker on its own, so the lines are the same for any number of makers,
// none included.
class LineMakers {
public:
    explicit LineMakers(const CChain *like) : m_tmpl(like) {}
    LineMakers(const LineMakers &) = delete;
    LineMakers &operator=(const LineMakers &) = delete;

    // Runs gather, which hands the blocks over, while the other cores make
    // them; then makes those left. When gather gives false (a cancel), the
    // makers stop and the blocks not made are dropped.
    void Run(const std::function<bool()> &gather)
    {
        const int makers = UsableCores() - 1;
        std::shared_ptr<CAsideWork> aside;
        if (makers > 0)
            aside = StartAside([this, makers] { ForEachPiece(makers, makers, [this](int64_t) { Work(); }); });
        bool finish = false;
        try {
            finish = gather();
        } catch (...) {
            End(true);
            if (aside)
                aside->Wait();
            throw;
        }
        End(!finish);
        Work();
        if (aside)
            aside->Wait();
    }

    // false when memory ran out (the block is then dropped).
    bool Hand(std::unique_ptr<StepBlock> block)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            try {
                m_blocks.push_back(std::move(block));
            } catch (const std::bad_alloc &) {
                m_failed = true;
                return false;
            }
        }
        m_ready.notify_one();
        return true;
    }

    // After Run: all the lines or, when memory ran out, none (false).
    bool Finish(CChainList *list)
    {
        if (m_failed)
            return false;
        for (std::unique_ptr<StepBlock> &block : m_blocks) {
            for (std::unique_ptr<CChain> &line : block->made)
                list->AddTail(std::move(line));
            block.reset();
        }
        return true;
    }

private:
    // No more blocks come; with stop, none is taken any more.
    void End(bool stop)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_handedAll = true;
            m_stop = m_stop || stop;
        }
        m_ready.notify_all();
    }

    // Takes the blocks not yet taken, one at a time, until all are handed
    // over and taken (or the makers stop).
    void Work()
    {
        for (;;) {
            StepBlock *block;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_ready.wait(lock, [this] { return m_stop || m_taken < m_blocks.size() || m_handedAll; });
                if (m_stop || m_taken == m_blocks.size())
                    return;
                block = m_blocks[m_taken++].get();
            }
            if (!m_failed && !Make(*block))
                m_failed = true;
        }
    }

    bool Make(StepBlock &block)
    {
        try {
            block.made.reserve(block.lines.size());
            std::vector<CPointf> points;
            for (const StepBlock::Line &l : block.lines) {
                std::unique_ptr<CChain> line = m_tmpl ? CChain::NewWithPropertiesOf(*m_tmpl) : std::make_unique<CChain>();
                points.clear();
                points.reserve(l.end - l.begin + 1);
                int x = l.firstX, y = l.firstY;
                LinePoints out(points);
                if (l.hasHead)
                    out.AddPixelCentre(l.head.x, l.head.y);
                out.AddPixelCentre(x, y);
                for (size_t k = l.begin; k < l.end; k++) {
                    x += block.steps[k] % 3 - 1;
                    y += block.steps[k] / 3 - 1;
                    out.AddPixelCentre(x, y);
                }
                if (l.hasTail)
                    out.AddPixelCentre(l.tail.x, l.tail.y);
                // Without its collinear vertices before it is the line's,
                // so that the line holds only the memory it needs.
                CChain::RemoveCollinearPoints(points);
                line->SetPoints(std::vector<CPointf>(points.begin(), points.end()));
                line->RecalcRect();
                block.made.push_back(std::move(line));
            }
        } catch (const std::bad_alloc &) {
            return false;
        }
        block.steps = std::vector<unsigned char>();
        block.lines = std::vector<StepBlock::Line>();
        return true;
    }

    const CChain *m_tmpl;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::unique_ptr<StepBlock>> m_blocks; // in the order handed over
    size_t m_taken = 0;
    bool m_handedAll = false, m_stop = false;
    std::atomic<bool> m_failed{false};
};

} // namespace skeleton

#endif
