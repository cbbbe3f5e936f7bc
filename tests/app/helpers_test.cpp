/*
 * Checks the platform helpers against fixed expectations: paths are split, rebuilt and looked up
 * on disk, float arrays are sorted and compared with the standard library's result, and progress,
 * busy cursor and status calls are read back from a recording service. The tests share no state,
 * so each can run alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "platform/FilePath.h"
#include "platform/FloatSort.h"
#include "platform/UiHelpers.h"
#include "platform/UiServices.h"
#include "support/TestSupport.h"

TEST(FilePath, Splits)
{
    // The four expected parts, joined in order, give back the path without its outer blanks. The
    // directory keeps its trailing separator and the extension its dot.
    struct Case {
        const char *path;
        const char *drive, *dir, *title, *ext;
    } cases[] = {
        {"C:\\maps\\sheet.1.tif", "C:", "\\maps\\", "sheet.1", ".tif"},
        {"/home/ann/maps/sheet.tif", "", "/home/ann/maps/", "sheet", ".tif"},
        {"sheet.tif", "", "", "sheet", ".tif"},     // no separator: the name
        {"C:\\maps\\.hidden", "C:", "\\maps\\", ".hidden", ""},
        {"C:\\a.b\\file", "C:", "\\a.b\\", "file", ""},
        {"  /tmp/x.prj  ", "", "/tmp/", "x", ".prj"}, // blanks are not part of it
        {"D:\\old/mixed\\name.gen", "D:", "\\old/mixed\\", "name", ".gen"},
        {"", "", "", "", ""},
    };
    for (const Case &c : cases) {
        CFilePath p(c.path);
        EXPECT_EQ(p.Drive(), c.drive) << c.path;
        EXPECT_EQ(p.Directory(), c.dir) << c.path;
        EXPECT_EQ(p.Title(), c.title) << c.path;
        EXPECT_EQ(p.Extension(), c.ext) << c.path;
    }
    CFilePath p("C:\\maps\\sheet.1.tif");
    // The dot is optional in the argument, and only the last extension is replaced: sheet.1.tif
    // becomes sheet.1.pbk.
    p.SetExtension("pbk");
    EXPECT_EQ(p.GetFullPath(), "C:\\maps\\sheet.1.pbk");
    p.SetExtension(".tfw");
    EXPECT_EQ(p.GetFileName(true), "sheet.1.tfw");
    EXPECT_EQ(p.GetFileName(false), "sheet.1");
    EXPECT_EQ(p.GetDriveDir(), "C:\\maps\\");
    p.SetExtension("");
    EXPECT_EQ(p.GetFullPath(), "C:\\maps\\sheet.1");
    // The extension is already gone, so null must leave the path alone and not take the .1 of the
    // title for one.
    p.SetExtension(nullptr);
    EXPECT_EQ(p.GetFullPath(), "C:\\maps\\sheet.1");

    EXPECT_EQ(CFilePath("/tmp/dir", "a.tif").GetFullPath(), "/tmp/dir/a.tif");
    EXPECT_EQ(CFilePath("/tmp/dir/", "a.tif").GetFullPath(), "/tmp/dir/a.tif");
    EXPECT_EQ(CFilePath(nullptr, "a.tif").GetFullPath(), "a.tif");
}

TEST(FilePath, ExistsTestsTheExactPath)
{
    TempDir dir;
    const std::string f = dir.File("a.tif");
    EXPECT_FALSE(CFilePath(f).Exists());
    FILE *fp = std::fopen(f.c_str(), "w");
    std::fclose(fp);
    EXPECT_TRUE(CFilePath(f).Exists());
    // The pattern would match a.tif, which exists by now, so a wildcard lookup would wrongly
    // answer true.
    EXPECT_FALSE(CFilePath(dir.File("*.tif")).Exists()); // no wildcard search
    EXPECT_FALSE(CFilePath("").Exists());
}

TEST(FloatSort, SortsBothWaysAndHandlesNaN)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(-100, 100);
    for (int n : {2, 3, 10, 257}) {
        std::vector<float> v(n);
        // Rounding leaves at most 201 distinct values, -100 to 100, so the run of 257 is certain
        // to hold duplicates.
        for (float &x : v)
            x = std::round(d(rng)); // many equal values
        std::vector<float> up = v, down = v;
        ASSERT_TRUE(QuickSortFloats(up.data(), n, true));
        ASSERT_TRUE(QuickSortFloats(down.data(), n, false));
        std::vector<float> ref = v;
        std::sort(ref.begin(), ref.end());
        EXPECT_EQ(up, ref);
        std::reverse(ref.begin(), ref.end());
        EXPECT_EQ(down, ref);
    }
    float one = 3;
    // A single element is reported as false and left untouched.
    EXPECT_FALSE(QuickSortFloats(&one, 1, true));
    EXPECT_EQ(one, 3);

    // NaNs go behind the numbers, giving 1, 2, 3, NaN, NaN. NaN never equals itself, hence the
    // isnan checks.
    std::vector<float> withNaN = {3, NAN, 1, NAN, 2};
    ASSERT_TRUE(QuickSortFloats(withNaN.data(), 5, true));
    EXPECT_EQ(withNaN[0], 1);
    EXPECT_EQ(withNaN[2], 3);
    EXPECT_TRUE(std::isnan(withNaN[3]) && std::isnan(withNaN[4]));

    CQArray a;
    a.Add(2);
    a.Add(1);
    EXPECT_TRUE(a.Sort());
    EXPECT_EQ(a[0], 1);
}

TEST(UiHelpers, ProgressAndBusyGoThroughTheServices)
{
    RecordingUiServices rec;
    // Declared after the recorder, so it is destroyed before it.
    ScopedUi scope(rec);
    {
        CBusyCursor busy;
        EXPECT_EQ(rec.busyDepth, 1);
        CZelProgress progress;
        progress.SetRange(0, 3);
        progress.SetStep(2);
        // From 0 a step of 2 reaches 2; the next would be 4, beyond 3, and returns to 0.
        progress.StepIt();
        EXPECT_EQ(rec.progressPos, 2);
        progress.StepIt(); // past the high end: wraps
        EXPECT_EQ(rec.progressPos, 0);
        SetStatusText("Auto saving project...");
    }
    // Leaving the block has run both destructors, which end the busy state and the progress; the
    // status text outlasts them.
    EXPECT_EQ(rec.busyDepth, 0);
    EXPECT_EQ(rec.status, "Auto saving project...");
    EXPECT_EQ(rec.events.back().text, "end");
}
