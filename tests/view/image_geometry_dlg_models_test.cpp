// The "Rotate Image" and "Define Image Region" models: the angle a turn
// gives, what the fields accept, and the region Crop Region offers.
#include <gtest/gtest.h>

#include "view/ImageGeometryDlgModels.h"

// Checks the two dialog models without a window: typed text goes in through TakeAngle or
// TakeFields, and the results are read back as a rotation angle or a rectangle. A refused entry
// must return false with a message and leave the earlier value in force. The crop offer is a
// static choice between selection, visible part and whole image.
TEST(AngleDlgModel, TurnsAndFieldChecks)
{
    struct Case {
        int direction;
        const char *typed;
        // Direction 1 turns the other way, so 90 gives 360 - 90 = 270, and a full 360 comes out as
        // 0, not 360.
        float angle;
    } cases[] = {{1, "90", 270.0f}, {0, "90", 90.0f}, {0, "0", 0.0f}, {1, "360", 0.0f}, {1, " 12.5 ", 347.5f}};
    for (const Case &c : cases) {
        CAngleDlgModel m;
        m.m_direction = c.direction;
        std::string message;
        ASSERT_TRUE(m.TakeAngle(c.typed, &message)) << c.typed;
        EXPECT_FLOAT_EQ(m.RotationAngle(), c.angle) << c.typed;
    }
    CAngleDlgModel m;
    // A value no refused entry below contains, so the last check shows that none of them was
    // stored.
    m.m_angle = 5;
    std::string message;
    EXPECT_FALSE(m.TakeAngle("361", &message));
    EXPECT_EQ(message, "Please enter a number between 0 and 360.");
    EXPECT_FALSE(m.TakeAngle("-0.5", &message));
    EXPECT_FALSE(m.TakeAngle("ninety", &message));
    EXPECT_EQ(message, "Please enter a number.");
    EXPECT_FALSE(m.TakeAngle("nan", &message));
    EXPECT_EQ(m.m_angle, 5.0f);
}

TEST(RectDlgModel, NormalisesAndOffersTheRegion)
{
    CRectDlgModel m;
    // Left, top, right, bottom, with both pairs reversed; the blank before the 5 must be accepted.
    const std::string typed[4] = {"40", "30", "10", " 5"};
    std::string message;
    ASSERT_TRUE(m.TakeFields(typed, &message));
    const RECT r = m.NormalisedRect();
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.right, 40);
    EXPECT_EQ(r.bottom, 30);
    const std::string bad[4] = {"1", "2", "3.5", "4"};
    EXPECT_FALSE(m.TakeFields(bad, &message));
    EXPECT_EQ(message, "Please enter an integer.");
    // Still the 10 typed first: neither NormalisedRect's swap nor the refused 3.5 has changed the
    // field.
    EXPECT_EQ(m.m_right, 10);

    const RECT workspace{0, 0, 99, 79};
    const RECT none{0, 0, 0, 0};
    const RECT selection{5, 6, 20, 30};
    const RECT part{10, 10, 60, 50};
    // Spans the workspace's full width but only part of its height, which is enough for it not to
    // be offered.
    const RECT wide{0, 10, 99, 50};
    const auto same = [](const RECT &a, const RECT &b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    EXPECT_TRUE(same(CRectDlgModel::OfferedCropRect(selection, part, workspace), selection));
    EXPECT_TRUE(same(CRectDlgModel::OfferedCropRect(none, part, workspace), part));
    // Otherwise the image's own rectangle: cropping to it changes nothing.
    const RECT image{0, 0, 100, 80};
    EXPECT_TRUE(same(CRectDlgModel::OfferedCropRect(none, wide, workspace), image));
    EXPECT_TRUE(same(CRectDlgModel::OfferedCropRect(none, workspace, workspace), image));
}
