#include "vectorize/SkeletonTrace.h"

#include <cstdlib>
#include <iterator>

#include "platform/UiHelpers.h"
#include "platform/UiServices.h"

namespace {

// Pixel access of the two depths. Reads outside the image give 0 and
// erasing there does nothing, so a damaged or tiny image cannot lead the
// walk out of the pixel block.
struct Bytes8 {
    CRasterImage &img;
    bool Get(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= img.width || y >= img.height)
            return false;
        return img.pixels[static_cast<int64_t>(y) * img.width + x] != 0;
    }
    void Clear(int x, int y)
    {
        if (x >= 0 && y >= 0 && x < img.width && y < img.height)
            img.pixels[static_cast<int64_t>(y) * img.width + x] = 0;
    }
    static constexpr bool kBilevel = false;
};

struct Bits1 {
    CRasterImage &img;
    bool Get(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= img.width || y >= img.height)
            return false;
        return img.GetPixel1(x, y) != 0;
    }
    void Clear(int x, int y)
    {
        if (x >= 0 && y >= 0 && x < img.width && y < img.height)
            img.ClearPixel1(x, y);
    }
    static constexpr bool kBilevel = true;
};

// Neighbour offsets in the order the next step is chosen: the four side
// neighbours before the diagonal ones (N, W, E, S, NW, NE, SW, SE).
const int kStepDx[8] = {0, -1, 1, 0, -1, 1, -1, 1};
const int kStepDy[8] = {-1, 0, 0, 1, -1, -1, 1, 1};

// The ring walked for the crossing number: E, NE, N, NW, W, SW, S, SE.
const int kRingDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
const int kRingDy[8] = {0, -1, -1, -1, 0, 1, 1, 1};

template <class Pix> int CrossingNumber(const Pix &pix, int x, int y)
{
    bool v[8];
    for (int i = 0; i < 8; i++)
        v[i] = pix.Get(x + kRingDx[i], y + kRingDy[i]);
    int c = 0;
    for (int i = 0; i < 8; i++)
        if (!v[i] && v[(i + 1) % 8])
            c++;
    return c;
}

template <class Pix> bool NextPixel(const Pix &pix, int x, int y, int *nx, int *ny)
{
    for (int i = 0; i < 8; i++)
        if (pix.Get(x + kStepDx[i], y + kStepDy[i])) {
            *nx = x + kStepDx[i];
            *ny = y + kStepDy[i];
            return true;
        }
    return false;
}

void Push(JunctionStack &stack, int x, int y, int times)
{
    for (int i = 0; i < times; i++)
        stack.push_back(POINT{x, y});
}

template <class Pix>
void TraceLine(Pix pix, CChain *chain, int x, int y, JunctionStack &stack, BOOL fromJunction)
{
    const int W = pix.img.width, H = pix.img.height;
    auto inRange = [W, H](int px, int py) { return px >= 1 && px <= W - 4 && py >= 1 && py <= H - 4; };

    chain->AddPixelCentre(x, y);
    bool hasStart = false;
    POINT start{0, 0};
    if (!fromJunction && pix.Get(x, y)) {
        const int c = CrossingNumber(pix, x, y);
        if (c == 2) {
            hasStart = true;
            start = POINT{x, y};
        } else if (c > 2) {
            Push(stack, x, y, c - 1);
            fromJunction = TRUE;
        }
    }

    // First direction.
    int cx = x, cy = y;
    bool deadEnd = false;
    for (;;) {
        int nx, ny;
        if (!NextPixel(pix, cx, cy, &nx, &ny)) {
            deadEnd = true;
            break;
        }
        const int px = cx, py = cy;
        cx = nx;
        cy = ny;
        chain->AddPixelCentre(cx, cy);
        if (!inRange(cx, cy)) {
            pix.Clear(px, py);
            break;
        }
        const int c = CrossingNumber(pix, cx, cy);
        if (c == 3 || c == 4) {
            Push(stack, cx, cy, c - 1);
            pix.Clear(px, py);
            pix.Clear(cx, cy);
            break;
        }
        pix.Clear(px, py);
    }
    if (deadEnd) {
        pix.Clear(cx, cy);
        if (hasStart && start.x != cx && start.y != cy) {
            if (std::abs(start.x - cx) <= 1 && std::abs(start.y - cy) <= 1) {
                chain->AddPixelCentre(start.x, start.y); // came round to the start: a closed line
                return;
            }
        } else {
            POINT j;
            if (FindAdjacentPoint(stack, cx, cy, &j))
                chain->AddPixelCentre(j.x, j.y);
        }
    }
    if (fromJunction || !hasStart)
        return;

    // Second direction, from the start the other way.
    chain->Reverse();
    cx = start.x;
    cy = start.y;
    for (;;) {
        int nx, ny;
        if (!NextPixel(pix, cx, cy, &nx, &ny)) {
            pix.Clear(cx, cy);
            POINT j;
            if (FindAdjacentPoint(stack, cx, cy, &j))
                chain->AddPixelCentre(j.x, j.y);
            return;
        }
        const int px = cx, py = cy;
        cx = nx;
        cy = ny;
        chain->AddPixelCentre(cx, cy);
        if (!inRange(cx, cy)) {
            if (Pix::kBilevel)
                pix.Clear(cx, cy);
            else
                pix.Clear(px, py);
            return;
        }
        const int c = CrossingNumber(pix, cx, cy);
        if (c == 3 || c == 4) {
            Push(stack, cx, cy, c - 1);
            pix.Clear(px, py);
            pix.Clear(cx, cy);
            return;
        }
        pix.Clear(px, py);
    }
}

// Keeps a traced line of more than one point, without its collinear
// vertices; drops a one-point line (always the last of the list).
void FinishLine(CChainList *list, CChain *line)
{
    if (line->GetCount() > 1) {
        line->Generalize(0.0f);
        line->RecalcRect();
    } else {
        list->DeleteAt(std::prev(list->end()));
    }
}

template <class Pix> BOOL TraceArea(Pix pix, CChainList *list, int left, int top, int width, int height)
{
    JunctionStack stack;
    stack.reserve(10);
    CZelProgress progress;
    progress.SetRange(0, height);
    progress.SetStep(1);
    for (int y = top + 1; y <= top + height - 2; y++) {
        progress.StepIt();
        // Stopped between rows, no line is left half traced.
        if (progress.Cancelled())
            return TRUE;
        for (int x = left + 1; x <= left + width - 2; x++) {
            if (pix.Get(x, y)) {
                CChain *line = list->NewChain();
                if (!line) {
                    Ui().Message("Out of memory, vectorization aborted.", MsgIcon::None, "");
                    return TRUE;
                }
                TraceLine(pix, line, x, y, stack, FALSE);
                FinishLine(list, line);
            }
            while (!stack.empty()) {
                const POINT j = stack.back();
                stack.pop_back();
                CChain *line = list->NewChain();
                if (!line) {
                    Ui().Message("Out of memory, vectorization aborted.", MsgIcon::None, "");
                    return TRUE;
                }
                TraceLine(pix, line, j.x, j.y, stack, TRUE);
                FinishLine(list, line);
            }
        }
    }
    return TRUE;
}

} // namespace

BOOL FindAdjacentPoint(const JunctionStack &list, int x, int y, POINT *out)
{
    for (const POINT &p : list) {
        if (p.x == x && p.y == y)
            continue;
        if (std::abs(p.x - x) <= 1 && std::abs(p.y - y) <= 1) {
            *out = p;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL TraceSkeleton8(CRasterImage &image, CChainList *list, int left, int top, int width, int height)
{
    if (!image.pixels || image.bitsPerSample != 8 || !list)
        return FALSE;
    return TraceArea(Bytes8{image}, list, left, top, width, height);
}

BOOL TraceSkeleton1(CRasterImage &image, CChainList *list, int left, int top, int width, int height)
{
    if (!image.pixels || image.bitsPerSample != 1 || !list)
        return FALSE;
    return TraceArea(Bits1{image}, list, left, top, width, height);
}

void TraceSkeletonLine8(CRasterImage &image, CChain *chain, int x, int y, JunctionStack &stack, BOOL fromJunction)
{
    TraceLine(Bytes8{image}, chain, x, y, stack, fromJunction);
}

void TraceSkeletonLine1(CRasterImage &image, CChain *chain, int x, int y, JunctionStack &stack, BOOL fromJunction)
{
    TraceLine(Bits1{image}, chain, x, y, stack, fromJunction);
}
