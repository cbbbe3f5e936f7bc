// Every image operation of the script, on a sheet georeferenced by a world
// file and by control points, with a line, a hidden line, points, a note, a
// text block, a symbol and a region of interest drawn on its ink: afterwards
// everything lies on its ink and on the ground it lay on. Four quarter turns
// give the sheet back byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ZelDoc.h"
#include "platform/UiServices.h"
#include "support/SheetOnGround.h"

namespace {

struct SheetScriptOp {
    const char *lines;   // script lines, one operation
    bool exactInk;       // every pixel moves whole: each thing on its very pixel
    double ground;       // metres the ground may move (half a new pixel where sampling at an angle)
    bool controlPoints;  // needs more than three control points
    bool regionCropped;  // the regions of interest are used up
};

const SheetScriptOp kSheetScriptOps[] = {
    {"ImageFlip Vertical", true, 1e-3, false, false},
    {"ImageFlip Horizontal", true, 1e-3, false, false},
    {"ImageRotate 90", true, 1e-3, false, false},
    {"ImageRotate 180", true, 1e-3, false, false},
    {"ImageRotate 270", true, 1e-3, false, false},
    {"ImageRotate -90", true, 1e-3, false, false},
    {"ImageRotate 33", false, 1e-3, false, false},
    {"ImageTranspose", true, 1e-3, false, false},
    {"ImageCrop 5 4 86 57", true, 1e-3, false, false},
    {"ImageROICrop", true, 1e-3, false, true},
    {"ImageResample down 2", true, 1e-3, false, false},
    {"ImageResample up 3", true, 1e-3, false, false},
    {"ImageWarp BiLinear", false, 0.5, true, false},
    {"ImageWarp Triangulate", false, 0.5, true, false},
};

} // namespace

TEST(SheetOperations, EveryScriptImageOperationKeepsEverythingOnItsInkAndGround)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    for (SheetGeoref georef : {SheetGeoref::WorldFile, SheetGeoref::ControlPoints})
        for (const SheetScriptOp &op : kSheetScriptOps) {
            if (op.controlPoints && georef != SheetGeoref::ControlPoints)
                continue;
            const std::string what =
                std::string(op.lines) + (georef == SheetGeoref::WorldFile ? " (world file)" : " (control points)");
            SCOPED_TRACE(what);
            CZelDoc doc;
            MakeSheetOnGround(doc, georef);
            const std::vector<SheetPlace> before = SheetGroundPlaces(doc);
            const auto changes = doc.GetChangeMark().all;
            ASSERT_TRUE(doc.ExecuteScriptLine(op.lines)) << ui.Messages().size();
            EXPECT_GT(doc.GetChangeMark().all, changes);
            EXPECT_TRUE(ui.Messages().empty());
            ExpectSheetOnGround(doc, before, op.exactInk, op.ground, what);
            EXPECT_EQ(doc.Vectors().ROI().GetCount(), op.regionCropped ? 0 : 1);
            // The frame is the new image's.
            EXPECT_EQ(doc.Workspace().right, doc.Raster().Image().width - 1);
            EXPECT_EQ(doc.Workspace().bottom, doc.Raster().Image().height - 1);
        }
}

TEST(SheetOperations, FourQuarterTurnsGiveTheSheetBack)
{
    for (const char *turn : {"ImageRotate 90", "ImageRotate 270", "ImageRotate -180"}) {
        SCOPED_TRACE(turn);
        CZelDoc doc;
        MakeSheetOnGround(doc, SheetGeoref::ControlPoints);
        const std::vector<BYTE> pixels(doc.Raster().Image().pixels,
                                       doc.Raster().Image().pixels + doc.Raster().Image().GetBlockBytes());
        const std::vector<SheetPlace> places = SheetPlaces(doc);
        std::vector<double> sources;
        for (const CControlPt *p : doc.Georef().ControlPoints())
            sources.insert(sources.end(), {p->m_sourceX, p->m_sourceY});
        ASSERT_TRUE(doc.ExecuteScriptLine(turn));
        EXPECT_EQ(doc.Raster().Image().width, std::string(turn) == "ImageRotate -180" ? 91 : 61);
        for (int i = 0; i < 3; i++)
            ASSERT_TRUE(doc.ExecuteScriptLine(turn));
        ASSERT_EQ(doc.Raster().Image().width, 91);
        ASSERT_EQ(doc.Raster().Image().height, 61);
        EXPECT_EQ(std::vector<BYTE>(doc.Raster().Image().pixels,
                                    doc.Raster().Image().pixels + doc.Raster().Image().GetBlockBytes()),
                  pixels);
        const std::vector<SheetPlace> back = SheetPlaces(doc);
        ASSERT_EQ(back.size(), places.size());
        for (size_t i = 0; i < back.size(); i++) {
            EXPECT_EQ(back[i].x, places[i].x) << back[i].what;
            EXPECT_EQ(back[i].y, places[i].y) << back[i].what;
        }
        size_t i = 0;
        for (const CControlPt *p : doc.Georef().ControlPoints()) {
            EXPECT_EQ(p->m_sourceX, sources[i++]);
            EXPECT_EQ(p->m_sourceY, sources[i++]);
        }
        EXPECT_EQ(doc.Workspace().right, 90);
    }
}
