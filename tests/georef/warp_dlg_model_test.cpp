// The "Image Warp Dialog"'s model: the output estimate and the scale's limits.
#include <gtest/gtest.h>

#include "georef/WarpDlgModel.h"

TEST(WarpDlgModel, EstimatesByBitsAndChecksTheScale)
{
    CWarpDlgModel m;
    m.m_sourceWidth = 1001;
    m.m_sourceHeight = 801;
    m.m_scale = 0.5f;
    struct Case {
        int bits;
        int64_t bytes;
    } cases[] = {{1, 25350}, {8, 200000}, {16, 400000}, {24, 600000}};
    // Sizes are cut to whole pixels: 1001 * 0.5 = 500.5 gives 500. The 1-bit figure is (500 + 7) *
    // 400 / 8 = 25350, so the seven rounding bits per row are not cut to whole bytes.
    for (const Case &c : cases) {
        m.m_bitsPerPixel = c.bits;
        m.EstimateOutput();
        EXPECT_EQ(m.m_estimatedWidth, 500) << c.bits;
        EXPECT_EQ(m.m_estimatedHeight, 400) << c.bits;
        EXPECT_EQ(m.m_estimatedBytes, c.bytes) << c.bits;
    }
    // The largest scale on a large image stays countable.
    m.m_sourceWidth = m.m_sourceHeight = 2000000000;
    m.m_scale = 1.0e6f;
    m.EstimateOutput();
    // Unlimited, each side would be 2e15 pixels and their product 4e30, far beyond int64_t; a
    // wrapped result could turn negative.
    EXPECT_GT(m.m_estimatedBytes, 0);

    std::string message;
    for (const char *bad : {"0", "-1", "1000001", "abc", ""}) {
        m.m_scale = 2.0f;
        EXPECT_FALSE(m.TakeScale(bad, &message)) << bad;
        EXPECT_EQ(m.m_scale, 2.0f) << bad;
        EXPECT_FALSE(message.empty()) << bad;
    }
    // This text belongs to the last entry, the empty string, so the list's order matters.
    EXPECT_EQ(message, "Please enter a number.");
    EXPECT_TRUE(m.TakeScale("0.000001", &message));
    EXPECT_TRUE(m.TakeScale(" 1000000 ", &message));
    EXPECT_EQ(m.m_scale, 1.0e6f);
}
