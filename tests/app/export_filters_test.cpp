// The Save dialogs' entries of the exports: exactly the formats the export
// can write.
#include <gtest/gtest.h>

#include <set>

#include "formats/FormatRegistry.h"
#include "app/ZelDoc.h"
#include "formats/ExportOptions.h"
#include "platform/UiServices.h"
#include "support/TestSupport.h"

namespace {

const char *const kAllExtensions[] = {"gen", "dxf", "mif", "shp", "xyz", "pnt", "sdl", "igs", "svg"};

std::set<std::string> Offered(const std::vector<FileFilterEntry> &entries)
{
    std::set<std::string> out;
    for (const FileFilterEntry &e : entries)
        for (const std::string &p : e.patterns)
            out.insert(p.substr(2)); // "*.dxf"
    return out;
}

} // namespace

// Every format the dialog offers is written; every other one is refused:
// the list follows what the export really does.
TEST(ExportFilters, OfferExactlyTheFormatsThatAreWritten)
{
    TempDir dir;
    RecordingUiServices ui;
    ScopedUi scope(ui);
    const std::set<std::string> lines = Offered(VectorExportFilters());
    const std::set<std::string> points = Offered(PointExportFilters());
    for (const char *ext : kAllExtensions) {
        CZelDoc doc;
        CChain *c = doc.Vectors().EditLines()->NewChain();
        c->AddPoint(1, 1);
        c->AddPoint(5, 8);
        c->RecalcRect();
        doc.Vectors().EditPoints()->AddPoint(3, 4, 7.0f, 3, RGB(0, 0, 255));
        const std::string path = dir.File(std::string("out.") + ext);
        ui.events.clear();
        const BOOL written = doc.ExportVector(path.c_str(), VectorExportCodeFromPath(path));
        EXPECT_EQ(written != FALSE, lines.count(ext) == 1) << ext << ": " << testing::PrintToString(ui.Messages());
        ui.events.clear();
        const BOOL pointsWritten = doc.ExportVector(path.c_str(), PointLayerFormat(PointExportCodeFromPath(path)),
                                                    CVectorExport::PointLayer());
        // A name the point export does not know is written as PNT.
        if (points.count(ext)) {
            EXPECT_TRUE(pointsWritten) << ext;
        } else if (PointExportCodeFromPath(path) != 0) {
            EXPECT_FALSE(pointsWritten) << ext;
        }
    }
    EXPECT_TRUE(lines.count("gen") && lines.count("dxf"));
    EXPECT_EQ(VectorExportFilters().front().patterns.front(), "*.gen"); // the default extension first
    EXPECT_EQ(PointExportFilters().front().patterns.front(), "*.pnt");
}
