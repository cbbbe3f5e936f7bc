// The document's geometric image operations: a warped image keeps its lines
// and points on its strokes, a refused warp moves nothing, and crop, rotate,
// flip, transpose and resample carry the control points, the world file,
// the workspace and the regions of interest along.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/ZelDoc.h"
#include "platform/UiServices.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

void Take(CZelDoc &doc, std::unique_ptr<CRasterImage> img)
{
    ASSERT_TRUE(img);
    doc.m_image.CopyFrom(*img, TRUE, TRUE);
    doc.UpdateWorkspaceRect();
}

void AddControlPoint(CZelDoc &doc, double sx, double sy, double tx, double ty)
{
    CControlPt *p = doc.m_controlPts.AddNew();
    p->m_sourceX = sx;
    p->m_sourceY = sy;
    p->m_targetX = tx;
    p->m_targetY = ty;
}

void AddRoi(CZelDoc &doc)
{
    CChain *c = doc.m_roi.NewChain();
    c->AddPoint(1, 1);
    c->AddPoint(5, 1);
    c->AddPoint(5, 5);
}

// A white 60 x 40 image crossed by two black strokes three pixels wide,
// rows 19 to 21 and columns 34 to 36, with a line along the middle of each
// stroke through every pixel centre and a point on their crossing.
void StrokeDocument(CZelDoc &doc)
{
    auto img = MakeImage(60, 40, 8, 1, RI_KIND_BLACK_IS_ZERO, 255);
    ASSERT_TRUE(img);
    for (int d = -1; d <= 1; d++) {
        for (int x = 4; x < 56; x++)
            img->SetPixel8(x, 20 + d, 0);
        for (int y = 4; y < 36; y++)
            img->SetPixel8(35 + d, y, 0);
    }
    Take(doc, std::move(img));
    CChain *row = doc.m_lines.NewChain();
    for (int x = 6; x < 54; x++)
        row->AddPoint(x + 0.5f, 20.5f);
    CChain *column = doc.m_hiddenLines.NewChain();
    for (int y = 6; y < 34; y++)
        column->AddPoint(35.5f, y + 0.5f);
    doc.m_points.AddPoint(35.5f, 20.5f, 1, 5, 0);
}

int DarkAt(const CZelDoc &doc, const CPointf &p)
{
    const int x = static_cast<int>(std::floor(p.x)), y = static_cast<int>(std::floor(p.y));
    if (x < 0 || y < 0 || x >= doc.m_image.width || y >= doc.m_image.height)
        return 0;
    return doc.m_image.GetPixel8(x, y) < 128;
}

} // namespace

TEST(DocWarp, LinesAndPointsStayOnTheWarpedStrokes)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    // Targets with a bilinear term and an inner point pulled aside: the
    // triangulation's corners and the bilinear fit's differ by pixels, so a
    // line warp that took its origin from the other mapping would miss.
    const auto map = [](double x, double y, double *X, double *Y) {
        *X = 1.3 * x + 0.2 * y + 0.002 * x * y + 1000.4;
        *Y = -0.1 * x + 1.4 * y + 0.001 * x * y + 2000.7;
    };
    for (BOOL triangulated : {FALSE, TRUE})
        for (BOOL flip : {FALSE, TRUE}) {
            const std::string what = std::string(triangulated ? "triangulated" : "bilinear") + (flip ? " flipped" : "");
            CZelDoc doc;
            StrokeDocument(doc);
            AddRoi(doc);
            for (double y : {0.0, 40.0})
                for (double x : {0.0, 60.0}) {
                    double X, Y;
                    map(x, y, &X, &Y);
                    AddControlPoint(doc, x, y, X, Y);
                }
            double X, Y;
            map(20, 10, &X, &Y);
            AddControlPoint(doc, 20, 10, X + 9, Y - 6);
            const auto changes = doc.GetChangeCount();

            ASSERT_EQ(doc.WarpImage(triangulated, flip), 1) << what;
            EXPECT_TRUE(ui.Messages().empty()) << what;
            EXPECT_TRUE(doc.m_imageModified) << what;
            EXPECT_GT(doc.GetChangeCount(), changes) << what;
            EXPECT_TRUE(doc.m_roi.IsEmpty()) << what;
            EXPECT_EQ(doc.m_workspace.right, doc.m_image.width - 1) << what;
            EXPECT_EQ(doc.m_workspace.bottom, doc.m_image.height - 1) << what;
            int missed = 0, checked = 0;
            for (const CChainList *list : {&doc.m_lines, &doc.m_hiddenLines})
                for (const CChain *c : *list)
                    for (const CPointf &p : c->Points()) {
                        checked++;
                        missed += !DarkAt(doc, p);
                    }
            EXPECT_EQ(checked, 48 + 28) << what;
            EXPECT_EQ(missed, 0) << what;
            EXPECT_TRUE(DarkAt(doc, CPointf(doc.m_points.GetHead()->x, doc.m_points.GetHead()->y))) << what;
            // Every control point's source is its target less one origin.
            if (!flip) {
                for (const CControlPt *p : doc.m_controlPts)
                    EXPECT_DOUBLE_EQ(p->m_targetX - p->m_sourceX, doc.m_controlPts.GetAt(0)->m_targetX -
                                                                         doc.m_controlPts.GetAt(0)->m_sourceX)
                        << what;
            }
        }
}

TEST(DocWarp, RefusalsMoveNothing)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc empty;
    EXPECT_EQ(empty.WarpImage(FALSE, FALSE), 0);
    EXPECT_TRUE(ui.Messages().empty());

    struct Case {
        const char *name;
        int points;
        double scale;
        std::vector<std::string> messages;
    } cases[] = {
        {"three points", 3, 1.0, {"Not enough control points. Add more please."}},
        {"under 10 units", 5, 0.1, {"Invalid control point set for image warping.", "Error warping this image."}},
    };
    for (const Case &c : cases)
        for (BOOL triangulated : {FALSE, TRUE}) {
            ui.events.clear();
            CZelDoc doc;
            StrokeDocument(doc);
            AddRoi(doc);
            const double corners[5][2] = {{0, 0}, {60, 0}, {0, 40}, {60, 40}, {20, 10}};
            for (int i = 0; i < c.points; i++)
                AddControlPoint(doc, corners[i][0], corners[i][1], corners[i][0] * c.scale + 5,
                                corners[i][1] * c.scale + 5);
            const std::vector<CPointf> line = doc.m_lines.GetHead()->Points();
            const float pointX = doc.m_points.GetHead()->x;
            const std::vector<BYTE> pixels(doc.m_image.pixels, doc.m_image.pixels + doc.m_image.GetBlockBytes());

            EXPECT_EQ(doc.WarpImage(triangulated, TRUE), 0) << c.name;
            EXPECT_EQ(ui.Messages(), c.messages) << c.name;
            EXPECT_EQ(doc.m_lines.GetHead()->Points(), line) << c.name;
            EXPECT_EQ(doc.m_points.GetHead()->x, pointX) << c.name;
            EXPECT_EQ(doc.m_image.width, 60) << c.name;
            EXPECT_EQ(std::vector<BYTE>(doc.m_image.pixels, doc.m_image.pixels + doc.m_image.GetBlockBytes()),
                      pixels)
                << c.name;
            EXPECT_EQ(doc.m_controlPts.GetAt(1)->m_sourceX, 60) << c.name;
            EXPECT_FALSE(doc.m_roi.IsEmpty()) << c.name;
            EXPECT_FALSE(doc.m_imageModified) << c.name;
        }
}

TEST(DocImageGeometry, CropMovesControlPointsAndWorldFileNotLines)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    StrokeDocument(doc);
    AddRoi(doc);
    AddControlPoint(doc, 10, 12, 500, 600);
    doc.m_tfw.Set(2, 0, 100, 0, -2, 900);
    double beforeX, beforeY;
    doc.m_tfw.Map(10, 5, &beforeX, &beforeY);
    const std::vector<CPointf> line = doc.m_lines.GetHead()->Points();

    ASSERT_EQ(doc.CropImage(RECT{10, 5, 40, 25}), 1);
    EXPECT_EQ(doc.m_image.width, 30);
    EXPECT_EQ(doc.m_image.height, 20);
    EXPECT_EQ(doc.m_image.GetPixel8(25, 15), 0); // old (35, 20)
    EXPECT_EQ(doc.m_workspace.right, 29);
    EXPECT_EQ(doc.m_workspace.bottom, 19);
    EXPECT_EQ(doc.m_controlPts.GetAt(0)->m_sourceX, 0);
    EXPECT_EQ(doc.m_controlPts.GetAt(0)->m_sourceY, 7);
    double afterX, afterY;
    doc.m_tfw.Map(0, 0, &afterX, &afterY);
    EXPECT_DOUBLE_EQ(afterX, beforeX);
    EXPECT_DOUBLE_EQ(afterY, beforeY);
    EXPECT_EQ(doc.m_lines.GetHead()->Points(), line);
    EXPECT_TRUE(doc.m_roi.IsEmpty());
    EXPECT_TRUE(doc.m_imageModified);

    // A rectangle off the image crops nothing.
    CZelDoc other;
    StrokeDocument(other);
    EXPECT_EQ(other.CropImage(RECT{50, 5, 70, 25}), 0);
    EXPECT_EQ(other.CropImage(RECT{5, 5, 5, 25}), 0);
    EXPECT_EQ(other.m_image.width, 60);
    EXPECT_FALSE(other.m_imageModified);
    EXPECT_TRUE(ui.Messages().empty());
}

TEST(DocImageGeometry, RotateTransposeFlipAndResampleFollowThePixels)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    {
        CZelDoc doc;
        StrokeDocument(doc);
        AddRoi(doc);
        AddControlPoint(doc, 35.5, 20.5, 1, 1);
        CControlPtList expected(doc.m_controlPts);
        const auto changes = doc.GetChangeCount();
        ASSERT_EQ(doc.RotateImage(90.0f), 1);
        EXPECT_TRUE(doc.m_imageModified);
        EXPECT_GT(doc.GetChangeCount(), changes);
        EXPECT_EQ(doc.m_workspace.right, doc.m_image.width - 1);
        EXPECT_EQ(doc.m_workspace.bottom, doc.m_image.height - 1);
        EXPECT_TRUE(doc.m_roi.IsEmpty());
        expected.RotateSource(90.0f, 0, 0, 59, 39, doc.m_workspace);
        EXPECT_DOUBLE_EQ(doc.m_controlPts.GetAt(0)->m_sourceX, expected.GetAt(0)->m_sourceX);
        // The crossing of the strokes is still under the control point.
        const CControlPt *p = doc.m_controlPts.GetAt(0);
        EXPECT_TRUE(DarkAt(doc, CPointf(static_cast<float>(p->m_sourceX), static_cast<float>(p->m_sourceY))));
    }
    {
        CZelDoc doc;
        StrokeDocument(doc);
        AddRoi(doc);
        ASSERT_EQ(doc.TransposeImage(), 1);
        EXPECT_EQ(doc.m_workspace.right, 39);
        EXPECT_EQ(doc.m_workspace.bottom, 59);
        EXPECT_TRUE(doc.m_roi.IsEmpty());
        EXPECT_TRUE(doc.m_imageModified);
    }
    {
        // Without control points the world file keeps every pixel on the
        // ground it showed: the flipped image's (0, 0) is where (59, 0) was.
        CZelDoc doc;
        StrokeDocument(doc);
        doc.m_tfw.Set(2, 0, 100, 0, -2, 900);
        double beforeX, beforeY, afterX, afterY;
        doc.m_tfw.Map(59, 0, &beforeX, &beforeY);
        ASSERT_EQ(doc.FlipImage(0), 1);
        doc.m_tfw.Map(0, 0, &afterX, &afterY);
        EXPECT_DOUBLE_EQ(afterX, beforeX);
        EXPECT_DOUBLE_EQ(afterY, beforeY);
        EXPECT_EQ(doc.m_image.GetPixel8(59 - 35, 30), 0);
        EXPECT_TRUE(doc.m_imageModified);
        // With control points they carry the georeference and move instead,
        // staying on the pixel they marked: (10, 20.5) on row 20 goes to
        // (10, 19.5) on row 19.
        AddControlPoint(doc, 10, 20.5, 1, 1);
        ASSERT_EQ(doc.FlipImage(1), 1);
        EXPECT_EQ(doc.m_controlPts.GetAt(0)->m_sourceY, 19.5);
        EXPECT_EQ(CZelDoc().FlipImage(0), 0);
    }
    {
        CZelDoc doc;
        StrokeDocument(doc);
        AddRoi(doc);
        AddControlPoint(doc, 10, 20, 1, 1);
        ASSERT_EQ(doc.ResampleImage(TRUE, 2), 1);
        EXPECT_EQ(doc.m_workspace.right, 29);
        EXPECT_EQ(doc.m_controlPts.GetAt(0)->m_sourceX, 5);
        EXPECT_TRUE(doc.m_roi.IsEmpty());
        EXPECT_TRUE(doc.m_imageModified);
        EXPECT_EQ(doc.ResampleImage(TRUE, 0), 0);

        CZelDoc georef;
        StrokeDocument(georef);
        georef.m_tfw.Set(2, 0, 100, 0, -2, 900);
        ASSERT_EQ(georef.ResampleImage(FALSE, 3), 1);
        double x, y;
        georef.m_tfw.Map(3, 3, &x, &y);
        EXPECT_DOUBLE_EQ(x, 102);
        EXPECT_EQ(georef.m_image.width, 180);
    }
    EXPECT_TRUE(ui.Messages().empty());
}
