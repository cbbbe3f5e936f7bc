// The "Vectorize" dialog's model: start values, enable rules and the rule
// that keeps the dialog open on Start.
#include <gtest/gtest.h>

#include <cstring>

#include "vectorize/VectorDlgModel.h"

namespace {

// Sets just the grey flag, so tests built on it also pin the defaults of the other facts: no
// stored threshold bound and no ROI.
CVectorDlgFacts Grey()
{
    CVectorDlgFacts f;
    f.greyImage = true;
    return f;
}

CVectorDlgFacts Rgb()
{
    CVectorDlgFacts f;
    f.rgbImage = true;
    return f;
}

} // namespace

TEST(VectorDlgModel, StartsWithCentreLinesOfAMapAndTicksWhatTheDocumentHas)
{
    const CVectorDlgModel plain(Grey());
    EXPECT_EQ(plain.method, CVectorDlgModel::kCenterLine);
    EXPECT_EQ(plain.imageSource, "Map");
    EXPECT_FALSE(plain.useThreshold);
    EXPECT_FALSE(plain.useRoi);
    EXPECT_FALSE(plain.IsCad());
    EXPECT_FALSE(plain.Boundary());

    // Either bound of the stored threshold ticks the box.
    for (auto [low, high] : {std::pair{0, 90}, std::pair{200, 0}}) {
        // Fresh facts on each pass keep one pair from leaking into the next. Zero counts as "not
        // stored" for a bound, so 0..90 and 200..0 each leave one bound to tick the box, and low
        // may exceed high.
        CVectorDlgFacts f = Grey();
        f.storedLow = low;
        f.storedHigh = high;
        f.hasRoi = true;
        const CVectorDlgModel m(f);
        EXPECT_TRUE(m.useThreshold) << low << ".." << high;
        EXPECT_TRUE(m.useRoi);
    }
}

TEST(VectorDlgModel, EnablesTheThresholdForGreyAndRgbAndTheRoiOnlyWithPolygons)
{
    struct Case {
        bool grey, rgb, roi;
        bool thresholdEnabled, roiEnabled;
    } cases[] = {
        {true, false, false, true, false},
        {false, true, true, true, true},
        {false, false, false, false, false}, // bilevel, palette, 16-bit
        {false, false, true, false, true},
    };
    // Image type alone decides the threshold and polygons alone decide the ROI: the last row has
    // polygons but neither image flag, so only the ROI is enabled.
    for (const Case &c : cases) {
        CVectorDlgFacts f;
        f.greyImage = c.grey;
        f.rgbImage = c.rgb;
        f.hasRoi = c.roi;
        const CVectorDlgModel m(f);
        EXPECT_EQ(m.IsThresholdEnabled(), c.thresholdEnabled) << c.grey << c.rgb << c.roi;
        EXPECT_EQ(m.IsRoiEnabled(), c.roiEnabled) << c.grey << c.rgb << c.roi;
    }
}

TEST(VectorDlgModel, AnySourceTextWithoutMapIsACadDrawing)
{
    CVectorDlgModel m(Grey());
    for (auto [text, cad] : {std::pair{"Map", false}, std::pair{"CAD Drawing", true}, std::pair{"Old Map", false},
                             std::pair{"map", true}, std::pair{"", true}}) {
        // IsCad() follows the current text through a case-sensitive substring search: "Old Map"
        // contains "Map" and is no CAD drawing, while "map" and the empty text are.
        m.imageSource = text;
        EXPECT_EQ(m.IsCad(), cad) << '"' << text << '"';
    }
    m.method = CVectorDlgModel::kBoundaryLine;
    EXPECT_TRUE(m.Boundary());
}

TEST(VectorDlgModel, StartIsRefusedForAnRgbImageWithNothingToTellTheForegroundBy)
{
    CVectorDlgModel m(Rgb());
    // A null result means Start may go ahead; otherwise it is the message text. ASSERT ends the
    // test here on null, before the wording is compared.
    ASSERT_NE(m.StartRefusal(), nullptr);
    EXPECT_STREQ(m.StartRefusal(),
                 "24bit Color: please use the Set Threshold button to select color range and then vectorize.");

    // Each one of these is enough.
    for (int which = 0; which < 4; which++) {
        // Starting again from bare RGB facts means exactly one condition holds per pass, so none
        // can hide behind another.
        CVectorDlgFacts f = Rgb();
        if (which == 0)
            f.hasColourFeatures = true;
        if (which == 1)
            f.storedLow = 1;
        if (which == 2)
            f.storedHigh = 255;
        if (which == 3)
            f.hasSelection = true;
        // The model is reused, so the first pass also shows that new facts lift an earlier
        // refusal.
        m.SetFacts(f);
        EXPECT_EQ(m.StartRefusal(), nullptr) << which;
    }
    // A grey image always starts (its threshold is found when none is stored).
    EXPECT_EQ(CVectorDlgModel(Grey()).StartRefusal(), nullptr);
}

TEST(VectorDlgModel, SettingThresholdsTicksTheBoxOnlyWhenOneIsStored)
{
    CVectorDlgModel m(Rgb());
    // The box starts unticked, so this checks that false does not tick it, not that it clears a
    // ticked one.
    m.OnThresholdsSet(false);
    EXPECT_FALSE(m.useThreshold);
    m.OnThresholdsSet(true);
    EXPECT_TRUE(m.useThreshold);
}
