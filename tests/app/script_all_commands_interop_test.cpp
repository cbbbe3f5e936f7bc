// Every command of the script language once, on a real georeferenced map
// scan, through the program's own command line:
//   zel -i scan.tif -s all.cmd -l run.log
// then GDAL reads the DXF and the shapefile the script exported.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <set>
#include <sstream>

#include "app/MacroList.h"
#include "app/ScaleOutSheets.h"
#include "app/ScriptEngine.h"
#include "georef/ControlPt.h"
#include "raster/ColourFeatures.h"
#include "vectorize/CharRecog.h"

TEST(ScriptAllCommands, RealScanThroughTheCommandLine)
{
    const std::string scan = SharedDataFile("map-vectorizer/test.tif");
    if (scan.empty() || ReadFileBytes(scan).empty())
        GTEST_SKIP() << "../shared/data/map-vectorizer/test.tif is not there";
    TempDir dir;
    const std::string image = dir.File("scan.tif");
    WriteFileBytes(image, ReadFileBytes(scan));

    // The side files the script reads.
    CColorFeatureArray features(2);
    features[0] = tagRGBFEATURE{200, 190, 170, 10, 10, 10};
    features[1] = tagRGBFEATURE{60, 50, 40, 12, 12, 12};
    ASSERT_TRUE(WriteColorFeatureFile(features, dir.File("features.clf")));
    CCharList chars;
    CChar *k = chars.NewChar();
    k->m_code = 'K';
    k->SetGrid(32, 32);
    k->m_cells[33] = 1;
    ASSERT_TRUE(chars.WriteOcrFile(dir.File("chars.ocr").c_str()));
    WriteFileBytes(dir.File("square.gen"), "1\r\n60,60\r\n200,60\r\n200,200\r\n60,200\r\n60,60\r\nEND\r\nEND\r\n");
    CControlPtList points;
    for (const auto &p : {CControlPt(0, 0, 583000, 4507000), CControlPt(500, 0, 584000, 4507000),
                          CControlPt(500, 360, 584000, 4506280), CControlPt(0, 360, 583000, 4506280),
                          CControlPt(250, 180, 583500, 4506640)})
        points.AddCopy(p);
    ASSERT_TRUE(points.WriteCptFile(dir.File("points.cpt").c_str()));

    const std::string d = dir.Path() + "/";
    const std::vector<std::string> script = {
        "ImageClassification 6 5",
        "ImagePickColor 2",
        "MapPixels 0 1 2",
        "OpenImage " + image,
        "LoadColorFeature " + d + "features.clf",
        "ImageConvert GreyScale",
        "ImageRemoveBackground 25",
        "ImageSmooth Average",
        "ImageDespeckle",
        "ImagePropagate",
        "ImageEdge gradient",
        "ImageNegate",
        "ImageRotate 90",
        "ImageTranspose",
        "ImageFlip Vertical",
        "ImageCrop 20 20 1060 776",
        "ImageResample down 1",
        "ImageSetThresh 0 128",
        "ImageSetROI 0 0 519 377",
        "MIFCoordSys CoordSys Earth Projection 8, 104, \"m\", -75, 0, 0.9996, 500000, 0",
        "LoadControlPoints " + d + "points.cpt",
        // What is written beside the image waits for its turned and cropped
        // pixels to be saved, which is done before Vectorize makes them the
        // mask it traces (an image save after it writes the scan, and is
        // refused once the mask was cropped).
        "SaveImage OVERWRITE",
        "SaveControlPoints " + d + "saved.cpt",
        "ImageWarp BiLinear",
        "SaveImage geotiff",
        "SaveImage OVERWRITE",
        "SaveWorldFile TFW",
        "Vectorize Map Center UserThresh",
        "DetectTextBlock 8 8",
        "LoadOCR " + d + "chars.ocr",
        "OCRConvert",
        "SaveNotes " + d + "notes.nts",
        "SaveTextBlocks " + d + "blocks.blk",
        "LineSmooth 1.0",
        "BSpline 2",
        "LineSnap 2.0",
        "LineDelete 0 3",
        "CreatePolygons 2",
        "SetCurLayer Roads",
        "LoadVector " + d + "square.gen",
        "ROIFromPolygons",
        "ImageROICrop",
        "SetLayer Edges",
        "DeleteLayer Background",
        "ExportVector BiLinear DXF",
        "ExportVector BiLinear Region SHP",
        "DeleteAllLines",
        "LoadGeoVector " + d + "scan.SHP",
        "FileClose",
    };
    std::set<int> used;
    std::string text;
    for (const std::string &line : script) {
        used.insert(FindScriptCommand(line));
        text += line + "\r\n";
    }
    ASSERT_EQ(used.size(), static_cast<size_t>(SCRIPT_COMMAND_COUNT)); // every command
    ASSERT_EQ(used.count(SCRIPT_NONE), 0u);
    WriteFileBytes(dir.File("all.cmd"), text);

    int status = 0;
    const std::string out = RunShell("cd '" + dir.Path() + "' && '" + ZEL_PROGRAM +
                                         "' -i scan.tif -s all.cmd -l run.log 2>&1",
                                     &status);
    const std::string log = ReadFileBytes(dir.File("run.log"));
    EXPECT_EQ(status, 0) << out << log;
    std::istringstream lines(log);
    std::string got;
    size_t n = 0;
    while (std::getline(lines, got)) {
        // A line's notes come before it (the region export names the open
        // lines it leaves out, an export after the image's crop says the
        // image is not saved): only the lines that end a step are matched.
        if (got.rfind("Failed doing ", 0) != 0 && got.find(" completed successfully.") == std::string::npos)
            continue;
        ASSERT_LT(n, script.size()) << log;
        EXPECT_EQ(got, script[n] + " completed successfully.\r") << log;
        n++;
    }
    EXPECT_EQ(n, script.size()) << log;

    // Independent readers: GDAL opens both exports, the saved image is a TIFF.
    for (const char *name : {"scan.DXF", "scan.SHP"}) {
        const std::string info = RunShell("ogrinfo -ro -al -so '" + dir.File(name) + "' 2>&1");
        const size_t at = info.find("Feature Count: ");
        ASSERT_NE(at, std::string::npos) << name << "\n" << info;
        EXPECT_GT(std::stoi(info.substr(at + 15)), 0) << name << "\n" << info;
    }
    EXPECT_NE(RunShell("tiffinfo '" + dir.File("scan_0.tif") + "' 2>&1").find("Image Width"), std::string::npos);
    CMacroList back;
    EXPECT_EQ(back.ReadFile(dir.File("all.cmd").c_str()), static_cast<int>(script.size()));
}
