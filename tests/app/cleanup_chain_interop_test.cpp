// The line clean-up commands one after the other on a real fax page, as a
// map technician runs them (the script's commands where the script has
// them, the menu commands' own operations for the others): no line is left
// with two equal vertices in a row, and the DXF, SDL and MIF exports hold as
// many vertices as the document (DXF and MIF as GDAL reads them).
#include <gtest/gtest.h>

#include <string>

#include "app/ZelDoc.h"
#include "formats/ExportOptions.h"
#include "support/Commands.h"
#include "support/TestSupport.h"
#include "vector/PolyganList.h"

namespace {

// Lines of the document holding two equal vertices in a row.
int LinesWithRepeatedVertices(const CChainList &lines)
{
    int repeated = 0;
    for (const CChain *line : lines) {
        const auto &p = line->Points();
        for (size_t i = 1; i < p.size(); i++)
            if (CChain::SameVertex(p[i - 1], p[i])) {
                repeated++;
                break;
            }
    }
    return repeated;
}

// "<file> <lines> <vertices> <lines with two equal vertices in a row>" for
// each file: DXF and MIF as GDAL reads them; SDL, which GDAL has no reader
// for, from its "L"/"P" records and their "x,y" lines as written.
std::string VertexCounts(const std::string &python, const std::string &files)
{
    const std::string script = R"(
import sys
from osgeo import ogr
def sdl(path):
    parts, left = [], 0
    for text in open(path, newline=''):
        text = text.strip()
        if left:
            parts[-1].append(tuple(float(v) for v in text.split(',')[:2]))
            left -= 1
        elif text[:2] in ('L,', 'P,'):
            parts.append([])
            left = int(text.rsplit(',', 1)[1])
    return parts
def ogr_parts(path):
    parts = []
    for layer in ogr.Open(path):
        for f in layer:
            g = f.GetGeometryRef()
            if g is None:
                continue
            for part in ([g] if g.GetGeometryCount() == 0 else [g.GetGeometryRef(i) for i in range(g.GetGeometryCount())]):
                parts.append([p[:2] for p in (part.GetPoints() or [])])
    return parts
for path in sys.argv[1:]:
    parts = sdl(path) if path.endswith('.sdl') else ogr_parts(path)
    repeated = sum(any(p[i] == p[i + 1] for i in range(len(p) - 1)) for p in parts)
    print(path.rsplit('/', 1)[-1], len(parts), sum(map(len, parts)), repeated)
)";
    return testcmd::RunCapture(python + " -c \"" + script + "\" " + files + " 2>&1");
}

} // namespace

TEST(CleanupChainInterop, NoRepeatedVerticesAfterTheCleanUpCommandsAndEveryFormatHoldsThemAll)
{
    const std::string python = testcmd::FindPythonWith("osgeo.ogr");
    if (python.empty())
        GTEST_SKIP() << "python3-gdal is not installed";
    TempDir dir;
    const std::string image = dir.File("itu2.tif");
    const auto made = testcmd::SheetAsGroup4(SharedDataFile("spandsp/test-data/itu/fax/itu2.pbm"), image);
    if (made == testcmd::Made::Absent)
        GTEST_SKIP() << "../shared/data or ImageMagick is absent";
    ASSERT_EQ(made, testcmd::Made::Done);

    CZelDoc doc;
    doc.SetQuiet(TRUE);
    ASSERT_TRUE(doc.OnOpenDocument(image.c_str()));
    ASSERT_TRUE(doc.ExecuteScriptLine("Vectorize Map Center"));
    const auto step = [&](const std::string &name) {
        SCOPED_TRACE(name);
        EXPECT_EQ(LinesWithRepeatedVertices(doc.Vectors().Lines()), 0) << "after " << name;
    };
    for (const char *line : {"LineSmooth 1", "BSpline 2", "LineSnap 1"}) {
        ASSERT_TRUE(doc.ExecuteScriptLine(line)) << line;
        step(line);
    }
    // Vector > Snap Ends and Vector > Split Lines, which the script has not.
    doc.Vectors().EditLines()->MoveEndsToNeighbours(1.0f);
    step("Snap Ends 1");
    const CLayer *layer = doc.Vectors().EditLayers(DocEditCount::NotCounted)->GetCurrentLayer();
    ASSERT_NE(layer, nullptr);
    SplitLayerLines(*doc.Vectors().EditLines(), layer->m_id, layer->m_color, layer->m_style);
    step("Split Lines");
    ASSERT_TRUE(doc.ExecuteScriptLine("LineDelete 0 4"));
    step("LineDelete 0 4");

    const CChainList &lines = doc.Vectors().Lines();
    ASSERT_GT(lines.GetCount(), 300);
    long vertices = 0;
    for (const CChain *line : lines)
        vertices += line->GetCount();
    std::string files;
    // Each format with the options its dialog opens with.
    for (const auto &[name, format] : {std::pair{"itu2.dxf", kExportDxf}, {"itu2.sdl", kExportSdl},
                                       {"itu2.mif", kExportMif}}) {
        ASSERT_TRUE(doc.ExportVector(dir.File(name).c_str(), format)) << name;
        files += " '" + dir.File(name) + "'";
    }
    const std::string counts = VertexCounts(python, files);
    for (const char *name : {"itu2.dxf", "itu2.sdl", "itu2.mif"})
        EXPECT_NE(counts.find(std::string(name) + " " + std::to_string(lines.GetCount()) + " " +
                              std::to_string(vertices) + " 0\n"),
                  std::string::npos)
            << name << ": " << lines.GetCount() << " lines, " << vertices << " vertices expected\n" << counts;
}
