// The conversions between client and image pixels and the rectangle
// arithmetic that zooming and scrolling are built from.
#include <gtest/gtest.h>

#include "draw/Scalable.h"
#include "support/TestRect.h"
#include "view/ViewRects.h"

namespace {

// A window at a fixed scale, origin and client offset.
class FixedScale : public Scalable {
public:
    // One scale serves both axes. The client offset defaults to 0, so a test names it only where
    // it matters.
    FixedScale(double s, int ox, int oy, int fx = 0, int fy = 0) : m_s(s), m_ox(ox), m_oy(oy), m_fx(fx), m_fy(fy) {}
    double GetScaleX() const override { return m_s; }
    double GetScaleY() const override { return m_s; }
    // The workspace starts at 0, which leaves the view origin and the client offset as the only
    // shifts in the conversions.
    int GetWorkspaceLeft() const override { return 0; }
    int GetWorkspaceTop() const override { return 0; }
    int GetClientOffsetX() const override { return m_fx; }
    int GetClientOffsetY() const override { return m_fy; }
    int GetViewOriginX() const override { return m_ox; }
    int GetViewOriginY() const override { return m_oy; }

private:
    double m_s;
    int m_ox, m_oy, m_fx, m_fy;
};

// Compares two rectangles held in variables; RectIs takes its expected edges as four numbers.
bool Same(const RECT &a, const RECT &b)
{
    return RectsEqual(a, b);
}

} // namespace

TEST(Scalable, PointConversionsAtZoomThreeAndAQuarter)
{
    // The two directions have separate inputs because rounding keeps them from being exact
    // inverses: client 7 at scale 3 goes to image 12, but image 12 comes back as client 6.
    struct Case {
        double scale;
        int ox, oy, fx, fy;
        POINT client;
        POINT image;    // ClientToImagePoint(client)
        POINT imageIn;  // argument of ImageToClientPoint
        POINT clientOut;
    };
    const Case cases[] = {
        // 3 client pixels per image pixel, window at (10, 20).
        {3.0, 10, 20, 0, 0, {7, 8}, {12, 22}, {12, 22}, {6, 6}},
        {3.0, 10, 20, 0, 0, {0, 0}, {10, 20}, {10, 20}, {0, 0}},
        // Truncation toward zero on both sides of the origin.
        {3.0, 10, 20, 0, 0, {-4, -1}, {8, 19}, {9, 19}, {-2, -2}},
        // With a client offset.
        {3.0, 10, 20, 2, 1, {7, 8}, {13, 23}, {12, 22}, {4, 5}},
        // A quarter: 4 image pixels per client pixel.
        {0.25, 100, 200, 0, 0, {7, 8}, {128, 232}, {130, 203}, {8, 1}},
        {0.25, 100, 200, 1, 1, {7, 8}, {132, 236}, {128, 232}, {6, 7}},
    };
    for (const Case &c : cases) {
        const FixedScale s(c.scale, c.ox, c.oy, c.fx, c.fy);
        // Client to image is (client + offset) / scale + origin, with the sum truncated. For
        // client 7, offset 2, scale 3 and origin 10 that is 9 / 3 + 10 = 13; for client -4 without
        // an offset it is 8.67, cut to 8.
        const POINT image = s.ClientToImagePoint(c.client);
        EXPECT_EQ(image.x, c.image.x) << c.scale << " client " << c.client.x;
        EXPECT_EQ(image.y, c.image.y) << c.scale << " client " << c.client.y;
        // Image to client is (image - origin) * scale - offset, with 0.5 added before truncation.
        // Image 130 at a quarter gives 7.5, which becomes 8. Left of the origin the half pulls
        // toward zero: image 9 gives -3, then -2.5, then -2.
        const POINT client = s.ImageToClientPoint(c.imageIn);
        EXPECT_EQ(client.x, c.clientOut.x) << c.scale << " image " << c.imageIn.x;
        EXPECT_EQ(client.y, c.clientOut.y) << c.scale << " image " << c.imageIn.y;
    }
}

TEST(Scalable, FloatPointsRectsAndSizes)
{
    const FixedScale three(3.0, 10, 20, 2, 1);
    const CPointf c = three.ImageToClientPointf(CPointf(12.5f, 22.25f));
    EXPECT_FLOAT_EQ(c.x, 5.5f); // 3 * 2.5 - 2, not rounded
    EXPECT_FLOAT_EQ(c.y, 5.75f);
    // The same point through the integer conversion: 5.5 and 5.75 both round to 6, where the float
    // version above keeps them.
    const POINT mapped = three.MapToClient(CPointf(12.5f, 22.25f));
    EXPECT_EQ(mapped.x, 6);
    EXPECT_EQ(mapped.y, 6);

    const FixedScale quarter(0.25, 100, 200, 1, 1);
    // (7 + 1) / 0.25 + 100 = 132. The quarter scale divides evenly, so the float result equals the
    // integer one.
    const CPointf i = quarter.ClientToImagePointf(POINT{7, 8});
    EXPECT_FLOAT_EQ(i.x, 132.0f);
    EXPECT_FLOAT_EQ(i.y, 236.0f);

    const FixedScale plain(3.0, 10, 20);
    // The two corners are converted like points, so at scale 3 a 3 x 5 image rectangle covers 9 x
    // 15 client pixels and the reverse conversion restores it.
    EXPECT_TRUE(RectIs(plain.ImageToClientRect(RECT{10, 20, 13, 25}), 0, 0, 9, 15));
    EXPECT_TRUE(RectIs(plain.ClientToImageRect(RECT{0, 0, 9, 15}), 10, 20, 13, 25));
    RECT r{12, 21, 14, 22};
    EXPECT_TRUE(Same(plain.ImageToClientRect(&r), plain.ImageToClientRect(r)));

    // Sizes ignore the origin and the offset. Going to client pixels rounds, 2.5 to 3 and 1.5 to
    // 2, while going to image pixels truncates, 10 / 3 to 3.
    const SIZE up = FixedScale(0.25, 0, 0).ImageToClientSize(SIZE{10, 6});
    EXPECT_EQ(up.cx, 3);
    EXPECT_EQ(up.cy, 2);
    const SIZE down = plain.ClientToImageSize(SIZE{10, 4});
    EXPECT_EQ(down.cx, 3);
    EXPECT_EQ(down.cy, 1);

    // Scale 1 and origin 0: every conversion is the identity.
    const FixedScale id(1.0, 0, 0);
    EXPECT_TRUE(RectIs(id.ClientToImageRect(RECT{3, 4, 50, 60}), 3, 4, 50, 60));
    EXPECT_TRUE(RectIs(id.ImageToClientRect(RECT{3, 4, 50, 60}), 3, 4, 50, 60));
}

TEST(ViewRects, CentreAndAspectFits)
{
    // The centre is the halved sum of the edges in whole numbers, so odd sums lose the half: (0 +
    // 511) / 2 = 255.
    POINT c = RectCentre(RECT{0, 0, 511, 511});
    EXPECT_EQ(c.x, 255);
    EXPECT_EQ(c.y, 255);
    c = RectCentre(RECT{10, 20, 15, 31});
    EXPECT_EQ(c.x, 12);
    EXPECT_EQ(c.y, 25);

    // The result is the largest size with the reference's aspect that fits inside size. For 200 x
    // 300 and a 2:1 reference the width is the limit, giving 200 x 100.
    struct FitCase {
        SIZE size, reference, expected;
    };
    const FitCase fits[] = {
        {{400, 300}, {512, 512}, {300, 300}}, // limited by the height
        {{200, 300}, {512, 256}, {200, 100}}, // limited by the width
        {{640, 480}, {1000, 500}, {640, 320}},
        {{640, 480}, {0, 500}, {640, 480}},   // no reference: unchanged
    };
    for (const FitCase &f : fits) {
        const SIZE s = FitSizeToAspect(f.size, f.reference);
        EXPECT_EQ(s.cx, f.expected.cx) << f.size.cx << "x" << f.size.cy;
        EXPECT_EQ(s.cy, f.expected.cy) << f.size.cx << "x" << f.size.cy;
    }

    // The fitted rectangle keeps the top-left corner of the outer one instead of being centred in
    // it.
    EXPECT_TRUE(RectIs(AspectFitRect(RECT{0, 0, 100, 100}, SIZE{200, 100}), 0, 0, 100, 50));
    EXPECT_TRUE(RectIs(AspectFitRect(RECT{0, 0, 100, 100}, SIZE{100, 200}), 0, 0, 50, 100));
    EXPECT_TRUE(RectIs(AspectFitRect(RECT{5, 5, 105, 105}, SIZE{101, 100}), 5, 5, 105, 105)); // within 0.05
    // Without a usable aspect or area the result is all zeros, not an empty rectangle at the outer
    // corner.
    EXPECT_TRUE(RectIs(AspectFitRect(RECT{5, 5, 105, 105}, SIZE{0, 100}), 0, 0, 0, 0));
    EXPECT_TRUE(RectIs(AspectFitRect(RECT{5, 5, 5, 105}, SIZE{10, 100}), 0, 0, 0, 0));

    SIZE g{100, 50};
    // This one only enlarges, the opposite of FitSizeToAspect. 100 x 50 is too flat for 4:3, so
    // the height becomes 100 * 3 / 4 = 75; 30 x 60 is too narrow, so the width becomes 60 * 4 / 3
    // = 80.
    GrowSizeToAspect(&g, SIZE{4, 3});
    EXPECT_EQ(g.cx, 100);
    EXPECT_EQ(g.cy, 75);
    g = SIZE{30, 60};
    GrowSizeToAspect(&g, SIZE{4, 3});
    EXPECT_EQ(g.cx, 80);
    EXPECT_EQ(g.cy, 60);
}

TEST(ViewRects, GrowingAndFitting)
{
    const RECT bounds{0, 0, 100, 100};
    // The delta is the total change per axis, split between the two sides. A delta of 5 moves the
    // left edge by 2 and the right by 3. A grown rectangle that crosses a bound is shifted back at
    // its new size, so 0..20 grown by 10 becomes -5..25 and then 0..30.
    struct GrowCase {
        RECT rect;
        SIZE delta;
        RECT expected;
    };
    const GrowCase grows[] = {
        {{10, 10, 20, 20}, {5, 3}, {8, 9, 23, 22}},       // odd pixel right and bottom
        {{0, 0, 20, 20}, {10, 10}, {0, 0, 30, 30}},       // pushed back from the top-left
        {{80, 80, 100, 100}, {10, 10}, {70, 70, 100, 100}}, // and from the bottom-right
        {{0, 0, 100, 100}, {10, 0}, {0, 0, 100, 100}},    // too wide: the bounds
        {{40, 40, 60, 60}, {-10, -10}, {45, 45, 55, 55}}, // shrinking
    };
    for (const GrowCase &g : grows) {
        RECT r = g.rect;
        GrowRectClamped(&r, g.delta, bounds);
        // RectIs is called here only for its message; its verdict against four zeros does not
        // matter.
        EXPECT_TRUE(Same(r, g.expected)) << RectIs(r, 0, 0, 0, 0).message();
    }

    RECT r{10, 10, 30, 20};
    GrowRectToAspect(&r, RECT{0, 0, 100, 50}); // already 2:1
    EXPECT_TRUE(RectIs(r, 10, 10, 30, 20));
    r = RECT{10, 10, 20, 20};
    // The height of 10 stays and the width grows to 20 about the centre, 5 to each side.
    GrowRectToAspect(&r, RECT{0, 0, 100, 50});
    EXPECT_TRUE(RectIs(r, 5, 10, 25, 20));

    r = RECT{0, 0, 100, 100};
    // The first rectangle supplies the aspect and also receives the result. The 20 x 40 target is
    // widened to a square about its centre at x = 20, giving 0..40.
    EXPECT_TRUE(FitRectInto(&r, RECT{10, 10, 30, 50}));
    EXPECT_TRUE(RectIs(r, 0, 10, 40, 50));
    r = RECT{0, 0, 100, 100};
    EXPECT_FALSE(FitRectInto(&r, RECT{10, 10, 10, 50})); // no area
    EXPECT_FALSE(FitRectInto(&r, RECT{200, 200, 300, 300})); // does not meet
    // Both refused calls left the rectangle as it was.
    EXPECT_TRUE(RectIs(r, 0, 0, 100, 100));
}

TEST(ViewRects, Placing)
{
    const RECT bounds{0, 0, 100, 100};
    struct PlaceCase {
        int x, placement;
        BOOL result;
        LONG left;
    };
    // The rectangle is 20 wide. The near edge puts its left side at x, the far edge its right side
    // (50 - 20 = 30), and the centre its middle (50 - 10 = 40). A position past the bounds is
    // pushed back in: 95..115 becomes 80..100.
    const PlaceCase cases[] = {
        {50, kPlaceEdge, TRUE, 50},     {50, kPlaceFarEdge, TRUE, 30}, {50, kPlaceCentre, TRUE, 40},
        {95, kPlaceEdge, TRUE, 80},     {-5, kPlaceEdge, TRUE, 0},     {100, kPlaceFarEdge, TRUE, 80},
        {50, 3, FALSE, 10}, // another placement moves nothing
    };
    for (const PlaceCase &c : cases) {
        RECT r{10, 0, 30, 10};
        EXPECT_EQ(PlaceRectX(&r, c.x, bounds, c.placement), c.result) << c.x << " " << c.placement;
        EXPECT_EQ(r.left, c.left) << c.x << " " << c.placement;
        EXPECT_EQ(r.right - r.left, 20);
        // The same rectangle with its axes swapped. The bounds are square, so the expected left
        // also serves as the expected top.
        RECT v{0, 10, 10, 30};
        PlaceRectY(&v, c.x, bounds, c.placement);
        EXPECT_EQ(v.top, c.left);
    }
    // A rect reaching outside the bounds is not placed.
    RECT out{-5, 0, 30, 10};
    // It would fit by size, but a rectangle that starts outside the bounds is refused and left
    // unchanged.
    EXPECT_FALSE(PlaceRectX(&out, 50, bounds, kPlaceEdge));
    EXPECT_TRUE(RectIs(out, -5, 0, 30, 10));

    RECT w{0, 0, 20, 10};
    // Vertically the centre would give 92..102, which is pushed up to 90..100.
    CentreRectAt(&w, POINT{50, 97}, bounds, kPlaceCentre);
    EXPECT_TRUE(RectIs(w, 40, 90, 60, 100));
}

TEST(ViewRects, BirdsEyeThumbnailAndOutline)
{
    // A workspace twice as wide as high gives a 256 x 128 thumbnail.
    const RECT wide{0, 0, 2000, 1000};
    const SIZE s = BirdsEyeSize(wide);
    EXPECT_EQ(s.cx, 256);
    EXPECT_EQ(s.cy, 128);
    // An empty workspace still yields a width of 256 rather than dividing by zero.
    EXPECT_EQ(BirdsEyeSize(RECT{0, 0, 0, 0}).cx, 256);
    const SIZE tall = BirdsEyeSize(RECT{0, 0, 500, 1000});
    EXPECT_EQ(tall.cx, 128);
    EXPECT_EQ(tall.cy, 256);

    // The visible window maps by the workspace's scale, truncated.
    RECT r{};
    // Each edge is scaled on its own: 500 * 256 / 2000 = 64 and 250 * 128 / 1000 = 32.
    ASSERT_TRUE(BirdsEyeViewRect(wide, RECT{500, 250, 1000, 750}, 256, 128, &r));
    EXPECT_TRUE(RectIs(r, 64, 32, 128, 96));
    RECT moved{100, 100, 101, 101};
    const RECT offset{100, 50, 2100, 1050};
    // The workspace's own corner is subtracted first, so a view showing the whole of a shifted
    // workspace covers the whole thumbnail.
    ASSERT_TRUE(BirdsEyeViewRect(offset, RECT{100, 50, 2100, 1050}, 256, 128, &r));
    EXPECT_TRUE(RectIs(r, 0, 0, 256, 128));
    // A workspace without width has no scale; the call fails and the output keeps its old value.
    EXPECT_FALSE(BirdsEyeViewRect(RECT{5, 5, 5, 9}, RECT{0, 0, 1, 1}, 256, 128, &moved));
    EXPECT_TRUE(RectIs(moved, 100, 100, 101, 101));

    // The centre of a rectangle goes back to the image point it shows.
    const POINT p = BirdsEyeRectToImage(RECT{64, 32, 128, 96}, 256, 128, wide);
    EXPECT_EQ(p.x, 750);
    EXPECT_EQ(p.y, 500);
    const POINT q = BirdsEyeRectToImage(RECT{0, 0, 2, 2}, 256, 128, offset);
    EXPECT_EQ(q.x, 107); // 1/256 x 2000 + 100, truncated
    EXPECT_EQ(q.y, 57); // 1/128 x 1000 + 50
}

TEST(ViewRects, PrintedPageKeepsTheWorkspaceAspect)
{
    PrintLayout l;
    // A 2:1 workspace on an upright page: full width, half that height.
    ASSERT_TRUE(ComputePrintLayout(SIZE{4000, 6000}, RECT{10, 20, 1010, 520}, &l));
    // The smaller of the two page-to-workspace ratios is used for both axes: 4000 / 1000 = 4
    // against 6000 / 500 = 12. The page size is then 1000 * 4 by 500 * 4.
    EXPECT_EQ(l.page.cx, 4000);
    EXPECT_EQ(l.page.cy, 2000);
    EXPECT_FLOAT_EQ(l.scaleX, 4.0f);
    EXPECT_FLOAT_EQ(l.scaleY, 4.0f);
    EXPECT_EQ(l.originX, 10);
    EXPECT_EQ(l.originY, 20);
    // A tall workspace on a wide page: full height.
    ASSERT_TRUE(ComputePrintLayout(SIZE{6000, 4000}, RECT{0, 0, 100, 400}, &l));
    // Here the height decides: 4000 / 400 = 10 is less than 6000 / 100 = 60.
    EXPECT_EQ(l.page.cy, 4000);
    EXPECT_EQ(l.page.cx, 1000);
    // A zero side in either the workspace or the page leaves no scale to compute, so both are
    // refused.
    EXPECT_FALSE(ComputePrintLayout(SIZE{6000, 4000}, RECT{0, 0, 0, 400}, &l));
    EXPECT_FALSE(ComputePrintLayout(SIZE{0, 4000}, RECT{0, 0, 10, 400}, &l));
}
