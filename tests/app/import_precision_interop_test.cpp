// Map coordinates through an empty workspace: imported, then exported as a
// shapefile and read back by GDAL vertex by vertex, every position is
// within a millimetre of the file's own, or the log says, in the file's own
// unit and before the import's line is done, how far the import moved the
// positions (the largest distance GDAL finds between a vertex as it was and
// as it came back).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "app/CommandLine.h"
#include "app/ZelDoc.h"
#include "formats/ExportOptions.h"
#include "formats/FormatRegistry.h"
#include "platform/UiServices.h"
#include "support/Commands.h"
#include "support/TestSupport.h"

namespace {

// The distance the import's note states (the number, in the unit it
// names), or -1 without one.
double StatedRounding(const RecordingUiServices &ui)
{
    const std::string key = "positions moved by up to ";
    for (const std::string &text : ui.Messages()) {
        const size_t at = text.find(key);
        if (at != std::string::npos)
            return std::atof(text.c_str() + at + key.size());
    }
    return -1.0;
}

} // namespace

TEST(ImportPrecisionInterop, PositionsKeptToAMillimetreOrTheMoveStated)
{
    if (!testcmd::HaveProgram("ogrinfo") || !testcmd::HaveProgram("ogr2ogr"))
        GTEST_SKIP() << "ogrinfo and ogr2ogr (GDAL) are not installed";
    TempDir dir;
    // A 3 km stretch of UTM lines far from the origin, given to the
    // millimetre: the workspace holds it to a fraction of one.
    WriteFileBytes(dir.File("utm.gen"), "1\n500000.001,4100000.002\n501234.567,4101500.125\n503000.999,4102999.998\n"
                                        "END\n2\n500100.250,4100200.750\n502500.333,4100900.667\nEND\nEND\n");
    struct Case {
        std::string source;
        const char *unit; // what the note states the move in; "" for no note
        double perUnit;   // the file's units in the note's unit
        std::vector<double> numbers; // empty: as GDAL reads the source
    };
    std::vector<Case> cases = {{dir.File("utm.gen"), "", 0.0,
                                {500000.001, 4100000.002, 501234.567, 4101500.125, 503000.999, 4102999.998,
                                 500100.250, 4100200.750, 502500.333, 4100900.667}}};
    // British National Grid over Scotland (about 700 km), the same in
    // Lambert-93 and in California's zone 5 in US survey feet, UTM roads on
    // an atoll (about 40 km).
    const std::string scotland = SharedDataFile("rgdal/inst/vectors/scot_BNG.shp");
    if (!scotland.empty()) {
        cases.push_back({scotland, "mm", 1000.0, {}});
        for (const auto &[name, srs, unit] : {std::tuple{"l93.shp", "EPSG:2154", "mm"},
                                              std::tuple{"ca5.shp", "EPSG:2229", "US survey feet"}}) {
            int status = 0;
            const std::string report = testcmd::RunCapture("ogr2ogr -t_srs " + std::string(srs) + " '" +
                                                               dir.File(name) + "' '" + scotland + "' 2>&1",
                                                           &status);
            ASSERT_EQ(status, 0) << report;
            cases.push_back({dir.File(name), unit, std::string(unit) == "mm" ? 1000.0 : 1.0, {}});
        }
    }
    const std::string atoll = SharedDataFile("rgdal/inst/vectors/kiritimati_primary_roads.shp");
    if (!atoll.empty())
        cases.push_back({atoll, "mm", 1000.0, {}});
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
        // Vertex by vertex: the distance between the file's position and
        // the exported one.
        double worst = 0.0;
        for (size_t i = 0; i + 1 < want.size(); i += 2)
            worst = std::max(worst, std::hypot(got[i] - want[i], got[i + 1] - want[i + 1]));
        const double stated = StatedRounding(ui);
        if (*c.unit) {
            EXPECT_GT(worst * c.perUnit, c.perUnit == 1.0 ? 0.001 : 1.0);
            // The note gives the largest move to three digits, in the unit
            // of the file's coordinates.
            EXPECT_NEAR(stated, worst * c.perUnit, worst * c.perUnit * 0.01);
            bool named = false;
            for (const std::string &text : ui.Messages())
                named = named || text.find(std::string(" ") + c.unit + " ") != std::string::npos ||
                        text.find(std::string(" ") + c.unit + ":") != std::string::npos;
            EXPECT_TRUE(named) << c.unit;
        } else {
            EXPECT_LE(worst * 1000.0, 1.0);
            EXPECT_EQ(stated, -1.0) << ui.Messages().size();
        }
    }

    // A script's log gives the note before the line that imported is done.
    if (!scotland.empty()) {
        WriteFileBytes(dir.File("run.cmd"), "LoadVector " + scotland + "\n");
        ASSERT_EQ(RunCommandLine({"-s", dir.File("run.cmd"), "-l", dir.File("run.log")}), 0);
        const std::string log = ReadFileBytes(dir.File("run.log"));
        const size_t note = log.find("positions moved by up to"), done = log.find("completed successfully");
        ASSERT_NE(note, std::string::npos) << log;
        EXPECT_LT(note, done) << log;
    }
}
