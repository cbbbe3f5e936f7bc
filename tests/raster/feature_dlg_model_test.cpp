// The colour-feature dialog's model: the grid it fills and reads back, the
// rows it deletes, Add on the kinds of image, and its files.
#include <gtest/gtest.h>

#include "platform/UiServices.h"
#include "raster/FeatureDlgModel.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

tagRGBFEATURE Feature(float red, float green, float blue, float sd = 1.0f)
{
    return tagRGBFEATURE{red, sd, green, sd, blue, sd};
}

CColorFeatureArray FourFeatures()
{
    return {Feature(10, 20, 30), Feature(40, 50, 60), Feature(70, 80, 90), Feature(100, 110, 120)};
}

// A 24-bit image whose three planes hold one value each, except a block
// at x 10..19, y 5..9 that is (200, 100, 50).
std::unique_ptr<CRasterImage> TwoColourImage()
{
    auto img = MakeImage(30, 20, 8, 3, RI_KIND_RGB);
    const int ground[3] = {20, 40, 60}, block[3] = {200, 100, 50};
    for (int p = 0; p < 3; p++)
        Fill8(*img, [&](int x, int y) { return x >= 10 && x < 20 && y >= 5 && y < 10 ? block[p] : ground[p]; }, p);
    return img;
}

} // namespace

TEST(FeatureDlgModel, GridShowsTheHeaderAndOneRowPerFeature)
{
    CFeatureDlgModel empty({});
    EXPECT_EQ(empty.RowCount(), 5);
    EXPECT_EQ(empty.GetCellText(0, 0), "ID");
    EXPECT_EQ(empty.GetCellText(0, 6), "B2");
    EXPECT_EQ(empty.GetCellText(1, 0), "");
    EXPECT_FALSE(empty.HasUnsavedFile());

    // Six features need seven rows; column 0 numbers them from 0 and is
    // painted in the mean colour, each mean truncated and taken modulo 256.
    CColorFeatureArray six(6, Feature(1, 2, 3));
    six[0] = tagRGBFEATURE{300.7f, 0.126f, -1.0f, 2.0f, 12.99f, 3.5f};
    CFeatureDlgModel m(six);
    ASSERT_EQ(m.RowCount(), 7);
    const std::vector<std::string> row1 = {"0", "300.70", "-1.00", "12.99", "0.13", "2.00", "3.50"};
    for (int c = 0; c < 7; c++)
        EXPECT_EQ(m.GetCellText(1, c), row1[c]) << c;
    EXPECT_EQ(m.GetCellText(6, 0), "5");
    EXPECT_TRUE(m.GetRow(1).painted);
    EXPECT_EQ(m.GetRow(1).colour, RGB(44, 255, 12));
    EXPECT_FALSE(m.GetRow(0).painted);
}

TEST(FeatureDlgModel, ReadBackStopsAtAnEmptyNumberCellAndTakesNonNumbersAsZero)
{
    CFeatureDlgModel m(FourFeatures());
    m.SetCellText(1, 1, "abc");
    m.SetCellText(1, 2, "12.5x");
    m.SetCellText(1, 3, "nan");
    m.SetCellText(2, 4, "1e99");
    m.SetCellText(3, 0, "");
    m.SetCellText(0, 0, "changed"); // the header is not editable
    m.ReadBack();
    ASSERT_EQ(m.Features().size(), 2u);
    EXPECT_EQ(m.Features()[0].meanRed, 0.0f);
    EXPECT_EQ(m.Features()[0].meanGreen, 12.5f);
    EXPECT_EQ(m.Features()[0].meanBlue, 0.0f);
    EXPECT_EQ(m.Features()[1].sdRed, 0.0f);
    EXPECT_EQ(m.Features()[1].meanBlue, 60.0f);
    EXPECT_EQ(m.GetCellText(0, 0), "ID");

    // Rows after the features keep their texts through a fill; a typed
    // number there extends the list at the next read-back.
    CFeatureDlgModel one({Feature(1, 2, 3)});
    one.SetCellText(2, 0, "x");
    one.SetCellText(2, 1, "9");
    one.Fill();
    EXPECT_EQ(one.GetCellText(2, 1), "9");
    one.ReadBack();
    ASSERT_EQ(one.Features().size(), 2u);
    EXPECT_EQ(one.Features()[1].meanRed, 9.0f);
}

TEST(FeatureDlgModel, DeletingRowsTwoToThreeOfFourKeepsTheFirstAndTheFourth)
{
    CFeatureDlgModel m(FourFeatures());
    m.DeleteRows(2, 3);
    ASSERT_EQ(m.Features().size(), 2u);
    EXPECT_EQ(m.Features()[0].meanRed, 10.0f);
    EXPECT_EQ(m.Features()[1].meanRed, 100.0f);
    EXPECT_TRUE(m.HasUnsavedFile());
    EXPECT_EQ(m.RowCount(), 3);
    EXPECT_EQ(m.GetCellText(2, 0), "1");
    EXPECT_EQ(m.GetCellText(2, 1), "100.00");

    // A range over the header and past the end deletes the data rows only;
    // a negative row deletes nothing.
    CFeatureDlgModel all(FourFeatures());
    all.DeleteRows(-1, 3);
    EXPECT_EQ(all.Features().size(), 4u);
    EXPECT_FALSE(all.HasUnsavedFile());
    all.DeleteRows(0, 99);
    EXPECT_TRUE(all.Features().empty());
    EXPECT_EQ(all.RowCount(), 1);
    EXPECT_EQ(all.GetCellText(0, 1), "R1");
}

TEST(FeatureDlgModel, AddMeasuresTheSelectionOfAColourImageOnly)
{
    RecordingUiServices ui;
    ScopedUi scoped(ui);
    auto rgb = TwoColourImage();
    auto grey = MakeImage(30, 20, 8, 1, RI_KIND_BLACK_IS_ZERO, 90);

    CFeatureDlgModel m({});
    EXPECT_EQ(m.Add(rgb.get(), RECT{0, 0, 0, 0}), 0);
    EXPECT_TRUE(ui.Saw("Please draw a selection rectangle within the feature region first."));
    EXPECT_EQ(m.Add(grey.get(), RECT{10, 5, 20, 10}), 0);
    ASSERT_EQ(ui.Messages().back(), "Wrong image type. Only 24-bit true color image can be used.");
    EXPECT_EQ(ui.events.back().icon, MsgIcon::Error);
    EXPECT_TRUE(m.Features().empty());
    EXPECT_FALSE(m.HasUnsavedFile());

    // The block alone: its colour, no spread. An edit typed before Add is
    // overwritten by the fill.
    m.SetCellText(1, 0, "0");
    m.SetCellText(1, 1, "77");
    ASSERT_EQ(m.Add(rgb.get(), RECT{10, 5, 20, 10}), 1);
    ASSERT_EQ(m.Features().size(), 1u);
    EXPECT_EQ(m.GetCellText(1, 1), "200.00");
    EXPECT_EQ(m.GetCellText(1, 2), "100.00");
    EXPECT_EQ(m.GetCellText(1, 3), "50.00");
    EXPECT_EQ(m.GetCellText(1, 4), "0.00");
    EXPECT_EQ(m.GetRow(1).colour, RGB(200, 100, 50));
    EXPECT_TRUE(m.HasUnsavedFile());

    // A selection reaching past the image measures its part on the image:
    // five columns of the block and ten of the ground, 200 and 20 in red.
    ASSERT_EQ(m.Add(rgb.get(), RECT{15, 5, 40, 10}), 1);
    EXPECT_EQ(m.GetCellText(2, 1), "80.00");
    EXPECT_EQ(m.GetCellText(2, 4), "84.85"); // sqrt(7200)
    // Wholly outside: nothing, and no message.
    const size_t shown = ui.Messages().size();
    EXPECT_EQ(m.Add(rgb.get(), RECT{40, 40, 50, 50}), 0);
    EXPECT_EQ(m.Features().size(), 2u);
    EXPECT_EQ(ui.Messages().size(), shown);
}

TEST(FeatureDlgModel, OpenAppendsAndSaveKeepsEditsAndReportsFailure)
{
    RecordingUiServices ui;
    ScopedUi scoped(ui);
    TempDir dir;
    CFeatureDlgModel m(FourFeatures());
    m.DeleteRows(4, 4);
    m.SetCellText(1, 1, "11.5");
    ASSERT_EQ(m.Save(dir.File("a.clf")), 1);
    EXPECT_FALSE(m.HasUnsavedFile());
    // The edit reached the file; six decimals, CR LF.
    EXPECT_EQ(ReadFileBytes(dir.File("a.clf"))
                  .rfind("#ZEL COLOR FEATURE FILE\r\n11.500000 20.000000 30.000000 1.000000 1.000000 1.000000\r\n", 0),
              0u);

    // Opening the same file twice lists its features twice; a file without
    // the header line adds nothing.
    CFeatureDlgModel opened({});
    ASSERT_EQ(opened.Open(dir.File("a.clf")), 1);
    ASSERT_EQ(opened.Open(dir.File("a.clf")), 1);
    ASSERT_EQ(opened.Features().size(), 6u);
    EXPECT_EQ(opened.Features()[3].meanRed, 11.5f);
    EXPECT_EQ(opened.GetCellText(6, 0), "5");
    EXPECT_FALSE(opened.HasUnsavedFile());
    WriteFileBytes(dir.File("plain.clf"), "1 2 3 4 5 6\r\n");
    EXPECT_EQ(opened.Open(dir.File("plain.clf")), 0);
    EXPECT_EQ(opened.Features().size(), 6u);

    // A failed write says so and leaves the changes marked as unsaved.
    m.DeleteRows(1, 1);
    EXPECT_EQ(m.Save(dir.File("no/such/folder/b.clf")), 0);
    EXPECT_TRUE(m.HasUnsavedFile());
    EXPECT_EQ(ui.Messages().back(), "Error saving color feature file " + dir.File("no/such/folder/b.clf") + ".");
}

TEST(FeatureDlgModel, OkOffersToSaveUnsavedChangesThenHandsOverTheRows)
{
    RecordingUiServices ui;
    ScopedUi scoped(ui);
    TempDir dir;
    CColorFeatureArray document = {Feature(1, 1, 1)};

    // Unchanged: no file chooser; an edit is read back.
    CFeatureDlgModel quiet(document);
    quiet.SetCellText(1, 2, "5");
    quiet.PressOk(document);
    EXPECT_TRUE(ui.events.empty());
    ASSERT_EQ(document.size(), 1u);
    EXPECT_EQ(document[0].meanGreen, 5.0f);

    // Changed: the Save chooser opens; cancelling it still hands over.
    CFeatureDlgModel changed(FourFeatures());
    changed.DeleteRows(1, 1);
    changed.PressOk(document);
    ASSERT_EQ(ui.events.size(), 1u);
    EXPECT_EQ(ui.events[0].kind, "save");
    EXPECT_EQ(document.size(), 3u);
    EXPECT_TRUE(changed.HasUnsavedFile());

    ui.fileNames = {dir.File("ok.clf")};
    changed.PressOk(document);
    EXPECT_FALSE(changed.HasUnsavedFile());
    CColorFeatureArray saved;
    ASSERT_EQ(ReadColorFeatureFile(saved, dir.File("ok.clf")), 1);
    EXPECT_EQ(saved.size(), 3u);
}
