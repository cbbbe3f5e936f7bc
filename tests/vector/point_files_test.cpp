// Point files (PNT, XYZ) and the point records of the DXF, MIF, SDL and
// XYZ exports.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

#include "georef/Triangle.h"
#include "support/TestSupport.h"
#include "vector/AttribList.h"
#include "vector/Layer.h"
#include "vector/PtList.h"

namespace {

// Tells whether the path can be opened for reading. The failed triangulated export uses it to show
// that no file was left behind.
bool Exists(const std::string &path)
{
    return std::ifstream(path).good();
}

// Equality is exact, so it suits values that survive reading unchanged, such as 100.5f. The order
// is ID, x, y as in a PNT line, whereas AddPoint takes x, y and then the ID.
struct Pt {
    float id, x, y;
    bool operator==(const Pt &o) const { return id == o.id && x == o.x && y == o.y; }
};

std::ostream &operator<<(std::ostream &os, const Pt &p)
{
    return os << "(" << p.id << ": " << p.x << ", " << p.y << ")";
}

std::vector<Pt> Points(const CPtList &list)
{
    std::vector<Pt> out;
    for (const PtItem *p : list)
        out.push_back({p->id, p->x, p->y});
    return out;
}

// Records written into a file the test opens, as the exports do.
std::string Records(const std::function<void(TextFileWriter &)> &write)
{
    // The folder is declared before the writer, so it is destroyed after it. The checks are EXPECT
    // because ASSERT returns without a value, which a function returning a string does not allow.
    TempDir dir;
    const std::string path = dir.File("records.txt");
    TextFileWriter file(path);
    EXPECT_TRUE(file.IsOpen());
    write(file);
    EXPECT_TRUE(file.Close());
    return ReadFileBytes(path);
}

// Control points on the identity: the triangulation maps every point to itself.
void Identity(CControlPtList &cps)
{
    // Four corners of a 1000 x 1000 square and one point inside it; the points the tests map
    // through the triangles lie within that square.
    for (auto s : {std::pair<double, double>{0, 0}, {1000, 0}, {0, 1000}, {1000, 1000}, {300, 400}}) {
        CControlPt *cp = cps.AddNew();
        cp->m_sourceX = cp->m_targetX = s.first;
        cp->m_sourceY = cp->m_targetY = s.second;
    }
}

const double kAffineX[4] = {2.0, 0.5, 100.0, 999.0}; // X = 2x + 0.5y + 100 (the fourth term unused)
const double kAffineY[4] = {0.0, -1.0, 50.0, 999.0}; // Y = -y + 50

} // namespace

TEST(PntRead, TheFirstLineChoosesTheForm)
{
    TempDir dir;
    // Each text goes through both readers. The plain one ends at the first line that does not fit,
    // while the triangulated one passes over it: in the first case "6 10 20" ends the plain list
    // after ID 5, yet ID 7 still reaches the other. END stops both, so ID 8 appears in neither.
    struct Case {
        const char *name;
        const char *text;
        std::vector<Pt> plain;        // ReadPntFile
        std::vector<Pt> triangulated; // ReadPntFileTriangulated skips bad lines
    } cases[] = {
        {"comma form; a line without commas ends it", "5,100.5,200.25\n6 10 20\n7, 1,2\nEND\n8,1,1\n",
         {{5, 100.5f, 200.25f}},
         {{5, 100.5f, 200.25f}, {7, 1, 2}}},
        {"blank form", "5 100.5 200.25\n\t6\t10  20\r\nEND\r\n", {{5, 100.5f, 200.25f}, {6, 10, 20}},
         {{5, 100.5f, 200.25f}, {6, 10, 20}}},
        {"no END: read to the end", "1,2,3\n4,5,6\n", {{1, 2, 3}, {4, 5, 6}}, {{1, 2, 3}, {4, 5, 6}}},
        {"CR LF lines", "1,2,3\r\n4,5,6\r\nEND\r\n", {{1, 2, 3}, {4, 5, 6}}, {{1, 2, 3}, {4, 5, 6}}},
        {"the last line keeps its last character", "1,2,3\n4,5,67", {{1, 2, 3}, {4, 5, 67}},
         {{1, 2, 3}, {4, 5, 67}}},
        {"a title line", "Points of the map\n1 2 3\n", {}, {{1, 2, 3}}},
        {"a blank before a comma", "1 ,2,3\n4,5,6\n", {}, {{4, 5, 6}}},
        {"an empty file", "", {}, {}},
    };
    CControlPtList cps;
    Identity(cps);
    CTriangleList triangles;
    ASSERT_TRUE(triangles.Triangulate(cps, RECT{0, 0, 1000, 1000}, FALSE));
    for (const Case &c : cases) {
        const std::string path = dir.File("p.pnt");
        WriteFileBytes(path, c.text);
        CPtList plain;
        plain.SetSymbolSize(4);
        // The flag is set beforehand, so finding it clear afterwards shows that reading resets it,
        // even when the text gives no points.
        plain.MarkModified();
        EXPECT_TRUE(plain.ReadPntFile(path.c_str())) << c.name;
        EXPECT_EQ(Points(plain), c.plain) << c.name;
        EXPECT_FALSE(plain.IsModified()) << c.name;
        for (const PtItem *p : plain) {
            EXPECT_EQ(p->symbolSize, 4);
            EXPECT_EQ(p->color, 0x0000FFu);
            EXPECT_EQ(p->layer, 0);
        }
        CPtList tri;
        EXPECT_TRUE(tri.ReadPntFileTriangulated(path.c_str(), &triangles)) << c.name;
        // The count must match before the loop indexes the expected points. Positions get a
        // tolerance because they pass through the triangles; IDs do not, so they are compared
        // exactly.
        ASSERT_EQ(tri.GetCount(), static_cast<int>(c.triangulated.size())) << c.name;
        size_t i = 0;
        for (const PtItem *p : tri) {
            EXPECT_EQ(p->id, c.triangulated[i].id) << c.name;
            EXPECT_NEAR(p->x, c.triangulated[i].x, 1e-3) << c.name;
            EXPECT_NEAR(p->y, c.triangulated[i].y, 1e-3) << c.name;
            i++;
        }
    }
    // A file that cannot be opened gives FALSE, unlike the empty file above, which reads
    // successfully as no points.
    CPtList none;
    EXPECT_FALSE(none.ReadPntFile(dir.File("missing.pnt").c_str()));
    EXPECT_FALSE(none.ReadXyzFile(dir.File("missing.xyz").c_str()));
}

TEST(PntRead, MappedPositions)
{
    TempDir dir;
    const std::string path = dir.File("map.pnt");
    WriteFileBytes(path, "3,10,20\n4,-1.5,0.25\nEND\n");
    CPtList list;
    ASSERT_TRUE(list.ReadPntFileMapped(path.c_str(), kAffineX, kAffineY, 3));
    // (-1.5, 0.25) gives X = -3 + 0.125 + 100 = 97.125 and Y = -0.25 + 50 = 49.75, values a float
    // holds exactly.
    EXPECT_EQ(Points(list), (std::vector<Pt>{{3, 130, 30}, {4, 97.125f, 49.75f}}));

    // Another type keeps the positions as read.
    CPtList asRead;
    ASSERT_TRUE(asRead.ReadPntFileMapped(path.c_str(), kAffineX, kAffineY, 0));
    EXPECT_EQ(Points(asRead), (std::vector<Pt>{{3, 10, 20}, {4, -1.5f, 0.25f}}));
}

TEST(XyzRead, DataLinesOnly)
{
    TempDir dir;
    const std::string path = dir.File("p.xyz");
    // The heading, the blank line and the line with two numbers are passed over. END does not stop
    // this reader, and the last line counts although no line break follows it. The third number
    // becomes the ID.
    WriteFileBytes(path, "X Y Z\r\n1.5 2.5 100\r\nEND\r\n3 4 -7.25\r\n\r\n5 6\r\n8 9 10");
    CPtList list;
    ASSERT_TRUE(list.ReadXyzFile(path.c_str()));
    EXPECT_EQ(Points(list), (std::vector<Pt>{{100, 1.5f, 2.5f}, {-7.25f, 3, 4}, {10, 8, 9}}));
}

TEST(PntWrite, IntegerIdsTruncateAndLinesEndInCrLf)
{
    TempDir dir;
    CPtList list;
    // With integer IDs 12.9 becomes 12 and -3.5 becomes -3: truncation toward zero, where rounding
    // down would give -4. The coordinates keep their six decimals.
    list.AddPoint(1.5f, 2.25f, 12.9f, 11, 0);
    list.AddPoint(-3.0f, 4.0f, -3.5f, 11, 0);
    const std::string ints = dir.File("ints.pnt");
    ASSERT_TRUE(list.WritePntFile(ints.c_str(), TRUE));
    EXPECT_EQ(ReadFileBytes(ints), "12,1.500000,2.250000\r\n-3,-3.000000,4.000000\r\nEND\r\n");
    const std::string floats = dir.File("floats.pnt");
    ASSERT_TRUE(list.WritePntFile(floats.c_str(), FALSE));
    EXPECT_EQ(ReadFileBytes(floats), "12.900000,1.500000,2.250000\r\n-3.500000,-3.000000,4.000000\r\nEND\r\n");

    const std::string mapped = dir.File("mapped.pnt");
    ASSERT_TRUE(list.WritePntFileMapped(mapped.c_str(), TRUE, kAffineX, kAffineY, 3));
    // The first point gives X = 3 + 1.125 + 100 = 104.125 and Y = -2.25 + 50 = 47.75.
    EXPECT_EQ(ReadFileBytes(mapped), "12,104.125000,47.750000\r\n-3,96.000000,46.000000\r\nEND\r\n");

    CPtList empty;
    const std::string none = dir.File("none.pnt");
    ASSERT_TRUE(empty.WritePntFile(none.c_str(), TRUE));
    EXPECT_EQ(ReadFileBytes(none), "END\r\n");

    EXPECT_FALSE(list.WritePntFile(dir.File("no/such/folder.pnt").c_str(), TRUE));
}

TEST(PntWrite, TriangulatedHonoursIntegerIdsAndFailsWithoutTriangles)
{
    TempDir dir;
    CPtList list;
    list.AddPoint(10.0f, 20.0f, 7.75f, 11, 0);
    CControlPtList cps;
    Identity(cps);
    CTriangleList triangles;
    ASSERT_TRUE(triangles.Triangulate(cps, RECT{0, 0, 1000, 1000}, FALSE));
    const std::string ints = dir.File("ints.pnt");
    // Starting at TRUE makes the later FALSE prove that a successful write resets the flag.
    BOOL unmapped = TRUE;
    ASSERT_TRUE(list.WritePntFileTriangulated(ints.c_str(), TRUE, &triangles, &unmapped));
    EXPECT_FALSE(unmapped);
    // Only the ID is compared, since the coordinates may carry rounding from the triangles.
    EXPECT_EQ(ReadFileBytes(ints).substr(0, 2), "7,");
    const std::string floats = dir.File("floats.pnt");
    ASSERT_TRUE(list.WritePntFileTriangulated(floats.c_str(), FALSE, &triangles));
    EXPECT_EQ(ReadFileBytes(floats).substr(0, 9), "7.750000,");

    // A point that cannot be mapped fails the file; the old file stays.
    CTriangleList none;
    EXPECT_FALSE(list.WritePntFileTriangulated(ints.c_str(), TRUE, &none, &unmapped));
    EXPECT_TRUE(unmapped);
    EXPECT_EQ(ReadFileBytes(ints).substr(0, 2), "7,");
    EXPECT_FALSE(list.WritePntFileTriangulated(dir.File("n.pnt").c_str(), TRUE, nullptr));
    EXPECT_FALSE(Exists(dir.File("n.pnt")));
}

TEST(PointFiles, TenThousandPointsRoundTripInAnyLocale)
{
    CPtList list;
    for (int i = 0; i < 10000; i++) {
        // The factors scatter the points, with x between -1000 and about 1858.6. The largest
        // product, 9999 x 104729 = 1047185271, still fits a 32-bit int.
        const float x = static_cast<float>((i * 7919) % 20011) / 7.0f - 1000.0f;
        const float y = static_cast<float>((i * 104729) % 30011) / 3.0f;
        list.AddPoint(x, y, static_cast<float>(i % 977) * 0.25f - 50.0f, 11, 0);
    }
    TempDir dir;
    // The files stay in the folder after their bytes are returned, because check reads them again
    // by the same tag.
    auto writeBoth = [&](const std::string &tag) {
        const std::string pnt = dir.File(tag + ".pnt");
        const std::string xyz = dir.File(tag + ".xyz");
        EXPECT_TRUE(list.WritePntFile(pnt.c_str(), FALSE));
        TextFileWriter file(xyz);
        EXPECT_TRUE(list.WriteXyzPoints(file));
        EXPECT_TRUE(file.Close());
        return std::make_pair(ReadFileBytes(pnt), ReadFileBytes(xyz));
    };
    const auto inC = writeBoth("c");

    // The counts are checked first because the loop tests only the iterator of the original list.
    // A failed ASSERT in here leaves the lambda, not the test, so the locale is still restored
    // below.
    auto check = [&](const std::string &tag) {
        CPtList pnt, xyz;
        ASSERT_TRUE(pnt.ReadPntFile(dir.File(tag + ".pnt").c_str()));
        ASSERT_TRUE(xyz.ReadXyzFile(dir.File(tag + ".xyz").c_str()));
        ASSERT_EQ(pnt.GetCount(), 10000);
        ASSERT_EQ(xyz.GetCount(), 10000);
        auto a = list.begin();
        auto b = pnt.begin();
        auto c = xyz.begin();
        for (; a != list.end(); ++a, ++b, ++c) {
            for (const PtItem *r : {*b, *c}) {
                // The tolerance grows with the value: 1e-6 near zero but about 0.01 at 10000,
                // where neighbouring floats are already about 0.001 apart.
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
    // A failed setlocale leaves the locale unchanged, so the early return has nothing to restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        GTEST_LOG_(INFO) << "de_DE.UTF-8 is not installed; checked in the C locale only";
        return;
    }
    const auto inGerman = writeBoth("de");
    check("de");
    // The locale belongs to the whole process; left in place, it would carry over into later
    // tests.
    std::setlocale(LC_ALL, old.c_str());
    EXPECT_EQ(inGerman.first, inC.first);
    EXPECT_EQ(inGerman.second, inC.second);
}

TEST(PointRecords, Xyz)
{
    CPtList list;
    list.AddPoint(1.5f, 2.0f, 9.25f, 11, 0);
    EXPECT_EQ(Records([&](TextFileWriter &f) { list.WriteXyzPoints(f); }), "1.500000 2.000000 9.250000\r\n");
    EXPECT_EQ(Records([&](TextFileWriter &f) { list.WriteXyzPointsMapped(f, kAffineX, kAffineY, 3); }),
              "104.000000 48.000000 9.250000\r\n");
    // A type other than 3 or 4 writes nothing for the point.
    EXPECT_EQ(Records([&](TextFileWriter &f) { EXPECT_TRUE(list.WriteXyzPointsMapped(f, kAffineX, kAffineY, 2)); }),
              "");
    // An empty triangle list reports failure, whereas the unsupported type above reports success;
    // neither writes a byte.
    CTriangleList none;
    EXPECT_EQ(Records([&](TextFileWriter &f) { EXPECT_FALSE(list.WriteXyzPointsTriangulated(f, &none)); }), "");
}

TEST(PointRecords, DxfPointsOnTheirLayers)
{
    CLayerList layers;
    CLayer *wells = layers.AddNewLayer();
    wells->m_name = "Wells";
    CPtList list;
    list.AddPoint(10.0f, 20.0f, 5.5f, 11, 0)->layer = wells->m_id;
    list.AddPoint(1.0f, 2.0f, -1.0f, 11, 0)->layer = 7; // no layer has id 7

    // With Z switched off there is no group 30, and a layer ID missing from the table falls back
    // to the name Default.
    const std::string flat = Records([&](TextFileWriter &f) { list.WriteDxfPoints(f, 1, 1, 0, 0, FALSE, &layers); });
    EXPECT_EQ(flat, "0\r\nPOINT\r\n8\r\nWells\r\n10\r\n10.000000\r\n20\r\n20.000000\r\n"
                    "0\r\nPOINT\r\n8\r\nDefault\r\n10\r\n1.000000\r\n20\r\n2.000000\r\n");

    // Pixel space with the y axis turned up (workspace 0..499) and Z = ID.
    const std::string scaled =
        Records([&](TextFileWriter &f) { list.WriteDxfPoints(f, 0.5f, -1.0f, 1.0f, 499.0f, TRUE, &layers); });
    // x = 10 x 0.5 + 1 = 6 and y = 20 x -1 + 499 = 479; the ID 5.5 follows as group 30.
    EXPECT_NE(scaled.find("10\r\n6.000000\r\n20\r\n479.000000\r\n30\r\n5.500000\r\n"), std::string::npos);

    const std::string mapped =
        Records([&](TextFileWriter &f) { list.WriteDxfPointsMapped(f, kAffineX, kAffineY, 3, TRUE, &layers); });
    EXPECT_NE(mapped.find("10\r\n130.000000\r\n20\r\n30.000000\r\n30\r\n5.500000\r\n"), std::string::npos);
    // Another type: the pixel position.
    const std::string unmapped =
        Records([&](TextFileWriter &f) { list.WriteDxfPointsMapped(f, kAffineX, kAffineY, 0, FALSE, nullptr); });
    EXPECT_NE(unmapped.find("8\r\nDefault\r\n10\r\n10.000000\r\n20\r\n20.000000\r\n"), std::string::npos);

    // A layer name with a line break stays on its one line.
    wells->m_name = "Deep\nwells";
    const std::string broken =
        Records([&](TextFileWriter &f) { list.WriteDxfPoints(f, 1, 1, 0, 0, FALSE, &layers); });
    EXPECT_NE(broken.find("8\r\nDeep wells\r\n"), std::string::npos);
}

TEST(PointRecords, MifAndSdl)
{
    CPtList list;
    list.AddPoint(10.7f, 20.2f, 12.9f, 11, 0);
    list.AddPoint(-3.7f, 5.0f, -3.7f, 11, 0);
    // 20.2f prints as 20.200001 because the nearest float lies slightly above 20.2.
    EXPECT_EQ(Records([&](TextFileWriter &f) { list.WriteMifPoints(f); }),
              "Point 10.700000 20.200001\r\nPoint -3.700000 5.000000\r\n");
    EXPECT_EQ(Records([&](TextFileWriter &f) { list.WriteMifPointsMapped(f, kAffineX, kAffineY, 3); }),
              "Point 131.500000 29.799999\r\nPoint 95.100000 45.000000\r\n");

    CAttribList attributes;
    attributes.AddEntry(12, "Well", "Deep well");
    // The lookup uses the truncated ID, so 12.9 finds entry 12 and takes its name and description.
    // ID -3 has no entry and gets a made-up name with no description field. Unmapped positions are
    // cut to whole numbers, -3.7 to -3, while the mapped ones below keep six decimals.
    EXPECT_EQ(Records([&](TextFileWriter &f) { list.WriteSdlPoints(f, &attributes, nullptr, nullptr, 0); }),
              "M, \"Well\", \"12\", \"Deep well\", 1\r\n10,20\r\n"
              "M, \"Point -3\", \"-3\", 1\r\n-3,5\r\n");
    const std::string mapped =
        Records([&](TextFileWriter &f) { list.WriteSdlPoints(f, nullptr, kAffineX, kAffineY, 3); });
    EXPECT_EQ(mapped, "M, \"Point 12\", \"12\", 1\r\n131.500000,29.799999\r\n"
                      "M, \"Point -3\", \"-3\", 1\r\n95.100000,45.000000\r\n");

    CControlPtList cps;
    Identity(cps);
    CTriangleList triangles;
    ASSERT_TRUE(triangles.Triangulate(cps, RECT{0, 0, 1000, 1000}, FALSE));
    CPtList one;
    one.AddPoint(100.0f, 200.0f, 12.0f, 11, 0);
    const std::string tri =
        Records([&](TextFileWriter &f) { one.WriteSdlPointsTriangulated(f, &attributes, &triangles); });
    EXPECT_EQ(tri.substr(0, tri.find("\r\n")), "M, \"Well\", \"12\", \"Deep well\", 1");
}
