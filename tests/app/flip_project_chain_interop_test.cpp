// The chain a technician runs on a georeferenced sheet: flip the image,
// save the project, open the project again, vectorize and export a
// shapefile. As ogrinfo reads them, the shapefile's lines lie where the
// plain sheet's do. A project saved while the flip is not is refused with
// the reason in a script (until the image is saved), and saves the image
// first where the desktop asks and the person agrees.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "app/ZelDoc.h"
#include "formats/ExportOptions.h"
#include "platform/UiServices.h"
#include "support/Commands.h"
#include "support/TestSupport.h"

using testcmd::HaveProgram;
using testcmd::RunCapture;

namespace {

struct Extent {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The extent and feature count ogrinfo reports for a file's layer.
bool OgrExtent(const std::string &path, Extent *e, long *features)
{
    const std::string out = RunCapture("ogrinfo -ro -al -so '" + path + "' 2>&1");
    const size_t at = out.find("Extent: (");
    const size_t count = out.find("Feature Count: ");
    return at != std::string::npos && count != std::string::npos &&
           std::sscanf(out.c_str() + at, "Extent: (%lf, %lf) - (%lf, %lf)", &e->x0, &e->y0, &e->x1, &e->y1) == 4 &&
           std::sscanf(out.c_str() + count, "Feature Count: %ld", features) == 1;
}

void Vectorize(CZelDoc &doc)
{
    ASSERT_TRUE(doc.ExecuteScriptLine("ImageSetThresh 0 100"));
    ASSERT_TRUE(doc.ExecuteScriptLine("Vectorize Map Center UserThresh"));
    ASSERT_GT(doc.Vectors().Lines().GetCount(), 100);
}

// The sheet's pixel, US feet. Lines traced on the sheet's edge rows lie
// half a pixel inside the one edge and on the other, so the flipped
// sheet's extent may move by half a pixel, never more.
constexpr double kPixel = 32.8;
constexpr double kHalfPixelOff = kPixel / 2 + 0.01;

} // namespace

TEST(FlipProjectChainInterop, AFlippedSheetsProjectVectorizesWhereThePlainSheetDoes)
{
    if (!HaveProgram("ogrinfo"))
        GTEST_SKIP() << "ogrinfo missing (gdal-bin)";
    const std::string sheet = SharedDataFile("rgdal/inst/pictures/SP27GTIF.TIF");
    if (sheet.empty() || ReadFileBytes(sheet).empty())
        GTEST_SKIP() << "../shared/data/rgdal/inst/pictures/SP27GTIF.TIF is not there";
    RecordingUiServices ui;
    ScopedUi scope(ui);

    TempDir plainDir;
    WriteFileBytes(plainDir.File("sheet.tif"), ReadFileBytes(sheet));
    CZelDoc plain;
    plain.SetQuiet(true);
    ASSERT_TRUE(plain.OnOpenDocument(plainDir.File("sheet.tif").c_str()));
    Vectorize(plain);
    ASSERT_TRUE(plain.ExecuteScriptLine("ExportVector BiLinear SHP"));
    Extent want;
    long wantFeatures = 0;
    ASSERT_TRUE(OgrExtent(plainDir.File("sheet.SHP"), &want, &wantFeatures));

    for (const bool script : {true, false}) {
        SCOPED_TRACE(script ? "script" : "desktop");
        TempDir dir;
        WriteFileBytes(dir.File("sheet.tif"), ReadFileBytes(sheet));
        CZelDoc doc;
        doc.SetQuiet(script);
        ASSERT_TRUE(doc.OnOpenDocument(dir.File("sheet.tif").c_str()));
        ASSERT_TRUE(doc.ExecuteScriptLine("ImageFlip Vertical"));
        std::string project = dir.File("sheet.PRJ"); // named after the image as ExportVector names it
        if (script) {
            ui.events.clear();
            EXPECT_FALSE(doc.ExecuteScriptLine("ExportVector PRJ"));
            ASSERT_FALSE(ui.Messages().empty());
            EXPECT_NE(ui.Messages().back().find("Save the image first (SaveImage OVERWRITE)"), std::string::npos);
            EXPECT_TRUE(ReadFileBytes(project).empty()) << "no project beside the unsaved flip";
            ASSERT_TRUE(doc.ExecuteScriptLine("SaveImage GeoTIFF OVERWRITE"));
            ASSERT_TRUE(doc.ExecuteScriptLine("ExportVector PRJ"));
        } else {
            // File > Save Project: the desktop asks to save the image first,
            // and the person saves it under a name of its own.
            project = dir.File("work.prj");
            ui.answers.push_back(Answer::Yes);
            ui.fileNames.push_back(dir.File("flipped.tif"));
            ASSERT_TRUE(doc.Project().SaveProject(project.c_str()));
            EXPECT_EQ(ReadFileBytes(dir.File("sheet.tif")), ReadFileBytes(sheet)) << "the original stays as it was";
        }

        CZelDoc again;
        again.SetQuiet(true);
        ASSERT_TRUE(again.OnOpenDocument(project.c_str()))
            << (ui.Messages().empty() ? std::string() : ui.Messages().back());
        Vectorize(again);
        const std::string shp = dir.File("lines.shp");
        ASSERT_TRUE(again.ExportVector(shp.c_str(), kExportShape, CVectorExport::BatchLines(FALSE, true)));
        Extent got;
        long gotFeatures = 0;
        ASSERT_TRUE(OgrExtent(shp, &got, &gotFeatures));
        std::printf("%s: plain (%.1f %.1f)-(%.1f %.1f) %ld lines, flipped (%.1f %.1f)-(%.1f %.1f) %ld lines\n",
                    script ? "script" : "desktop", want.x0, want.y0, want.x1, want.y1, wantFeatures, got.x0, got.y0,
                    got.x1, got.y1, gotFeatures);
        EXPECT_NEAR(got.x0, want.x0, kHalfPixelOff);
        EXPECT_NEAR(got.x1, want.x1, kHalfPixelOff);
        EXPECT_NEAR(got.y0, want.y0, kHalfPixelOff);
        EXPECT_NEAR(got.y1, want.y1, kHalfPixelOff);
        EXPECT_NEAR(static_cast<double>(gotFeatures), static_cast<double>(wantFeatures), 0.05 * wantFeatures);
    }
}
