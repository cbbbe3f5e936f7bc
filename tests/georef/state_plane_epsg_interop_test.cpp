// Every State Plane zone of both tables against its EPSG system through
// PROJ: three points a zone, forward, within a centimetre. The
// EPSG system of a zone is today's (a deprecated definition never counts),
// on the zone's own geographic system, so no datum shift is involved: the
// Hawaiian, Puerto Rican and Samoan zones lie on their old island datums,
// which use the same Clarke 1866 figure as NAD27. NAD27 Guam has no
// polyconic EPSG system; it is checked against a PROJ definition in
// coord_systems_interop_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "georef/Ellipsoid.h"
#include "georef/StatePlane.h"
#include "support/Commands.h"
#include "support/TestSupport.h"

namespace {

// Runs the projection class and PROJ over the same points and compares the two results in metres.
// The table ties a datum and State Plane code to EPSG codes; the code leads to the program's own
// zone row, whose angles give the test points. The points go to a text file, a Python batch
// converts them, and the answers are read back line by line. Nothing in a line names its point, so
// the list of points and the lines written must keep one order. PROJ's figures are scaled to
// metres before the comparison, since the projection class answers in metres for both datums.
struct EpsgZone {
    // Selects the table to search and is also passed to InitZone, so it must keep the meaning of 0
    // and 1 used there.
    int datum;      // 0 NAD27, 1 NAD83
    // Only a key for finding the program's row: the zone's name and parameters come from that row,
    // so a wrong code here compares two different zones and shows up as a large distance.
    int code;       // the zone's State Plane code
    int projected;  // its EPSG projected system
    // The input longitudes and latitudes are declared to PROJ in this system. It has to be the
    // base of the projected system, or PROJ would add a datum shift that the projection class does
    // not make.
    int geographic; // that system's geographic system
    // Describes PROJ's output, not the program's. With a wrong flag, a false easting of 500000
    // feet would be read as 500000 m instead of 152400.3048 m.
    bool usFeet;    // the system counts in US survey feet
};

// Codes recur across the two datums, as 101 does with 26729 and 26929, so a row is identified by
// datum and code together. Row order is free, because the points and their answers both follow it.
const EpsgZone kZones[] = {
        {0, 101, 26729, 4267, true},
        {0, 102, 26730, 4267, true},
        {0, 5010, 26740, 4267, true},
        {0, 5300, 3102, 4169, true},
        {0, 201, 26748, 4267, true},
        {0, 202, 26749, 4267, true},
        {0, 203, 26750, 4267, true},
        {0, 301, 26751, 4267, true},
        {0, 302, 26752, 4267, true},
        {0, 401, 26741, 4267, true},
        {0, 402, 26742, 4267, true},
        {0, 403, 26743, 4267, true},
        {0, 404, 26744, 4267, true},
        {0, 405, 26745, 4267, true},
        {0, 406, 26746, 4267, true},
        {0, 407, 26799, 4267, true},
        {0, 501, 26753, 4267, true},
        {0, 502, 26754, 4267, true},
        {0, 503, 26755, 4267, true},
        {0, 600, 26756, 4267, true},
        {0, 700, 26757, 4267, true},
        {0, 901, 26758, 4267, true},
        {0, 902, 26759, 4267, true},
        {0, 903, 26760, 4267, true},
        {0, 1001, 26766, 4267, true},
        {0, 1002, 26767, 4267, true},
        {0, 5101, 3561, 4135, true},
        {0, 5102, 3562, 4135, true},
        {0, 5103, 3563, 4135, true},
        {0, 5104, 3564, 4135, true},
        {0, 5105, 3565, 4135, true},
        {0, 1101, 26768, 4267, true},
        {0, 1102, 26769, 4267, true},
        {0, 1103, 26770, 4267, true},
        {0, 1201, 26771, 4267, true},
        {0, 1202, 26772, 4267, true},
        {0, 1301, 26773, 4267, true},
        {0, 1302, 26774, 4267, true},
        {0, 1401, 26775, 4267, true},
        {0, 1402, 26776, 4267, true},
        {0, 1501, 26777, 4267, true},
        {0, 1502, 26778, 4267, true},
        {0, 1601, 26779, 4267, true},
        {0, 1602, 26780, 4267, true},
        {0, 1701, 26781, 4267, true},
        {0, 1702, 26782, 4267, true},
        {0, 1703, 32099, 4267, true},
        {0, 1801, 26783, 4267, true},
        {0, 1802, 26784, 4267, true},
        {0, 1900, 26785, 4267, true},
        {0, 2001, 26786, 4267, true},
        {0, 2002, 26787, 4267, true},
        {0, 2101, 5623, 4267, true},
        {0, 2102, 5624, 4267, true},
        {0, 2103, 5625, 4267, true},
        {0, 2111, 6966, 4267, true},
        {0, 2112, 6201, 4267, true},
        {0, 2113, 6202, 4267, true},
        {0, 2201, 26791, 4267, true},
        {0, 2202, 26792, 4267, true},
        {0, 2203, 26793, 4267, true},
        {0, 2301, 26794, 4267, true},
        {0, 2302, 26795, 4267, true},
        {0, 2401, 26796, 4267, true},
        {0, 2402, 26797, 4267, true},
        {0, 2403, 26798, 4267, true},
        {0, 2501, 32001, 4267, true},
        {0, 2502, 32002, 4267, true},
        {0, 2503, 32003, 4267, true},
        {0, 2601, 32005, 4267, true},
        {0, 2602, 32006, 4267, true},
        {0, 2701, 32007, 4267, true},
        {0, 2702, 32008, 4267, true},
        {0, 2703, 32009, 4267, true},
        {0, 2800, 32010, 4267, true},
        {0, 2900, 32011, 4267, true},
        {0, 3001, 32012, 4267, true},
        {0, 3002, 32013, 4267, true},
        {0, 3003, 32014, 4267, true},
        {0, 3101, 32015, 4267, true},
        {0, 3102, 32016, 4267, true},
        {0, 3103, 32017, 4267, true},
        {0, 3104, 4456, 4267, true},
        {0, 3200, 32019, 4267, true},
        {0, 3301, 32020, 4267, true},
        {0, 3302, 32021, 4267, true},
        {0, 3401, 32022, 4267, true},
        {0, 3402, 32023, 4267, true},
        {0, 3501, 32024, 4267, true},
        {0, 3502, 32025, 4267, true},
        {0, 3601, 32026, 4267, true},
        {0, 3602, 32027, 4267, true},
        {0, 3701, 32028, 4267, true},
        {0, 3702, 4455, 4267, true},
        {0, 3800, 32030, 4267, true},
        {0, 3901, 32031, 4267, true},
        {0, 3902, 32033, 4267, true},
        {0, 4001, 32034, 4267, true},
        {0, 4002, 32035, 4267, true},
        {0, 4100, 2204, 4267, true},
        {0, 4201, 32037, 4267, true},
        {0, 4202, 32038, 4267, true},
        {0, 4203, 32039, 4267, true},
        {0, 4204, 32040, 4267, true},
        {0, 4205, 32041, 4267, true},
        {0, 4301, 32042, 4267, true},
        {0, 4302, 32043, 4267, true},
        {0, 4303, 32044, 4267, true},
        {0, 4400, 32045, 4267, true},
        {0, 4501, 32046, 4267, true},
        {0, 4502, 32047, 4267, true},
        {0, 4601, 32048, 4267, true},
        {0, 4602, 32049, 4267, true},
        {0, 4701, 32050, 4267, true},
        {0, 4702, 32051, 4267, true},
        {0, 4801, 32052, 4267, true},
        {0, 4802, 32053, 4267, true},
        {0, 4803, 32054, 4267, true},
        {0, 4901, 32055, 4267, true},
        {0, 4902, 32056, 4267, true},
        {0, 4903, 32057, 4267, true},
        {0, 4904, 32058, 4267, true},
        {0, 5001, 26731, 4267, true},
        {0, 5002, 26732, 4267, true},
        {0, 5003, 26733, 4267, true},
        {0, 5004, 26734, 4267, true},
        {0, 5005, 26735, 4267, true},
        {0, 5006, 26736, 4267, true},
        {0, 5007, 26737, 4267, true},
        {0, 5008, 26738, 4267, true},
        {0, 5009, 26739, 4267, true},
        {0, 5201, 3991, 4139, true},
        {0, 5202, 3992, 4139, true},
        {1, 101, 26929, 4269, false},
        {1, 102, 26930, 4269, false},
        {1, 5010, 26940, 4269, false},
        {1, 201, 26948, 4269, false},
        {1, 202, 26949, 4269, false},
        {1, 203, 26950, 4269, false},
        {1, 301, 26951, 4269, false},
        {1, 302, 26952, 4269, false},
        {1, 401, 26941, 4269, false},
        {1, 402, 26942, 4269, false},
        {1, 403, 26943, 4269, false},
        {1, 404, 26944, 4269, false},
        {1, 405, 26945, 4269, false},
        {1, 406, 26946, 4269, false},
        {1, 501, 26953, 4269, false},
        {1, 502, 26954, 4269, false},
        {1, 503, 26955, 4269, false},
        {1, 600, 26956, 4269, false},
        {1, 700, 26957, 4269, false},
        {1, 901, 26958, 4269, false},
        {1, 902, 26959, 4269, false},
        {1, 903, 26960, 4269, false},
        {1, 1001, 26966, 4269, false},
        {1, 1002, 26967, 4269, false},
        {1, 5101, 26961, 4269, false},
        {1, 5102, 26962, 4269, false},
        {1, 5103, 26963, 4269, false},
        {1, 5104, 26964, 4269, false},
        {1, 5105, 26965, 4269, false},
        {1, 1101, 26968, 4269, false},
        {1, 1102, 26969, 4269, false},
        {1, 1103, 26970, 4269, false},
        {1, 1201, 26971, 4269, false},
        {1, 1202, 26972, 4269, false},
        {1, 1301, 26973, 4269, false},
        {1, 1302, 26974, 4269, false},
        {1, 1401, 26975, 4269, false},
        {1, 1402, 26976, 4269, false},
        {1, 1501, 26977, 4269, false},
        {1, 1502, 26978, 4269, false},
        {1, 1601, 2205, 4269, false},
        {1, 1602, 26980, 4269, false},
        {1, 1701, 26981, 4269, false},
        {1, 1702, 26982, 4269, false},
        {1, 1703, 32199, 4269, false},
        {1, 1801, 26983, 4269, false},
        {1, 1802, 26984, 4269, false},
        {1, 1900, 26985, 4269, false},
        {1, 2001, 26986, 4269, false},
        {1, 2002, 26987, 4269, false},
        {1, 2111, 26988, 4269, false},
        {1, 2112, 26989, 4269, false},
        {1, 2113, 26990, 4269, false},
        {1, 2201, 26991, 4269, false},
        {1, 2202, 26992, 4269, false},
        {1, 2203, 26993, 4269, false},
        {1, 2301, 26994, 4269, false},
        {1, 2302, 26995, 4269, false},
        {1, 2401, 26996, 4269, false},
        {1, 2402, 26997, 4269, false},
        {1, 2403, 26998, 4269, false},
        {1, 2500, 32100, 4269, false},
        {1, 2600, 32104, 4269, false},
        {1, 2701, 32107, 4269, false},
        {1, 2702, 32108, 4269, false},
        {1, 2703, 32109, 4269, false},
        {1, 2800, 32110, 4269, false},
        {1, 2900, 32111, 4269, false},
        {1, 3001, 32112, 4269, false},
        {1, 3002, 32113, 4269, false},
        {1, 3003, 32114, 4269, false},
        {1, 3101, 32115, 4269, false},
        {1, 3102, 32116, 4269, false},
        {1, 3103, 32117, 4269, false},
        {1, 3104, 32118, 4269, false},
        {1, 3200, 32119, 4269, false},
        {1, 3301, 32120, 4269, false},
        {1, 3302, 32121, 4269, false},
        {1, 3401, 32122, 4269, false},
        {1, 3402, 32123, 4269, false},
        {1, 3501, 32124, 4269, false},
        {1, 3502, 32125, 4269, false},
        {1, 3601, 32126, 4269, false},
        {1, 3602, 32127, 4269, false},
        {1, 3701, 32128, 4269, false},
        {1, 3702, 32129, 4269, false},
        {1, 3800, 32130, 4269, false},
        {1, 3900, 32133, 4269, false},
        {1, 4001, 32134, 4269, false},
        {1, 4002, 32135, 4269, false},
        {1, 4100, 32136, 4269, false},
        {1, 4201, 32137, 4269, false},
        {1, 4202, 32138, 4269, false},
        {1, 4203, 32139, 4269, false},
        {1, 4204, 32140, 4269, false},
        {1, 4205, 32141, 4269, false},
        {1, 4301, 32142, 4269, false},
        {1, 4302, 32143, 4269, false},
        {1, 4303, 32144, 4269, false},
        {1, 4400, 32145, 4269, false},
        {1, 4501, 32146, 4269, false},
        {1, 4502, 32147, 4269, false},
        {1, 4601, 32148, 4269, false},
        {1, 4602, 32149, 4269, false},
        {1, 4701, 32150, 4269, false},
        {1, 4702, 32151, 4269, false},
        {1, 4801, 32152, 4269, false},
        {1, 4802, 32153, 4269, false},
        {1, 4803, 32154, 4269, false},
        {1, 4901, 32155, 4269, false},
        {1, 4902, 32156, 4269, false},
        {1, 4903, 32157, 4269, false},
        {1, 4904, 32158, 4269, false},
        {1, 5001, 26931, 4269, false},
        {1, 5002, 26932, 4269, false},
        {1, 5003, 26933, 4269, false},
        {1, 5004, 26934, 4269, false},
        {1, 5005, 26935, 4269, false},
        {1, 5006, 26936, 4269, false},
        {1, 5007, 26937, 4269, false},
        {1, 5008, 26938, 4269, false},
        {1, 5009, 26939, 4269, false},
        {1, 5200, 32161, 4269, false},
};

// A linear search that returns the first row with the code, or nullptr when the table has none.
// The pointer leads into the global table itself, so it stays valid after the call and is not to
// be freed. A datum other than 0 selects the NAD83 table.
const StatePlaneZone *ZoneOf(int datum, int code)
{
    const StatePlaneZone *table = datum == 0 ? g_StatePlaneNAD27 : g_StatePlaneNAD83;
    for (int i = 0; i < kStatePlaneZoneCount; i++)
        if (table[i].code == code)
            return &table[i];
    return nullptr;
}

// Three points in the zone: around its origin, a degree or two off its
// central meridian.
std::vector<std::pair<double, double>> PointsIn(const StatePlaneZone &zone)
{
    // Both start at 0 so that a failed unpacking still leaves defined numbers to build points
    // from.
    double lon0 = 0, lat0 = 0;
    const bool polyconic = zone.type == kStatePlanePolyconic;
    // p[2] is the central meridian as packed degrees, minutes and seconds: -855000 is 85 degrees
    // 50 minutes west, or -85.8333. EXPECT is used because Google Test's ASSERT macros return
    // without a value and so do not compile in a function that returns one.
    EXPECT_TRUE(PackedDmsToDegrees(zone.p[2], &lon0));
    // The origin latitude sits in p[3] for a polyconic row and in p[6] for the other types.
    // Reading the wrong slot would unpack a scale factor or an unused zero as an angle.
    EXPECT_TRUE(PackedDmsToDegrees(polyconic ? zone.p[3] : zone.p[6], &lat0));
    // Pairs are longitude first, in degrees. For Alabama East, with origin -85.8333, 30.5, they
    // are (-85.8333, 31.5), (-86.8333, 32.2) and (-85.1333, 30.9): one on the central meridian and
    // one on each side, so a wrong sign or scale cannot cancel out.
    return {{lon0, lat0 + 1.0}, {lon0 - 1.0, lat0 + 1.7}, {lon0 + 0.7, lat0 + 0.4}};
}

// PROJ converts every zone's points in one process, through GDAL's Python
// binding: a cs2cs run per zone would open PROJ's database 256 times,
// which costs half a minute. Input lines: geographic system, projected
// system, latitude, longitude; output lines: easting and northing in the
// projected system's unit, or "error".
const char kProjBatch[] = R"(
import sys
from osgeo import osr
osr.UseExceptions()
cache = {}
for line in open(sys.argv[1]):
    g, p, lat, lon = line.split()
    if (g, p) not in cache:
        src, dst = osr.SpatialReference(), osr.SpatialReference()
        src.ImportFromEPSG(int(g))
        dst.ImportFromEPSG(int(p))
        for s in (src, dst):
            s.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
        cache[(g, p)] = osr.CoordinateTransformation(src, dst)
    try:
        x, y, _ = cache[(g, p)].TransformPoint(float(lon), float(lat))
        print("%.6f %.6f" % (x, y))
    except Exception:
        print("error")
)";

TEST(StatePlaneEpsgTest, EveryZoneWithinACentimetreOfItsEpsgSystem)
{
    const std::string python = testcmd::FindPythonWith("osgeo.osr");
    // GTEST_SKIP returns from the test, so nothing below runs with an empty interpreter path.
    if (python.empty())
        GTEST_SKIP() << "GDAL's Python binding (python3-gdal, which gdal-bin brings) is not installed";
    TempDir dir;
    const std::string script = dir.File("batch.py"), input = dir.File("points.txt");
    {
        // The enclosing block destroys the stream, which flushes and closes the script before
        // Python opens it.
        std::ofstream f(script);
        f << kProjBatch;
    }
    // Remembers what was asked on each input line, since the answer lines carry only two numbers.
    struct Point {
        const EpsgZone *zone;
        double lon, lat;
    };
    std::vector<Point> points;
    {
        std::ofstream f(input);
        // Seventeen significant digits carry a double through text unchanged. The default six
        // would write -85.833333 as -85.8333, about 3 m away on the ground and far outside the
        // centimetre allowed.
        f.precision(17);
        for (const EpsgZone &z : kZones) {
            const StatePlaneZone *zone = ZoneOf(z.datum, z.code);
            // Stops before the dereference below when a code is missing from the program's table.
            ASSERT_NE(zone, nullptr) << z.code;
            for (const auto &p : PointsIn(*zone)) {
                // The point is stored in the same step as its line is written, which keeps the two
                // in order. The address stays good because z refers to the element of kZones, not
                // to a copy.
                points.push_back({&z, p.first, p.second});
                // Latitude goes out before longitude, as the script unpacks it, although the pair
                // holds longitude first.
                f << z.geographic << " " << z.projected << " " << p.second << " " << p.first << "\n";
            }
        }
    }
    int status = 0;
    // Standard error is joined to the output so that a Python traceback appears in the failure
    // message below. The quotes keep paths with spaces whole.
    const std::string out = testcmd::RunCapture(python + " '" + script + "' '" + input + "' 2>&1", &status);
    // A script that failed as a whole ends the test here, before its error text is parsed as
    // coordinates.
    ASSERT_EQ(status, 0) << out;
    std::istringstream lines(out);
    // The US survey foot is exactly 1200/3937 m, about 0.3048006 m. The international foot, 0.3048
    // m, would put an easting of 500000 feet about 0.3 m off.
    constexpr double kUsFoot = 1200.0 / 3937.0;
    for (const Point &p : points) {
        const StatePlaneZone &zone = *ZoneOf(p.zone->datum, p.zone->code);
        // Builds the text by which InitZone finds a zone, such as "ALABAMA EAST - 101", so the
        // choice by text is exercised together with the projection.
        const std::string text = std::string(zone.name) + " - " + std::to_string(zone.code);
        const std::string label = std::string(p.zone->datum ? "NAD83 " : "NAD27 ") + text + " (EPSG:" +
                                  std::to_string(p.zone->projected) + ") at " + std::to_string(p.lon) + ", " +
                                  std::to_string(p.lat);
        std::string line;
        double x = 0, y = 0;
        // Takes exactly one line a point. A missing line fails at getline, and "error" fails
        // because sscanf reads no number; either ends the test with the zone and the line shown.
        ASSERT_TRUE(std::getline(lines, line) && std::sscanf(line.c_str(), "%lf %lf", &x, &y) == 2)
            << label << ": " << line;
        // A new object for each point, so each result depends on its own InitZone and not on the
        // zone before it. TRUE prepares the forward direction.
        CStatePlaneProjection projection;
        ASSERT_TRUE(projection.InitZone(p.zone->datum, text, TRUE)) << label;
        double easting = 0, northing = 0;
        // Forward takes radians, longitude first, while the points are kept in degrees.
        ASSERT_TRUE(projection.Forward(p.lon * kDegToRad, p.lat * kDegToRad, &easting, &northing)) << label;
        const double unit = p.zone->usFeet ? kUsFoot : 1.0;
        // Each axis has its own tolerance of 0.01 m. EXPECT lets the loop go on, so one run lists
        // all the zones that disagree and not just the first.
        EXPECT_NEAR(easting, x * unit, 0.01) << label;
        EXPECT_NEAR(northing, y * unit, 0.01) << label;
    }
}

} // namespace
