// The image editor and the angle tool without a window: the pen clipped at
// the image's edge, the undo depth, line and fill with their undo, Map
// Pixel Values, the pen-size refusal, the values shown, the undo kept
// through operations on other parts, and the angle between two arms.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>

#include "FakeToolHost.h"
#include "app/SideFileCommands.h"
#include "app/ZelDoc.h"
#include "pixkit_colour.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"
#include "res/Resource.h"
#include "support/TestDocs.h"
#include "view/AngleTool.h"
#include "view/PixelTool.h"
#include "view/PixelToolDlgModels.h"
#include "view/ToolRouter.h"

namespace {

// Drives the pixel and angle tools with made-up mouse points and commands, then reads the results
// back from the document's image, the host's counters and the recorded messages. A fixture keeps
// one document, one host and a set of scripted dialogs. A test first fills in the script, then
// sends the command that opens the dialog, then presses, moves and releases, because the tool
// takes its pen and value from the script when the command runs. The last test goes through the
// tool router instead, so that client points and undo pass along the route the view uses.
class PixelHost : public FakeHost {
public:
    using FakeHost::FakeHost;
    RECT GetSelectionRect() const override { return hasSelection ? selection : RECT{0, 0, 0, 0}; }
    void RebuildDisplay() override { rebuilt++; }
    void PostCommand(UINT id) override { posted.push_back(id); }
    int rebuilt = 0;
    std::vector<UINT> posted;
};

// Stands in for the dialogs. A test sets the fields before the command, and a change made
// afterwards is not seen until a dialog is run again.
class ScriptedPixelDialogs : public CPixelToolDialogs {
public:
    int fillValue = 0;
    CMapPixDlgModel map;
    std::vector<CMapPixDlgModel> mapShown;
    unsigned penSize = 1;
    int value[3] = {0, 0, 0};

    // Ends in the model's own CheckOk, as pressing OK would, so a scripted pen too large for the
    // image is refused here too.
    bool RunPixelDlg(CPixelDlgModel &m) override
    {
        m.m_penSize = penSize;
        m.SetValue(value[0], value[1], value[2]);
        return m.CheckOk();
    }
    bool AskPixelValue(const CRasterImage &, int *v) override
    {
        *v = fillValue;
        return true;
    }
    bool RunMapPixDlg(CMapPixDlgModel &m) override
    {
        // The model is recorded before it is overwritten. It still holds the values the tool
        // proposed, which a test compares, and only then takes the scripted answer.
        mapShown.push_back(m);
        m = map;
        return true;
    }
};

// The fill value applies to 8-bit images of one plane. For other formats it is ignored and the
// pixels stay as GiveImage left them.
void GiveFilledImage(CZelDoc &doc, int width, int height, int bits, int planes, int kind, int fill = 0)
{
    GiveImage(doc, width, height, bits, planes, kind);
    // A fatal assertion in a helper returns from that helper alone, so the failure must be looked
    // for here before the image is touched.
    if (::testing::Test::HasFatalFailure())
        return;
    if (bits == 8 && planes == 1)
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                doc.Raster().EditImage()->SetPixel8(x, y, fill);
}

ToolPoint PixelToolPoint(int x, int y)
{
    ToolPoint p;
    p.client = POINT{x, y};
    // The quarter keeps the point inside pixel (x, y) whether the tool truncates or rounds: 38.25
    // gives 38 both ways.
    p.image = CPointf(static_cast<float>(x) + 0.25f, static_cast<float>(y) + 0.25f);
    return p;
}

int CountValue(const CRasterImage &image, int value)
{
    int n = 0;
    // Each comparison adds 1 or 0, so the total is the number of pixels holding exactly this
    // value.
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x < image.width; x++)
            n += image.GetPixel8(x, y) == value;
    return n;
}

class PixelToolTest : public ::testing::Test {
protected:
    // The tool finds its dialogs through this global slot. The earlier entry is kept and put back
    // in TearDown, which runs before the fixture's members are destroyed, so the slot is not left
    // pointing at a dead object.
    void SetUp() override { m_previous = Prompts<CPixelToolDialogs>::Set(&dialogs); }
    void TearDown() override { Prompts<CPixelToolDialogs>::Set(m_previous); }

    // Declaration order matters: scope refers to ui and host to doc, so each is built after the
    // object it uses and destroyed before it.
    RecordingUiServices ui;
    ScopedUi scope{ui};
    ScriptedPixelDialogs dialogs;
    CZelDoc doc;
    PixelHost host{&doc};

private:
    CPixelToolDialogs *m_previous = nullptr;
};

} // namespace

TEST_F(PixelToolTest, PenIsClippedAtTheImageEdge)
{
    GiveFilledImage(doc, 40, 20, 8, 1, RI_KIND_BLACK_IS_ZERO);
    CPixelTool tool(host);
    dialogs.penSize = 4;
    dialogs.value[0] = 200;
    tool.OnCommand(ID_PIXEL_DRAW_VALUE);
    EXPECT_EQ(tool.GetMode(), kPixelDrawValue);
    EXPECT_EQ(tool.GetCursor(), 137);
    EXPECT_EQ(tool.GetPenSize(), 4);
    // The pen's square reaches right and down from the pixel clicked. From column 38 with size 4
    // it would cover columns 38 to 41, but the image ends at 39.
    tool.OnLButtonDown(PixelToolPoint(38, 3));
    EXPECT_TRUE(host.capture);
    tool.OnLButtonUp(PixelToolPoint(38, 3));
    EXPECT_EQ(CountValue(doc.Raster().Image(), 200), 8); // columns 38, 39; rows 3 to 6
    for (int y = 3; y <= 6; y++)
        EXPECT_EQ(doc.Raster().Image().GetPixel8(39, y), 200);
    EXPECT_TRUE(doc.IsImageModified());
    // The whole press and release costs one rebuild of the display.
    EXPECT_EQ(host.rebuilt, 1);
    tool.Undo();
    // All 40 x 20 = 800 pixels are zero again.
    EXPECT_EQ(CountValue(doc.Raster().Image(), 0), 800);
}

TEST_F(PixelToolTest, OnlyTheLastNineteenStrokesUndo)
{
    GiveFilledImage(doc, 40, 10, 8, 1, RI_KIND_BLACK_IS_ZERO);
    CPixelTool tool(host);
    dialogs.penSize = 1;
    dialogs.value[0] = 9;
    tool.OnCommand(ID_PIXEL_DRAW_VALUE);
    tool.OnLButtonDown(PixelToolPoint(0, 0));
    for (int x = 1; x <= 20; x++)
        tool.OnMouseMove(PixelToolPoint(x, 0));
    tool.OnLButtonUp(PixelToolPoint(20, 0));
    // The press paints one pixel and the 20 moves one each, 21 in all, every one with its own undo
    // record. The list keeps 19, so the records for columns 0 and 1 have dropped out.
    EXPECT_EQ(tool.UndoList().GetCount(), 19);
    while (tool.CanUndo())
        tool.Undo();
    // The first two pixels painted are out of reach.
    EXPECT_EQ(doc.Raster().Image().GetPixel8(0, 0), 9);
    EXPECT_EQ(doc.Raster().Image().GetPixel8(1, 0), 9);
    EXPECT_EQ(CountValue(doc.Raster().Image(), 9), 2);
}

TEST_F(PixelToolTest, LineAndFillWithTheirUndo)
{
    GiveFilledImage(doc, 30, 20, 8, 1, RI_KIND_BLACK_IS_ZERO);
    CPixelTool tool(host);
    dialogs.penSize = 1;
    dialogs.value[0] = 50;
    tool.OnCommand(ID_PIXEL_DRAW_LINE);
    EXPECT_EQ(tool.GetMode(), kPixelDrawLine);
    tool.OnLButtonDown(PixelToolPoint(2, 5));
    tool.OnMouseMove(PixelToolPoint(8, 5));
    tool.OnMouseMove(PixelToolPoint(12, 5));
    EXPECT_EQ(CountValue(doc.Raster().Image(), 50), 0); // only the rubber line so far
    tool.OnLButtonUp(PixelToolPoint(12, 5));
    // Both ends are painted: columns 2 to 12 make 11 pixels.
    EXPECT_EQ(CountValue(doc.Raster().Image(), 50), 11);
    EXPECT_EQ(doc.Raster().Image().GetPixel8(12, 5), 50);

    // The fill marks the image modified as the pen and the line do.
    doc.SetImageModified(FALSE);
    dialogs.fillValue = 7;
    tool.OnCommand(ID_PIXEL_FILL);
    EXPECT_EQ(tool.GetMode(), kPixelFill);
    tool.OnLButtonDown(PixelToolPoint(0, 0));
    // The line touches no edge of the image, so the background stays connected around it and one
    // click reaches all 600 - 11 = 589 pixels.
    EXPECT_EQ(CountValue(doc.Raster().Image(), 7), 30 * 20 - 11);
    EXPECT_TRUE(doc.IsImageModified());
    // A click on the value itself fills nothing and leaves no record.
    tool.OnLButtonDown(PixelToolPoint(0, 0));
    // The two records are the line and the first fill.
    EXPECT_EQ(tool.UndoList().GetCount(), 2);
    // The newest record goes first: the fill is taken back and the line's 11 pixels stay, until
    // the next Undo removes them as well.
    tool.Undo();
    EXPECT_EQ(CountValue(doc.Raster().Image(), 0), 30 * 20 - 11);
    tool.Undo();
    EXPECT_EQ(CountValue(doc.Raster().Image(), 0), 30 * 20);
}

TEST_F(PixelToolTest, FillRefusesRgbImages)
{
    GiveFilledImage(doc, 10, 10, 8, 3, RI_KIND_RGB);
    CPixelTool tool(host);
    // The command counts as handled even though it is refused. The refusal shows in the message
    // and in the mode, which stays at showing values.
    ASSERT_TRUE(tool.OnCommand(ID_PIXEL_FILL));
    EXPECT_TRUE(ui.Saw("Can't fill 24-bit RGB image. Please convert to 8-bit palette or greyscale first."));
    EXPECT_EQ(tool.GetMode(), kPixelShowValue);
    tool.PrepareMenu();
    EXPECT_FALSE(tool.Menu().Find(ID_PIXEL_MAP_VALUES)->enabled);
    // Nothing has been painted, so there is nothing to undo.
    EXPECT_FALSE(tool.Menu().Find(ID_EDIT_UNDO)->enabled);
    EXPECT_TRUE(tool.Menu().Find(ID_PIXEL_SHOW_VALUE)->checked);
}

TEST_F(PixelToolTest, MapWithHighBelowLowMapsOnlyLow)
{
    GiveFilledImage(doc, 3, 1, 8, 1, RI_KIND_BLACK_IS_ZERO);
    for (int x = 0; x < 3; x++)
        doc.Raster().EditImage()->SetPixel8(x, 0, 10 * (x + 1));
    CPixelTool tool(host);
    host.hasSelection = true;
    // The right and bottom edges are exclusive, so this selects columns 1 and 2 of row 0, with the
    // values 20 and 30. The 10 in column 0 lies outside.
    host.selection = RECT{1, 0, 3, 1};
    dialogs.map.m_value[CMapPixDlgModel::kLow] = 20;
    dialogs.map.m_value[CMapPixDlgModel::kNewValue] = 99;
    // High is below low, which leaves no range to map. Only pixels equal to low, 20, become 99,
    // and the 30 stays.
    dialogs.map.m_value[CMapPixDlgModel::kHigh] = 5;
    ASSERT_TRUE(tool.OnCommand(ID_PIXEL_MAP_VALUES));
    // The selection proposed its smallest and largest value.
    ASSERT_EQ(dialogs.mapShown.size(), 1u);
    EXPECT_EQ(dialogs.mapShown[0].m_value[CMapPixDlgModel::kLow], 20);
    EXPECT_EQ(dialogs.mapShown[0].m_value[CMapPixDlgModel::kHigh], 30);
    EXPECT_EQ(doc.Raster().Image().GetPixel8(0, 0), 10);
    EXPECT_EQ(doc.Raster().Image().GetPixel8(1, 0), 99);
    EXPECT_EQ(doc.Raster().Image().GetPixel8(2, 0), 30);
    EXPECT_EQ(host.rebuilt, 1);
}

TEST_F(PixelToolTest, ShowsValuesUnderTheMouse)
{
    GiveFilledImage(doc, 10, 10, 8, 1, RI_KIND_BLACK_IS_ZERO, 77);
    CPixelTool tool(host);
    tool.OnLButtonDown(PixelToolPoint(3, 4));
    EXPECT_EQ(ui.status, "(3,4): 77");
    tool.OnMouseMove(PixelToolPoint(5, 6));
    EXPECT_EQ(ui.status, "(5,6): 77");
    tool.OnLButtonUp(PixelToolPoint(5, 6));
    // Showing values changes no pixel and so leaves no undo record.
    EXPECT_FALSE(tool.CanUndo());

    CZelDoc rgb;
    GiveFilledImage(rgb, 4, 4, 8, 3, RI_KIND_RGB);
    // Gives each plane its own value, so a mix-up in the order of the planes would show in the
    // status text.
    for (int k = 0; k < 3; k++)
        rgb.Raster().EditImage()->SetPlanePixel8(1, 2, k, 10 + k);
    PixelHost rgbHost(&rgb);
    CPixelTool rgbTool(rgbHost);
    rgbTool.OnLButtonDown(PixelToolPoint(1, 2));
    EXPECT_EQ(ui.status, "(1,2): 10,11,12");
}

namespace {

// Whether an RGB image's display palette and inverse table are those its
// pixels give afresh (the ones opening it would build).
bool PaletteIsOfItsPixels(const CRasterImage &image)
{
    // The tables are rebuilt on a copy, so the check cannot repair the image it is checking. An
    // image without tables, or a failed copy or rebuild, counts as a mismatch.
    CRasterImage fresh;
    if (!image.red || !image.inverse || fresh.CopyFrom(image, TRUE, TRUE) != 1 || Frequency24to8(&fresh) != 1)
        return false;
    // Reads RI_PALETTE_BYTES onwards from red in both images, so red has to be the start of a
    // block at least that long.
    return std::equal(fresh.red, fresh.red + RI_PALETTE_BYTES, image.red) &&
           std::equal(fresh.inverse, fresh.inverse + RI_INVERSE_TABLE_BYTES, image.inverse);
}

} // namespace

// On an RGB image the pen's squares leave the display palette alone (it is
// read from every pixel); the end of the stroke, a line, an Esc in mid-stroke
// and each undo leave the palette of the pixels as they then are.
TEST_F(PixelToolTest, RgbStrokesAndTheirUndoLeaveThePaletteOfThePixels)
{
    GiveFilledImage(doc, 30, 20, 8, 3, RI_KIND_RGB);
    {
        // The braces end the edit of the image before its palette is checked.
        CDocEdit<CRasterImage> image = doc.Raster().EditImage();
        for (int64_t i = 0; i < image->GetBlockBytes(); i++)
            image->pixels[i] = static_cast<BYTE>(i * 7 % 253);
    }
    ASSERT_TRUE(PaletteIsOfItsPixels(doc.Raster().Image()));
    CPixelTool tool(host);
    dialogs.penSize = 3;
    dialogs.value[0] = 250;
    dialogs.value[1] = 10;
    dialogs.value[2] = 40;
    tool.OnCommand(ID_PIXEL_DRAW_VALUE);
    tool.OnLButtonDown(PixelToolPoint(2, 2));
    tool.OnMouseMove(PixelToolPoint(8, 4));
    tool.OnLButtonUp(PixelToolPoint(8, 4));
    EXPECT_TRUE(PaletteIsOfItsPixels(doc.Raster().Image())) << "after a stroke";
    tool.OnLButtonDown(PixelToolPoint(12, 12));
    tool.OnMouseMove(PixelToolPoint(14, 12));
    // Cancelled with no button release, so the palette has to be brought up to date by the cancel
    // itself.
    tool.Cancel();
    EXPECT_TRUE(PaletteIsOfItsPixels(doc.Raster().Image())) << "after Esc in mid-stroke";
    tool.OnCommand(ID_PIXEL_DRAW_LINE);
    tool.OnLButtonDown(PixelToolPoint(1, 18));
    tool.OnMouseMove(PixelToolPoint(28, 10));
    tool.OnLButtonUp(PixelToolPoint(28, 10));
    EXPECT_TRUE(PaletteIsOfItsPixels(doc.Raster().Image())) << "after a line";
    // The palette is checked after every step back, since a stale one in between could be hidden
    // by a later undo.
    while (tool.CanUndo()) {
        tool.Undo();
        EXPECT_TRUE(PaletteIsOfItsPixels(doc.Raster().Image())) << "after an undo";
    }
}

TEST(PixelDlgModel, DescribesTheImageAndRefusesLargePens)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    GiveFilledImage(doc, 40, 30, 8, 1, RI_KIND_WHITE_IS_ZERO);
    CPixelDlgModel grey(doc.Raster().Image());
    grey.SetValue(200);
    EXPECT_EQ(grey.TypeText(), "The image type is 8-bit grayscale (Graylevel).");
    EXPECT_EQ(grey.ValueText(), "(Graylevel: 200)");
    // The value is inverted for display: 255 - 200 = 55.
    EXPECT_EQ(grey.SwatchColour(), RGB(55, 55, 55)); // zero is white
    // Four times the pen must fit the image's smaller side, here the height of 30: 4 x 7 = 28
    // passes. The width of 40 alone would still let 8 through.
    grey.m_penSize = 7;
    EXPECT_TRUE(grey.CheckOk());
    grey.m_penSize = 8; // 32 > 30
    EXPECT_FALSE(grey.CheckOk());
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"The selected pen size is too large. Please use a smaller value."});
    // Out of range below and above, trailing text, and no number at all.
    for (const char *bad : {"0", "1001", "4x", ""})
        EXPECT_FALSE(grey.TakePenSize(bad)) << bad;
    // Spaces around the number are accepted. Reading the field does not compare it with the image:
    // 12 is taken here although CheckOk would refuse it, as 48 > 30.
    EXPECT_TRUE(grey.TakePenSize(" 12 "));
    EXPECT_EQ(grey.m_penSize, 12u);

    CZelDoc rgb;
    GiveFilledImage(rgb, 8, 8, 8, 3, RI_KIND_RGB);
    CPixelDlgModel colour(rgb.Raster().Image());
    colour.SetValue(1, 2, 3);
    EXPECT_EQ(colour.TypeText(), "The image type is 24-bit color (Red, Green, Blue).");
    EXPECT_EQ(colour.ValueText(), "(R: 1, G: 2, B: 3)");
    EXPECT_EQ(colour.SwatchColour(), RGB(1, 2, 3));

    CZelDoc bilevel;
    GiveFilledImage(bilevel, 16, 8, 1, 1, RI_KIND_WHITE_IS_ZERO);
    CPixelDlgModel bits(bilevel.Raster().Image());
    // A bilevel pixel is 0 or 1, so the 3 is shown as 1, which is black where zero is white.
    bits.SetValue(3);
    EXPECT_EQ(bits.ValueText(), "(Value: 1)");
    EXPECT_EQ(bits.SwatchColour(), RGB(0, 0, 0));

    CMapPixDlgModel map;
    // 255 is the largest value an 8-bit pixel can hold.
    EXPECT_FALSE(map.TakeField(CMapPixDlgModel::kHigh, "256"));
    EXPECT_TRUE(map.TakeField(CMapPixDlgModel::kHigh, "255"));
}

TEST(AngleTool, ArmsFoldedIntoHalfATurn)
{
    const CPointf v(0, 0);
    struct Case {
        CPointf first, second;
        double degrees;
    };
    // The order and turning direction of the arms do not matter: an angle above 180 degrees is
    // reported as 360 minus itself.
    const Case cases[] = {
        {CPointf(10, 0), CPointf(0, 10), 90.0},
        {CPointf(10, 0), CPointf(0, -10), 90.0}, // 270 reported as 90
        {CPointf(10, 0), CPointf(-10, 0), 180.0},
        {CPointf(10, 10), CPointf(10, 0), 45.0},
        {CPointf(0, 10), CPointf(0, 10), 0.0},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(ArmAngleDegrees(v, c.first, c.second), c.degrees, 1e-3) << c.second.x << "," << c.second.y;
}

TEST(AngleTool, ThreeClicksReportTheAngle)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    PixelHost host(&doc);
    CAngleTool tool(host);
    EXPECT_EQ(tool.GetCursor(), 207);
    // The first click sets the vertex. The arms then run to (160, 100) and (100, 40), which gives
    // 90 degrees; with the second or third click as vertex it would be 45.
    tool.OnLButtonDown(PixelToolPoint(100, 100));
    tool.OnLButtonUp(PixelToolPoint(100, 100));
    tool.OnMouseMove(PixelToolPoint(150, 100));
    tool.OnLButtonDown(PixelToolPoint(160, 100));
    tool.OnLButtonUp(PixelToolPoint(160, 100));
    EXPECT_EQ(tool.GetStep(), 2);
    tool.OnMouseMove(PixelToolPoint(100, 40));
    tool.OnLButtonDown(PixelToolPoint(100, 40));
    tool.OnLButtonUp(PixelToolPoint(100, 40));
    // The third click completes the angle and returns the tool to its first step, while the last
    // angle stays readable.
    EXPECT_EQ(tool.GetStep(), 0);
    EXPECT_NEAR(tool.GetLastAngle(), 90.0, 1e-3);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{FormatC("The angle is %f degree.", tool.GetLastAngle())});
    EXPECT_TRUE(tool.OnCommand(ID_PIXEL_FILL));
    tool.OnChar('a', 1, 0);
    EXPECT_TRUE(host.posted.empty());
    // 27 is Esc, which asks the host to end the tool by posting a command; other keys such as 'a'
    // post nothing.
    tool.OnChar(27, 1, 0);
    EXPECT_EQ(host.posted, std::vector<UINT>{ID_TOOL_DONE});
}

// The image editor's undo belongs to the image: operations on the lines
// (vectorizing, deleting, cleaning them up) leave it reachable from Edit >
// Undo, while an operation on the image itself takes it away and says so.
TEST_F(PixelToolTest, UndoOfPixelEditsOutlivesOperationsOnOtherParts)
{
    struct Case {
        const char *operation;
        std::function<void(CZelDoc &, RecordingUiServices &)> run;
        bool undoKept;
    };
    const Case cases[] = {
        {"Auto Vectorize",
         [](CZelDoc &d, RecordingUiServices &) {
             VectorizeParams params;
             params.imageCopy = ImageCopy::RestoreAfter;
             d.Vectorize(params);
         },
         true},
        {"Delete Lines",
         [](CZelDoc &d, RecordingUiServices &u) {
             // The answer is queued before the command runs, because the command asks its question
             // while it is running.
             u.answers.push_back(Answer::Yes);
             EXPECT_TRUE(DeleteLinesCommand(d, RECT{0, 0, 0, 0}));
         },
         true},
        {"Smooth", [](CZelDoc &d, RecordingUiServices &) { d.Vectors().SmoothChains(RECT{0, 0, 0, 0}, 1.0f); }, true},
        {"Snap Lines", [](CZelDoc &d, RecordingUiServices &) { d.Vectors().SnapChains(2); }, true},
        {"Delete by length",
         [](CZelDoc &d, RecordingUiServices &) {
             RemoveLinesCriteria c;
             c.low = 0;
             c.high = 4;
             d.Vectors().RemoveChains(c);
         },
         true},
        {"Delete Points",
         [](CZelDoc &d, RecordingUiServices &u) {
             u.answers.push_back(Answer::Yes);
             DeletePointsCommand(d);
         },
         true},
        {"an image command",
         [](CZelDoc &d, RecordingUiServices &) {
             // The smallest real change to the image: pixel (0, 0) goes from 200 to 1 through
             // Apply, outside the pixel tool and its undo records.
             struct SetOnePixel : CImagePixelOp {
                 int Change(CPixelWork &work) const override
                 {
                     work.image.SetPixel8(0, 0, 1);
                     return 1;
                 }
             };
             d.Raster().Apply(SetOnePixel());
         },
         false},
    };
    // The router builds its tools from a shared table, so the pixel tool is entered here and
    // removed at the end, to keep it from reaching other tests.
    CToolRouter::RegisterTool(kToolPixel, [](ToolHost &h) { return std::make_unique<CPixelTool>(h); });
    for (const Case &c : cases) {
        // Each case has its own document, host and router, so no undo record carries over. The
        // scripted dialogs are still the fixture's.
        CZelDoc d;
        PixelHost h{&d};
        GiveFilledImage(d, 30, 20, 8, 1, RI_KIND_BLACK_IS_ZERO, 200);
        {
            // Gives the line operations a chain to work on. The bounding rectangle is recalculated
            // once the points are in, and the braces close the edit before the router is made.
            auto lines = d.Vectors().EditLines();
            CChain *line = lines->NewChain();
            ASSERT_NE(line, nullptr);
            line->AddPoint(2.0f, 2.0f);
            line->AddPoint(20.0f, 2.0f);
            line->RecalcRect();
        }
        CToolRouter router(h);
        auto *tool = dynamic_cast<CPixelTool *>(router.SetTool(kToolPixel));
        ASSERT_NE(tool, nullptr);
        dialogs.penSize = 1;
        dialogs.value[0] = 50;
        router.Command(ID_PIXEL_DRAW_LINE);
        router.LButtonDown(POINT{2, 9}, kMkLButton);
        router.MouseMove(POINT{12, 9}, kMkLButton);
        router.LButtonUp(POINT{12, 9}, 0);
        // Columns 2 to 12 of row 9. This makes sure there is a pixel edit to take back before the
        // operation runs.
        ASSERT_EQ(CountValue(d.Raster().Image(), 50), 11) << c.operation;

        // Drawing may have left text in the status line. Clearing it means that what is compared
        // below comes from the operation or the undo.
        ui.status.clear();
        c.run(d, ui);
        EXPECT_EQ(router.CanUndo() != FALSE, c.undoKept) << c.operation;
        if (c.undoKept) {
            router.Undo();
            EXPECT_EQ(CountValue(d.Raster().Image(), 50), 0) << c.operation << ": the pixel edit taken back";
            EXPECT_EQ(ui.status, "") << c.operation;
        } else {
            EXPECT_EQ(ui.status,
                      "Earlier edits of the image can no longer be undone: an operation that cannot be undone "
                      "changed them.")
                << c.operation;
        }
    }
    CToolRouter::RegisterTool(kToolPixel, nullptr);
}
