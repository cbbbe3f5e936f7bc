// The view's Edit and File commands over deletions and side files: their
// update rules under the editing tools, the questions and repaint of Delete
// Lines in a real view, and the overlays switched on after loading.
#include <gtest/gtest.h>

#include "ViewFixture.h"
#include "platform/UiServices.h"
#include "raster/ImageFile.h"
#include "res/Resource.h"
#include "support/TestLines.h"
#include "support/TestSupport.h"
#include "view/Tool.h"
#include "view/ToolRouter.h"

namespace {

// Stands for an editor of a mode the tests' program does not install.
class StubTool : public CTool {
public:
    explicit StubTool(ToolHost &host) : CTool(host, 0) {}
};

} // namespace

TEST(ViewEditFileCommands, UpdateRulesFollowTheDataAndTheTool)
{
    CZelDoc doc;
    auto view = ShowView(doc, 100, 100);
    for (int id : {ID_EDIT_ATTRIBUTE_FILE, ID_EDIT_DELETE_LINES, ID_EDIT_DELETE_POINTS, ID_EDIT_DELETE_TEXT_BLOCKS,
                   ID_EDIT_DELETE_TFW, ID_EDIT_CUT, ID_EDIT_PASTE, ID_FILE_LOAD_NOTES, ID_FILE_SAVE_NOTES,
                   ID_FILE_LOAD_OCR, ID_FILE_SAVE_OCR, ID_FILE_LOAD_TEXT_BLOCKS, ID_FILE_SAVE_TEXT_BLOCKS})
        EXPECT_FALSE(Enabled(*view, id)) << id;
    for (int id : {ID_FILE_LOAD_LAYERS, ID_FILE_IMPORT_VECTOR})
        EXPECT_TRUE(Enabled(*view, id)) << id;

    AddTestLine(*doc.Vectors().EditLines(), {{10, 10}, {30, 10}});
    doc.Vectors().EditPoints()->AddPoint(5, 5, 3.0f, 3, 0);
    doc.Vectors().EditTextBlocks()->AddBox(RECT{0, 0, 10, 10}, 0);
    doc.Settings().attributePath = "/tmp/attributes.sdl";
    doc.Georef().EditWorldFile()->Set(2, 0, 100, 0, -2, 900);
    doc.Vectors().EditLayers()->AddNewLayer();
    for (int id : {ID_EDIT_ATTRIBUTE_FILE, ID_EDIT_DELETE_LINES, ID_EDIT_DELETE_POINTS, ID_EDIT_DELETE_TEXT_BLOCKS,
                   ID_EDIT_DELETE_TFW, ID_FILE_LOAD_NOTES, ID_FILE_LOAD_TEXT_BLOCKS, ID_FILE_SAVE_TEXT_BLOCKS})
        EXPECT_TRUE(Enabled(*view, id)) << id;
    // Two layers: a layer file would replace a table in use. Text blocks
    // without an image give no characters to read.
    for (int id : {ID_FILE_LOAD_LAYERS, ID_FILE_LOAD_OCR, ID_EDIT_CUT, ID_EDIT_PASTE})
        EXPECT_FALSE(Enabled(*view, id)) << id;
}

TEST(ViewEditFileCommands, EditingToolsDisableTheDeletionsOfWhatTheyHold)
{
    CZelDoc doc;
    GiveGreyImage(doc, 100, 100, [](int, int) { return 255; });
    AddTestLine(*doc.Vectors().EditLines(), {{10, 10}, {30, 10}});
    doc.Vectors().EditPoints()->AddPoint(5, 5, 3.0f, 3, 0);
    auto view = ShowView(doc, 100, 100);
    // The line editor holds picks on lines; the point editor on points.
    struct Case {
        unsigned mode;
        bool deleteLines, deletePoints, import;
    } cases[] = {{kToolLine, false, true, false},
                 {kToolPoints, true, false, false},
                 {kToolLineAttributes, false, true, false},
                 {kToolPointAttributes, true, true, false}};
    std::vector<unsigned> stubbed;
    for (const Case &c : cases)
        if (!CToolRouter::IsToolAvailable(c.mode)) {
            CToolRouter::RegisterTool(c.mode, [](ToolHost &host) { return std::make_unique<StubTool>(host); });
            stubbed.push_back(c.mode);
        }
    for (const Case &c : cases) {
        view->SetTool(c.mode);
        ASSERT_EQ(view->GetToolMode(), c.mode);
        EXPECT_EQ(Enabled(*view, ID_EDIT_DELETE_LINES), c.deleteLines) << c.mode;
        EXPECT_EQ(Enabled(*view, ID_EDIT_DELETE_POINTS), c.deletePoints) << c.mode;
        EXPECT_EQ(Enabled(*view, ID_FILE_IMPORT_VECTOR), c.import) << c.mode;
    }
    view->SetTool(0);
    for (unsigned mode : stubbed)
        CToolRouter::RegisterTool(mode, nullptr);
}

TEST(ViewEditFileCommands, DeleteLinesInTheSelectionRepaintsWithoutThem)
{
    CZelDoc doc;
    GiveGreyImage(doc, 100, 100, [](int, int) { return 255; });
    AddTestLine(*doc.Vectors().EditLines(), {{10, 10}, {30, 10}});
    AddTestLine(*doc.Vectors().EditLines(), {{10, 80}, {90, 80}});
    auto view = ShowView(doc, 100, 100);
    const QImage before = view->RenderToImage();
    const RECT sel{5, 5, 40, 20};
    view->SetSelectionRect(&sel);

    RecordingUiServices ui;
    ScopedUi scope(ui);
    ui.answers = {Answer::Yes};
    ASSERT_TRUE(view->OnCommand(ID_EDIT_DELETE_LINES));
    EXPECT_TRUE(ui.Saw("Delete all lines within the selected region? Undo is not available."));
    ASSERT_EQ(doc.Vectors().Lines().GetCount(), 1);
    view->SetSelectionRect(nullptr);
    EXPECT_GT(CountDifferent(before, view->RenderToImage()), 0);

    // Cut and Paste do nothing even when run directly by their keys' ids.
    EXPECT_TRUE(view->OnCommand(ID_EDIT_PASTE));
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 1);
}

TEST(ViewEditFileCommands, LoadingTextBlocksAndNotesSwitchesTheirOverlaysOn)
{
    TempDir dir;
    CZelDoc doc;
    GiveGreyImage(doc, 100, 100, [](int, int) { return 255; });
    AddTestLine(*doc.Vectors().EditLines(), {{10, 10}, {30, 10}});
    auto view = ShowView(doc, 100, 100);
    doc.Vectors().EditTextBlocks()->AddBox(RECT{5, 5, 40, 20}, 0);
    RecordingUiServices ui;
    ScopedUi scope(ui);
    const std::string blocks = dir.File("sheet.blk");
    ui.fileNames = {blocks};
    ASSERT_TRUE(view->OnCommand(ID_FILE_SAVE_TEXT_BLOCKS));
    doc.Vectors().EditTextBlocks()->DeleteAll();
    view->Options().textBlocks = FALSE;
    ui.fileNames = {blocks};
    ASSERT_TRUE(view->OnCommand(ID_FILE_LOAD_TEXT_BLOCKS));
    EXPECT_EQ(doc.Vectors().TextBlocks().GetCount(), 1);
    EXPECT_TRUE(view->Options().textBlocks);

    const std::string notes = dir.File("sheet.nts");
    WriteFileBytes(notes, "ZEL NOTES FILE\r\n10 10 40 20\r\nQUARRY\r\nEND");
    view->Options().notes = FALSE;
    ui.fileNames = {notes};
    ASSERT_TRUE(view->OnCommand(ID_FILE_LOAD_NOTES));
    EXPECT_EQ(doc.Vectors().Notes().GetCount(), 1);
    EXPECT_TRUE(view->Options().notes);
    EXPECT_TRUE(ui.Messages().empty());
}

// Save Image As writes the image under the chosen name (the suffix added
// when none is typed) and the document then bears it; Reload Image reads
// that file again, undoing changes made since.
TEST(ViewEditFileCommands, SaveImageAsThenReloadImage)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    TempDir dir;
    CZelDoc doc;
    auto view = ShowView(doc, 100, 100);
    EXPECT_FALSE(Enabled(*view, ID_FILE_SAVE_IMAGE_AS));
    EXPECT_FALSE(Enabled(*view, ID_FILE_RELOAD_IMAGE));
    GiveBlankImage(doc, 16, 8, 8, 1, RI_KIND_BLACK_IS_ZERO);
    doc.Raster().EditImage()->SetPixel8(3, 2, 77);
    EXPECT_TRUE(Enabled(*view, ID_FILE_SAVE_IMAGE_AS));
    EXPECT_FALSE(Enabled(*view, ID_FILE_RELOAD_IMAGE)); // no file yet

    // The window is retitled through the document's hook.
    static std::string renamed;
    renamed.clear();
    const auto savedHook = CZelDoc::Hooks().imageRenamed;
    CZelDoc::Hooks().imageRenamed = [](CZelDoc *, const char *path) { renamed = path; };
    ui.fileNames.push_back(dir.File("copy"));
    ASSERT_TRUE(view->OnCommand(ID_FILE_SAVE_IMAGE_AS));
    EXPECT_EQ(doc.Settings().imagePath, dir.File("copy.tif"));
    EXPECT_EQ(renamed, dir.File("copy.tif"));
    EXPECT_FALSE(doc.IsImageModified());
    EXPECT_TRUE(Enabled(*view, ID_FILE_RELOAD_IMAGE));

    // The file's kind follows its name; a name of a format not written is
    // refused with the formats named, and the window keeps its name.
    ui.fileNames.push_back(dir.File("copy.png"));
    ASSERT_TRUE(view->OnCommand(ID_FILE_SAVE_IMAGE_AS));
    EXPECT_EQ(GetImageFileType(dir.File("copy.png").c_str()), IMAGE_FILE_PNG);
    EXPECT_EQ(renamed, dir.File("copy.png"));
    ui.fileNames.push_back(dir.File("copy.bmp"));
    ASSERT_TRUE(view->OnCommand(ID_FILE_SAVE_IMAGE_AS));
    EXPECT_EQ(GetImageFileType(dir.File("copy.bmp").c_str()), IMAGE_FILE_UNKNOWN);
    EXPECT_EQ(doc.Settings().imagePath, dir.File("copy.png"));
    EXPECT_EQ(renamed, dir.File("copy.png"));
    EXPECT_EQ(ui.Messages().back(), ImageSaveFormatRefusal(dir.File("copy.bmp").c_str()));
    CZelDoc::Hooks().imageRenamed = savedHook;

    doc.Raster().EditImage()->SetPixel8(3, 2, 200);
    ASSERT_TRUE(view->OnCommand(ID_FILE_RELOAD_IMAGE));
    EXPECT_EQ(doc.Raster().Image().GetPixel8(3, 2), 77);
    EXPECT_EQ(doc.Raster().Image().width, 16);
}
