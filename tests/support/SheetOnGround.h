// A georeferenced sheet with something of every kind drawn on its ink (a
// line and a hidden line along two strokes, points, a note, a text block,
// an intersection symbol and a region of interest), and the check that
// after an image operation every one of them still lies on its ink and on
// the ground it lay on. Shared by the script's and the Image menu's tests.
#ifndef ZEL_TESTS_SHEETONGROUND_H
#define ZEL_TESTS_SHEETONGROUND_H

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/ZelDoc.h"
#include "support/TestDocs.h"
#include "support/TestImages.h"

enum class SheetGeoref { WorldFile, ControlPoints };

// 91 x 61 pixels of 2 m in UTM, white, with two black strokes three pixels
// wide: rows 19 to 21 from column 10 to 80, and columns 59 to 61 from row
// 8 to 52 (odd sizes, so that a turn about the wrong centre shows).
inline void MakeSheetOnGround(CZelDoc &doc, SheetGeoref georef)
{
    auto img = MakeImage(91, 61, 8, 1, RI_KIND_BLACK_IS_ZERO, 255);
    ASSERT_TRUE(img);
    for (int d = -1; d <= 1; d++) {
        for (int x = 10; x <= 80; x++)
            img->SetPixel8(x, 20 + d, 0);
        for (int y = 8; y <= 52; y++)
            img->SetPixel8(60 + d, y, 0);
    }
    Take(doc, std::move(img));
    doc.Settings().imagePath = "sheet.tif";
    CChain *row = doc.Vectors().EditLines()->NewChain();
    for (int x = 12; x <= 78; x += 3)
        row->AddPoint(x + 0.5f, 20.5f);
    CChain *column = doc.Vectors().EditLines({}, OnLayers::Hidden)->NewChain();
    for (int y = 10; y <= 50; y += 4)
        column->AddPoint(60.5f, y + 0.5f);
    doc.Vectors().EditPoints()->AddPoint(60.5f, 20.5f, 1, 5, 0);
    doc.Vectors().EditPoints({}, OnLayers::Hidden)->AddPoint(30.5f, 20.5f, 2, 5, 0);
    doc.Vectors().EditNotes()->AddNote(RECT{58, 18, 63, 23}, "X");
    doc.Vectors().EditTextBlocks()->AddBox(RECT{40, 18, 45, 23}, 0);
    doc.Vectors().EditSymbols()->AddBox(RECT{58, 40, 63, 45}, 0);
    doc.AddROIRect(RECT{5, 5, 85, 55});
    if (georef == SheetGeoref::WorldFile) {
        doc.Georef().EditWorldFile()->Set(2.0, 0.0, 500000.0, 0.0, -2.0, 4000200.0);
        return;
    }
    // The corners and an inner point of the same affine map.
    for (const auto &p : {std::pair<int, int>{0, 0}, {91, 0}, {0, 61}, {91, 61}, {30, 40}})
        AddControlPoint(doc, p.first, p.second, 500000.0 + 2.0 * p.first, 4000200.0 - 2.0 * p.second);
}

// Every position something lies at: each vertex of every line and region,
// each point, the centre of each note, text block and symbol, in list order.
struct SheetPlace {
    std::string what;
    double x, y;
    bool rectangle; // a whole-pixel rectangle's centre
};

inline std::vector<SheetPlace> SheetPlaces(const CZelDoc &doc)
{
    std::vector<SheetPlace> places;
    const auto lines = [&](const char *what, const CChainList &list) {
        for (const CChain *c : list)
            for (const CPointf &p : c->Points())
                places.push_back({what, p.x, p.y, false});
    };
    lines("line", doc.Vectors().Lines());
    lines("hidden line", doc.Vectors().Lines(OnLayers::Hidden));
    const auto points = [&](const char *what, const CPtList &list) {
        for (const PtItem *p : list)
            places.push_back({what, p->x, p->y, false});
    };
    points("point", doc.Vectors().Points());
    points("hidden point", doc.Vectors().Points(OnLayers::Hidden));
    const auto centre = [&](const char *what, const RECT &r) {
        places.push_back({what, (r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0, true});
    };
    for (const CNote *n : doc.Vectors().Notes())
        centre("note", n->m_rect);
    for (const CBox *b : doc.Vectors().TextBlocks())
        centre("text block", b->m_rect);
    for (const CBox *b : doc.Vectors().Symbols())
        centre("symbol", b->m_rect);
    return places;
}

// The ground of an image position through the document's georeference: its
// world transform, else the bilinear fit of its control points.
inline bool SheetGround(CZelDoc &doc, double x, double y, double *gx, double *gy)
{
    if (doc.Georef().WorldFile().IsPresent()) {
        doc.Georef().WorldFile().Map(x, y, gx, gy);
        return true;
    }
    double a[4], b[4];
    if (!doc.Georef().FitBilinearTransform(a, b))
        return false;
    *gx = a[0] * x + a[1] * y + a[2] * x * y + a[3];
    *gy = b[0] * x + b[1] * y + b[2] * x * y + b[3];
    return true;
}

inline std::vector<SheetPlace> SheetGroundPlaces(CZelDoc &doc)
{
    std::vector<SheetPlace> ground = SheetPlaces(doc);
    for (SheetPlace &p : ground)
        EXPECT_TRUE(SheetGround(doc, p.x, p.y, &p.x, &p.y)) << p.what;
    return ground;
}

// Whether ink lies within reach pixels of the position (0: the pixel under it).
inline bool SheetInkNear(const CZelDoc &doc, double x, double y, double reach)
{
    for (double dy : {-reach, 0.0, reach})
        for (double dx : {-reach, 0.0, reach}) {
            const int px = static_cast<int>(std::floor(x + dx)), py = static_cast<int>(std::floor(y + dy));
            if (px >= 0 && py >= 0 && px < doc.Raster().Image().width && py < doc.Raster().Image().height &&
                doc.Raster().Image().GetPixel8(px, py) < 128)
                return true;
        }
    return false;
}

// After an operation: the same things in the same order, each on ink (a
// point within a pixel of its stroke where sampling may shift it, exact
// otherwise) and on its ground: within `ground` metres (a rectangle's
// centre within half a new pixel more, its corners being whole positions),
// the regions of interest at least on their ground.
inline void ExpectSheetOnGround(CZelDoc &doc, const std::vector<SheetPlace> &before, bool exactInk, double ground,
                                const std::string &op)
{
    const std::vector<SheetPlace> after = SheetPlaces(doc);
    const std::vector<SheetPlace> afterGround = SheetGroundPlaces(doc);
    ASSERT_EQ(after.size(), before.size()) << op;
    double px0 = 0, py0 = 0, px1 = 0, py1 = 0;
    ASSERT_TRUE(SheetGround(doc, 0, 0, &px0, &py0));
    ASSERT_TRUE(SheetGround(doc, 1, 0, &px1, &py1));
    const double newPixel = std::hypot(px1 - px0, py1 - py0);
    for (size_t i = 0; i < after.size(); i++) {
        const SheetPlace &a = after[i];
        EXPECT_TRUE(SheetInkNear(doc, a.x, a.y, exactInk && !a.rectangle ? 0.0 : 1.0))
            << op << ": " << a.what << " at " << a.x << "," << a.y << " is off its ink";
        const double reach = ground + (a.rectangle ? newPixel / 2 : 0.0);
        EXPECT_NEAR(afterGround[i].x, before[i].x, reach) << op << ": " << a.what;
        EXPECT_NEAR(afterGround[i].y, before[i].y, reach) << op << ": " << a.what;
    }
    // The region of interest has its corners on their ground still.
    for (const CChain *roi : doc.Vectors().ROI())
        for (const CPointf &p : roi->Points()) {
            double gx = 0, gy = 0;
            ASSERT_TRUE(SheetGround(doc, p.x, p.y, &gx, &gy));
            const double reach = ground + 1e-3;
            const bool corner = (std::fabs(gx - 500010) < reach || std::fabs(gx - 500170) < reach) &&
                                (std::fabs(gy - 4000190) < reach || std::fabs(gy - 4000090) < reach);
            EXPECT_TRUE(corner) << op << ": region corner at " << gx << "," << gy;
        }
}

#endif
