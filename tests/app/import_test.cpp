// The document's vector import: the dispatcher's choices and layers, the
// workspace fitted to data without an image, the geo-coded import through
// control points and world file (exports read back), the point file import
// and the SDL import with its attribute file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "app/VectorImportCommands.h"
#include "formats/ExportTestSupport.h"
#include "formats/FormatRegistry.h"
#include "formats/VectImportGeo.h"
#include "platform/UiServices.h"
#include "support/TestSupport.h"
#include "vector/AttribList.h"

namespace {

std::string WriteImportText(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

CArcExportOptions ArcOptions(int method)
{
    CArcExportOptions o(nullptr);
    o.method = method;
    o.saveIdAsInteger = FALSE;
    return o;
}

// Map = rotated, unevenly scaled pixels far from the origin, as projected
// coordinates are; four points so that the fits are least squares.
void AddProjectedControlPoints(CZelDoc &doc)
{
    const double pts[4][2] = {{0, 0}, {2000, 0}, {0, 3000}, {2000, 3000}};
    for (const auto &p : pts)
        AddControlPoint(doc, p[0], p[1], 512345.25 + 0.8 * p[0] + 0.15 * p[1], 4123456.5 + 0.1 * p[0] - 0.9 * p[1]);
}

void AddSampleLines(CZelDoc &doc)
{
    AddLine(*doc.Vectors().EditLines(), 0, 3.5f, {{10.25f, 20.75f}, {1500.5f, 33.125f}, {1999.0f, 2999.5f}});
    AddLine(*doc.Vectors().EditLines(), 0, 4.0f, {{700.0f, 800.0f}, {701.0f, 2800.0f}});
}

void ExpectSameLines(const CChainList &a, const CChainList &b, double tolerance)
{
    ASSERT_EQ(a.GetCount(), b.GetCount());
    auto ib = b.begin();
    for (const CChain *ca : a) {
        const CChain *cb = *ib++;
        EXPECT_EQ(ca->m_id, cb->m_id);
        ASSERT_EQ(ca->GetCount(), cb->GetCount());
        for (int i = 0; i < ca->GetCount(); i++) {
            EXPECT_NEAR(ca->GetPoint(i).x, cb->GetPoint(i).x, tolerance);
            EXPECT_NEAR(ca->GetPoint(i).y, cb->GetPoint(i).y, tolerance);
        }
    }
}

// Control points whose map position is their image position.
void AddIdentityPoints(CZelDoc &doc, std::initializer_list<std::pair<double, double>> points)
{
    for (const auto &p : points)
        AddControlPoint(doc, p.first, p.second, p.first, p.second);
}

class ScriptedGeoPrompt : public CVectImportGeoPrompt {
public:
    std::function<bool(CVectImportGeo &)> answer;
    int calls = 0;
    bool Run(CVectImportGeo &model) override
    {
        calls++;
        return answer ? answer(model) : false;
    }
};

} // namespace

TEST(ImportVector, GenLinesJoinTheCurrentLayerAndShortLinesGo)
{
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi ui(rec);
    CZelDoc doc;
    const int layer = doc.Vectors().EditLayers()->GetOrAddLayerId("Roads");
    doc.Vectors().EditLayers()->SetCurrentLayer("Roads");
    doc.Vectors().EditLayers()->GetCurrentLayer()->m_style = 2;
    doc.SetWorkspace(RECT{0, 0, 4000, 4000});
    // In range: no question; a line of one point and one without points go.
    const std::string path =
        WriteImportText(dir.File("roads.arc"), "1\n100,200\n3000,2500\nEND\n2\n5,5\nEND\n3\nEND\nEND\n");
    ASSERT_EQ(doc.ImportVector(path.c_str()), TRUE);
    ASSERT_EQ(doc.Vectors().Lines().GetCount(), 1);
    const CChain *c = doc.Vectors().Lines().GetHead();
    EXPECT_EQ(c->m_layer, layer);
    EXPECT_EQ(c->m_color, doc.Vectors().CurrentLayerColor());
    EXPECT_EQ(c->m_penStyle, 2);
    EXPECT_EQ(doc.Settings().vectorPath, path);
    EXPECT_TRUE(rec.Messages().empty());
    EXPECT_EQ(doc.Workspace().left, 99);
    EXPECT_EQ(doc.Workspace().bottom, 2501);

    // An unknown extension is read as GEN; a file that is not there fails
    // with the reader's message and leaves the document's paths alone.
    const std::string other = WriteImportText(dir.File("more.txt"), "9\n10,10\n20,20\nEND\nEND\n");
    ASSERT_EQ(doc.ImportVector(other.c_str()), TRUE);
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 2);
    EXPECT_EQ(doc.ImportVector(dir.File("gone.gen").c_str()), FALSE);
    EXPECT_EQ(rec.Messages(), std::vector<std::string>{"Error reading line file."});
    EXPECT_EQ(doc.Settings().vectorPath, other);
}

TEST(ImportVector, WorkspaceFittingTable)
{
    struct Case {
        const char *name;
        const char *file; // name decides the reader
        const char *text;
        bool asked;
        RECT workspace;
    };
    const Case cases[] = {
        // 0..50 by 0..80: s = 4028 / 80 = 50.35.
        {"small data scaled", "small.gen", "1\n0,0\n50,80\nEND\nEND\n", true, {0, 0, 2519, 4030}},
        {"single point", "one.pnt", "1,700.5,800.5\nEND\n", false, {699, 799, 701, 801}},
        // Only right and bottom are compared with 32000; the extent is 1000.
        {"negative data", "neg.gen", "1\n-5000,-5000\n-4000,-4000\nEND\nEND\n", false, {-5001, -5001, -3999, -3999}},
        // Points alone: their box, not one reaching to the origin.
        {"points only", "pts.pnt", "1,1000,2000\n2,1500,2600\nEND\n", false, {999, 1999, 1501, 2601}},
        {"far data", "far.gen", "1\n40000,40000\n41000,41000\nEND\nEND\n", true, {0, 0, 4030, 4030}},
    };
    for (const Case &c : cases) {
        TempDir dir;
        RecordingUiServices rec;
        ScopedUi ui(rec);
        CZelDoc doc;
        const std::string path = WriteImportText(dir.File(c.file), c.text);
        ASSERT_EQ(doc.ImportVector(path.c_str()), TRUE) << c.name;
        int asked = 0;
        for (const auto &e : rec.events)
            asked += e.kind == "yesno" &&
                     e.text == "Your data may be out of range for proper display. Do you want to scale it?";
        EXPECT_EQ(asked, c.asked ? 1 : 0) << c.name;
        EXPECT_EQ(doc.Workspace().left, c.workspace.left) << c.name;
        EXPECT_EQ(doc.Workspace().top, c.workspace.top) << c.name;
        EXPECT_EQ(doc.Workspace().right, c.workspace.right) << c.name;
        EXPECT_EQ(doc.Workspace().bottom, c.workspace.bottom) << c.name;
    }
}

// Points further apart than an int counts: the whole-pixel box they first
// get spans more than an int (no overflow on the way, which the sanitizer
// build checks), then the data are scaled into the usual workspace.
TEST(ImportVector, PointsBeyondTheWholeNumbers)
{
    RecordingUiServices rec;
    ScopedUi ui(rec);
    CZelDoc doc;
    const std::string path = std::string(ZEL_TEST_DATA) + "/formats/pnt_beyond_int.pnt";
    ASSERT_EQ(doc.ImportVector(path.c_str()), TRUE);
    EXPECT_EQ(doc.Vectors().Points().GetCount(), 2);
    EXPECT_TRUE(rec.Saw("Your data may be out of range for proper display. Do you want to scale it?"));
    EXPECT_EQ(doc.Workspace().right, 4030);
    EXPECT_EQ(doc.Vectors().Lines().PickRadius(), 50);
}

TEST(ImportVector, ScalingKeepsTheFileCoordinatesInTheWorldTransform)
{
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi ui(rec);
    CZelDoc doc;
    const std::string path = WriteImportText(dir.File("small.gen"), "1\n10,20\n60,100\nEND\nEND\n");
    ASSERT_EQ(doc.ImportVector(path.c_str()), TRUE);
    const float s = 4028.0f / 80.0f;
    EXPECT_EQ(doc.Vectors().Lines().GetHead()->GetPoint(1), CPointf(50 * s, 80 * s));
    ASSERT_TRUE(doc.Georef().WorldFile().IsPresent());
    double X, Y;
    doc.Georef().WorldFile().Map(50 * s, 80 * s, &X, &Y);
    EXPECT_NEAR(X, 60.0, 1e-4);
    EXPECT_NEAR(Y, 100.0, 1e-4);

    // Answering No keeps the coordinates.
    CZelDoc kept;
    rec.answers.push_back(Answer::No);
    ASSERT_EQ(kept.ImportVector(path.c_str()), TRUE);
    EXPECT_EQ(kept.Vectors().Lines().GetHead()->GetPoint(1), CPointf(60, 100));
    EXPECT_FALSE(kept.Georef().WorldFile().IsPresent());
    EXPECT_EQ(kept.Workspace().right, 61);

    // Far from the origin, No still holds the data from their own corner,
    // unscaled, and the world file gives the file's numbers back.
    CZelDoc far;
    rec.answers.push_back(Answer::No);
    const std::string farPath =
        WriteImportText(dir.File("far.gen"), "1\n681480.123,4301234.567\n681893.401,4301980.219\nEND\nEND\n");
    ASSERT_EQ(far.ImportVector(farPath.c_str()), TRUE);
    ASSERT_TRUE(far.Georef().WorldFile().IsPresent());
    EXPECT_EQ(far.Georef().WorldFile().m_A, 1.0);
    EXPECT_EQ(far.Workspace().right, 415);
    const double file[2][2] = {{681480.123, 4301234.567}, {681893.401, 4301980.219}};
    for (int k = 0; k < 2; k++) {
        const CPointf p = far.Vectors().Lines().GetHead()->GetPoint(k);
        EXPECT_LT(std::max(std::fabs(p.x), std::fabs(p.y)), 1000.0f);
        far.Georef().WorldFile().Map(p.x, p.y, &X, &Y);
        EXPECT_NEAR(X, file[k][0], 1e-4);
        EXPECT_NEAR(Y, file[k][1], 1e-4);
    }
}

// Coordinates far from the origin (UTM eastings and northings) keep their
// thousandths through an import into a document without an image and an
// export through the world file that the display scaling left: the file is
// read again in double precision once the scale is known, so single
// precision never holds the file's own numbers.
TEST(ImportVector, FarCoordinatesKeepTheirDecimalsThroughTheDisplayScaling)
{
    const double want[][2] = {{681480.123, 4301234.567}, {681893.401, 4301980.219}, {682311.877, 4300875.003}};
    const struct {
        const char *file;
        std::string text;
    } sources[] = {
        {"far.gen", "7\n681480.123,4301234.567\n681893.401,4301980.219\n682311.877,4300875.003\nEND\nEND\n"},
        {"far.mif", "Version 300\nCharset \"Neutral\"\nColumns 1\n  ID Integer\nData\n\nPline 3\n"
                    "681480.123 4301234.567\n681893.401 4301980.219\n682311.877 4300875.003\n"},
    };
    const struct {
        const char *file;
        int code;
    } outputs[] = {{"out.gen", kExportGen}, {"out.mif", kExportMif}, {"out.sdl", kExportSdl}};
    QuietUiServices quiet;
    ScopedUi ui(quiet);
    for (const auto &source : sources) {
        TempDir dir;
        if (std::string(source.file).find(".mif") != std::string::npos)
            WriteImportText(dir.File("far.mid"), "7\n");
        const std::string path = WriteImportText(dir.File(source.file), source.text);
        CZelDoc doc;
        doc.SetQuiet(TRUE);
        ASSERT_EQ(doc.ImportVector(path.c_str()), TRUE) << source.file;
        ASSERT_TRUE(doc.Georef().WorldFile().IsPresent()) << source.file;
        for (const auto &output : outputs) {
            SCOPED_TRACE(std::string(source.file) + " -> " + output.file);
            const std::string out = dir.File(output.file);
            ASSERT_EQ(doc.ExportVector(out.c_str(), output.code), TRUE);
            // Every number the file holds; each vertex must be among them.
            std::vector<double> numbers;
            const std::string text = ReadFileBytes(out);
            for (const char *at = text.c_str(); *at;) {
                char *end = nullptr;
                const double v = std::strtod(at, &end);
                if (end == at) {
                    at++;
                    continue;
                }
                numbers.push_back(v);
                at = end;
            }
            for (const auto &v : want)
                for (const double c : v) {
                    double best = 1e300;
                    for (const double n : numbers)
                        best = std::min(best, std::fabs(n - c));
                    EXPECT_LE(best, 1e-3) << c;
                }
        }
    }
}

TEST(ImportVector, PointFilesAskBeforeReplacingPoints)
{
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi ui(rec);
    CZelDoc doc;
    doc.Vectors().EditPoints()->AddPoint(1, 1, 1, 3, 0);
    const std::string path = WriteImportText(dir.File("wells.xyz"), "100 200 7\n300 400 8\n");
    rec.answers.push_back(Answer::No);
    ASSERT_EQ(doc.ImportVector(path.c_str()), TRUE);
    EXPECT_EQ(doc.Vectors().Points().GetCount(), 3);
    EXPECT_EQ(doc.Project().IsProjectModified(), TRUE);
    EXPECT_EQ(doc.Settings().pointPath, path);
    rec.answers.push_back(Answer::Yes);
    ASSERT_EQ(doc.ImportVector(path.c_str()), TRUE);
    EXPECT_EQ(doc.Vectors().Points().GetCount(), 2);
    EXPECT_EQ(doc.Project().IsProjectModified(), TRUE); // the file's points, which no project holds

    rec.events.clear();
    EXPECT_EQ(doc.ImportVector(dir.File("none.pnt").c_str()), FALSE);
    EXPECT_EQ(rec.Messages(), (std::vector<std::string>{"Error reading point file.", "Error reading point layer."}));
}

TEST(ImportVector, SdlReadsBackOurExportWithItsNames)
{
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi ui(rec);
    CZelDoc source;
    source.SetWorkspace(RECT{0, 0, 1000, 1000});
    AddLine(*source.Vectors().EditLines(), 0, 5, {{10.5f, 20.25f}, {300, 400}, {500.75f, 20}});
    AddLine(*source.Vectors().EditLines(), 0, 6, {{100, 100}, {200, 100}, {200, 200}, {100, 100}}); // closed: a polygon
    source.Vectors().EditPoints()->AddPoint(40, 50, 9, 4, 0x0000FF);
    CAttribList names;
    names.AddEntry(5, "Main Street", "paved");
    names.AddEntry(6, "Park", "");
    const std::string sda = dir.File("names.sda");
    ASSERT_EQ(names.WriteSdaFile(sda.c_str()), TRUE);
    CSdlExportOptions options(nullptr);
    options.lines = options.points = TRUE;
    options.text = FALSE;
    options.method = 0;
    options.attributePath = sda;
    options.mergeAttributes = TRUE;
    const std::string path = dir.File("city.sdl");
    ASSERT_EQ(source.ExportVector(path.c_str(), kExportSdl, CVectorExport::Given(options)), TRUE);

    CZelDoc doc;
    doc.SetWorkspace(RECT{0, 0, 1000, 1000});
    ASSERT_EQ(doc.ImportVector(path.c_str()), TRUE);
    ExpectSameLines(source.Vectors().Lines(), doc.Vectors().Lines(), 1e-5);
    for (const CChain *c : doc.Vectors().Lines())
        EXPECT_EQ(c->m_layer, 0);
    ASSERT_EQ(doc.Vectors().Points().GetCount(), 1);
    EXPECT_EQ(doc.Vectors().Points().GetHead()->x, 40.0f);
    EXPECT_EQ(doc.Vectors().Points().GetHead()->id, 9.0f);
    // The names go beside the SDL file, the file the document now names.
    const std::string beside = dir.File("city.sda");
    EXPECT_EQ(doc.Settings().attributePath, beside);
    CAttribList back;
    ASSERT_EQ(back.ReadSdaFile(beside.c_str()), TRUE);
    ASSERT_NE(back.FindById(5), nullptr);
    EXPECT_EQ(back.FindById(5)->name, "Main Street");
    EXPECT_EQ(back.FindById(5)->text, "paved");
    EXPECT_EQ(back.FindById(6)->name, "Park");

    // An attribute file already there is replaced only when the person agrees.
    WriteImportText(beside, "keep me\n");
    CZelDoc again;
    rec.answers.push_back(Answer::No);
    ASSERT_EQ(again.ImportVector(path.c_str()), TRUE);
    EXPECT_EQ(ReadFileBytes(beside), "keep me\n");
    EXPECT_TRUE(again.Settings().attributePath.empty());
    rec.answers.push_back(Answer::Yes);
    ASSERT_EQ(again.ImportVector(path.c_str()), TRUE);
    EXPECT_EQ(ReadFileBytes(beside).substr(0, 28), "TOVI SOFTWARE ATTRIBUTE FILE");
}

TEST(ImportGeoVector, BilinearAndWorldFileExportsReadBack)
{
    struct Case {
        const char *name;
        int exportMethod; // of the Arc/Pnt options
        void (*setup)(CZelDoc &);
        int storedMethod;
    };
    const Case cases[] = {
        {"bilinear", 1, AddProjectedControlPoints, 0},
        {"world file", 3,
         [](CZelDoc &d) { d.Georef().EditWorldFile()->Set(0.5, 0.1, 612345.5, 0.2, -0.5, 5123456.25); }, 2},
    };
    for (const Case &c : cases) {
        TempDir dir;
        RecordingUiServices rec;
        ScopedUi ui(rec);
        CZelDoc source;
        c.setup(source);
        AddSampleLines(source);
        const std::string path = dir.File("map.gen");
        ASSERT_EQ(source.ExportVector(path.c_str(), kExportGen, CVectorExport::Given(ArcOptions(c.exportMethod))), TRUE)
            << c.name;

        CZelDoc doc;
        c.setup(doc);
        ASSERT_EQ(doc.ImportVector(path.c_str(), CVectorImport::GeoVector("", 0)), TRUE) << c.name;
        ExpectSameLines(source.Vectors().Lines(), doc.Vectors().Lines(), 1e-3);
        EXPECT_EQ(doc.Settings().mappingMethod, c.storedMethod) << c.name;
        EXPECT_EQ(doc.Project().IsProjectModified(), TRUE) << c.name;
        EXPECT_EQ(doc.Settings().vectorPath, path) << c.name;
        EXPECT_TRUE(rec.Messages().empty()) << c.name;
        // The workspace holds the lines (no image, no scaling question).
        EXPECT_EQ(doc.Workspace().right, doc.Vectors().Lines().GetBoundingRect().right) << c.name;

        // Points the same way, through a PNT file.
        source.Vectors().EditPoints()->AddPoint(1234.5f, 2345.25f, 8, 4, 0);
        const std::string pnt = dir.File("wells.pnt");
        ASSERT_EQ(source.ExportVector(pnt.c_str(), kExportPnt, CVectorExport::Given(ArcOptions(c.exportMethod))), TRUE)
            << c.name;
        ASSERT_EQ(doc.ImportVector(pnt.c_str(), CVectorImport::GeoVector("", 0)), TRUE) << c.name;
        ASSERT_EQ(doc.Vectors().Points().GetCount(), 1) << c.name;
        EXPECT_NEAR(doc.Vectors().Points().GetHead()->x, 1234.5, 1e-3) << c.name;
        EXPECT_NEAR(doc.Vectors().Points().GetHead()->y, 2345.25, 1e-3) << c.name;
        EXPECT_EQ(doc.Settings().pointPath, pnt) << c.name;

        // And through an XYZ file: its points come back as points, their
        // heights as IDs.
        if (c.exportMethod != 1)
            continue;
        CZelDoc three;
        c.setup(three);
        for (int i = 0; i < 3; i++)
            three.Vectors().EditPoints()->AddPoint(100.0f + 10 * i, 200.0f + 5 * i, 7.0f + i, 4, 0);
        const std::string xyz = dir.File("wells.xyz");
        ASSERT_EQ(three.ExportVector(xyz.c_str(), PointLayerFormat(4), CVectorExport::PointLayer(true)), TRUE);
        CZelDoc back;
        c.setup(back);
        ASSERT_EQ(back.ImportVector(xyz.c_str(), CVectorImport::GeoVector("", 0)), TRUE);
        EXPECT_TRUE(back.Vectors().Lines().IsEmpty());
        ASSERT_EQ(back.Vectors().Points().GetCount(), 3);
        int i = 0;
        for (const PtItem *p : back.Vectors().Points()) {
            EXPECT_NEAR(p->x, 100.0 + 10 * i, 1e-3);
            EXPECT_NEAR(p->y, 200.0 + 5 * i, 1e-3);
            EXPECT_EQ(p->id, 7.0f + i);
            i++;
        }
    }
}

TEST(ImportGeoVector, FitFailuresAndFallbacks)
{
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi ui(rec);
    const std::string path = WriteImportText(dir.File("map.gen"), "1\n10,10\n20,20\nEND\nEND\n");

    // Control points on one line give no transform: nothing is imported.
    CZelDoc bad;
    AddIdentityPoints(bad, {{0, 0}, {1, 1}, {2, 2}});
    EXPECT_EQ(bad.ImportVector(path.c_str(), CVectorImport::GeoVector("", 0)), FALSE);
    EXPECT_EQ(rec.Messages(), std::vector<std::string>{"Bad control points for mapping, please reselect."});
    EXPECT_TRUE(bad.Vectors().Lines().IsEmpty());

    // Triangulation without an image falls back to the bilinear fit; a
    // GEN file's lines may replace the lines there are.
    rec.events.clear();
    CZelDoc doc;
    AddAffineCornerPoints(doc);
    AddLine(*doc.Vectors().EditLines(), 0, 1, {{0, 0}, {1, 1}});
    rec.answers.push_back(Answer::Yes);
    ASSERT_EQ(doc.ImportVector(path.c_str(), CVectorImport::GeoVector("", 1)), TRUE);
    EXPECT_EQ(doc.Settings().mappingMethod, 0);
    ASSERT_EQ(doc.Vectors().Lines().GetCount(), 1);
    EXPECT_EQ(doc.Vectors().Lines().GetHead()->GetCount(), 2);
    EXPECT_EQ(rec.events.front().text, "Remove existing lines?");

    // Too few control points: the georeference file is loaded first, and
    // its failure ends the import.
    CZelDoc none;
    EXPECT_EQ(none.ImportVector(path.c_str(), CVectorImport::GeoVector(dir.File("map.tfw").c_str(), 0)), FALSE);
    EXPECT_TRUE(none.Vectors().Lines().IsEmpty());
}

TEST(ImportGeoVector, AFailedImportTakesTheGeoreferenceFileItLoadedAway)
{
    TempDir dir;
    const std::string tfw = WriteImportText(dir.File("map.tfw"), "0.5\n0\n0\n-0.5\n612345\n5123456\n");
    const std::string kml = WriteImportText(dir.File("map.kml"),
                                            "<kml><GroundOverlay><LatLonBox><north>41</north><south>40</south>"
                                            "<east>-73</east><west>-74</west></LatLonBox></GroundOverlay></kml>\n");
    const std::string cpt = WriteImportText(dir.File("map.cpt"), "0 0 500000 4000000\n100 0 500100 4000000\n"
                                                                 "0 100 500000 3999900\n");
    const std::string line = WriteImportText(dir.File("line.cpt"), "0 0 1 1\n1 1 2 2\n2 2 3 3\n");
    const std::string garbage = WriteImportText(dir.File("broken.shp"), "not a shapefile at all");
    const std::string missingGen = dir.File("missing.gen");
    const std::string missingPnt = dir.File("missing.pnt");
    const std::string good = WriteImportText(dir.File("good.gen"), "1\n500010,3999990\n500020,3999980\nEND\nEND\n");
    struct Case {
        const char *name;
        std::string vector, georef;
    } cases[] = {
        {"world file, no vector file", missingGen, tfw},
        {"KML box, a shapefile that cannot be read", garbage, kml},
        {"control points, no point file", missingPnt, cpt},
        {"control points on one line: no transform", good, line},
        {"a world file that cannot be read", good, dir.File("nowhere.tfw")},
    };
    for (const Case &c : cases) {
        RecordingUiServices rec;
        ScopedUi ui(rec);
        CZelDoc doc;
        AddLine(*doc.Vectors().EditLines(), 0, 1, {{1, 1}, {5, 5}});
        doc.Vectors().EditPoints()->AddPoint(3, 3, 1, 1, 0);
        AddIdentityPoints(doc, {{0, 0}, {10, 0}}); // too few to place the sheet
        doc.Georef().SetCoordSys("EPSG:32617");
        doc.Settings().controlPointPath = "/maps/old.cpt";
        doc.Settings().mappingMethod = 1;
        rec.answers.push_back(Answer::Yes); // remove existing lines
        EXPECT_EQ(doc.ImportVector(c.vector.c_str(), CVectorImport::GeoVector(c.georef.c_str(), 0)), FALSE) << c.name;
        EXPECT_FALSE(rec.Messages().empty()) << c.name << ": the reason is told";
        ASSERT_EQ(doc.Georef().ControlPoints().GetCount(), 2) << c.name;
        EXPECT_EQ(doc.Georef().ControlPoints().GetAt(1)->m_targetX, 10.0) << c.name;
        EXPECT_FALSE(doc.Georef().WorldFile().IsPresent()) << c.name;
        EXPECT_EQ(doc.Georef().CoordSys(), "EPSG:32617") << c.name;
        EXPECT_EQ(doc.Georef().GeoreferenceFailure(), "") << c.name;
        EXPECT_EQ(doc.Settings().controlPointPath, "/maps/old.cpt") << c.name;
        EXPECT_EQ(doc.Settings().worldFilePath, "") << c.name;
        EXPECT_EQ(doc.Settings().mappingMethod, 1) << c.name;
        EXPECT_EQ(doc.Vectors().Lines().GetCount(), 1) << c.name;
        EXPECT_EQ(doc.Vectors().Points().GetCount(), 1) << c.name;
    }

    // The same import with a vector file that can be read keeps the world
    // file and replaces the lines as asked.
    RecordingUiServices rec;
    ScopedUi ui(rec);
    CZelDoc doc;
    AddLine(*doc.Vectors().EditLines(), 0, 1, {{1, 1}, {5, 5}});
    rec.answers.push_back(Answer::Yes);
    const std::string world = WriteImportText(dir.File("good.tfw"), "1\n0\n0\n-1\n500000\n4000000\n");
    ASSERT_EQ(doc.ImportVector(good.c_str(), CVectorImport::GeoVector(world.c_str(), 0)), TRUE);
    EXPECT_TRUE(doc.Georef().WorldFile().IsPresent());
    ASSERT_EQ(doc.Vectors().Lines().GetCount(), 1);
    EXPECT_NEAR(doc.Vectors().Lines().GetHead()->GetPoint(0).x, 10.5, 1e-3); // the world file names pixel centres
    EXPECT_NEAR(doc.Vectors().Lines().GetHead()->GetPoint(0).y, 10.5, 1e-3);
}

TEST(ImportCommands, GeoCodedDialogAndTheVectorFileChooser)
{
    TempDir dir;
    RecordingUiServices rec;
    ScopedUi ui(rec);
    ScriptedGeoPrompt prompt;
    ScopedPrompts<CVectImportGeoPrompt> scope(prompt);
    const std::string path = WriteImportText(dir.File("a.gen"), "1\n100,200\n300,400\nEND\nEND\n");

    // Fewer than 4 control points and no world file: the dialog, preset to
    // the control-point file with 3 points, the mapping method and the image.
    CZelDoc doc;
    AddIdentityPoints(doc, {{0, 0}, {100, 0}, {0, 100}});
    doc.Settings().controlPointPath = "/maps/a.cpt";
    doc.Settings().mappingMethod = 1;
    prompt.answer = [&](CVectImportGeo &m) {
        EXPECT_EQ(m.m_controlPointPath, "/maps/a.cpt");
        EXPECT_EQ(m.m_transform, 1);
        m.m_vectorPath = path;
        return true;
    };
    EXPECT_EQ(RunImportGeoVectorCommand(doc), ImportRedraw::FullView);
    EXPECT_EQ(prompt.calls, 1);
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 1);

    // A world transform: only the vector file is asked for.
    CZelDoc world;
    world.Georef().EditWorldFile()->Set(1, 0, 0, 0, 1, 0);
    rec.fileNames.push_back(path);
    EXPECT_EQ(RunImportGeoVectorCommand(world), ImportRedraw::FullView);
    EXPECT_EQ(prompt.calls, 1);
    EXPECT_EQ(world.Vectors().Lines().GetCount(), 1);

    // Import Vector: cancelled does nothing; chosen files are read.
    CZelDoc plain;
    EXPECT_EQ(RunImportVectorCommand(plain), ImportRedraw::None);
    rec.fileNames.push_back(path);
    EXPECT_EQ(RunImportVectorCommand(plain), ImportRedraw::FullView);
    EXPECT_EQ(plain.Vectors().Lines().GetCount(), 1);
}

TEST(ImportCommands, GeoImportDialogModel)
{
    CVectImportGeo model("", 0);
    EXPECT_STREQ(model.OnOK(), "Please specify vector file name.");
    model.m_vectorPath = "typed.gen";
    EXPECT_STREQ(model.OnOK(), "Please specify control point file name.");
    model.m_controlPointPath = "typed.cpt";
    EXPECT_EQ(model.OnOK(), nullptr);
    EXPECT_EQ(model.ControlPointBrowseStart(), "*.cpt");
    EXPECT_EQ(model.VectorBrowseStart(), "*.gen");
    model.m_defaultPath = "/scans/map.tif";
    EXPECT_EQ(model.ControlPointBrowseStart(), "/scans/map.cpt");
    EXPECT_EQ(model.VectorBrowseStart(), "/scans/map");
    EXPECT_EQ(CVectImportGeo("/a/b.tfw", 1).m_controlPointPath, "/a/b.tfw");
}
