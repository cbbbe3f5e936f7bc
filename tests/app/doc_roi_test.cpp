// The document's pixel-value mapping and regions of interest: ROI lines from
// the closed lines of the current layer and from a rectangle, and the crop
// of the image by them.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/ZelDoc.h"
#include "platform/UiServices.h"
#include "support/TestDocs.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

// The raw pointer is taken before the move, because the unique_ptr is null afterwards; it stays
// usable as long as the list keeps the line. The blue is deliberately unlike the RGB(255, 50, 50)
// that ROI lines carry, so a copy that kept its source's colour would show.
CChain *AddLineOnLayer(CChainList &list, std::initializer_list<CPointf> points, int layer = 0)
{
    auto line = std::make_unique<CChain>(1, 7.0f, RGB(0, 0, 255));
    for (const CPointf &p : points)
        line->AddPoint(p);
    line->m_layer = layer;
    CChain *raw = line.get();
    list.AddTail(std::move(line));
    return raw;
}

// Pixels come out row by row, so (x, y) is at index y * width + x. GetPixel8 takes no plane
// number, so this is enough for the one-plane images compared here; RGB checks have to read each
// plane with GetPlanePixel8.
std::vector<int> FirstPlane(const CRasterImage &image)
{
    std::vector<int> out;
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x < image.width; x++)
            out.push_back(image.GetPixel8(x, y));
    return out;
}

} // namespace

TEST(MapPixelValues, TheRangeBecomesTheFillValue)
{
    CZelDoc doc;
    Take(doc, MakeImage(16, 16));
    // Each byte value occurs exactly once: value v sits at column v % 16, row v / 16, so 37 is at
    // (5, 2). One pass over 256 pixels therefore tests the mapping for every possible value.
    Fill8(*doc.Raster().EditImage(), [](int x, int y) { return y * 16 + x; });
    // Read after the image is filled, so that a higher count later can come only from the mapping.
    const auto count = doc.GetChangeMark().all;
    EXPECT_EQ(doc.Raster().Apply(CImageOp::MapPixelValues(10, 20, 0)), 1);
    // Both bounds belong to the range: 10 and 20 become 0, while 9 and 21 keep their values.
    for (int v = 0; v < 256; v++)
        EXPECT_EQ(doc.Raster().Image().GetPixel8(v % 16, v / 16), v >= 10 && v <= 20 ? 0 : v) << v;
    EXPECT_TRUE(doc.IsImageModified());
    EXPECT_GT(doc.GetChangeMark().all, count);

    // Reversed bounds change nothing; the values are taken as bytes.
    const std::vector<int> before = FirstPlane(doc.Raster().Image());
    // With the low bound above the high one no value qualifies, yet the call still counts as
    // carried out and returns 1.
    EXPECT_EQ(doc.Raster().Apply(CImageOp::MapPixelValues(30, 29, 1)), 1);
    EXPECT_EQ(FirstPlane(doc.Raster().Image()), before);
    // Taken as bytes, 296 is 40 and 257 is 1, so the single value 40 becomes 1. It sits at (8, 2),
    // since 2 * 16 + 8 = 40. Without the reduction to bytes no pixel could match 296.
    EXPECT_EQ(doc.Raster().Apply(CImageOp::MapPixelValues(256 + 40, 256 + 40, 256 + 1)), 1);
    EXPECT_EQ(doc.Raster().Image().GetPixel8(8, 2), 1);
}

TEST(MapPixelValues, OnlyGreyPaletteAndClassifiedImages)
{
    struct Case {
        int bits, planes, kind, result;
    } cases[] = {
        {8, 1, RI_KIND_WHITE_IS_ZERO, 1}, {8, 1, RI_KIND_PALETTE, 1}, {8, 1, RI_KIND_CLASSIFIED, 1},
        {8, 3, RI_KIND_RGB, 0},           {1, 1, RI_KIND_BLACK_IS_ZERO, 0},
    };
    for (const Case &c : cases) {
        CZelDoc doc;
        // The fill of 5 lies inside the range 0 to 10, so an accepted image really has pixels to
        // change and must end up modified. A refused one must return 0 and leave the modified flag
        // clear.
        Take(doc, MakeImage(8, 4, c.bits, c.planes, c.kind, 5));
        EXPECT_EQ(doc.Raster().Apply(CImageOp::MapPixelValues(0, 10, 200)), c.result) << c.bits << " " << c.kind;
        EXPECT_EQ(doc.IsImageModified() != FALSE, c.result == 1);
    }
    CZelDoc empty;
    EXPECT_EQ(empty.Raster().Apply(CImageOp::MapPixelValues(0, 10, 200)), 0);
}

TEST(ROIFromPolygons, CopiesTheClosedLinesOfTheCurrentLayer)
{
    CZelDoc doc;
    // Adding the layer does not make it current; the assertion further down confirms that layer 0
    // still is. Lines put on "roads" must therefore stay out of the first conversion.
    const int other = doc.Vectors().EditLayers(DocEditCount::NotCounted)->GetOrAddLayerId("roads");
    const CChain *closed =
        AddLineOnLayer(*doc.Vectors().EditLines(DocEditCount::NotCounted), {{1, 1}, {9, 1}, {9, 8}, {1, 1}});
    AddLineOnLayer(*doc.Vectors().EditLines(DocEditCount::NotCounted), {{1, 1}, {9, 1}, {9, 8}}); // open
    AddLineOnLayer(*doc.Vectors().EditLines(DocEditCount::NotCounted), {{2, 2}, {5, 2}, {5, 5}, {2, 2}},
                   other); // another layer
    AddLineOnLayer(*doc.Vectors().EditLines(DocEditCount::NotCounted), {{3, 3}, {6, 3}, {6, 7}, {3, 7}, {3, 3}});
    ASSERT_EQ(doc.Vectors().Layers().GetCurrentLayerId(), 0);
    const auto count = doc.GetChangeMark().all;

    // Two of the four lines qualify: the triangle and the rectangle on layer 0. The open line
    // fails for not returning to its first point, the other triangle for its layer.
    EXPECT_EQ(doc.ROIFromPolygons(), 2);
    ASSERT_EQ(doc.Vectors().ROI().GetCount(), 2);
    const CChain *first = *doc.Vectors().ROI().begin();
    EXPECT_EQ(first->m_width, 3);
    EXPECT_EQ(first->m_color, RGB(255, 50, 50));
    // Geometry and id come from the source line, whereas width and colour are replaced by those of
    // a region of interest.
    EXPECT_EQ(first->Points().size(), closed->Points().size());
    EXPECT_EQ(first->m_id, closed->m_id);
    EXPECT_NE(first, closed); // a copy: the lines stay where they were
    EXPECT_EQ(doc.Vectors().Lines().GetCount(), 4);
    EXPECT_GT(doc.GetChangeMark().all, count);

    doc.Vectors().SetCurrentLayer("roads");
    // The result counts the lines added by this call, not the length of the list. The new region
    // is appended to the two already there, which makes three.
    EXPECT_EQ(doc.ROIFromPolygons(), 1);
    EXPECT_EQ(doc.Vectors().ROI().GetCount(), 3);
}

TEST(AddROIRect, TheRectangleOutlineJoinsTheList)
{
    CZelDoc doc;
    doc.AddROIRect(RECT{2, 3, 12, 9});
    ASSERT_EQ(doc.Vectors().ROI().GetCount(), 1);
    const CChain *line = *doc.Vectors().ROI().begin();
    EXPECT_EQ(line->m_width, 2);
    EXPECT_EQ(line->m_id, 0.0f);
    EXPECT_EQ(line->m_color, RGB(255, 50, 50));
    EXPECT_TRUE(line->IsClosed(0));
    EXPECT_FALSE(doc.Project().IsProjectModified()); // the project does not hold them
}

TEST(CropImageByROI, WithoutROIsNothingChanges)
{
    CZelDoc doc;
    Take(doc, MakeImage(10, 10, 8, 1, RI_KIND_BLACK_IS_ZERO, 7));
    // An empty ROI list is a success with nothing to do: the result is 1, but the image must not
    // be marked as modified. Blanking everything outside "no regions" would wipe the image.
    EXPECT_EQ(doc.Raster().Apply(CImageOp::CropImageByROI()), 1);
    EXPECT_FALSE(doc.IsImageModified());
    for (int v : FirstPlane(doc.Raster().Image()))
        EXPECT_EQ(v, 7);

    // ROI lines but no image: refused, the lines kept.
    CZelDoc noImage;
    noImage.AddROIRect(RECT{1, 1, 5, 5});
    EXPECT_EQ(noImage.Raster().Apply(CImageOp::CropImageByROI()), 0);
    EXPECT_EQ(noImage.Vectors().ROI().GetCount(), 1);
}

TEST(CropImageByROI, OutsideTheRectanglesBecomesWhite)
{
    // White by kind: 255 for black-is-zero grey and RGB, 0 for white-is-zero.
    struct Case {
        int planes, kind, white;
    } cases[] = {{1, RI_KIND_BLACK_IS_ZERO, 255}, {1, RI_KIND_WHITE_IS_ZERO, 0}, {3, RI_KIND_RGB, 255}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        RecordingUiServices ui;
        ScopedUi scope(ui);
        CZelDoc doc;
        // The fill of 7 differs from both whites, 0 and 255, so a kept pixel can't be mistaken for
        // a blanked one.
        Take(doc, MakeImage(30, 20, 8, c.planes, c.kind, 7));
        doc.AddROIRect(RECT{2, 2, 10, 8});
        // Reaches beyond the image: clipped to it.
        doc.AddROIRect(RECT{20, 10, 45, 40});
        EXPECT_EQ(doc.Raster().Apply(CImageOp::CropImageByROI()), 1);
        EXPECT_TRUE(doc.IsImageModified());
        // A successful crop uses up its regions. The refused crops in the other tests keep theirs,
        // so the user can still correct them.
        EXPECT_TRUE(doc.Vectors().ROI().IsEmpty());
        for (int p = 0; p < c.planes; p++) {
            // Well inside and well outside; the outlines themselves are the edge table's to place.
            EXPECT_EQ(doc.Raster().Image().GetPlanePixel8(5, 5, p), 7);
            EXPECT_EQ(doc.Raster().Image().GetPlanePixel8(25, 15, p), 7);
            EXPECT_EQ(doc.Raster().Image().GetPlanePixel8(15, 5, p), c.white);
            EXPECT_EQ(doc.Raster().Image().GetPlanePixel8(5, 15, p), c.white);
            EXPECT_EQ(doc.Raster().Image().GetPlanePixel8(0, 0, p), c.white);
        }
    }
}

TEST(CropImageByROI, ROIsWhollyOutsideTheImageChangeNothingAndSaySo)
{
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    Take(doc, MakeImage(10, 10, 8, 1, RI_KIND_BLACK_IS_ZERO, 7));
    doc.AddROIRect(RECT{20, 20, 30, 30});
    // This one shares rows 2 to 8 with the image but none of its columns, so a test of the rows
    // alone would take it for an overlap.
    doc.AddROIRect(RECT{-30, 2, -20, 8});
    // Unlike the crop with no regions at all, this is refused with 0 and a message: blanking all
    // that lies outside the regions would leave a wholly white image.
    EXPECT_EQ(doc.Raster().Apply(CImageOp::CropImageByROI()), 0);
    for (int v : FirstPlane(doc.Raster().Image()))
        EXPECT_EQ(v, 7);
    EXPECT_FALSE(doc.Vectors().ROI().IsEmpty());
    EXPECT_EQ(ui.Messages(),
              std::vector<std::string>{"The regions of interest lie outside the image; the image is unchanged."});
}
