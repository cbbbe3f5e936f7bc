// What a killed session leaves behind comes back whole: an edited image
// with its project, and the recent-file list.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include <QSettings>

#include "AppFixture.h"
#include "app/ZelDoc.h"
#include "app/ui/Autosave.h"
#include "app/ui/ChildFrame.h"
#include "app/ui/MainFrame.h"
#include "view/window/View.h"
#include "support/TestImages.h"
#include "support/TestUi.h"

namespace fs = std::filesystem;

namespace {

// Plays a crash inside one process: a session changes an image and autosaves, its copies are set
// aside, the session ends normally, and the copies go back to their old paths before the next
// start. The detour is needed because a normal end removes the autosave files. An autosave
// consists of two files, the project copy and an image copy beside it, and recovery needs both to
// bring an edited image back. The tests then compare the recovered document with what was there
// before, or with the scan on disk when the image copy is spoilt.
class CrashRecoveryTest : public AppFixture {
protected:
    // Opens a 40 by 20 scan (grey, or RGB of many colours), crops it to 10
    // by 5 and autosaves; then the session is killed: the copies are kept
    // and put back after the normal end removed them.
    void EditAutosaveAndKill(bool spoilImageCopy, bool colour = false)
    {
        Start();
        if (colour) {
            auto rgb = MakeImage(40, 20, 8, 3, RI_KIND_RGB);
            // 37 and 251 have no common factor, so the samples run through all values from 0 to
            // 250 before they repeat: 0, 37, 74 and so on to 222, then 259 % 251 = 8. That gives
            // the palette many different colours to be built from.
            for (int64_t i = 0; i < 3 * 40 * 20; i++)
                rgb->pixels[i] = static_cast<BYTE>(i * 37 % 251);
            scan = dir.File("scan.tif");
            ASSERT_EQ(WriteTiffImage(scan.c_str(), rgb.get(), 1), 1);
        } else {
            scan = WriteGreyTiff(dir, "scan.tif", 40, 20);
        }
        CImageFrame *window = app->OpenDocumentFile(scan);
        ASSERT_NE(window, nullptr);
        CZelDoc *doc = window->ZelDoc();
        // Right and bottom are exclusive, so this rectangle leaves 10 by 5 pixels. The crop
        // changes only the image in memory; the file keeps its 40 by 20, and that difference tells
        // a recovered image from a reloaded scan.
        ASSERT_EQ(doc->Raster().Apply(CImageOp::CropImage(RECT{0, 0, 10, 5})), 1);
        ASSERT_EQ(doc->Raster().Image().width, 10);
        ASSERT_EQ(window->OnAutosave(), TRUE);
        // Taken as a string now, because the window does not outlive Stop.
        const std::string copy = window->AutosavePath();
        ASSERT_TRUE(fs::exists(AutosaveImagePath(copy)));
        // The list as the killed process left it in the store.
        QSettings store(options.settingsFile, QSettings::IniFormat);
        // Read before Stop, so that a list written only at a normal end would not pass for one
        // stored as it changes.
        recentAtKill = store.value(QStringLiteral("Recent File List/File1")).toString().toStdString();

        const std::string keep = dir.File("kept");
        fs::create_directories(keep);
        fs::copy_file(copy, keep + "/a.PBK");
        fs::copy_file(AutosaveImagePath(copy), keep + "/a.PBK.tif");
        Stop();
        EXPECT_FALSE(fs::exists(AutosaveImagePath(copy))) << "a normal end leaves no image copy";
        // copy_file without an overwrite option fails if the target exists, so this also relies on
        // Stop having removed the project copy.
        fs::copy_file(keep + "/a.PBK", copy);
        // The spoilt copy exists under the right name but holds plain text, so recovery finds the
        // file and then fails to read it.
        if (spoilImageCopy)
            std::ofstream(AutosaveImagePath(copy), std::ios::binary) << "not an image";
        else
            fs::copy_file(keep + "/a.PBK.tif", AutosaveImagePath(copy));
    }

    // Starts the next session and accepts its offer to recover. Returns null unless exactly one
    // image window came up, so a missing or doubled recovery fails the caller's assertion.
    CZelDoc *Recover()
    {
        // Queued before Start, because the question is asked during the start.
        ui.answers.push_back(Answer::Yes);
        Start();
        if (GetMainFrame()->ImageFrames().size() != 1u)
            return nullptr;
        return GetMainFrame()->ImageFrames()[0]->ZelDoc();
    }

    std::string scan;
    // First entry of the recent-file list, read while the session was still running.
    std::string recentAtKill;
};

} // namespace

TEST_F(CrashRecoveryTest, AnEditedImageComesBackEditedAndUnsaved)
{
    EditAutosaveAndKill(false);
    EXPECT_EQ(recentAtKill, scan) << "the recent-file list is stored as it changes";
    CZelDoc *doc = Recover();
    ASSERT_NE(doc, nullptr);
    // 10 by 5, not the 40 by 20 still on disk, so the pixels came from the image copy.
    EXPECT_EQ(doc->Raster().Image().width, 10);
    EXPECT_EQ(doc->Raster().Image().height, 5);
    EXPECT_EQ(doc->Settings().imagePath, scan) << "saving the image proposes the scan's name, not the copy's";
    // The crop was never saved to the scan, so the flag must survive, or closing would lose the
    // edit without a question.
    EXPECT_TRUE(doc->IsImageModified());
    EXPECT_TRUE(ui.Messages().empty());
}

// The recovered RGB image is shown through the palette of its own pixels,
// as when it is opened, not without one.
TEST_F(CrashRecoveryTest, AnEditedRgbImageComesBackWithTheDisplayPaletteOfItsPixels)
{
    EditAutosaveAndKill(false, true);
    CZelDoc *doc = Recover();
    ASSERT_NE(doc, nullptr);
    const CRasterImage &image = doc->Raster().Image();
    ASSERT_TRUE(image.IsRGB());
    EXPECT_EQ(image.width, 10);
    ASSERT_TRUE(image.red && image.inverse);
    CRasterImage fresh;
    // Builds the reference: the recovered pixels are copied and Frequency24to8 is run on the copy,
    // so the recovered image keeps the tables it came with for the comparison.
    ASSERT_EQ(fresh.CopyFrom(image, TRUE, TRUE), 1);
    ASSERT_EQ(Frequency24to8(&fresh), 1);
    EXPECT_EQ(std::memcmp(image.red, fresh.red, RI_PALETTE_BYTES), 0);
    EXPECT_EQ(std::memcmp(image.inverse, fresh.inverse, RI_INVERSE_TABLE_BYTES), 0);
    EXPECT_TRUE(ui.Messages().empty());
    // The window shows it through that palette too.
    Pump(20);
    auto *view = qobject_cast<CZelView *>(GetMainFrame()->ActiveView());
    ASSERT_NE(view, nullptr);
    // The same reference image also yields the palette expected on screen; all 256 entries are
    // compared.
    PaletteEntry shown[256];
    BuildImagePalette(fresh, shown);
    EXPECT_EQ(std::memcmp(view->Display().Palette(), shown, sizeof shown), 0);
}

TEST_F(CrashRecoveryTest, AnImageCopyThatCannotBeReadIsSaidPlainly)
{
    EditAutosaveAndKill(true);
    CZelDoc *doc = Recover();
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_NE(ui.Messages()[0].find("could not be recovered"), std::string::npos) << ui.Messages()[0];
    // The width is 40, not 10: with the copy unreadable, the document falls back to the uncropped
    // file.
    EXPECT_EQ(doc->Raster().Image().width, 40) << "the scan as last saved";
    EXPECT_EQ(doc->Settings().imagePath, scan);
}

TEST_F(CrashRecoveryTest, AnImageSavedSinceLeavesNoImageCopy)
{
    Start();
    scan = WriteGreyTiff(dir, "scan.tif", 40, 20);
    CImageFrame *window = app->OpenDocumentFile(scan);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->ZelDoc()->Raster().Apply(CImageOp::CropImage(RECT{0, 0, 10, 5})), 1);
    ASSERT_EQ(window->OnAutosave(), TRUE);
    const std::string copy = AutosaveImagePath(window->AutosavePath());
    EXPECT_TRUE(fs::exists(copy));
    // Clearing the flag stands in for a save; no file is written here. The next autosave must then
    // delete the earlier image copy, or a later recovery could bring back an outdated image.
    window->ZelDoc()->SetImageModified(FALSE);
    ASSERT_EQ(window->OnAutosave(), TRUE);
    EXPECT_FALSE(fs::exists(copy));
}

// A sheet turned a quarter and vectorized comes back after a crash turned,
// with its lines where they were, on their strokes, and the frame of the
// turned sheet: the view and the exports use the frame at once.
TEST_F(CrashRecoveryTest, ATurnedSheetComesBackWithItsLinesOnTheirStrokes)
{
    Start();
    scan = dir.File("map.png");
    // Works on a copy in the test's own folder, so the sample in the source tree stays untouched.
    fs::copy_file(std::string(ZEL_SOURCE_DIR) + "/samples/map.png", scan);
    CImageFrame *window = app->OpenDocumentFile(scan);
    ASSERT_NE(window, nullptr);
    CZelDoc *doc = window->ZelDoc();
    // The sizes are copied before the turn, because a quarter turn swaps them and the checks after
    // recovery need the original pair.
    const int width = doc->Raster().Image().width, height = doc->Raster().Image().height;
    ASSERT_EQ(doc->Raster().Apply(CImageOp::RotateImage(90.0f)), 1);
    ASSERT_EQ(doc->Raster().Image().width, height);
    ASSERT_TRUE(doc->VectorizeImage(RECT{0, 0, 0, 0}, FALSE, FALSE, FALSE, FALSE));
    const RECT frameBefore = doc->Workspace();
    // Holds the points by value: the chains belong to a document that is gone after Stop.
    std::vector<std::vector<CPointf>> linesBefore;
    for (const CChain *c : doc->Vectors().Lines())
        linesBefore.push_back(c->Points());
    // Keeps the later comparison from passing on two empty lists.
    ASSERT_GT(linesBefore.size(), 10u);
    ASSERT_EQ(window->OnAutosave(), TRUE);
    const std::string copy = window->AutosavePath();
    const std::string keep = dir.File("kept");
    fs::create_directories(keep);
    fs::copy_file(copy, keep + "/a.PBK");
    fs::copy_file(AutosaveImagePath(copy), keep + "/a.PBK.tif");
    Stop();
    fs::copy_file(keep + "/a.PBK", copy);
    fs::copy_file(keep + "/a.PBK.tif", AutosaveImagePath(copy));

    // The old pointer died with the first session, so it is replaced before any further use.
    doc = Recover();
    ASSERT_NE(doc, nullptr);
    const CRasterImage &image = doc->Raster().Image();
    EXPECT_EQ(image.width, height);
    EXPECT_EQ(image.height, width);
    const RECT frame = doc->Workspace();
    EXPECT_TRUE(frame.left == frameBefore.left && frame.top == frameBefore.top && frame.right == frameBefore.right &&
                frame.bottom == frameBefore.bottom)
        << frame.right << "x" << frame.bottom << " after, "
                                                 << frameBefore.right << "x" << frameBefore.bottom << " before";
    std::vector<std::vector<CPointf>> linesAfter;
    for (const CChain *c : doc->Vectors().Lines())
        linesAfter.push_back(c->Points());
    ASSERT_EQ(linesAfter.size(), linesBefore.size());
    // Compared without a tolerance: order, count and coordinates must all come back the same.
    EXPECT_TRUE(linesAfter == linesBefore);
    // Every vertex of a centre line lies on ink of the recovered image.
    long vertices = 0, onInk = 0;
    for (const auto &line : linesAfter)
        for (const CPointf &p : line) {
            vertices++;
            const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
            // The bounds are tested first, so no pixel is read outside the image; a vertex beyond
            // the edge counts as off the ink. Grey below 128 is taken as ink.
            if (x >= 0 && y >= 0 && x < image.width && y < image.height && image.GetPixel8(x, y) < 128)
                onInk++;
        }
    // Asks for at least 95 percent in whole numbers, without division: of 200 vertices, 190 pass
    // (19000 >= 19000) and 189 do not.
    EXPECT_GE(onInk * 100, vertices * 95) << onInk << " of " << vertices << " vertices on ink";
    Pump(50);
    // The picture is taken only when the environment variable names a file for it.
    if (const char *shot = std::getenv("ZEL_RECOVERY_SCREENSHOT"))
        GetMainFrame()->grab().save(QString::fromLocal8Bit(shot));
}
