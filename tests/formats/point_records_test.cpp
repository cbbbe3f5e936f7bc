// Point files (PNT, XYZ) and the point records of the DXF, MIF, SDL and
// XYZ exports, through the export mappings and with the write's decimals.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

#include "formats/PointRecords.h"
#include "georef/Triangle.h"
#include "support/TestSupport.h"
#include "vector/AttribList.h"
#include "vector/Layer.h"

namespace {

// Opens the file for reading only, so it can show that a failed write left no file behind without
// creating one.
bool PointFileExists(const std::string &path)
{
    return std::ifstream(path).good();
}

// One point reduced to the values the files carry. Equality is exact, with no tolerance, so it
// suits only expected values written as the same floats the reader or mapping should give;
// triangulated results are compared with EXPECT_NEAR instead.
struct PtTriple {
    float id, x, y;
    bool operator==(const PtTriple &o) const { return id == o.id && x == o.x && y == o.y; }
};

std::ostream &operator<<(std::ostream &os, const PtTriple &p)
{
    return os << "(" << p.id << ": " << p.x << ", " << p.y << ")";
}

// Keeps the order of the list, so comparing the result also checks the order in which points were
// read. The id comes first here, while AddPoint takes x, y and then the id.
std::vector<PtTriple> PointTriples(const CPtList &list)
{
    std::vector<PtTriple> out;
    for (const PtItem *p : list)
        out.push_back({p->id, p->x, p->y});
    return out;
}

// Records written into a file the test opens, as the exports do.
std::string PointRecordText(const std::function<void(TextFileWriter &)> &write)
{
    TempDir dir;
    const std::string path = dir.File("records.txt");
    TextFileWriter file(path);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so
    // cannot be used in a function that returns a string.
    EXPECT_TRUE(file.IsOpen());
    write(file);
    // The writer is closed before the bytes are read back, so the text returned is that of the
    // finished file.
    EXPECT_TRUE(file.Close());
    return ReadFileBytes(path);
}

// Control points on the identity: the triangulation maps every point to itself.
void IdentityControlPoints(CControlPtList &cps)
{
    // The four corners of a 1000 by 1000 square and one point inside it. The points that the tests
    // map through this triangulation lie within that square.
    for (auto s : {std::pair<double, double>{0, 0}, {1000, 0}, {0, 1000}, {1000, 1000}, {300, 400}}) {
        CControlPt *cp = cps.AddNew();
        cp->m_sourceX = cp->m_targetX = s.first;
        cp->m_sourceY = cp->m_targetY = s.second;
    }
}

// The 999 in the fourth place is there to be noticed: if a mapping of order 3 took that term in,
// the results would be far from the expected numbers.
const double kPointAffineX[4] = {2.0, 0.5, 100.0, 999.0}; // X = 2x + 0.5y + 100 (the fourth term unused)
const double kPointAffineY[4] = {0.0, -1.0, 50.0, 999.0}; // Y = -y + 50
// The last argument is the order: 3 applies the three terms above, while the same arrays with
// order 0 leave positions as they are.
const CExportMapping kPointAffine = CExportMapping::Records(kPointAffineX, kPointAffineY, 3);
const CExportMapping kPointPixels = CExportMapping::Image();

} // namespace

// Each case is written to the same path and read twice, once in pixels and once through the
// identity triangulation. A refused case needs only a reason, so it leaves the loop before any
// points are compared.
TEST(PntRead, TheFirstLineChoosesTheForm)
{
    TempDir dir;
    struct Case {
        const char *name;
        const char *text;
        std::vector<PtTriple> points; // in pixels, and through a triangulation
        bool read;                    // false: the file is refused
    } cases[] = {
        {"comma form; END ends it", "5,100.5,200.25\n7, 1,2\nEND\n8,1,1\n", {{5, 100.5f, 200.25f}, {7, 1, 2}}, true},
        {"blank form", "5 100.5 200.25\n\t6\t10  20\r\nEND\r\n", {{5, 100.5f, 200.25f}, {6, 10, 20}}, true},
        {"CR LF lines", "1,2,3\r\n4,5,6\r\nEND\r\n", {{1, 2, 3}, {4, 5, 6}}, true},
        {"END without its line end", "1,2,3\n4,5,67\nEND", {{1, 2, 3}, {4, 5, 67}}, true},
        // A file read to its end, or with a line that is no point, is refused.
        {"a line without commas in a comma file", "5,100.5,200.25\n6 10 20\nEND\n", {}, false},
        {"no END", "1,2,3\n4,5,6\n", {}, false},
        {"a title line", "Points of the map\n1 2 3\nEND\n", {}, false},
        {"a blank before a comma", "1 ,2,3\n4,5,6\nEND\n", {}, false},
        {"an empty file", "", {}, false},
    };
    CControlPtList cps;
    IdentityControlPoints(cps);
    CTriangleList triangles;
    ASSERT_TRUE(triangles.Triangulate(cps, RECT{0, 0, 1000, 1000}, FALSE));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("p.pnt");
        WriteFileBytes(path, c.text);
        CPtList plain;
        // Set on the list before the read, because the points read are expected to take their
        // symbol size from the list.
        plain.SetSymbolSize(4);
        std::string why;
        EXPECT_EQ(ReadPntPoints(plain, path, kPointPixels, &why), c.read) << why;
        if (!c.read) {
            EXPECT_FALSE(why.empty());
            continue;
        }
        EXPECT_EQ(PointTriples(plain), c.points);
        for (const PtItem *p : plain) {
            EXPECT_EQ(p->symbolSize, 4);
            EXPECT_EQ(p->color, 0x0000FFu);
            EXPECT_EQ(p->layer, 0);
        }
        CPtList tri;
        EXPECT_TRUE(ReadPntPoints(tri, path, CExportMapping::Triangles(&triangles)));
        // ASSERT, because the loop below indexes c.points by position and a longer list would run
        // past its end.
        ASSERT_EQ(tri.GetCount(), static_cast<int>(c.points.size()));
        size_t i = 0;
        for (const PtItem *p : tri) {
            EXPECT_EQ(p->id, c.points[i].id);
            // Interpolating within a triangle may round, so positions get a small tolerance; the
            // id takes no part in the mapping and must match exactly.
            EXPECT_NEAR(p->x, c.points[i].x, 1e-3);
            EXPECT_NEAR(p->y, c.points[i].y, 1e-3);
            i++;
        }
    }
    CPtList none;
    EXPECT_FALSE(ReadPntPoints(none, dir.File("missing.pnt"), kPointPixels));
    EXPECT_FALSE(ReadXyzPoints(none, dir.File("missing.xyz")));
}

TEST(PntRead, MappedPositions)
{
    TempDir dir;
    const std::string path = dir.File("map.pnt");
    WriteFileBytes(path, "3,10,20\n4,-1.5,0.25\nEND\n");
    CPtList list;
    ASSERT_TRUE(ReadPntPoints(list, path, kPointAffine));
    // The first point gives X = 2*10 + 0.5*20 + 100 = 130 and Y = -20 + 50 = 30; the second gives
    // X = -3 + 0.125 + 100 = 97.125 and Y = -0.25 + 50 = 49.75. These are exact in float, so exact
    // equality holds.
    EXPECT_EQ(PointTriples(list), (std::vector<PtTriple>{{3, 130, 30}, {4, 97.125f, 49.75f}}));

    // Records of order 0 keep the positions as read.
    CPtList asRead;
    ASSERT_TRUE(ReadPntPoints(asRead, path, CExportMapping::Records(kPointAffineX, kPointAffineY, 0)));
    EXPECT_EQ(PointTriples(asRead), (std::vector<PtTriple>{{3, 10, 20}, {4, -1.5f, 0.25f}}));
}

TEST(XyzRead, DataLinesOnly)
{
    TempDir dir;
    const std::string path = dir.File("p.xyz");
    // A header, empty and "#" lines are no points; the last line, without
    // its line end, is whole in a file without fixed decimals.
    WriteFileBytes(path, "X Y Z\r\n1.5 2.5 100\r\n3 4 -7.25\r\n\r\n# well 9\r\n8 9 10");
    CPtList list;
    ASSERT_TRUE(ReadXyzPoints(list, path));
    // The third column becomes the id: "1.5 2.5 100" is read as point 100 at 1.5, 2.5.
    EXPECT_EQ(PointTriples(list), (std::vector<PtTriple>{{100, 1.5f, 2.5f}, {-7.25f, 3, 4}, {10, 8, 9}}));
}

TEST(PntWrite, IntegerIdsTruncateAndLinesEndInCrLf)
{
    TempDir dir;
    CPtList list;
    // The ids have fractions so that the integer form shows its rounding: 12.9 becomes 12 and -3.5
    // becomes -3, towards zero and not down to -4.
    list.AddPoint(1.5f, 2.25f, 12.9f, 11, 0);
    list.AddPoint(-3.0f, 4.0f, -3.5f, 11, 0);
    const std::string ints = dir.File("ints.pnt");
    ASSERT_TRUE(WritePntPoints(list, ints, TRUE, kPointPixels, 6));
    EXPECT_EQ(ReadFileBytes(ints), "12,1.500000,2.250000\r\n-3,-3.000000,4.000000\r\nEND\r\n");
    const std::string floats = dir.File("floats.pnt");
    ASSERT_TRUE(WritePntPoints(list, floats, FALSE, kPointPixels, 6));
    EXPECT_EQ(ReadFileBytes(floats), "12.900000,1.500000,2.250000\r\n-3.500000,-3.000000,4.000000\r\nEND\r\n");

    const std::string mapped = dir.File("mapped.pnt");
    ASSERT_TRUE(WritePntPoints(list, mapped, TRUE, kPointAffine, 6));
    // For the first point X = 3 + 1.125 + 100 = 104.125 and Y = -2.25 + 50 = 47.75; for the second
    // X = -6 + 2 + 100 = 96 and Y = -4 + 50 = 46.
    EXPECT_EQ(ReadFileBytes(mapped), "12,104.125000,47.750000\r\n-3,96.000000,46.000000\r\nEND\r\n");
    // The decimals the write chose, for the coordinates only.
    ASSERT_TRUE(WritePntPoints(list, mapped, FALSE, kPointAffine, 9));
    EXPECT_EQ(ReadFileBytes(mapped),
              "12.900000,104.125000000,47.750000000\r\n-3.500000,96.000000000,46.000000000\r\nEND\r\n");

    CPtList empty;
    const std::string none = dir.File("none.pnt");
    ASSERT_TRUE(WritePntPoints(empty, none, TRUE, kPointPixels, 6));
    // A list without points still gives a file, holding just the closing line.
    EXPECT_EQ(ReadFileBytes(none), "END\r\n");

    EXPECT_FALSE(WritePntPoints(list, dir.File("no/such/folder.pnt"), TRUE, kPointPixels, 6));
}

TEST(PntWrite, TriangulatedHonoursIntegerIdsAndFailsWithoutTriangles)
{
    TempDir dir;
    CPtList list;
    list.AddPoint(10.0f, 20.0f, 7.75f, 11, 0);
    CControlPtList cps;
    IdentityControlPoints(cps);
    CTriangleList triangles;
    ASSERT_TRUE(triangles.Triangulate(cps, RECT{0, 0, 1000, 1000}, FALSE));
    const std::string ints = dir.File("ints.pnt");
    // Starts as true so that the check below proves a successful write clears it, and not merely
    // leaves it alone.
    bool unmapped = true;
    ASSERT_TRUE(WritePntPoints(list, ints, TRUE, CExportMapping::Triangles(&triangles), 6, &unmapped));
    EXPECT_FALSE(unmapped);
    // Just the id is compared, since triangulated coordinates may differ in their last decimals.
    EXPECT_EQ(ReadFileBytes(ints).substr(0, 2), "7,");
    const std::string floats = dir.File("floats.pnt");
    ASSERT_TRUE(WritePntPoints(list, floats, FALSE, CExportMapping::Triangles(&triangles), 6));
    EXPECT_EQ(ReadFileBytes(floats).substr(0, 9), "7.750000,");

    // A point that cannot be mapped fails the file; the old file stays.
    CTriangleList none;
    // Writes to the path that already holds a good file, so the id read back afterwards shows that
    // the failed write did not replace it.
    EXPECT_FALSE(WritePntPoints(list, ints, TRUE, CExportMapping::Triangles(&none), 6, &unmapped));
    EXPECT_TRUE(unmapped);
    EXPECT_EQ(ReadFileBytes(ints).substr(0, 2), "7,");
    // A null triangle list fails in the same way, and where no file stood before, none is left.
    EXPECT_FALSE(WritePntPoints(list, dir.File("n.pnt"), TRUE, CExportMapping::Triangles(nullptr), 6));
    EXPECT_FALSE(PointFileExists(dir.File("n.pnt")));
}

TEST(PointFiles, TenThousandPointsRoundTripInAnyLocale)
{
    CPtList list;
    // The multiplications and remainders scatter the points without a random generator, so each
    // run has the same data: x from -1000 to about 1858.6, y from 0 to about 10003.3, ids from -50
    // to 194 in quarters. With a 32-bit int, i * 104729 would overflow above i = 20505, so a
    // larger count needs a wider type.
    for (int i = 0; i < 10000; i++) {
        const float x = static_cast<float>((i * 7919) % 20011) / 7.0f - 1000.0f;
        const float y = static_cast<float>((i * 104729) % 30011) / 3.0f;
        list.AddPoint(x, y, static_cast<float>(i % 977) * 0.25f - 50.0f, 11, 0);
    }
    TempDir dir;
    // Leaves both files in the folder under the tag, for check to read, and returns their bytes
    // for the comparison between locales.
    auto writeBoth = [&](const std::string &tag) {
        const std::string pnt = dir.File(tag + ".pnt");
        const std::string xyz = dir.File(tag + ".xyz");
        EXPECT_TRUE(WritePntPoints(list, pnt, FALSE, kPointPixels, 6));
        TextFileWriter file(xyz);
        EXPECT_TRUE(WriteXyzPoints(list, file, kPointPixels, 6));
        EXPECT_TRUE(file.Close());
        return std::make_pair(ReadFileBytes(pnt), ReadFileBytes(xyz));
    };
    const auto inC = writeBoth("c");

    // An ASSERT that fails in here returns from the lambda alone, so the test goes on and still
    // reaches the line that restores the locale.
    auto check = [&](const std::string &tag) {
        CPtList pnt, xyz;
        ASSERT_TRUE(ReadPntPoints(pnt, dir.File(tag + ".pnt"), kPointPixels));
        ASSERT_TRUE(ReadXyzPoints(xyz, dir.File(tag + ".xyz")));
        // Both counts must be right before the loop, which advances three iterators but tests only
        // the first for its end.
        ASSERT_EQ(pnt.GetCount(), 10000);
        ASSERT_EQ(xyz.GetCount(), 10000);
        auto a = list.begin();
        auto b = pnt.begin();
        auto c = xyz.begin();
        for (; a != list.end(); ++a, ++b, ++c) {
            for (const PtItem *r : {*b, *c}) {
                // The tolerance is relative above 1 and absolute below it: a coordinate of 10000
                // may be off by 0.01, one of 0.5 by 0.000001.
                ASSERT_NEAR(r->x, (*a)->x, 1e-6 * std::max(1.0f, std::fabs((*a)->x)));
                ASSERT_NEAR(r->y, (*a)->y, 1e-6 * std::max(1.0f, std::fabs((*a)->y)));
                ASSERT_NEAR(r->id, (*a)->id, 1e-6);
            }
        }
    };
    check("c");

    // A locale with a decimal comma must change neither the bytes written
    // nor the numbers read.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    // A setlocale call that fails changes nothing, so the early return has no locale to restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        GTEST_LOG_(INFO) << "de_DE.UTF-8 is not installed; checked in the C locale only";
        return;
    }
    const auto inGerman = writeBoth("de");
    check("de");
    // The locale belongs to the whole process; left in place, it would carry over into the tests
    // that run after this one.
    std::setlocale(LC_ALL, old.c_str());
    EXPECT_EQ(inGerman.first, inC.first);
    EXPECT_EQ(inGerman.second, inC.second);
}

TEST(PointRecords, Xyz)
{
    CPtList list;
    list.AddPoint(1.5f, 2.0f, 9.25f, 11, 0);
    EXPECT_EQ(PointRecordText([&](TextFileWriter &f) { WriteXyzPoints(list, f, kPointPixels, 6); }),
              "1.500000 2.000000 9.250000\r\n");
    // X = 3 + 1 + 100 = 104 and Y = -2 + 50 = 48 take the eight decimals asked for, while the id
    // in the third column keeps six.
    EXPECT_EQ(PointRecordText([&](TextFileWriter &f) { WriteXyzPoints(list, f, kPointAffine, 8); }),
              "104.00000000 48.00000000 9.250000\r\n");
    CTriangleList none;
    EXPECT_EQ(PointRecordText([&](TextFileWriter &f) {
                  // The failure must also leave no partial record: the text expected from this
                  // call is empty.
                  EXPECT_FALSE(WriteXyzPoints(list, f, CExportMapping::Triangles(&none), 6));
              }),
              "");
}

TEST(PointRecords, DxfPointsOnTheirLayers)
{
    CLayerList layers;
    CLayer *wells = layers.AddNewLayer();
    wells->m_name = "Wells";
    CPtList list;
    // AddPoint returns the new item, which lets the layer be set in the same statement. Points
    // refer to layers by id, and the export looks up the name.
    list.AddPoint(10.0f, 20.0f, 5.5f, 11, 0)->layer = wells->m_id;
    list.AddPoint(1.0f, 2.0f, -1.0f, 11, 0)->layer = 7; // no layer has id 7

    // FALSE leaves out the Z value, so neither record has a group 30. The point whose layer id is
    // not in the table goes to "Default".
    const std::string flat = PointRecordText([&](TextFileWriter &f) { WriteDxfPoints(list, f, kPointPixels, 6, FALSE, &layers); });
    EXPECT_EQ(flat, "0\r\nPOINT\r\n8\r\nWells\r\n10\r\n10.000000\r\n20\r\n20.000000\r\n"
                    "0\r\nPOINT\r\n8\r\nDefault\r\n10\r\n1.000000\r\n20\r\n2.000000\r\n");

    // Pixel space with the y axis turned up (workspace 0..499) and Z = ID.
    const std::string scaled =
        PointRecordText([&](TextFileWriter &f) {
            WriteDxfPoints(list, f, CExportMapping::Scaled(0.5f, -1.0f, 1.0f, 499.0f), 6, TRUE, &layers);
        });
    // X = 10 * 0.5 + 1 = 6 and Y = 20 * -1 + 499 = 479; group 30 carries the id, 5.5.
    EXPECT_NE(scaled.find("10\r\n6.000000\r\n20\r\n479.000000\r\n30\r\n5.500000\r\n"), std::string::npos);

    const std::string mapped =
        PointRecordText([&](TextFileWriter &f) { WriteDxfPoints(list, f, kPointAffine, 7, TRUE, &layers); });
    // Seven decimals apply to X and Y; the Z taken from the id stays at six.
    EXPECT_NE(mapped.find("10\r\n130.0000000\r\n20\r\n30.0000000\r\n30\r\n5.500000\r\n"), std::string::npos);
    // Without a layer table every point is on "Default".
    const std::string unmapped =
        PointRecordText([&](TextFileWriter &f) { WriteDxfPoints(list, f, kPointPixels, 6, FALSE, nullptr); });
    EXPECT_NE(unmapped.find("8\r\nDefault\r\n10\r\n10.000000\r\n20\r\n20.000000\r\n"), std::string::npos);

    // A layer name with a line break stays on its one line.
    wells->m_name = "Deep\nwells";
    const std::string broken =
        PointRecordText([&](TextFileWriter &f) { WriteDxfPoints(list, f, kPointPixels, 6, FALSE, &layers); });
    // DXF alternates a line with a group code and a line with its value, so a raw line break in
    // the name would put every later pair out of step. The break is written as a space.
    EXPECT_NE(broken.find("8\r\nDeep wells\r\n"), std::string::npos);
}

TEST(PointRecords, MifAndSdl)
{
    CPtList list;
    list.AddPoint(10.7f, 20.2f, 12.9f, 11, 0);
    list.AddPoint(-3.7f, 5.0f, -3.7f, 11, 0);
    // MIF records carry no id. 20.2 has no exact float, and the nearest one shows as 20.200001 at
    // six decimals.
    EXPECT_EQ(PointRecordText([&](TextFileWriter &f) { WriteMifPoints(list, f, kPointPixels, 6); }),
              "Point 10.700000 20.200001\r\nPoint -3.700000 5.000000\r\n");
    // X = 21.4 + 10.1 + 100 = 131.5 and Y = 50 - 20.200001 = 29.799999, so the float's rounding
    // carries through the mapping.
    EXPECT_EQ(PointRecordText([&](TextFileWriter &f) { WriteMifPoints(list, f, kPointAffine, 6); }),
              "Point 131.500000 29.799999\r\nPoint 95.100000 45.000000\r\n");

    CAttribList attributes;
    // Keyed by 12, which the point with id 12.9 finds once its id is truncated. No entry exists
    // for -3, so that point gets a made-up name and no description field.
    attributes.AddEntry(12, "Well", "Deep well");
    // In pixels SDL writes whole numbers whatever decimals are passed, truncated towards zero:
    // 10.7 becomes 10 and -3.7 becomes -3.
    EXPECT_EQ(PointRecordText([&](TextFileWriter &f) { WriteSdlPoints(list, f, &attributes, kPointPixels, 6); }),
              "M, \"Well\", \"12\", \"Deep well\", 1\r\n10,20\r\n"
              "M, \"Point -3\", \"-3\", 1\r\n-3,5\r\n");
    const std::string mapped =
        PointRecordText([&](TextFileWriter &f) { WriteSdlPoints(list, f, nullptr, kPointAffine, 6); });
    // With a mapping the coordinates do take the six decimals, and without an attribute list both
    // points fall back to the name made from the id.
    EXPECT_EQ(mapped, "M, \"Point 12\", \"12\", 1\r\n131.500000,29.799999\r\n"
                      "M, \"Point -3\", \"-3\", 1\r\n95.100000,45.000000\r\n");

    CControlPtList cps;
    IdentityControlPoints(cps);
    CTriangleList triangles;
    ASSERT_TRUE(triangles.Triangulate(cps, RECT{0, 0, 1000, 1000}, FALSE));
    CPtList one;
    one.AddPoint(100.0f, 200.0f, 12.0f, 11, 0);
    const std::string tri =
        PointRecordText([&](TextFileWriter &f) {
            WriteSdlPoints(one, f, &attributes, CExportMapping::Triangles(&triangles), 6);
        });
    // Compares the first line alone, which shows that attributes are also found on the
    // triangulated path; the coordinates after it may vary in their last decimals.
    EXPECT_EQ(tri.substr(0, tri.find("\r\n")), "M, \"Well\", \"12\", \"Deep well\", 1");
}
