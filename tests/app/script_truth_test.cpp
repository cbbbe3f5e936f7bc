// A script line is logged as done only when it did what it says: a line
// whose first word is no command fails naming the word, a command that
// needs an argument fails without it, and every failure says why. After a
// failed OpenImage nothing is written under the name of the image that
// could not be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/ZelDoc.h"
#include "platform/SafeFile.h"
#include "platform/UiServices.h"
#include "raster/ImageFile.h"
#include "support/TestImages.h"
#include "support/TestLines.h"
#include "support/TestSupport.h"
#include "support/TestUi.h"

namespace {

enum class TruthImage { None, Grey, Bilevel, Rgb };

// A quiet document over a small image of the kind, named sheet.png in dir.
void MakeTruthDoc(CZelDoc &doc, TruthImage kind, const TempDir &dir)
{
    doc.SetQuiet(TRUE);
    if (kind == TruthImage::None)
        return;
    std::unique_ptr<CRasterImage> img;
    switch (kind) {
    case TruthImage::Grey: img = MakeImage(24, 16, 8, 1, RI_KIND_BLACK_IS_ZERO, 200); break;
    case TruthImage::Bilevel: img = MakeImage(24, 16, 1, 1, RI_KIND_WHITE_IS_ZERO, 0); break;
    default: img = MakeImage(24, 16, 8, 3, RI_KIND_RGB, 90); break;
    }
    MoveImageRecord(img.get(), &*doc.Raster().EditImage());
    doc.Settings().imagePath = dir.File("sheet.png");
    doc.UpdateWorkspaceRect();
}


} // namespace

// Each line fails (FALSE) and gives the reason the log shows on the line
// after it.
TEST(ScriptTruth, EveryFailedLineSaysWhy)
{
    const struct {
        TruthImage image;
        const char *line;
        const char *reason;
    } cases[] = {
        // a keyword inside another word, or no command word at all
        {TruthImage::Grey, "LineSnapp 2", "\"LineSnapp\" is not a script command"},
        {TruthImage::Grey, "FooSnapBar 2", "\"FooSnapBar\" is not a script command"},
        {TruthImage::Grey, "VectorizeMe Map Center", "\"VectorizeMe\" is not a script command"},
        {TruthImage::Grey, "ExportVectorXYZ GEN", "\"ExportVectorXYZ\" is not a script command"},
        {TruthImage::Grey, "c:\\maps\\snap.cmd", "\"c:\\maps\\snap.cmd\" is not a script command"},
        // commands that need an argument
        {TruthImage::Grey, "OpenImage", "OpenImage: the line names no file"},
        {TruthImage::Grey, "LoadVector", "LoadVector: the line names no file"},
        {TruthImage::Grey, "LoadGeoVector  ", "LoadGeoVector: the line names no file"},
        {TruthImage::Grey, "SaveControlPoints", "SaveControlPoints: the line names no file"},
        {TruthImage::Grey, "LoadControlPoints", "LoadControlPoints: the line names no file"},
        {TruthImage::Grey, "LoadOCR", "LoadOCR: the line names no file"},
        {TruthImage::Grey, "LoadColorFeature", "LoadColorFeature: the line names no file"},
        {TruthImage::Grey, "MIFCoordSys", "MIFCoordSys: the line holds no CoordSys clause"},
        {TruthImage::Grey, "ImageRotate", "ImageRotate: the line names no angle; it is written ImageRotate"},
        {TruthImage::Grey, "MapPixels 1 2", "MapPixels: the line does not hold three whole numbers"},
        {TruthImage::Grey, "ImageConvert", "ImageConvert: the line names no conversion"},
        {TruthImage::Grey, "LineDelete", "LineDelete: the line holds no length"},
        {TruthImage::Grey, "ImageSetROI 1 2 3", "ImageSetROI: the line does not hold four whole numbers"},
        // what the document lacks
        {TruthImage::Grey, "SaveWorldFile TFW", "SaveWorldFile: the document has no georeference to write"},
        {TruthImage::Grey, "LoadGeoVector lines.gen", "LoadGeoVector: the document has no georeference"},
        {TruthImage::Grey, "ROIFromPolygons", "ROIFromPolygons: the current layer holds no closed lines"},
        {TruthImage::Grey, "DetectTextBlock 0 0", "DetectTextBlock: a text block of 0 x 0 pixels"},
        {TruthImage::Grey, "DetectTextBlock", "DetectTextBlock: the document has no lines"},
        {TruthImage::None, "ImageNegate", "ImageNegate: no image is open."},
        {TruthImage::None, "Vectorize Map Center", "Vectorize: no image is open."},
        // a number missing, not a number, one too many, out of range
        {TruthImage::Grey, "LineSnap", "LineSnap: the line holds no distance; it is written LineSnap threshold."},
        {TruthImage::Grey, "LineSnap x", "LineSnap: \"x\" is no distance"},
        {TruthImage::Grey, "LineSnap nan", "LineSnap: \"nan\" is no distance"},
        {TruthImage::Grey, "LineSnap 2 extra", "LineSnap: \"extra\" follows the distance"},
        {TruthImage::Grey, "LineSnap -5", "LineSnap: a distance of -5 pixels"},
        {TruthImage::None, "ExportVector GEN", "ExportVector: no image is open"},
        // images of the wrong kind, and numbers out of range
        {TruthImage::Grey, "ImageClassification 0 0", "it works on RGB and palette images, and the document "
                                                      "holds an image of type 8-bit Greyscale"},
        {TruthImage::Rgb, "ImageClassification 0 0", "ImageClassification: 0 classes"},
        {TruthImage::Bilevel, "ImagePropagate", "ImagePropagate: it works on 8-bit grey images, and the document "
                                                "holds an image of type 1-bit Bilevel/Monochrome"},
        {TruthImage::Bilevel, "MapPixels 0 150 0", "MapPixels: it works on grey, palette and classified images"},
        {TruthImage::Rgb, "ImageRemoveBackground", "it works on grey images, and the document holds an image of type 24-bit True "
                                                 "Color"},
        {TruthImage::Grey, "ImageConvert Color24", "no image is converted to 24-bit colour"},
        {TruthImage::Rgb, "ImageConvert BiLevel", "it works on grey images"},
        // ExportVector's words: a mapping, Region and one file type
        {TruthImage::Grey, "ExportVector XYZ", "ExportVector: \"XYZ\" is no mapping, \"Region\" or file type"},
        {TruthImage::Grey, "ExportVector BiLinear SHPfile", "\"SHPFILE\" is no mapping"},
        {TruthImage::Grey, "ExportVector GEN DXF", "the line names two file types"},
    };
    for (const auto &c : cases) {
        TempDir dir;
        CZelDoc doc;
        MakeTruthDoc(doc, c.image, dir);
        RecordingUiServices ui;
        ScopedUi scope(ui);
        EXPECT_FALSE(doc.ExecuteScriptLine(c.line)) << c.line;
        EXPECT_NE(MessageText(ui).find(c.reason), std::string::npos) << c.line << ":\n" << MessageText(ui);
        // Nothing was written for a line that failed.
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << c.line;
    }
}

// A failure that the operation itself does not explain still names its
// command, so that no failed line stands in the log without a reason.
TEST(ScriptTruth, AnUnexplainedFailureNamesItsCommand)
{
    TempDir dir;
    CZelDoc doc;
    MakeTruthDoc(doc, TruthImage::Grey, dir);
    WriteFileBytes(dir.File("features.clf"), "not a feature file\r\n");
    RecordingUiServices ui;
    ScopedUi scope(ui);
    for (const std::string &line : {std::string("ImageResample down 100000"), "LoadColorFeature " + dir.File("features.clf")}) {
        ui.events.clear();
        ASSERT_FALSE(doc.ExecuteScriptLine(line.c_str())) << line;
        EXPECT_EQ(MessageText(ui), line.substr(0, line.find(' ')) + " did not succeed on this document.\n");
    }
}

// After an OpenImage that failed, the document holds no image: every file
// that is named after the image fails with "no image" instead of going to
// the name of the file that could not be read.
TEST(ScriptTruth, NothingIsNamedAfterAnImageThatFailedToOpen)
{
    TempDir dir;
    CZelDoc doc;
    MakeTruthDoc(doc, TruthImage::Grey, dir);
    AddTestLine(*doc.Vectors().EditLines(), {{1, 1}, {10, 1}});
    RecordingUiServices ui;
    ScopedUi scope(ui);
    const std::string missing = dir.File("missing.png");
    ForgetFileError();
    EXPECT_FALSE(doc.ExecuteScriptLine(("OpenImage " + missing).c_str()));
    // The batch logs give the file's reason after the reader's message.
    EXPECT_EQ(LastFileError(), missing + ": No such file or directory.");
    for (const char *line : {"ExportVector GEN", "ExportVector BiLinear SHP", "ExportVector PRJ", "ExportVector",
                             "SaveWorldFile TFW", "SaveNotes", "SaveTextBlocks", "SaveImage", "SaveImage overwrite"}) {
        ui.events.clear();
        EXPECT_FALSE(doc.ExecuteScriptLine(line)) << line;
        EXPECT_NE(MessageText(ui).find("no image is open"), std::string::npos) << line << ":\n"
                                                                                << MessageText(ui);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));

    // The words of a good ExportVector line, in any case and with a comment
    // after them, still write their file.
    CZelDoc good;
    MakeTruthDoc(good, TruthImage::Grey, dir);
    AddTestLine(*good.Vectors().EditLines(), {{1, 1}, {10, 1}});
    EXPECT_TRUE(good.ExecuteScriptLine("exportvector bilinear region gen ; the lines"));
    EXPECT_TRUE(FileExists(dir.File("sheet.GEN")));
    EXPECT_TRUE(good.ExecuteScriptLine("ExportVector BiLinear [Region] DXF")); // the editor's example, as it stands
    EXPECT_TRUE(FileExists(dir.File("sheet.DXF")));

    // An image named like the file named after it is not replaced by it.
    const std::string scan = dir.File("scan.GEN");
    WriteFileBytes(scan, "pixels");
    good.Settings().imagePath = scan;
    EXPECT_FALSE(good.ExecuteScriptLine("ExportVector GEN"));
    EXPECT_EQ(ReadFileBytes(scan), "pixels");
}
