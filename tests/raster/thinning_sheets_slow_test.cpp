// The tiled, bit-packed thinning on the fax and drawing scans of
// ../shared/data against the plain one: whole-image passes of the deletion
// tables over a byte per pixel, until an iteration deletes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "raster/Thinning.h"
#include "support/BilevelSheets.h"
#include "support/TestSupport.h"

namespace {

// The sheet thinned with everything outside it read as paper (as the
// vectorizer thins a whole sheet), a byte per pixel. A pass runs over the
// rows its table may delete in: at first all, then those beside the rows
// any pass changed since that table's last pass (elsewhere it would delete
// nothing again). The run ends when neither table has rows to visit.
std::vector<unsigned char> PlainlyThinned(const CRasterImage &img)
{
    const int w = img.width + 2, h = img.height + 2;
    std::vector<unsigned char> now(static_cast<size_t>(w) * h, 0), next(now.size());
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++)
            now[static_cast<size_t>(y + 1) * w + x + 1] = img.GetPixel1(x, y) != 0;
    BYTE tables[2][256];
    BuildThinningTable1(tables[0]);
    BuildThinningTable2(tables[1]);
    int top[2] = {1, 1}, bottom[2] = {h - 2, h - 2};
    for (int k = 0; top[0] <= bottom[0] || top[1] <= bottom[1]; k = 1 - k) {
        if (top[k] > bottom[k])
            continue;
        // The rows about them are read as they are; the pass decides rows top..bottom.
        const int y0 = top[k] - 1, y1 = bottom[k] + 1;
        const size_t at = static_cast<size_t>(y0) * w, size = static_cast<size_t>(y1 - y0 + 1) * w;
        ThinningPass(now.data() + at, w, y1 - y0 + 1, next.data() + at, tables[k]);
        int first = h, last = -1;
        for (int y = top[k]; y <= bottom[k]; y++)
            if (std::memcmp(&now[static_cast<size_t>(y) * w], &next[static_cast<size_t>(y) * w], w) != 0) {
                first = std::min(first, y);
                last = y;
            }
        std::memcpy(now.data() + at, next.data() + at, size);
        top[k] = h;
        bottom[k] = -1;
        if (last >= 0)
            for (int t : {0, 1}) {
                top[t] = std::max(1, std::min(top[t], first - 1));
                bottom[t] = std::min(h - 2, std::max(bottom[t], last + 1));
            }
    }
    std::vector<unsigned char> inner;
    inner.reserve(static_cast<size_t>(img.width) * img.height);
    for (int y = 0; y < img.height; y++)
        inner.insert(inner.end(), now.begin() + static_cast<int64_t>(y + 1) * w + 1,
                     now.begin() + static_cast<int64_t>(y + 1) * w + 1 + img.width);
    return inner;
}

} // namespace

TEST(ThinningSheets, TilesAndThreadsGiveThePlainResult)
{
    const bool found = ForEachBilevelSheet([](const char *sheet, const CRasterImage &page) {
        const std::vector<unsigned char> expected = PlainlyThinned(page);
        // One thread, and every band shared out between eight.
        for (int threads : {1, 8}) {
            SetThinningThreads(threads);
            SetThinningTilesPerThread(threads == 1 ? 0 : 1);
            auto thin = MakeImage(page.width, page.height, 1, 1, RI_KIND_WHITE_IS_ZERO);
            std::memcpy(thin->pixels, page.pixels, static_cast<size_t>(page.GetBlockBytes()));
            ASSERT_EQ(ThinImageArea(*thin, RECT{0, 0, page.width - 1, page.height - 1}, ThinEdges::Padded), 1);
            int64_t differ = 0, firstX = -1, firstY = -1;
            for (int y = 0; y < page.height; y++)
                for (int x = 0; x < page.width; x++)
                    if ((thin->GetPixel1(x, y) != 0) != (expected[static_cast<size_t>(y) * page.width + x] != 0)) {
                        if (!differ++)
                            firstX = x, firstY = y;
                    }
            EXPECT_EQ(differ, 0) << sheet << ", " << threads << " threads, first at " << firstX << "," << firstY;
        }
        SetThinningThreads(0);
        SetThinningTilesPerThread(0);
    });
    if (!found)
        GTEST_SKIP() << "../shared/data is absent";
}
