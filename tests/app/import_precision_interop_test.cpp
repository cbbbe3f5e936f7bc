// Map coordinates through an empty workspace: imported, then exported as a
// shapefile and read back by GDAL vertex by vertex, every position is
// within a millimetre of the file's own, or the log says by how much the
// import rounded the positions (the largest move GDAL finds).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/ZelDoc.h"
#include "formats/ExportOptions.h"
#include "formats/FormatRegistry.h"
#include "platform/UiServices.h"
#include "support/Commands.h"
#include "support/TestSupport.h"

namespace {

// The millimetres the import's note states, or -1 without one.
double StatedRounding(const RecordingUiServices &ui)
{
    const std::string key = "positions rounded by up to ";
    for (const std::string &text : ui.Messages()) {
        const size_t at = text.find(key);
        if (at != std::string::npos)
            return std::atof(text.c_str() + at + key.size());
    }
    return -1.0;
}

} // namespace

TEST(ImportPrecisionInterop, PositionsKeptToAMillimetreOrTheRoundingStated)
{
    if (!testcmd::HaveProgram("ogrinfo"))
        GTEST_SKIP() << "ogrinfo (GDAL) is not installed";
    TempDir dir;
    // A 3 km stretch of UTM lines far from the origin, given to the
    // millimetre: the workspace holds it to a fraction of one.
    WriteFileBytes(dir.File("utm.gen"), "1\n500000.001,4100000.002\n501234.567,4101500.125\n503000.999,4102999.998\n"
                                        "END\n2\n500100.250,4100200.750\n502500.333,4100900.667\nEND\nEND\n");
    struct Case {
        std::string source;
        bool rounded; // whether the extent is too wide for a millimetre
        std::vector<double> numbers; // empty: as GDAL reads the source
    };
    std::vector<Case> cases = {{dir.File("utm.gen"), false,
                                {500000.001, 4100000.002, 501234.567, 4101500.125, 503000.999, 4102999.998,
                                 500100.250, 4100200.750, 502500.333, 4100900.667}}};
    // British National Grid over Scotland (about 700 km), UTM roads on an
    // atoll (about 40 km).
    for (const char *name : {"scot_BNG.shp", "kiritimati_primary_roads.shp"}) {
        const std::string path = SharedDataFile(std::string("rgdal/inst/vectors/") + name);
        if (!path.empty())
            cases.push_back({path, true, {}});
    }
    if (cases.size() == 1)
        std::printf("../shared/data is absent: only the generated lines are checked\n");

    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        RecordingUiServices ui;
        ScopedUi scope(ui);
        CZelDoc doc;
        doc.SetQuiet(TRUE);
        ASSERT_TRUE(doc.ImportVector(c.source.c_str()));
        const std::string out = dir.File("out.shp");
        ASSERT_TRUE(doc.ExportVector(out.c_str(), kExportShape));
        const std::vector<double> want = c.numbers.empty() ? testcmd::OgrGeometryNumbers(c.source) : c.numbers;
        const std::vector<double> got = testcmd::OgrGeometryNumbers(out);
        ASSERT_FALSE(want.empty());
        ASSERT_EQ(got.size(), want.size());
        double worst = 0.0;
        for (size_t i = 0; i < want.size(); i++)
            worst = std::max(worst, std::fabs(got[i] - want[i]));
        const double stated = StatedRounding(ui), millimetres = worst * 1000.0;
        if (c.rounded) {
            EXPECT_GT(millimetres, 1.0);
            // The note gives the largest move, to a tenth of a millimetre.
            EXPECT_NEAR(stated, millimetres, 0.06);
        } else {
            EXPECT_LE(millimetres, 1.0);
            EXPECT_EQ(stated, -1.0) << ui.Messages().size();
        }
    }
}
