// The conversions of the control points' targets as one step of the
// document: every point or none, refused with the reason for coordinates a
// zone does not hold and for points converted already, and taken back
// exactly by Edit > Undo and Ctrl+Z.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "FakeToolHost.h"
#include "app/ZelDoc.h"
#include "georef/StatePlane.h"
#include "georef/TargetConversion.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"
#include "res/Resource.h"
#include "support/TestDocs.h"
#include "view/CommandUndo.h"
#include "view/RegionTool.h"
#include "view/ToolCommands.h"
#include "view/ToolRouter.h"

namespace {

// Converts the map coordinates of a document's control points and checks both outcomes: a
// conversion that goes through, and a refusal that leaves targets, coordinate system and change
// mark as they were. Targets copies the coordinates out of the document, so a state taken earlier
// can be compared with the present one. Convert takes the same steps as the buttons: build the
// undo record, convert, finish the record and give it to the router, which Edit > Undo and Ctrl+Z
// then reach. Messages and status texts end up in the recording UI.
struct Target {
    double x, y;
};

std::vector<Target> Targets(const CZelDoc &doc)
{
    std::vector<Target> out;
    for (const CControlPt *pt : doc.Georef().ControlPoints())
        out.push_back({pt->m_targetX, pt->m_targetY});
    return out;
}

void ExpectSameTargets(const std::vector<Target> &a, const std::vector<Target> &b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); i++) {
        // Exact equality is meant: a target worked back by the inverse formula could differ in its
        // last bits and would fail here.
        EXPECT_EQ(a[i].x, b[i].x) << i;
        EXPECT_EQ(a[i].y, b[i].y) << i;
    }
}

// The zone may be a bare number, which counts as northern ("17"), or carry a letter. The UTM bands
// C to M lie south of the equator and N to X north, so "34H" is a southern zone and "17N" a
// northern one.
CTargetConversion UtmToLL(const char *zone)
{
    CTargetConversion c;
    c.kind = CTargetConversion::Kind::UtmToGeographic;
    c.row = 23; // WGS-84
    c.zone = zone;
    return c;
}

class ControlPointConversionTest : public ::testing::Test {
protected:
    // The region tool is the view's default: Ctrl+Z reaches the router through it.
    void SetUp() override
    {
        // The router builds its tools from this registry, so registration has to come before
        // SetTool.
        RegisterViewTools();
        router.SetTool(kToolRegion);
    }
    void TearDown() override
    {
        // The registry is shared by all routers in the program, so the entries are cleared to keep
        // them from reaching other tests.
        for (unsigned m = 0; m < kToolModeCount; m++)
            CToolRouter::RegisterTool(m, nullptr);
    }
    // The document's conversion with its undo kept by the router, as the
    // converters' buttons run it.
    bool Convert(const CTargetConversion &c)
    {
        // The record is built before the conversion, while the document still holds the old
        // targets and coordinate system. If the conversion is refused it is simply dropped, and
        // the router keeps the step it had.
        auto undo = std::make_unique<CControlPointConversionUndo>(doc);
        if (!doc.Georef().ConvertControlPoints(c))
            return false;
        // Done runs on the converted document and before the move, which leaves undo empty.
        undo->Done(doc);
        router.KeepCommandUndo(std::move(undo));
        return true;
    }
    void AddPoints(const std::vector<Target> &targets)
    {
        int i = 0;
        for (const Target &t : targets) {
            // The image positions merely step by (100, 50) to keep the points apart; the
            // conversion deals with the targets.
            AddControlPoint(doc, 100.0 * i, 50.0 * i, t.x, t.y);
            i++;
        }
    }

    RecordingUiServices ui;
    // The order of the members counts: scope takes ui, host takes the document's address and
    // router takes host, so each is built after what it refers to and destroyed before it.
    ScopedUi scope{ui};
    CZelDoc doc;
    FakeHost host{&doc};
    CToolRouter router{host};
};

} // namespace

// Both hemispheres allow 100 km across the equator. Southern northings have 10000000 added, so
// 10040000 in zone 33M lies 40 km north of the equator and still passes, while 10100000.5 is half
// a metre too far. In the northern zone the same margin ends at -100000. The bad point comes
// first, second or third in turn, to show that the good points before it are not converted either.
TEST_F(ControlPointConversionTest, UtmToLatLongChecksEveryPointFirst)
{
    const char *refused = " The control points are not converted.";
    struct Case {
        const char *name;
        std::vector<Target> targets;
        const char *zone;
        std::string message; // "" when converted
    } cases[] = {
        {"valid zone", {{500000, 3999050}, {600000, 4100000}, {400000, 3900000}}, "17", ""},
        {"southern zone", {{500000, 6246000}, {520000, 6250000}, {510000, 6240000}}, "34H", ""},
        {"easting west of the zone",
         {{500000, 3999050}, {99999.5, 4100000}, {400000, 3900000}},
         "17",
         std::string("Control point 2 has the easting 99999.500, outside the range of a UTM zone (100000 to 900000 "
                     "m).") +
             refused},
        {"easting east of the zone",
         {{900000.25, 3999050}, {600000, 4100000}, {400000, 3900000}},
         "17",
         std::string("Control point 1 has the easting 900000.250, outside the range of a UTM zone (100000 to 900000 "
                     "m).") +
             refused},
        {"a sheet over the equator", {{500000, 10040000}, {520000, 9990000}, {510000, 9950000}}, "33M", ""},
        {"northing far south of the equator",
         {{500000, 3999050}, {600000, 4100000}, {400000, -100000.5}},
         "17",
         std::string("Control point 3 has the northing -100000.500, outside the range of a UTM zone of the northern "
                     "hemisphere (-100000 to 9400000 m).") +
             refused},
        {"northing past the pole",
         {{500000, 3999050}, {600000, 9400000.5}, {400000, 3900000}},
         "17",
         std::string("Control point 2 has the northing 9400000.500, outside the range of a UTM zone of the northern "
                     "hemisphere (-100000 to 9400000 m).") +
             refused},
        {"northing far north of the equator",
         {{500000, 10100000.5}, {600000, 9100000}, {400000, 9000000}},
         "17C",
         std::string("Control point 1 has the northing 10100000.500, outside the range of a UTM zone of the southern "
                     "hemisphere (1100000 to 10100000 m).") +
             refused},
        {"already converted",
         {{-81.0, 36.13}, {-79.9, 37.04}, {-82.1, 35.23}},
         "17",
         std::string("The control points are in longitude and latitude already.") + refused},
    };
    for (const Case &c : cases) {
        // The document is shared by all the cases and a converted one is left in EPSG:4326, so
        // points and system are set anew.
        doc.Georef().EditControlPoints()->RemoveAll();
        doc.Georef().SetCoordSys("EPSG:32617");
        AddPoints(c.targets);
        const std::vector<Target> before = Targets(doc);
        // The mark is read after the set-up, so that whatever it gains comes from the conversion.
        const auto count = doc.GetChangeMark().all;
        ui.events.clear();
        const bool converted = Convert(UtmToLL(c.zone));
        EXPECT_EQ(converted, c.message.empty()) << c.name;
        if (converted) {
            EXPECT_TRUE(ui.events.empty()) << c.name;
            EXPECT_EQ(doc.Georef().CoordSys(), "EPSG:4326") << c.name;
            EXPECT_GT(doc.GetChangeMark().all, count) << c.name;
            for (const Target &t : Targets(doc)) {
                // This checks just that the results are degrees; the next test checks values.
                EXPECT_LE(std::fabs(t.x), 180.0) << c.name;
                EXPECT_LE(std::fabs(t.y), 90.0) << c.name;
            }
        } else {
            // The assertion stops the test before an empty list is indexed below.
            ASSERT_EQ(ui.Messages().size(), 1u) << c.name;
            EXPECT_EQ(ui.Messages()[0], c.message) << c.name;
            EXPECT_EQ(ui.events[0].icon, MsgIcon::Warning) << c.name;
            ExpectSameTargets(Targets(doc), before);
            EXPECT_EQ(doc.Georef().CoordSys(), "EPSG:32617") << c.name;
            EXPECT_EQ(doc.GetChangeMark().all, count) << c.name << ": nothing changed";
        }
    }
}

TEST_F(ControlPointConversionTest, ASecondConversionIsRefusedEitherWay)
{
    AddPoints({{500000, 3999050}, {600000, 4100000}, {400000, 3900000}});
    ASSERT_TRUE(Convert(UtmToLL("17")));
    const std::vector<Target> once = Targets(doc);
    // An easting of 500000 is the central meridian, for zone 17 at 17 * 6 - 183 = -81 degrees.
    EXPECT_NEAR(once[0].x, -81.0, 1e-9);
    EXPECT_NEAR(once[0].y, 36.13, 0.01);

    EXPECT_FALSE(Convert(UtmToLL("17")));
    EXPECT_EQ(ui.Messages().back(),
              "The control points are in longitude and latitude already. The control points are not converted.");
    ExpectSameTargets(Targets(doc), once);

    // Back to UTM once, then no more.
    CTargetConversion toUtm;
    // Kind and zone keep their defaults: the default kind goes to UTM, and the result is zone 17,
    // where longitudes near -81 belong.
    toUtm.row = 23;
    ASSERT_TRUE(Convert(toUtm));
    EXPECT_EQ(doc.Georef().CoordSys(), "EPSG:32617");
    EXPECT_NEAR(Targets(doc)[1].x, 600000.0, 1e-3);
    EXPECT_NEAR(Targets(doc)[1].y, 4100000.0, 1e-3);
    const std::vector<Target> twice = Targets(doc);
    EXPECT_FALSE(Convert(toUtm));
    EXPECT_EQ(ui.Messages().back(), "The control points are not in longitude and latitude: they have been converted "
                                    "already. The control points are not converted.");
    ExpectSameTargets(Targets(doc), twice);

    // Targets of both kinds are refused by the first that does not fit.
    doc.Georef().EditControlPoints()->GetAt(2)->m_targetX = -81.5;
    doc.Georef().EditControlPoints()->GetAt(2)->m_targetY = 36.0;
    EXPECT_FALSE(Convert(toUtm));
    EXPECT_EQ(ui.Messages().back(), FormatC("Control point 1 (%.6f, %.6f) is not a longitude and latitude. The "
                                            "control points are not converted.",
                                            twice[0].x, twice[0].y));

    // State Plane: the same checks, whatever the zone.
    CStatePlaneProjection projection;
    projection.InitZone(1, "ALABAMA EAST - 101", FALSE);
    CTargetConversion fromSpl;
    fromSpl.kind = CTargetConversion::Kind::StatePlaneToGeographic;
    // The conversion keeps a pointer to this local, which must live until Convert returns.
    fromSpl.projection = &projection;
    fromSpl.unit = "Meters";
    doc.Georef().EditControlPoints()->RemoveAll();
    // These targets are degrees already, so the refusal comes before the projection matters.
    AddPoints({{-85.8, 30.5}, {-85.7, 30.6}, {-85.9, 30.4}});
    EXPECT_FALSE(Convert(fromSpl));
    EXPECT_EQ(ui.Messages().back(),
              "The control points are in longitude and latitude already. The control points are not converted.");
}

TEST_F(ControlPointConversionTest, UndoRestoresTheExactTargetsAndSystemOnce)
{
    // Targets with every bit used, and a system the conversion replaces.
    AddPoints({{512345.678901234, 4012345.678901234}, {612345.1234567891, 4112345.9876543211},
               {412345.3333333333, 3912345.6666666667}});
    doc.Georef().SetCoordSys("EPSG:32617");
    const std::vector<Target> before = Targets(doc);

    CCommandMap commands;
    AddToolCommands(commands, router, host);
    EXPECT_FALSE(CommandUiState(commands, ID_EDIT_UNDO).IsEnabled());
    ASSERT_TRUE(Convert(UtmToLL("17N")));
    EXPECT_EQ(doc.Georef().CoordSys(), "EPSG:4326");
    ASSERT_TRUE(CommandUiState(commands, ID_EDIT_UNDO).IsEnabled()) << "Undo is offered";
    commands.Execute(ID_EDIT_UNDO);
    ExpectSameTargets(Targets(doc), before);
    EXPECT_EQ(doc.Georef().CoordSys(), "EPSG:32617");
    EXPECT_EQ(ui.status, "Control point conversion taken back.");
    EXPECT_FALSE(CommandUiState(commands, ID_EDIT_UNDO).IsEnabled()) << "one step, no more";

    // Ctrl+Z the same; the undone points convert again as the first time.
    ASSERT_TRUE(Convert(UtmToLL("17N")));
    const std::vector<Target> converted = Targets(doc);
    // Here the key arrives as a letter with the Ctrl flag, and the router itself turns it into an
    // undo.
    router.Char('Z', 1, kMkControl);
    ExpectSameTargets(Targets(doc), before);
    ASSERT_TRUE(Convert(UtmToLL("17N")));
    // Equal input gives equal output to the last bit, so this also shows that the undo left
    // nothing behind that alters a new conversion.
    ExpectSameTargets(Targets(doc), converted);

    // A point moved since: the conversion is no longer there to take back.
    doc.Georef().EditControlPoints()->GetAt(0)->m_sourceX += 1;
    EXPECT_FALSE(router.CanUndo());
    router.Undo();
    ExpectSameTargets(Targets(doc), converted);
}
