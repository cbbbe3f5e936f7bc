/*
 * Keeps pairs of image and map positions in a list that owns them, and fits affine or bilinear
 * transforms to those pairs. The fits read the points in list order, work in local arrays and hand
 * out coefficients only when all are finite; ApplyTransformRecord then evaluates them. Edits to
 * the image are mirrored by moving the sources, while the targets stay put. The residual report
 * refits its cached bilinear transform from the current points before using it. Corner estimates
 * append points to the same list, so later searches and fits see them as ordinary points.
 */
#include "georef/ControlPt.h"

#include <cmath>
#include <memory>
#include <new>

#include "pixkit.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"

// The schema number 1 belongs to the four-double layout that Serialize reads and writes; a changed
// layout needs a new number so that old archives can be told apart.
IMPLEMENT_SERIAL(CControlPt, nullptr, 1)

namespace {

// FindNearest counts only distances below this; the corner estimate uses
// its own, larger limit.
constexpr float kNearestLimit = 999999.0f;
constexpr float kCornerNearestLimit = 9999999.0f;

// Below this sine of the angle between the two edges from the first point,
// three points count as lying on one line: the transform through them would
// be meaningless even where the arithmetic still gives numbers.
constexpr double kCollinearSine = 1e-12;

// One NaN or infinity refuses the whole set. The fits run this on their local results before they
// copy anything to the caller.
bool AllFinite(const double *v, int n)
{
    for (int i = 0; i < n; i++)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

} // namespace

// x and y come by value, so outX and outY may point at the very variables passed in. The meaning
// of the third coefficient depends on the type: with (2, 0, 90) as type 3, x = 5 gives 100,
// whereas type 4 would take the 90 as the factor of x times y.
void ApplyTransformRecord(const double *xCoef, const double *yCoef, int type, double x, double y, double *outX,
                          double *outY)
{
    if (type == kTransformBilinear) {
        *outX = xCoef[0] * x + xCoef[1] * y + xCoef[2] * x * y + xCoef[3];
        *outY = yCoef[0] * x + yCoef[1] * y + yCoef[2] * x * y + yCoef[3];
    } else if (type == kTransformAffine) {
        *outX = xCoef[0] * x + xCoef[1] * y + xCoef[2];
        *outY = yCoef[0] * x + yCoef[1] * y + yCoef[2];
    } else {
        *outX = x;
        *outY = y;
    }
}

// ---------------------------------------------------------------------------
// CControlPt

void CControlPt::Serialize(CArchive &ar)
{
    // The order of the four values is the archive format, so both branches must name them in the
    // same order.
    if (ar.IsStoring())
        ar << m_sourceX << m_sourceY << m_targetX << m_targetY;
    else
        ar >> m_sourceX >> m_sourceY >> m_targetX >> m_targetY;
}

float CControlPt::DistanceToSource(const CPointf &p) const
{
    // The source is narrowed to float before measuring, so far out the distance is to a rounded
    // position: a source at 16777217 is measured from 16777216.
    return PointDistanceF(p, SourcePointf());
}

BOOL CControlPt::Draw(DrawContext &dc, const ImageToClientFn &imageToClient) const
{
    // Calling an empty std::function throws, so a missing conversion is turned into a plain
    // failure before anything is drawn.
    if (!imageToClient)
        return FALSE;
    Pen pen;
    pen.style = PenStyle::Solid;
    pen.width = 1;
    pen.colour = RGB(255, 0, 0);
    dc.SetPen(pen);
    const CPointf c = imageToClient(SourcePointf());
    // The centre is rounded once and the whole mark is built from it, so circle and cross cannot
    // drift apart by a pixel. With the usual excluded right and bottom edges, 3 before and 4 after
    // give seven pixels around the centre: x = 10 covers 7 to 13.
    const int x = RoundToInt(c.x);
    const int y = RoundToInt(c.y);
    RECT box;
    SetRect(&box, x - 3, y - 3, x + 4, y + 4);
    dc.Ellipse(box);
    dc.Line(x - 3, y, x + 4, y);
    dc.Line(x, y - 3, x, y + 4);
    return TRUE;
}

// ---------------------------------------------------------------------------
// CControlPtList: membership

CControlPtList::CControlPtList(const CControlPtList &other)
{
    // The list owns its points, so each one is duplicated rather than shared. After a failed
    // allocation the copy holds only the leading points; comparing the two counts shows it.
    for (const CControlPt *pt : other)
        if (!AddCopy(*pt))
            break;
    m_cacheType = 0;
}

const CControlPt *CControlPtList::GetAt(int index) const
{
    // The check comes before the walk because stepping past the end is undefined. It also turns
    // the -1 of FindNearestIndex into the null that FindNearest returns.
    if (index < 0 || index >= GetCount())
        return nullptr;
    return *std::next(begin(), index);
}

CControlPt *CControlPtList::Append(std::unique_ptr<CControlPt> pt)
{
    try {
        // AddTail can run out of memory for its own node; the unique_ptr then frees the point and
        // the caller sees null. On success the list owns the point and the returned pointer is
        // only borrowed.
        CControlPt *added = *m_points.AddTail(std::move(pt));
        return added;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

CControlPt *CControlPtList::AddNew()
{
    return AddCopy(CControlPt());
}

CControlPt *CControlPtList::AddCopy(const CControlPt &source)
{
    // The nothrow form yields null instead of an exception, so both ways of running out of memory
    // reach the caller alike.
    std::unique_ptr<CControlPt> pt(new (std::nothrow) CControlPt(source));
    return pt ? Append(std::move(pt)) : nullptr;
}

BOOL CControlPtList::MoveTo(CControlPtList &other, const CControlPt *pt)
{
    // The point is matched by address and not read here. A move onto the same list is refused.
    if (&other == this || !m_points.MoveIf(other.m_points, [pt](const CControlPt *item) { return item == pt; }))
        return FALSE;
    return TRUE;
}

void CControlPtList::Delete(const CControlPt *pt)
{
    m_points.Erase(pt);
}

void CControlPtList::RemoveAll()
{
    m_points.Clear();
}

int CControlPtList::FindNearestIndex(const CPointf &p) const
{
    int best = -1;
    float bestDistance = kNearestLimit;
    int index = 0;
    for (const CControlPt *pt : *this) {
        const float d = pt->DistanceToSource(p);
        // The strict comparison keeps the first of equal distances and passes over a NaN:
        // distances 5, 3, 3 give index 1.
        if (d < bestDistance) {
            bestDistance = d;
            best = index;
        }
        index++;
    }
    return best;
}

// ---------------------------------------------------------------------------
// Fits

BOOL CControlPtList::FitExactAffine(double xCoef[3], double yCoef[3], BOOL inverse) const
{
    // Solves t = a x + b y + c for each target axis from two edge vectors, u and v, that leave the
    // first point. Points after the third are ignored.
    if (GetCount() < 3 || !xCoef || !yCoef)
        return FALSE;
    double x[3], y[3], tx[3], ty[3];
    auto first = begin();
    for (int i = 0; i < 3; i++, ++first) {
        // The inverse fit is the same calculation with source and target exchanged.
        const CControlPt &p = **first;
        x[i] = inverse ? p.m_targetX : p.m_sourceX;
        y[i] = inverse ? p.m_targetY : p.m_sourceY;
        tx[i] = inverse ? p.m_sourceX : p.m_targetX;
        ty[i] = inverse ? p.m_sourceY : p.m_targetY;
    }
    // Solved relative to the first point so that large map coordinates keep
    // their precision.
    const double ux = x[1] - x[0], uy = y[1] - y[0];
    const double vx = x[2] - x[0], vy = y[2] - y[0];
    const double det = ux * vy - uy * vx;
    // det divided by scale is the sine of the angle between u and v, so the limit holds whatever
    // the units or size of the map. The negated comparison also refuses NaN, and coincident
    // points, where it asks whether 0 exceeds 0.
    const double scale = std::hypot(ux, uy) * std::hypot(vx, vy);
    if (!(std::fabs(det) > kCollinearSine * scale))
        return FALSE; // collinear, coincident or not finite
    double out[2][3];
    const double *t[2] = {tx, ty};
    for (int axis = 0; axis < 2; axis++) {
        const double d1 = t[axis][1] - t[axis][0];
        const double d2 = t[axis][2] - t[axis][0];
        // Cramer's rule on the differences. With u = (10, 0), v = (0, 10), d1 = 20 and d2 = 0, det
        // is 100, a is 2 and b is 0.
        const double a = (d1 * vy - d2 * uy) / det;
        const double b = (ux * d2 - vx * d1) / det;
        out[axis][0] = a;
        out[axis][1] = b;
        // Turns the relative solution back into absolute coordinates: a = 2, b = 0, a first x of 5
        // and a first target of 100 give the constant 90.
        out[axis][2] = t[axis][0] - a * x[0] - b * y[0];
    }
    if (!AllFinite(out[0], 3) || !AllFinite(out[1], 3))
        return FALSE;
    for (int i = 0; i < 3; i++) {
        xCoef[i] = out[0][i];
        yCoef[i] = out[1][i];
    }
    return TRUE;
}

BOOL CControlPtList::FitTransform(double *xCoef, double *yCoef, int type, BOOL inverse) const
{
    // The type doubles as the number of coefficients per axis and bounds the loops below; a larger
    // value would run past the four-element arrays.
    if (type != kTransformAffine && type != kTransformBilinear)
        return FALSE;
    if (!xCoef || !yCoef || GetCount() <= 2)
        return FALSE;
    // Three points settle the three affine unknowns per axis but not the four bilinear ones, so
    // both types take the exact affine solution here.
    if (GetCount() == 3) {
        double ax[3], ay[3];
        if (!FitExactAffine(ax, ay, inverse))
            return FALSE;
        if (type == kTransformAffine) {
            for (int i = 0; i < 3; i++) {
                xCoef[i] = ax[i];
                yCoef[i] = ay[i];
            }
        } else {
            // The constant moves from the third place to the fourth, because a type 4 record keeps
            // the factor of x times y in the third: (2, 0, 90) becomes (2, 0, 0, 90).
            xCoef[0] = ax[0]; xCoef[1] = ax[1]; xCoef[2] = 0.0; xCoef[3] = ax[2];
            yCoef[0] = ay[0]; yCoef[1] = ay[1]; yCoef[2] = 0.0; yCoef[3] = ay[2];
        }
        return TRUE;
    }
    std::unique_ptr<TransformPair[]> pairs(new (std::nothrow) TransformPair[static_cast<size_t>(GetCount())]);
    if (!pairs)
        return FALSE;
    size_t next = 0;
    for (const CControlPt *point : *this) {
        const CControlPt &p = *point;
        TransformPair &r = pairs[next++];
        r.sourceX = inverse ? p.m_targetX : p.m_sourceX;
        r.targetX = inverse ? p.m_sourceX : p.m_targetX;
        r.sourceY = inverse ? p.m_targetY : p.m_sourceY;
        r.targetY = inverse ? p.m_sourceY : p.m_targetY;
    }
    double x[4], y[4];
    const int order = type;
    if (!GetTransform(pairs.get(), GetCount(), x, y, &order))
        return FALSE;
    // Only the first type entries are checked and copied: an affine record has no fourth one, and
    // the caller's array may hold just three.
    if (!AllFinite(x, type) || !AllFinite(y, type))
        return FALSE;
    for (int i = 0; i < type; i++) {
        xCoef[i] = x[i];
        yCoef[i] = y[i];
    }
    return TRUE;
}

BOOL CControlPtList::FitBilinear()
{
    // The type is set ahead of the fit and withdrawn on failure. The coefficients may then still
    // be those of an earlier fit, so m_cacheType must be checked before they are used.
    m_cacheType = kTransformBilinear;
    if (!FitTransform(m_cacheX, m_cacheY, kTransformBilinear, FALSE)) {
        m_cacheType = 0;
        return FALSE;
    }
    return TRUE;
}

void CControlPtList::FormatResidual(const CControlPt *pt, std::string &out)
{
    if (!pt) {
        out = "No data available";
        return;
    }
    // Up to four points leave a bilinear fit nothing to average out, so zero is reported without
    // fitting and the cache stays as it was.
    if (GetCount() < 5) {
        out = FormatC("Source X=%f Y=%f\nDestination X=%f Y=%f\nResidual Error X=0.0 Y=0.0", pt->m_sourceX,
                      pt->m_sourceY, pt->m_targetX, pt->m_targetY);
        return;
    }
    // Refits on each call instead of relying on m_cacheType, since edits such as Delete or
    // ScaleSource do not reset it.
    if (!FitBilinear()) {
        out = "Bad control points";
        return;
    }
    double mx, my;
    ApplyTransformRecord(m_cacheX, m_cacheY, kTransformBilinear, pt->m_sourceX, pt->m_sourceY, &mx, &my);
    // The residuals are in target units and shown without sign; the total is their straight-line
    // length. Differences of -3 and 4 are reported as 3, 4 and a total of 5.
    const double rx = pt->m_targetX - mx;
    const double ry = pt->m_targetY - my;
    const double total = std::sqrt(rx * rx + ry * ry);
    out = FormatC("Source X=%f Y=%f\nDestination X=%f Y=%f\nResidual Error X=%f Y=%f\nTotal Error=%f", pt->m_sourceX,
                  pt->m_sourceY, pt->m_targetX, pt->m_targetY, std::fabs(rx), std::fabs(ry), total);
}

// ---------------------------------------------------------------------------
// Image edits

int CControlPtList::OffsetSource(POINT p)
{
    // Points outside the crop stay in the list, with negative sources when they lie left of it or
    // above. A crop at (100, 50) takes (130, 80) to (30, 30).
    for (CControlPt *pt : *this) {
        pt->m_sourceX -= p.x;
        pt->m_sourceY -= p.y;
    }
    return GetCount();
}

void CControlPtList::FlipSource(int mode, const RECT &rect)
{
    // In 64 bits: the extent of an extreme rectangle does not fit an int.
    const double height = static_cast<double>(static_cast<int64_t>(rect.bottom) - rect.top);
    const double width = static_cast<double>(static_cast<int64_t>(rect.right) - rect.left);
    for (CControlPt *pt : *this) {
        // Only the extent of the rectangle counts, not its position: with a height of 100, row 30
        // goes to 70, and a second flip brings it back.
        if (mode == 1)
            pt->m_sourceY = height - pt->m_sourceY;
        else
            pt->m_sourceX = width - pt->m_sourceX;
    }
}

void CControlPtList::ScaleSource(int factor, BOOL divide)
{
    // Zero is refused for multiplying as well as dividing, since it would collapse every source
    // onto the origin.
    if (factor == 0)
        return;
    for (CControlPt *pt : *this) {
        if (divide) {
            pt->m_sourceX /= factor;
            pt->m_sourceY /= factor;
        } else {
            pt->m_sourceX *= factor;
            pt->m_sourceY *= factor;
        }
    }
}

void CControlPtList::RotateSource(float angle, int left, int top, int right, int bottom, const RECT &newRect)
{
    // With no rotation newRect is ignored too, and the sources escape the rounding to float below.
    if (angle == 0.0f)
        return;
    // The image rotation's own cosine and sine (exact for quarter turns):
    // the points follow the pixels step for step, turned the other way
    // round as the source is mapped.
    double cd = 1.0, sd = 0.0;
    RotationCosSin(angle, &cd, &sd);
    const float c = static_cast<float>(cd);
    const float s = static_cast<float>(-sd);
    // The sum is taken in 64 bits because two large ints can overflow. The integer division drops
    // the half: edges 0 and 101 give the centre 50.
    const int64_t cx = (static_cast<int64_t>(left) + right) / 2;
    const int64_t cy = (static_cast<int64_t>(top) + bottom) / 2;
    const float ncx = static_cast<float>((static_cast<int64_t>(newRect.left) + newRect.right) / 2);
    const float ncy = static_cast<float>((static_cast<int64_t>(newRect.top) + newRect.bottom) / 2);
    for (CControlPt *pt : *this) {
        // Each source is taken relative to the old centre, turned, and set down around the new
        // one. With c = 0 and s = 1, an offset of (10, 0) becomes (0, 10). The results keep float
        // precision only.
        const double dx = pt->m_sourceX - static_cast<double>(cx);
        const double dy = pt->m_sourceY - static_cast<double>(cy);
        const float nx = static_cast<float>(dx * c - dy * s) + ncx;
        const float ny = static_cast<float>(dx * s + dy * c) + ncy;
        pt->m_sourceX = nx;
        pt->m_sourceY = ny;
    }
}

void CControlPtList::ScaleTarget(float factor)
{
    // Written as a negation so that a NaN factor is refused as well.
    if (!(factor > 0.0f))
        return;
    for (CControlPt *pt : *this) {
        pt->m_targetX *= factor;
        pt->m_targetY *= factor;
    }
}

// ---------------------------------------------------------------------------
// Corner vertices

BOOL CControlPtList::HasSourcePoint(const CPointf &p) const
{
    // The float is widened and compared exactly. A corner added by AddEstimatedCorner is stored
    // from the same floats, so asking for the same corners again finds it and adds no duplicate.
    for (const CControlPt *pt : *this)
        if (pt->m_sourceX == static_cast<double>(p.x) && pt->m_sourceY == static_cast<double>(p.y))
            return TRUE;
    return FALSE;
}

// Extends a separate scale for x and for y from the two nearest usable points, so the estimate
// takes no account of rotation or shear.
BOOL CControlPtList::AddEstimatedCorner(const CPointf &corner)
{
    // The point nearest the corner, within the limit, of those not skipped.
    const auto nearest = [&](auto skip) {
        const CControlPt *found = nullptr;
        float best = kCornerNearestLimit;
        for (const CControlPt *pt : *this) {
            if (skip(pt))
                continue;
            const float d = PointDistanceF(corner, pt->SourcePointf());
            if (d < best) {
                best = d;
                found = pt;
            }
        }
        return found;
    };
    const CControlPt *p = nearest([](const CControlPt *) { return false; });
    if (!p)
        return FALSE;
    // The second point must differ from the first in both x and y, or the
    // slopes below would divide by zero.
    const CControlPt *q = nearest([&](const CControlPt *pt) {
        return pt == p || pt->m_sourceX == p->m_sourceX || pt->m_sourceY == p->m_sourceY;
    });
    // Happens, for instance, when all points share one column or one row.
    if (!q)
        return FALSE;
    // For p at (10, 10) with target (100, 500) and q at (20, 30) with target (120, 460), kx is 2
    // and ky is -2, so the corner (0, 0) gets the target (80, 520).
    const double kx = (p->m_targetX - q->m_targetX) / (p->m_sourceX - q->m_sourceX);
    const double ky = (p->m_targetY - q->m_targetY) / (p->m_sourceY - q->m_sourceY);
    const CControlPt estimate(corner.x, corner.y, p->m_targetX + (corner.x - p->m_sourceX) * kx,
                              p->m_targetY + (corner.y - p->m_sourceY) * ky);
    if (!AddCopy(estimate)) {
        Ui().Message("Out of memory.", MsgIcon::None);
        return FALSE;
    }
    return TRUE;
}

BOOL CControlPtList::AddWorkspaceCorners(const RECT &ws)
{
    if (GetCount() < 3)
        return FALSE;
    const CPointf corners[4] = {
        CPointf(static_cast<float>(ws.left), static_cast<float>(ws.top)),
        CPointf(static_cast<float>(ws.right), static_cast<float>(ws.top)),
        CPointf(static_cast<float>(ws.left), static_cast<float>(ws.bottom)),
        CPointf(static_cast<float>(ws.right), static_cast<float>(ws.bottom)),
    };
    // Corners join the list one by one, so one just added can serve as a near point for the next,
    // and their order affects the estimates. TRUE means there were enough points to start from,
    // not that each corner was added.
    for (const CPointf &c : corners)
        if (!HasSourcePoint(c))
            AddEstimatedCorner(c);
    return TRUE;
}

// The end of a target conversion (ControlPtCoords.cpp).
BOOL CControlPtList::Converted(int outcome)
{
    // A changed target marks the list modified, so closing the project
    // offers to keep the conversion, and the cached fit is of the old ones.
    if (outcome > 0) {
        m_cacheType = 0;
    }
    // Only a refusal is a failure; an outcome of 0 counts as success and leaves the cached fit
    // valid.
    return outcome >= 0 ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// Archive and drawing

void CControlPtList::Serialize(CArchive &ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<uint32_t>(GetCount()));
        for (const CControlPt *pt : *this)
            ar.WriteObject(pt);
        return;
    }
    // Each point takes at least a two-byte class reference and four doubles.
    const uint32_t count = ar.ReadCount(2 + 4 * sizeof(double));
    std::vector<std::unique_ptr<CControlPt>> loaded;
    loaded.reserve(count);
    // The points are read into a separate vector first. If the archive throws midway, that vector
    // frees what it holds and the list has not been touched.
    for (uint32_t i = 0; i < count; i++)
        loaded.push_back(ar.ReadOwned<CControlPt>());
    RemoveAll();
    for (auto &pt : loaded)
        m_points.AddTail(std::move(pt));
}

BOOL CControlPtList::Draw(DrawContext &dc, const ImageToClientFn &imageToClient) const
{
    // One failing point does not stop the others from being drawn, and an empty list gives TRUE.
    BOOL ok = TRUE;
    for (const CControlPt *pt : *this)
        if (!pt->Draw(dc, imageToClient))
            ok = FALSE;
    return ok;
}
