// The Image menu's conversions and filters and File > Save Vector As Image
// through the view: their update rules by kind of image, what a command does
// to the image and the display, and the BMP file of the vectors (read back
// by ImageMagick's identify when it is installed).
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

#include <QImage>

#include "ViewFixture.h"
#include "support/Commands.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"
#include "res/Resource.h"
#include "view/window/QtDrawContext.h"
#include "view/ToolRouter.h"

namespace {

void AddColouredLine(CZelDoc &doc, CPointf a, CPointf b, COLORREF colour)
{
    CChain *c = doc.Vectors().EditLines()->NewChain();
    c->m_color = colour;
    c->AddPoint(a);
    c->AddPoint(b);
    c->RecalcRect();
}

} // namespace

TEST(ImageCommands, UpdateRulesFollowTheKindOfImage)
{
    const int ids[] = {ID_IMAGE_BILEVEL_TO_GREY, ID_IMAGE_GREY_TO_RGB,     ID_IMAGE_PALETTE_TO_RGB,
                       ID_IMAGE_PALETTE_TO_GREY, ID_IMAGE_RGB_TO_GREY,     ID_IMAGE_RGB_TO_PALETTE,
                       ID_IMAGE_PALETTE_TO_BILEVEL, ID_IMAGE_DESPECKLE,    ID_IMAGE_SOBEL,
                       ID_IMAGE_GRADIENT,        ID_IMAGE_EDGE_PROPAGATE, ID_IMAGE_NEGATE,
                       ID_IMAGE_SHARPEN,         ID_IMAGE_AVERAGE,        ID_IMAGE_MEDIAN,
                       ID_IMAGE_SEGMENTATION,    ID_FILE_SAVE_VECTOR_IMAGE, ID_IMAGE_GREY_TO_BILEVEL};
    struct Case {
        const char *name;
        int bits, planes, kind;
        std::set<int> enabled;
    } cases[] = {
        {"bilevel", 1, 1, RI_KIND_BLACK_IS_ZERO,
         {ID_IMAGE_BILEVEL_TO_GREY, ID_IMAGE_DESPECKLE, ID_IMAGE_NEGATE, ID_IMAGE_AVERAGE, ID_IMAGE_MEDIAN}},
        {"grey", 8, 1, RI_KIND_BLACK_IS_ZERO,
         {ID_IMAGE_GREY_TO_RGB, ID_IMAGE_DESPECKLE, ID_IMAGE_SOBEL, ID_IMAGE_GRADIENT, ID_IMAGE_EDGE_PROPAGATE,
          ID_IMAGE_NEGATE, ID_IMAGE_SHARPEN, ID_IMAGE_AVERAGE, ID_IMAGE_MEDIAN, ID_IMAGE_SEGMENTATION,
          ID_IMAGE_GREY_TO_BILEVEL}},
        {"palette", 8, 1, RI_KIND_PALETTE,
         {ID_IMAGE_PALETTE_TO_RGB, ID_IMAGE_PALETTE_TO_GREY, ID_IMAGE_PALETTE_TO_BILEVEL, ID_IMAGE_DESPECKLE,
          ID_IMAGE_NEGATE}},
        {"rgb", 8, 3, RI_KIND_RGB,
         {ID_IMAGE_RGB_TO_GREY, ID_IMAGE_RGB_TO_PALETTE, ID_IMAGE_DESPECKLE, ID_IMAGE_SHARPEN, ID_IMAGE_AVERAGE,
          ID_IMAGE_MEDIAN}},
    };
    for (const Case &c : cases) {
        CZelDoc doc;
        GiveBlankImage(doc, 32, 24, c.bits, c.planes, c.kind);
        auto view = ShowView(doc, 320, 240);
        for (int id : ids)
            EXPECT_EQ(Enabled(*view, id), c.enabled.count(id) == 1) << c.name << " command " << id;
        AddColouredLine(doc, {1, 1}, {5, 5}, RGB(255, 0, 0));
        EXPECT_TRUE(Enabled(*view, ID_FILE_SAVE_VECTOR_IMAGE)) << c.name;
    }
}

// The conversions one after another through the menu commands: the display
// follows each new kind, and the picture stays the same where the palette
// allows.
TEST(ImageCommands, ConversionChainThroughTheView)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    GiveBlankImage(doc, 64, 48, 1, 1, RI_KIND_BLACK_IS_ZERO);
    for (int y = 10; y < 30; y++)
        for (int x = 0; x < 64; x++)
            doc.Raster().EditImage()->SetPixel1(x, y, 1);
    auto view = ShowView(doc, 320, 240);
    const QImage bilevel = view->DisplayBitmap().convertToFormat(QImage::Format_RGB32);

    ASSERT_TRUE(view->OnCommand(ID_IMAGE_BILEVEL_TO_GREY));
    EXPECT_TRUE(doc.Raster().Image().IsGrey());
    EXPECT_TRUE(doc.IsImageModified());
    ASSERT_TRUE(view->OnCommand(ID_IMAGE_GREY_TO_RGB));
    EXPECT_TRUE(doc.Raster().Image().IsRGB());
    ASSERT_NE(doc.Raster().Image().inverse, nullptr); // the colour reduction for the next steps
    ASSERT_TRUE(view->OnCommand(ID_IMAGE_RGB_TO_PALETTE));
    EXPECT_TRUE(doc.Raster().Image().IsPalette());
    const QImage palette = view->DisplayBitmap().convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(view->OnCommand(ID_IMAGE_PALETTE_TO_GREY));
    EXPECT_TRUE(doc.Raster().Image().IsGrey());
    // The grey ramp shows what the bilevel palette showed as 50 and 200 in
    // black and white now; the shape is the same.
    ASSERT_EQ(palette.size(), bilevel.size());
    const int w = palette.width(), h = palette.height();
    for (int imageRow : {5, 20, 40}) {
        const int y = imageRow * h / 48;
        EXPECT_EQ(qGray(bilevel.pixel(w / 2, y)) < 128, qGray(palette.pixel(w / 2, y)) < 128) << imageRow;
    }
    EXPECT_LT(qGray(palette.pixel(w / 2, 5 * h / 48)), 128);
    EXPECT_TRUE(ui.events.empty());

    const int light = doc.Raster().Image().GetPixel8(5, 20), dark = doc.Raster().Image().GetPixel8(5, 40);
    EXPECT_GT(light, 240); // white's colour cell
    ASSERT_TRUE(view->OnCommand(ID_IMAGE_NEGATE));
    EXPECT_EQ(doc.Raster().Image().GetPixel8(5, 20), 255 - light);
    EXPECT_EQ(doc.Raster().Image().GetPixel8(5, 40), 255 - dark);
}

TEST(ImageCommands, ClassToBilevelNeedsASelection)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    GiveBlankImage(doc, 16, 16, 8, 1, RI_KIND_PALETTE);
    AddPalette(*doc.Raster().EditImage());
    auto view = ShowView(doc, 160, 160);
    ASSERT_TRUE(view->OnCommand(ID_IMAGE_PALETTE_TO_BILEVEL));
    EXPECT_TRUE(ui.Saw("Please use mouse to draw a selection rectangle within a class area first."));
    EXPECT_TRUE(doc.Raster().Image().IsPalette());
    const RECT selection{2, 2, 6, 6};
    view->SetSelectionRect(&selection);
    ASSERT_TRUE(view->OnCommand(ID_IMAGE_PALETTE_TO_BILEVEL));
    EXPECT_TRUE(doc.Raster().Image().IsBilevel());
    EXPECT_TRUE(IsRectEmpty(&view->GetSelectionRect()));
}

// Grey to bilevel offers the selection as the training area; either answer
// converts, and the selection is gone afterwards.
TEST(ImageCommands, GreyToBilevelAsksAboutTheSelection)
{
    for (Answer answer : {Answer::Yes, Answer::No}) {
        RecordingUiServices ui;
        ScopedUi scope(ui);
        CZelDoc doc;
        GiveBlankImage(doc, 32, 16, 8, 1, RI_KIND_BLACK_IS_ZERO);
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 32; x++)
                doc.Raster().EditImage()->SetPixel8(x, y, x < 16 ? 20 : 230);
        auto view = ShowView(doc, 160, 160);
        const RECT selection{2, 2, 10, 10};
        view->SetSelectionRect(&selection);
        ui.answers.push_back(answer);
        ASSERT_TRUE(view->OnCommand(ID_IMAGE_GREY_TO_BILEVEL));
        EXPECT_TRUE(ui.Saw("Use the selected region as training area?"));
        EXPECT_TRUE(doc.Raster().Image().IsBilevel());
        EXPECT_TRUE(doc.IsImageModified());
        EXPECT_TRUE(IsRectEmpty(&view->GetSelectionRect()));
        EXPECT_NE(doc.Raster().Image().GetPixel1(4, 4), doc.Raster().Image().GetPixel1(28, 4))
            << "dark and light stay apart";
    }
    // Without a selection nothing is asked.
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    GiveBlankImage(doc, 8, 8, 8, 1, RI_KIND_BLACK_IS_ZERO);
    auto view = ShowView(doc, 80, 80);
    view->OnCommand(ID_IMAGE_GREY_TO_BILEVEL);
    EXPECT_FALSE(ui.Saw("Use the selected region as training area?"));
}

// The output size table and a line on its scaled row, in the BMP file.
TEST(SaveVectorAsImage, SizesAndALineOnItsRow)
{
    InstallQtPixelCanvas();
    TempDir dir;
    struct Case {
        int w, h, outW, outH;
    } cases[] = {{100, 300, 400, 1200}, {100, 5000, 100, 5000}, {20000, 3000, 5000, 750}, {1001, 400, 1000, 400}};
    const bool identify = testcmd::HaveProgram("identify");
    for (const Case &c : cases) {
        CZelDoc doc;
        GiveBlankImage(doc, c.w, c.h, 1, 1, RI_KIND_BLACK_IS_ZERO);
        // A horizontal line across the middle row of the workspace.
        const int mid = (c.h - 1) / 2;
        AddColouredLine(doc, {0, static_cast<float>(mid)}, {static_cast<float>(c.w - 1), static_cast<float>(mid)},
                RGB(255, 0, 0));
        const std::string path = dir.File("v" + std::to_string(c.w) + ".bmp");
        ASSERT_EQ(doc.SaveVectorAsImage(path.c_str(), 0), 1) << c.w;
        QImage bmp(QString::fromStdString(path));
        ASSERT_FALSE(bmp.isNull()) << path;
        EXPECT_EQ(bmp.width(), c.outW);
        EXPECT_EQ(bmp.height(), c.outH);
        const float sy = static_cast<float>(c.outH) / static_cast<float>(c.h - 1);
        const int row = static_cast<int>(static_cast<float>(mid) * sy);
        EXPECT_EQ(bmp.pixel(c.outW / 2, row), qRgb(255, 0, 0)) << c.w << " row " << row;
        EXPECT_EQ(bmp.pixel(c.outW / 2, row + 1), qRgb(255, 255, 255)) << c.w;
        EXPECT_EQ(bmp.pixel(c.outW / 2, row / 2), qRgb(255, 255, 255));
        if (identify) {
            // 24 bits: three channels of 8 bits.
            const std::string out = testcmd::RunCapture("identify -format '%m %w %h %z %[channels]' '" + path + "'");
            EXPECT_EQ(out, "BMP3 " + std::to_string(c.outW) + " " + std::to_string(c.outH) + " 8 srgb") << out;
        }
    }
    if (!identify)
        GTEST_SKIP() << "identify is not installed: the file was read back by Qt only";
}

TEST(SaveVectorAsImage, ImageBehindTheVectorsUnscaled)
{
    InstallQtPixelCanvas();
    TempDir dir;
    CZelDoc doc;
    GiveGreyImage(doc, 100, 300, [](int x, int) { return x < 50 ? 0 : 255; });
    AddColouredLine(doc, {0, 100}, {99, 100}, RGB(0, 0, 255));
    const std::string path = dir.File("with.bmp");
    ASSERT_EQ(doc.SaveVectorAsImage(path.c_str(), 1), 1);
    QImage bmp(QString::fromStdString(path));
    ASSERT_EQ(bmp.size(), QSize(400, 1200));
    // The image at the top left, one pixel to one pixel; white beyond it.
    EXPECT_EQ(bmp.pixel(10, 10), qRgb(0, 0, 0));
    EXPECT_EQ(bmp.pixel(60, 10), qRgb(255, 255, 255));
    EXPECT_EQ(bmp.pixel(10, 600), qRgb(255, 255, 255));
    const int row = static_cast<int>(100.0f * 1200.0f / 299.0f);
    EXPECT_EQ(bmp.pixel(200, row), qRgb(0, 0, 255));
}

// A real colour map scan through the commands a person would try in turn:
// the display follows every step, and the last picture is written where
// ZEL_SCREENSHOT_DIR says (for looking at it).
TEST(ImageCommands, RealScanThroughTheMenu)
{
    const std::string scan = SharedDataFile("map-vectorizer/test.tif");
    if (scan.empty())
        GTEST_SKIP() << "../shared/data is absent";
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    doc.SetQuiet(TRUE);
    ASSERT_TRUE(doc.ReadImageFile(scan.c_str()));
    ASSERT_TRUE(doc.Raster().Image().IsRGB());
    auto view = ShowView(doc, 540, 398);
    const char *dir = std::getenv("ZEL_SCREENSHOT_DIR");
    int step = 0;
    for (int id : {ID_IMAGE_SHARPEN, ID_IMAGE_RGB_TO_PALETTE, ID_IMAGE_PALETTE_TO_RGB, ID_IMAGE_MEDIAN,
                   ID_IMAGE_RGB_TO_GREY, ID_IMAGE_AVERAGE, ID_IMAGE_GRADIENT, ID_IMAGE_NEGATE}) {
        ASSERT_TRUE(Enabled(*view, id)) << id;
        ASSERT_TRUE(view->OnCommand(id)) << id;
        Pump();
        ASSERT_FALSE(view->DisplayBitmap().isNull()) << id;
        if (dir)
            view->RenderToImage().save(QString("%1/scan_step%2.png").arg(dir).arg(++step));
    }
    EXPECT_TRUE(doc.Raster().Image().IsGrey());
    EXPECT_TRUE(doc.IsImageModified());
    EXPECT_TRUE(ui.Messages().empty());
}

// What a person sees after Median and RGB to Palette on a real colour scan is
// what they see after opening the filtered scan and reducing it: the palette
// comes from the filtered colours, not from the scan's before the filter.
TEST(ImageCommands, PaletteOfAFilteredScanShowsItsFilteredColours)
{
    const std::string scan = SharedDataFile("rasterio/tests/data/RGB.byte.tif");
    if (scan.empty())
        GTEST_SKIP() << "../shared/data is absent";
    RecordingUiServices ui;
    ScopedUi scope(ui);
    TempDir dir;
    const std::string filtered = dir.File("filtered.tif");
    CZelDoc chain, fresh;
    chain.SetQuiet(TRUE);
    fresh.SetQuiet(TRUE);
    ASSERT_TRUE(chain.OnOpenDocument(scan.c_str()));
    auto chainView = ShowView(chain, 400, 360);
    ASSERT_TRUE(chainView->OnCommand(ID_IMAGE_MEDIAN));
    Pump();
    ASSERT_EQ(WriteTiffImage(filtered.c_str(), &chain.Raster().Image(), 1), 1);
    ASSERT_TRUE(chainView->OnCommand(ID_IMAGE_RGB_TO_PALETTE));
    Pump();

    ASSERT_TRUE(fresh.OnOpenDocument(filtered.c_str()));
    auto freshView = ShowView(fresh, 400, 360);
    ASSERT_TRUE(freshView->OnCommand(ID_IMAGE_RGB_TO_PALETTE));
    Pump();
    ASSERT_TRUE(chain.Raster().Image().IsPalette());
    const QImage seen = chainView->RenderToImage(), expected = freshView->RenderToImage();
    if (const char *shots = std::getenv("ZEL_SCREENSHOT_DIR"))
        seen.save(QString("%1/filtered_scan_palette.png").arg(shots));
    ASSERT_EQ(seen.size(), expected.size());
    int differing = 0;
    for (int y = 0; y < seen.height(); y++)
        for (int x = 0; x < seen.width(); x++)
            differing += seen.pixel(x, y) != expected.pixel(x, y);
    EXPECT_EQ(differing, 0) << "of " << seen.width() * seen.height() << " screen pixels";
}

// The menu and the script run the same operation for a filter: on the same
// image both roads give the same pixels, or both refuse and leave the image
// alone (a classified image is neither median-filtered nor despeckled; the
// edge filters take grey images only; a 16-bit grey image is smoothed).
TEST(ImageCommands, MenuAndScriptGiveTheSameResult)
{
    struct Case {
        const char *name;
        int bits, planes, kind;
        int id;
        const char *script;
        bool done;
        const char *message; // what the menu says, or nullptr
    } cases[] = {
        {"classified median", 8, 1, RI_KIND_CLASSIFIED, ID_IMAGE_MEDIAN, "ImageSmooth Median", false, nullptr},
        {"classified despeckle", 8, 1, RI_KIND_CLASSIFIED, ID_IMAGE_DESPECKLE, "ImageDespeckle", false,
         "Unsupported image type."},
        {"palette propagate", 8, 1, RI_KIND_PALETTE, ID_IMAGE_EDGE_PROPAGATE, "ImagePropagate", false, nullptr},
        {"rgb sobel", 8, 3, RI_KIND_RGB, ID_IMAGE_SOBEL, "ImageEdge sobel", false, nullptr},
        {"grey16 median", 16, 1, RI_KIND_BLACK_IS_ZERO, ID_IMAGE_MEDIAN, "ImageSmooth Median", true, nullptr},
        {"grey16 despeckle", 16, 1, RI_KIND_BLACK_IS_ZERO, ID_IMAGE_DESPECKLE, "ImageDespeckle", true, nullptr},
        {"grey despeckle", 8, 1, RI_KIND_BLACK_IS_ZERO, ID_IMAGE_DESPECKLE, "ImageDespeckle", true, nullptr},
        {"grey average", 8, 1, RI_KIND_BLACK_IS_ZERO, ID_IMAGE_AVERAGE, "ImageSmooth Average", true, nullptr},
        {"rgb average", 8, 3, RI_KIND_RGB, ID_IMAGE_AVERAGE, "ImageSmooth Average", true, nullptr},
        {"grey sobel", 8, 1, RI_KIND_BLACK_IS_ZERO, ID_IMAGE_SOBEL, "ImageEdge sobel", true, nullptr},
        {"grey gradient", 8, 1, RI_KIND_BLACK_IS_ZERO, ID_IMAGE_GRADIENT, "ImageEdge gradient", true, nullptr},
        {"grey propagate", 8, 1, RI_KIND_BLACK_IS_ZERO, ID_IMAGE_EDGE_PROPAGATE, "ImagePropagate", true, nullptr},
        {"palette negate", 8, 1, RI_KIND_PALETTE, ID_IMAGE_NEGATE, "ImageNegate", true, nullptr},
        {"bilevel despeckle", 1, 1, RI_KIND_BLACK_IS_ZERO, ID_IMAGE_DESPECKLE, "ImageDespeckle", true, nullptr},
        {"bilevel average", 1, 1, RI_KIND_BLACK_IS_ZERO, ID_IMAGE_AVERAGE, "ImageSmooth Average", true, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingUiServices ui;
        ScopedUi scope(ui);
        CZelDoc menu, script;
        for (CZelDoc *doc : {&menu, &script}) {
            GiveBlankImage(*doc, 40, 30, c.bits, c.planes, c.kind);
            if (c.kind == RI_KIND_PALETTE || c.kind == RI_KIND_CLASSIFIED)
                AddPalette(*doc->Raster().EditImage());
            uint32_t seed = 7;
            for (int64_t i = 0; i < doc->Raster().Image().GetBlockBytes(); i++) {
                seed = seed * 1664525u + 1013904223u;
                doc->Raster().Image().pixels[i] = static_cast<BYTE>(seed >> 24);
            }
        }
        const std::vector<BYTE> before(menu.Raster().Image().pixels,
                                       menu.Raster().Image().pixels + menu.Raster().Image().GetBlockBytes());
        auto view = ShowView(menu, 80, 60);
        if (Enabled(*view, c.id))
            ASSERT_TRUE(view->OnCommand(c.id));
        else
            EXPECT_EQ(c.message, nullptr) << "a refusal that explains itself is on the menu";
        if (c.message)
            EXPECT_TRUE(ui.Saw(c.message));
        else
            EXPECT_TRUE(ui.Messages().empty());
        EXPECT_EQ(script.ExecuteScriptLine(c.script) == TRUE, c.done);

        const int64_t bytes = menu.Raster().Image().GetBlockBytes();
        EXPECT_TRUE(std::equal(menu.Raster().Image().pixels, menu.Raster().Image().pixels + bytes,
                               script.Raster().Image().pixels))
            << "the roads differ";
        EXPECT_EQ(!std::equal(before.begin(), before.end(), menu.Raster().Image().pixels), c.done);
        EXPECT_EQ(menu.IsImageModified() == TRUE, c.done);
        EXPECT_EQ(script.IsImageModified() == TRUE, c.done);
    }
}

// The Vector menu's one-step commands: Information, Delete Duplicates,
// Select Control Points and Apply Notes, with their update rules.
TEST(VectorMenuCommands, OneStepCommandsAndTheirRules)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    GiveBlankImage(doc, 64, 48, 8, 1, RI_KIND_BLACK_IS_ZERO);
    auto view = ShowView(doc, 320, 240);
    for (int id : {ID_VECTOR_INFORMATION, ID_VECTOR_DELETE_DUPLICATES, ID_VECTOR_NOTES_TO_LINES,
                   ID_VECTOR_NOTES_TO_POINTS})
        EXPECT_FALSE(Enabled(*view, id)) << id;

    AddColouredLine(doc, {1, 1}, {20, 1}, RGB(255, 0, 0));
    AddColouredLine(doc, {1, 1}, {20, 1}, RGB(255, 0, 0));
    AddColouredLine(doc, {5, 30}, {40, 30}, RGB(255, 0, 0));
    ui.answers.push_back(Answer::Yes);
    ASSERT_TRUE(view->OnCommand(ID_VECTOR_DELETE_DUPLICATES));
    EXPECT_TRUE(ui.Saw("1 duplicated lines have been removed."));
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 2);
    ui.answers.push_back(Answer::Yes);
    ASSERT_TRUE(view->OnCommand(ID_VECTOR_DELETE_DUPLICATES));
    EXPECT_TRUE(ui.Saw("0 duplicated lines have been removed."));

    ASSERT_TRUE(view->OnCommand(ID_VECTOR_INFORMATION));
    EXPECT_TRUE(ui.Saw("Total Number of Lines: 2\nAverage Number of Nodes: 2"));

    // A note with a number over a line gives the line its ID.
    EXPECT_FALSE(Enabled(*view, ID_VECTOR_NOTES_TO_LINES));
    doc.Vectors().EditNotes()->AddNote(RECT{8, 26, 20, 34}, "120");
    ASSERT_TRUE(Enabled(*view, ID_VECTOR_NOTES_TO_LINES));
    ASSERT_TRUE(view->OnCommand(ID_VECTOR_NOTES_TO_LINES));
    bool labelled = false;
    for (const CChain *c : doc.Vectors().Lines())
        labelled = labelled || c->m_id == 120.0f;
    EXPECT_TRUE(labelled);

    EXPECT_EQ(view->Tools().GetMode() == kToolControlPoints, false);
    ASSERT_TRUE(view->OnCommand(ID_VECTOR_SELECT_CTRLPTS));
    EXPECT_EQ(view->Tools().GetMode(), static_cast<unsigned>(kToolControlPoints));
    CCmdUI state(ID_VECTOR_SELECT_CTRLPTS);
    view->OnUpdateCommand(state);
    EXPECT_EQ(state.GetCheck(), 1);
}

TEST(VectorMenuCommands, FillPolygonsFillsClosedLinesOnlyWhileChecked)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    GiveBlankImage(doc, 64, 48, 8, 1, RI_KIND_BLACK_IS_ZERO);
    auto view = ShowView(doc, 320, 240);
    ASSERT_TRUE(Enabled(*view, ID_VIEW_FILL_POLYGONS)); // always, even without lines

    CChain *square = doc.Vectors().EditLines()->NewChain();
    square->m_color = RGB(0, 0, 255);
    for (CPointf p : {CPointf{10, 10}, CPointf{40, 10}, CPointf{40, 40}, CPointf{10, 40}, CPointf{10, 10}})
        square->AddPoint(p);
    square->RecalcRect();
    AddColouredLine(doc, {45, 5}, {60, 40}, RGB(0, 0, 255)); // open: never filled
    Pump();
    const int outline = CountColour(view->grab().toImage(), qRgb(0, 0, 255));

    ASSERT_TRUE(view->OnCommand(ID_VIEW_FILL_POLYGONS));
    Pump();
    CCmdUI state(ID_VIEW_FILL_POLYGONS);
    view->OnUpdateCommand(state);
    EXPECT_EQ(state.GetCheck(), 1);
    const int filled = CountColour(view->grab().toImage(), qRgb(0, 0, 255));
    // The square's inside, about 30 x 30 image pixels, shows in the line's colour.
    EXPECT_GT(filled, outline + 20 * 20);

    ASSERT_TRUE(view->OnCommand(ID_VIEW_FILL_POLYGONS));
    Pump();
    view->OnUpdateCommand(state);
    EXPECT_EQ(state.GetCheck(), 0);
    EXPECT_EQ(CountColour(view->grab().toImage(), qRgb(0, 0, 255)), outline);
}

// The view's palette of an RGB image (what Image Palette shows and edits)
// is that of its pixels after every command that changes them in place, as
// the document's is: never the palette of the pixels before.
TEST(ImageCommands, RgbFiltersLeaveTheViewThePaletteOfTheFilteredPixels)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    for (int id : {ID_IMAGE_DESPECKLE, ID_IMAGE_MEDIAN, ID_IMAGE_AVERAGE, ID_IMAGE_SHARPEN, ID_IMAGE_CROP_BY_ROI}) {
        SCOPED_TRACE(id);
        CZelDoc doc;
        GiveBlankImage(doc, 40, 30, 8, 3, RI_KIND_RGB);
        {
            CDocEdit<CRasterImage> image = doc.Raster().EditImage();
            for (int64_t i = 0; i < 3 * 40 * 30; i++)
                image->pixels[i] = static_cast<BYTE>((i * 37 + i / 97) % 251);
        }
        doc.AddROIRect(RECT{5, 5, 20, 18});
        auto view = ShowView(doc, 200, 150);
        PaletteEntry before[256];
        BuildImagePalette(doc.Raster().Image(), before);
        ASSERT_TRUE(view->OnCommand(id));
        PaletteEntry after[256];
        BuildImagePalette(doc.Raster().Image(), after);
        ASSERT_NE(std::memcmp(before, after, sizeof before), 0) << "the filter changed no colour";
        EXPECT_EQ(std::memcmp(view->Display().Palette(), after, sizeof after), 0);
    }
}
