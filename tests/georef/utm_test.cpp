// Ellipsoid lookup, UTM zones and band letters, the zone texts of the
// inverse conversion, and the refusals that keep NaN out of control points.
// The numbers themselves are checked against cs2cs in the interop tests.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "georef/ControlPt.h"
#include "georef/Ellipsoid.h"
#include "georef/Utm.h"
#include "platform/UiServices.h"

namespace {

constexpr int kWgs84 = 23;

TEST(Ellipsoid, DatumTextsResolveToTheLongestNameTheyContain)
{
    const struct {
        const char *datum;
        int row;
    } cases[] = {
        {"Clarke 1866 (NAD27)", 5}, {"WGS-84 (NAD83)", 23}, {"Modified Airy", 16}, {"Airy", 1},
        {"Bessel 1841 (Nambia)", 4}, {"Bessel 1841", 3},    {"Modified Everest", 17}, {"Everest", 7},
        {"Modified Fischer 1960", 18}, {"Fischer 1960 (Mercury)", 8}, {"wgs-84", 0}, {"", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FindEllipsoid(c.datum), c.row) << c.datum;
    // The converter's list names each ellipsoid in table order.
    for (int i = 0; i < kEllipsoidLast; i++)
        EXPECT_EQ(FindEllipsoid(g_DatumChoices[i]), i + 1) << g_DatumChoices[i];
    EXPECT_EQ(g_Ellipsoids[17].radius, 6377304);
    EXPECT_EQ(g_Ellipsoids[0].radius, 0);
}

TEST(Utm, BandLetters)
{
    const struct {
        double latitude;
        char band;
    } cases[] = {{84, 'X'}, {72, 'X'}, {71.999, 'W'}, {60, 'V'}, {56, 'V'}, {55.9, 'U'}, {8, 'P'},
                 {0, 'N'},  {-0.1, 'M'}, {-33.9, 'H'}, {-72, 'D'}, {-72.1, 'C'}, {-80, 'C'}, {-80.01, 'Z'}, {84.01, 'Z'},
                 {85, 'Z'}, {NAN, 'Z'}};
    for (const auto &c : cases)
        EXPECT_EQ(UtmBandLetter(c.latitude), c.band) << c.latitude;
}

TEST(Utm, ZoneTextsWithTheNorwayAndSvalbardExceptions)
{
    const struct {
        double latitude, longitude;
        const char *zone;
    } cases[] = {
        {60, 5, "32V"},   {60, 2.9, "31V"}, {60, 12, "33V"}, {64, 5, "31W"},  {78, 5, "31X"},
        {78, 10, "33X"},  {78, 25, "35X"},  {78, 40, "37X"}, {78, 42, "38X"}, {-33.9, 18.4, "34H"},
        {0, 180, "1N"},   {0, -180, "1N"},  {0, 179.9, "60N"}, {0, 540 - 0.5, "60N"}, {85, 10, "32Z"},
    };
    for (const auto &c : cases) {
        double northing = -1, easting = -1;
        std::string zone;
        ASSERT_TRUE(ConvertGeographicToUtm(kWgs84, c.latitude, c.longitude, &northing, &easting, &zone))
            << c.latitude << " " << c.longitude;
        EXPECT_EQ(zone, c.zone) << c.latitude << " " << c.longitude;
    }
}

TEST(Utm, SouthernLatitudesCarryTheFalseNorthing)
{
    double northing = 0, easting = 0;
    std::string zone;
    ASSERT_TRUE(ConvertGeographicToUtm(kWgs84, -33.9, 18.4, &northing, &easting, &zone));
    EXPECT_GT(northing, 6.2e6);
    EXPECT_LT(northing, 6.3e6);
    ASSERT_TRUE(ConvertGeographicToUtm(kWgs84, -0.000001, 15, &northing, &easting, &zone));
    EXPECT_NEAR(northing, 10000000.0, 1.0);
}

TEST(Utm, TheCharacterAfterTheZoneNumberChoosesTheHemisphere)
{
    const struct {
        const char *zone;
        bool north;
    } cases[] = {{"33N", true}, {"33n", true}, {"33U", true}, {" 33X", true}, {"33", true}, {"33 ", true},
                 {"33M", false}, {"33C", false}, {"33m", false}, {"33 N", true}, {"33 C", false}};
    for (const auto &c : cases) {
        double latitude = 0, longitude = 0;
        ASSERT_TRUE(ConvertUtmToGeographic(kWgs84, 5000000, 500000, c.zone, &latitude, &longitude)) << c.zone;
        EXPECT_NEAR(longitude, 15.0, 1e-9) << c.zone;
        // 5000 km from the equator, northward or southward of it.
        EXPECT_NEAR(latitude, c.north ? 45.15 : -45.15, 0.01) << c.zone;
    }
    // A zone typed without its letter is northern: 3999050 m north in zone
    // 17 lies at 36.14 degrees north, where PROJ puts it, not at 54 south.
    double latitude = 0, longitude = 0;
    ASSERT_TRUE(ConvertUtmToGeographic(kWgs84, 3999050, 500000, "17", &latitude, &longitude));
    EXPECT_NEAR(latitude, 36.13, 0.01);
    EXPECT_NEAR(longitude, -81.0, 1e-9);
}

TEST(Utm, UnknownDatumsAndZonesAreRefusedAndLeaveTheOutputs)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    double a = 7, b = 8;
    std::string zone = "keep";
    EXPECT_FALSE(ConvertGeographicToUtm(FindEllipsoid("Unknown"), 45, 15, &a, &b, &zone));
    EXPECT_FALSE(ConvertGeographicToUtm(24, 45, 15, &a, &b, &zone));
    EXPECT_FALSE(ConvertUtmToGeographic(0, 5000000, 500000, "33N", &a, &b));
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 8);
    EXPECT_EQ(zone, "keep");
    EXPECT_EQ(ui.Messages().size(), 3u);
    EXPECT_TRUE(ui.Saw("Unknown datum. Please select a datum from the list."));

    ui.events.clear();
    for (const char *bad : {"", "N", "0N", "61N", "-5N", "99999999999999999999N"}) {
        EXPECT_FALSE(ConvertUtmToGeographic(kWgs84, 5000000, 500000, bad, &a, &b)) << bad;
        EXPECT_EQ(a, 7);
    }
    EXPECT_EQ(ui.Messages().size(), 6u);
    EXPECT_TRUE(ui.Saw("Invalid UTM zone. Please enter a zone number from 1 to 60."));

    // Input that gives no number is refused the same way.
    EXPECT_FALSE(ConvertGeographicToUtm(kWgs84, NAN, 15, &a, &b, &zone));
    EXPECT_FALSE(ConvertUtmToGeographic(kWgs84, INFINITY, 500000, "33N", &a, &b));
    EXPECT_EQ(a, 7);
    EXPECT_EQ(zone, "keep");
}

TEST(Utm, ControlPointTargetsConvertBothWays)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CControlPtList empty;
    EXPECT_FALSE(empty.ConvertTargetsToUtm(kWgs84));
    EXPECT_FALSE(empty.ConvertTargetsFromUtm(kWgs84, "33N"));

    CControlPtList list;
    list.AddCopy(CControlPt(10, 20, 15.25, 45.5));  // longitude, latitude
    list.AddCopy(CControlPt(30, 40, 14.5, 46.75));
    // Refusals leave every target as it was.
    EXPECT_FALSE(list.ConvertTargetsToUtm(0));
    EXPECT_FALSE(list.ConvertTargetsFromUtm(kWgs84, "x"));
    EXPECT_EQ(list.GetAt(0)->m_targetX, 15.25);
    EXPECT_EQ(ui.Messages().size(), 2u);

    // A conversion marks the points modified, so closing offers to save it.
    ASSERT_TRUE(list.ConvertTargetsToUtm(kWgs84));
    double northing = 0, easting = 0;
    std::string zone;
    ASSERT_TRUE(ConvertGeographicToUtm(kWgs84, 46.75, 14.5, &northing, &easting, &zone));
    EXPECT_EQ(zone, "33T");
    EXPECT_EQ(list.GetAt(1)->m_targetX, easting);
    EXPECT_EQ(list.GetAt(1)->m_targetY, northing);
    EXPECT_EQ(list.GetAt(1)->m_sourceX, 30);

    ASSERT_TRUE(list.ConvertTargetsFromUtm(kWgs84, "33T"));
    EXPECT_NEAR(list.GetAt(0)->m_targetX, 15.25, 1e-7);
    EXPECT_NEAR(list.GetAt(0)->m_targetY, 45.5, 1e-7);
    EXPECT_NEAR(list.GetAt(1)->m_targetX, 14.5, 1e-7);
    EXPECT_NEAR(list.GetAt(1)->m_targetY, 46.75, 1e-7);
}

// A sheet that runs over into the next zone, or across the equator, is in
// one system, its first point's: every target goes into that zone and
// hemisphere, and comes back whole from it.
TEST(Utm, ControlPointTargetsShareTheFirstPointsZone)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    struct Case {
        double lon[3], lat[3];
        const char *zone; // the first point's, as the inverse reads it
    } cases[] = {
        {{11.5, 12.5, 12.1}, {45.5, 45.6, 45.2}, "32T"},  // zones 32 and 33
        {{12.5, 11.5, 11.9}, {45.5, 45.6, 45.2}, "33T"},  // the other way round
        {{15.0, 15.2, 15.1}, {-0.3, 0.4, 0.1}, "33M"},    // south of the equator first
        {{179.5, -179.5, 179.9}, {10.0, 10.2, 10.1}, "60P"}, // over the antimeridian
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.zone);
        CControlPtList list;
        for (int i = 0; i < 3; i++)
            list.AddCopy(CControlPt(i, i, c.lon[i], c.lat[i]));
        ASSERT_TRUE(list.ConvertTargetsToUtm(kWgs84));
        ASSERT_TRUE(list.ConvertTargetsFromUtm(kWgs84, c.zone));
        for (int i = 0; i < 3; i++) {
            // The same meridian, whichever way round the globe it is given.
            EXPECT_NEAR(std::remainder(list.GetAt(i)->m_targetX - c.lon[i], 360.0), 0.0, 1e-7) << i;
            EXPECT_NEAR(list.GetAt(i)->m_targetY, c.lat[i], 1e-7) << i;
        }
    }
}

} // namespace
