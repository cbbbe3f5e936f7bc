// UTM and State Plane conversions checked against PROJ's cs2cs on the same
// ellipsoids and zone constants (no datum shift on either side).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "georef/CoordSystem.h"
#include "georef/Ellipsoid.h"
#include "georef/StatePlane.h"
#include "georef/Utm.h"
#include "support/Commands.h"
#include "support/TestSupport.h"

using testcmd::HaveProgram;
using testcmd::RunCapture;

namespace {

using Pair = std::pair<double, double>;

// cs2cs from one definition to another over (x, y) pairs: longitude and
// latitude in degrees, or easting and northing in metres.
std::vector<Pair> Cs2cs(const TempDir &dir, const std::string &from, const std::string &to,
                        const std::vector<Pair> &points)
{
    const std::string input = dir.File("points.txt");
    {
        std::ofstream f(input);
        f.precision(17);
        for (const Pair &p : points)
            f << p.first << " " << p.second << "\n";
    }
    int status = 0;
    const std::string out = RunCapture("cs2cs -f %.10f " + from + " +to " + to + " " + input + " 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    std::vector<Pair> result;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        double x = 0, y = 0;
        if (std::sscanf(line.c_str(), "%lf %lf", &x, &y) == 2)
            result.emplace_back(x, y);
    }
    EXPECT_EQ(result.size(), points.size()) << out;
    return result;
}

std::string EllipsoidDef(double a, double e2)
{
    char text[128];
    std::snprintf(text, sizeof text, "+a=%.17g +es=%.17g", a, e2);
    return text;
}

// Metres between two geographic positions close to each other.
double GroundDistance(double lat1, double lon1, double lat2, double lon2)
{
    const double metresPerDegree = 111320.0;
    const double dy = (lat1 - lat2) * metresPerDegree;
    const double dx = (lon1 - lon2) * metresPerDegree * std::cos(lat1 * kDegToRad);
    return std::hypot(dx, dy);
}

class Cs2csTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveProgram("cs2cs"))
            GTEST_SKIP() << "cs2cs (proj-bin) is not installed";
    }
    TempDir dir;
};

// Forward within a millimetre, inverse within a millimetre inside the
// standard zones, on WGS-84, GRS 1980 and Clarke 1866, with the zones of the
// exceptions among them.
TEST_F(Cs2csTest, UtmBothWaysWithinAMillimetre)
{
    std::vector<Pair> geographic; // (latitude, longitude)
    for (double lat : {-75.0, -45.0, -33.9, -10.0, -0.5, 0.5, 10.0, 33.0, 45.0, 55.0, 71.0, 80.0})
        for (double offset : {-2.9, -1.5, 0.0, 1.3, 2.9})
            geographic.emplace_back(lat, 15.0 + offset);
    geographic.emplace_back(60.0, 5.0);   // 32V
    geographic.emplace_back(78.0, 10.0);  // 33X
    geographic.emplace_back(78.0, 40.0);  // 37X
    geographic.emplace_back(78.0, 25.0);  // 35X
    geographic.emplace_back(40.0, -105.0); // 13T

    for (int row : {23, 11, 5}) {
        const std::string ellipsoid = EllipsoidDef(g_Ellipsoids[row].radius, g_Ellipsoids[row].eccSquared);
        // Group the points by zone and hemisphere: one cs2cs run each.
        std::map<std::string, std::vector<size_t>> groups;
        std::vector<Pair> ours(geographic.size());
        for (size_t i = 0; i < geographic.size(); i++) {
            std::string zone;
            ASSERT_TRUE(ConvertGeographicToUtm(row, geographic[i].first, geographic[i].second, &ours[i].second,
                                               &ours[i].first, &zone));
            const int number = std::atoi(zone.c_str());
            groups[std::to_string(number) + (geographic[i].first < 0 ? " +south" : "")].push_back(i);
        }
        for (const auto &[key, members] : groups) {
            const std::string utm = "+proj=utm +zone=" + key + " " + ellipsoid;
            std::vector<Pair> lonlat;
            for (size_t i : members)
                lonlat.emplace_back(geographic[i].second, geographic[i].first);
            const std::vector<Pair> expected = Cs2cs(dir, "+proj=longlat " + ellipsoid, utm, lonlat);
            ASSERT_EQ(expected.size(), members.size());
            const std::string zoneText = key.substr(0, key.find(' ')) + (key.find("south") == std::string::npos ? "N" : "C");
            for (size_t k = 0; k < members.size(); k++) {
                const size_t i = members[k];
                EXPECT_NEAR(ours[i].first, expected[k].first, 0.001) << "row " << row << " " << key << " lat "
                                                                      << geographic[i].first << " lon "
                                                                      << geographic[i].second;
                EXPECT_NEAR(ours[i].second, expected[k].second, 0.001) << "row " << row << " " << key << " lat "
                                                                       << geographic[i].first << " lon "
                                                                       << geographic[i].second;
                double lat = 0, lon = 0;
                ASSERT_TRUE(ConvertUtmToGeographic(row, expected[k].second, expected[k].first, zoneText, &lat, &lon));
                // The inverse series holds a millimetre within the 3 degrees of a
                // standard zone; the zones widened by the exceptions reach 5
                // degrees from their meridian, where it drifts to 7 mm.
                const double fromMeridian = std::fabs(geographic[i].second - (std::atoi(key.c_str()) * 6.0 - 183.0));
                EXPECT_LT(GroundDistance(lat, lon, geographic[i].first, geographic[i].second),
                          fromMeridian <= 3.0 ? 0.001 : 0.01)
                    << "row " << row << " " << zoneText << " lat " << geographic[i].first << " lon "
                    << geographic[i].second;
            }
        }
    }
}

// One zone of each projection type and NAD27 Michigan within a centimetre.
TEST_F(Cs2csTest, StatePlaneZonesWithinACentimetre)
{
    const std::string nad27 = "+a=6378206.4 +es=0.006768657997291094";
    const std::string nad83 = "+a=6378137 +es=0.0066943800229";
    const struct {
        int datum;
        const char *zone;
        std::string definition, ellipsoid;
        double lon, lat;
    } zones[] = {
        {1, "ALABAMA EAST - 101",
         "+proj=tmerc +lat_0=30.5 +lon_0=-85.83333333333333 +k=0.99996 +x_0=200000 +y_0=0", nad83, -85.8, 32.5},
        {1, "NORTH CAROLINA - 3200",
         "+proj=lcc +lat_1=36.166666666666664 +lat_2=34.333333333333336 +lat_0=33.75 +lon_0=-79 +x_0=609601.22 "
         "+y_0=0",
         nad83, -79.0, 35.5},
        {0, "MICHIGAN NORTH - 2111",
         "+proj=lcc +lat_1=47.083333333333336 +lat_2=45.483333333333334 +lat_0=44.78333333333333 +lon_0=-87 "
         "+x_0=609601.2192024384 +y_0=0",
         "+a=6378450.047 +es=0.006768657997291094", -86.5, 46.3},
        {0, "GUAM ISLAND - 5400",
         "+proj=poly +lat_0=13.472466352777777 +lon_0=144.74875070555555 +x_0=50000 +y_0=50000", nad27, 144.8,
         13.45},
        {1, "ALASKA ZONE NO. 1 - 5001",
         "+proj=omerc +lat_0=57 +lonc=-133.66666666666666 +alpha=-36.86989763888889 +k=0.9999 "
         "+x_0=818676.7344011232 +y_0=575097.6888751927",
         nad83, -134.5, 57.5},
    };
    for (const auto &z : zones) {
        std::vector<Pair> lonlat;
        for (double dlon : {-1.2, 0.0, 0.9})
            for (double dlat : {-0.7, 0.0, 0.6})
                lonlat.emplace_back(z.lon + dlon, z.lat + dlat);
        const std::vector<Pair> expected =
            Cs2cs(dir, "+proj=longlat " + z.ellipsoid, z.definition + " " + z.ellipsoid, lonlat);
        ASSERT_EQ(expected.size(), lonlat.size());
        CStatePlaneProjection forward, inverse;
        ASSERT_TRUE(forward.InitZone(z.datum, z.zone, TRUE)) << z.zone;
        ASSERT_TRUE(inverse.InitZone(z.datum, z.zone, FALSE)) << z.zone;
        for (size_t k = 0; k < lonlat.size(); k++) {
            double e = 0, n = 0;
            ASSERT_TRUE(forward.Forward(lonlat[k].first * kDegToRad, lonlat[k].second * kDegToRad, &e, &n));
            EXPECT_NEAR(e, expected[k].first, 0.01) << z.zone << " " << lonlat[k].first << " " << lonlat[k].second;
            EXPECT_NEAR(n, expected[k].second, 0.01) << z.zone << " " << lonlat[k].first << " " << lonlat[k].second;
            double lon = 0, lat = 0;
            ASSERT_TRUE(inverse.Inverse(expected[k].first, expected[k].second, &lon, &lat));
            EXPECT_LT(GroundDistance(lat * kRadToDeg, lon * kRadToDeg, lonlat[k].second, lonlat[k].first), 0.01)
                << z.zone;
        }
    }
}

// NAD27 UTM against PROJ's own Clarke 1866 (+ellps=clrk66), not against our
// table's figures: a semi-major axis cut to whole metres moves eastings by a
// third of a metre.
TEST_F(Cs2csTest, Nad27UtmMatchesProjClarke1866)
{
    const std::vector<Pair> lonlat = {{-88.1, 41.9}, {-87.5, 40.2}, {-89.7, 38.7}, {-86.9, 42.4}};
    const std::vector<Pair> expected = Cs2cs(dir, "+proj=longlat +ellps=clrk66", "+proj=utm +zone=16 +ellps=clrk66", lonlat);
    ASSERT_EQ(expected.size(), lonlat.size());
    const int row = FindEllipsoid("Clarke 1866 (NAD27)");
    for (size_t k = 0; k < lonlat.size(); k++) {
        double e = 0, n = 0;
        std::string zone;
        ASSERT_TRUE(ConvertGeographicToUtm(row, lonlat[k].second, lonlat[k].first, &n, &e, &zone));
        EXPECT_EQ(std::atoi(zone.c_str()), 16);
        EXPECT_NEAR(e, expected[k].first, 0.01) << lonlat[k].first << " " << lonlat[k].second;
        EXPECT_NEAR(n, expected[k].second, 0.01) << lonlat[k].first << " " << lonlat[k].second;
    }
}

// The systems the converters set are the EPSG systems GDAL knows by those
// numbers, and each one's .prj text reads back in GDAL as the same system.
TEST_F(Cs2csTest, ConverterSystemsAreThoseGdalNames)
{
    if (!HaveProgram("gdalsrsinfo"))
        GTEST_SKIP() << "gdalsrsinfo missing (gdal-bin)";
    const auto zone = [](const StatePlaneZone *table, const char *name) {
        for (int i = 0; i < kStatePlaneZoneCount; i++)
            if (std::string(table[i].name) == name)
                return table[i];
        return table[0];
    };
    const struct {
        std::string definition;
        const char *epsg;
    } cases[] = {
        {CoordSysUtm(FindEllipsoid("Clarke 1866 (NAD27)"), 16, false), "EPSG:26716"},
        {CoordSysUtm(FindEllipsoid("WGS-84 (NAD83)"), 33, true), "EPSG:32733"},
        {CoordSysUtm(FindEllipsoid("GRS 1980"), 17, false), "EPSG:26917"},
        {CoordSysStatePlane(zone(g_StatePlaneNAD83, "ALABAMA EAST"), false), "EPSG:26929"},
        {CoordSysStatePlane(zone(g_StatePlaneNAD83, "NORTH CAROLINA"), false), "EPSG:32119"},
        // Feet are US survey feet, as the zones are published.
        {CoordSysStatePlane(zone(g_StatePlaneNAD27, "ILLINOIS EAST"), true), "EPSG:26771"},
        {CoordSysStatePlane(zone(g_StatePlaneNAD83, "ILLINOIS EAST"), true), "EPSG:3435"},
        {CoordSysLonLat(), "EPSG:4326"},
        {CoordSysGeographic(FindEllipsoid("Clarke 1866 (NAD27)")), "EPSG:4267"},
        {CoordSysFromMifClause("CoordSys Earth Projection 1, 104"), "EPSG:4326"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CanonicalCoordSys(c.definition), c.epsg) << c.definition;
        const std::string prj = dir.File("layer.prj");
        {
            std::ofstream f(prj);
            f << CoordSysEsriWkt(c.definition);
        }
        const std::string ours = RunCapture("gdalsrsinfo -o proj4 '" + prj + "' 2>&1");
        const std::string theirs = RunCapture(std::string("gdalsrsinfo -o proj4 ") + c.epsg + " 2>&1");
        EXPECT_EQ(ours, theirs) << c.definition;
    }
    // A system outside EPSG keeps its definition: a foot of 1/3.2808 m, as
    // projects of earlier versions hold it.
    const std::string feet = "+proj=tmerc +lat_0=30.5 +lon_0=-85.8333333333333 +k=0.99996 +x_0=200000 +y_0=0 "
                             "+datum=NAD83 +to_meter=0.304803706413070 +no_defs +type=crs";
    EXPECT_EQ(CanonicalCoordSys(feet), feet);
    EXPECT_EQ(CoordSysEpsgCode(feet), 0);
    EXPECT_EQ(CoordSysMifClause(feet), "");
    // MIF clauses name the same system they were made from.
    for (const char *epsg : {"EPSG:26771", "EPSG:26716", "EPSG:4326"})
        EXPECT_EQ(CoordSysFromMifClause(CoordSysMifClause(epsg)), epsg) << CoordSysMifClause(epsg);
    EXPECT_EQ(CoordSysMifClause("EPSG:32119"),
              "CoordSys Earth Projection 3, 74, \"m\", -79, 33.75, 36.1666666666667, 34.3333333333333, 609601.22, 0");
    EXPECT_EQ(CoordSysMifClause(""), "");
    EXPECT_EQ(CoordSysEsriWkt("no such system"), "");
}

} // namespace

// Every projection and datum MIF has: the clause written for an EPSG system
// reads back here as that system, and GDAL, reading a MIF file that holds
// it, names the same system (or, where it names none, reads the same
// projection). A system whose projection or datum MIF lacks
// has no clause.
TEST(MifCoordSysInterop, ClausesNameTheirSystemHereAndInGdal)
{
    if (!HaveProgram("gdalsrsinfo"))
        GTEST_SKIP() << "gdalsrsinfo missing (gdal-bin)";
    TempDir dir;
    const char *const systems[] = {
        "EPSG:27700", // British National Grid: transverse Mercator on OSGB36
        "EPSG:2154",  // Lambert-93: conformal conic on RGF93
        "EPSG:2229",  // California zone 5 in US survey feet
        "EPSG:26916", "EPSG:32633", "EPSG:25832", "EPSG:26771", "EPSG:2193", "EPSG:3112", "EPSG:5070",
        "EPSG:3310",  "EPSG:3338",  "EPSG:3577",  "EPSG:6933",  "EPSG:3395", "EPSG:2263", "EPSG:4326",
        "EPSG:4258",  "EPSG:4277",  "EPSG:3021",
    };
    for (const char *epsg : systems) {
        SCOPED_TRACE(epsg);
        const std::string clause = CoordSysMifClause(epsg);
        ASSERT_FALSE(clause.empty());
        EXPECT_EQ(CoordSysFromMifClause(clause), epsg) << clause;
        WriteFileBytes(dir.File("a.mif"), "Version 300\r\nCharset \"WindowsLatin1\"\r\nDelimiter \",\"\r\n" + clause +
                                              "\r\nColumns 1\r\n  ID Integer\r\nData\r\nPoint 1 2\r\n");
        WriteFileBytes(dir.File("a.mid"), "1\r\n");
        // GDAL names the system, or at least reads the same projection.
        const std::string gdal = RunCapture("gdalsrsinfo -o epsg '" + dir.File("a.mif") + "' 2>&1");
        if (gdal.find(std::string(epsg) + "\n") == std::string::npos) {
            EXPECT_EQ(RunCapture("gdalsrsinfo -o proj4 '" + dir.File("a.mif") + "' 2>&1"),
                      RunCapture(std::string("gdalsrsinfo -o proj4 ") + epsg + " 2>&1"))
                << clause << "\n" << gdal;
        }
    }
    // World projections EPSG has no system of: the clause read back writes
    // the same clause, and GDAL reads the projection.
    for (const char *esri : {"ESRI:54030", "ESRI:54003", "ESRI:54009", "ESRI:54008"}) {
        SCOPED_TRACE(esri);
        const std::string clause = CoordSysMifClause(esri);
        ASSERT_FALSE(clause.empty());
        EXPECT_EQ(CoordSysMifClause(CoordSysFromMifClause(clause)), clause);
        WriteFileBytes(dir.File("a.mif"), "Version 300\r\nCharset \"WindowsLatin1\"\r\nDelimiter \",\"\r\n" + clause +
                                              "\r\nColumns 1\r\n  ID Integer\r\nData\r\nPoint 1 2\r\n");
        EXPECT_EQ(RunCapture("gdalsrsinfo -o proj4 '" + dir.File("a.mif") + "' 2>&1"),
                  RunCapture(std::string("gdalsrsinfo -o proj4 ") + esri + " 2>&1"));
    }
    // No projection MIF has (Krovak, an oblique Mercator whose grid angle
    // readers take differently, the azimuthal equal-area), no datum MIF
    // numbers (DHDN).
    for (const char *epsg : {"EPSG:5514", "EPSG:3078", "EPSG:3035", "EPSG:31467"})
        EXPECT_EQ(CoordSysMifClause(epsg), "") << epsg;
}
