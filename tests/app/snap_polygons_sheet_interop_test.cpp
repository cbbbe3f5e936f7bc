// A real sheet the way a user cleans it up: the atlas page scan vectorized
// into centre lines, Snap Lines, then Create Polygon Layer with Split
// ticked (gap tolerance 1). Every polygon must be a valid polygon to
// shapely: closed (a walk that ran into its own line once came out open)
// and simple (a face pinched at a vertex comes out as its loops).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/ZelDoc.h"
#include "platform/UiServices.h"
#include "support/Commands.h"
#include "support/TestSupport.h"
#include "vector/Layer.h"
#include "vector/PolygonDlgModels.h"
#include "vector/SnapDlgModels.h"

namespace {

// The texts of a line dialog with some controls typed over.
std::vector<std::string> SheetDialogTexts(const CLineDlgModel &m, const std::vector<std::pair<int, std::string>> &typed)
{
    std::vector<std::string> texts = m.Texts();
    for (const auto &t : typed)
        texts.at(static_cast<size_t>(m.IndexOfControl(t.first))) = t.second;
    return texts;
}

// The rings of the layer as polygons to shapely: how many, and its verdict
// ("polygons <n> invalid <n>", a line per invalid one before it).
std::string LayerVerdict(const CZelDoc &doc, int layer, const std::string &python, const TempDir &dir, int *rings)
{
    const std::string wkt = dir.File("polygons.wkt");
    *rings = 0;
    {
        std::ofstream out(wkt);
        out.precision(9);
        for (const CChain *c : doc.Vectors().Lines()) {
            if (c->m_layer != layer)
                continue;
            out << "POLYGON ((";
            for (size_t i = 0; i < c->Points().size(); i++)
                out << (i ? ", " : "") << c->Points()[i].x << " " << c->Points()[i].y;
            out << "))\n";
            (*rings)++;
        }
    }
    const std::string script = dir.File("valid.py");
    std::ofstream(script) << "import sys\n"
                             "from shapely import wkt\n"
                             "from shapely.validation import explain_validity\n"
                             "n = bad = 0\n"
                             "for line in open(sys.argv[1]):\n"
                             "    try:\n"
                             "        g = wkt.loads(line)\n"
                             "    except Exception:\n"
                             "        print('open', line[:300]); bad += 1; continue\n"
                             "    n += 1\n"
                             "    if not g.is_valid or g.area <= 0:\n"
                             "        bad += 1\n"
                             "        print('invalid', n, explain_validity(g), g.area, line[:400])\n"
                             "print('polygons', n, 'invalid', bad)\n";
    int status = -1;
    const std::string verdict = testcmd::RunCapture(python + " " + script + " " + wkt + " 2>&1", &status);
    return status == 0 ? verdict : "python failed: " + verdict;
}

} // namespace

TEST(SnapPolygonsSheetInterop, SnappedSheetGivesValidPolygons)
{
    const std::string scan = SharedDataFile("map-vectorizer/test.tif");
    if (scan.empty())
        GTEST_SKIP() << "../shared/data is absent (map-vectorizer/test.tif)";
    const std::string python = testcmd::FindPythonWith("shapely");
    if (python.empty())
        GTEST_SKIP() << "python3-shapely is not installed";
    RecordingUiServices ui;
    ScopedUi scoped(ui);
    TempDir dir;

    CZelDoc doc;
    doc.SetQuiet(TRUE);
    ASSERT_TRUE(doc.OnOpenDocument(scan.c_str()));
    ASSERT_TRUE(doc.ExecuteScriptLine("ImageConvert GreyScale"));
    ASSERT_TRUE(doc.VectorizeImage(RECT{0, 0, 0, 0}, FALSE, FALSE, FALSE, FALSE));
    const int traced = doc.Vectors().Lines().GetCount();
    ASSERT_GT(traced, 500);

    CChainList &lines = *doc.Vectors().EditLines(DocEditCount::NotCounted);
    {
        CSnapThreshDialog snap(lines, doc.Vectors().Layers(), doc.Workspace());
        ASSERT_TRUE(snap.PressOk(SheetDialogTexts(snap, {{113, "3"}})));
    }
    ASSERT_LT(lines.GetCount(), traced);
    int layer = -1;
    {
        CPolygonDlg polygons(lines, *doc.Vectors().EditLayers(DocEditCount::NotCounted));
        ASSERT_TRUE(polygons.PressOk(SheetDialogTexts(polygons, {{167, "1"}, {269, "1"}})));
        layer = polygons.NewLayerId();
    }

    int rings = 0;
    const std::string verdict = LayerVerdict(doc, layer, python, dir, &rings);
    // The sheet's drawing closes a dozen faces (building blocks and the
    // frame); the knots the tracer once tied added some thirty faces of a
    // pixel or two.
    ASSERT_GE(rings, 10);
    EXPECT_NE(verdict.find("polygons " + std::to_string(rings) + " invalid 0\n"), std::string::npos) << verdict;
}

// The centre lines as traced, split at their crossings and closed with a gap
// tolerance of 2: where a split leaves a crossing a hair off a line, a face
// between them is a sliver that must still be a valid polygon, or none.
TEST(SnapPolygonsSheetInterop, SplitAtAGapGivesValidPolygons)
{
    const std::string scan = SharedDataFile("map-vectorizer/test.tif");
    if (scan.empty())
        GTEST_SKIP() << "../shared/data is absent (map-vectorizer/test.tif)";
    const std::string python = testcmd::FindPythonWith("shapely");
    if (python.empty())
        GTEST_SKIP() << "python3-shapely is not installed";
    RecordingUiServices ui;
    ScopedUi scoped(ui);
    TempDir dir;
    CZelDoc doc;
    doc.SetQuiet(TRUE);
    ASSERT_TRUE(doc.OnOpenDocument(scan.c_str()));
    ASSERT_TRUE(doc.ExecuteScriptLine("ImageConvert GreyScale"));
    ASSERT_TRUE(doc.VectorizeImage(RECT{0, 0, 0, 0}, FALSE, FALSE, FALSE, FALSE));
    int layer = -1;
    {
        CPolygonDlg polygons(*doc.Vectors().EditLines(DocEditCount::NotCounted),
                             *doc.Vectors().EditLayers(DocEditCount::NotCounted));
        ASSERT_TRUE(polygons.PressOk(SheetDialogTexts(polygons, {{167, "2"}, {269, "1"}})));
        layer = polygons.NewLayerId();
    }
    int rings = 0;
    const std::string verdict = LayerVerdict(doc, layer, python, dir, &rings);
    ASSERT_GE(rings, 10);
    EXPECT_NE(verdict.find("polygons " + std::to_string(rings) + " invalid 0\n"), std::string::npos) << verdict;
}
