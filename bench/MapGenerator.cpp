/*
 * Fills a raster image with random map-like content: bent lines, rings, solid areas and small
 * words. GenerateMap sets up the image, derives the number of shapes from its area and draws them;
 * each shape is broken into horizontal runs, which Canvas clips and writes in the chosen pixel
 * format. All random choices come from one engine started with the seed, so an added, dropped or
 * moved draw changes everything after it. Grey images get noise at the end, and ink is counted
 * from the finished pixels.
 */
#include "MapGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace {

const double kPi = 3.14159265358979323846;

// Draws horizontal runs of ink, clipped to the image. Pixel centres lie on
// whole coordinates.
class Canvas {
public:
    Canvas(CRasterImage &img, MapPixels pixels) : m_img(img), m_pixels(pixels) {}

    void Span(int y, double lo, double hi)
    {
        // Written as !(lo <= hi) so that NaN is refused too. Capsule's untouched bounds of 1e300
        // and -1e300 also end here, before the casts to int that could not hold them.
        if (y < 0 || y >= m_img.height || !(lo <= hi))
            return;
        // Only pixels whose centres lie within the run are inked: 2.3 to 5.7 covers 3 to 5, and
        // 2.3 to 2.8 covers none.
        const int x0 = std::max(0, static_cast<int>(std::ceil(lo)));
        const int x1 = std::min(m_img.width - 1, static_cast<int>(std::floor(hi)));
        if (x0 > x1)
            return;
        if (m_pixels == MapPixels::Bilevel) {
            // Pixels are packed eight to a byte, leftmost in the highest bit: x = 10 sets 0x80 >>
            // 2 = 0x20 in byte 1. OR keeps ink that is already there.
            unsigned char *row = m_img.pixels + static_cast<int64_t>(y) * m_img.GetRowBytes();
            for (int x = x0; x <= x1; x++)
                row[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
        } else {
            std::memset(m_img.pixels + static_cast<int64_t>(y) * m_img.width + x0,
                        m_pixels == MapPixels::Binary8 ? 1 : kInk, x1 - x0 + 1);
        }
    }

    int Width() const { return m_img.width; }
    int Height() const { return m_img.height; }

    static const int kInk = 35;
    static const int kPaper = 230;

private:
    CRasterImage &m_img;
    MapPixels m_pixels;
};

// Intersects lo..hi with the x satisfying low <= a x + c <= high.
void Limit(double a, double c, double low, double high, double &lo, double &hi)
{
    // The value doesn't depend on x here, so either the whole row meets the condition or no x
    // does.
    if (a == 0) {
        if (c < low || c > high)
            hi = lo - 1;
        return;
    }
    double u = (low - c) / a, v = (high - c) / a;
    // Dividing by a negative a reverses the bounds: a = -2, c = 0 and limits 0 to 4 give 0 and -2,
    // which must be swapped.
    if (u > v)
        std::swap(u, v);
    lo = std::max(lo, u);
    hi = std::min(hi, v);
}

// All pixels within r of the segment: a convex shape, so each row is one run.
void Capsule(Canvas &cv, double x0, double y0, double x1, double y1, double r)
{
    const int top = static_cast<int>(std::floor(std::min(y0, y1) - r));
    const int bottom = static_cast<int>(std::ceil(std::max(y0, y1) + r));
    const double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
    for (int y = std::max(top, 0); y <= std::min(bottom, cv.Height() - 1); y++) {
        double lo = 1e300, hi = -1e300;
        // Widens the run by the row's chord through an end cap: with r = 5 and a row 3 away from
        // the centre, it reaches 4 to either side.
        const auto disc = [&](double px, double py) {
            const double d = y - py;
            if (std::fabs(d) <= r) {
                const double s = std::sqrt(r * r - d * d);
                lo = std::min(lo, px - s);
                hi = std::max(hi, px + s);
            }
        };
        disc(x0, y0);
        disc(x1, y1);
        // A segment without length has no direction, so the two discs alone make its shape, a dot.
        if (len > 0) {
            // 0 <= along <= len^2 and |across| <= r len, both linear in x.
            double mlo = -1e300, mhi = 1e300;
            Limit(dx, (y - y0) * dy - x0 * dx, 0, len * len, mlo, mhi);
            Limit(-dy, (y - y0) * dx + x0 * dy, -r * len, r * len, mlo, mhi);
            if (mlo <= mhi) {
                lo = std::min(lo, mlo);
                hi = std::max(hi, mhi);
            }
        }
        cv.Span(y, lo, hi);
    }
}

void Ring(Canvas &cv, double cx, double cy, double radius, double width)
{
    // The stroke straddles the radius: radius 10 and width 6 give an outer edge of 13 and an inner
    // one of 7.
    const double outer = radius + width / 2, inner = std::max(radius - width / 2, 0.0);
    for (int y = static_cast<int>(std::floor(cy - outer)); y <= static_cast<int>(std::ceil(cy + outer)); y++) {
        const double d = y - cy;
        if (std::fabs(d) > outer)
            continue;
        const double so = std::sqrt(outer * outer - d * d);
        // Rows that miss the hole are one run, the others two. With those edges, 5 rows off centre
        // the ink lies between about 4.9 and 12 from the middle.
        if (std::fabs(d) >= inner) {
            cv.Span(y, cx - so, cx + so);
            continue;
        }
        const double si = std::sqrt(inner * inner - d * d);
        cv.Span(y, cx - so, cx - si);
        cv.Span(y, cx + si, cx + so);
    }
}

void Ellipse(Canvas &cv, double cx, double cy, double a, double b)
{
    for (int y = static_cast<int>(std::floor(cy - b)); y <= static_cast<int>(std::ceil(cy + b)); y++) {
        // b must not be zero; GenerateMap passes at least 10.
        const double d = (y - cy) / b;
        if (std::fabs(d) > 1)
            continue;
        const double s = a * std::sqrt(1 - d * d);
        cv.Span(y, cx - s, cx + s);
    }
}

// The generator's own uniform numbers from the raw engine output, so that
// no library's distribution code decides the pixels.
class Random {
public:
    explicit Random(uint32_t seed) : m_engine(seed) {}
    // Dividing a 32-bit value by 2^32 keeps the result below 1, so Int can't go past hi: Int(3,
    // 10) with 0.99 gives 3 + 7 = 10.
    double Unit() { return m_engine() / 4294967296.0; }
    double Real(double lo, double hi) { return lo + (hi - lo) * Unit(); }
    int Int(int lo, int hi) { return lo + static_cast<int>(Unit() * (hi - lo + 1)); }

private:
    std::mt19937 m_engine;
};

void Polyline(Canvas &cv, Random &rnd)
{
    double x = rnd.Real(0, cv.Width()), y = rnd.Real(0, cv.Height());
    double heading = rnd.Real(0, 2 * kPi);
    const double r = rnd.Int(1, 8) / 2.0;
    const int segments = rnd.Int(3, 10);
    for (int i = 0; i < segments; i++) {
        heading += rnd.Real(-kPi / 3, kPi / 3);
        const double len = rnd.Real(50, 400);
        const double nx = x + len * std::cos(heading), ny = y + len * std::sin(heading);
        // Successive capsules share an end point, and their round caps close the joint at the
        // bend.
        Capsule(cv, x, y, nx, ny, r);
        x = nx;
        y = ny;
    }
}

// A word of letters, each a few strokes between the points of a 3 x 5 grid.
long Word(Canvas &cv, Random &rnd)
{
    const double height = rnd.Int(8, 20);
    const double cell = height * 0.6, gap = height * 0.25;
    const double r = (height > 14 ? 2 : 1) / 2.0;
    double x = rnd.Real(0, cv.Width());
    const double y = rnd.Real(0, cv.Height());
    const int letters = rnd.Int(3, 8);
    for (int l = 0; l < letters; l++) {
        const int strokes = rnd.Int(2, 4);
        for (int s = 0; s < strokes; s++) {
            const int a = rnd.Int(0, 14), b = rnd.Int(0, 14);
            // Point p is column p % 3 and row p / 3: point 7 lies in column 1, row 2, the middle
            // of the letter.
            const auto px = [&](int p) { return x + (p % 3) * cell / 2; };
            const auto py = [&](int p) { return y + (p / 3) * height / 4; };
            Capsule(cv, px(a), py(a), px(b), py(b), r);
        }
        x += cell + gap;
    }
    return letters;
}

// Scrambles a pixel position with wrapping 32-bit arithmetic. The noise thus depends on the
// position alone and takes nothing from the random sequence.
uint32_t Mix(uint32_t x, uint32_t y)
{
    uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0xC2B2AE3Du;
    h ^= h >> 13;
    return h;
}

} // namespace

int GenerateMap(CRasterImage &image, int width, int height, MapPixels pixels, uint32_t seed, MapContent *content)
{
    image.Free();
    image.width = width;
    image.height = height;
    image.planes = 1;
    image.bitsPerSample = pixels == MapPixels::Bilevel ? 1 : 8;
    image.kind = pixels == MapPixels::Bilevel ? RI_KIND_WHITE_IS_ZERO : RI_KIND_BLACK_IS_ZERO;
    // On failure the image keeps the size and format set above, and content is not written.
    if (width < 1 || height < 1 || !image.Alloc() || !image.pixels)
        return 0;
    const int64_t bytes = image.GetBlockBytes();
    std::memset(image.pixels, pixels == MapPixels::Grey8 ? Canvas::kPaper : 0, static_cast<size_t>(bytes));

    Canvas cv(image, pixels);
    Random rnd(seed);
    // Shape counts follow the area: 2000 x 1500 is 3 megapixels and gets 45 lines, 12 rings, 6
    // areas and 30 words. A very small image can round down to none.
    const double megapixels = static_cast<double>(width) * height / 1e6;
    MapContent made;
    made.lines = std::lround(15 * megapixels);
    made.rings = std::lround(4 * megapixels);
    made.areas = std::lround(2 * megapixels);
    const long words = std::lround(10 * megapixels);

    for (long i = 0; i < made.lines; i++)
        Polyline(cv, rnd);
    for (long i = 0; i < made.rings; i++)
        Ring(cv, rnd.Real(0, width), rnd.Real(0, height), rnd.Real(10, 150), rnd.Int(1, 6));
    for (long i = 0; i < made.areas; i++) {
        if (rnd.Unit() < 0.5) {
            Ellipse(cv, rnd.Real(0, width), rnd.Real(0, height), rnd.Real(10, 100), rnd.Real(10, 100));
        } else {
            const double x = rnd.Real(0, width), y = rnd.Real(0, height), a = rnd.Real(0, 2 * kPi);
            const double len = rnd.Real(40, 200);
            Capsule(cv, x, y, x + len * std::cos(a), y + len * std::sin(a), rnd.Real(10, 50));
        }
    }
    for (long i = 0; i < words; i++)
        made.marks += Word(cv, rnd);

    if (pixels == MapPixels::Grey8) {
        // Paper and ink vary by a few levels, as on a scan.
        for (int y = 0; y < height; y++) {
            // The offset runs from -8 to 8, so paper stays within 222 to 238 and ink within 27 to
            // 43. No byte overflows, and the ink test against 128 below still separates them.
            unsigned char *row = image.pixels + static_cast<int64_t>(y) * width;
            for (int x = 0; x < width; x++)
                row[x] = static_cast<unsigned char>(row[x] + static_cast<int>(Mix(x, y) % 17) - 8);
        }
    }
    // Counted from the pixels, so overlapping shapes count once and clipped parts not at all; the
    // pass is skipped when nobody asks for it.
    if (content) {
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                made.inkPixels += pixels == MapPixels::Bilevel ? image.GetPixel1(x, y)
                                  : pixels == MapPixels::Binary8 ? image.GetPixel8(x, y)
                                                                 : image.GetPixel8(x, y) < 128;
        *content = made;
    }
    return 1;
}
