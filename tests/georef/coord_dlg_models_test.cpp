// The models of the UTM and State Plane converters: values kept for the
// run, the zone chosen at opening, what each button converts, shows and
// asks, and the control-point buttons with and without an owning view.
#include <gtest/gtest.h>

#include <string>

#include "georef/ControlPt.h"
#include "georef/CoordDlgSupport.h"
#include "georef/StatePlaneDlgModel.h"
#include "georef/TargetConversion.h"
#include "georef/UtmLLDlgModel.h"
#include "platform/UiServices.h"

namespace {

// Both texts are compared whole with what the models pass to the UI, so rewording a message in the
// models means rewording it here as well.
const char kNoPoints[] = "No control point has been defined. Please use control point editor to define.";
const char kNoZone[] = "Please enter UTMZone first then convert.";

// The models keep their values in globals that outlive each dialog, and so outlive each test too.
// Resetting them in SetUp makes every test start as a fresh run would, whatever order the tests
// are run in. Messages and questions end up in the recorder, where the tests read them back.
class CoordDlgModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_UtmDatumText = "WGS-84 (NAD83)";
        g_UtmZoneText.clear();
        g_UtmValues = {};
        g_StatePlaneZoneText.clear();
        g_StatePlaneValues = {};
    }
    RecordingUiServices ui;
    // Declared after ui because it takes a reference to it: members are built in order of
    // declaration and destroyed in reverse, so the recorder is there for the whole life of the
    // scope.
    ScopedUi scope{ui};
};

TEST_F(CoordDlgModelTest, UtmValuesComeBackAtTheNextOpening)
{
    {
        CUtmLLDlgModel first;
        EXPECT_EQ(first.m_datum, "WGS-84 (NAD83)");
        EXPECT_EQ(first.m_zone, "");
        EXPECT_EQ(first.m_latitude, 0.0);
        // By plain six-degree zones, longitude 5 falls in zone 31 (0 to 6 degrees). At latitude 60
        // the widened Norwegian zone applies, hence 32V below.
        first.m_latitude = 60;
        first.m_longitude = 5;
        ASSERT_TRUE(first.LLToUtm());
        EXPECT_EQ(first.m_zone, "32V");
        // Changed after the conversion and before Keep, so the second model can only know this
        // datum if Keep stores the fields as they stand at that moment.
        first.m_datum = "Clarke 1866 (NAD27)";
        first.Keep(); // OK
    }
    // The first model is already destroyed here, so everything this one shows comes from the
    // globals.
    CUtmLLDlgModel second;
    EXPECT_EQ(second.m_datum, "Clarke 1866 (NAD27)");
    EXPECT_EQ(second.m_zone, "32V");
    EXPECT_EQ(second.m_latitude, 60.0);
    EXPECT_EQ(second.m_longitude, 5.0);
    EXPECT_GT(second.m_easting, 0.0);
}

TEST_F(CoordDlgModelTest, UtmButtonsConvertBothWays)
{
    CUtmLLDlgModel model;
    model.m_latitude = -33.9;
    // Zone number: (18.4 + 180) / 6 is 33.07, cut to 33, plus 1 gives 34. Latitude -33.9 lies in
    // band H, which runs from -40 to -32.
    model.m_longitude = 18.4;
    ASSERT_TRUE(model.LLToUtm());
    EXPECT_EQ(model.m_zone, "34H");
    // The point is about 3.75 million metres south of the equator. Counted from the southern false
    // northing of 10,000,000, that gives roughly 6.25 million.
    EXPECT_GT(model.m_northing, 6000000.0); // southern offset
    // Cleared so that the values checked next must come from UtmToLL and not from the input typed
    // above.
    model.m_latitude = model.m_longitude = 0;
    ASSERT_TRUE(model.UtmToLL());
    EXPECT_NEAR(model.m_latitude, -33.9, 1e-7);
    EXPECT_NEAR(model.m_longitude, 18.4, 1e-7);

    // No zone: the hint, and nothing moves.
    model.m_zone.clear();
    // A marker value: if the refused conversion wrote anything, the 1 would be gone.
    model.m_latitude = 1;
    EXPECT_FALSE(model.UtmToLL());
    EXPECT_EQ(model.m_latitude, 1.0);
    EXPECT_EQ(ui.Messages().back(), kNoZone);
    EXPECT_EQ(ui.events.back().icon, MsgIcon::Information);

    // A datum naming no ellipsoid is refused, the fields unchanged.
    model.m_datum = "Mars 2000";
    // With a valid zone in place, the refusal can't come from the missing-zone check and must come
    // from the datum.
    model.m_zone = "34H";
    EXPECT_FALSE(model.UtmToLL());
    EXPECT_FALSE(model.LLToUtm());
    EXPECT_EQ(model.m_zone, "34H");
    EXPECT_EQ(model.m_latitude, 1.0);
}

TEST_F(CoordDlgModelTest, UtmZoneWithoutLetterIsNorthernAndSaysSo)
{
    // The letter is a latitude band, not a compass point: S covers 32 to 40 degrees north, so 17S
    // is northern, while bands C to M are southern. Lower case and a space before the letter are
    // accepted. An empty text, a number above 60 or no number at all gives an empty result.
    const struct {
        const char *zone, *hemisphere;
    } cases[] = {{"17", "Northern hemisphere"}, {"17N", "Northern hemisphere"}, {"17S", "Northern hemisphere"},
                 {"17M", "Southern hemisphere"}, {"17 c", "Southern hemisphere"}, {"17n", "Northern hemisphere"}, {"", ""}, {"61", ""}, {"x", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(CUtmLLDlgModel::HemisphereText(c.zone), c.hemisphere) << c.zone;

    // Control points typed in zone 17 without a letter become northern
    // longitudes and latitudes, and the document's system geographic.
    CControlPtList points;
    // The first pair is the source position and the second the target. Only the target is
    // converted, here read as easting 500000 and northing 3999050.
    points.AddCopy(CControlPt(0, 0, 500000, 3999050));
    std::string coordSys;
    CPlainControlPtTargets targets(points, coordSys);
    CUtmLLDlgModel model(&targets);
    model.m_zone = "17";
    ASSERT_TRUE(model.ConvertControlPointsToLL());
    EXPECT_NEAR(points.GetAt(0)->m_targetY, 36.13, 0.01);
    // The central meridian of zone 17 is 17 * 6 - 183 = -81, and easting 500000 lies exactly on
    // it, which is why this tolerance is so much tighter than the latitude's.
    EXPECT_NEAR(points.GetAt(0)->m_targetX, -81.0, 1e-7);
    EXPECT_EQ(coordSys, "EPSG:4326");
}

TEST_F(CoordDlgModelTest, HelpTextsRunOnWithoutBreaks)
{
    CUtmLLDlgModel utm;
    utm.HelpUtm();
    utm.HelpLL();
    CStatePlaneDlgModel spl;
    spl.HelpSpl();
    spl.HelpLL();
    const std::string rules = "East Longitudes are positive, West longitudes are negative. North latitudes are "
                              "positive, South latitudes are negative. Lat and Long are in decimal degrees.";
    // An ASSERT, because the indexing below would run past the end if a message were missing.
    ASSERT_EQ(ui.Messages().size(), 4u);
    EXPECT_EQ(ui.Messages()[0], "Enter UTM coords, select Datum and then convert to lat/long." + rules);
    EXPECT_EQ(ui.Messages()[1], "Enter lat/long then convert to UTM coords. " + rules);
    EXPECT_EQ(ui.Messages()[2],
              "Select State Plane and NA Datum, enter state plane coords in correct unit to convert to lat/long." +
                  rules);
    EXPECT_EQ(ui.Messages()[3], "Enter lat/long then convert to state plane coords. " + rules);
    for (const auto &e : ui.events)
        EXPECT_EQ(e.icon, MsgIcon::Information);
}

TEST_F(CoordDlgModelTest, UtmControlPointButtons)
{
    // Without an owning view nothing happens at all.
    CUtmLLDlgModel noView;
    EXPECT_FALSE(noView.ConvertControlPointsToUtm());
    EXPECT_FALSE(noView.ConvertControlPointsToLL());
    EXPECT_TRUE(ui.events.empty());

    CControlPtList points;
    std::string coordSys;
    CPlainControlPtTargets targets(points, coordSys);
    CUtmLLDlgModel model(&targets);
    EXPECT_FALSE(model.ConvertControlPointsToUtm());
    EXPECT_EQ(ui.Messages().back(), kNoPoints);
    EXPECT_EQ(ui.events.back().icon, MsgIcon::Error);

    // Longitude 15 gives zone 33, as (15 + 180) / 6 is 32.5, cut to 32, plus 1.
    points.AddCopy(CControlPt(10, 20, 15.0, 52.0));
    ASSERT_TRUE(model.ConvertControlPointsToUtm());
    EXPECT_EQ(ui.Messages().back(), "Control points have been converted to UTM coordinates.");
    // The pointer is used again after the conversion back, so it relies on the list changing its
    // points in place.
    const CControlPt *pt = points.GetAt(0);
    EXPECT_NEAR(pt->m_targetX, 500000.0, 0.001); // central meridian of zone 33
    EXPECT_EQ(pt->m_sourceX, 10.0);

    // Back to LL needs the zone first; the hint comes after the point check.
    const size_t before = ui.events.size();
    // Converting the points to UTM leaves the model's zone field empty, so the way back has no
    // zone to work with.
    EXPECT_FALSE(model.ConvertControlPointsToLL());
    EXPECT_EQ(ui.Messages().back(), kNoZone);
    model.m_zone = "33U";
    ASSERT_TRUE(model.ConvertControlPointsToLL());
    EXPECT_EQ(ui.events.size(), before + 2); // the zone's hint, then what was done
    EXPECT_EQ(ui.Messages().back(), kConvertedToLL);
    EXPECT_NEAR(pt->m_targetX, 15.0, 1e-7);
    EXPECT_NEAR(pt->m_targetY, 52.0, 1e-7);
    // Keep was not called: the control-point conversion stores the zone by itself.
    EXPECT_EQ(g_UtmZoneText, "33U");
}

TEST_F(CoordDlgModelTest, TypedNumbers)
{
    CUtmLLDlgModel model;
    struct Case {
        const char *text;
        bool ok;
        // Spaces around a number and exponents are accepted. Refused are an empty text, a decimal
        // comma, text that is no number, a value too large for a double, and nan.
        double value;
    } cases[] = {{"12.5", true, 12.5}, {" -3e2 ", true, -300}, {"", false, 0}, {"12,5", false, 0},
                 {"abc", false, 0},    {"1e999", false, 0},    {"nan", false, 0}};
    for (const Case &c : cases) {
        // Reset for each case, so a refused text must leave 7 behind.
        model.m_northing = 7;
        EXPECT_EQ(model.TakeField(CoordField::Northing, c.text), c.ok) << c.text;
        EXPECT_EQ(model.m_northing, c.ok ? c.value : 7.0) << c.text;
    }
    // One message for each of the five refused texts, none for the two accepted.
    EXPECT_EQ(ui.Messages().size(), 5u);
    EXPECT_EQ(ui.Messages().back(), "Please enter a number.");
    EXPECT_EQ(FormatCoordNumber(200000.0), "200000");
    EXPECT_EQ(FormatCoordNumber(-85.8333333333333), "-85.8333333333333");
}

TEST_F(CoordDlgModelTest, StatePlaneOpeningSelectsTheKeptZone)
{
    {
        CStatePlaneDlgModel first;
        ASSERT_EQ(first.m_zoneList.size(), 134u);
        EXPECT_EQ(first.m_selected, 0);
        EXPECT_EQ(first.m_zone, "ALABAMA EAST - 101");
        EXPECT_EQ(first.m_datum, 1);
        EXPECT_EQ(first.m_unit, "Meters");
        // Typed in lower case on purpose: the text is kept as typed, while the list entry is found
        // regardless of case.
        first.m_zone = "north carolina - 3200";
        first.m_datum = 0;
        first.m_unit = "Feet";
        first.Keep();
    }
    CStatePlaneDlgModel second;
    EXPECT_EQ(second.m_zone, "north carolina - 3200");
    EXPECT_EQ(second.m_zoneList[second.m_selected], "NORTH CAROLINA - 3200");
    EXPECT_EQ(second.m_datum, 0);
    EXPECT_EQ(second.m_unit, "Meters"); // the unit is not kept
}

TEST_F(CoordDlgModelTest, StatePlaneButtonsAtAlabamaEastOrigin)
{
    struct Case {
        const char *unit;
        // A US survey foot is 1200/3937 m, so 200000 m becomes about 656166.67 feet. The unit name
        // is matched by exact case: "feet" converts as metres, factor 1.
        double factor;
    } cases[] = {{"Meters", 1.0}, {"Feet", 3937.0 / 1200.0}, {"feet", 1.0}};
    for (const Case &c : cases) {
        CStatePlaneDlgModel model;
        model.m_zone = "alabama east - 101";
        model.m_unit = c.unit;
        // This is the zone's origin, so the expected result is just its false easting of 200000 m
        // and a northing of 0.
        model.m_latitude = 30.5;
        model.m_longitude = -85.8333333333333;
        ASSERT_TRUE(model.LLToSpl()) << c.unit;
        EXPECT_NEAR(model.m_easting, 200000.0 * c.factor, 0.01) << c.unit;
        EXPECT_NEAR(model.m_northing, 0.0, 0.01) << c.unit;
        model.m_latitude = model.m_longitude = 0;
        ASSERT_TRUE(model.SplToLL()) << c.unit;
        EXPECT_NEAR(model.m_latitude, 30.5, 1e-8) << c.unit;
        EXPECT_NEAR(model.m_longitude, -85.8333333333333, 1e-8) << c.unit;
    }
    EXPECT_TRUE(ui.events.empty());
}

TEST_F(CoordDlgModelTest, PositiveLongitudeAsksToNegate)
{
    CStatePlaneDlgModel model;
    model.m_latitude = 30.5;
    model.m_longitude = 85.8333333333333;
    // The answer has to be queued before the call, since the question is asked during the
    // conversion.
    ui.answers = {Answer::Yes};
    ASSERT_TRUE(model.LLToSpl());
    ASSERT_EQ(ui.events.size(), 1u);
    EXPECT_EQ(ui.events[0].kind, "yesno");
    EXPECT_EQ(ui.events[0].text, "West longitude should be negative. Do you want to change to negative?");
    EXPECT_EQ(model.m_longitude, -85.8333333333333);
    EXPECT_NEAR(model.m_easting, 200000.0, 0.01);
    // Stored without a call to Keep, and with the sign already changed.
    EXPECT_EQ(g_StatePlaneValues.longitude, -85.8333333333333);

    // No: converted as entered, east of Greenwich (far off the zone).
    model.m_longitude = 85.8333333333333;
    ui.answers = {Answer::No};
    model.LLToSpl();
    EXPECT_EQ(model.m_longitude, 85.8333333333333);
    EXPECT_EQ(ui.events[1].kind, "yesno");
}

TEST_F(CoordDlgModelTest, ZonesWithoutProjectionConvertNothingSilently)
{
    struct Case {
        const char *zone;
        // The datum counts as much as the name: 0 is NAD27 and 1 is NAD83, and a zone may have a
        // projection under one and not the other. The last name is no zone at all.
        int datum;
    } cases[] = {{"MONTANA - 2500", 0}, {"GUAM ISLAND - 5400", 1}, {"NOWHERE - 1", 1}};
    for (const Case &c : cases) {
        CControlPtList points;
        // With a point in the list and a view attached, the control-point buttons get past those
        // checks and fail on the zone alone.
        points.AddCopy(CControlPt(1, 2, -110.0, 46.0));
        std::string coordSys;
        CPlainControlPtTargets targets(points, coordSys);
        CStatePlaneDlgModel model(&targets);
        model.m_zone = c.zone;
        model.m_datum = c.datum;
        model.m_latitude = 46;
        model.m_longitude = -110;
        model.m_easting = 5;
        model.m_northing = 6;
        EXPECT_FALSE(model.LLToSpl()) << c.zone;
        EXPECT_FALSE(model.SplToLL()) << c.zone;
        EXPECT_FALSE(model.ConvertControlPointsToSpl()) << c.zone;
        EXPECT_FALSE(model.ConvertControlPointsToLL()) << c.zone;
        EXPECT_EQ(model.m_easting, 5.0);
        EXPECT_EQ(model.m_latitude, 46.0);
        EXPECT_EQ(points.GetAt(0)->m_targetX, -110.0);
    }
    EXPECT_TRUE(ui.events.empty());
}

TEST_F(CoordDlgModelTest, StatePlaneControlPointButtons)
{
    CStatePlaneDlgModel noView;
    EXPECT_FALSE(noView.ConvertControlPointsToSpl());
    EXPECT_TRUE(ui.events.empty());

    CControlPtList points;
    std::string coordSys;
    CPlainControlPtTargets targets(points, coordSys);
    CStatePlaneDlgModel model(&targets);
    EXPECT_FALSE(model.ConvertControlPointsToLL());
    EXPECT_EQ(ui.Messages().back(), kNoPoints);

    // No zone is set in this test, so the one selected at opening, Alabama East, applies; the
    // point is its origin.
    points.AddCopy(CControlPt(1, 2, -85.8333333333333, 30.5));
    model.m_unit = "Feet";
    ASSERT_TRUE(model.ConvertControlPointsToSpl());
    EXPECT_EQ(ui.Messages().back(), "Control points have been converted to state plane coordinates.");
    EXPECT_NEAR(points.GetAt(0)->m_targetX, 200000.0 * 3937.0 / 1200.0, 0.01);
    const size_t before = ui.events.size();
    ASSERT_TRUE(model.ConvertControlPointsToLL());
    // One event only: a zone is already selected at opening, so no hint comes first as it does
    // with UTM.
    EXPECT_EQ(ui.events.size(), before + 1);
    EXPECT_EQ(ui.Messages().back(), kConvertedToLL);
    EXPECT_NEAR(points.GetAt(0)->m_targetX, -85.8333333333333, 1e-8);
    EXPECT_NEAR(points.GetAt(0)->m_targetY, 30.5, 1e-8);
}

} // namespace
