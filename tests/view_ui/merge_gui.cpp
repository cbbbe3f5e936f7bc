// Image > Merge through the view with its tool, and the update rules of the
// commands that combine images.
#include <gtest/gtest.h>

#include "ViewFixture.h"
#include "platform/UiServices.h"
#include "raster/CombineDlgModels.h"
#include "raster/ImageFile.h"
#include "res/Resource.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"
#include "view/MergeTool.h"

namespace {

// The dialogs answered by script: OK with the models as the test set them.
class ScriptedCombineDialogs : public CCombineDialogs {
public:
    // Each model overwrites the command's own model as a whole, so values the command prepared are
    // lost and a test sets the fields it needs before running the command.
    CBackgroundDlgModel background;
    CColorizeDlgModel colorize;
    bool RunBackground(CBackgroundDlgModel &m) override { return (m = background), true; }
    bool RunColorize(CColorizeDlgModel &m) override { return (m = colorize), true; }
    bool RunFusion(CFusionDlgModel &) override { return false; }
    bool RunMosaic(CMosaicDlgModel &) override { return false; }
};

} // namespace

TEST(MergeCommands, UpdateRules)
{
    CZelDoc doc;
    GiveBlankImage(doc, 40, 30, 8, 3, RI_KIND_RGB);
    auto view = ShowView(doc, 400, 300);
    EXPECT_TRUE(Enabled(*view, ID_MERGE_OPEN));
    for (int id : {ID_MERGE_PASTE, ID_MERGE_FUSE, ID_MERGE_CANCEL, ID_IMAGE_COLORIZE, ID_IMAGE_REMOVE_BACKGROUND})
        EXPECT_FALSE(Enabled(*view, id)) << id;
    // No image has been opened for merging here, so Paste, Fuse and Cancel follow the active tool
    // and not a loaded image.
    view->SetTool(kToolMerge);
    for (int id : {ID_MERGE_PASTE, ID_MERGE_FUSE, ID_MERGE_CANCEL})
        EXPECT_TRUE(Enabled(*view, id)) << id;

    // Same size and depth as the RGB document, so the single grey channel is what enables both
    // commands.
    CZelDoc grey;
    GiveBlankImage(grey, 40, 30, 8, 1, RI_KIND_BLACK_IS_ZERO);
    auto greyView = ShowView(grey, 400, 300);
    EXPECT_TRUE(Enabled(*greyView, ID_IMAGE_COLORIZE));
    EXPECT_TRUE(Enabled(*greyView, ID_IMAGE_REMOVE_BACKGROUND));
}

TEST(MergeCommands, OpenDragAndPaste)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    TempDir dir;
    // Filled with 10 against the document's 200, so after the paste a pixel's value tells which
    // image it came from.
    auto other = MakeImage(40, 20, 8, 1, RI_KIND_BLACK_IS_ZERO, 10);
    const std::string path = dir.File("other.tif");
    ASSERT_TRUE(SaveImageFile(path.c_str(), *other));

    CZelDoc doc;
    GiveGreyImage(doc, 100, 80, [](int, int) { return 200; });
    auto view = ShowView(doc, 400, 320); // 4 client pixels an image pixel

    // The queued name answers the file prompt. The command still counts as handled when the file
    // cannot be opened; only the tool mode shows the failure.
    ui.fileNames.push_back(dir.File("missing.tif"));
    ASSERT_TRUE(view->OnCommand(ID_MERGE_OPEN));
    EXPECT_EQ(view->GetToolMode(), 0u); // nothing to merge: back to the default tool

    ui.fileNames.push_back(path);
    ASSERT_TRUE(view->OnCommand(ID_MERGE_OPEN));
    ASSERT_EQ(view->GetToolMode(), unsigned(kToolMerge));
    auto *tool = static_cast<CMergeTool *>(view->GetTool());
    // The image is 20 rows high, so bottom 40 means top 20: the bottom edge is exclusive. The drag
    // below starts at (30, 30), inside this rectangle.
    EXPECT_EQ(tool->Placement().left, 20);
    EXPECT_EQ(tool->Placement().bottom, 40);
    // Dragged 10 image pixels left and 25 up: over the image's top-left edge.
    const POINT from = {view->ImageToClientX(30), view->ImageToClientY(30)};
    const POINT to = {view->ImageToClientX(20), view->ImageToClientY(5)};
    // The tool gets client coordinates, 4 to an image pixel, and the placement must still move by
    // whole image pixels: left 20 - 10 = 10, top 20 - 25 = -5.
    view->Tools().LButtonDown(from, kMkLButton);
    view->Tools().MouseMove(to, kMkLButton);
    view->Tools().LButtonUp(to, 0);
    EXPECT_EQ(tool->Placement().left, 10);
    EXPECT_EQ(tool->Placement().top, -5);
    const QImage frame = view->RenderToImage();
    EXPECT_FALSE(frame.isNull());

    ASSERT_TRUE(view->OnCommand(ID_MERGE_PASTE));
    EXPECT_EQ(view->GetToolMode(), 0u);
    // Top -5 adds five rows above the image, 80 + 5 = 85, and old row 0 becomes row 5. The pasted
    // image covers columns 10 to 49 and rows 0 to 19, so (50, 19) is the first old pixel to its
    // right. Row 0 outside the paste belongs to neither image and is white.
    EXPECT_EQ(doc.Raster().Image().height, 85);
    EXPECT_EQ(doc.Raster().Image().GetPixel8(10, 0), 10);
    EXPECT_EQ(doc.Raster().Image().GetPixel8(49, 19), 10);
    EXPECT_EQ(doc.Raster().Image().GetPixel8(50, 19), 200);
    EXPECT_EQ(doc.Raster().Image().GetPixel8(0, 0), 255); // new canvas
    // The workspace edge is inclusive, so 85 rows end at 84.
    EXPECT_EQ(doc.Workspace().bottom, 84);

    // Esc drops the image once the key has been handled.
    ui.fileNames.push_back(path);
    ASSERT_TRUE(view->OnCommand(ID_MERGE_OPEN));
    ASSERT_EQ(view->GetToolMode(), unsigned(kToolMerge));
    view->Tools().Char(27, 1, 0);
    Pump(10);
    EXPECT_EQ(view->GetToolMode(), 0u);
    EXPECT_EQ(doc.Raster().Image().height, 85);
}

TEST(MergeCommands, ColorizeAndRemoveBackgroundThroughTheirDialogs)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    ScriptedCombineDialogs dialogs;
    CCombineDialogs *previous = Prompts<CCombineDialogs>::Set(&dialogs);
    TempDir dir;
    // Smaller than the 60 x 40 document on purpose or not, the colour image need not match its
    // size for Colorize to work.
    auto rgb = MakeImage(10, 10, 8, 3, RI_KIND_RGB, 120);
    dialogs.colorize.rgbPath = dir.File("rgb.tif");
    ASSERT_TRUE(SaveImageFile(dialogs.colorize.rgbPath.c_str(), *rgb));

    CZelDoc doc;
    GiveGreyImage(doc, 60, 40, [](int x, int) { return x < 30 ? 40 : 220; });
    auto view = ShowView(doc, 300, 200);
    // Background removal has to run first: Colorize makes the image RGB, and both commands are
    // disabled for RGB.
    ASSERT_TRUE(view->OnCommand(ID_IMAGE_REMOVE_BACKGROUND));
    EXPECT_TRUE(doc.IsImageModified());
    ASSERT_TRUE(view->OnCommand(ID_IMAGE_COLORIZE));
    EXPECT_TRUE(doc.Raster().Image().IsRGB());
    EXPECT_FALSE(Enabled(*view, ID_IMAGE_COLORIZE));
    // The installed pointer refers to a local object, so the previous dialogs must be back before
    // it goes out of scope.
    Prompts<CCombineDialogs>::Set(previous);
}
