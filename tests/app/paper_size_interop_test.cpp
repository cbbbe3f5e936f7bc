// A real fax scan keeps its size on paper through Resample: a line from
// corner to corner of the sheet spans the same inches in a paper-space DXF
// before and after the image is shrunk or enlarged.
#include <gtest/gtest.h>

#include <cstdio>

#include "app/ZelDoc.h"
#include "platform/UiServices.h"
#include "support/Commands.h"
#include "support/TestLines.h"
#include "support/TestSupport.h"

// Named: the folder's tests are compiled as one unit.
namespace paper_size_interop_test {

// Width and height of the drawing's box, as ezdxf measures it.
bool Extent(const std::string &python, const std::string &dxf, double *width, double *height)
{
    const std::string out = testcmd::RunCapture(
        python + " -c \"import ezdxf, sys; from ezdxf import bbox; b = bbox.extents(ezdxf.readfile(sys.argv[1])"
                 ".modelspace()); print(b.size.x, b.size.y)\" '" + dxf + "' 2>&1");
    return std::sscanf(out.c_str(), "%lf %lf", width, height) == 2;
}

} // namespace paper_size_interop_test

using namespace paper_size_interop_test;

TEST(PaperSizeInterop, ResampleKeepsTheFaxSheetsPaperSize)
{
    const std::string scan = SharedDataFile("libtiff/test/images/testfax4.tiff");
    if (scan.empty())
        GTEST_SKIP() << "the shared sample data is absent";
    const std::string python = testcmd::FindPythonWith("ezdxf");
    if (python.empty())
        GTEST_SKIP() << "ezdxf is not installed";
    RecordingUiServices ui;
    ScopedUi scope(ui);
    TempDir dir;
    for (const char *line : {"ImageResample down 2", "ImageResample up 3"}) {
        SCOPED_TRACE(line);
        CZelDoc doc;
        doc.SetQuiet(true);
        ASSERT_TRUE(doc.OnOpenDocument(scan.c_str()));
        ASSERT_GT(doc.Raster().Image().xResolution, 0.0f);
        const float w = static_cast<float>(doc.Raster().Image().width);
        const float h = static_cast<float>(doc.Raster().Image().height);
        AddTestLine(*doc.Vectors().EditLines(), {{0, 0}, {w, h}});
        const std::string before = dir.File("before.dxf"), after = dir.File("after.dxf");
        ASSERT_TRUE(doc.ExportVector(before.c_str(), kExportDxf)) << testing::PrintToString(ui.Messages());
        ASSERT_TRUE(doc.ExecuteScriptLine(line));
        ASSERT_TRUE(doc.ExportVector(after.c_str(), kExportDxf)) << testing::PrintToString(ui.Messages());
        double w0, h0, w1, h1;
        ASSERT_TRUE(Extent(python, before, &w0, &h0));
        ASSERT_TRUE(Extent(python, after, &w1, &h1));
        ASSERT_GT(w0, 1.0); // inches, not pixels
        EXPECT_NEAR(w1 / w0, 1.0, 0.01) << w0 << " " << w1;
        EXPECT_NEAR(h1 / h0, 1.0, 0.01) << h0 << " " << h1;
    }
}
