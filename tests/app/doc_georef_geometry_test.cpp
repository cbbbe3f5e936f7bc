// Every geometric image operation of the document keeps each pixel on the
// ground it showed, through the world file and through the control points
// alike; a turn by 0 degrees changes nothing at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/ZelDoc.h"
#include "georef/GeoTiffGeoref.h"
#include "platform/GlobalMem.h"
#include "platform/UiServices.h"
#include "support/TestDocs.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

constexpr BYTE kGeoInk = 0;

// A north-up sheet of 2 m pixels: the ground of image position (x, y).
void SheetGround(double x, double y, double *X, double *Y)
{
    *X = 400000.0 + 2.0 * x;
    *Y = 5000300.0 - 2.0 * y;
}

// A white 51 x 37 sheet with one ink pixel at (ix, iy).
void InkSheet(CZelDoc &doc, int ix, int iy)
{
    auto img = MakeImage(51, 37, 8, 1, RI_KIND_BLACK_IS_ZERO, 255);
    ASSERT_TRUE(img);
    img->SetPixel8(ix, iy, kGeoInk);
    Take(doc, std::move(img));
}

// The mean centre of the ink pixels of the document's image (one pixel, or
// the block an enlargement made of it).
bool InkCentre(const CZelDoc &doc, double *x, double *y)
{
    double sx = 0, sy = 0;
    int found = 0;
    for (int r = 0; r < doc.Raster().Image().height; r++)
        for (int c = 0; c < doc.Raster().Image().width; c++)
            if (doc.Raster().Image().GetPixel8(c, r) == kGeoInk) {
                sx += c + 0.5;
                sy += r + 0.5;
                found++;
            }
    if (!found)
        return false;
    *x = sx / found;
    *y = sy / found;
    return true;
}

// The ground of an image position by the document's georeference: the
// control points' fit when it has three or more, else the world file.
bool DocGround(const CZelDoc &doc, double x, double y, double *X, double *Y)
{
    if (doc.Georef().ControlPoints().GetCount() >= 3) {
        double cx[4], cy[4];
        if (!doc.Georef().ControlPoints().FitTransform(cx, cy, kTransformBilinear, FALSE))
            return false;
        ApplyTransformRecord(cx, cy, kTransformBilinear, x, y, X, Y);
        return true;
    }
    if (!doc.Georef().WorldFile().IsPresent())
        return false;
    doc.Georef().WorldFile().Map(x, y, X, Y);
    return true;
}

struct GeoOp {
    const char *name;
    std::function<int(CZelDoc &)> run;
};

const std::vector<GeoOp> &GeoOps()
{
    static const std::vector<GeoOp> ops = {
        {"flip horizontal", [](CZelDoc &d) { return d.Raster().Apply(CImageOp::FlipImage(0)); }},
        {"flip vertical", [](CZelDoc &d) { return d.Raster().Apply(CImageOp::FlipImage(1)); }},
        {"transpose", [](CZelDoc &d) { return d.Raster().Apply(CImageOp::TransposeImage()); }},
        {"rotate 90", [](CZelDoc &d) { return d.Raster().Apply(CImageOp::RotateImage(90.0f)); }},
        {"rotate 180", [](CZelDoc &d) { return d.Raster().Apply(CImageOp::RotateImage(180.0f)); }},
        {"rotate 270", [](CZelDoc &d) { return d.Raster().Apply(CImageOp::RotateImage(270.0f)); }},
        {"crop", [](CZelDoc &d) { return d.Raster().Apply(CImageOp::CropImage(RECT{3, 5, 40, 33})); }},
        {"enlarge 3", [](CZelDoc &d) { return d.Raster().Apply(CImageOp::ResampleImage(FALSE, 3)); }},
        {"reduce 3", [](CZelDoc &d) { return d.Raster().Apply(CImageOp::ResampleImage(TRUE, 3)); }},
    };
    return ops;
}

} // namespace

TEST(DocGeorefGeometry, TheInkStaysOnItsGroundThroughEveryOperation)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    enum Kind { WorldFile, ControlPoints, Both };
    for (Kind kind : {WorldFile, ControlPoints, Both})
        for (const GeoOp &op : GeoOps()) {
            SCOPED_TRACE(std::string(op.name) + (kind == WorldFile ? " world file" : kind == ControlPoints ? " points" : " both"));
            CZelDoc doc;
            InkSheet(doc, 15, 9); // a pixel the reduction keeps
            if (kind != ControlPoints)
                doc.Georef().EditWorldFile(DocEditCount::NotCounted)->Set(2, 0, 400000, 0, -2, 5000300);
            if (kind != WorldFile)
                for (const auto &p : {std::pair<double, double>{2.5, 3.5}, {48, 4}, {25.5, 35}, {4, 30}}) {
                    double X, Y;
                    SheetGround(p.first, p.second, &X, &Y);
                    AddControlPoint(doc, p.first, p.second, X, Y);
                }
            double wantX, wantY;
            SheetGround(15.5, 9.5, &wantX, &wantY);
            ASSERT_EQ(op.run(doc), 1);
            double x, y, X, Y;
            ASSERT_TRUE(InkCentre(doc, &x, &y));
            ASSERT_TRUE(DocGround(doc, x, y, &X, &Y));
            EXPECT_NEAR(X, wantX, 1e-6);
            EXPECT_NEAR(Y, wantY, 1e-6);
            if (kind == Both) {
                // The world file follows too, not only the points that hide it.
                doc.Georef().WorldFile().Map(x, y, &X, &Y);
                EXPECT_NEAR(X, wantX, 1e-6);
                EXPECT_NEAR(Y, wantY, 1e-6);
            }
        }
    EXPECT_TRUE(ui.Messages().empty());
}

TEST(DocGeorefGeometry, TurningByNoAngleChangesNothing)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    for (float angle : {0.0f, 360.0f, -720.0f}) {
        CZelDoc doc;
        InkSheet(doc, 15, 9);
        doc.Georef().EditWorldFile(DocEditCount::NotCounted)->Set(2, 0, 400000, 0, -2, 5000300);
        AddControlPoint(doc, 2.5, 3.5, 400005, 5000293);
        doc.Vectors().EditLines(DocEditCount::NotCounted)->NewChain()->AddPoint(15.5f, 9.5f);
        const std::vector<BYTE> before(doc.Raster().Image().pixels,
                                       doc.Raster().Image().pixels + doc.Raster().Image().GetBlockBytes());
        const CTfw tfw = doc.Georef().WorldFile();
        ASSERT_EQ(doc.Raster().Apply(CImageOp::RotateImage(angle)), 1) << angle;
        EXPECT_EQ(doc.Raster().Image().width, 51);
        EXPECT_EQ(doc.Raster().Image().height, 37);
        EXPECT_EQ(std::vector<BYTE>(doc.Raster().Image().pixels,
                                    doc.Raster().Image().pixels + doc.Raster().Image().GetBlockBytes()),
                  before);
        EXPECT_FALSE(doc.IsImageModified());
        EXPECT_EQ(doc.Georef().WorldFile().m_C, tfw.m_C);
        EXPECT_EQ(doc.Georef().WorldFile().m_F, tfw.m_F);
        EXPECT_EQ(doc.Georef().ControlPoints().GetAt(0)->m_sourceX, 2.5);
        EXPECT_EQ(doc.Vectors().Lines().GetHead()->GetPoint(0).x, 15.5f);
    }
}

// What goes into the GeoTIFF's tags: a tie point with a pixel scale only for
// a north-up sheet, whose scale GDAL reads with its own signs; a mirrored or
// turned sheet as the model transformation; control points as tie points
// alone, without a scale from the file read that GDAL would take instead.
TEST(DocGeorefGeometry, GeoTiffTagsSayWhatReadersTakeThemFor)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    {
        CZelDoc doc;
        InkSheet(doc, 15, 9);
        doc.Georef().EditWorldFile(DocEditCount::NotCounted)->Set(2, 0, 400000, 0, -2, 5000300);
        doc.Georef().SyncGeoTiffGeoreference(kGeoTiffToImage);
        EXPECT_EQ(doc.Raster().Image().tiePointCount, 1);
        EXPECT_EQ(doc.Raster().Image().hasPixelScale, 1);
        EXPECT_EQ(doc.Raster().Image().pixelScale[1], 2.0);
        EXPECT_EQ(doc.Raster().Image().hasModelTransform, 0);
        ASSERT_EQ(doc.Raster().Apply(CImageOp::FlipImage(1)), 1);
        doc.Georef().SyncGeoTiffGeoreference(kGeoTiffToImage);
        EXPECT_EQ(doc.Raster().Image().tiePointCount, 0);
        EXPECT_EQ(doc.Raster().Image().hasPixelScale, 0);
        ASSERT_EQ(doc.Raster().Image().hasModelTransform, 1);
        // Rows now go north from the sheet's southern edge.
        EXPECT_EQ(doc.Raster().Image().modelTransform[5], 2.0);
        EXPECT_EQ(doc.Raster().Image().modelTransform[7], 5000300.0 - 2.0 * 37);
    }
    {
        CZelDoc doc;
        InkSheet(doc, 15, 9);
        doc.Georef().EditWorldFile(DocEditCount::NotCounted)->Set(2, 0, 400000, 0, -2, 5000300);
        doc.Georef().SyncGeoTiffGeoreference(kGeoTiffToImage);
        for (const auto &p : {std::pair<double, double>{2.5, 3.5}, {48, 4}, {25.5, 35}})
            AddControlPoint(doc, p.first, p.second, 400000 + 2 * p.first, 5000300 - 2 * p.second);
        ASSERT_EQ(doc.Raster().Apply(CImageOp::RotateImage(180.0f)), 1);
        doc.Georef().SyncGeoTiffGeoreference(kGeoTiffToImage);
        EXPECT_EQ(doc.Raster().Image().tiePointCount, 3);
        EXPECT_EQ(doc.Raster().Image().hasPixelScale, 0);
        EXPECT_EQ(doc.Raster().Image().hasModelTransform, 0);
    }
}

// The tags an image was read with are saved again when it is not saved as
// a GeoTIFF of the document's georeference: they follow its pixels.
TEST(DocGeorefGeometry, TheTagsReadWithTheImageFollowItsPixels)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    // A world file for the tags, as the record holds them.
    const auto recordWorld = [](const CZelDoc &doc, CTfw *tfw) {
        if (doc.Raster().Image().hasModelTransform)
            return WorldFromModelTransform(doc.Raster().Image().modelTransform, tfw) == TRUE;
        return doc.Raster().Image().tiePointCount == 1 && doc.Raster().Image().hasPixelScale &&
               WorldFromTieAndScale(doc.Raster().Image().tiePoints, doc.Raster().Image().pixelScale, tfw) == TRUE;
    };
    for (const GeoOp &op : GeoOps()) {
        SCOPED_TRACE(op.name);
        CZelDoc doc;
        InkSheet(doc, 15, 9);
        // The document has no georeference of its own: only the tags.
        {
            auto image = doc.Raster().EditImage();
            HGLOBAL h = nullptr;
            image->tiePoints = static_cast<double *>(GlobalAllocLocked(GMEM_FIXED, 48, &h));
            ASSERT_TRUE(image->tiePoints);
            image->hTiePoints = h;
            image->tiePointCount = 1;
            const double tie[6] = {0, 0, 0, 400000, 5000300, 0};
            std::copy(tie, tie + 6, image->tiePoints);
            image->pixelScale[0] = image->pixelScale[1] = 2;
            image->hasPixelScale = 1;
        }
        ASSERT_EQ(op.run(doc), 1);
        double x, y, X, Y, wantX, wantY;
        ASSERT_TRUE(InkCentre(doc, &x, &y));
        CTfw tags;
        ASSERT_TRUE(recordWorld(doc, &tags));
        tags.Map(x, y, &X, &Y);
        SheetGround(15.5, 9.5, &wantX, &wantY);
        EXPECT_NEAR(X, wantX, 1e-6);
        EXPECT_NEAR(Y, wantY, 1e-6);
        // Only a north-up sheet keeps a pixel scale, and a positive one.
        if (doc.Raster().Image().hasPixelScale) {
            EXPECT_GT(doc.Raster().Image().pixelScale[0], 0);
            EXPECT_GT(doc.Raster().Image().pixelScale[1], 0);
        }
    }
}
