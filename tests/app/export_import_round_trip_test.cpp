// A vectorized sheet written in every line format and read back: the same
// lines, vertex for vertex, at the same pixel positions within what the
// format's text holds (six decimals). Pixel coordinates come back through a
// plain import into a document with the same sheet; map coordinates (the
// world file's) through the geo-coded import with the same world file; a
// DXF in paper or pixel space through the reader's own turn-back of this
// program's drawings.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/ZelDoc.h"
#include "formats/ExportOptions.h"
#include "formats/FormatRegistry.h"
#include "platform/UiServices.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

// A white page with a bar, a post, a slanted stroke and a ring, at 300 by
// 200 dots per inch; with a world file of half-metre pixels at UTM
// coordinates when asked.
void MakeSheet(CZelDoc &doc, bool georeferenced)
{
    auto img = MakeImage(200, 160, 8, 1, RI_KIND_BLACK_IS_ZERO, 255);
    Fill8(*img, [](int x, int y) {
        const double r = std::hypot(x - 140.0, y - 100.0);
        const bool ink = (y >= 20 && y <= 22 && x >= 10 && x <= 180) || (x >= 30 && x <= 33 && y >= 35 && y <= 150) ||
                         (std::abs((x - 50) - (y - 40)) <= 1 && x >= 50 && x <= 90) || (r >= 35 && r <= 38);
        return ink ? 0 : 255;
    });
    doc.Raster().EditImage()->CopyFrom(*img, 1, 1);
    doc.Raster().EditImage()->xResolution = 300.0f;
    doc.Raster().EditImage()->yResolution = 200.0f;
    doc.UpdateWorkspaceRect();
    doc.SetQuiet(TRUE);
    if (georeferenced)
        doc.Georef().EditWorldFile()->Set(0.5, 0.0, 681480.123, 0.0, -0.5, 4301234.567);
}

CDxfExportOptions Dxf(int coordinates)
{
    CDxfExportOptions o(nullptr);
    o.coordinates = coordinates;
    o.idAsZ = FALSE;
    o.points = o.text = FALSE;
    return o;
}

} // namespace

TEST(ExportImportRoundTrip, EveryLineFormatGivesTheSheetsLinesBack)
{
    QuietUiServices quiet;
    ScopedUi scope(quiet);
    CZelDoc sheet;
    MakeSheet(sheet, false);
    ASSERT_TRUE(sheet.VectorizeImage(RECT{0, 0, 0, 0}, FALSE, FALSE, FALSE, FALSE));
    ASSERT_GE(sheet.Vectors().Lines().GetCount(), 4);
    int vertices = 0;
    for (const CChain *c : sheet.Vectors().Lines())
        vertices += c->GetCount();
    ASSERT_GT(vertices, 20) << "the ring gives curved lines";

    // Each export starts from the document's first method, not the one
    // the case before remembered.
    const int firstMethod = sheet.Settings().mappingMethod;
    enum Coordinates { kPixels, kPaper, kMap };
    const struct Case {
        const char *file;
        int code;
        Coordinates coordinates;
    } cases[] = {
        {"sheet.dxf", kExportDxf, kPixels}, {"sheet.dxf", kExportDxf, kPaper}, {"sheet.dxf", kExportDxf, kMap},
        {"sheet.shp", kExportShape, kPixels}, {"sheet.shp", kExportShape, kMap},
        {"sheet.mif", kExportMif, kPixels},   {"sheet.mif", kExportMif, kMap},
        {"sheet.gen", kExportGen, kPixels},   {"sheet.gen", kExportGen, kMap},
        {"sheet.sdl", kExportSdl, kPixels},   {"sheet.sdl", kExportSdl, kMap},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.coordinates == kMap ? " in map coordinates"
                                            : c.coordinates == kPaper ? " in paper space" : " in pixels"));
        TempDir dir;
        const std::string path = dir.File(c.file);
        const bool map = c.coordinates == kMap;
        *sheet.Georef().EditWorldFile() = CTfw();
        sheet.Settings().mappingMethod = firstMethod;
        if (map)
            sheet.Georef().EditWorldFile()->Set(0.5, 0.0, 681480.123, 0.0, -0.5, 4301234.567);
        if (c.code == kExportDxf)
            ASSERT_TRUE(sheet.ExportVector(path.c_str(), kExportDxf,
                                           CVectorExport::Given(Dxf(map                       ? kDxfUseTfw
                                                                    : c.coordinates == kPaper ? kDxfPaperSpace
                                                                                              : kDxfPixelSpace))));
        else
            ASSERT_TRUE(sheet.ExportVector(path.c_str(), c.code)); // the dialog's first choices

        CZelDoc back;
        MakeSheet(back, map);
        if (map)
            ASSERT_TRUE(back.ImportVector(path.c_str(), CVectorImport::GeoVector("", 0)));
        else
            ASSERT_TRUE(back.ImportVector(path.c_str()));
        ASSERT_EQ(back.Vectors().Lines().GetCount(), sheet.Vectors().Lines().GetCount());
        auto read = back.Vectors().Lines().begin();
        int line = 0;
        for (const CChain *written : sheet.Vectors().Lines()) {
            const CChain *got = *read++;
            ASSERT_EQ(got->GetCount(), written->GetCount()) << "line " << line;
            for (int k = 0; k < got->GetCount(); k++) {
                EXPECT_NEAR(got->At(k).x, written->At(k).x, 2e-3) << "line " << line << " vertex " << k;
                EXPECT_NEAR(got->At(k).y, written->At(k).y, 2e-3) << "line " << line << " vertex " << k;
            }
            line++;
        }
    }
}
