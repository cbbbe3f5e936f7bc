/*
 * Turns grid sizes, drape rectangles and turning steps into the numbers a 3-D surface view draws
 * with, and carries out what its dialogs decide. The geometry functions keep no state. The
 * settings model works on a copy of the view's angles: FillFrom loads it, and ApplyTo writes it
 * back through the reference the target hands out, so applying an unfilled model would overwrite
 * the view with the model's start values. Typed fields are parsed and checked in full before a
 * member changes.
 */
#include "view/View3DMath.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

float ModelCellSize(float documentCellSize)
{
    return documentCellSize > 0.0f ? documentCellSize : 1.0f;
}

double ModelNodeX(int column, int columns, float cellSize)
{
    // The halved count is an integer: 5 columns run from -2 to 2 cells, 4 columns from -2 to 1.
    return double(column - columns / 2) * cellSize;
}

double ModelNodeZ(int row, int rows, float cellSize)
{
    return double(row - rows / 2) * cellSize;
}

RECT ModelExtent(int columns, int rows, float cellSize)
{
    RECT r;
    SetRect(&r, 0, 0, static_cast<int>(columns * cellSize), static_cast<int>(rows * cellSize));
    return r;
}

int64_t SurfaceQuadCount(int columns, int rows)
{
    if (columns < 2 || rows < 2)
        return 0;
    // Widened before multiplying, so the product of a large grid does not overflow int.
    return int64_t(columns - 1) * (rows - 1);
}

OrthoBox OrthoForExtent(const RECT &extent, double zoom)
{
    // A larger zoom narrows the box: width 100 gives a half side of 150 at zoom 2 and 100 at zoom
    // 3. Zoom must not be 0.
    const double half = (extent.right - extent.left) / (zoom / 3.0);
    return OrthoBox{-half, half, -half, half, -100000.0, 100000.0};
}

DrapeTile DrapeTileSize(const RECT &drape, float referenceX, float referenceY, float cellSize, int columns,
                        int rows)
{
    const long width = drape.right - drape.left;
    const long height = drape.bottom - drape.top;
    DrapeTile tile;
    // The reference sizes lose their fraction first, so a drape 100 wide matches a reference of
    // 100.7.
    if (width == static_cast<long>(referenceX) && height == static_cast<long>(referenceY)) {
        tile.width = tile.height = static_cast<int>(cellSize);
    } else {
        tile.width = static_cast<int>(std::max<long>(1, columns > 0 ? width / columns : width));
        tile.height = static_cast<int>(std::max<long>(1, rows > 0 ? height / rows : height));
    }
    // A reference cell size below 1 would give empty tiles.
    tile.width = std::max(1, tile.width);
    tile.height = std::max(1, tile.height);
    return tile;
}

int TextureSide(int tileSide)
{
    int side = 2;
    // A side of 5 gives 8, and 8 stays 8. The cap stops the doubling before int overflows.
    while (side < tileSide && side < (1 << 30))
        side *= 2;
    return side;
}

RECT DrapeCellRect(const RECT &drape, int column, int row, int columns, int rows, const DrapeTile &tile)
{
    const float width = float(drape.right - drape.left);
    const float height = float(drape.bottom - drape.top);
    // A grid of one column or one row puts its only node at the drape's
    // start instead of dividing by zero.
    const float dx = columns > 1 ? column * width / float(columns - 1) : 0.0f;
    const float dy = rows > 1 ? row * height / float(rows - 1) : 0.0f;
    // Adding 0.5 before the cast rounds to the nearest pixel. Over a drape 0..100 with 4 columns
    // the origins are 0, 33, 67 and 100, so the last tile starts on the right edge and reaches
    // past it.
    const int x0 = static_cast<int>(float(drape.left) + dx + 0.5f);
    const int y0 = static_cast<int>(float(drape.top) + dy + 0.5f);
    RECT r;
    SetRect(&r, x0, y0, x0 + tile.width, y0 + tile.height);
    return r;
}

void CViewAngles::ZoomOut()
{
    zoom = std::max(1.0, zoom - 1.0);
}

void CViewAngles::TiltUp()
{
    elevation = std::max(0.0, elevation - 2.0);
}

void CViewAngles::TiltDown()
{
    elevation = std::min(90.0, elevation + 2.0);
}

void CViewAngles::TurnBy(int degrees)
{
    // The cast drops any fraction of a degree: 45.5 turned by 5 becomes 50.
    azimuth = (static_cast<int>(azimuth) + degrees) % 360;
}

bool PickHitsSurface(float depth)
{
    return depth > 0.0f && depth < 1.0f;
}

std::string PickStatusText(bool hit, double x, double height, double z)
{
    if (!hit)
        return "No data";
    char text[160];
    // The model's z is printed as Y, since height has its own label.
    std::snprintf(text, sizeof text, "X=%.3f Y=%.3f Height=%f", x, z, height);
    return text;
}

namespace {

int Clamp(int v, int lo, int hi)
{
    return std::min(hi, std::max(lo, v));
}

} // namespace

void C3dDialogModel::FillFrom(const CViewAngles &angles)
{
    apex = Clamp(static_cast<int>(angles.elevation), kApexMin, kApexMax);
    // ZoomIn has no upper limit, so a view at zoom 14 shows as 10 here and gets 10 once the
    // sliders are applied.
    zoom = Clamp(static_cast<int>(angles.zoom), kZoomMin, kZoomMax);
    // The slider runs 0..360; an azimuth turned below 0 shows its positive
    // equivalent.
    int a = static_cast<int>(angles.azimuth) % 360;
    azimuth = a < 0 ? a + 360 : a;
}

void C3dDialogModel::ApplyTo(CViewAngles &angles) const
{
    angles.elevation = apex;
    angles.zoom = zoom;
    angles.azimuth = azimuth;
}

void C3dDialogModel::Apply(C3dSettingsTarget &view) const
{
    ApplyTo(view.Angles());
    view.Repaint();
}

void C3dDialogModel::Animation(C3dSettingsTarget &view)
{
    ApplyTo(view.Angles());
    // The model's own flag decides, and the view is not asked whether it is animating, so the two
    // must agree beforehand.
    if (animationToggle)
        view.StopAnimation();
    else
        view.StartAnimation();
    animationToggle = !animationToggle;
}

void C3dDialogModel::DrapeSet(C3dSettingsTarget &view)
{
    CDrapeSetModel drape;
    drape.background = greyRamp ? 1 : 0;
    drape.drapeShown = drapeShown;
    drape.mixture = mixture;
    // The dialog edits a local copy, so leaving it without OK changes neither this model nor the
    // view.
    if (!view.RunDrapeSet(drape))
        return;
    greyRamp = drape.background == 1;
    drapeShown = drape.drapeShown;
    mixture = drape.mixture;
    view.SetDrapeSwitches(drapeShown, mixture, greyRamp);
    view.Repaint();
}

std::string C3dDialogModel::ZoomText(int zoom)
{
    return std::to_string(zoom);
}

std::string C3dDialogModel::DegreeText(int degrees)
{
    return std::to_string(degrees) + " Degree";
}

namespace {

bool ParseNumber(const std::string &text, double *value)
{
    const char *s = text.c_str();
    char *end = nullptr;
    // strtod sets errno on a range error but never clears it, so an old ERANGE would reject a good
    // number.
    errno = 0;
    const double v = std::strtod(s, &end);
    // strtod also accepts "inf" and "nan", which isfinite turns away.
    if (end == s || errno == ERANGE || !std::isfinite(v))
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0')
        return false;
    *value = v;
    return true;
}

} // namespace

bool CVertScaleModel::Take(const std::string &scaleText, const std::string &cellText, std::string *message)
{
    double scale = 0.0, cell = 0.0;
    if (!ParseNumber(scaleText, &scale) || !ParseNumber(cellText, &cell)) {
        if (message)
            *message = "Please enter a number.";
        return false;
    }
    // The limits are floats compared as doubles. 0.0001f lies slightly below 0.0001, so typing
    // exactly 0.0001 passes.
    if (!ScaleInRange(scale)) {
        if (message)
            *message = "Please enter a number between 0.0001 and 999999.";
        return false;
    }
    verticalScale = static_cast<float>(scale);
    cellSize = static_cast<float>(cell);
    return true;
}

bool CTimerPaceModel::SetFromText(const std::string &text)
{
    const char *s = text.c_str();
    while (*s == ' ' || *s == '\t')
        ++s;
    // strtoull accepts a minus sign and wraps the value, so the text must start with a digit.
    if (*s < '0' || *s > '9')
        return false;
    errno = 0;
    char *end = nullptr;
    const unsigned long long v = std::strtoull(s, &end, 10);
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    // Parsed in at least 64 bits, 4294967296 is seen as too large instead of wrapping to 0.
    if (errno != 0 || !end || *end != '\0' || v < 1 || v > 4294967295ull)
        return false;
    pace = static_cast<unsigned>(v);
    return true;
}

RECT CDrapeRectModel::Result(const RECT &workspace) const
{
    if (choice == 0)
        return workspace;
    RECT r;
    // Corners may come in either order: left 80 and right 20 become 20..80, which a workspace of
    // 0..50 cuts to 20..50.
    SetRect(&r, static_cast<int>(std::min(left, right)), static_cast<int>(std::min(top, bottom)),
            static_cast<int>(std::max(left, right)), static_cast<int>(std::max(top, bottom)));
    RECT cut;
    IntersectRect(&cut, &r, &workspace);
    return cut;
}
