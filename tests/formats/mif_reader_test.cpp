// The MIF/MID reader: objects into lines, points and notes with the IDs of
// the MID rows, the header messages, the MID file's name, counts larger
// than the file, quoted strings, and our own export read back. Every
// fixture is read with LF and with CR LF line ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

#include "formats/FormatRegistry.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"
#include "support/TestSupport.h"
#include "vector/ChainList.h"
#include "vector/Note.h"
#include "vector/PtList.h"

namespace {

const char *const kMifHeader = "Version 300\n"
                            "Charset \"WindowsLatin1\"\n"
                            "Delimiter \",\"\n"
                            "CoordSys Nonearth Units \"m\" Bounds (0, 0) (100, 100)\n"
                            "Columns 2\n"
                            "  ID Integer\n"
                            "  Name Char(10)\n"
                            "Data\n"
                            "\n";

void WriteText(const std::string &path, std::string text, bool crlf)
{
    if (crlf) {
        std::string out;
        for (char c : text)
            out += c == '\n' ? std::string("\r\n") : std::string(1, c);
        text = out;
    }
    std::ofstream(path, std::ios::binary) << text;
}

struct Lists {
    CChainList lines;
    CPtList points;
    CNoteList notes;
    RecordingUiServices ui;
    BOOL result = FALSE;

    BOOL Read(const std::string &path, const CExportMapping &mapping = CExportMapping::Image())
    {
        ScopedUi scope(ui);
        CVectorReadTarget target;
        target.lines = &lines;
        target.points = &points;
        target.notes = &notes;
        result = VectorFormats().ReaderForPath(path)->Read(path, mapping, target);
        return result;
    }
    const CChain &Line(int i) const
    {
        auto it = lines.begin();
        std::advance(it, i);
        return **it;
    }
    std::vector<CPointf> Points(int i) const { return Line(i).Points(); }
};

// Reads the MIF text (and the MID text when given) written with the given
// line ends.
void ReadFixture(Lists &out, const std::string &mif, const char *mid, bool crlf,
                 const CExportMapping &mapping = CExportMapping::Image())
{
    TempDir dir;
    WriteText(dir.File("t.mif"), mif, crlf);
    if (mid)
        WriteText(dir.File("t.mid"), mid, crlf);
    out.Read(dir.File("t.mif"), mapping);
}

using MifPoints = std::vector<CPointf>;

} // namespace

TEST(MifReader, LineObjectsWithTheirPensAndIds)
{
    const std::string mif = std::string(kMifHeader) +
                            "Pline 3\n1 2\n3 4\n5 6\n    Pen (2,2,255)\n"
                            "Pline Multiple 2\n  3\n0 0\n1 0\n1 1\n  4\n5 5\n6 5\n6 6\n5 6\n  Pen(3,1,0)\n"
                            "Region 1\n 5\n0 0\n10 0\n10 10\n0 10\n0 0\n Pen (1,2,0)\n Brush (2,0,16777215)\n"
                            "Rect 10 20 30 40\n  Pen (1,2,0)\n  Brush (1,0,0)\n"
                            "Line 1 2 3 4\n"
                            "Arc 0 0 10 10\n  0 90\n";
    const char *mid = "5,\"a\"\n8,\"b\"\n9,\"c\"\n10,\"d\"\n11,\"e\"\n12,\"f\"\n";
    for (bool crlf : {false, true}) {
        Lists r;
        ReadFixture(r, mif, mid, crlf);
        EXPECT_EQ(r.result, TRUE);
        EXPECT_TRUE(r.ui.Messages().empty());
        ASSERT_EQ(r.lines.GetCount(), 7) << crlf;
        // The pen is taken as written: width, pattern as pen style, colour value.
        EXPECT_EQ(r.Points(0), (MifPoints{{1, 2}, {3, 4}, {5, 6}}));
        EXPECT_EQ(r.Line(0).m_width, 2);
        EXPECT_EQ(r.Line(0).m_penStyle, 2);
        EXPECT_EQ(r.Line(0).m_color, 255u);
        EXPECT_EQ(r.Line(0).m_id, 5.0f);
        // Two sections: only the last line takes the ID and the pen.
        EXPECT_EQ(r.Points(1).size(), 3u);
        EXPECT_EQ(r.Line(1).m_id, 0.0f);
        EXPECT_EQ(r.Line(1).m_width, 1);
        EXPECT_EQ(r.Points(2), (MifPoints{{5, 5}, {6, 5}, {6, 6}, {5, 6}}));
        EXPECT_EQ(r.Line(2).m_id, 8.0f);
        EXPECT_EQ(r.Line(2).m_width, 3);
        // The region's brush line is passed over.
        EXPECT_EQ(r.Points(3).size(), 5u);
        EXPECT_EQ(r.Line(3).m_id, 9.0f);
        EXPECT_EQ(r.Points(4), (MifPoints{{10, 20}, {30, 20}, {30, 40}, {10, 40}, {10, 20}}));
        EXPECT_EQ(r.Line(4).m_id, 10.0f);
        EXPECT_EQ(r.Points(5), (MifPoints{{1, 2}, {3, 4}}));
        // An arc runs anticlockwise on the ellipse in its box, from the
        // start angle to the end angle.
        EXPECT_EQ(r.Points(6).front(), (CPointf{10, 5}));
        EXPECT_NEAR(r.Points(6).back().x, 5.0f, 1e-5);
        EXPECT_NEAR(r.Points(6).back().y, 10.0f, 1e-5);
        EXPECT_EQ(r.Line(6).m_id, 12.0f);
        const RECT b = r.Line(0).m_bounds;
        EXPECT_EQ(b.left, 1 - 2);
        EXPECT_EQ(b.bottom, 6 + 2);
    }
}

TEST(MifReader, PointsNotesAndQuotedStrings)
{
    const std::string mif = std::string(kMifHeader) + "Point 5.5 6.25\n    Symbol (35,0,12)\n"
                                                   "Text \"say \"\"hi\"\"\"\n  1.4 2.6 10.5 20.2\n  Font (\"Arial\",0,0,0)\n"
                                                   "Text\n  \"own line\"\n  0 0 4 4\n"
                                                   "none\n"
                                                   "Point 1 1\n"
                                                   "Point 2 2\n";
    // Quoted first values, and a quoted value running over two lines.
    const char *mid = "\"17\",\"x\"\n2,\"a\"\n3,\"b\"\n4,\"c\"\n\"25\",\"two\nlines\"\n26,\"d\"\n";
    for (bool crlf : {false, true}) {
        Lists r;
        ReadFixture(r, mif, mid, crlf);
        ASSERT_EQ(r.points.GetCount(), 3) << crlf;
        const PtItem &p = **r.points.begin();
        EXPECT_EQ(p.x, 5.5f);
        EXPECT_EQ(p.y, 6.25f);
        EXPECT_EQ(p.id, 17.0f);
        EXPECT_EQ(p.symbolSize, 11);
        EXPECT_EQ(p.color, 0x0000FFu);
        // "none" takes its row without an object.
        EXPECT_EQ((*std::next(r.points.begin()))->id, 25.0f);
        EXPECT_EQ((*std::next(r.points.begin(), 2))->id, 26.0f);
        ASSERT_EQ(r.notes.GetCount(), 2);
        const CNote &n = **r.notes.begin();
        EXPECT_EQ(n.m_text, "say \"hi\"");
        EXPECT_EQ(n.m_rect.left, 1);
        EXPECT_EQ(n.m_rect.top, 3);
        EXPECT_EQ(n.m_rect.right, 11);
        EXPECT_EQ(n.m_rect.bottom, 20);
        EXPECT_EQ((*std::next(r.notes.begin()))->m_text, "own line");
        EXPECT_EQ(r.lines.GetCount(), 0);
    }
}

TEST(MifReader, MidRowsDecideTheIds)
{
    const std::string mif = std::string(kMifHeader) + "Point 1 1\nPoint 2 2\nPoint 3 3\n";
    const struct {
        const char *mid;
        int points; // -1: the file is refused
        float lastId;
    } cases[] = {
        {"1\n2\n3\n", 3, 3.0f},
        // Fewer rows than objects, or more: the pair is not of one write,
        // or one of them was cut short.
        {"1\n2\n", -1, 0.0f},
        {"", -1, 0.0f},
        {"1\n2\n3\n4\n", -1, 0.0f},
        // No MID file: every ID is 0.
        {nullptr, 3, 0.0f},
        {"-1.5E+00,x\n 2.5e1 ,y\nabc\n", 3, 0.0f},
    };
    for (const auto &c : cases)
        for (bool crlf : {false, true}) {
            Lists r;
            ReadFixture(r, mif, c.mid, crlf);
            EXPECT_EQ(r.result, c.points >= 0) << c.mid;
            if (c.points < 0) {
                ASSERT_EQ(r.ui.Messages().size(), 1u);
                EXPECT_NE(r.ui.Messages()[0].find("its MID file t.mid"), std::string::npos) << r.ui.Messages()[0];
                continue;
            }
            ASSERT_EQ(r.points.GetCount(), c.points) << (c.mid ? c.mid : "(none)");
            if (c.points) {
                EXPECT_EQ(r.points.GetTail()->id, c.lastId) << (c.mid ? c.mid : "(none)");
            }
        }
}

TEST(MifReader, CountsAreBoundedByTheFile)
{
    const struct {
        const char *objects;
        MifPoints first; // vertices of the first line
        int lines;       // -1: the file is refused
    } cases[] = {
        // A count far beyond the file: the file ends inside the object,
        // and is refused, without reserving room for the count.
        {"Pline 9000000000000000000\n1 2\n3 4\n", {}, -1},
        {"Pline 2147483648\n1 2\n", {}, -1},
        {"Region 4000000000\n 2\n1 1\n2 2\n 1\n3 3\n", {}, -1},
        {"Pline Multiple 99999999999\n 1\n7 7\n", {}, -1},
        {"Region 1\n 99999999999\n1 1\n", {}, -1},
        {"Pline -5\nPline 1\n1 1\n", {}, 2},
        // The count on a line of its own; blank lines between vertices give none.
        {"Pline\n  2\n  0 1\n\n  2 3\n", {{0, 1}, {2, 3}}, 1},
        // Text that is no number gives 0.
        {"Pline 2\nabc 1\n2 xyz\n", {{0, 1}, {2, 0}}, 1},
    };
    for (const auto &c : cases)
        for (bool crlf : {false, true}) {
            Lists r;
            ReadFixture(r, std::string(kMifHeader) + c.objects, nullptr, crlf);
            EXPECT_EQ(r.result, c.lines >= 0) << c.objects;
            if (c.lines < 0) {
                ASSERT_EQ(r.ui.Messages().size(), 1u);
                EXPECT_NE(r.ui.Messages()[0].find("LoadVector t.mif: the file ends inside its object 1 ("),
                          std::string::npos)
                    << r.ui.Messages()[0];
                continue;
            }
            ASSERT_EQ(r.lines.GetCount(), c.lines) << c.objects;
            EXPECT_EQ(r.Points(0), c.first) << c.objects;
        }
}

// A coordinate that is not a finite number, or beyond what single
// precision holds, is refused with its line, wherever it stands.
TEST(MifReader, CoordinatesThatAreNoNumbersAreRefusedWithTheirLine)
{
    const char *const notFinite = "a coordinate that is not a finite number.";
    const char *const tooLarge = "a coordinate beyond 3.4e38, the largest the workspace holds (single precision).";
    const struct {
        const char *objects;
        const char *refusal;
        const char *why;
    } cases[] = {
        {"Pline 2\n1 2\nnan 5\n", "line 12: \"nan 5\" holds ", notFinite},
        {"Pline 2\n1 2\n10 1e308\n", "line 12: \"10 1e308\" holds ", tooLarge},
        {"Pline 2\ninf 2\n1 2\n", "line 11: \"inf 2\" holds ", notFinite},
        {"Point 1 2\nPoint -inf 3\n", "line 11: \"Point -inf 3\" holds ", notFinite},
        {"Rect 0 0 -1e39 4\n", "line 10: \"Rect 0 0 -1e39 4\" holds ", tooLarge},
        {"Region 1\n 3\n0 0\n1 NaN\n0 0\n", "line 13: \"1 NaN\" holds ", notFinite},
    };
    for (const auto &c : cases)
        for (bool crlf : {false, true}) {
            SCOPED_TRACE(c.objects);
            Lists r;
            ReadFixture(r, std::string(kMifHeader) + c.objects, nullptr, crlf);
            EXPECT_EQ(r.result, FALSE);
            ASSERT_EQ(r.ui.Messages().size(), 1u);
            EXPECT_EQ(r.ui.Messages()[0], std::string("LoadVector t.mif: ") + c.refusal + c.why);
        }
}

TEST(MifReader, HeaderFaultsAreReported)
{
    std::string late = "Version 300\n";
    for (int i = 0; i < 48; i++) // lines 2 to 49
        late += "Charset \"Neutral\"\n";
    const std::string at50 = late + "Columns 1\n  ID Integer\nData\nPoint 1 1\n";
    const std::string at51 = late + "\nColumns 1\n  ID Integer\nData\nPoint 1 1\n";
    std::string manyColumns = "Version 300\nColumns 50\n";
    for (int i = 0; i < 50; i++)
        manyColumns += "  C Integer\n";
    const struct {
        std::string mif;
        const char *message; // "" none
        BOOL result;
    } cases[] = {
        {"Versio 300\nColumns 1\n", "This is not MapInfo Mid File\n", FALSE},
        {"", "LoadVector t.mif: the file is empty.", FALSE},
        {at50, "", TRUE},
        {at51, "Can not find columns item\n", FALSE},
        {"Version 300\nCharset \"Neutral\"\n", "Can not find columns item\n", FALSE},
        {"Version 300\nColumns 1\n  ID Integer\nPoint 1 1\n", "Can not find data item\n", FALSE},
        {manyColumns + "Data\nPoint 1 1\n", "Can not find data item\n", FALSE},
        {"\xEF\xBB\xBFVersion 300\nColumns 0\nData\nPoint 1 1\n", "", TRUE},
    };
    for (const auto &c : cases)
        for (bool crlf : {false, true}) {
            Lists r;
            ReadFixture(r, c.mif, nullptr, crlf);
            EXPECT_EQ(r.result, c.result) << c.mif;
            const std::vector<std::string> expected =
                *c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{};
            EXPECT_EQ(r.ui.Messages(), expected) << c.mif;
            EXPECT_EQ(r.points.GetCount(), c.result ? 1 : 0);
        }
    Lists missing;
    EXPECT_EQ(missing.Read("/nonexistent/roads.mif"), FALSE);
    EXPECT_EQ(missing.ui.Messages(), std::vector<std::string>{"Error reading MIF file."});
}

TEST(MifReader, FirstColumnNamedIntKeepsTheListsId)
{
    const std::string mif = "Version 300\nColumns 1\n  int_code Integer\nData\nPline 2\n0 0\n1 1\nPoint 3 3\n";
    Lists r;
    r.lines.SetCurrentId(4.0f);
    ReadFixture(r, mif, "9\n10\n", false);
    ASSERT_EQ(r.lines.GetCount(), 1);
    EXPECT_EQ(r.Line(0).m_id, 4.0f);
    EXPECT_EQ(r.points.GetTail()->id, 10.0f);
}

TEST(MifReader, MidFileBesideTheMifFile)
{
    TempDir dir;
    const std::string mif = std::string(kMifHeader) + "Point 1 1\n";
    const struct {
        const char *folder, *mifName, *midName;
    } cases[] = {
        // A dot in a folder name is not the extension's.
        {"a.b", "roads.mif", "roads.mid"},
        {"up", "ROADS.MIF", "ROADS.MID"},
        {"mixed", "roads.mif", "roads.MID"},
        {"ext", "roads.v2.mif", "roads.v2.mid"},
    };
    for (const auto &c : cases) {
        const std::string folder = dir.File(c.folder);
        ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
        WriteText(folder + "/" + c.mifName, mif, false);
        WriteText(folder + "/" + c.midName, "42,x\n", false);
        Lists r;
        r.Read(folder + "/" + c.mifName);
        ASSERT_EQ(r.points.GetCount(), 1);
        EXPECT_EQ(r.points.GetTail()->id, 42.0f) << c.folder;
    }
}

TEST(MifReader, CoordinatesMappedToImagePixels)
{
    // x' = 2x + 10, y' = -3y + 500 in the affine record form, in double
    // precision before the result is rounded to float.
    const double xCoef[4] = {2.0, 0.0, 10.0, 0.0};
    const double yCoef[4] = {0.0, -3.0, 500.0, 0.0};
    const std::string mif = std::string(kMifHeader) +
                            "Pline 2\n6738543.72 1000.5\n6738544.22 1001\nPoint 1 2\nText \"t\"\n0 0 10 10\n";
    Lists r;
    ReadFixture(r, mif, nullptr, true, CExportMapping::Records(xCoef, yCoef, 3));
    ASSERT_EQ(r.lines.GetCount(), 1);
    EXPECT_EQ(r.Points(0), (MifPoints{{static_cast<float>(2 * 6738543.72 + 10), -2501.5f},
                                {static_cast<float>(2 * 6738544.22 + 10), -2503.0f}}));
    EXPECT_EQ(r.points.GetTail()->x, 12.0f);
    EXPECT_EQ(r.points.GetTail()->y, 494.0f);
    const RECT n = r.notes.GetTail()->m_rect;
    EXPECT_EQ(n.left, 10);
    EXPECT_EQ(n.top, 500);
    EXPECT_EQ(n.right, 30);
    EXPECT_EQ(n.bottom, 470);
}

TEST(MifReader, OwnExportReadsBackEqual)
{
    CChainList lines;
    CPtList points;
    CNoteList notes;
    for (int i = 0; i < 30; i++) {
        CChain *c = lines.NewChain();
        for (int k = 0; k < 2 + i % 5; k++)
            c->AddPoint(10.5f + static_cast<float>(i * 7 + k * 3), 0.25f + static_cast<float>(i * 5 - k));
        c->m_id = static_cast<float>(i * 3);
        c->m_width = 1 + i % 4;
    }
    points.AddPoint(50, 60, 2, 3, 0);
    points.AddPoint(70.5f, 80.75f, 9, 3, 0);
    notes.AddNote(RECT{20, 30, 120, 50}, "say \"hi\"");
    CExportSource source;
    source.lines = &lines;
    source.points = &points;
    source.notes = &notes;
    source.workspace = RECT{0, 0, 999, 799};
    TempDir dir;
    const std::string path = dir.File("own.mif");
    CVectorWriteSettings settings;
    ASSERT_EQ(MifWriter().Write(path, source, CExportMapping::Image(), settings).status, WriteStatus::Written);

    Lists r;
    EXPECT_EQ(r.Read(path), TRUE);
    ASSERT_EQ(r.lines.GetCount(), lines.GetCount());
    int i = 0;
    for (const CChain *c : lines) {
        EXPECT_EQ(r.Points(i), c->Points());
        EXPECT_EQ(r.Line(i).m_id, c->m_id);
        EXPECT_EQ(r.Line(i).m_width, c->m_width);
        i++;
    }
    ASSERT_EQ(r.points.GetCount(), 2);
    auto p = points.begin();
    for (const PtItem *q : r.points) {
        EXPECT_EQ(q->x, (*p)->x);
        EXPECT_EQ(q->y, (*p)->y);
        EXPECT_EQ(q->id, (*p)->id);
        ++p;
    }
    ASSERT_EQ(r.notes.GetCount(), 1);
    EXPECT_EQ(r.notes.GetTail()->m_text, "say \"hi\"");
    const RECT a = r.notes.GetTail()->m_rect, b = notes.GetTail()->m_rect;
    EXPECT_EQ(std::vector<LONG>({a.left, a.top, a.right, a.bottom}), std::vector<LONG>({b.left, b.top, b.right, b.bottom}));
}

namespace {

// How far a line strays from the ellipse (cx, cy, rx, ry): the largest
// distance of a vertex or a chord's midpoint from it, measured along the
// ray from the centre (exact enough for the small errors sought).
double LargestStray(const std::vector<CPointf> &points, double cx, double cy, double rx, double ry,
                    const CPointf &scale = CPointf(1, 1))
{
    double worst = 0.0;
    auto stray = [&](double x, double y) {
        const double dx = x / scale.x - cx, dy = y / scale.y - cy;
        const double k = std::sqrt(dx * dx / (rx * rx) + dy * dy / (ry * ry));
        return std::hypot(dx, dy) * std::fabs(1.0 - 1.0 / k);
    };
    for (size_t i = 0; i < points.size(); i++) {
        worst = std::max(worst, stray(points[i].x, points[i].y));
        if (i + 1 < points.size())
            worst = std::max(worst,
                             stray((points[i].x + points[i + 1].x) / 2, (points[i].y + points[i + 1].y) / 2));
    }
    return worst;
}

} // namespace

// Arcs, ellipses and rounded corners are cut into chords that keep within
// a tenth of a pixel of the true curve: a tenth of a file unit when read in
// pixels, less when the mapping enlarges the units; in a drawing too wide
// for that to matter, a tenth of a pixel of the drawing fitted into the
// 4028 pixels of the import's display.
TEST(MifReader, CurvesKeepWithinATenthOfAPixel)
{
    struct Case {
        const char *object;
        double cx, cy, rx, ry; // the ellipse every vertex lies on
        bool closed;
        float scale;      // pixels per file unit
        double tolerance; // in pixels
    };
    const Case cases[] = {
        {"Arc 0 0 200 100\n  30 300\n", 100, 50, 100, 50, false, 1, 0.1},
        {"Arc 0 0 200 100 0 360\n", 100, 50, 100, 50, true, 1, 0.1},
        {"Ellipse 10 10 30 90\n", 20, 50, 10, 40, true, 1, 0.1},
        {"Ellipse 10 10 30 90\n", 20, 50, 10, 40, true, 8, 0.1},
        {"Ellipse 0 0 1000000 1000000\n", 500000, 500000, 500000, 500000, true, 1, 0.1 * 1000000 / 4028},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.object);
        CExportMapping mapping = CExportMapping::Image();
        if (c.scale != 1) {
            mapping.kind = CExportMapping::kScaled;
            mapping.sx = mapping.sy = c.scale;
        }
        Lists r;
        ReadFixture(r, std::string(kMifHeader) + c.object, nullptr, false, mapping);
        ASSERT_EQ(r.lines.GetCount(), 1);
        const std::vector<CPointf> &p = r.Points(0);
        EXPECT_LE(p.size(), 4097u);
        EXPECT_EQ(r.Line(0).IsClosed(0) != FALSE, c.closed);
        const double stray = LargestStray(p, c.cx, c.cy, c.rx, c.ry, CPointf(c.scale, c.scale)) * c.scale;
        EXPECT_LE(stray, c.tolerance);
        // Not needlessly fine: twice the tolerance would be exceeded with
        // half the chords.
        EXPECT_GT(stray, c.tolerance / 5);
    }
    // The rounded rectangle: straight sides, quarter ellipses of the given
    // diameter in the corners (its area between the box's and the box's
    // less the corners cut by circles of that diameter).
    Lists r;
    ReadFixture(r, std::string(kMifHeader) + "RoundRect 0 0 100 50\n  20\n", nullptr, false);
    ASSERT_EQ(r.lines.GetCount(), 1);
    EXPECT_TRUE(r.Line(0).IsClosed(0));
    const double area = std::fabs(r.Line(0).GetArea());
    const double exact = 100.0 * 50.0 - (4.0 - 3.14159265358979) * 10.0 * 10.0;
    EXPECT_NEAR(area, exact, 0.1 * r.Line(0).GetLength());
    EXPECT_LT(area, 5000.0);
}

// A multipoint's points and a collection's parts carry the object's row;
// every ring of a region is closed and carries the region's ID and values;
// an object of a kind the reader does not know is named, and a file of
// nothing else fails.
TEST(MifReader, MultipointsCollectionsAndUnknownObjects)
{
    const std::string mif = std::string(kMifHeader) +
                            "Multipoint 3\n 1 2 3 4\n 5 6\n  Symbol (35,0,12)\n"
                            "Region 2\n 4\n0 0\n10 0\n10 10\n0 10\n 4\n2 2\n2 4\n4 4\n4 2\n Pen (1,2,0)\n"
                            "Collection 3\n Region 1\n 4\n 0 0\n 1 0\n 1 1\n 0 0\n  Brush (1,0,0)\n"
                            " Pline 2\n 7 7\n 8 8\n Multipoint 1\n 9 9\n"
                            "Spline 3\n 0 0\n 1 1\n 2 0\n";
    const char *mid = "5,\"m\"\n6,\"r\"\n7,\"c\"\n8,\"s\"\n";
    Lists r;
    ReadFixture(r, mif, mid, false);
    EXPECT_EQ(r.result, TRUE);
    EXPECT_EQ(r.ui.Messages(), std::vector<std::string>{"LoadVector t.mif: 1 SPLINE object not read"});
    ASSERT_EQ(r.points.GetCount(), 4);
    std::vector<std::string> values;
    for (const PtItem *p : r.points)
        values.push_back(FormatC("%g %g %g ", p->x, p->y, p->id) + p->attributes.at(0));
    EXPECT_EQ(values, (std::vector<std::string>{"1 2 5 m", "3 4 5 m", "5 6 5 m", "9 9 7 c"}));
    ASSERT_EQ(r.lines.GetCount(), 4);
    for (int i : {0, 1}) {
        EXPECT_TRUE(r.Line(i).IsClosed(0)) << i;
        EXPECT_EQ(r.Points(i).size(), 5u) << i;
        EXPECT_EQ(r.Line(i).m_id, 6.0f) << i;
        EXPECT_EQ(r.Line(i).GetAttribute(0), "r") << i;
        EXPECT_EQ(r.Line(i).m_penStyle, 2) << i;
    }
    EXPECT_EQ(r.Line(2).GetAttribute(0), "c");
    EXPECT_EQ(r.Points(3), (MifPoints{{7, 7}, {8, 8}}));
    EXPECT_EQ(r.Line(3).m_id, 7.0f);
    EXPECT_EQ(r.lines.PolygonsBuilt(), 0) << "a file makes no polygon layer";
    EXPECT_FALSE(r.lines.HoldsPolygonLayer());
    EXPECT_GT(r.Line(0).m_feature, 0) << "a region's rings are one feature";
    EXPECT_EQ(r.Line(1).m_feature, r.Line(0).m_feature);
    EXPECT_NE(r.Line(2).m_feature, r.Line(0).m_feature);

    Lists unknown;
    ReadFixture(unknown, std::string(kMifHeader) + "Spline 2\n 0 0\n 1 1\nSpline 2\n 0 0\n 1 1\n", nullptr, false);
    EXPECT_EQ(unknown.result, FALSE);
    EXPECT_EQ(unknown.ui.Messages(),
              std::vector<std::string>{"LoadVector t.mif: nothing read; 2 SPLINE objects not read"});
}

// A column named Data is a column: the header's Data line comes after
// every column, and the pair still reads as one object to a row.
TEST(MifReader, AColumnNamedDataIsAColumn)
{
    Lists r;
    ReadFixture(r, "Version 300\nDelimiter \",\"\nColumns 2\n  NAME Char (10)\n  DATA Integer\nData\nPoint 1 1\n",
                "\"a\",5\n", false);
    EXPECT_EQ(r.result, TRUE);
    EXPECT_TRUE(r.ui.Messages().empty()) << r.ui.Messages().front();
    ASSERT_EQ(r.points.GetCount(), 1);
    EXPECT_EQ(r.points.GetHead()->attributes, (std::vector<std::string>{"a", "5"}));
}
