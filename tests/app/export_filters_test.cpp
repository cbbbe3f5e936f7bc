// The Save dialogs' entries of the exports: both cases of every extension,
// and exactly the formats the export can write.
#include <gtest/gtest.h>

#include <set>

#include "app/ExportFilters.h"
#include "app/ZelDoc.h"
#include "formats/ExportOptions.h"
#include "platform/UiServices.h"
#include "support/TestSupport.h"

namespace {

const char *const kAllExtensions[] = {"gen", "dxf", "mif", "shp", "xyz", "pnt", "sdl", "igs", "svg"};

std::set<std::string> Offered(const std::vector<ExportFilterEntry> &entries)
{
    std::set<std::string> out;
    for (const ExportFilterEntry &e : entries)
        out.insert(e.extensions.begin(), e.extensions.end());
    return out;
}

} // namespace

TEST(ExportFilters, PatternsTakeBothCases)
{
    EXPECT_EQ(ChooserFilterOf({{"DXF Files (*.dxf)", {"dxf"}}, {"Line Files (*.gen)", {"gen", "Arc"}}}),
              "DXF Files (*.dxf)|*.dxf;*.DXF|Line Files (*.gen)|*.gen;*.GEN;*.arc;*.ARC||");
    // An extension without letters is listed once.
    EXPECT_EQ(ChooserFilterOf({{"E00", {"e00", "000"}}}), "E00|*.e00;*.E00;*.000||");
    EXPECT_EQ(ChooserFilterOf({}), "|");
}

// Every format the dialog offers is written; every other one is refused:
// the list follows what the export really does.
TEST(ExportFilters, OfferExactlyTheFormatsThatAreWritten)
{
    TempDir dir;
    RecordingUiServices ui;
    ScopedUi scope(ui);
    const std::set<std::string> lines = Offered(VectorExportFilterEntries());
    const std::set<std::string> points = Offered(PointExportFilterEntries());
    for (const char *ext : kAllExtensions) {
        CZelDoc doc;
        CChain *c = doc.m_lines.NewChain();
        c->AddPoint(1, 1);
        c->AddPoint(5, 8);
        c->RecalcRect();
        doc.m_points.AddPoint(3, 4, 7.0f, 3, RGB(0, 0, 255));
        const std::string path = dir.File(std::string("out.") + ext);
        ui.events.clear();
        const BOOL written = doc.ExportVector(path.c_str(), VectorExportCodeFromPath(path));
        EXPECT_EQ(written != FALSE, lines.count(ext) == 1) << ext << ": " << testing::PrintToString(ui.Messages());
        ui.events.clear();
        const BOOL pointsWritten = doc.ExportPoints(path.c_str(), PointExportCodeFromPath(path));
        // A name the point export does not know is written as PNT.
        if (points.count(ext)) {
            EXPECT_TRUE(pointsWritten) << ext;
        } else if (PointExportCodeFromPath(path) != 0) {
            EXPECT_FALSE(pointsWritten) << ext;
        }
    }
    EXPECT_TRUE(lines.count("gen") && lines.count("dxf"));
    EXPECT_EQ(VectorExportFilterEntries().front().extensions.front(), "gen"); // the default extension first
    EXPECT_EQ(PointExportFilterEntries().front().extensions.front(), "pnt");
}
