/*
 * Edits, searches, draws and archives a list of point features. Interactive additions, copies and
 * empty points go through AddPoint, while loading builds its points aside and appends them last.
 * Rectangle tests share RoundedPosition, so selecting, moving and numbering agree on which pixel a
 * point belongs to. One column index ties together the column names, the column formats and the
 * values inside each point, so column edits touch all three. For drawing, the list selects the
 * label font and colour once, then each point sets its own pen and draws its cross and label.
 */
#include "vector/PtList.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>

#include "geometry/PositionMap.h"
#include "georef/Triangle.h"
#include "georef/ImageWarp.h"
#include "raster/RasterImage.h"
#include "platform/TextFile.h"
#include "vector/FeatureValues.h"
#include "vector/Layer.h"
#include "vector/LayerItems.h"

IMPLEMENT_SERIAL(CPtList, nullptr, 1)

namespace {

// The integer pixel used for rectangle tests. A point at x = 9.5 counts as 10 and so lies outside
// a rectangle whose right edge is 10, because that edge is exclusive.
POINT RoundedPosition(const PtItem &p)
{
    return POINT{RoundToInt(p.x), RoundToInt(p.y)};
}

// Cross lengths from symbol sizes, kept inside the int range whatever size
// a file or a caller gave.
int CrossLength(int64_t factor, int64_t symbolSize, int64_t add)
{
    // The 64-bit parameters keep the product from wrapping before it is clamped. The default size
    // 11 gives 2 x 11 + 1 = 23 on screen and 10 x 11 + 10 = 120 in print.
    return ClampToIntRange(factor * symbolSize + add);
}

} // namespace

// --- PtItem ---

std::string PtItem::GetAttribute(int column) const
{
    return GetAttributeValue(attributes, column);
}

void PtItem::SetAttribute(int column, const std::string &value)
{
    SetAttributeValue(attributes, column, value);
}

void PtItem::RemoveAttribute(int column)
{
    RemoveAttributeValue(attributes, column);
}

// Length 23 gives h = 11 and strokes from x - 11 to x + 12 with the end left out, which is 23
// pixels. An even length comes out one pixel longer: 24 gives h = 12 and 25 pixels.
void DrawCross(DrawContext &dc, int x, int y, int length)
{
    // 64-bit ends: a cross near the int range must not wrap around.
    const int64_t h = length / 2;
    dc.Line(ClampToIntRange(x - h), y, ClampToIntRange(x + h + 1), y);
    dc.Line(x, ClampToIntRange(y - h), x, ClampToIntRange(y + h + 1));
}

namespace {

// Relies on the font and text colour already selected in dc. The background mode is set to opaque
// on the way out, whatever it was before the call.
void DrawLabel(DrawContext &dc, int x, int y, float id, BOOL decimals)
{
    dc.SetTransparentBackground(true);
    // An ID of 12.75 shows as "12.75" with decimals and as "12" without, since the fraction is cut
    // and not rounded.
    const std::string text = decimals ? FormatC("%.2f", id) : FormatC("%d", TruncToInt(id));
    dc.Text(SaturatedAdd(x, 2), SaturatedAdd(y, 2), text);
    dc.SetTransparentBackground(false);
}

} // namespace

BOOL PtItem::Draw(DrawContext &dc, const ImageToClientFn &imageToClient, BOOL label, BOOL decimals) const
{
    Pen pen;
    pen.colour = color;
    dc.SetPen(pen);
    // Without a conversion the image position itself serves as the client position.
    const CPointf w = imageToClient ? imageToClient(CPointf(x, y)) : CPointf(x, y);
    const int cx = RoundToInt(w.x), cy = RoundToInt(w.y);
    DrawCross(dc, cx, cy, CrossLength(2, symbolSize, 1));
    if (label)
        DrawLabel(dc, cx, cy, id, decimals);
    return TRUE;
}

BOOL PtItem::DrawInverted(DrawContext &dc, const ImageToClientFn &imageToClient) const
{
    // Unlike Draw, this does not fall back to image coordinates: with no conversion nothing is
    // drawn and the result is FALSE.
    if (!imageToClient)
        return FALSE;
    dc.SetInvert(true);
    Draw(dc, imageToClient, FALSE, FALSE);
    // Inversion is a state of dc and not of this one cross, so it has to be switched off again or
    // whatever is drawn next would be inverted too.
    dc.SetInvert(false);
    return TRUE;
}

BOOL PtItem::DrawForPrint(DrawContext &dc, const ImageToClientFn &imageToClient, float sx, float sy, int ox, int oy,
                          BOOL label, BOOL decimals) const
{
    Pen pen;
    pen.colour = color;
    dc.SetPen(pen);
    const CPointf w = imageToClient ? imageToClient(CPointf(x, y)) : CPointf(x, y);
    // The subtraction is done in double, so a far position and a large offset cannot overflow int.
    // A client x of 130 with ox = 30 and sx = 4 lands at 400. Only the position is scaled; the
    // cross length depends on the symbol size alone.
    const int px = TruncToInt((static_cast<double>(RoundToInt(w.x)) - ox) * sx);
    const int py = TruncToInt((static_cast<double>(RoundToInt(w.y)) - oy) * sy);
    DrawCross(dc, px, py, CrossLength(10, symbolSize, 10));
    if (label)
        DrawLabel(dc, px, py, id, decimals);
    return TRUE;
}

// --- CPtList: the container ---

CPtList::CPtList()
{
    m_idColors.SetRange(0, 0, kDefaultPointColor);
}

// --- Adding ---

PtItem *CPtList::AddPoint(float x, float y, float id, int symbolSize, COLORREF color)
{
    return AddNew([&] {
        auto p = std::make_unique<PtItem>();
        p->x = x;
        p->y = y;
        p->id = id;
        p->symbolSize = symbolSize;
        p->color = color;
        return p;
    });
}

// The step is added before the point is made, so CurrentId afterwards is the ID just given. With
// current ID 0 and step 1 the first point gets 1 and the second 2; numbering that should start at
// 1 therefore needs a current ID of 0.
PtItem *CPtList::AddPointWithCurrentId(float x, float y)
{
    if (m_autoIncrement)
        m_currentId += m_idStep;
    return AddPoint(x, y, m_currentId, m_symbolSize, m_color);
}

PtItem *CPtList::AddPointCopy(const PtItem &pt)
{
    return AddPoint(pt.x, pt.y, pt.id, pt.symbolSize, pt.color);
}

PtItem *CPtList::AddEmptyPoint()
{
    return AddPoint(0.0f, 0.0f, 0.0f, m_symbolSize, 0x0000FA);
}

// --- Removing ---

void CPtList::DeleteAll()
{
    Clear();
}

void CPtList::DeletePointsOfLayer(int layer)
{
    DeleteLayerItems(*this, layer);
}

POINT CPtList::DeleteNearestPoint(const CPointf &p)
{
    POINT at{0, 0};
    Position pos = FindNearestPosition(p);
    if (pos == end())
        return at;
    // The position is read before Erase, which deletes the point that pos refers to.
    at.x = TruncToInt((*pos)->x);
    at.y = TruncToInt((*pos)->y);
    Erase(pos);
    return at;
}

void CPtList::MovePointsInRect(const RECT &rect, CPtList &other)
{
    // Moving a list into itself leaves it as it is, so MoveIf never gets the same list as source
    // and target.
    if (&other == this)
        return;
    MoveIf(other, [&rect](const PtItem *p) { return PtInRect(&rect, RoundedPosition(*p)) != FALSE; });
}

// --- Lookups ---

CPtList::Position CPtList::FindNearestPosition(const CPointf &p)
{
    // A linear scan over all points. Squared distances sort in the same order as the distances
    // themselves, so no root is taken.
    Position best = end();
    float bestDistance = 0.0f;
    for (Position it = begin(); it != end(); ++it) {
        const float d = PointDistanceSquaredF(p, CPointf((*it)->x, (*it)->y));
        // While best is still end() the point is taken whatever its distance, so no starting
        // maximum is needed. The strict comparison keeps the earlier of two equally near points.
        if (best == end() || d < bestDistance) {
            best = it;
            bestDistance = d;
        }
    }
    return best;
}

PtItem *CPtList::FindNearestPoint(const CPointf &p)
{
    Position pos = FindNearestPosition(p);
    return pos == end() ? nullptr : *pos;
}

CRectf CPtList::GetBoundingRectF() const
{
    CRectf r;
    bool first = true;
    for (const PtItem *p : *this) {
        // The first point sets all four edges. Starting from the zero rectangle instead would
        // always draw the origin into the result: points (5, 7) and (9, 3) must give (5, 3, 9, 7).
        if (first) {
            r = CRectf(p->x, p->y, p->x, p->y);
            first = false;
            continue;
        }
        r.left = std::min(r.left, p->x);
        r.top = std::min(r.top, p->y);
        r.right = std::max(r.right, p->x);
        r.bottom = std::max(r.bottom, p->y);
    }
    return r;
}

RECT CPtList::GetBoundingRect() const
{
    RECT r{0, 0, 0, 0};
    // Without this return the margins below would turn the zero rectangle of an empty list into
    // (-1, -1, 1, 1).
    if (IsEmpty())
        return r;
    const CRectf f = GetBoundingRectF();
    // The margin of 1 makes up for truncation toward zero: a left edge of -3.7 becomes -3 and then
    // -4, a right edge of 9.7 becomes 9 and then 10. The additions saturate, so an edge at the int
    // limit does not wrap.
    r.left = SaturatedAdd(TruncToInt(f.left), -1);
    r.top = SaturatedAdd(TruncToInt(f.top), -1);
    r.right = SaturatedAdd(TruncToInt(f.right), 1);
    r.bottom = SaturatedAdd(TruncToInt(f.bottom), 1);
    return r;
}

// --- IDs, layers and colours ---

int CPtList::RenumberIds(int start, int step, BOOL onlyUnnumbered)
{
    // The callback is empty because points need no extra step when they are numbered. It does not
    // recolour them either; ApplyIdColors does that.
    return RenumberItems(*this, start, step, onlyUnnumbered, [](PtItem &, int) {});
}

void CPtList::ConvertIds(float scale, float offset)
{
    ConvertItemIds(*this, scale, offset);
}

int CPtList::SetIdInRect(float id, const RECT &rect)
{
    // One lookup serves the whole call, as all points in the rectangle get the same ID. The colour
    // belongs to the truncated ID, so 7.9 takes the colour of 7.
    const COLORREF color = GetIdColor(TruncToInt(id));
    int count = 0;
    for (PtItem *p : *this) {
        if (!PtInRect(&rect, RoundedPosition(*p)))
            continue;
        p->id = id;
        p->color = color;
        count++;
    }
    return count;
}

void CPtList::ApplyIdColors()
{
    for (PtItem *p : *this)
        p->color = GetIdColor(TruncToInt(p->id));
}

void CPtList::SetIdColors(const CIDColorList &ranges)
{
    // The ranges must be stored first, since ApplyIdColors looks colours up in m_idColors.
    m_idColors = ranges;
    ApplyIdColors();
}

void CPtList::SetLayerInRect(int layer, const RECT &rect)
{
    // The rectangle is passed along with the test because an empty one stands for every point,
    // while the test alone would match none.
    SetLayerInRectOf(
        *this, rect, [&rect](const PtItem &p) { return PtInRect(&rect, RoundedPosition(p)) != FALSE; },
        [layer](PtItem &p) { p.layer = layer; });
}

void CPtList::SetLayerColor(int layer, COLORREF color)
{
    SetLayerColorOf(*this, layer, color);
}

void CPtList::ApplyLayerColors(const CLayerList &layers, BOOL all)
{
    ApplyLayerColorsTo(*this, layers, all);
}

void CPtList::CopyLayerPoints(int fromLayer, int toLayer, COLORREF color, BOOL copy)
{
    // AddPointCopy leaves a copy on layer 0 in the colour of its source, so the last callback has
    // to set both layer and colour for copies as well as for moved points.
    CopyLayerItems(
        *this, fromLayer, copy, [this](const PtItem &p) { return AddPointCopy(p); },
        [toLayer, color](PtItem &p) {
            p.layer = toLayer;
            p.color = color;
        });
}

// Each point is settled in a single pass over the notes: a note that holds it and has a number
// wins at once, the first such in list order. Otherwise the nearest note decides, and only that
// one: if its text has no number the ID stays, even when a note farther off has one.
void CPtList::ApplyNotes(const CNoteList &notes)
{
    for (PtItem *p : *this) {
        const POINT rounded = RoundedPosition(*p);
        // Distances start from the truncated position, while the rectangle test uses the rounded
        // one: x = 10.6 is tested as 11 but measured from 10.
        const double px = TruncToInt(p->x), py = TruncToInt(p->y);
        const CNote *nearest = nullptr;
        // Also the limit of the search: a note whose centre is 1e8 pixels away or more is not
        // considered.
        double best = 1e8;
        bool given = false;
        for (const CNote *note : notes) {
            int32_t id;
            if (PtInRect(&note->m_rect, rounded) && ParseLeadingInt32(note->m_text, &id)) {
                p->id = static_cast<float>(id);
                given = true;
                break;
            }
            // Every other note, also one holding the point without an
            // integer, competes by the distance of its centre.
            const POINT c = note->GetCentre();
            const double dx = c.x - px, dy = c.y - py;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d < best) {
                best = d;
                nearest = note;
            }
        }
        int32_t id;
        if (!given && nearest && ParseLeadingInt32(nearest->m_text, &id))
            p->id = static_cast<float>(id);
    }
}

// --- Geometry ---

void CPtList::FlipHorizontal(const RECT &rect)
{
    // The edges are added in 64 bits so that the sum cannot overflow int. The rectangle only gives
    // the mirror axis, and points outside it are flipped too: with edges 0 and 100, x = 30 becomes
    // 70 and x = 120 becomes -20.
    const float sum = static_cast<float>(static_cast<int64_t>(rect.left) + rect.right);
    for (PtItem *p : *this)
        p->x = sum - p->x;
}

void CPtList::FlipVertical(const RECT &rect)
{
    const float sum = static_cast<float>(static_cast<int64_t>(rect.top) + rect.bottom);
    for (PtItem *p : *this)
        p->y = sum - p->y;
}

void CPtList::SwapXY()
{
    for (PtItem *p : *this)
        std::swap(p->x, p->y);
}

void CPtList::OffsetAndScale(float dx, float dy, float sx, float sy)
{
    for (PtItem *p : *this) {
        // The offset is taken off before scaling, so dx is in the old units: x = 110 with dx = 10
        // and sx = 2 gives 200.
        p->x = (p->x - dx) * sx;
        p->y = (p->y - dy) * sy;
    }
}

void CPtList::FollowImageMap(const CPositionMap &map)
{
    if (IsEmpty())
        return;
    for (PtItem *p : *this)
        MapFloatPosition(map, &p->x, &p->y);
}

// --- Attribute columns ---

void CPtList::AddAttributeColumn(const std::string &name, const CColumnFormat &format)
{
    // There may be fewer formats than names. Filling them up to the old number of names, before
    // the new name is added, puts the new format at the index of its name: with 3 names and 1
    // format it lands at index 3, where it would otherwise land at 1.
    m_columnFormats.resize(m_columnNames.size());
    m_columnNames.push_back(name);
    m_columnFormats.push_back(format);
    // Brings every point to exactly the number of columns: missing values become empty strings and
    // surplus ones are dropped.
    for (PtItem *p : *this)
        p->attributes.resize(m_columnNames.size());
}

void CPtList::RemoveAttributeColumn(int column)
{
    if (column < 0 || static_cast<size_t>(column) >= m_columnNames.size())
        return;
    m_columnNames.erase(m_columnNames.begin() + column);
    // The formats can end before this column, and then there is none to erase.
    if (static_cast<size_t>(column) < m_columnFormats.size())
        m_columnFormats.erase(m_columnFormats.begin() + column);
    // Later values move down by one index, as the names just did, so that values and names still
    // match.
    for (PtItem *p : *this)
        p->RemoveAttribute(column);
}

// Only the values of the points change here; the column names and formats keep their number.
void CPtList::ResizeAttributes(int count)
{
    const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
    for (PtItem *p : *this)
        p->attributes.resize(n);
}

void CPtList::RenameAttributeColumn(int column, const std::string &name)
{
    if (column < 0 || column >= static_cast<int>(m_columnNames.size()))
        return;
    m_columnNames[static_cast<size_t>(column)] = name;
}

void CPtList::SetPointId(PtItem &point, float id)
{
    point.id = id;
}

void CPtList::SetPointAttribute(PtItem &point, int column, const std::string &value)
{
    point.SetAttribute(column, value);
}

// --- Label font ---

FontSpec CPtList::GetLabelFontSpec() const
{
    if (!m_labelFont)
        return FontSpec();
    FontSpec spec = m_labelFont->ToFontSpec();
    // A face name field without its terminator still gives 31 characters.
    if (spec.face.size() > sizeof(LogFontRecord::faceName) - 1)
        spec.face.resize(sizeof(LogFontRecord::faceName) - 1);
    return spec;
}

void CPtList::SetLabelFont(const FontSpec &spec)
{
    // The new record is made before the old one is let go, so a failed allocation leaves the
    // current font in place.
    auto f = std::make_unique<LogFontRecord>();
    f->TakeFontSpec(spec);
    m_labelFont = std::move(f);
}

// --- Drawing ---

void CPtList::Draw(DrawContext &dc, const ImageToClientFn &imageToClient, BOOL labels, BOOL decimals) const
{
    // Set once for all points, because PtItem::Draw does not select a font or text colour itself.
    if (labels) {
        dc.SetFont(GetLabelFontSpec());
        dc.SetTextColour(m_labelColor);
    }
    for (const PtItem *p : *this)
        p->Draw(dc, imageToClient, labels, decimals);
}

void CPtList::DrawScaled(DrawContext &dc, float sx, float sy, int left, int top) const
{
    Pen pen;
    pen.colour = m_color;
    dc.SetPen(pen);
    for (const PtItem *p : *this) {
        // The offset is in image pixels and comes off before scaling: x = 110 with left = 10 and
        // sx = 0.5 gives 50.
        const int x = TruncToInt((p->x - static_cast<float>(left)) * sx);
        const int y = TruncToInt((p->y - static_cast<float>(top)) * sy);
        // Each arm reaches symbol size + 1 pixels from the centre.
        DrawCross(dc, x, y, CrossLength(2, p->symbolSize, 2));
    }
}

// --- Archive ---

namespace {

// What one record holds, read aside so that a damaged archive changes nothing.
struct LoadedPoint {
    int symbolSize;
    float id;
    COLORREF color;
    int layer;
    float x, y;
    std::vector<std::string> attributes;
};

// The counterpart of WriteStringArray: a count, then that many strings. The two have to change
// together.
std::vector<std::string> ReadStringArray(CArchive &ar)
{
    const uint32_t n = ar.ReadCount(1);
    std::vector<std::string> out;
    out.reserve(n);
    for (uint32_t i = 0; i < n; i++)
        out.push_back(ar.ReadString());
    return out;
}

void WriteStringArray(CArchive &ar, const std::vector<std::string> &strings)
{
    ar.WriteCount(static_cast<uint32_t>(strings.size()));
    for (const std::string &s : strings)
        ar.WriteString(s);
}

// The label font of a stored list. The description holds 60 bytes; a
// longer block keeps its first 60 and the rest is passed over. A shorter
// one replaces the start of the font the list has (current, or the default
// when it has none).
std::unique_ptr<LogFontRecord> ReadLabelFont(CArchive &ar, uint16_t fontLength, const LogFontRecord *current)
{
    ar.Require(fontLength);
    uint8_t bytes[LogFontRecord::kBytes];
    if (current)
        current->ToBytes(bytes);
    else
        LogFontRecord().ToBytes(bytes);
    // A stored length of 92 keeps 60 bytes and passes over 32; a length of 28 keeps 28, and bytes
    // 28 to 59 stay as filled in above.
    const size_t keep = std::min<size_t>(fontLength, LogFontRecord::kBytes);
    ar.Read(bytes, keep);
    // The surplus has to be read off as well, or the label colour that follows would be taken from
    // the middle of the font block.
    std::vector<uint8_t> skipped(fontLength - keep);
    if (!skipped.empty())
        ar.Read(skipped.data(), skipped.size());
    return std::make_unique<LogFontRecord>(LogFontRecord::FromBytes(bytes));
}

// The count points of a stored list; the oldest files give IDs as
// integers.
std::vector<LoadedPoint> ReadPoints(CArchive &ar, int32_t count, bool oldest, bool withAttributes)
{
    // Allocates for count points at once, so it relies on Serialize having refused a negative
    // count and having called Require for the bytes that many points need.
    std::vector<LoadedPoint> loaded(static_cast<size_t>(count));
    for (LoadedPoint &p : loaded) {
        uint16_t size;
        int32_t pointColor, layer;
        // The order of the reads is the record layout and must match the storing branch of
        // Serialize: size, ID, colour, layer, x, y, then the attribute values.
        ar >> size;
        if (oldest) {
            int32_t id;
            ar >> id;
            p.id = static_cast<float>(id);
        } else {
            ar >> p.id;
        }
        ar >> pointColor >> layer >> p.x >> p.y;
        p.symbolSize = size;
        p.color = static_cast<COLORREF>(pointColor);
        p.layer = layer;
        if (withAttributes)
            p.attributes = ReadStringArray(ar);
    }
    return loaded;
}

// The points built before any is appended, so that running out of memory
// leaves the list as it was (their attributes are taken).
std::vector<std::unique_ptr<PtItem>> MakeItems(std::vector<LoadedPoint> &loaded)
{
    std::vector<std::unique_ptr<PtItem>> items;
    items.reserve(loaded.size());
    for (LoadedPoint &l : loaded) {
        auto p = std::make_unique<PtItem>();
        p->x = l.x;
        p->y = l.y;
        p->id = l.id;
        p->color = l.color;
        p->symbolSize = l.symbolSize;
        p->layer = l.layer;
        p->attributes = std::move(l.attributes);
        items.push_back(std::move(p));
    }
    return items;
}

} // namespace

void CPtList::Serialize(CArchive &ar)
{
    if (ar.IsStoring()) {
        // Storing writes this newest form only; the two older ones exist just for loading.
        ar << kPtListMarker;
        ar << m_currentId << m_idStep;
        ar << static_cast<uint16_t>(m_autoIncrement) << static_cast<uint16_t>(m_symbolSize);
        ar << static_cast<int32_t>(m_color);
        if (m_labelFont) {
            uint8_t bytes[LogFontRecord::kBytes];
            m_labelFont->ToBytes(bytes);
            ar << static_cast<uint16_t>(LogFontRecord::kBytes);
            ar.Write(bytes, sizeof bytes);
        } else {
            // Length 0 stands for no font of its own. On loading it leaves the font that the list
            // already has.
            ar << static_cast<uint16_t>(0);
        }
        ar << static_cast<int32_t>(m_labelColor);
        ar << static_cast<int32_t>(GetCount());
        for (const PtItem *p : *this) {
            // Each point's own size: the same as the list's in every file
            // the program writes, and kept when they differ.
            ar << static_cast<uint16_t>(p->symbolSize) << p->id;
            ar << static_cast<int32_t>(p->color) << static_cast<int32_t>(p->layer);
            ar << p->x << p->y;
            WriteStringArray(ar, p->attributes);
        }
        WriteStringArray(ar, m_columnNames);
        return;
    }

    try {
        int32_t marker;
        ar >> marker;
        // The first value decides the form. 57 is below both markers, so it is an integer current
        // ID of the oldest form; 99999992 means float IDs without attributes; 99999993 or more
        // means float IDs with attributes. This works as long as a current ID in an oldest file is
        // below 99999992.
        const bool oldest = marker < kPtListMarkerOld;
        const bool withAttributes = marker >= kPtListMarker;
        float currentId, idStep;
        if (oldest) {
            // No marker: the first value is the current ID, then the step,
            // both integers.
            int32_t step;
            ar >> step;
            currentId = static_cast<float>(marker);
            idStep = static_cast<float>(step);
        } else {
            ar >> currentId >> idStep;
        }
        uint16_t autoIncrement, symbolSize, fontLength;
        int32_t color;
        ar >> autoIncrement >> symbolSize >> color >> fontLength;
        std::unique_ptr<LogFontRecord> font;
        if (fontLength != 0)
            font = ReadLabelFont(ar, fontLength, m_labelFont.get());
        int32_t labelColor, count;
        ar >> labelColor >> count;
        if (count < 0)
            CArchive::Throw(CArchiveException::generic, "negative point count");
        // Each point takes at least a WORD, four int32 or floats, and with
        // attributes a WORD count.
        const uint64_t minBytes = withAttributes ? 24 : 22;
        ar.Require(static_cast<uint64_t>(count) * minBytes);
        std::vector<LoadedPoint> loaded = ReadPoints(ar, count, oldest, withAttributes);
        std::vector<std::string> columns;
        if (withAttributes)
            columns = ReadStringArray(ar);

        // All read: now the list changes. The points are built before any
        // is appended so that running out of memory leaves the list as it was.
        std::vector<std::unique_ptr<PtItem>> items = MakeItems(loaded);
        // The settings of the list are replaced by the stored ones, while the points are added
        // behind those already there.
        m_currentId = currentId;
        m_idStep = idStep;
        m_autoIncrement = autoIncrement;
        m_symbolSize = symbolSize;
        m_color = static_cast<COLORREF>(color);
        if (font)
            m_labelFont = std::move(font);
        m_labelColor = static_cast<COLORREF>(labelColor);
        for (std::unique_ptr<PtItem> &p : items)
            AddTail(std::move(p));
        // The older forms hold no column names, so with them the present names and formats stay.
        if (withAttributes) {
            m_columnNames.swap(columns);
            // Formats are not part of this record, and the old ones would describe the columns
            // that were just replaced.
            m_columnFormats.clear();
        }
    } catch (const std::bad_alloc &) {
        // Turns a failed allocation during loading into a CArchiveException, so the caller handles
        // it in the same way as a damaged archive.
        CArchive::Throw(CArchiveException::generic, "out of memory reading the point list");
    }
}
