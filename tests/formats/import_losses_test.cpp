// Empty files and files of another kind under a vector format's name hold
// nothing to import: each fails with its reason, and the document stays
// empty, instead of a success that read nothing. A DXF spline given by fit
// points goes through them rather than along straight segments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "app/ZelDoc.h"
#include "formats/DxfImportDoc.h"
#include "formats/DxfReader.h"
#include "support/TestSupport.h"
#include "support/TestUi.h"

TEST(ImportLosses, EmptyAndMisnamedFilesFailWithTheirReason)
{
    TempDir dir;
    struct Case {
        const char *name;
        const char *text;
        const char *reason;
    };
    const Case cases[] = {
        {"empty.shp", "", "LoadVector empty.shp: the file is empty."},
        {"empty.dxf", "", "LoadVector empty.dxf: the file is empty."},
        {"empty.gen", "", "LoadVector empty.gen: the file is empty."},
        {"empty.mif", "", "LoadVector empty.mif: the file is empty."},
        {"lines.dxf", "1\n10,20\n30,40\nEND\nEND\n", "LoadVector lines.dxf: this is not a DXF file: it has no SECTION."},
        {"text.shp", "1\n10,20\n30,40\nEND\nEND\n",
         "LoadVector text.shp: this is not a shapefile: it does not begin with the shapefile header."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(dir.File(c.name), std::ios::binary) << c.text;
        ScopedRecording recording;
        CZelDoc doc;
        EXPECT_FALSE(doc.ImportVector(dir.File(c.name).c_str()));
        const std::vector<std::string> messages = recording.ui.Messages();
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages[0], c.reason);
        EXPECT_TRUE(doc.Vectors().Lines().IsEmpty());
    }
}

// A spline given by fit points alone passes through every one of them,
// whatever their number or arrangement: two points, three, a straight row
// (whose end tangents give no turn), repeated points, given end tangents.
TEST(ImportLosses, FitPointSplinesPassThroughTheirPoints)
{
    struct Case {
        const char *name;
        std::vector<std::pair<double, double>> points;
        bool tangents;
    };
    const Case cases[] = {
        {"two", {{0, 0}, {10, 5}}, false},
        {"three", {{0, 0}, {10, 10}, {20, 0}}, false},
        {"a straight row", {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}, false},
        {"repeated points", {{0, 0}, {0, 0}, {10, 10}, {10, 10}, {20, 0}, {30, 10}}, false},
        {"given tangents", {{0, 0}, {30, 40}, {60, -20}, {100, 30}}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string dxf = "0\nSECTION\n2\nENTITIES\n0\nSPLINE\n71\n3\n";
        if (c.tangents)
            dxf += "12\n0\n22\n1\n13\n1\n23\n0\n";
        for (const auto &p : c.points)
            dxf += "11\n" + std::to_string(p.first) + "\n21\n" + std::to_string(p.second) + "\n";
        dxf += "0\nENDSEC\n0\nEOF\n";
        TempDir dir;
        std::ofstream(dir.File("s.dxf"), std::ios::binary) << dxf;
        ScopedRecording recording;
        DxfImportDoc doc;
        CDxfReadCounts counts;
        ASSERT_TRUE(doc.Read(dir.File("s.dxf"), &counts));
        ASSERT_EQ(counts.splines, 1);
        const CChain &line = **doc.lines.begin();
        const std::vector<CPointf> &v = line.Points();
        EXPECT_FLOAT_EQ(v.front().x, static_cast<float>(c.points.front().first));
        EXPECT_FLOAT_EQ(v.back().y, static_cast<float>(c.points.back().second));
        std::vector<double> xy;
        for (const CPointf &p : v)
            xy.insert(xy.end(), {p.x, p.y});
        for (const auto &p : c.points)
            EXPECT_LT(DistanceToPolyline(p.first, p.second, xy), 0.1) << p.first << ", " << p.second;
    }
}
