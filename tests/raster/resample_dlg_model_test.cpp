// The "Image Resampling" dialog's model: the sizes it shows and its factor limits.
#include <gtest/gtest.h>

#include "raster/ResampleDlgModel.h"

TEST(ResampleDlgModel, SizesFollowFactorAndDirection)
{
    CResampleDlgModel m;
    m.SetImageSize(1000, 801, 1);
    EXPECT_EQ(m.m_size, 801 * 125);
    EXPECT_EQ(m.m_newColumns, 500); // down by 2, the default
    EXPECT_EQ(m.m_newRows, 400);
    EXPECT_EQ(m.m_newSize, 25200);  // 400 x 63
    m.StepFactor(1);
    m.SetDirection(CResampleDlgModel::kUp);
    EXPECT_EQ(m.m_newColumns, 3000);
    EXPECT_EQ(m.m_newRows, 2403);
    EXPECT_FALSE(m.Shrink());

    // Line steps stop at 1 and 10000; a large enlargement is counted in 64 bits.
    m.StepFactor(-5);
    EXPECT_EQ(m.m_factor, 1);
    m.StepFactor(20000);
    EXPECT_EQ(m.m_factor, 10000);
    m.SetImageSize(60000, 50000, 8);
    EXPECT_EQ(m.m_newSize, 600000000LL * 500000000LL);
    std::string message;
    EXPECT_FALSE(m.Validate(&message)); // more than the record can hold
    EXPECT_EQ(message, "The new image is too large.");
    // The limit counts every plane: 30000 x 30000 fits with one, not with three.
    m.SetImageSize(10000, 10000, 8, 1);
    m.m_factor = 3;
    m.SetDirection(CResampleDlgModel::kUp);
    EXPECT_TRUE(m.Validate(&message));
    m.SetImageSize(10000, 10000, 8, 3);
    EXPECT_FALSE(m.Validate(&message));
    m.m_factor = 0;
    EXPECT_FALSE(m.Validate(&message));
    EXPECT_EQ(message, "Please enter an integer between 1 and 10000.");
}
