// The threshold dialog's model: start ranges by image and stored threshold,
// the limits of a dragged slider, the enable rule of the colour sliders and
// OK against Cancel.
#include <gtest/gtest.h>

#include <cmath>

#include "raster/ThresholdDlgModel.h"

using Channel = CThresholdDlgModel::Channel;

TEST(ThresholdDlgModel, StartRangesFollowTheImageWhenNoThresholdIsStored)
{
    // The settings exist but hold no threshold, so the start range depends on the image type
    // alone: red starts at 0 to 150 for grey and at 150 to 255 for RGB.
    CThresholdSettings none;
    const CThresholdDlgModel grey(&none, false);
    EXPECT_EQ(grey.Low(CThresholdDlgModel::kRed), 0);
    EXPECT_EQ(grey.High(CThresholdDlgModel::kRed), 150);
    // A grey image has one range and the red slider carries it, so red stays enabled while green
    // and blue are off.
    EXPECT_FALSE(grey.IsChannelEnabled(CThresholdDlgModel::kGreen));
    EXPECT_FALSE(grey.IsChannelEnabled(CThresholdDlgModel::kBlue));
    EXPECT_TRUE(grey.IsChannelEnabled(CThresholdDlgModel::kRed));
    EXPECT_TRUE(grey.showImage);

    const CThresholdDlgModel rgb(&none, true);
    EXPECT_EQ(rgb.Low(CThresholdDlgModel::kRed), 150);
    EXPECT_EQ(rgb.High(CThresholdDlgModel::kRed), 255);
    for (Channel c : {CThresholdDlgModel::kGreen, CThresholdDlgModel::kBlue}) {
        EXPECT_TRUE(rgb.IsChannelEnabled(c));
        EXPECT_EQ(rgb.Low(c), 0);
        EXPECT_EQ(rgb.High(c), 255);
    }

    // A null settings pointer differs from settings without a threshold: red then opens to 255,
    // not to the 150 expected of the grey model above.
    const CThresholdDlgModel noDocument(nullptr, false);
    EXPECT_EQ(noDocument.High(CThresholdDlgModel::kRed), 255);
}

TEST(ThresholdDlgModel, AStoredThresholdGivesAllSevenValues)
{
    CThresholdSettings s;
    // Red is given 1 and 2 here so that the checks can tell it from the grey pair, which must win:
    // the red slider shows 0 to 77, while green and blue come from these ranges.
    s.ranges.Set(1, 2, 30, 40, 50, 60);
    s.ranges.invert = 1;
    s.greyLow = 0;
    s.greyHigh = 77; // only one bound set is enough
    const CThresholdDlgModel m(&s, true);
    EXPECT_EQ(m.Low(CThresholdDlgModel::kRed), 0);
    EXPECT_EQ(m.High(CThresholdDlgModel::kRed), 77);
    EXPECT_EQ(m.Low(CThresholdDlgModel::kGreen), 30);
    EXPECT_EQ(m.High(CThresholdDlgModel::kBlue), 60);
    EXPECT_EQ(m.ranges.invert, 1);
}

TEST(ThresholdDlgModel, DraggedValuesStayInsideTheLevels)
{
    CThresholdDlgModel m(nullptr, true);
    // Positions are cut to whole levels and limited to 0..255, so 10.9 gives 10 and 300 gives 255.
    // An inverted slider reports negated positions: -250.5 becomes 250, while 10 and 20 become
    // negative and both end at 0. NAN must give 0, since converting it to int is undefined.
    struct Case {
        double left, right;
        bool inverted;
        int low, high;
    } cases[] = {
        {-20.0, 300.0, false, 0, 255}, {10.9, 200.2, false, 10, 200}, {-10.0, -250.5, true, 10, 250},
        {10.0, 20.0, true, 0, 0},      {NAN, 255.0, false, 0, 255},
    };
    for (const Case &c : cases) {
        m.SetRange(CThresholdDlgModel::kGreen, c.left, c.right, c.inverted);
        EXPECT_EQ(m.Low(CThresholdDlgModel::kGreen), c.low) << c.left;
        EXPECT_EQ(m.High(CThresholdDlgModel::kGreen), c.high) << c.right;
    }
    // A grey image's colour sliders are disabled: nothing changes.
    CThresholdDlgModel grey(nullptr, false);
    grey.SetRange(CThresholdDlgModel::kBlue, 5, 6);
    EXPECT_EQ(grey.Low(CThresholdDlgModel::kBlue), 0);
    EXPECT_EQ(grey.High(CThresholdDlgModel::kBlue), 255);
}

TEST(ThresholdDlgModel, TypedLevelsAreTakenAndTheOtherEndFollows)
{
    // The rows share one model, so their order matters and each expects what the earlier ones
    // left. Typing 230 as low over 40..200 lifts high to 230, then 10 as high pulls low down to
    // 10. Refused text (out of range, not plain digits, empty) leaves both ends at 10.
    struct Case {
        bool high;
        const char *text;
        bool taken;
        int low, high_;
    } cases[] = {
        {false, "40", true, 40, 255},  {true, " 200 ", true, 40, 200}, {false, "230", true, 230, 230},
        {true, "10", true, 10, 10},    {false, "256", false, 10, 10},  {true, "-1", false, 10, 10},
        {false, "1e2", false, 10, 10}, {true, "", false, 10, 10},      {false, "0", true, 0, 10},
    };
    CThresholdDlgModel m(nullptr, false); // no document: 0..255
    for (const Case &c : cases) {
        EXPECT_EQ(m.TypeLevel(CThresholdDlgModel::kRed, c.high, c.text), c.taken) << c.text;
        EXPECT_EQ(m.Low(CThresholdDlgModel::kRed), c.low) << c.text;
        EXPECT_EQ(m.High(CThresholdDlgModel::kRed), c.high_) << c.text;
    }
    EXPECT_FALSE(m.TypeLevel(CThresholdDlgModel::kGreen, false, "5")); // a grey image has no green
}

TEST(ThresholdDlgModel, OkStoresTheRangesAndCancelLeavesThePreviousOnes)
{
    CThresholdSettings s;
    s.greyLow = 10;
    s.greyHigh = 20;
    s.ranges.Set(10, 20, 0, 255, 0, 255);
    // A copy by value, so later changes to the settings can't alter what the check compares with.
    const ThresholdRanges before = s.ranges;
    {
        // The inner scope destroys the model before the checks, so they also show that its
        // destructor writes nothing back.
        CThresholdDlgModel cancelled(&s, false);
        cancelled.SetRange(CThresholdDlgModel::kRed, 100, 180);
        // The dialog ends with Cancel: Ok is never called.
    }
    EXPECT_EQ(s.greyLow, 10);
    EXPECT_EQ(s.greyHigh, 20);
    EXPECT_EQ(s.ranges.redHigh, before.redHigh);

    CThresholdDlgModel ok(&s, false);
    ok.SetRange(CThresholdDlgModel::kRed, 100, 180);
    // Ok must write the red range to both places, the grey pair and the ranges, because a model
    // opened later prefers the grey pair.
    ok.Ok(s);
    EXPECT_EQ(s.greyLow, 100);
    EXPECT_EQ(s.greyHigh, 180);
    EXPECT_EQ(s.ranges.redLow, 100);
}

TEST(ThresholdDlgModel, SliderColoursAreRedGreenAndBlue)
{
    // Called on the class without a model, so the colour depends on the channel alone and not on
    // the image or the current range.
    EXPECT_EQ(CThresholdDlgModel::SliderColour(CThresholdDlgModel::kRed), RGB(255, 10, 10));
    EXPECT_EQ(CThresholdDlgModel::SliderColour(CThresholdDlgModel::kGreen), RGB(10, 255, 10));
    EXPECT_EQ(CThresholdDlgModel::SliderColour(CThresholdDlgModel::kBlue), RGB(10, 10, 255));
}
