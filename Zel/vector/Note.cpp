/*
 * Keeps a map's text notes and carries them through editing, drawing, archives, notes files and
 * export as DXF, SDL, MIF and SVG. A note has a pixel rectangle, a text, a layer and an angle,
 * while colour, font and path belong to the list and are shared by its notes. The notes-file
 * functions share one reading and one writing loop, which get the coordinate handling as a lambda.
 * The exporters write into a file their caller has opened, and the "Through" functions pick the
 * way of placing notes from the export mapping. A missing font means that none was chosen, which
 * drawing, SVG export and the archive each treat as a case of its own.
 */
#include "vector/Note.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "geometry/PositionMap.h"
#include "georef/ExportMapping.h"
#include "georef/ControlPt.h"
#include "georef/Triangle.h"
#include "pixkit.h"
#include "platform/UiServices.h"
#include "vector/Box.h"
#include "vector/ChainList.h"
#include "vector/Layer.h"
#include "vector/LayerItems.h"
#include "vector/SideFileText.h"
#include "draw/Scalable.h"

IMPLEMENT_SERIAL(CNote, nullptr, 1)
IMPLEMENT_SERIAL(CNoteList, nullptr, 1)

namespace {

// First line of a notes file. The writer puts it out as it stands; the reader compares it without
// regard to case.
const char *const kNotesHeader = "ZEL NOTES FILE";

// Rectangles come from files and users: sums and differences are taken in
// 64 bits and saturated back into the record's 32-bit fields.
LONG Saturate(int64_t v)
{
    // A value of 3000000000 becomes 2147483647 instead of wrapping to a negative coordinate.
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<LONG>(v);
}

// Writes the lowest byte first whatever the machine's own order, so 1 becomes 01 00 00 00.
// Shifting an unsigned copy keeps the sign bit out of the shifts.
void PutInt32(uint8_t *p, int32_t v)
{
    const uint32_t u = static_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
}

// Each byte is widened to unsigned before its shift, since a top byte of 0x80 or more would not
// fit a signed int when moved up 24 bits.
int32_t GetInt32(const uint8_t *p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// "Default" stands when there is no layer list. The result is flattened because a DXF value takes
// exactly one line.
std::string LayerName(const CLayerList *layers, int id)
{
    std::string name = "Default";
    if (layers)
        layers->GetLayerName(name, id);
    return SideFileOneLine(name);
}

// Goes through the text once, character by character, so the ampersands it adds are not escaped
// again.
std::string XmlEscape(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
            // XML has no form for the other control characters, not even
            // as references: a text keeping one would make the file unreadable.
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r')
                out += c;
            break;
        }
    }
    return out;
}

// Type 3 (affine) and 4 (bilinear) map; any other type leaves pixels.
void MapCorner(const double *xCoef, const double *yCoef, int type, int x, int y, double *outX, double *outY)
{
    if (xCoef && yCoef && (type == kTransformAffine || type == kTransformBilinear)) {
        ApplyTransformRecord(xCoef, yCoef, type, x, y, outX, outY);
    } else {
        *outX = x;
        *outY = y;
    }
}

// DXF alternates a group code line with a value line. This starts the entity and gives its layer;
// the caller must follow with position, text, height and angle.
void WriteDxfTextStart(TextFileWriter &file, const CNote &n, const CLayerList *layers)
{
    file.Write("0\nTEXT\n");
    file.Printf("8\n%s\n", LayerName(layers, n.m_layer).c_str());
}

// The mapped writers' group order: height before angle.
void WriteDxfTextMappedGroups(TextFileWriter &file, const CNote &n, double x, double y, double h, int decimals)
{
    file.Printf("10\n%.*f\n20\n%.*f\n1\n%s\n40\n%.*f\n41\n1.0\n50\n%d\n7\nSTANDARD\n", decimals, x, decimals, y,
                SideFileOneLine(n.m_text).c_str(), decimals, h, static_cast<int>(n.m_angle));
}

} // namespace

// ---- Font block ----

void LogFontRecord::ToBytes(uint8_t out[kBytes]) const
{
    // The layout is five 32-bit numbers at 0 to 19, eight single bytes at 20 to 27 and the face
    // name at 28 to 59. FromBytes reads the same offsets, so the two must change together.
    PutInt32(out, height);
    PutInt32(out + 4, width);
    PutInt32(out + 8, escapement);
    PutInt32(out + 12, orientation);
    PutInt32(out + 16, weight);
    const uint8_t flags[8] = {italic, underline, strikeOut, charSet, outPrecision, clipPrecision, quality,
                              pitchAndFamily};
    std::memcpy(out + 20, flags, 8);
    std::memcpy(out + 28, faceName, 32);
}

LogFontRecord LogFontRecord::FromBytes(const uint8_t in[kBytes])
{
    LogFontRecord f;
    f.height = GetInt32(in);
    f.width = GetInt32(in + 4);
    f.escapement = GetInt32(in + 8);
    f.orientation = GetInt32(in + 12);
    f.weight = GetInt32(in + 16);
    f.italic = in[20];
    f.underline = in[21];
    f.strikeOut = in[22];
    f.charSet = in[23];
    f.outPrecision = in[24];
    f.clipPrecision = in[25];
    f.quality = in[26];
    f.pitchAndFamily = in[27];
    std::memcpy(f.faceName, in + 28, 32);
    return f;
}

// The length is bounded because a name read from bytes may fill the whole array without a closing
// zero.
std::string LogFontRecord::GetFaceName() const
{
    return std::string(faceName, strnlen(faceName, sizeof faceName));
}

void LogFontRecord::SetFaceName(const std::string &name)
{
    // Clearing first removes the rest of a longer old name, and copying at most one byte less than
    // the array keeps a closing zero.
    std::memset(faceName, 0, sizeof faceName);
    std::memcpy(faceName, name.data(), std::min(name.size(), sizeof faceName - 1));
}

FontSpec LogFontRecord::ToFontSpec() const
{
    FontSpec f;
    const std::string face = GetFaceName();
    // An empty face, like a zero height below, leaves the FontSpec's own default in place.
    if (!face.empty())
        f.face = face;
    // The sign is dropped, so -12 and 12 both give 12. The smallest 32-bit number has no positive
    // counterpart and is passed over, as negating it would overflow.
    if (height != 0 && height != INT32_MIN)
        f.height = height < 0 ? -height : height;
    // An unset weight becomes 400, the usual value for normal text.
    f.weight = weight > 0 ? weight : 400;
    f.italic = italic != 0;
    f.escapement = escapement;
    return f;
}

// Fields the FontSpec does not carry, such as width, underline and character set, keep their
// values.
void LogFontRecord::TakeFontSpec(const FontSpec &spec)
{
    // A negative height asks for that character height in pixels.
    height = -std::abs(spec.height);
    escapement = spec.escapement;
    // Same angle as the baseline, so the letters turn with their line.
    orientation = spec.escapement;
    weight = spec.weight;
    italic = spec.italic ? 1 : 0;
    SetFaceName(spec.face);
}

// ---- One note ----

POINT CNote::GetCentre() const
{
    // The sum is taken in 64 bits: edges at 2000000000 and 2100000000 add up to more than 32 bits
    // hold, though their middle, 2050000000, fits.
    POINT p;
    p.x = static_cast<LONG>((static_cast<int64_t>(m_rect.left) + m_rect.right) / 2);
    p.y = static_cast<LONG>((static_cast<int64_t>(m_rect.top) + m_rect.bottom) / 2);
    return p;
}

// Stores rectangle, text, then layer and angle in one number, and reads them in that order.
// Reading goes into locals first, so an archive that throws halfway leaves the note unchanged.
void CNote::Serialize(CArchive &ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<int32_t>(m_rect.left) << static_cast<int32_t>(m_rect.top)
           << static_cast<int32_t>(m_rect.right) << static_cast<int32_t>(m_rect.bottom);
        ar.WriteString(m_text);
        // The layer takes the low 16 bits and the angle the high 16: layer 3 with angle 90 gives 3
        // + 90 * 65536 = 5898243. Without the casts to 16 bits a negative layer would spread its
        // sign over the angle.
        const uint32_t packed = static_cast<uint32_t>(static_cast<uint16_t>(m_layer)) |
                                static_cast<uint32_t>(static_cast<uint16_t>(m_angle)) << 16;
        ar << packed;
        return;
    }
    int32_t l, t, r, b;
    ar >> l >> t >> r >> b;
    std::string text = ar.ReadString();
    uint32_t packed;
    ar >> packed;
    SetRect(&m_rect, l, t, r, b);
    m_text.swap(text);
    // The signed 16-bit step brings negative values back: 0xFFFF is read as -1.
    m_layer = static_cast<int16_t>(static_cast<uint16_t>(packed & 0xFFFF));
    m_angle = static_cast<int16_t>(static_cast<uint16_t>(packed >> 16));
}

// ---- The list ----

CNoteList::~CNoteList() = default;

namespace {

// The font notes are drawn with until one is chosen.
LogFontRecord DefaultNoteFont()
{
    LogFontRecord f;
    f.SetFaceName("Arial");
    f.weight = 400;
    return f;
}

} // namespace

// Creates the font on first request. That is a lasting change: from then on the list counts as
// having a chosen font, so the archive stores it and SVG export takes the list's colour instead of
// its fixed one.
LogFontRecord &CNoteList::EnsureFont()
{
    if (!m_font)
        m_font = std::make_unique<LogFontRecord>(DefaultNoteFont());
    return *m_font;
}

// The layer and the angle keep the defaults of a new note. The list owns the result; callers check
// it for null before using it.
CNote *CNoteList::AddNote(const RECT &rect, const std::string &text)
{
    return AddNew([&] {
        auto n = std::make_unique<CNote>();
        n->m_rect = rect;
        n->m_text = text;
        return n;
    });
}

// Copies the rectangle and text through AddNote, then the two fields it does not take.
CNote *CNoteList::AddNoteCopy(const CNote &note)
{
    CNote *n = AddNote(note.m_rect, note.m_text);
    if (n) {
        n->m_layer = note.m_layer;
        n->m_angle = note.m_angle;
    }
    return n;
}

void CNoteList::DeleteAll()
{
    Clear();
}

// Returns the rectangle the note had, which must be read before the note is erased. The end
// position is allowed and gives an all-zero rectangle, so a failed search can be passed straight
// in.
RECT CNoteList::DeleteAt(Position pos)
{
    RECT r{0, 0, 0, 0};
    if (pos == end())
        return r;
    r = (*pos)->m_rect;
    Erase(pos);
    return r;
}

void CNoteList::DeleteInRect(const RECT &rect)
{
    for (Position it = begin(); it != end();) {
        if (RectsMeet((*it)->m_rect, rect)) {
            // Erase gives the next position; stepping on from the erased one would not be valid.
            it = Erase(it);
        } else {
            ++it;
        }
    }
}

void CNoteList::DeleteNotesOfLayer(int layer)
{
    DeleteLayerItems(*this, layer);
}

// Selects notes with the same RectsMeet test as DeleteInRect, so both commands act on the same
// notes for a given rectangle.
void CNoteList::SetLayerInRect(int layer, const RECT &rect)
{
    SetLayerInRectOf(
        *this, rect, [&rect](const CNote &n) { return RectsMeet(n.m_rect, rect); },
        [layer](CNote &n) { SetLayerOf(n, layer); });
}

// Supplies the shared layer helper with its two steps: duplicating a note through AddNoteCopy,
// which keeps text, place and angle, and moving a note to the target layer.
void CNoteList::CopyLayerNotes(int fromLayer, int toLayer, BOOL copy)
{
    CopyLayerItems(
        *this, fromLayer, copy, [this](const CNote &n) { return AddNoteCopy(n); },
        [toLayer](CNote &n) { SetLayerOf(n, toLayer); });
}

CNoteList::Position CNoteList::FindNearestPosition(const CPointf &p)
{
    // Compared with squared distances, so a centre about 10000 pixels or more away is not found
    // and the result is end().
    double best = 99999999.0;
    Position found = end();
    for (Position it = begin(); it != end(); ++it) {
        const POINT c = (*it)->GetCentre();
        const double dx = static_cast<double>(c.x) - p.x, dy = static_cast<double>(c.y) - p.y;
        const double d = dx * dx + dy * dy;
        // The strict comparison keeps the earlier note when two are equally near.
        if (d < best) {
            best = d;
            found = it;
        }
    }
    return found;
}

// When nothing is near enough the result is null and pos, if given, receives end().
CNote *CNoteList::FindNearestNote(const CPointf &p, Position *pos)
{
    const Position it = FindNearestPosition(p);
    if (pos)
        *pos = it;
    return it == end() ? nullptr : *it;
}

// ---- Geometry ----

void CNoteList::FlipHorizontal(const RECT &r)
{
    // Mirroring replaces x by left + right - x. In a rectangle from 0 to 100, a note from 10 to 30
    // gets the edges 90 and 70, and NormalizeRect then orders them as 70 to 90.
    const int64_t sum = static_cast<int64_t>(r.left) + r.right;
    for (CNote *n : *this) {
        n->m_rect.left = Saturate(sum - n->m_rect.left);
        n->m_rect.right = Saturate(sum - n->m_rect.right);
        NormalizeRect(&n->m_rect);
    }
}

void CNoteList::FlipVertical(const RECT &r)
{
    // The same mirroring on the other axis, with the sum of top and bottom.
    const int64_t sum = static_cast<int64_t>(r.top) + r.bottom;
    for (CNote *n : *this) {
        n->m_rect.top = Saturate(sum - n->m_rect.top);
        n->m_rect.bottom = Saturate(sum - n->m_rect.bottom);
        NormalizeRect(&n->m_rect);
    }
}

// Exchanges the axes: left 10, top 20, right 30, bottom 25 becomes left 20, top 10, right 25,
// bottom 30. The note's angle is not touched.
void CNoteList::SwapXY()
{
    for (CNote *n : *this) {
        const RECT o = n->m_rect;
        SetRect(&n->m_rect, o.top, o.left, o.bottom, o.right);
        NormalizeRect(&n->m_rect);
    }
}

void CNoteList::FollowImageMap(const CPositionMap &map)
{
    if (IsEmpty())
        return;
    for (CNote *n : *this)
        FollowImageMapRect(map, &n->m_rect);
}

// The offset comes off before scaling: an edge at 110 with dx 10 and sx 0.5 lands on 50. A
// negative scale reverses the edges, hence the normalising at the end.
void CNoteList::OffsetAndScale(float dx, float dy, float sx, float sy)
{
    for (CNote *n : *this) {
        RECT &r = n->m_rect;
        r.left = TruncToInt((static_cast<float>(r.left) - dx) * sx);
        r.right = TruncToInt((static_cast<float>(r.right) - dx) * sx);
        r.top = TruncToInt((static_cast<float>(r.top) - dy) * sy);
        r.bottom = TruncToInt((static_cast<float>(r.bottom) - dy) * sy);
        NormalizeRect(&r);
    }
}

// ---- Drawing ----

namespace {

// Rotation about the centre of a rectangle, with the sine and cosine worked out once for all its
// corners.
struct Turn {
    double c, s;
    int64_t cx, cy;
    Turn(const RECT &r, int angle)
    {
        // Turns degrees into radians, with 0.0175 as a rounded pi/180: 90 gives 1.575. The minus
        // sign makes a positive angle turn counterclockwise where y grows downward.
        const double t = -angle * 0.0175;
        c = std::cos(t);
        s = std::sin(t);
        cx = (static_cast<int64_t>(r.left) + r.right) / 2;
        cy = (static_cast<int64_t>(r.top) + r.bottom) / 2;
    }
    POINT Apply(LONG x, LONG y) const
    {
        // The centre is a 64-bit number, so the differences cannot overflow for corners far out.
        const double dx = static_cast<double>(x - cx), dy = static_cast<double>(y - cy);
        POINT p;
        p.x = TruncToInt(dx * c - dy * s + static_cast<double>(cx));
        p.y = TruncToInt(dx * s + dy * c + static_cast<double>(cy));
        return p;
    }
};

// Subtracts the origin in 64 bits, then scales: an edge at 300 with origin 100 and scale 0.5 gives
// 100. The edges are not reordered, so a negative scale leaves them reversed.
RECT ScaleRect(const RECT &r, float sx, float sy, int ox, int oy)
{
    RECT out;
    out.left = TruncToInt(static_cast<float>(static_cast<int64_t>(r.left) - ox) * sx);
    out.top = TruncToInt(static_cast<float>(static_cast<int64_t>(r.top) - oy) * sy);
    out.right = TruncToInt(static_cast<float>(static_cast<int64_t>(r.right) - ox) * sx);
    out.bottom = TruncToInt(static_cast<float>(static_cast<int64_t>(r.bottom) - oy) * sy);
    return out;
}

} // namespace

void DrawRotatedRect(DrawContext &dc, const RECT &r, int angle)
{
    const Turn turn(r, angle);
    // A polyline does not close itself, so the first corner is given again as the fifth point.
    POINT pts[5] = {turn.Apply(r.left, r.top), turn.Apply(r.right, r.top), turn.Apply(r.right, r.bottom),
                    turn.Apply(r.left, r.bottom), turn.Apply(r.left, r.top)};
    dc.Polyline(pts, 5);
}

// Draw starts a note's text at this point, which keeps the text on the corner of its turned frame.
POINT GetRotatedTopLeft(const RECT &r, int angle)
{
    return Turn(r, angle).Apply(r.left, r.top);
}

// The clip is compared with the stored rectangles before they are converted, so it must be in
// image coordinates, not in those of the client area.
BOOL CNoteList::Draw(DrawContext &dc, const ImageToClientRectFn &toClient, const RECT &clip, BOOL frames)
{
    if (IsEmpty())
        return TRUE;
    dc.SetTransparentBackground(true);
    dc.SetTextColour(m_color);
    for (const CNote *n : *this) {
        if (!RectsMeet(n->m_rect, clip))
            continue;
        // Without a conversion function the stored rectangle is used as the drawing position.
        const RECT r = toClient ? toClient(n->m_rect) : n->m_rect;
        if (frames)
            DrawRotatedRect(dc, r, n->m_angle);
        // Tested after the frame, so a note without text still shows its outline when frames are
        // on.
        if (n->m_text.empty())
            continue;
        // Turned for this note only, the default while none is chosen:
        // drawing changes nothing stored.
        LogFontRecord turned = m_font ? *m_font : DefaultNoteFont();
        // The font's angles count tenths of a degree: 45 becomes 450.
        turned.escapement = n->m_angle * 10;
        turned.orientation = n->m_angle * 10;
        dc.SetFont(turned.ToFontSpec());
        const POINT p = GetRotatedTopLeft(r, n->m_angle);
        dc.Text(p.x, p.y, n->m_text);
    }
    return TRUE;
}

BOOL CNoteList::Draw(DrawContext &dc, const Scalable &view, const RECT &clip, BOOL frames)
{
    return Draw(dc, [&view](const RECT &r) { return view.ImageToClientRect(r); }, clip, frames);
}

// Uses only the top left corner of the scaled rectangle. It sets no font and turns nothing, so the
// text appears in the font the context already holds.
BOOL CNoteList::DrawScaled(DrawContext &dc, float sx, float sy, int ox, int oy) const
{
    dc.SetTransparentBackground(true);
    dc.SetTextColour(m_color);
    for (const CNote *n : *this) {
        const RECT r = ScaleRect(n->m_rect, sx, sy, ox, oy);
        dc.Text(r.left, r.top, n->m_text);
    }
    return TRUE;
}

BOOL CNoteList::DrawForPrint(DrawContext &dc, const ImageToClientRectFn &toClient, float sx, float sy, int ox,
                             int oy) const
{
    dc.SetTransparentBackground(true);
    dc.SetTextColour(m_color);
    for (const CNote *n : *this) {
        // Two steps: the image rectangle goes to client coordinates first, and the origin and
        // scale then apply to those. An origin in image coordinates would shift the notes.
        const RECT client = toClient ? toClient(n->m_rect) : n->m_rect;
        const RECT r = ScaleRect(client, sx, sy, ox, oy);
        dc.Text(r.left, r.top, n->m_text);
    }
    return TRUE;
}

BOOL CNoteList::DrawForPrint(DrawContext &dc, const Scalable &view, float sx, float sy, int ox, int oy) const
{
    return DrawForPrint(dc, [&view](const RECT &r) { return view.ImageToClientRect(r); }, sx, sy, ox, oy);
}

// ---- ".nts" files ----

namespace {

// The common reading loop; parse turns a note's first line into its rectangle.
template <class Parse> BOOL ReadNotes(CNoteList &list, const char *path, Parse parse)
{
    // The notes read are added to those already in the list; it is not emptied first.
    SideFileLines lines;
    if (!path || !lines.Open(path)) {
        Ui().Message("Error reading notes file.", MsgIcon::Error);
        return FALSE;
    }
    list.m_path = path;
    std::string line;
    bool hadEnd = false;
    if (!lines.Next(line, &hadEnd) || !hadEnd || !SideFileEqualsNoCase(line, kNotesHeader)) {
        Ui().Message("Invalid notes file.", MsgIcon::Error);
        return FALSE;
    }
    // A header with nothing after it is a valid file without notes.
    if (!lines.Next(line))
        return TRUE;
    for (;;) {
        // Only a note's first line is tested for the end mark, so a note whose text contains END
        // is still read.
        if (line.find("END") != std::string::npos)
            break;
        RECT r;
        // A line without four numbers ends the reading quietly: the notes before it stay and the
        // result is still TRUE. A missing text line does the same.
        if (!parse(line, &r))
            break;
        std::string text;
        if (!lines.Next(text))
            break;
        if (!list.AddNote(r, text))
            break;
        if (!lines.Next(line))
            break;
    }
    return TRUE;
}

} // namespace

BOOL CNoteList::ReadNtsFile(const char *path)
{
    return ReadNotes(*this, path, [](const std::string &line, RECT *r) {
        int l, t, rr, b;
        // Four converted values are required, in the order in which WriteNtsFile puts them out.
        if (ScanC(line.c_str(), "%d %d %d %d", &l, &t, &rr, &b) != 4)
            return false;
        SetRect(r, l, t, rr, b);
        return true;
    });
}

BOOL CNoteList::ReadNtsFileMapped(const char *path, const double *xCoef, const double *yCoef)
{
    // Stand in for missing coefficients and give x and y back unchanged. Each axis is replaced on
    // its own.
    static const double identityX[4] = {1, 0, 0, 0}, identityY[4] = {0, 1, 0, 0};
    const double *xc = xCoef ? xCoef : identityX, *yc = yCoef ? yCoef : identityY;
    return ReadNotes(*this, path, [&](const std::string &line, RECT *r) {
        // Map coordinates are read in double: single precision would move a
        // note by whole pixels at the size of projected coordinates.
        double x1, y1, x2, y2;
        if (ScanC(line.c_str(), "%lf%lf%lf%lf", &x1, &y1, &x2, &y2) != 4)
            return false;
        double l, t, rr, b;
        ApplyTransformRecord(xc, yc, kTransformBilinear, x1, y1, &l, &t);
        ApplyTransformRecord(xc, yc, kTransformBilinear, x2, y2, &rr, &b);
        // Fractions are cut off, not rounded: 120.7 becomes 120.
        SetRect(r, TruncToInt(l), TruncToInt(t), TruncToInt(rr), TruncToInt(b));
        return true;
    });
}

namespace {

// The common writing loop, in the shape ReadNotes expects: the header, two lines for each note,
// and END. writeCorners must write the whole coordinate line with its line break.
template <class Corners> BOOL WriteNotes(CNoteList &list, const char *path, Corners writeCorners)
{
    // A string must not be built from a null pointer, so a missing path opens the writer with an
    // empty one and is refused below.
    TextFileWriter file(path ? path : "");
    if (!path || !file.IsOpen()) {
        Ui().Message("Error saving notes file.", MsgIcon::Error);
        return FALSE;
    }
    list.m_path = path;
    file.Printf("%s\n", kNotesHeader);
    for (const CNote *n : list) {
        writeCorners(file, *n);
        // A line break inside a text would shift the pairs of lines, and the reader would take the
        // rest of the text for coordinates.
        file.Printf("%s\n", SideFileOneLine(n->m_text).c_str());
    }
    file.Write("END");
    // Success is reported only after Close has confirmed it.
    if (!file.Close()) {
        Ui().Message("Error saving notes file.", MsgIcon::Error);
        return FALSE;
    }
    return TRUE;
}

} // namespace

BOOL CNoteList::WriteNtsFile(const char *path)
{
    return WriteNotes(*this, path, [](TextFileWriter &file, const CNote &n) {
        file.Printf("%d %d %d %d\n", static_cast<int>(n.m_rect.left), static_cast<int>(n.m_rect.top),
                    static_cast<int>(n.m_rect.right), static_cast<int>(n.m_rect.bottom));
    });
}

BOOL CNoteList::WriteNtsFileMapped(const char *path, const double *xCoef, const double *yCoef, int type)
{
    return WriteNotes(*this, path, [&](TextFileWriter &file, const CNote &n) {
        // Both corners are mapped whole, so that a rotated georeference
        // brings the rectangle back.
        double x1, y1, x2, y2;
        // If the coefficients cannot be used, MapCorner hands back the pixels, and the file then
        // holds those with decimals.
        MapCorner(xCoef, yCoef, type, n.m_rect.left, n.m_rect.top, &x1, &y1);
        MapCorner(xCoef, yCoef, type, n.m_rect.right, n.m_rect.bottom, &x2, &y2);
        file.Printf("%f %f %f %f\n", x1, y1, x2, y2);
    });
}

// ---- Export records ----

BOOL CNoteList::WriteDxfNotes(TextFileWriter &file, float sx, float sy, float ox, float oy,
                              const CLayerList *layers) const
{
    for (const CNote *n : *this) {
        const float x = static_cast<float>(n->m_rect.left) * sx + ox;
        const float y = static_cast<float>(n->m_rect.top) * sy + oy;
        // The height is the distance between the scaled top and bottom. With sy -1 and oy 100, a
        // note from 10 to 30 gets y 90 and bottom 70, so the absolute value is needed to make it
        // 20.
        const float h = std::fabs(static_cast<float>(n->m_rect.bottom) * sy + oy - y);
        WriteDxfTextStart(file, *n, layers);
        file.Printf("10\n%f\n20\n%f\n1\n%s\n50\n%d\n40\n%f\n41\n1.0\n7\nSTANDARD\n", x, y,
                    SideFileOneLine(n->m_text).c_str(), static_cast<int>(n->m_angle), h);
    }
    return TRUE;
}

BOOL CNoteList::WriteDxfNotesMapped(TextFileWriter &file, const double *xCoef, const double *yCoef, int type,
                                    const CLayerList *layers, int decimals) const
{
    for (const CNote *n : *this) {
        double x, y, bx, by;
        MapCorner(xCoef, yCoef, type, n->m_rect.left, n->m_rect.top, &x, &y);
        // Maps the lower end of the left edge, so the height is the change in y along that edge.
        MapCorner(xCoef, yCoef, type, n->m_rect.left, n->m_rect.bottom, &bx, &by);
        WriteDxfTextStart(file, *n, layers);
        WriteDxfTextMappedGroups(file, *n, x, y, std::fabs(by - y), decimals);
    }
    return TRUE;
}

// Gives FALSE without triangles or when a corner cannot be mapped. The notes written before that
// stay in the file, so the caller has to treat the whole export as failed.
BOOL CNoteList::WriteDxfNotesTriangulated(TextFileWriter &file, const CTriangleList *triangles,
                                          const CLayerList *layers, int decimals) const
{
    if (!triangles)
        return FALSE;
    for (const CNote *n : *this) {
        double x, y, bx, by;
        // Both corners are mapped before anything of the note is written, so no half record is
        // left behind.
        if (!triangles->MapPixel(n->m_rect.left, n->m_rect.top, &x, &y) ||
            !triangles->MapPixel(n->m_rect.right, n->m_rect.bottom, &bx, &by))
            return FALSE;
        WriteDxfTextStart(file, *n, layers);
        WriteDxfTextMappedGroups(file, *n, x, y, std::fabs(by - y), decimals);
    }
    return TRUE;
}

// Chooses the writer by the kind of mapping. The scaled form has its own number format, so
// decimals applies only to coefficients and triangles.
BOOL CNoteList::WriteDxfNotesThrough(TextFileWriter &file, const CExportMapping &mapping, int decimals,
                                     const CLayerList *layers) const
{
    switch (mapping.kind) {
    case CExportMapping::kScaled:
        return WriteDxfNotes(file, mapping.sx, mapping.sy, mapping.ox, mapping.oy, layers);
    case CExportMapping::kRecords:
        return WriteDxfNotesMapped(file, mapping.xCoef, mapping.yCoef, mapping.order, layers, decimals);
    case CExportMapping::kTriangles:
        return WriteDxfNotesTriangulated(file, mapping.triangles, layers, decimals);
    default:
        // A scale of 1 and an offset of 0 leave the pixel coordinates as they are.
        return WriteDxfNotes(file, 1.0f, 1.0f, 0.0f, 0.0f, layers);
    }
}

BOOL CNoteList::WriteSdlNotes(TextFileWriter &file, const double *xCoef, const double *yCoef, int type,
                              int decimals) const
{
    // Type 0 or a missing set of coefficients means plain pixels, written as whole numbers.
    const bool mapped = xCoef && yCoef && type != 0;
    for (const CNote *n : *this) {
        // The record line carries the text, and the line after it the place, taken from the top
        // left corner alone.
        file.Printf("M, \"%s\", \"0000\", 1\n", SideFileOneLine(n->m_text).c_str());
        if (mapped) {
            double x, y;
            ApplyTransformRecord(xCoef, yCoef, type, n->m_rect.left, n->m_rect.top, &x, &y);
            file.Printf("%.*f,%.*f\n", decimals, x, decimals, y);
        } else {
            file.Printf("%d,%d\n", static_cast<int>(n->m_rect.left), static_cast<int>(n->m_rect.top));
        }
    }
    return TRUE;
}

BOOL CNoteList::WriteSdlNotesTriangulated(TextFileWriter &file, const CTriangleList *triangles, int decimals) const
{
    if (!triangles)
        return FALSE;
    for (const CNote *n : *this) {
        // Mapping comes before the record line, so a corner that cannot be mapped does not leave a
        // text without a place.
        double x, y;
        if (!triangles->MapPixel(n->m_rect.left, n->m_rect.top, &x, &y))
            return FALSE;
        file.Printf("M, \"%s\", \"0000\", 1\n", SideFileOneLine(n->m_text).c_str());
        file.Printf("%.*f,%.*f\n", decimals, x, decimals, y);
    }
    return TRUE;
}

BOOL CNoteList::WriteSdlNotesThrough(TextFileWriter &file, const CExportMapping &mapping, int decimals) const
{
    switch (mapping.kind) {
    case CExportMapping::kRecords:
        return WriteSdlNotes(file, mapping.xCoef, mapping.yCoef, mapping.order, decimals);
    case CExportMapping::kTriangles:
        return WriteSdlNotesTriangulated(file, mapping.triangles, decimals);
    case CExportMapping::kScaled:
        // Written here because WriteSdlNotes knows only coefficients or pixels. Results are cut to
        // whole numbers: 15 with scale 0.5 and offset 0 gives 7.
        for (const CNote *n : *this) {
            const float x = static_cast<float>(n->m_rect.left) * mapping.sx + mapping.ox;
            const float y = static_cast<float>(n->m_rect.top) * mapping.sy + mapping.oy;
            file.Printf("M, \"%s\", \"0000\", 1\n", SideFileOneLine(n->m_text).c_str());
            file.Printf("%d,%d\n", TruncToInt(x), TruncToInt(y));
        }
        return TRUE;
    default:
        return WriteSdlNotes(file, nullptr, nullptr, 0);
    }
}

BOOL CNoteList::WriteMifNotesThrough(TextFileWriter &file, const CExportMapping &mapping, int decimals) const
{
    for (const CNote *n : *this) {
        // A quote inside a MIF string is written twice.
        std::string text;
        for (char c : SideFileOneLine(n->m_text)) {
            text += c;
            if (c == '"')
                text += c;
        }
        const RECT &r = n->m_rect;
        // A mapping may reverse an axis, so the smaller and larger values are sorted out and the
        // lower corner is written first. A corner that fails ends the export before its TEXT line
        // is written.
        if (mapping.IsMapped()) {
            double x1, y1, x2, y2;
            if (!mapping.MapPixel(r.left, r.top, &x1, &y1) || !mapping.MapPixel(r.right, r.bottom, &x2, &y2))
                return FALSE;
            file.Printf("TEXT \"%s\"\n", text.c_str());
            file.Printf("%.*f %.*f %.*f %.*f\n", decimals, std::min(x1, x2), decimals, std::min(y1, y2), decimals,
                        std::max(x1, x2), decimals, std::max(y1, y2));
        } else if (mapping.kind == CExportMapping::kScaled) {
            const auto scaled = [](int v, float s, float o) {
                return TruncToInt(static_cast<float>(v) * s + o);
            };
            RECT out{scaled(r.left, mapping.sx, mapping.ox), scaled(r.top, mapping.sy, mapping.oy),
                     scaled(r.right, mapping.sx, mapping.ox), scaled(r.bottom, mapping.sy, mapping.oy)};
            // Serves the same purpose for the scaled corners, since a negative scale reverses
            // them.
            NormalizeRect(&out);
            file.Printf("TEXT \"%s\"\n", text.c_str());
            file.Printf("%d %d %d %d\n", static_cast<int>(out.left), static_cast<int>(out.top),
                        static_cast<int>(out.right), static_cast<int>(out.bottom));
        } else {
            file.Printf("TEXT \"%s\"\n", text.c_str());
            file.Printf("%d %d %d %d\n", static_cast<int>(r.left), static_cast<int>(r.top),
                        static_cast<int>(r.right), static_cast<int>(r.bottom));
        }
    }
    return TRUE;
}

BOOL CNoteList::WriteSvgNotes(TextFileWriter &file) const
{
    // Places each note at its top left corner in image pixels; this form cannot fail for a single
    // note.
    const SvgPlaceFn corner = [](const CNote &n, std::string *x, std::string *y) {
        *x = std::to_string(static_cast<int>(n.m_rect.left));
        *y = std::to_string(static_cast<int>(n.m_rect.top));
        return true;
    };
    return WriteSvgNotes(file, corner, "40");
}

// place supplies the coordinates as finished text, so the caller decides on their format. When it
// returns false the export stops, with the earlier notes already written.
BOOL CNoteList::WriteSvgNotes(TextFileWriter &file, const SvgPlaceFn &place, const std::string &fontSize) const
{
    if (!file.IsOpen())
        return FALSE;
    // Without a chosen font these two stand and the list's own colour is not used.
    std::string family = "Arial", fill = "blue";
    if (m_font) {
        family = m_font->GetFaceName();
        ColorToName(m_color, fill);
    }
    // The name goes into a quoted attribute, where a quote or ampersand would break the markup.
    // Once is enough, as all notes share the font.
    family = XmlEscape(family);
    std::string x, y;
    for (const CNote *n : *this) {
        if (!place(*n, &x, &y))
            return FALSE;
        file.Write("<text ");
        file.Printf("x=\"%s\" y=\"%s\"\n", x.c_str(), y.c_str());
        file.Printf("font-family=\"%s\" font-size=\"%s\" fill=\"%s\" >\n", family.c_str(), fontSize.c_str(),
                    fill.c_str());
        file.Write(XmlEscape(n->m_text));
        file.Write("\n</text>\n");
    }
    return TRUE;
}

// ---- Archive ----

void CNoteList::Serialize(CArchive &ar)
{
    // The order is count, notes, colour, path, size of the font block and the block itself. The
    // reading half below must follow it step by step.
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<uint32_t>(GetCount()));
        for (const CNote *n : *this)
            ar.WriteObject(n);
        ar << static_cast<int32_t>(m_color);
        ar.WriteString(m_path);
        if (m_font) {
            uint8_t bytes[LogFontRecord::kBytes];
            m_font->ToBytes(bytes);
            ar << static_cast<uint16_t>(LogFontRecord::kBytes);
            ar.Write(bytes, sizeof bytes);
        } else {
            // A size of zero records that no font was chosen, so a reader goes on using the
            // default.
            ar << static_cast<uint16_t>(0);
        }
        return;
    }

    // Read aside first: a damaged archive throws and leaves the list as it was.
    const uint32_t count = ar.ReadCount(2 + 16 + 1 + 4); // tag, rectangle, text length, layer and angle
    std::list<std::unique_ptr<CNote>> loaded;
    for (uint32_t i = 0; i < count; i++)
        loaded.push_back(ar.ReadOwned<CNote>());
    int32_t color;
    ar >> color;
    std::string path = ar.ReadString();
    uint16_t fontBytes;
    ar >> fontBytes;
    std::unique_ptr<LogFontRecord> font;
    if (fontBytes != 0) {
        uint8_t bytes[LogFontRecord::kBytes];
        ar.Read(bytes, sizeof bytes);
        font = std::make_unique<LogFontRecord>(LogFontRecord::FromBytes(bytes));
    }

    // All reading is done by now, so the list changes only from here on. The notes go behind those
    // already present, and an archive without a font leaves the list's current one in place.
    for (auto &n : loaded)
        AddTail(std::move(n));
    m_color = static_cast<COLORREF>(color);
    m_path.swap(path);
    if (font)
        m_font = std::move(font);
}
