// The document's geometric image operations: a warped image keeps its lines
// and points on its strokes, a refused warp moves nothing, and crop, rotate,
// flip, transpose and resample carry the lines, the control points, the
// world file, the workspace and the regions of interest along.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/ZelDoc.h"
#include "platform/UiServices.h"
#include "support/TestDocs.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

void AddRoi(CZelDoc &doc)
{
    CChain *c = doc.Vectors().EditROI(DocEditCount::NotCounted)->NewChain();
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
    CChain *row = doc.Vectors().EditLines(DocEditCount::NotCounted)->NewChain();
    for (int x = 6; x < 54; x++)
        row->AddPoint(x + 0.5f, 20.5f);
    CChain *column = doc.Vectors().EditLines(DocEditCount::NotCounted, OnLayers::Hidden)->NewChain();
    for (int y = 6; y < 34; y++)
        column->AddPoint(35.5f, y + 0.5f);
    doc.Vectors().EditPoints(DocEditCount::NotCounted)->AddPoint(35.5f, 20.5f, 1, 5, 0);
}

int DarkAt(const CZelDoc &doc, const CPointf &p)
{
    const int x = static_cast<int>(std::floor(p.x)), y = static_cast<int>(std::floor(p.y));
    if (x < 0 || y < 0 || x >= doc.Raster().Image().width || y >= doc.Raster().Image().height)
        return 0;
    return doc.Raster().Image().GetPixel8(x, y) < 128;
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
            doc.Vectors().EditNotes(DocEditCount::NotCounted)->AddNote(RECT{34, 19, 37, 22}, "X");
            const auto changes = doc.GetChangeMark().all;

            ASSERT_EQ(doc.Raster().Apply(CImageOp::WarpImage(triangulated, flip)), 1) << what;
            // The note warps with the lines: it stays over the crossing.
            const RECT &note = doc.Vectors().Notes().GetHead()->m_rect;
            EXPECT_TRUE(DarkAt(doc, CPointf((note.left + note.right) / 2.0f, (note.top + note.bottom) / 2.0f)))
                << what << " note " << note.left << "," << note.top << "," << note.right << "," << note.bottom;
            EXPECT_TRUE(ui.Messages().empty()) << what;
            EXPECT_TRUE(doc.IsImageModified()) << what;
            EXPECT_GT(doc.GetChangeMark().all, changes) << what;
            EXPECT_EQ(doc.Vectors().ROI().GetCount(), 1) << what; // moved with the pixels
            EXPECT_EQ(doc.Workspace().right, doc.Raster().Image().width - 1) << what;
            EXPECT_EQ(doc.Workspace().bottom, doc.Raster().Image().height - 1) << what;
            int missed = 0, checked = 0;
            for (const CChainList *list : {&doc.Vectors().Lines(), &doc.Vectors().Lines(OnLayers::Hidden)})
                for (const CChain *c : *list)
                    for (const CPointf &p : c->Points()) {
                        checked++;
                        missed += !DarkAt(doc, p);
                    }
            EXPECT_EQ(checked, 48 + 28) << what;
            EXPECT_EQ(missed, 0) << what;
            EXPECT_TRUE(DarkAt(doc, CPointf(doc.Vectors().Points().GetHead()->x, doc.Vectors().Points().GetHead()->y)))
                << what;
            // Every control point's source is its target less one origin.
            if (!flip) {
                for (const CControlPt *p : doc.Georef().ControlPoints())
                    EXPECT_DOUBLE_EQ(p->m_targetX - p->m_sourceX, doc.Georef().ControlPoints().GetAt(0)->m_targetX -
                                                                      doc.Georef().ControlPoints().GetAt(0)->m_sourceX)
                        << what;
            }
        }
}

TEST(DocWarp, RefusalsMoveNothing)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc empty;
    EXPECT_EQ(empty.Raster().Apply(CImageOp::WarpImage(FALSE, FALSE)), 0);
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
            const std::vector<CPointf> line = doc.Vectors().Lines().GetHead()->Points();
            const float pointX = doc.Vectors().Points().GetHead()->x;
            const std::vector<BYTE> pixels(doc.Raster().Image().pixels,
                                           doc.Raster().Image().pixels + doc.Raster().Image().GetBlockBytes());

            EXPECT_EQ(doc.Raster().Apply(CImageOp::WarpImage(triangulated, TRUE)), 0) << c.name;
            EXPECT_EQ(ui.Messages(), c.messages) << c.name;
            EXPECT_EQ(doc.Vectors().Lines().GetHead()->Points(), line) << c.name;
            EXPECT_EQ(doc.Vectors().Points().GetHead()->x, pointX) << c.name;
            EXPECT_EQ(doc.Raster().Image().width, 60) << c.name;
            EXPECT_EQ(std::vector<BYTE>(doc.Raster().Image().pixels,
                                        doc.Raster().Image().pixels + doc.Raster().Image().GetBlockBytes()),
                      pixels)
                << c.name;
            EXPECT_EQ(doc.Georef().ControlPoints().GetAt(1)->m_sourceX, 60) << c.name;
            EXPECT_FALSE(doc.Vectors().ROI().IsEmpty()) << c.name;
            EXPECT_FALSE(doc.IsImageModified()) << c.name;
        }
}

TEST(DocImageGeometry, CropMovesEverythingWithThePixels)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    StrokeDocument(doc);
    AddRoi(doc);
    AddControlPoint(doc, 10, 12, 500, 600);
    doc.Georef().EditWorldFile(DocEditCount::NotCounted)->Set(2, 0, 100, 0, -2, 900);
    double beforeX, beforeY;
    doc.Georef().WorldFile().Map(10, 5, &beforeX, &beforeY);
    const std::vector<CPointf> line = doc.Vectors().Lines().GetHead()->Points();

    ASSERT_EQ(doc.Raster().Apply(CImageOp::CropImage(RECT{10, 5, 40, 25})), 1);
    EXPECT_EQ(doc.Raster().Image().width, 30);
    EXPECT_EQ(doc.Raster().Image().height, 20);
    EXPECT_EQ(doc.Raster().Image().GetPixel8(25, 15), 0); // old (35, 20)
    EXPECT_EQ(doc.Workspace().right, 29);
    EXPECT_EQ(doc.Workspace().bottom, 19);
    EXPECT_EQ(doc.Georef().ControlPoints().GetAt(0)->m_sourceX, 0);
    EXPECT_EQ(doc.Georef().ControlPoints().GetAt(0)->m_sourceY, 7);
    double afterX, afterY;
    doc.Georef().WorldFile().Map(0, 0, &afterX, &afterY);
    EXPECT_DOUBLE_EQ(afterX, beforeX);
    EXPECT_DOUBLE_EQ(afterY, beforeY);
    // The line stays on its stroke, 10 columns left and 5 rows up.
    ASSERT_EQ(doc.Vectors().Lines().GetHead()->GetCount(), static_cast<int>(line.size()));
    for (size_t i = 0; i < line.size(); i++)
        EXPECT_EQ(doc.Vectors().Lines().GetHead()->Points()[i], CPointf(line[i].x - 10, line[i].y - 5));
    EXPECT_EQ(doc.Vectors().Points().GetHead()->x, 25.5f);
    ASSERT_EQ(doc.Vectors().ROI().GetCount(), 1);
    EXPECT_EQ(doc.Vectors().ROI().GetHead()->GetPoint(2), CPointf(-5, 0));
    EXPECT_TRUE(doc.IsImageModified());

    // A rectangle off the image crops nothing, and says why.
    CZelDoc other;
    StrokeDocument(other);
    const std::string why = "The region to crop must lie within the image: left and right from 0 to 60, top and "
                            "bottom from 0 to 40, right beyond left and bottom beyond top.";
    ASSERT_EQ(other.Raster().Image().height, 40);
    for (const RECT &r : {RECT{50, 5, 70, 25}, RECT{5, 5, 5, 25}, RECT{100, 100, 120, 120}, RECT{-5, 0, 10, 10}}) {
        ui.events.clear();
        EXPECT_EQ(other.Raster().Apply(CImageOp::CropImage(r)), 0);
        EXPECT_EQ(ui.Messages(), std::vector<std::string>{why});
    }
    EXPECT_EQ(other.Raster().Image().width, 60);
    EXPECT_FALSE(other.IsImageModified());
    // The whole image, as the dialog offers it, is a crop that keeps all.
    ui.events.clear();
    EXPECT_EQ(other.Raster().Apply(CImageOp::CropImage(RECT{0, 0, 60, 40})), 1);
    EXPECT_EQ(other.Raster().Image().width, 60);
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
        const auto changes = doc.GetChangeMark().all;
        ASSERT_EQ(doc.Raster().Apply(CImageOp::RotateImage(90.0f)), 1);
        EXPECT_TRUE(doc.IsImageModified());
        EXPECT_GT(doc.GetChangeMark().all, changes);
        EXPECT_EQ(doc.Workspace().right, doc.Raster().Image().width - 1);
        EXPECT_EQ(doc.Workspace().bottom, doc.Raster().Image().height - 1);
        EXPECT_EQ(doc.Vectors().ROI().GetCount(), 1);
        // Turned left as the pixels are, exactly: the 60 x 40 image is 40 x
        // 60, and index (35, 20) is index (20, 60 - 1 - 35) = (20, 24).
        ASSERT_EQ(doc.Raster().Image().width, 40);
        ASSERT_EQ(doc.Raster().Image().height, 60);
        EXPECT_DOUBLE_EQ(doc.Georef().ControlPoints().GetAt(0)->m_sourceX, 20.5);
        EXPECT_DOUBLE_EQ(doc.Georef().ControlPoints().GetAt(0)->m_sourceY, 24.5);
        EXPECT_EQ(doc.Vectors().Lines().GetHead()->GetPoint(0), CPointf(20.5f, 53.5f));
        // The crossing of the strokes is still under the control point.
        const CControlPt *p = doc.Georef().ControlPoints().GetAt(0);
        EXPECT_TRUE(DarkAt(doc, CPointf(static_cast<float>(p->m_sourceX), static_cast<float>(p->m_sourceY))));
    }
    {
        CZelDoc doc;
        StrokeDocument(doc);
        AddRoi(doc);
        ASSERT_EQ(doc.Raster().Apply(CImageOp::TransposeImage()), 1);
        EXPECT_EQ(doc.Workspace().right, 39);
        EXPECT_EQ(doc.Workspace().bottom, 59);
        EXPECT_EQ(doc.Vectors().ROI().GetHead()->GetPoint(1), CPointf(1, 5));
        EXPECT_TRUE(doc.IsImageModified());
    }
    {
        // The world file keeps every pixel on the ground it showed: the
        // flipped image's top-left corner is where the top-right one was.
        CZelDoc doc;
        StrokeDocument(doc);
        doc.Georef().EditWorldFile(DocEditCount::NotCounted)->Set(2, 0, 100, 0, -2, 900);
        double beforeX, beforeY, afterX, afterY;
        doc.Georef().WorldFile().Map(60, 0, &beforeX, &beforeY);
        ASSERT_EQ(doc.Raster().Apply(CImageOp::FlipImage(0)), 1);
        doc.Georef().WorldFile().Map(0, 0, &afterX, &afterY);
        EXPECT_DOUBLE_EQ(afterX, beforeX);
        EXPECT_DOUBLE_EQ(afterY, beforeY);
        EXPECT_EQ(doc.Raster().Image().GetPixel8(59 - 35, 30), 0);
        EXPECT_TRUE(doc.IsImageModified());
        // With control points they carry the georeference and move instead,
        // staying on the pixel they marked: (10, 20.5) on row 20 goes to
        // (10, 19.5) on row 19.
        AddControlPoint(doc, 10, 20.5, 1, 1);
        ASSERT_EQ(doc.Raster().Apply(CImageOp::FlipImage(1)), 1);
        EXPECT_EQ(doc.Georef().ControlPoints().GetAt(0)->m_sourceY, 19.5);
        EXPECT_EQ(CZelDoc().Raster().Apply(CImageOp::FlipImage(0)), 0);
    }
    {
        CZelDoc doc;
        StrokeDocument(doc);
        AddRoi(doc);
        AddControlPoint(doc, 10, 20, 1, 1);
        doc.Raster().EditImage(DocEditCount::NotCounted)->xResolution = 300.0f;
        doc.Raster().EditImage(DocEditCount::NotCounted)->yResolution = 200.0f;
        ASSERT_EQ(doc.Raster().Apply(CImageOp::ResampleImage(TRUE, 2)), 1);
        EXPECT_EQ(doc.Workspace().right, 29);
        // The sheet keeps its size on paper: half the pixels to the inch.
        EXPECT_EQ(doc.Raster().Image().xResolution, 150.0f);
        EXPECT_EQ(doc.Raster().Image().yResolution, 100.0f);
        // Old pixel 10 is new pixel 5, centre on centre.
        EXPECT_EQ(doc.Georef().ControlPoints().GetAt(0)->m_sourceX, 5.25);
        // The region of interest shrinks with the pixels it encloses.
        ASSERT_EQ(doc.Vectors().ROI().GetCount(), 1);
        const CChain *roi = doc.Vectors().ROI().GetHead();
        ASSERT_EQ(roi->GetCount(), 3);
        EXPECT_FLOAT_EQ(roi->GetPoint(0).x, 0.75f);
        EXPECT_FLOAT_EQ(roi->GetPoint(2).x, 2.75f);
        EXPECT_FLOAT_EQ(roi->GetPoint(2).y, 2.75f);
        EXPECT_TRUE(doc.IsImageModified());
        EXPECT_EQ(doc.Raster().Apply(CImageOp::ResampleImage(TRUE, 0)), 0);

        CZelDoc georef;
        StrokeDocument(georef);
        georef.Georef().EditWorldFile(DocEditCount::NotCounted)->Set(2, 0, 100, 0, -2, 900);
        ASSERT_EQ(georef.Raster().Apply(CImageOp::ResampleImage(FALSE, 3)), 1);
        double x, y;
        georef.Georef().WorldFile().Map(3, 3, &x, &y);
        EXPECT_DOUBLE_EQ(x, 102);
        EXPECT_EQ(georef.Raster().Image().width, 180);
        // An image without a resolution keeps none.
        EXPECT_EQ(georef.Raster().Image().xResolution, 0.0f);
    }
    EXPECT_TRUE(ui.Messages().empty());
}

// Whatever moves the pixels moves everything drawn on them, by the menu or
// the script alike: one centre for a rotation, the mirror for a flip, the
// offset of a paste that grows the canvas to the left and above; a
// triangulation follows its control points.
TEST(DocImageGeometry, TheWorkspaceFollowsTheImage)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    // Everything marks the crossing of the strokes.
    const auto mark = [](CZelDoc &doc) {
        StrokeDocument(doc);
        doc.Vectors().EditNotes(DocEditCount::NotCounted)->AddNote(RECT{35, 20, 36, 21}, "X");
        AddControlPoint(doc, 35.5, 20.5, 500, 700);
        AddControlPoint(doc, 6.5, 20.5, 100, 700);
        AddControlPoint(doc, 35.5, 6.5, 500, 300);
        AddControlPoint(doc, 50.5, 30.5, 800, 900);
        ASSERT_TRUE(doc.Vectors()
                        .EditTriangles(DocEditCount::NotCounted)
                        ->Triangulate(doc.Georef().ControlPoints(), doc.Workspace(), FALSE));
    };
    const auto onCrossing = [](const CZelDoc &doc, const std::string &what) {
        const CPointf crossing(doc.Vectors().Points().GetHead()->x, doc.Vectors().Points().GetHead()->y);
        EXPECT_TRUE(DarkAt(doc, crossing)) << what;
        bool onLine = false;
        for (const CPointf &v : doc.Vectors().Lines().GetHead()->Points())
            onLine = onLine || (std::fabs(v.x - crossing.x) < 1e-3f && std::fabs(v.y - crossing.y) < 1e-3f);
        EXPECT_TRUE(onLine) << what << " at " << crossing.x << "," << crossing.y;
        const RECT &note = doc.Vectors().Notes().GetHead()->m_rect;
        EXPECT_LE(std::fabs((note.left + note.right) / 2.0f - crossing.x), 1.0f) << what;
        EXPECT_LE(std::fabs((note.top + note.bottom) / 2.0f - crossing.y), 1.0f) << what;
        const CControlPt *cp = doc.Georef().ControlPoints().GetAt(0);
        EXPECT_NEAR(cp->m_sourceX, crossing.x, 1e-3) << what;
        EXPECT_NEAR(cp->m_sourceY, crossing.y, 1e-3) << what;
        // The triangulation maps the control point's new place to its target.
        double X = 0, Y = 0;
        EXPECT_TRUE(doc.Vectors().Triangles().MapPoint(cp->m_sourceX, cp->m_sourceY, &X, &Y)) << what;
        EXPECT_NEAR(X, 500, 1e-3) << what;
        EXPECT_NEAR(Y, 700, 1e-3) << what;
    };
    for (float angle : {90.0f, 180.0f, 270.0f, 33.0f}) {
        CZelDoc doc;
        mark(doc);
        ASSERT_EQ(doc.Raster().Apply(CImageOp::RotateImage(angle)), 1);
        onCrossing(doc, "rotate " + std::to_string(angle));
        EXPECT_TRUE(doc.Project().IsProjectModified());
    }
    for (int mode : {0, 1}) {
        CZelDoc doc;
        mark(doc);
        ASSERT_EQ(doc.Raster().Apply(CImageOp::FlipImage(mode)), 1);
        onCrossing(doc, "flip " + std::to_string(mode));
    }
    {
        CZelDoc doc;
        mark(doc);
        // The control points turn with the pixels as well.
        ASSERT_EQ(doc.Raster().Apply(CImageOp::TransposeImage()), 1);
        onCrossing(doc, "transpose");
    }
    {
        CZelDoc doc;
        mark(doc);
        doc.Georef().EditWorldFile(DocEditCount::NotCounted)->Set(2, 0, 100, 0, -2, 900);
        auto patch = MakeImage(30, 20, 8, 1, RI_KIND_BLACK_IS_ZERO, 255);
        ASSERT_EQ(doc.Raster().Apply(CImageOp::MergeImage(*patch, RECT{-20, -10, 10, 10}, 1)), 1);
        ASSERT_EQ(doc.Raster().Image().width, 80);
        ASSERT_EQ(doc.Raster().Image().height, 50);
        EXPECT_EQ(doc.Vectors().Points().GetHead()->x, 55.5f);
        EXPECT_EQ(doc.Vectors().Points().GetHead()->y, 30.5f);
        EXPECT_EQ(doc.Vectors().Lines(OnLayers::Hidden).GetHead()->Points().front().x, 55.5f);
        onCrossing(doc, "paste");
        // The world file keeps the old pixels where they were on the ground.
        double x, y;
        doc.Georef().WorldFile().Map(20, 10, &x, &y);
        EXPECT_DOUBLE_EQ(x, 100);
        EXPECT_DOUBLE_EQ(y, 900);
    }
    EXPECT_TRUE(ui.Messages().empty());
}
