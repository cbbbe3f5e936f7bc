// Nothing a file holds is lost without a word, on the way in or out:
// a DXF spline given by its fit points is the curve ezdxf constructs
// through them; a document of imported points exported by a script as a
// shapefile holds those points for ogrinfo; column names cut to a dBASE
// table's ten bytes stay apart; empty files and text of another format
// named .dxf fail with their reason (import_losses_test.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "formats/DxfImportDoc.h"
#include "formats/DxfReader.h"
#include "platform/UiServices.h"
#include "support/Commands.h"
#include "support/TestSupport.h"
#include "support/TestUi.h"

namespace import_losses_test {

std::string ReadText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// zel -i image -s script -l log in the folder; the log's text.
std::string RunScript(const TempDir &dir, const std::string &script, int *status)
{
    std::ofstream(dir.File("run.cmd"), std::ios::binary) << script;
    testcmd::RunCapture(std::string(ZEL_PROGRAM) + " -i '" + dir.File("map.png") + "' -s '" + dir.File("run.cmd") +
                            "' -l '" + dir.File("run.log") + "' 2>&1",
                        status);
    return ReadText(dir.File("run.log"));
}

} // namespace import_losses_test

namespace ilt = import_losses_test;

TEST(ImportLossesInterop, FitPointSplineIsTheCurveEzdxfConstructs)
{
    const std::string python = testcmd::FindPythonWith("ezdxf");
    if (python.empty())
        GTEST_SKIP() << "python3-ezdxf is not installed";
    TempDir dir;
    // Two splines through the same points, the second with its end
    // tangents given; ezdxf writes them and its construction tool's curve.
    const std::string script = dir.File("splines.py");
    std::ofstream(script) << "import ezdxf, sys\n"
                             "doc = ezdxf.new()\n"
                             "msp = doc.modelspace()\n"
                             "pts = [(0, 0), (30, 40), (60, -20), (100, 30), (140, 0), (150, 60)]\n"
                             "a = msp.add_spline(fit_points=pts)\n"
                             "b = msp.add_spline(fit_points=pts)\n"
                             "b.dxf.start_tangent = (0, 1, 0)\n"
                             "b.dxf.end_tangent = (1, 1, 0)\n"
                             "doc.saveas(sys.argv[1])\n"
                             "for s in (a, b):\n"
                             "    print(' '.join('%r %r' % (v.x, v.y) for v in s.construction_tool().approximate(4000)))\n";
    int status = -1;
    const std::string curves =
        testcmd::RunCapture(python + " '" + script + "' '" + dir.File("splines.dxf") + "'", &status);
    ASSERT_EQ(status, 0) << curves;
    std::istringstream lines(curves);
    std::vector<std::vector<double>> oracle;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream numbers(line);
        oracle.emplace_back();
        for (double v; numbers >> v;)
            oracle.back().push_back(v);
    }
    ASSERT_EQ(oracle.size(), 2u);

    ScopedRecording quiet;
    DxfImportDoc doc;
    CDxfReadCounts counts;
    ASSERT_TRUE(doc.Read(dir.File("splines.dxf"), &counts));
    EXPECT_EQ(counts.splines, 2);
    ASSERT_EQ(doc.lines.GetCount(), 2);
    int i = 0;
    for (const CChain *read : doc.lines) {
        const CChain &line = *read;
        EXPECT_GT(line.GetCount(), 20);
        double worst = 0;
        for (const CPointf &p : line.Points())
            worst = std::max(worst, DistanceToPolyline(p.x, p.y, oracle[static_cast<size_t>(i)]));
        EXPECT_LT(worst, 0.5) << "spline " << i;
        // Both ends are the first and the last fit point.
        EXPECT_NEAR(line.At(0).x, 0.0, 1e-4);
        EXPECT_NEAR(line.At(line.GetCount() - 1).y, 60.0, 1e-4);
        i++;
    }
}

TEST(ImportLossesInterop, ScriptShapefileExportsKeepPointsAndColumnNamesApart)
{
    const std::string points = SharedDataFile("mapinfo2kml/mapinfo2kml/TestData/g5615e_p.mif");
    const std::string cyrillic = SharedDataFile("gdal-autotest/autotest/ogr/data/mitab/win1251.mif");
    if (points.empty() || !FileExists(points) || !FileExists(cyrillic))
        GTEST_SKIP() << "../shared/data is absent";
    if (!testcmd::HaveProgram("ogrinfo"))
        GTEST_SKIP() << "ogrinfo is not installed";
    const long sourcePoints = testcmd::OgrFeatureCount(points);
    ASSERT_GT(sourcePoints, 0);
    struct Case {
        std::string mif;
        std::string geometry;
    };
    for (const Case &c : {Case{points, "Geometry: Point"}, Case{cyrillic, "Geometry: Line String"}}) {
        SCOPED_TRACE(c.mif);
        TempDir dir;
        std::ofstream(dir.File("map.png"), std::ios::binary) << ilt::ReadText(ZEL_SOURCE_DIR "/samples/map.png");
        int status = -1;
        const std::string log = ilt::RunScript(dir, "LoadVector " + c.mif + "\nExportVector SHP\n", &status);
        EXPECT_EQ(status, 0) << log;
        std::string info;
        const long count = testcmd::OgrFeatureCount(dir.File("map.SHP"), &info);
        EXPECT_NE(info.find(c.geometry), std::string::npos) << info;
        if (c.mif == points) {
            EXPECT_EQ(count, sourcePoints) << info;
            EXPECT_NE(log.find("points are written as a point shapefile"), std::string::npos) << log;
            continue;
        }
        // Five columns whose names share their first ten bytes.
        for (const char *name : {"Поле_:", "Поле_1:", "Поле_2:", "Поле_3:", "Поле_4:"})
            EXPECT_NE(info.find(std::string("\n") + name), std::string::npos) << name << "\n" << info;
    }
}
