/*
 * Checks how the rectangle model picks its default window and how it takes four typed texts. The
 * default is read from a document whose workspace, line and point each reach furthest on some
 * side. The typed texts go through a model without a document, which either stores the numbers or
 * returns a message and the field at fault while keeping its old rectangle.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/VectRectDlgModel.h"
#include "app/ZelDoc.h"

namespace {

using Field = CVectRectDlgModel::Field;

TEST(VectRectDlgModel, DefaultIsTheExtentOfLinesPointsAndWorkspace)
{
    CZelDoc doc;
    doc.SetWorkspace(RECT{0, 0, 100, 80});
    auto line = std::make_unique<CChain>(1, 0.0f, 0x00FF00);
    line->AddPoint(CPointf(-20, 10));
    line->AddPoint(CPointf(50, 30));
    line->RecalcRect();
    doc.Vectors().EditLines()->AddTail(std::move(line));
    doc.Vectors().EditPoints()->AddPoint(60.5f, 140.5f, 1, 3, 0);

    CVectRectDlgModel model(&doc);
    model.Default();
    // Bounds are rounded as (int)(v + 0.5) and widened by the line width;
    // the points' by one pixel.
    EXPECT_EQ(model.m_left, -20);
    // Top and right come from the workspace, as the line starts at y 10 and the point lies at x
    // 60.5. Left comes from the line and bottom from the point.
    EXPECT_EQ(model.m_top, 0);
    EXPECT_EQ(model.m_right, 100);
    EXPECT_EQ(model.m_bottom, 141);
}

TEST(VectRectDlgModel, OkTakesOnlyAWindowWithRightAndBottomBeyondLeftAndTop)
{
    struct Case {
        std::string left, top, right, bottom;
        const char *message; // null: accepted
        // Compared for refused rows alone; the 0 in accepted rows is not read.
        int field;
    };
    // Blanks around a number are accepted, and equal edges are refused like reversed ones. A value
    // one past the limit gets the range message, while twenty digits are reported as no integer at
    // all.
    const Case cases[] = {
        {"0", "0", "2047", "1023", nullptr, 0},
        {" -50", "-10", "10 ", "5", nullptr, 0},
        {"10", "0", "10", "20", "Right must be greater than Left.", Field::kRight},
        {"10", "0", "5", "20", "Right must be greater than Left.", Field::kRight},
        {"0", "30", "10", "20", "Bottom must be greater than Top.", Field::kBottom},
        {"0", "x", "10", "20", "Please enter an integer.", Field::kTop},
        {"0", "0", "1.5", "20", "Please enter an integer.", Field::kRight},
        {"0", "0", "", "20", "Please enter an integer.", Field::kRight},
        {"-1000000001", "0", "10", "20", "Please enter an integer between -1000000000 and 1000000000.",
         Field::kLeft},
        {"0", "0", "10", "99999999999999999999", "Please enter an integer.", Field::kBottom},
    };
    for (const Case &c : cases) {
        CVectRectDlgModel model(nullptr);
        // Four distinct starting values, none equal to a refused row's left or bottom text, so a
        // partly stored refusal would show.
        model.SetRect(RECT{1, 2, 3, 4});
        const std::string texts[] = {c.left, c.top, c.right, c.bottom};
        std::string message;
        int field = -1;
        const bool ok = model.TakeFields(texts, &message, &field);
        SCOPED_TRACE(c.left + "," + c.top + "," + c.right + "," + c.bottom);
        if (!c.message) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(model.m_left, std::stoi(c.left));
            EXPECT_EQ(model.m_bottom, std::stoi(c.bottom));
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(field, c.field);
        // A refused OK keeps what the fields held.
        EXPECT_EQ(model.m_left, 1);
        EXPECT_EQ(model.m_bottom, 4);
    }
}

} // namespace
