// The State Plane zone tables (counts, order, ellipsoids and the rows that
// tell one layout from another), zone choice by text, the projection of each
// type through GCTP with round trips, and the control-point conversions.
// Distances against cs2cs are in the interop tests.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "georef/ControlPt.h"
#include "georef/Ellipsoid.h"
#include "georef/StatePlane.h"
#include "platform/UiServices.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
extern "C" {
#include <gctp/proj.h>
}
#pragma GCC diagnostic pop

namespace {

// Checks the zone tables as plain data, then drives the projection class and the control-point
// list that use them. A zone is chosen by its list text through InitZone, after which Forward and
// Inverse work in radians and metres; a zone without a projection has type 0 and makes both
// refuse. Outputs are preset to marker values so that a refused call can be seen to leave them
// alone. Messages the code shows are caught by a recording UI for as long as its scope object
// lives. GCTP's own state is shared by all projection objects, which is why some tests use two of
// them in turn.
constexpr int kNAD83 = 1;

// A type that does not occur has no entry at all, so comparing whole maps also catches an
// unexpected type and not only a wrong count.
std::map<int, int> TypeCounts(const StatePlaneZone *table)
{
    std::map<int, int> counts;
    for (int i = 0; i < kStatePlaneZoneCount; i++)
        counts[table[i].type]++;
    return counts;
}

// Matches name and code together and returns a pointer into the table, or nullptr when no row has
// both.
const StatePlaneZone *Row(const StatePlaneZone *table, const char *name, int code)
{
    for (int i = 0; i < kStatePlaneZoneCount; i++)
        if (std::strcmp(table[i].name, name) == 0 && table[i].code == code)
            return &table[i];
    return nullptr;
}

TEST(StatePlaneTables, CountsOrderAndEllipsoids)
{
    EXPECT_EQ(TypeCounts(g_StatePlaneNAD27), (std::map<int, int>{{1, 57}, {2, 75}, {3, 1}, {4, 1}}));
    // Eleven rows lose their projection under NAD83: three of type 1, seven of type 2 and the one
    // of type 3. That takes 57 to 54 and 75 to 68, and both tables still add up to 134.
    EXPECT_EQ(TypeCounts(g_StatePlaneNAD83), (std::map<int, int>{{0, 11}, {1, 54}, {2, 68}, {4, 1}}));

    // The same rows in the same order but for the NAD83 replacements (rows from 1).
    const std::map<int, std::pair<const char *, int>> replaced = {
        {67, {"MONTANA", 2500}},  {68, {"MONTANA", 2502}},        {69, {"MONTANA", 2503}},
        {70, {"NEBRASKA", 2600}}, {71, {"NEBRASKA", 2602}},       {96, {"SOUTH CAROLINA", 3900}},
        {97, {"SOUTH CAROLINA", 3902}}, {132, {"PUERTO RICO AND VIRGIN ISLANDS", 5200}},
    };
    // Sets drop duplicates, so a size equal to the row count later proves that no two zones share
    // a text.
    std::set<std::string> lists27, lists83;
    for (int i = 0; i < kStatePlaneZoneCount; i++) {
        const StatePlaneZone &z27 = g_StatePlaneNAD27[i], &z83 = g_StatePlaneNAD83[i];
        // The keys count rows from 1 and the loop from 0: MONTANA 2500 is row 67 and index 66.
        auto r = replaced.find(i + 1);
        if (r == replaced.end()) {
            EXPECT_STREQ(z83.name, z27.name) << i;
            EXPECT_EQ(z83.code, z27.code) << i;
        } else {
            EXPECT_STREQ(z83.name, r->second.first) << i;
            EXPECT_EQ(z83.code, r->second.second) << i;
        }
        lists27.insert(ZoneListText(z27));
        lists83.insert(ZoneListText(z83));
        // Only the Michigan codes 2111 to 2113 use the enlarged ellipsoid, with a semi-major axis
        // 243.647 m longer. The squared eccentricity in p[1] is the same, since scaling an
        // ellipsoid does not change its shape. The older codes 2101 to 2103 keep the ordinary
        // figure.
        const bool michigan = z27.code >= 2111 && z27.code <= 2113;
        EXPECT_EQ(z27.p[0], michigan ? 6378450.047 : 6378206.4) << z27.name;
        EXPECT_EQ(z27.p[1], 0.006768657997291094) << z27.name;
        EXPECT_EQ(z83.p[0], 6378137.0) << z83.name;
        EXPECT_EQ(z83.p[1], 0.0066943800229) << z83.name;
    }
    EXPECT_EQ(lists27.size(), 134u); // every zone can be chosen by its text
    EXPECT_EQ(lists83.size(), 134u);
    EXPECT_STREQ(g_StatePlaneNAD27[0].name, "ALABAMA EAST");
    EXPECT_STREQ(g_StatePlaneNAD27[2].name, "ALASKA ZONE NO. 10");
    EXPECT_STREQ(g_StatePlaneNAD27[132].name, "VIRGIN ISLANDS  ST. CROIX");
    EXPECT_STREQ(g_StatePlaneNAD27[133].name, "GUAM ISLAND");

    // Compared as a set, so the message names the zones that differ whatever their place in the
    // table.
    std::set<std::string> undefined;
    for (const StatePlaneZone &z : g_StatePlaneNAD83)
        if (z.type == 0)
            undefined.insert(ZoneListText(z));
    EXPECT_EQ(undefined, (std::set<std::string>{"AMERICAN SAMOA - 5300", "CALIFORNIA VII - 407", "MICHIGAN EAST - 2101",
                                                "MICHIGAN CENTRAL/M - 2102", "MICHIGAN WEST - 2103", "MONTANA - 2502",
                                                "MONTANA - 2503", "NEBRASKA - 2602", "SOUTH CAROLINA - 3902",
                                                "VIRGIN ISLANDS  ST. CROIX - 5202", "GUAM ISLAND - 5400"}));
}

TEST(StatePlaneTables, TellingRowsAndValidAngles)
{
    // The meaning of p depends on the type. p[0] to p[2] are the semi-major axis, squared
    // eccentricity and central meridian throughout, but p[3] is a scale factor in type 1 and the
    // origin latitude in type 3. Guam under NAD83 keeps its numbers with type 0, so the type and
    // not the parameters tells whether a zone can be projected.
    const struct {
        int datum;
        const char *name;
        int type, code;
        double p[9];
    } rows[] = {
        {0, "ALABAMA EAST", 1, 101,
         {6378206.4, 0.006768657997291094, -855000.0, 0.99996, 0, 0, 303000.0, 152400.3048006096, 0}},
        {1, "ALABAMA EAST", 1, 101, {6378137.0, 0.0066943800229, -855000.0, 0.99996, 0, 0, 303000.0, 200000.0, 0}},
        {0, "NORTH CAROLINA", 2, 3200,
         {6378206.4, 0.006768657997291094, -790000.0, 1.0, 361000.0, 342000.0, 334500.0, 609601.2192024384, 0}},
        {1, "NORTH CAROLINA", 2, 3200,
         {6378137.0, 0.0066943800229, -790000.0, 1.0, 361000.0, 342000.0, 334500.0, 609601.22, 0}},
        {0, "MICHIGAN NORTH", 2, 2111,
         {6378450.047, 0.006768657997291094, -870000.0, 1.0, 470500.0, 452900.0, 444700.0, 609601.2192024384, 0}},
        {0, "GUAM ISLAND", 3, 5400,
         {6378206.4, 0.006768657997291094, 1444455.50254, 132820.87887, 50000.0, 50000.0, 0, 0, 0}},
        {0, "ALASKA ZONE NO. 1", 4, 5001,
         {6378206.4, 0.006768657997291094, -1334000.0, 0.9999, 0, -365211.6315, 570000.0, 818585.5672270928,
          575219.2451072643}},
        {1, "ALASKA ZONE NO. 1", 4, 5001,
         {6378137.0, 0.0066943800229, -1334000.0, 0.9999, 0, -365211.6315, 570000.0, 818676.7344011232,
          575097.6888751927}},
        {1, "GUAM ISLAND", 0, 5400,
         {6378137.0, 0.0066943800229, 1444455.50254, 132820.87887, 50000.0, 50000.0, 0, 0, 0}},
    };
    for (const auto &r : rows) {
        const StatePlaneZone *z = Row(r.datum == 0 ? g_StatePlaneNAD27 : g_StatePlaneNAD83, r.name, r.code);
        ASSERT_NE(z, nullptr) << r.name;
        EXPECT_EQ(z->type, r.type) << r.name;
        // Exact equality is intended. North Carolina's false easting is 609601.2192024384 in one
        // table and 609601.22 in the other, under a millimetre apart, and a tolerance could let
        // them be swapped.
        for (int i = 0; i < 9; i++)
            EXPECT_EQ(z->p[i], r.p[i]) << r.name << " p" << i;
    }

    // Every zone with a projection initialises: its packed angles are valid.
    for (int datum : {0, 1})
        for (int i = 0; i < kStatePlaneZoneCount; i++) {
            const StatePlaneZone &z = (datum == 0 ? g_StatePlaneNAD27 : g_StatePlaneNAD83)[i];
            CStatePlaneProjection projection;
            // The expected result follows the row's type, so this also proves that rows of type 0
            // are refused and not only that the others are accepted.
            EXPECT_EQ(projection.InitZone(datum, ZoneListText(z), TRUE), z.type != 0 ? TRUE : FALSE) << z.name;
        }
}

TEST(StatePlaneTables, PakszReturnsDegreesAndRefusesBadFields)
{
    // The installed GCTP's paksz gives decimal degrees (older ones gave seconds).
    long flag = 0;
    // pakcz repacks 303000 into the layout paksz reads, which gives three digits each to minutes
    // and seconds. 30 degrees 30 minutes then comes out as 30.5.
    EXPECT_DOUBLE_EQ(paksz(pakcz(303000.0), &flag), 30.5);
    EXPECT_EQ(flag, 0);
    // The sign applies to the whole angle: -855000 is -(85 + 50/60), not -85 + 50/60.
    EXPECT_DOUBLE_EQ(paksz(pakcz(-855000.0), &flag), -85.0 - 50.0 / 60.0);

    double degrees = 99;
    EXPECT_TRUE(PackedDmsToDegrees(-365211.6315, &degrees));
    EXPECT_NEAR(degrees, -(36 + 52 / 60.0 + 11.6315 / 3600.0), 1e-12);
    // In turn 70 minutes, 61 seconds, 361 degrees and a value that is not a number. The output is
    // set to 99 before each call to show that a refusal writes nothing.
    for (double bad : {307000.0, 300061.0, 3610000.0, static_cast<double>(NAN)}) {
        degrees = 99;
        EXPECT_FALSE(PackedDmsToDegrees(bad, &degrees)) << bad;
        EXPECT_EQ(degrees, 99);
    }
}

TEST(StatePlaneZones, ListAndChoiceByText)
{
    std::vector<std::string> list;
    FillZoneList(list);
    ASSERT_EQ(list.size(), 134u);
    EXPECT_EQ(list[0], "ALABAMA EAST - 101");
    // The list shows the NAD83 rows: this text is not in the NAD27 table, as the refusals below
    // confirm.
    EXPECT_EQ(list[66], "MONTANA - 2500");
    EXPECT_EQ(FindZoneIndex("MONTANA - 2500"), 66);
    // The zone text is looked for inside the given text, so characters around it do no harm. The
    // code at the end keeps zone 1 and zone 10 apart.
    EXPECT_EQ(FindZoneIndex("xx ALASKA ZONE NO. 10 - 5010 xx"), 2);
    EXPECT_EQ(FindZoneIndex("ALASKA ZONE NO. 1 - 5001"), 122);
    // Text that matches nothing also gives 0, the index of ALABAMA EAST, so the result alone does
    // not tell a miss from the first zone.
    EXPECT_EQ(FindZoneIndex("nowhere"), 0);

    RecordingUiServices ui;
    ScopedUi scope(ui);
    // A zone the datum's table does not list, or one of type 0, converts nothing.
    const struct {
        // The first text exists only under NAD83, the second names a row of type 0, and the third
        // lacks the code that belongs to a zone's text.
        int datum;
        const char *text;
    } none[] = {{0, "MONTANA - 2500"}, {kNAD83, "GUAM ISLAND - 5400"}, {kNAD83, "ALABAMA EAST"}, {kNAD83, ""}};
    for (const auto &c : none) {
        CStatePlaneProjection projection;
        EXPECT_FALSE(projection.InitZone(c.datum, c.text, TRUE)) << c.text;
        EXPECT_FALSE(projection.HasProjection());
        double e = 1, n = 2;
        EXPECT_FALSE(projection.Forward(-1.5, 0.5, &e, &n));
        EXPECT_FALSE(projection.Inverse(1000, 1000, &e, &n));
        EXPECT_EQ(e, 1);
        EXPECT_EQ(n, 2);
    }
    // An object that never saw InitZone behaves like one whose InitZone failed: type 0, and no
    // conversion.
    CStatePlaneProjection fresh;
    EXPECT_EQ(fresh.m_zone.type, 0);
    double e = 1, n = 2;
    EXPECT_FALSE(fresh.Forward(-1.5, 0.5, &e, &n));
    // Refusing for want of a zone is silent; the caller learns of it only from the return value.
    EXPECT_TRUE(ui.Messages().empty());
}

TEST(StatePlaneProjection, AlabamaEastOriginAndTypedText)
{
    // The lower-case text must find the same zone, so the match ignores case.
    for (const char *text : {"ALABAMA EAST - 101", "alabama east - 101"}) {
        CStatePlaneProjection projection;
        ASSERT_TRUE(projection.InitZone(kNAD83, text, TRUE)) << text;
        double e = 0, n = 0;
        // The longitude is rounded to seven decimals, which moves the point about 3 mm and stays
        // within the centimetre. At the origin the easting is the false easting, 200000, and the
        // northing 0.
        ASSERT_TRUE(projection.Forward(-85.8333333 * kDegToRad, 30.5 * kDegToRad, &e, &n));
        EXPECT_NEAR(e, 200000.0, 0.01);
        EXPECT_NEAR(n, 0.0, 0.01);
    }
}

// Points spread over each zone: forward then inverse comes back within
// 1e-9 degrees, for every projection type and both datums.
TEST(StatePlaneProjection, RoundTripsOfEachType)
{
    // Covers types 1 to 4, with east longitudes at Guam and a southern latitude in Samoa, where a
    // sign error would show.
    const struct {
        int datum;
        const char *zone;
        double lon, lat;
    } zones[] = {
        {kNAD83, "ALABAMA EAST - 101", -85.8, 32.0},       {0, "ALABAMA EAST - 101", -85.8, 32.0},
        {kNAD83, "NORTH CAROLINA - 3200", -79.0, 35.5},    {0, "MICHIGAN NORTH - 2111", -86.0, 46.3},
        {0, "GUAM ISLAND - 5400", 144.8, 13.45},          {kNAD83, "ALASKA ZONE NO. 1 - 5001", -134.5, 57.5},
        {0, "ALASKA ZONE NO. 1 - 5001", -134.5, 57.5},     {0, "AMERICAN SAMOA - 5300", -170.7, -14.3},
    };
    for (const auto &z : zones) {
        // One object for each direction, because the last argument of InitZone selects forward
        // with TRUE and inverse with FALSE.
        CStatePlaneProjection forward, inverse;
        ASSERT_TRUE(forward.InitZone(z.datum, z.zone, TRUE)) << z.zone;
        ASSERT_TRUE(inverse.InitZone(z.datum, z.zone, FALSE)) << z.zone;
        for (double dlon : {-1.0, 0.0, 0.7})
            for (double dlat : {-0.6, 0.0, 0.4}) {
                const double lon = (z.lon + dlon) * kDegToRad, lat = (z.lat + dlat) * kDegToRad;
                double e = 0, n = 0, lon2 = 0, lat2 = 0;
                ASSERT_TRUE(forward.Forward(lon, lat, &e, &n)) << z.zone;
                ASSERT_TRUE(inverse.Inverse(e, n, &lon2, &lat2)) << z.zone;
                // 1e-9 degrees is about 0.1 mm on the ground.
                EXPECT_NEAR(lon2 * kRadToDeg, z.lon + dlon, 1e-9) << z.zone;
                EXPECT_NEAR(lat2 * kRadToDeg, z.lat + dlat, 1e-9) << z.zone;
            }
    }
}

// GCTP keeps one zone per projection family in statics: two zones of the same
// family used in turn must each give their own answer.
TEST(StatePlaneProjection, ZonesOfOneFamilyInTurnKeepTheirOwnParameters)
{
    CStatePlaneProjection east, west;
    ASSERT_TRUE(east.InitZone(kNAD83, "ALABAMA EAST - 101", TRUE));
    // Taken before the second zone exists, as the answer to compare with later.
    double alone[2];
    ASSERT_TRUE(east.Forward(-86.0 * kDegToRad, 32.0 * kDegToRad, &alone[0], &alone[1]));
    ASSERT_TRUE(west.InitZone(kNAD83, "ALABAMA WEST - 102", TRUE));
    double inTurn[2], westOut[2];
    // By now the other zone's InitZone has run. If east did not restore its own parameters, this
    // call would project with those of Alabama West.
    ASSERT_TRUE(east.Forward(-86.0 * kDegToRad, 32.0 * kDegToRad, &inTurn[0], &inTurn[1]));
    ASSERT_TRUE(west.Forward(-86.0 * kDegToRad, 32.0 * kDegToRad, &westOut[0], &westOut[1]));
    // The same input and parameters repeat the same arithmetic, so the results must be identical
    // and not merely close.
    EXPECT_EQ(inTurn[0], alone[0]);
    EXPECT_EQ(inTurn[1], alone[1]);
    // Without this, the test would also pass if both objects answered for one zone.
    EXPECT_GT(std::fabs(westOut[0] - alone[0]), 1000.0);
}

TEST(StatePlaneProjection, GctpErrorsBecomeMessagesAndLeaveTheOutputs)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CStatePlaneProjection lambert;
    ASSERT_TRUE(lambert.InitZone(kNAD83, "NORTH CAROLINA - 3200", TRUE));
    double e = 1, n = 2;
    // A cone opened around northern parallels sends the south pole to infinity, so GCTP returns an
    // error for it.
    EXPECT_FALSE(lambert.Forward(-79.0 * kDegToRad, -90.0 * kDegToRad, &e, &n));
    EXPECT_EQ(e, 1);
    EXPECT_EQ(n, 2);
    // ASSERT, because the next check reads element 0.
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0], "Point can not be projected");

    CStatePlaneProjection poly;
    ASSERT_TRUE(poly.InitZone(0, "GUAM ISLAND - 5400", FALSE));
    // A point a million kilometres out matches no latitude, so the iteration in the polyconic
    // inverse gives up. e and n still hold 1 and 2 from the failed call above.
    EXPECT_FALSE(poly.Inverse(1e9, 1e9, &e, &n));
    EXPECT_EQ(e, 1);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(ui.Messages().back(), "Latitude failed to converge");
}

TEST(StatePlaneProjection, ControlPointTargetsInFeetAndBack)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CStatePlaneProjection projection;
    ASSERT_TRUE(projection.InitZone(kNAD83, "ALABAMA EAST - 101", TRUE));

    CControlPtList empty;
    EXPECT_FALSE(empty.ConvertTargetsToStatePlane(&projection, "Feet"));

    CControlPtList list;
    list.AddCopy(CControlPt(1, 2, -85.8333333333333333, 30.5));
    list.AddCopy(CControlPt(3, 4, -85.5, 32.25));
    EXPECT_FALSE(list.ConvertTargetsToStatePlane(nullptr, "Feet"));
    CStatePlaneProjection none;
    // The result is ignored on purpose: the zone has type 0, and an object without a projection is
    // what the next call needs.
    none.InitZone(kNAD83, "GUAM ISLAND - 5400", TRUE);
    EXPECT_FALSE(list.ConvertTargetsToStatePlane(&none, "Feet"));
    EXPECT_EQ(list.GetAt(0)->m_targetX, -85.8333333333333333);

    ASSERT_TRUE(list.ConvertTargetsToStatePlane(&projection, "Feet"));
    // 200000 m is about 656166.667 survey feet.
    EXPECT_NEAR(list.GetAt(0)->m_targetX, 200000.0 * 3937.0 / 1200.0, 0.01); // US survey feet
    EXPECT_NEAR(list.GetAt(0)->m_targetY, 0.0, 0.01);
    // Targets are overwritten in place, so the way back starts from feet and needs the same unit
    // text. The projection prepared with TRUE serves both directions here.
    ASSERT_TRUE(list.ConvertTargetsFromStatePlane(&projection, "Feet"));
    EXPECT_NEAR(list.GetAt(1)->m_targetX, -85.5, 1e-9);
    EXPECT_NEAR(list.GetAt(1)->m_targetY, 32.25, 1e-9);

    // The unit is compared exactly: "feet" means metres.
    ASSERT_TRUE(list.ConvertTargetsToStatePlane(&projection, "feet"));
    EXPECT_NEAR(list.GetAt(0)->m_targetX, 200000.0, 0.01);
    EXPECT_TRUE(ui.Messages().empty());

    // A point the projection cannot take: none converts (a list half in
    // one system and half in another places nothing right).
    CStatePlaneProjection lambert;
    ASSERT_TRUE(lambert.InitZone(kNAD83, "NORTH CAROLINA - 3200", TRUE));
    CControlPtList mixed;
    // The good point comes first on purpose: converting in place one by one would already have
    // changed it when the second fails.
    mixed.AddCopy(CControlPt(0, 0, -79.0, 33.75));
    mixed.AddCopy(CControlPt(0, 0, -79.0, -90.0));
    EXPECT_FALSE(mixed.ConvertTargetsToStatePlane(&lambert, "Meters"));
    EXPECT_EQ(mixed.GetAt(0)->m_targetX, -79.0);
    EXPECT_EQ(mixed.GetAt(0)->m_targetY, 33.75);
    EXPECT_EQ(mixed.GetAt(1)->m_targetY, -90.0);
    EXPECT_EQ(ui.Messages().size(), 1u);
    // With the bad point moved to a latitude the cone can take, the same list converts, so the
    // refusal left it usable.
    mixed.GetAt(1)->m_targetY = 34.0;
    ASSERT_TRUE(mixed.ConvertTargetsToStatePlane(&lambert, "Meters"));
    // The first point is the zone's origin, 79 west and 33 degrees 45 minutes north, so it lands
    // on the false easting with northing 0.
    EXPECT_NEAR(mixed.GetAt(0)->m_targetX, 609601.22, 0.01);
    EXPECT_NEAR(mixed.GetAt(0)->m_targetY, 0.0, 0.01);
}

} // namespace
