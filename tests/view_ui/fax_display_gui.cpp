// A bilevel fax page at full view: the display image must be the page
// reduced by plain nearest sampling, at every window size, with nothing of
// its own along any edge.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ViewFixture.h"

namespace {

// An empty (white) n x n bilevel image with its workspace.
bool GiveBilevelImage(CZelDoc &doc, int n)
{
    CRasterImage &img = *doc.Raster().EditImage();
    img.width = n;
    img.height = n;
    img.bitsPerSample = 1;
    img.planes = 1;
    img.kind = RI_KIND_WHITE_IS_ZERO;
    doc.SetWorkspace(RECT{0, 0, n - 1, n - 1});
    return img.Alloc() != 0;
}

// The top 1728 rows of an ITU test chart (binary PBM: 1 is black) as a
// 1728 x 1728 bilevel image; false when the chart is not there.
bool LoadFaxSquare(CZelDoc &doc)
{
    std::ifstream in(std::string(ZEL_SHARED_DATA) + "/spandsp/test-data/itu/fax/itu1.pbm", std::ios::binary);
    std::string magic;
    int w = 0, h = 0;
    if (!(in >> magic >> w >> h) || magic != "P4" || w != 1728 || h < 1728)
        return false;
    in.get();
    const int n = 1728;
    std::vector<unsigned char> rows(static_cast<size_t>(n) * (n / 8));
    if (!in.read(reinterpret_cast<char *>(rows.data()), static_cast<std::streamsize>(rows.size())))
        return false;
    if (!GiveBilevelImage(doc, n))
        return false;
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++)
            if (rows[static_cast<size_t>(y) * (n / 8) + x / 8] & (0x80 >> (x % 8)))
                doc.Raster().EditImage()->SetPixel1(x, y, 1);
    return true;
}

} // namespace

TEST(FaxDisplay, FullViewIsAPlainReduction)
{
    CZelDoc doc;
    if (!LoadFaxSquare(doc))
        GTEST_SKIP() << "no fax chart in the shared data";
    const CRasterImage &img = doc.Raster().Image();
    for (QSize client : {QSize(700, 600), QSize(861, 864), QSize(1585, 743), QSize(960, 960)}) {
        auto view = ShowView(doc, client.width(), client.height());
        view->OnFullView();
        Pump();
        const SIZE d = view->Port().m_display;
        const QImage shown = view->DisplayBitmap();
        ASSERT_EQ(shown.width(), d.cx);
        ASSERT_EQ(shown.height(), d.cy);
        // Pixels no nearest source pixel explains, counted per column.
        std::vector<int> wrong(static_cast<size_t>(d.cx), 0);
        for (int y = 0; y < d.cy; y++) {
            const double sy = static_cast<double>(y) * img.height / d.cy;
            for (int x = 0; x < d.cx; x++) {
                const double sx = static_cast<double>(x) * img.width / d.cx;
                const bool dark = qGray(shown.pixel(x, y)) < 128;
                bool explained = false;
                for (int dy = -1; dy <= 1 && !explained; dy++)
                    for (int dx = -1; dx <= 1 && !explained; dx++) {
                        const int px = static_cast<int>(sx) + dx, py = static_cast<int>(sy) + dy;
                        if (px >= 0 && py >= 0 && px < img.width && py < img.height)
                            explained = (img.GetPixel1(px, py) == 1) == dark;
                    }
                wrong[static_cast<size_t>(x)] += !explained;
            }
        }
        int worst = 0, worstColumn = -1, badColumns = 0;
        for (int x = 0; x < d.cx; x++) {
            badColumns += wrong[static_cast<size_t>(x)] > 0;
            if (wrong[static_cast<size_t>(x)] > worst) {
                worst = wrong[static_cast<size_t>(x)];
                worstColumn = x;
            }
        }
        EXPECT_EQ(badColumns, 0) << "client " << client.width() << "x" << client.height() << ", display " << d.cx
                                 << "x" << d.cy << ": column " << worstColumn << " has " << worst;
    }
}

// Reduced by a whole factor, a pattern of one-pixel columns is sampled in
// one phase all across: the first display column is no different from the
// others, and the image's last column is reached.
TEST(FaxDisplay, WholeFactorKeepsOnePhaseUpToTheEdges)
{
    CZelDoc doc;
    const int n = 1728;
    ASSERT_TRUE(GiveBilevelImage(doc, n));
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x += 2)
            doc.Raster().EditImage()->SetPixel1(x, y, 1);
    auto view = ShowView(doc, 864, 864);
    view->OnFullView();
    Pump();
    ASSERT_EQ(view->Port().m_display.cx, 864);
    ASSERT_EQ(view->Port().m_display.cy, 864);
    EXPECT_DOUBLE_EQ(view->GetScaleX(), 0.5);
    const QImage shown = view->DisplayBitmap();
    const bool firstDark = qGray(shown.pixel(0, 400)) < 128;
    int otherPhase = 0;
    for (int x = 0; x < shown.width(); x++)
        otherPhase += (qGray(shown.pixel(x, 400)) < 128) != firstDark;
    EXPECT_EQ(otherPhase, 0);
}
