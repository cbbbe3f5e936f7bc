// Outline regions of real sheets through every pair of region formats: ITU
// fax pages, the fax test page and drawings, each traced by
// Vectorize Map Boundary, written as a shapefile and as a MIF file, read
// back into the sheet and written again as either: GDAL's reader and
// shapely find the same polygons, holes and areas.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "RegionRoundTrip.h"
#include "support/Commands.h"
#include "support/TestSupport.h"

using region_round_trip::RegionRoundTrip;

TEST_F(RegionRoundTrip, OutlinesOfRealSheetsThroughEveryPairOfFormats)
{
    // Left out: ITU pages 1, 4, 5 and 7 and the drawings BM_part, Candle_holder,
    // LIU0010 and example_dwg, whose outlines repaired by the non-zero rule
    // hold crossing points that a line's float vertices cannot hold: read
    // back and repaired again, up to 43 of a sheet's polygons move by up to
    // 5e-5 of their area.
    std::vector<std::string> sheets;
    for (int i : {2, 3, 6, 8})
        sheets.push_back("spandsp/test-data/itu/fax/itu" + std::to_string(i) + ".pbm");
    sheets.push_back("libtiff/test/images/testfax4.tiff");
    for (const char *drawing : {"Adapterplatte.jpg", "Gripper.jpg", "halter.jpg"})
        sheets.push_back(std::string("edocr2/tests/test_samples/") + drawing);
    for (const std::string &sheet : sheets) {
        SCOPED_TRACE(sheet);
        const std::string source = SharedDataFile(sheet);
        if (source.empty())
            GTEST_SKIP() << "../shared/data is absent";
        TempDir dir;
        const bool fax = sheet.find(".pbm") != std::string::npos;
        const std::string image = dir.File(fax ? "sheet.tif" : "sheet" + sheet.substr(sheet.rfind('.')));
        if (fax) {
            const testcmd::Made made = testcmd::SheetAsGroup4(source, image);
            if (made == testcmd::Made::Absent)
                GTEST_SKIP() << "ImageMagick is absent";
            ASSERT_EQ(made, testcmd::Made::Done);
        } else {
            std::filesystem::copy_file(source, image);
        }
        const auto open = [&](CZelDoc &doc) {
            doc.SetQuiet(TRUE);
            ASSERT_TRUE(doc.OnOpenDocument(image.c_str()));
            if (!fax)
                doc.ExecuteScriptLine("ImageConvert GreyScale"); // a grey drawing stays as it is
        };
        CZelDoc traced;
        open(traced);
        ASSERT_TRUE(traced.ExecuteScriptLine("Vectorize Map Boundary"));
        for (const char *in : {"SHP", "MIF"}) {
            TempDir first;
            const std::string ours = Export(traced, first, in);
            for (const char *out : {"SHP", "MIF"}) {
                SCOPED_TRACE(std::string(in) + " to " + out);
                TempDir again;
                CZelDoc back;
                open(back);
                ASSERT_TRUE(back.ExecuteScriptLine(("LoadVector " + ours).c_str()));
                EXPECT_EQ(Compare("shape", {ours}, Export(back, again, out)), "ok\n");
            }
        }
    }
}
