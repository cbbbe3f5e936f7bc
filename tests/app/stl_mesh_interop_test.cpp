// The binary STL model checked by an independent mesh program: admesh reads
// every facet, finds the solid closed and consistently wound, and keeps
// every stored normal (it recomputes each and counts those it had to fix).
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "app/OpenGLDoc.h"
#include "platform/UiServices.h"
#include "support/Commands.h"
#include "support/TestSupport.h"

namespace {

// The number admesh prints after a label such as "Normals fixed"; -1 when
// the label is missing.
long AdmeshFigure(const std::string &report, const std::string &label)
{
    std::smatch m;
    if (!std::regex_search(report, m, std::regex(label + "\\s*:\\s*(-?[0-9]+)")))
        return -1;
    return std::stol(m[1]);
}

} // namespace

TEST(StlMeshInterop, AdmeshKeepsEveryNormalOfAClosedSolid)
{
    if (!testcmd::HaveProgram("admesh"))
        GTEST_SKIP() << "admesh is not installed";
    RecordingUiServices ui;
    ScopedUi scope(ui);
    TempDir dir;
    // A slope with a ridge, so that the facets face many ways.
    std::string grid = "ncols 6\nnrows 5\nxllcorner 0\nyllcorner 0\ncellsize 10\nNODATA_value -9999\n";
    for (int i = 0; i < 5; i++) {
        for (int k = 0; k < 6; k++)
            grid += std::to_string(i * 7 + (k == 3 ? 25 : k * 3)) + " ";
        grid += "\n";
    }
    WriteFileBytes(dir.File("m.grd"), grid);
    COpenGLDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(dir.File("m.grd")));
    ASSERT_TRUE(doc.ExportModel(dir.File("m.stl"), 1.5f));

    int status = 0;
    const std::string report = testcmd::RunCapture("admesh '" + dir.File("m.stl") + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << report;
    EXPECT_EQ(AdmeshFigure(report, "Number of facets"), static_cast<long>(StlTriangleCount(6, 5))) << report;
    EXPECT_EQ(AdmeshFigure(report, "Normals fixed"), 0) << report;
    EXPECT_EQ(AdmeshFigure(report, "Facets reversed"), 0) << report;
    EXPECT_EQ(AdmeshFigure(report, "Backwards edges"), 0) << report;
    EXPECT_EQ(AdmeshFigure(report, "Edges fixed"), 0) << report;
}
