// Warping the image by control points: a whole-pixel translation copies
// every pixel for each kind of image and both transforms, the control
// points land on the new image, and the refusals leave image and points as
// they were.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "georef/ImageWarp.h"
#include "georef/WarpBounds.h"
#include "platform/UiServices.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

// Copies the whole block, so the snapshot stays valid when the warp changes the image.
std::vector<BYTE> Block(const CRasterImage &img)
{
    return std::vector<BYTE>(img.pixels, img.pixels + img.GetBlockBytes());
}

// A picture with no two neighbours alike, in every plane.
std::unique_ptr<CRasterImage> Textured(int w, int h, int bits, int planes, int kind)
{
    auto img = MakeImage(w, h, bits, planes, kind);
    if (!img)
        return img;
    const int64_t bytes = img->GetBlockBytes();
    // The pattern runs over the raw block, whatever the pixel depth, so bi-level images get mixed
    // bits too. Byte 6 is 222 and byte 7 is (259 + 11) % 251 = 19; the modulus keeps values within
    // a byte.
    for (int64_t i = 0; i < bytes; i++)
        img->pixels[i] = static_cast<BYTE>((i * 37 + (i / 7) * 11) % 251);
    return img;
}

// Points at the image rectangle's corners (the triangulation's own, so none
// is estimated) moved by f.
template <class F> void CornerPoints(CControlPtList &pts, int w, int h, F f)
{
    // Points are added as (0, 0), (w, 0), (0, h), (w, h), so a point added afterwards has index 4.
    // The far ones lie at w and h, one past the last pixel when the image's own size is passed.
    for (double y : {0.0, static_cast<double>(h)})
        for (double x : {0.0, static_cast<double>(w)}) {
            CControlPt *p = pts.AddNew();
            p->m_sourceX = x;
            p->m_sourceY = y;
            f(x, y, &p->m_targetX, &p->m_targetY);
        }
}

} // namespace

TEST(ImageWarp, WholePixelTranslationCopiesEveryPixel)
{
    // The recorder stands in for the user interface during the test, and the check at the end
    // shows that no warp put up a message.
    RecordingUiServices ui;
    ScopedUi scope(ui);
    struct Kind {
        const char *name;
        int bits, planes, kind;
    } kinds[] = {
        {"grey", 8, 1, RI_KIND_BLACK_IS_ZERO},
        {"rgb", 8, 3, RI_KIND_RGB},
        {"palette", 8, 1, RI_KIND_PALETTE},
        {"bilevel", 1, 1, RI_KIND_WHITE_IS_ZERO},
    };
    // The last shift is of map-coordinate size. The image must still come out 40 by 30, which
    // works only if the new origin is taken off the targets.
    const double shifts[][2] = {{7, 3}, {-12, 5}, {250000, -4000000}};
    for (const Kind &k : kinds)
        for (BOOL triangulated : {FALSE, TRUE})
            for (const auto &shift : shifts) {
                const std::string what = std::string(k.name) + (triangulated ? " triangulated" : " bilinear") +
                                         " by " + std::to_string(shift[0]);
                auto img = Textured(40, 30, k.bits, k.planes, k.kind);
                ASSERT_TRUE(img);
                const std::vector<BYTE> before = Block(*img);
                CControlPtList pts;
                CornerPoints(pts, 40, 30, [&](double x, double y, double *X, double *Y) {
                    *X = x + shift[0];
                    *Y = y + shift[1];
                });
                // A fifth point inside, as a warp usually has.
                CControlPt *inner = pts.AddNew();
                inner->m_sourceX = 17;
                inner->m_sourceY = 11;
                inner->m_targetX = 17 + shift[0];
                inner->m_targetY = 11 + shift[1];

                // The warp replaces the image and rewrites the points' sources in place, so both
                // are built anew for each combination.
                ASSERT_EQ(WarpImageByControlPoints(img.get(), &pts, triangulated), 1) << what;
                EXPECT_EQ(img->width, 40) << what;
                EXPECT_EQ(img->height, 30) << what;
                // Each new pixel falls exactly on an old one, so nothing may be blended or moved.
                // For the palette image a blended index would name an unrelated colour.
                EXPECT_EQ(Block(*img), before) << what;
                // Each source is its target less the new image's origin:
                // here where it was.
                for (const CControlPt *p : pts) {
                    // With the first shift the inner point has target 24 and the new origin is 7,
                    // so its source is 17 again.
                    EXPECT_DOUBLE_EQ(p->m_sourceX, p->m_targetX - shift[0]) << what;
                    EXPECT_DOUBLE_EQ(p->m_sourceY, p->m_targetY - shift[1]) << what;
                }
                EXPECT_DOUBLE_EQ(pts.GetAt(4)->m_sourceX, 17.0) << what;
            }
    EXPECT_TRUE(ui.Messages().empty());
}

TEST(ImageWarp, FrameIsTheBoundsOriginForTheBilinearFit)
{
    auto img = MakeImage(101, 51);
    ASSERT_TRUE(img);
    CControlPtList pts;
    // The product terms make this a true bilinear mapping, which an affine fit could not follow.
    // The four corners go to x 10.25, 210.25, 35.25 and 285.25, and to y 20.25, -9.75, 95.25 and
    // 165.25, so the origin is (10, -9).
    CornerPoints(pts, 100, 50, [](double x, double y, double *X, double *Y) {
        *X = 2 * x + 0.5 * y + 0.01 * x * y + 10.25;
        *Y = -0.3 * x + 1.5 * y + 0.02 * x * y + 20.25;
    });
    RECT bounds;
    ASSERT_TRUE(ComputeWarpBounds(*img, pts, &bounds));
    CWarpFrame frame;
    ASSERT_TRUE(ComputeWarpFrame(*img, pts, FALSE, &frame));
    EXPECT_EQ(frame.originX, bounds.left);
    EXPECT_EQ(frame.originY, bounds.top); // -9: truncated toward zero, as the bounds are
    // Both end pixels count, hence the + 1, and the fraction is dropped: an origin of 10 and a
    // maxX of 285.25 would give 276.
    EXPECT_EQ(frame.width, static_cast<int64_t>(frame.maxX - frame.originX + 1));

    // Two points cannot fix even an affine transform, so both kinds of warp refuse them.
    CControlPtList two;
    two.AddNew();
    two.AddNew()->m_sourceX = 4;
    EXPECT_FALSE(ComputeWarpFrame(*img, two, FALSE, &frame));
    EXPECT_FALSE(ComputeWarpFrame(*img, two, TRUE, &frame));
}

TEST(ImageWarp, PositionsOffTheOldImageAreWhiteOrBlank)
{
    // A quarter turn's worth of rotation (30 degrees): the new image's
    // top-left corner lies off the old one.
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    // Bi-level images are white there, whichever bit is white; 8-bit ones 0.
    struct Case {
        int bits, kind;
        int inside, outside;
    } cases[] = {
        {1, RI_KIND_BLACK_IS_ZERO, 0, 1},
        {1, RI_KIND_WHITE_IS_ZERO, 1, 0},
        {8, RI_KIND_BLACK_IS_ZERO, 200, 0},
    };
    for (const Case &k : cases) {
        auto img = MakeImage(40, 30, k.bits, 1, k.kind, 0);
        ASSERT_TRUE(img);
        // A bi-level value has to fill all eight bits of each byte, so 1 becomes 0xFF; an 8-bit
        // value is its own fill byte.
        std::memset(img->pixels, k.bits == 1 ? (k.inside ? 0xFF : 0) : k.inside,
                    static_cast<size_t>(img->GetBlockBytes()));
        CControlPtList pts;
        // The corner (0, 30) goes to about (-15, 26), so the new image starts near (-15, 0).
        // Turned back, that position is about (-13, 7.5), left of the old image.
        CornerPoints(pts, 40, 30, [&](double x, double y, double *X, double *Y) {
            *X = c * x - s * y;
            *Y = s * x + c * y;
        });
        ASSERT_EQ(WarpImageBilinear(img.get(), &pts), 1);
        EXPECT_EQ(img->GetPixel(0, 0), k.outside) << k.bits << " " << k.kind;
        // The middle of the new image maps back near the middle of the old one, well away from the
        // edges where old and blank pixels meet.
        EXPECT_EQ(img->GetPixel(img->width / 2, img->height / 2), k.inside) << k.bits << " " << k.kind;
    }
}

TEST(ImageWarp, RefusalsLeaveImageAndPointsAsTheyWere)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    struct Case {
        const char *name;
        // A scale of 0.2 shrinks the targets to 8 by 6 units. A scale of 1.0e5 asks for about 4
        // million by 3 million pixels, some 1.2e13 bytes, so it is refused without an injected
        // failure.
        double scale;
        const char *message;
        long failAlloc;
    } cases[] = {
        {"under 10 units", 0.2, "Invalid control point set for image warping.", 0},
        {"beyond any block", 1.0e5, "Not enough memory for this operation.", 0},
        {"no memory", 1.0, "Not enough memory for this operation.", 1},
    };
    for (const Case &c : cases)
        for (BOOL triangulated : {FALSE, TRUE}) {
            // Clearing the recorder lets the check below demand exactly one message from this
            // pass.
            ui.events.clear();
            auto img = Textured(40, 30, 8, 1, RI_KIND_BLACK_IS_ZERO);
            ASSERT_TRUE(img);
            const std::vector<BYTE> before = Block(*img);
            CControlPtList pts;
            CornerPoints(pts, 40, 30, [&](double x, double y, double *X, double *Y) {
                *X = x * c.scale + 3;
                *Y = y * c.scale + 3;
            });
            // Both coordinates are packed into one number, (40, 30) becoming 30040. Since x stays
            // below 1000, a change in either one shows.
            std::vector<double> sources;
            for (const CControlPt *p : pts)
                sources.push_back(p->m_sourceX + 1000 * p->m_sourceY);
            int done;
            {
                // The injected failure covers the warp alone; the vectors used in the checks must
                // be able to allocate.
                InjectAllocFailure fail(c.failAlloc);
                done = WarpImageByControlPoints(img.get(), &pts, triangulated);
            }
            EXPECT_EQ(done, 0) << c.name;
            EXPECT_EQ(img->width, 40) << c.name;
            EXPECT_EQ(Block(*img), before) << c.name;
            EXPECT_EQ(ui.Messages(), std::vector<std::string>{c.message}) << c.name;
            size_t i = 0;
            for (const CControlPt *p : pts)
                EXPECT_EQ(p->m_sourceX + 1000 * p->m_sourceY, sources[i++]) << c.name;
        }

    // Three points are enough for the image warp itself.
    auto img = Textured(40, 30, 8, 1, RI_KIND_BLACK_IS_ZERO);
    // Three points leave a four-term bilinear form undetermined, but they do fix an affine one,
    // here a plain shift by (1, 2).
    CControlPtList three;
    for (auto p : {std::pair<double, double>{0, 0}, {40, 0}, {0, 30}}) {
        CControlPt *pt = three.AddNew();
        pt->m_sourceX = p.first;
        pt->m_sourceY = p.second;
        pt->m_targetX = p.first + 1;
        pt->m_targetY = p.second + 2;
    }
    EXPECT_EQ(WarpImageBilinear(img.get(), &three), 1);
    // 16-bit images are not warped.
    auto deep = MakeImage(20, 20, 16);
    ASSERT_TRUE(deep);
    // The shift left the sources where they were, so the points are still a usable set and the
    // refusal comes from the pixel depth.
    EXPECT_EQ(WarpImageBilinear(deep.get(), &three), 0);
}
