// Exported DXF files read by GDAL's ogrinfo: a generated document of 1000
// lines on three layers, one of them hidden, in pixel space and through a
// bilinear georeference. GDAL must count only the visible lines and report
// the extent of the coordinates as mapped here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <regex>
#include <string>

#include "formats/ExportTestSupport.h"
#include "georef/ControlPt.h"
#include "support/Commands.h"
#include "support/TestSupport.h"

namespace {

using testcmd::HaveProgram;
using testcmd::RunCapture;

// The defaults mean "not found in the report": a count of -1 and haveExtent false keep an
// unreadable answer apart from a layer of zero features. The tests also fill one as the expected
// result, where just the four limits are set.
struct OgrSummary {
    long featureCount = -1;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool haveExtent = false;
};

// Summary mode prints one count and one extent per layer, and the first match of each pattern is
// taken. Standard error is merged into the output, so a failed expectation shows what ogrinfo
// complained about.
OgrSummary ReadSummary(const std::string &path)
{
    OgrSummary s;
    const std::string out = RunCapture("ogrinfo -ro -al -so '" + path + "' 2>&1");
    std::smatch m;
    if (std::regex_search(out, m, std::regex("Feature Count: (-?[0-9]+)")))
        s.featureCount = std::stol(m[1]);
    // The exponent sits in a non-capturing group, so this pattern, used four times below, yields
    // exactly the groups 1 to 4: min X, min Y, max X, max Y.
    const std::string num = "(-?[0-9.]+(?:e[-+]?[0-9]+)?)";
    if (std::regex_search(out, m, std::regex("Extent: \\(" + num + ", " + num + "\\) - \\(" + num + ", " + num + "\\)"))) {
        s.minX = std::stod(m[1]);
        s.minY = std::stod(m[2]);
        s.maxX = std::stod(m[3]);
        s.maxY = std::stod(m[4]);
        s.haveExtent = true;
    }
    // An EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns one. The caller still gets the summary and goes on.
    EXPECT_NE(s.featureCount, -1) << out;
    return s;
}

// GDAL does the counting through SQL, so the layer name is tested as it reads it from the file.
// The path is quoted for the shell and the name for SQL, both with single quotes, so neither may
// contain one. When no count is printed, the failure is recorded and -1 returned, which no caller
// expects.
long CountOnLayer(const std::string &path, const std::string &layer)
{
    const std::string out =
        RunCapture("ogrinfo -ro -q '" + path + "' -sql \"SELECT COUNT(*) AS n FROM entities WHERE Layer = '" + layer +
                   "'\" 2>&1");
    std::smatch m;
    if (std::regex_search(out, m, std::regex("n \\(Integer\\) = ([0-9]+)")))
        return std::stol(m[1]);
    ADD_FAILURE() << out;
    return -1;
}

// 1000 lines of 2 to 6 vertices inside the workspace (0, 0, 999, 799), on
// layers "0", "Roads" and "Hidden" in turn; "Hidden" is switched off.
void MakeGeneratedDocument(CZelDoc &doc)
{
    RECT ws{0, 0, 999, 799};
    // An ASSERT here ends this helper alone; the test that called it carries on with a document
    // without lines and then fails on its counts.
    ASSERT_TRUE(doc.SetWorkspaceRect(&ws));
    CLayer *roads = doc.Vectors().EditLayers()->AddNewLayer();
    roads->m_name = "Roads";
    CLayer *hidden = doc.Vectors().EditLayers()->AddNewLayer();
    hidden->m_name = "Hidden";
    // Taking i % 3 over 0 to 999 puts 334 lines on layer "0", because both 0 and 999 fall on it,
    // and 333 each on "Roads" and "Hidden". That leaves 334 + 333 = 667 visible lines, the count
    // the tests expect.
    const int layers[3] = {0, roads->m_id, hidden->m_id};
    // The seed is fixed, but the standard leaves the distributions' algorithms to the library, so
    // the coordinates may differ between platforms. The tests therefore compute the expected
    // extent from the document instead of holding it as constants.
    std::mt19937 rng(20240611);
    std::uniform_real_distribution<float> x(0.0f, 999.0f), y(0.0f, 799.0f);
    std::uniform_int_distribution<int> count(2, 6);
    for (int i = 0; i < 1000; i++) {
        CChain *c = doc.Vectors().EditLines()->NewChain();
        c->m_layer = layers[i % 3];
        c->m_id = static_cast<float>(i);
        const int n = count(rng);
        // Vertices are rounded to eighths, which a float holds exactly and three decimals write in
        // full: 123.46 becomes 988 / 8 = 123.5. The limits 999 and 799 are themselves multiples of
        // an eighth, so rounding cannot push a vertex out of the workspace.
        for (int k = 0; k < n; k++)
            c->AddPoint(std::round(x(rng) * 8.0f) / 8.0f, std::round(y(rng) * 8.0f) / 8.0f);
        c->RecalcRect();
    }
    // The layer is switched off after its lines exist, and the next call carries that state over
    // to them. Without it Lines() would not be known to leave them out.
    hidden->SetOn(FALSE);
    doc.Vectors().ApplyLayerVisibility(&*doc.Vectors().EditLayers());
}

// The extent of the visible lines as the mapping writes them.
template <class Map> void ExpectedExtent(const CZelDoc &doc, Map map, OgrSummary *e)
{
    // The first vertex sets all four limits. Starting from the zeros of OgrSummary would keep 0 as
    // the minimum of coordinates near 500000.
    bool first = true;
    for (const CChain *c : doc.Vectors().Lines())
        for (const CPointf &p : c->Points()) {
            double X, Y;
            map(p, &X, &Y);
            if (first) {
                e->minX = e->maxX = X;
                e->minY = e->maxY = Y;
                first = false;
            }
            e->minX = std::min(e->minX, X);
            e->maxX = std::max(e->maxX, X);
            e->minY = std::min(e->minY, Y);
            e->maxY = std::max(e->maxY, Y);
        }
}

// The ASSERT leaves this function alone, so the caller's later checks still run when ogrinfo gave
// no extent.
void ExpectExtentMatches(const OgrSummary &got, const OgrSummary &want)
{
    ASSERT_TRUE(got.haveExtent);
    // Six decimals in our file and in ogrinfo's report: each rounds by half a unit.
    const double tol = 1e-6 * (1 + 1e-9);
    // The two half units add up to 1e-6. A writer that cut off decimals instead of rounding could
    // be off by nearly 1.5e-6 in total and fail here.
    EXPECT_NEAR(got.minX, want.minX, tol);
    EXPECT_NEAR(got.minY, want.minY, tol);
    EXPECT_NEAR(got.maxX, want.maxX, tol);
    EXPECT_NEAR(got.maxY, want.maxY, tol);
}

// There are no export facts to derive defaults from, so the coordinate choice is set by hand. The
// result goes through CVectorExport::Given, and the tests need no scripted prompt.
CDxfExportOptions DxfOptions(int coordinates)
{
    CDxfExportOptions o(nullptr);
    o.coordinates = coordinates;
    return o;
}

} // namespace

TEST(ExportInterop, DxfInPixelSpaceCountsOnlyVisibleLines)
{
    if (!HaveProgram("ogrinfo"))
        GTEST_SKIP() << "ogrinfo (GDAL) is not installed";
    TempDir dir;
    CZelDoc doc;
    MakeGeneratedDocument(doc);
    // The document is checked before it is exported, so that a wrong count in the file points to
    // the writer and not to the generator.
    ASSERT_EQ(doc.Vectors().Lines().GetCount(), 667);
    ASSERT_EQ(doc.Vectors().Lines(OnLayers::Hidden).GetCount(), 333);
    const std::string path = dir.File("pixel.dxf");
    ASSERT_EQ(doc.ExportVector(path.c_str(), kExportDxf, CVectorExport::Given(DxfOptions(kDxfPixelSpace))), TRUE);

    const OgrSummary got = ReadSummary(path);
    EXPECT_EQ(got.featureCount, 667);
    OgrSummary want;
    // DXF has y pointing up, the sheet has it pointing down. With top 0 and bottom 799 the sum is
    // 799: a vertex at y = 0 is written at 799 and one at 799 at 0.
    const float flip = static_cast<float>(doc.Workspace().top + doc.Workspace().bottom);
    ExpectedExtent(doc, [&](const CPointf &p, double *X, double *Y) {
        *X = p.x;
        *Y = flip - p.y;
    }, &want);
    ExpectExtentMatches(got, want);
    EXPECT_EQ(CountOnLayer(path, "Hidden"), 0);
    EXPECT_EQ(CountOnLayer(path, "Roads"), 333);
    EXPECT_EQ(CountOnLayer(path, "0"), 334);
}

TEST(ExportInterop, DxfThroughBilinearGeoreference)
{
    if (!HaveProgram("ogrinfo"))
        GTEST_SKIP() << "ogrinfo (GDAL) is not installed";
    TempDir dir;
    CZelDoc doc;
    MakeGeneratedDocument(doc);
    // A slightly bent, rotated mapping onto map coordinates of UTM size.
    const double pts[6][2] = {{0, 0}, {999, 0}, {0, 799}, {999, 799}, {500, 400}, {250, 600}};
    // The targets are an exact bilinear function of the source, so six points fix its four
    // coefficients per axis without residuals. The corner (999, 799) goes to X = 500000 + 1998 +
    // 239.7 + 79.8201 = 502317.5201 and Y = 4000000 - 199.8 - 1598 + 159.6402 = 3998361.8402.
    for (const auto &p : pts) {
        const double x = p[0], y = p[1];
        AddControlPoint(doc, x, y, 500000.0 + 2.0 * x + 0.3 * y + 0.0001 * x * y,
                        4000000.0 - 0.2 * x - 2.0 * y + 0.0002 * x * y);
    }
    const std::string path = dir.File("bilinear.dxf");
    ASSERT_EQ(doc.ExportVector(path.c_str(), kExportDxf, CVectorExport::Given(DxfOptions(kDxfBiLinear))), TRUE);

    const OgrSummary got = ReadSummary(path);
    EXPECT_EQ(got.featureCount, 667);
    // The expected extent comes from a fit made here from the same control points and applied
    // vertex by vertex. No limit can be read off the control points alone, since the random lines
    // need not touch the sheet's corners.
    double xc[4], yc[4];
    ASSERT_TRUE(doc.Georef().FitBilinearTransform(xc, yc));
    OgrSummary want;
    ExpectedExtent(doc, [&](const CPointf &p, double *X, double *Y) {
        ApplyTransformRecord(xc, yc, kTransformBilinear, p.x, p.y, X, Y);
    }, &want);
    ExpectExtentMatches(got, want);
    // The fit reproduces the mapping it was made from.
    EXPECT_NEAR(want.minX, 500000.0, 2100.0);
    EXPECT_EQ(CountOnLayer(path, "Hidden"), 0);
}

TEST(ExportInterop, GenReadByGdalWhenItKnowsTheFormat)
{
    if (!HaveProgram("ogrinfo"))
        GTEST_SKIP() << "ogrinfo (GDAL) is not installed";
    // The driver is looked up in GDAL's own list first, so a build without it skips the test
    // instead of failing on a file it cannot open.
    if (RunCapture("ogrinfo --formats 2>&1").find("ARCGEN") == std::string::npos)
        GTEST_SKIP() << "this GDAL has no reader for GEN line files (ARCGEN driver)";
    TempDir dir;
    CZelDoc doc;
    MakeGeneratedDocument(doc);
    CArcExportOptions o(nullptr);
    // Button 0 is Don't Apply. The expected extent below therefore uses y as it is, without the
    // flip of the DXF test.
    o.method = 0;
    const std::string path = dir.File("lines.gen");
    ASSERT_EQ(doc.ExportVector(path.c_str(), kExportGen, CVectorExport::Given(o)), TRUE);
    const OgrSummary got = ReadSummary(path);
    EXPECT_EQ(got.featureCount, 667);
    OgrSummary want;
    ExpectedExtent(doc, [&](const CPointf &p, double *X, double *Y) {
        *X = p.x;
        *Y = p.y;
    }, &want);
    ExpectExtentMatches(got, want);
}

// A MIF/MID pair with a region, a polyline, a point and a note, read by
// ogrinfo: the geometries, the IDs from the MID file and the coordinate
// system of the CoordSys clause.
TEST(ExportInterop, MifMidReadByGdal)
{
    if (!HaveProgram("ogrinfo"))
        GTEST_SKIP() << "ogrinfo (GDAL) is not installed";
    TempDir dir;
    CZelDoc doc;
    RECT ws{0, 0, 999, 499};
    ASSERT_TRUE(doc.SetWorkspaceRect(&ws));
    AddLine(*doc.Vectors().EditLines(), 0, 41.0f, {{10, 10}, {100, 10}, {100, 80}, {10, 80}, {10, 10}});
    AddLine(*doc.Vectors().EditLines(), 0, 42.0f, {{200.5f, 300.25f}, {400, 450}});
    doc.Vectors().EditPoints()->AddPoint(50, 60, 43.0f, 3, 0);
    RECT r{20, 30, 120, 50};
    doc.Vectors().EditNotes()->AddNote(r, "a \"quoted\" note");
    doc.Settings().decimalIds = FALSE;
    doc.Georef().EditWorldFile()->Set(2, 0, 500000, 0, -2, 4000000);
    ScriptedExportPrompt prompt;
    prompt.Register<CMifExportOptions>([](CMifExportOptions &o, CRasterImage *) {
        o.regions = TRUE;
        o.method = 3; // Use TFW
        o.coordinateKind = kMifEarth;
        o.parameterRecord = "\"UTM Zone 32 (WGS 84)\", 8, 104, 7, 9, 0, 0.9996, 500000, 0";
        return true;
    });
    ScopedPrompts<CExportOptionsPrompt> scoped(prompt);
    const std::string path = dir.File("georef.mif");
    ASSERT_EQ(doc.ExportVector(path.c_str(), kExportMif), TRUE);

    const std::string out = RunCapture("ogrinfo -ro -al '" + path + "' 2>&1");
    EXPECT_NE(out.find("Feature Count: 4"), std::string::npos) << out;
    EXPECT_NE(out.find("ID (Integer) = 41"), std::string::npos) << out;
    EXPECT_NE(out.find("ID (Integer) = 42"), std::string::npos) << out;
    EXPECT_NE(out.find("ID (Integer) = 43"), std::string::npos) << out;
    EXPECT_NE(out.find("ID (Integer) = 0"), std::string::npos) << out;
    EXPECT_NE(out.find("POLYGON ((500020 3999980,500200 3999980,500200 3999840,500020 3999840,500020 3999980))"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("LINESTRING (500401"), std::string::npos) << out;
    EXPECT_NE(out.find("POINT (500100 3999880)"), std::string::npos) << out;
    EXPECT_NE(out.find("quoted note"), std::string::npos) << out;
    // The CoordSys clause: transverse Mercator on WGS 84, zone 32's meridian.
    EXPECT_NE(out.find("METHOD[\"Transverse Mercator\""), std::string::npos) << out;
    EXPECT_NE(out.find("DATUM[\"World Geodetic System 1984\""), std::string::npos) << out;
    EXPECT_NE(out.find("PARAMETER[\"Longitude of natural origin\",9,"), std::string::npos) << out;
    EXPECT_NE(out.find("PARAMETER[\"Scale factor at natural origin\",0.9996,"), std::string::npos) << out;
}

// Lines of 0 and 1 vertex among others: GDAL reads every object after them
// (a 1-vertex line as a point) and pairs each with its MID row.
TEST(ExportInterop, MifWithShortLinesReadWholeByGdal)
{
    if (!HaveProgram("ogrinfo"))
        GTEST_SKIP() << "ogrinfo (GDAL) is not installed";
    TempDir dir;
    CZelDoc doc;
    RECT ws{0, 0, 999, 499};
    ASSERT_TRUE(doc.SetWorkspaceRect(&ws));
    AddLine(*doc.Vectors().EditLines(), 0, 51.0f, {{10, 10}, {100, 10}});
    AddLine(*doc.Vectors().EditLines(), 0, 52.0f, {});
    AddLine(*doc.Vectors().EditLines(), 0, 53.0f, {{5, 6}});
    AddLine(*doc.Vectors().EditLines(), 0, 54.0f, {{200, 300}, {400, 450}});
    doc.Settings().decimalIds = FALSE;
    const std::string path = dir.File("short.mif");
    ASSERT_EQ(doc.ExportVector(path.c_str(), kExportMif, CVectorExport::BatchLines(FALSE)), TRUE);
    const std::string out = RunCapture("ogrinfo -ro -al '" + path + "' 2>&1");
    EXPECT_NE(out.find("Feature Count: 3"), std::string::npos) << out;
    const size_t second = out.find("OGRFeature(short):2"), third = out.find("OGRFeature(short):3");
    ASSERT_NE(third, std::string::npos) << out;
    const std::string point = out.substr(second, third - second), line = out.substr(third);
    EXPECT_NE(point.find("ID (Integer) = 53"), std::string::npos) << out;
    EXPECT_NE(point.find("POINT (5 6)"), std::string::npos) << out;
    EXPECT_NE(line.find("ID (Integer) = 54"), std::string::npos) << out;
    EXPECT_NE(line.find("LINESTRING (200 300,400 450)"), std::string::npos) << out;
    EXPECT_EQ(out.find("ID (Integer) = 52"), std::string::npos) << out;
}
