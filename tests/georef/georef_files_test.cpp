// Control-point files, world files, raster tables and KML boxes: what is
// written, what malformed files leave behind, and which file beside an
// image counts as its georeference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "georef/ControlPt.h"
#include "georef/GeorefFiles.h"
#include "georef/Tfw.h"
#include "platform/NumberText.h"
#include "platform/UiServices.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

// Two points that a failed read must leave in place.
void FillSentinels(CControlPtList &list)
{
    // The eight coordinates all differ, so a value that was cleared, swapped or taken from the
    // wrong point shows in the comparison. The malformed-input test spells out the same two points
    // as its expected result, so the two places have to change together.
    list.AddCopy(CControlPt(1, 2, 3, 4));
    list.AddCopy(CControlPt(5, 6, 7, 8));
}

// Copies the points by value in list order, so a test can cut an expected range out of a list with
// vector iterators and hand it to ExpectPoints.
std::vector<CControlPt> PointsOf(const CControlPtList &list)
{
    std::vector<CControlPt> out;
    for (const CControlPt *p : list)
        out.push_back(*p);
    return out;
}

void ExpectPoints(const CControlPtList &list, const std::vector<CControlPt> &want, const std::string &what)
{
    // The count is asserted first because the loop indexes the list by the size of the wanted
    // vector. A failed ASSERT leaves only this helper, so the calling test still runs its
    // remaining checks.
    ASSERT_EQ(list.GetCount(), static_cast<int>(want.size())) << what;
    for (size_t i = 0; i < want.size(); i++) {
        const CControlPt *p = list.GetAt(static_cast<int>(i));
        // The doubles are compared exactly, without a tolerance: a reader has to give the same
        // double as the literal in the test.
        EXPECT_EQ(p->m_sourceX, want[i].m_sourceX) << what << " point " << i;
        EXPECT_EQ(p->m_sourceY, want[i].m_sourceY) << what << " point " << i;
        EXPECT_EQ(p->m_targetX, want[i].m_targetX) << what << " point " << i;
        EXPECT_EQ(p->m_targetY, want[i].m_targetY) << what << " point " << i;
    }
}

} // namespace

TEST(GeorefFiles, ControlPointFileIsSixDecimalsCrLfWithoutFinalLineEndAndReadsBack)
{
    TempDir dir;
    CControlPtList list;
    list.AddCopy(CControlPt(10.5, 20.25, 452000.125, 5412000.5));
    // This point covers a negative number, a plain zero and a value below the last written
    // decimal: 0.0000006 rounds up to 0.000001 in the sixth place.
    list.AddCopy(CControlPt(-1, 0, 0.0000006, -7.75));
    const std::string path = dir.File("points.cpt");
    ASSERT_TRUE(list.WriteCptFile(path.c_str()));
    EXPECT_EQ(ReadFileBytes(path), "10.500000 20.250000 452000.125000 5412000.500000\r\n"
                               "-1.000000 0.000000 0.000001 -7.750000");

    CControlPtList back;
    ASSERT_TRUE(back.ReadCptFile(path.c_str()));
    // What comes back is the rounded text, not the number that went in, so the second point is
    // expected with 0.000001. The other coordinates fit in six decimals and return unchanged.
    ExpectPoints(back, {CControlPt(10.5, 20.25, 452000.125, 5412000.5), CControlPt(-1, 0, 0.000001, -7.75)}, "cpt");

    // Points in degrees on a sheet of 0.1 m pixels (9e-7 degrees) keep a
    // hundredth of a pixel, and a zero is written without its sign.
    CControlPtList degrees;
    // 1000 pixels span 9e-4 degrees, so one pixel is 9e-7 degrees and a hundredth of it 9e-9. Six
    // decimals would merge neighbouring pixels, while nine resolve 1e-9. The expected text
    // therefore has nine decimals for the map coordinates and still six for the image coordinates.
    degrees.AddCopy(CControlPt(0, 0, 15.123456789012, 52.5));
    degrees.AddCopy(CControlPt(1000, 0, 15.123456789012 + 9e-4, 52.5));
    degrees.AddCopy(CControlPt(0, 1000, -0.0, 52.5 - 9e-4));
    ASSERT_TRUE(degrees.WriteCptFile(path.c_str()));
    EXPECT_EQ(ReadFileBytes(path), "0.000000 0.000000 15.123456789 52.500000000\r\n"
                                   "1000.000000 0.000000 15.124356789 52.500000000\r\n"
                                   "0.000000 1000.000000 0.000000000 52.499100000");
}

// Each malformed or unusual input with what the reader keeps: the points it
// gives (or, when it fails, the points that were there before).
TEST(GeorefFiles, MalformedControlPointTableAndKmlInputs)
{
    TempDir dir;
    // Must hold the same points as FillSentinels, because every failing case and the missing file
    // are compared with this vector.
    const std::vector<CControlPt> sentinels = {CControlPt(1, 2, 3, 4), CControlPt(5, 6, 7, 8)};
    enum Reader { Cpt, Tab, Kml };
    struct Case {
        const char *name;
        Reader reader;
        const char *text;
        bool ok;
        std::vector<CControlPt> points; // when ok
    } cases[] = {
        {"cpt: empty third line ends the points", Cpt, "1 2 3 4\n5 6 7 8\n\n9 10 11 12\n", true,
         {CControlPt(1, 2, 3, 4), CControlPt(5, 6, 7, 8)}},
        {"cpt: CR LF, tabs, text after the fourth number", Cpt, "1\t2  3 4 first\r\n-5e1 6 7 8\r\n", true,
         {CControlPt(1, 2, 3, 4), CControlPt(-50, 6, 7, 8)}},
        {"cpt: three numbers end the points", Cpt, "1 2 3 4\n5 6 7\n9 10 11 12", true, {CControlPt(1, 2, 3, 4)}},
        {"cpt: infinity and NaN are no coordinates", Cpt, "1 2 3 4\n1e999 2 3 4\nnan 1 1 1\n", true,
         {CControlPt(1, 2, 3, 4)}},
        {"cpt: nothing readable is an empty list", Cpt, "points follow\n1 2 3 4\n", true, {}},
        {"tab: four points, doubles kept whole", Tab,
         "!table\n!version 300\nDefinition Table\n  File \"a.tif\"\n  Type \"RASTER\"\n"
         "  (452000.123456789,5412000.987654321) (0,0) Label \"Pt 1\",\n"
         "  (452100, 5412000) (100,0) Label \"Pt 2\",\n"
         "  (452100,5411900) (100,100) Label \"Pt 3\",\n"
         "  (452000,5411900) (0,100) Label \"Pt 4\"\n"
         "  CoordSys Earth Projection 1, 104\n",
         true,
         {CControlPt(0, 0, 452000.123456789, 5412000.987654321), CControlPt(100, 0, 452100, 5412000),
          CControlPt(100, 100, 452100, 5411900), CControlPt(0, 100, 452000, 5411900)}},
        // A tie point cut or damaged is no point: the table is refused.
        {"tab: a bracket line without four numbers", Tab,
         "(1,2) (3,4)\n(garbage)\n(9,10) (11,12)\nCoordSys NonEarth Units \"m\"\n", false, {}},
        {"tab: a tie point without its closing bracket", Tab,
         "(1,2) (3,4)\n(500600,4000000) (300,30\nCoordSys NonEarth Units \"m\"\n", false, {}},
        {"tab: tie points without a CoordSys clause", Tab, "(1,2) (3,4)\n(9,10) (11,12)\n(5,6) (7,8)\n", false, {}},
        {"tab: a vector table without tie points", Tab,
         "!table\n!version 300\nDefinition Table\n Type NATIVE Charset \"WindowsLatin1\"\n Fields 1\n", false, {}},
        {"kml: no <east>", Kml,
         "<LatLonBox>\n<north>52.5</north>\n<south>52.0</south>\n<west>13.0</west>\n</LatLonBox>\n", false, {}},
        {"kml: a tag without its number", Kml,
         "<north>52.5</north>\n<south>52.0</south>\n<east>x</east>\n<west>13.0</west>\n", false, {}},
        {"kml: closing tag on the next line", Kml,
         "<north>52.5\n</north>\n<south>52.0</south>\n<east>14</east>\n<west>13.0</west>\n", false, {}},
        {"kml: indented with tabs, first box wins", Kml,
         "<kml><GroundOverlay>\n\t\t<LatLonBox>\n\t\t\t<north> 52.5 </north>\n\t<south>52.0</south>\r\n"
         "<east>14.0</east>  \n<west>-13.25</west><rotation>0</rotation>\n</LatLonBox>\n"
         "<LatLonBox><north>1</north><south>0</south><east>1</east><west>0</west></LatLonBox>\n",
         true,
         {CControlPt(0, 0, -13.25, 52.5), CControlPt(200, 0, 14, 52.5), CControlPt(200, 100, 14, 52),
          CControlPt(0, 100, -13.25, 52)}},
    };
    // Each case goes through the same steps: write the text, fill the list with the sentinels, run
    // the chosen reader, then compare. A successful read has to replace the old points rather than
    // append to them, which is why the unreadable cpt text must end with an empty list and not
    // with the two sentinels.
    for (const Case &c : cases) {
        // The name has no extension and is reused for each case: the reader is picked by the enum,
        // and the file is overwritten every time.
        const std::string path = dir.File("input");
        WriteFileBytes(path, c.text);
        CControlPtList list;
        FillSentinels(list);
        std::string coordSys = "kept";
        BOOL ok = FALSE;
        switch (c.reader) {
        case Cpt: ok = list.ReadCptFile(path.c_str()); break;
        case Tab: ok = list.ReadTabFile(path.c_str(), coordSys); break;
        // 200 and 100 are the image width and height. The box itself holds only map edges, so the
        // reader pairs them with the image corners, clockwise from the top left: (0, 0) gets west
        // and north, (200, 100) gets east and south.
        case Kml: ok = list.ReadKmlCorners(path.c_str(), 200, 100); break;
        }
        EXPECT_EQ(ok != FALSE, c.ok) << c.name;
        ExpectPoints(list, c.ok ? c.points : sentinels, c.name);
        // The coordinate system is checked only after a failure, since a table that is read
        // successfully may replace it. A refused table must leave both the points and this string
        // as they were.
        if (!c.ok) {
            EXPECT_EQ(coordSys, "kept") << c.name;
        }
    }

    // A file that is not there changes nothing.
    CControlPtList list;
    FillSentinels(list);
    std::string coordSys = "kept";
    const std::string missing = dir.File("missing");
    EXPECT_FALSE(list.ReadCptFile(missing.c_str()));
    EXPECT_FALSE(list.ReadTabFile(missing.c_str(), coordSys));
    EXPECT_FALSE(list.ReadKmlCorners(missing.c_str(), 10, 10));
    ExpectPoints(list, sentinels, "missing file");
    EXPECT_EQ(coordSys, "kept");
}

TEST(GeorefFiles, TableCoordSysLineIsKeptUnlessItCarriesBounds)
{
    TempDir dir;
    // Two tie points are enough for the reader, and the second one shows that the label and the
    // trailing comma may be absent.
    const std::string points = "(10,20) (0,0) Label \"Pt 1\"\n(30,20) (1,0)\n";
    struct Case {
        const char *clause;
        const char *expect;
    } cases[] = {
        {"  CoordSys Earth Projection 8, 104, \"m\", 9, 0, 0.9996, 500000, 0", "  CoordSys Earth Projection 8, 104, \"m\", 9, 0, 0.9996, 500000, 0"},
        {"CoordSys Earth Projection 1, 104 Bounds (-180, -90) (180, 90)", "before"},
        {"CoordSys NonEarth Units \"m\" Bounds (0, 0) (10, 10)", "before"},
        // Clauses that name no earth system: NonEarth, and the UTM zone 4
        // south that earlier versions wrote into every table.
        {"CoordSys NonEarth Units \"m\"", ""},
        {"CoordSys Earth Projection 8, 104, \"m\", 201, 0, 0.9996, 500000, 10000000", ""},
    };
    // The expected string tells three outcomes apart. The clause itself, with its leading spaces,
    // means it was taken over; "before" means the caller's string was left alone; an empty string
    // means the table declares that it has no earth system. The read succeeds in all three.
    for (const Case &c : cases) {
        const std::string path = dir.File("t.tab");
        WriteFileBytes(path, points + c.clause + "\n");
        CControlPtList list;
        std::string coordSys = "before";
        // Starts as true so that the reader has to write false for the clauses that are kept or
        // that carry bounds. Even a NonEarth clause counts as false here once it has bounds.
        bool declaresNone = true;
        ASSERT_TRUE(list.ReadTabFile(path.c_str(), coordSys, &declaresNone)) << c.clause;
        EXPECT_EQ(list.GetCount(), 2) << c.clause;
        EXPECT_EQ(coordSys, c.expect) << c.clause;
        // The flag must be true exactly when the expected string is empty. This lets a caller tell
        // a table that declares no system from one whose clause was passed over.
        EXPECT_EQ(declaresNone, std::string(c.expect).empty()) << c.clause;
    }
    // No CoordSys clause at all: the table ends before it.
    WriteFileBytes(dir.File("t.tab"), points + "Units \"m\"\n");
    CControlPtList list;
    std::string coordSys = "before", why;
    // The flag pointer may be null while a reason is still asked for. The reason names the number
    // of tie points read before the table ended, here 2.
    EXPECT_FALSE(list.ReadTabFile(dir.File("t.tab").c_str(), coordSys, nullptr, &why));
    EXPECT_EQ(why, "the table ends after its 2 tie points, without the CoordSys clause that says their coordinate "
                   "system.");
    EXPECT_EQ(coordSys, "before");
}

TEST(GeorefFiles, TableWritesThreePointsSpanningTheSheetAndTheRememberedCoordSys)
{
    TempDir dir;
    CControlPtList list;
    // Twice the triangle areas in image positions are 2976.75 for points 1, 2, 3, then 3150 for 1,
    // 2, 4, then 3307.5 for 1, 3, 4 and 3480.75 for 2, 3, 4, so the first point is left out.
    // Measured on the map, points 1, 3 and 4 would win with 726.25, so these coordinates also pin
    // down that the image positions decide.
    list.AddCopy(CControlPt(0, 0, 452000.5, 5412000));
    list.AddCopy(CControlPt(63, 0, 452031.5, 5411998.0000001));
    list.AddCopy(CControlPt(0, 47.25, 452002, 5411976.5));
    list.AddCopy(CControlPt(70, 50, 452033, 5411975));
    const std::string path = dir.File("scan.tab");
    ASSERT_TRUE(list.WriteTabFile(path.c_str(), "scan.tif"));
    // The largest triangle is that of the last three; a system not known
    // is declared as none.
    EXPECT_EQ(ReadFileBytes(path), "!table\r\n!version 300\r\n!charset WindowsLatin1\r\n\r\nDefinition Table\r\n"
                               "File \"scan.tif\"\r\nType \"RASTER\"\r\n"
                               "(452031.5,5411998.0000001) (63,0) Label \"Pt 1\",\r\n"
                               "(452002,5411976.5) (0,47.25) Label \"Pt 2\",\r\n"
                               "(452033,5411975) (70,50) Label \"Pt 3\"\r\n"
                               "CoordSys NonEarth Units \"m\"\r\n"
                               "Units \"m\"\r\n");
    CControlPtList back;
    std::string coordSys = "before";
    ASSERT_TRUE(back.ReadTabFile(path.c_str(), coordSys));
    const std::vector<CControlPt> all = PointsOf(list);
    // The expected points start at the second one, as the first was not written. The comparison is
    // exact, so the text must carry each double in full.
    ExpectPoints(back, {all.begin() + 1, all.end()}, "tab round trip");
    EXPECT_EQ(coordSys, "");

    const std::string remembered = "CoordSys Earth Projection 1, 104";
    // The same points are saved again over the same file, now with a known system. The string was
    // empty after the previous read, so the value found below can only come from the clause in the
    // file.
    ASSERT_TRUE(list.SaveGeoreferenceFile(path.c_str(), "scan.tif", TRUE, remembered));
    ASSERT_TRUE(back.ReadTabFile(path.c_str(), coordSys));
    EXPECT_EQ(coordSys, remembered);
}

TEST(GeorefFiles, TableOfPointsOnOneLineIsRefusedWithItsReason)
{
    TempDir dir;
    RecordingUiServices ui;
    // Puts the recording object in place of the user interface for this test, so the message
    // raised by the refusal can be read back from it.
    ScopedUi scope(ui);
    struct Case {
        const char *what;
        std::vector<CControlPt> points;
    } cases[] = {
        {"one image column", {{0, 0, 10, 10}, {0, 464, 20, 30}, {0, 928, 30, 50}, {0, 100, 40, 5}}},
        {"one map line", {{0, 0, 10, 10}, {100, 0, 20, 20}, {0, 100, 30, 30}}},
        {"one place", {{5, 5, 1, 1}, {5, 5, 1, 1}, {5, 5, 1, 1}}},
    };
    for (const Case &c : cases) {
        CControlPtList list;
        for (const CControlPt &p : c.points)
            list.AddCopy(p);
        const std::string path = dir.File(std::string(c.what) + ".tab");
        // Earlier messages are dropped so that the count of one below belongs to this case alone.
        ui.events.clear();
        EXPECT_FALSE(list.WriteTabFile(path.c_str(), "scan.tif")) << c.what;
        // The refusal must not leave an empty or partial table behind.
        EXPECT_FALSE(FileExists(path)) << c.what;
        ASSERT_EQ(ui.Messages().size(), 1u) << c.what;
        EXPECT_NE(ui.Messages()[0].find("lie on one line"), std::string::npos) << c.what;
    }
}

TEST(GeorefFiles, WorldFilesHoldThePixelCentreAndRoundTrip)
{
    TempDir dir;
    const std::string path = dir.File("scan.tfw");
    CTfw tfw;
    // North-up 2 m pixels: the centre of the first pixel lies 1 m in.
    tfw.Set(2, 0, 100, 0, -2, 900);
    ASSERT_TRUE(tfw.WriteWorldFile(path.c_str()));
    // The transform in memory refers to the corner of the first pixel, the file to its centre: 100
    // + 0.5 * (2 + 0) = 101 and 900 + 0.5 * (0 - 2) = 899. The lines stand in the order A, D, B,
    // E, C, F.
    EXPECT_EQ(ReadFileBytes(path), "2\r\n0\r\n0\r\n-2\r\n101\r\n899\r\n");

    struct Case {
        double a, b, c, d, e, f;
    } cases[] = {{2, 0, 100, 0, -2, 900},
                 {0.433, 0.25, 452000.1234567, 0.25, -0.433, 5412000.7654321},
                 {8.333333333333333e-05, 0, -123.4567890123, 0, -8.333333333333333e-05, 49.98765432109}};
    // The cases cover north-up pixels, a rotated map with B and D in use, and pixel sizes in
    // degrees, small enough that a general number format would turn to an exponent.
    for (const Case &c : cases) {
        CTfw out;
        out.Set(c.a, c.b, c.c, c.d, c.e, c.f);
        ASSERT_TRUE(out.WriteWorldFile(path.c_str()));
        CTfw in;
        ASSERT_TRUE(in.ReadWorldFile(path.c_str()));
        EXPECT_EQ(in.m_type, 3);
        EXPECT_EQ(in.m_A, c.a);
        EXPECT_EQ(in.m_B, c.b);
        EXPECT_EQ(in.m_D, c.d);
        EXPECT_EQ(in.m_E, c.e);
        // A, B, D and E are written as they are and must return exactly. C and F have half a pixel
        // added on writing and taken off on reading, which can cost the last bits, so they are
        // compared within a few units in the last place.
        EXPECT_DOUBLE_EQ(in.m_C, c.c);
        EXPECT_DOUBLE_EQ(in.m_F, c.f);
    }

    // Fitted from three control points: the same lines as the transform
    // those points define.
    CControlPtList points;
    points.AddCopy(CControlPt(0, 0, 100, 900));
    points.AddCopy(CControlPt(10, 0, 120, 900));
    points.AddCopy(CControlPt(0, 10, 100, 880));
    // Ten pixels cover 20 map units both ways, so the fit gives A = 2, E = -2 and the corner (100,
    // 900), and the file must hold the same bytes as the one written from the transform above.
    ASSERT_TRUE(points.SaveGeoreferenceFile(path.c_str(), "scan.tif", FALSE));
    EXPECT_EQ(ReadFileBytes(path), "2\r\n0\r\n0\r\n-2\r\n101\r\n899\r\n");
}

TEST(GeorefFiles, MalformedWorldFilesLeaveTheTransformAlone)
{
    TempDir dir;
    const char *cases[] = {
        "1\n0\n0\n-1\n100\n",         // five lines
        "1\n0\n0\n-1\n100\n\n",       // an empty sixth line
        "1\n0\nzero\n-1\n100\n900\n", // a word
        "1\n0\n0\n-1\n1e999\n900\n",  // out of range
        "0\n0\n0\n0\n100\n900\n",     // a pixel of no size
        "2\n-1\n4\n-2\n100\n900\n",    // rows along the columns
        "",
    };
    // The fifth text passes as six numbers and fails only because both pixel vectors are zero. In
    // the sixth, A * E - B * D = 2 * -2 - 4 * -1 = 0, so the transform could not be inverted.
    for (const char *text : cases) {
        const std::string path = dir.File("bad.wld");
        WriteFileBytes(path, text);
        CTfw tfw;
        // Stands for a georeference already loaded. The reader has to check all six lines before
        // it stores anything; a file that fails on its fifth line would otherwise leave a new
        // scale with the old origin.
        tfw.Set(5, 0, 7, 0, -5, 9);
        EXPECT_FALSE(tfw.ReadWorldFile(path.c_str())) << text;
        EXPECT_EQ(tfw.m_A, 5);
        EXPECT_EQ(tfw.m_C, 7);
        EXPECT_EQ(tfw.m_F, 9);
    }
    // Extra lines, words after a number and decimal commas are no harm.
    const std::string path = dir.File("long.wld");
    WriteFileBytes(path, "1 m\r\n0\r\n0\r\n-1\r\n100.5\r\n900.5\r\nextra\r\n");
    CTfw tfw;
    ASSERT_TRUE(tfw.ReadWorldFile(path.c_str()));
    // The centre (100.5, 900.5) goes back to the corner by half a pixel: 100.5 - 0.5 * (1 + 0) =
    // 100 and 900.5 - 0.5 * (0 - 1) = 901.
    EXPECT_EQ(tfw.m_C, 100);
    EXPECT_EQ(tfw.m_F, 901);
    WriteFileBytes(path, "   0.38\n  -0,01\n   0.01\n  -0,38\n 700000.50\n 4287500,50\n");
    ASSERT_TRUE(tfw.ReadWorldFile(path.c_str()));
    // With -0.01 on the second line and 0.01 on the third, this check would fail if D and B were
    // read in the wrong order.
    EXPECT_EQ(tfw.m_D, -0.01);
    EXPECT_EQ(tfw.m_E, -0.38);
    // The corner is the centre less half of D + E: 4287500.5 + 0.195 = 4287500.695.
    EXPECT_DOUBLE_EQ(tfw.m_F, 4287500.5 - 0.5 * (-0.01 - 0.38));
}

TEST(GeorefFiles, CompanionIsTheFirstOfCptWorldFilesTabKmlInEitherCase)
{
    TempDir dir;
    const std::string image = dir.File("sheet.tif");
    WriteFileBytes(image, "");
    EXPECT_EQ(FindGeoreferenceCompanion(image), "");
    // Created from the last in the order to the first; each new one wins.
    const char *names[] = {"sheet.KML", "sheet.tab", "sheet.WLD", "sheet.bpw", "sheet.JGW", "sheet.TFW", "sheet.cpt"};
    for (const char *name : names) {
        // The content is no valid georeference of any kind: the search goes by name and does not
        // look inside.
        WriteFileBytes(dir.File(name), "x");
        EXPECT_EQ(FindGeoreferenceCompanion(image), dir.File(name));
    }
    // The lower-case name goes before the upper-case one.
    WriteFileBytes(dir.File("sheet.CPT"), "x");
    EXPECT_EQ(FindGeoreferenceCompanion(image), dir.File("sheet.cpt"));

    // The kind follows from the extension alone, in any mix of cases, and these files do not
    // exist. The three world file extensions in use above besides tfw and wld belong to particular
    // image formats.
    EXPECT_EQ(GeorefKindOfPath("a.Tfw"), GeorefFileKind::WorldFile);
    EXPECT_EQ(GeorefKindOfPath("a.TAB"), GeorefFileKind::Table);
    EXPECT_EQ(GeorefKindOfPath("a.kml"), GeorefFileKind::Kml);
    EXPECT_EQ(GeorefKindOfPath("a.cpt"), GeorefFileKind::ControlPoints);
    EXPECT_EQ(GeorefKindOfPath("a.txt"), GeorefFileKind::None);
}

// The mosaic's transform of an image from each kind of companion: the map
// position of pixel corner (40, 20) and back.
TEST(GeorefFiles, ImageGeoTransformFromEachCompanion)
{
    TempDir dir;
    auto img = MakeImage(80, 40, 8, 1, RI_KIND_BLACK_IS_ZERO, 0);
    ASSERT_TRUE(img);
    // The image file itself is not written. Its path only serves to find the companion, and the
    // size comes from the image in memory. The KML case needs that size: (40, 20) is the middle of
    // 80 x 40 pixels and so the middle of the box, 10.5 and 49.5.
    const std::string image = dir.File("tile.tif");
    struct Case {
        const char *file;
        std::string text;
        double x, y; // map position of (40, 20)
    } cases[] = {
        {"tile.tfw", "2\n0\n0\n-2\n101\n899\n", 180, 860},
        {"tile.cpt", "0 0 100 900\n80 0 260 900\n0 40 100 820\n", 180, 860},
        {"tile.tab", "(100,900) (0,0)\n(260,900) (80,0)\n(100,820) (0,40)\nCoordSys NonEarth Units \"m\"\n", 180,
         860},
        {"tile.kml", "<north>50</north>\n<south>49</south>\n<east>11</east>\n<west>10</west>\n", 10.5, 49.5},
    };
    for (const Case &c : cases) {
        WriteFileBytes(dir.File(c.file), c.text);
        double x[4], y[4];
        // FALSE asks for the way from pixels to the map. The world file's centre (101, 899) means
        // the corner (100, 900), so (40, 20) maps to 100 + 2 * 40 = 180 and 900 - 2 * 20 = 860;
        // the cpt and tab texts describe the same sheet.
        ASSERT_TRUE(GetImageGeoTransform(image.c_str(), *img, x, y, FALSE)) << c.file;
        double mx, my;
        ApplyTransformRecord(x, y, kTransformBilinear, 40, 20, &mx, &my);
        EXPECT_NEAR(mx, c.x, 1e-9) << c.file;
        EXPECT_NEAR(my, c.y, 1e-9) << c.file;
        // TRUE asks for the opposite way, from the map to pixels, in the same arrays, and must
        // lead back to (40, 20).
        ASSERT_TRUE(GetImageGeoTransform(image.c_str(), *img, x, y, TRUE)) << c.file;
        double px, py;
        ApplyTransformRecord(x, y, kTransformBilinear, c.x, c.y, &px, &py);
        EXPECT_NEAR(px, 40, 1e-7) << c.file;
        EXPECT_NEAR(py, 20, 1e-7) << c.file;
        // Removed before the next case, or the search would keep finding it: a world file left
        // here would be taken before the table and the KML box. The check for no companion after
        // the loop relies on this too.
        std::remove(dir.File(c.file).c_str());
    }
    // No companion, or one that cannot be read.
    double x[4], y[4];
    EXPECT_FALSE(GetImageGeoTransform(image.c_str(), *img, x, y, FALSE));
    // A world file with three of its six lines is found but cannot be read, and the call must
    // report failure.
    WriteFileBytes(dir.File("tile.wld"), "1\n0\n0\n");
    EXPECT_FALSE(GetImageGeoTransform(image.c_str(), *img, x, y, FALSE));
}

TEST(GeorefFiles, RoundTripNumbersAreShortAndExact)
{
    // The values include some that tempt a formatter into an exponent, such as 1e-300, which has
    // to be written out with its hundreds of zeros, and 0.1 + 0.2, which needs 17 digits to return
    // as the same double.
    for (double v : {0.0, 0.5, -2.0, 452000.0, 8.333333333333333e-05, 0.1 + 0.2, 1e-300, 123456789012.34567}) {
        const std::string text = RoundTripNumber(v);
        EXPECT_EQ(text.find_first_of("eE"), std::string::npos) << text;
        EXPECT_EQ(std::stod(text), v) << text;
    }
    EXPECT_EQ(RoundTripNumber(452000), "452000");
    EXPECT_EQ(RoundTripNumber(-0.25), "-0.25");
    // A zero has no sign, in whatever form we write it.
    EXPECT_EQ(RoundTripNumber(-0.0), "0");
    EXPECT_EQ(FixedText(-0.0, 3), "0.000");
    // The sign has to be judged after rounding: -0.0004 becomes zero at three decimals and loses
    // its minus, while -0.0005001 lies just past the half, rounds to -0.001 and keeps it.
    EXPECT_EQ(FixedText(-0.0004, 3), "0.000");
    EXPECT_EQ(FixedText(-0.0005001, 3), "-0.001");
    EXPECT_EQ(FixedText(-7.0, 0), "-7");
}
