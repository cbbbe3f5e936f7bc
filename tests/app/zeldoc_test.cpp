/*
 * Exercises the document object as a whole: opening and saving images, the workspace rectangle,
 * layers, the modified flags and the change count. Tests read state through accessors such as
 * Raster().Image() and write through the Edit... scopes, which report a counted change when they
 * end. Where a question, message or file chooser can come up, a RecordingUiServices is installed
 * by ScopedUi before the document exists; the test queues the answers first and afterwards
 * searches the recorded texts. Files go into a TempDir belonging to the test.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "app/ZelDoc.h"
#include "platform/UiServices.h"
#include "raster/TiffFile.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

// The list keeps the chain and the caller gets a pointer to that same object, which the layer test
// goes on reading after the line has changed lists. RecalcRect comes last because the rectangle
// has to take in both points.
CChain *AddColouredLine(CChainList &list, int layer, float id, COLORREF color)
{
    CChain *c = list.NewChain();
    c->m_layer = layer;
    c->m_id = id;
    c->m_color = color;
    c->AddPoint(1, 1);
    c->AddPoint(5, 5);
    c->RecalcRect();
    return c;
}

} // namespace

TEST(ZelDoc, NewDocumentDefaults)
{
    CZelDoc doc;
    // A document that is only constructed has a right edge of 511; OnNewDocument moves it to 2047.
    // Tests that skip that call start from the smaller workspace.
    EXPECT_EQ(doc.Workspace().right, 511);
    EXPECT_EQ(doc.Settings().snapDistance, 40);
    EXPECT_EQ(doc.Settings().mappingMethod, -1);
    EXPECT_EQ(doc.Settings().nodeColor, 250u);
    ASSERT_EQ(doc.Vectors().Layers().GetCount(), 1);
    EXPECT_EQ(doc.Vectors().Layers().GetAt(0).m_name, "0");
    EXPECT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.Workspace().right, 2047);
}

TEST(ZelDoc, OpensAnImageByContent)
{
    TempDir dir;
    const std::string path = WriteGreyTiff(dir, "scan.tif", 300, 200);
    RecordingUiServices rec;
    ScopedUi scope(rec);
    CZelDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
    EXPECT_EQ(doc.Workspace().left, 0);
    // Right and bottom are the last pixel, not one past it: 300 by 200 gives 299 and 199.
    EXPECT_EQ(doc.Workspace().right, 299);
    EXPECT_EQ(doc.Workspace().bottom, 199);
    EXPECT_TRUE(doc.Raster().Image().IsGrey());
    EXPECT_EQ(doc.Settings().imagePath, path);
    EXPECT_TRUE(rec.Messages().empty());

    // A file that is not an image: reported, the document as it was.
    const std::string text = dir.File("notes.tif");
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // document opens it. The name ends in .tif, so only the content can give the file away.
    std::ofstream(text) << "hello, world";
    EXPECT_FALSE(doc.OnOpenDocument(text.c_str()));
    EXPECT_TRUE(rec.Saw("Error reading image file."));
    // The failed read must leave the first image in place, with its size, its pixels and its path.
    EXPECT_EQ(doc.Raster().Image().width, 300);
    EXPECT_NE(doc.Raster().Image().pixels, nullptr);
    EXPECT_EQ(doc.Settings().imagePath, path);

    // A project that does not exist: reported, nothing changed.
    EXPECT_FALSE(doc.OnOpenDocument(dir.File("map.prj").c_str()));
    EXPECT_EQ(doc.Raster().Image().width, 300);
}

TEST(ZelDoc, ProjectPathsAreRecognisedByName)
{
    // The edge cases matter here: a.prj.tif counts although its last extension is tif, a bare .prj
    // has no name before the extension and does not, and a name merely beginning with "project"
    // does not either.
    struct Case {
        const char *path;
        bool project;
    } cases[] = {
        {"/maps/a.prj", true},      {"C:\\maps\\a.prj.tif", true}, {"/maps/A.PBK", true},
        {".prj", false},            {"/maps/a.tif", false},        {"/maps/project.tif", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsProjectPath(c.path), c.project) << c.path;
}

TEST(ZelDoc, SavesTheImageByExtension)
{
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi scope(rec);
    CZelDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(WriteGreyTiff(dir, "in.tif", 40, 30).c_str()));
    // Raised by hand, since opening leaves nothing to save; the first save in the loop then has a
    // flag to clear.
    doc.SetImageModified(TRUE);

    // The extension alone picks the format, in capitals too (b.PNG), and jpeg and tiff are
    // accepted as longer spellings. Each successful save also makes the new path the document's
    // image path.
    struct Case {
        const char *name;
        int fileType;
    } cases[] = {
        {"a.jpg", IMAGE_FILE_JPEG}, {"b.PNG", IMAGE_FILE_PNG},  {"c.tif", IMAGE_FILE_TIFF},
        {"d.jpeg", IMAGE_FILE_JPEG}, {"e.tiff", IMAGE_FILE_TIFF},
    };
    for (const Case &c : cases) {
        const std::string path = dir.File(c.name);
        ASSERT_TRUE(doc.OnSaveDocument(path.c_str())) << c.name;
        EXPECT_EQ(GetImageFileType(path.c_str()), c.fileType) << c.name;
        EXPECT_EQ(doc.Settings().imagePath, path);
        EXPECT_FALSE(doc.IsImageModified());
    }
    // No control points and no world file: the GeoTIFF question is not asked.
    EXPECT_FALSE(rec.Saw("Save image as GeoTIFF?"));

    // A bilevel image cannot be saved as JPEG.
    CZelDoc bits;
    // Each EditImage() here is a temporary scope that ends with its statement. Alloc takes no
    // arguments and so goes by the fields, which is why size and depth are set before it.
    bits.Raster().EditImage()->width = 16;
    bits.Raster().EditImage()->height = 4;
    bits.Raster().EditImage()->bitsPerSample = 1;
    ASSERT_TRUE(bits.Raster().EditImage()->Alloc());
    EXPECT_FALSE(bits.OnSaveDocument(dir.File("bits.jpg").c_str()));
    EXPECT_TRUE(rec.Saw("Only greyscale and 24-bit RGB image can be saved as JPEG."));

    // A name of a format not written is refused; the document keeps its name.
    const std::string kept = doc.Settings().imagePath;
    EXPECT_FALSE(doc.OnSaveDocument(dir.File("scan.bmp").c_str()));
    EXPECT_EQ(doc.Settings().imagePath, kept);
    EXPECT_EQ(GetImageFileType(dir.File("scan.bmp").c_str()), IMAGE_FILE_UNKNOWN);
    EXPECT_EQ(rec.Messages().back(), ImageSaveFormatRefusal(dir.File("scan.bmp").c_str()));
}

TEST(ZelDoc, GeoTiffQuestionOnlyWithAGeoreference)
{
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi scope(rec);
    CZelDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(WriteGreyTiff(dir, "in.tif", 40, 30).c_str()));
    // The sources are (0, 0), (10, 1) and (20, 4); the i * i term keeps them off one straight
    // line. Three points are still too few for the question to be asked.
    for (int i = 0; i < 3; i++) {
        CControlPt *p = doc.Georef().EditControlPoints()->AddNew();
        p->m_sourceX = i * 10;
        p->m_sourceY = i * i;
        p->m_targetX = 1000 + i;
        p->m_targetY = 2000 - i;
    }
    ASSERT_TRUE(doc.OnSaveDocument(dir.File("three.tif").c_str()));
    EXPECT_FALSE(rec.Saw("Save image as GeoTIFF?"));
    // The fourth point is what brings the question up, so the limit lies between three and four.
    CControlPt *p = doc.Georef().EditControlPoints()->AddNew();
    p->m_sourceX = 30;
    p->m_sourceY = 2;
    p->m_targetX = 1003;
    p->m_targetY = 1990;
    // Queued before the save, because the question is asked inside OnSaveDocument. No declines the
    // GeoTIFF form only: the save itself still succeeds.
    rec.answers = {Answer::No};
    ASSERT_TRUE(doc.OnSaveDocument(dir.File("four.tif").c_str()));
    EXPECT_TRUE(rec.Saw("Save image as GeoTIFF?"));
}

TEST(ZelDoc, AskSaveImage)
{
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi scope(rec);
    CZelDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(WriteGreyTiff(dir, "in.tif", 20, 10).c_str()));
    EXPECT_TRUE(doc.AskSaveImage()); // not modified: nothing asked
    EXPECT_FALSE(rec.Saw("Image has been modified. Save?"));

    doc.SetImageModified(TRUE);
    // No lets the caller go on but leaves the image modified; otherwise the next call would return
    // TRUE without asking.
    rec.answers = {Answer::No};
    EXPECT_TRUE(doc.AskSaveImage());
    rec.answers = {Answer::Yes}; // then the file chooser is cancelled
    // FALSE tells the caller to stop: the person wanted to save, yet no file was chosen.
    EXPECT_FALSE(doc.AskSaveImage());
    rec.answers = {Answer::Yes};
    rec.fileNames = {dir.File("out.tif")};
    EXPECT_TRUE(doc.AskSaveImage());
    EXPECT_FALSE(doc.IsImageModified());
    EXPECT_EQ(doc.Settings().imagePath, dir.File("out.tif"));
}

TEST(ZelDoc, WorkspaceRect)
{
    CZelDoc doc;
    // Both pairs are reversed (left 10 and right 5, top 20 and bottom 8), so each is swapped to
    // give 5, 8, 10, 20.
    RECT r{10, 20, 5, 8};
    EXPECT_TRUE(doc.SetWorkspaceRect(&r));
    EXPECT_EQ(doc.Workspace().left, 5);
    EXPECT_EQ(doc.Workspace().top, 8);
    EXPECT_EQ(doc.Workspace().right, 10);
    EXPECT_EQ(doc.Workspace().bottom, 20);
    EXPECT_EQ(r.left, 5); // normalised in the caller's copy too
    // Left equals right, so the width is zero and the rectangle is refused, although it has a
    // height.
    RECT empty{3, 3, 3, 9};
    EXPECT_FALSE(doc.SetWorkspaceRect(&empty));

    // Once there is an image, the workspace follows it: a rectangle set by hand is refused, and
    // UpdateWorkspaceRect takes 8 by 6 as right 7 and bottom 5.
    doc.Raster().EditImage()->width = 8;
    doc.Raster().EditImage()->height = 6;
    ASSERT_TRUE(doc.Raster().EditImage()->Alloc());
    RECT other{0, 0, 100, 100};
    EXPECT_FALSE(doc.SetWorkspaceRect(&other));
    doc.UpdateWorkspaceRect();
    EXPECT_EQ(doc.Workspace().right, 7);
    EXPECT_EQ(doc.Workspace().bottom, 5);
}

// A tool's pixel edit marks the image modified but leaves the change count
// (the tool's undo records stay good); a command's change counts only when
// it changed pixels; a whole-image edit counts once, when it ends.
TEST(ZelDoc, ImageEditsKeepTheModifiedFlagAndTheChangeCount)
{
    struct Case {
        const char *what;
        bool command; // ChangeImage, else EditPixels
        // Above zero means pixels changed, zero means nothing done or failed, below zero means
        // stopped.
        int result;
        bool modified;
        unsigned long long counted;
    };
    const Case cases[] = {
        {"tool painted", false, 1, true, 0},   {"tool painted nothing", false, 0, false, 0},
        {"command done", true, 1, true, 1},    {"command failed", true, 0, false, 0},
        {"command stopped", true, -1, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CZelDoc doc;
        doc.Raster().EditImage()->width = 4;
        doc.Raster().EditImage()->height = 4;
        doc.Raster().EditImage()->bitsPerSample = 8;
        doc.Raster().EditImage()->planes = 1;
        ASSERT_TRUE(doc.Raster().EditImage()->Alloc());
        // The set-up edits above go through counted scopes, so the flag is cleared and the count
        // read only after them; the case then measures its own edit alone.
        doc.SetImageModified(FALSE);
        const unsigned long long before = doc.GetChangeMark().all;
        // A pixel is written only for a positive result, so what the edit reports agrees with what
        // it did.
        const auto edit = [&c](CRasterImage &image) {
            if (c.result > 0)
                image.SetPixel8(1, 1, 9);
            return c.result;
        };
        // Wraps the lambda as the operation type that Apply takes, so both routes run the same
        // edit. Apply hands back the number itself, -1 included, while EditPixels gives only
        // whether it was positive.
        struct Edit : CImagePixelOp {
            explicit Edit(const std::function<int(CRasterImage &)> &f) : change(f) {}
            int Change(CPixelWork &work) const override { return change(work.image); }
            std::function<int(CRasterImage &)> change;
        };
        if (c.command)
            EXPECT_EQ(doc.Raster().Apply(Edit(edit)), c.result);
        else
            EXPECT_EQ(doc.EditPixels(edit), c.result > 0);
        EXPECT_EQ(doc.IsImageModified() != FALSE, c.modified);
        EXPECT_EQ(doc.GetChangeMark().all - before, c.counted);
    }

    CZelDoc doc;
    const unsigned long long before = doc.GetChangeMark().all;
    {
        // A named scope stays open until the closing brace, which lets the count be checked during
        // the edit and again after it.
        CDocEdit<CRasterImage> image = doc.Raster().EditImage();
        image->width = 2;
        EXPECT_EQ(doc.GetChangeMark().all, before);
    }
    EXPECT_EQ(doc.GetChangeMark().all, before + 1);
    EXPECT_EQ(doc.Raster().Image().width, 2);
}

TEST(ZelDoc, LayerVisibilityMovesLinesBetweenLists)
{
    CZelDoc doc;
    CLayer *layer = doc.Vectors().EditLayers()->AddNewLayer(); // id 1
    ASSERT_NE(layer, nullptr);
    layer->m_color = 0x0000FF;
    layer->m_style = 2;
    layer->m_width = 3;
    // Two lines lie on the new layer, one with ID 0 and one with its own ID; the third is on layer
    // 0 and stays visible throughout. Their colours differ from the layer's, so a takeover shows.
    CChain *zeroId = AddColouredLine(*doc.Vectors().EditLines(), 1, 0.0f, 0x00FF00);
    CChain *ownId = AddColouredLine(*doc.Vectors().EditLines(), 1, 7.0f, 0x00FF00);
    CChain *other = AddColouredLine(*doc.Vectors().EditLines(), 0, 0.0f, 0x123456);

    layer->SetOn(FALSE);
    // The &* turns the scope into the plain pointer the call wants; the temporary scope lives
    // until the statement ends, so it covers the whole call.
    doc.Vectors().ApplyLayerVisibility(&*doc.Vectors().EditLayers());
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 1);
    EXPECT_EQ(doc.Vectors().Lines(OnLayers::Hidden).GetCount(), 2);
    EXPECT_EQ(zeroId->m_color, 0x0000FFu); // ID 0 takes the layer's colour
    EXPECT_EQ(ownId->m_color, 0x00FF00u);  // others keep theirs
    // Only the colour depends on the ID: pen style and width come from the layer even for a line
    // with its own ID.
    EXPECT_EQ(ownId->m_penStyle, 2);
    EXPECT_EQ(ownId->m_width, 3);

    layer->SetOn(TRUE);
    doc.Vectors().ApplyLayerVisibility(&*doc.Vectors().EditLayers());
    EXPECT_EQ(doc.Vectors().Lines(OnLayers::Hidden).GetCount(), 0);
    ASSERT_EQ(doc.Vectors().Lines().GetCount(), 3);
    EXPECT_EQ(doc.Vectors().Lines().GetHead(), other); // the returning lines come last

    // Deleting the layer takes its two lines along, leaving one of three. A layer number that does
    // not exist gets the name "Default".
    doc.Vectors().DeleteLayer(1);
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 1);
    EXPECT_EQ(doc.Vectors().LayerName(0), "0");
    EXPECT_EQ(doc.Vectors().LayerName(99), "Default");
}

TEST(ZelDoc, UnitNames)
{
    CZelDoc doc;
    std::string name;
    // Only the first element spells out the pair type; the list's type is deduced from it, so it
    // cannot be shortened like the rest. Units 1 and 0 both read as Pixel.
    for (auto [unit, text] : {std::pair<int, const char *>{2, "Inch"}, {3, "Centimeter"}, {1, "Pixel"}, {0, "Pixel"}}) {
        doc.Raster().EditImage()->resolutionUnit = unit;
        name = CResolutionOptions::UnitName(doc.Raster().Image().resolutionUnit);
        EXPECT_EQ(name, text);
    }
}

// Opening an image changes no vector data, so closing it asks nothing. A
// GeoTIFF's georeference is copied into the document's world file, which
// then counts as loaded (modified) like a world file read by hand, and so
// closing asks whether to save the project.
TEST(ZelDoc, ViewingAnImageAsksNothing)
{
    TempDir dir;
    RecordingUiServices ui;
    ScopedUi scope(ui);
    {
        // The inner block ends the first document before the second is opened, while one recorder
        // serves both.
        CZelDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(WriteGreyTiff(dir, "plain.tif", 20, 10).c_str()));
        EXPECT_FALSE(doc.Project().IsProjectModified());
        EXPECT_TRUE(doc.SaveModified());
        EXPECT_FALSE(ui.Saw("Save modified data?"));
    }
    const std::string path = SharedDataFile("rasterio/tests/data/RGB.byte.tif");
    // The plain image's checks have already run here; only the GeoTIFF half is skipped.
    if (path.empty())
        GTEST_SKIP() << "../shared/data is absent";
    CZelDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
    EXPECT_EQ(doc.Georef().WorldFile().m_type, 3);
    EXPECT_FALSE(doc.Project().IsProjectModified());
    // The georeference is the GeoTIFF's own: nothing to save.
    EXPECT_TRUE(doc.SaveModified());
    EXPECT_FALSE(ui.Saw("Save modified data?"));
}

TEST(ZelDoc, AnEditScopeCountsOneChangeWhenItEnds)
{
    CZelDoc doc;
    const unsigned long long start = doc.GetChangeMark().all;
    {
        auto lines = doc.Vectors().EditLines();
        AddColouredLine(*lines, 0, 1.0f, 0);
        AddColouredLine(*lines, 0, 2.0f, 0);
        EXPECT_EQ(doc.GetChangeMark().all, start) << "a tool may still hold what the edit is changing";
        // The moved-from scope is left empty, so although both variables end at the brace the
        // count rises by one, not two.
        auto moved = std::move(lines); // a scope handed on counts once, at the end of the last holder
        EXPECT_EQ(moved->GetCount(), 2);
    }
    EXPECT_EQ(doc.GetChangeMark().all, start + 1);
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 2);

    // A tool's own edit, which its undo records follow, is not counted,
    // nor is an edit that frees nothing.
    doc.Vectors().EditLines(kToolUndoEdit)->DeleteAll();
    EXPECT_EQ(doc.GetChangeMark().all, start + 1);
    EXPECT_TRUE(doc.Vectors().Lines().IsEmpty());
    EXPECT_FALSE(doc.Project().IsProjectModified());
    doc.Vectors().EditLines(DocEditCount::NotCounted)->SetCurrentWidth(3);
    EXPECT_EQ(doc.GetChangeMark().all, start + 1);
    // A tool without a document holds an empty scope, which counts nothing.
    EXPECT_FALSE(CDocEdit<CChainList>());

    // The temporary scope ends with the statement and adds one. The total is start + 2: the two
    // lines together, then the world file, with the uncounted edits between them adding nothing.
    doc.Georef().EditWorldFile()->Set(0.5, 0, 10, 0, -0.5, 20);
    EXPECT_EQ(doc.GetChangeMark().all, start + 2);
    EXPECT_TRUE(doc.Georef().WorldFile().IsPresent());
}
