/*
 * Carries out the drawing interface with a QPainter, either borrowed from the caller or owned and
 * opened on an image. The setters keep the pen, brush, font and colours as members and push them
 * to the painter, where the drawing calls find them. Inverting is part of the pen and brush setup,
 * so a change of it applies both again. The rest turns device bitmaps into pictures and makes
 * canvases over pixels that belong to the caller.
 */
#include "view/window/QtDrawContext.h"

#include <cstring>
#include <vector>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPen>
#include <QPolygon>

QColor ColorFromRef(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

COLORREF RefFromColor(const QColor &c)
{
    return RGB(c.red(), c.green(), c.blue());
}

namespace {

Qt::PenStyle ToQtPenStyle(PenStyle s)
{
    switch (s) {
    case PenStyle::Solid: return Qt::SolidLine;
    case PenStyle::Dash: return Qt::DashLine;
    case PenStyle::Dot: return Qt::DotLine;
    case PenStyle::DashDot: return Qt::DashDotLine;
    case PenStyle::DashDotDot: return Qt::DashDotDotLine;
    case PenStyle::Null: return Qt::NoPen;
    }
    // Reached only by a value outside the enumerators, which draws solid.
    return Qt::SolidLine;
}

Qt::BrushStyle ToQtHatch(HatchStyle h)
{
    switch (h) {
    case HatchStyle::Horizontal: return Qt::HorPattern;
    case HatchStyle::Vertical: return Qt::VerPattern;
    case HatchStyle::FDiagonal: return Qt::FDiagPattern; // lines falling to the right
    case HatchStyle::BDiagonal: return Qt::BDiagPattern; // lines rising to the right
    case HatchStyle::Cross: return Qt::CrossPattern;
    case HatchStyle::DiagCross: return Qt::DiagCrossPattern;
    }
    return Qt::HorPattern;
}

QPolygon ToPolygon(const POINT *pts, int count)
{
    QPolygon poly(count);
    for (int i = 0; i < count; i++)
        poly.setPoint(i, pts[i].x, pts[i].y);
    return poly;
}

// The outline of a rectangle that excludes its right and bottom edges.
QRect Outline(const RECT &r)
{
    // A one-pixel pen covers one pixel more than the QRect's width. For left 10 and right 20 the
    // width is 9, and the outline covers pixels 10 to 19.
    return QRect(r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1);
}

} // namespace

QtDrawContext::QtDrawContext(QPainter *painter) : m_painter(painter)
{
    Init();
}

// m_own is declared before m_painter and so is built first; swapping the two members would make
// m_painter read an unset pointer.
QtDrawContext::QtDrawContext(QImage *image) : m_own(std::make_unique<QPainter>(image)), m_painter(m_own.get())
{
    Init();
}

QtDrawContext::~QtDrawContext()
{
    // Only an owned painter is ended here; a borrowed one stays active for its caller.
    if (m_own)
        m_own->end();
}

void QtDrawContext::Init()
{
    // Overwrites the state of a borrowed painter, and the destructor does not put it back; a
    // caller that needs the old state must save it.
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    m_painter->setRenderHint(QPainter::TextAntialiasing, true);
    m_painter->setBackground(QBrush(ColorFromRef(m_backColour)));
    m_painter->setBackgroundMode(Qt::OpaqueMode);
    ApplyPen();
    ApplyBrush();
    SetFont(m_font);
}

void QtDrawContext::ApplyPen()
{
    // White XORed with a pixel flips all its colour bits, so 0x12 becomes 0xED, and drawing the
    // same shape again brings 0x12 back. The pen's own colour plays no part.
    const QColor colour = m_invert ? QColor(Qt::white) : ColorFromRef(m_pen.colour);
    const int width = m_pen.width < 1 ? 1 : m_pen.width;
    Qt::PenStyle style = ToQtPenStyle(m_pen.style);
    // Styled pens are one pixel wide; wider ones draw solid.
    if (width > 1 && style != Qt::NoPen)
        style = Qt::SolidLine;
    QPen pen(colour, width, style, width > 1 ? Qt::RoundCap : Qt::FlatCap,
             width > 1 ? Qt::RoundJoin : Qt::MiterJoin);
    m_painter->setPen(pen);
    // The composition mode belongs to the whole painter, so this also decides how brush fills and
    // text are combined with the picture.
    m_painter->setCompositionMode(m_invert ? QPainter::RasterOp_SourceXorDestination
                                           : QPainter::CompositionMode_SourceOver);
}

void QtDrawContext::ApplyBrush()
{
    const QColor colour = m_invert ? QColor(Qt::white) : ColorFromRef(m_brush.colour);
    switch (m_brush.kind) {
    case Brush::Hollow: m_painter->setBrush(Qt::NoBrush); break;
    case Brush::Solid: m_painter->setBrush(QBrush(colour)); break;
    case Brush::Hatch: m_painter->setBrush(QBrush(colour, ToQtHatch(m_brush.hatch))); break;
    }
}

void QtDrawContext::SetPen(const Pen &pen)
{
    m_pen = pen;
    ApplyPen();
}

void QtDrawContext::SetBrush(const Brush &brush)
{
    m_brush = brush;
    ApplyBrush();
}

void QtDrawContext::SetFont(const FontSpec &font)
{
    // Kept besides the QFont because that has no place for the escapement, which Text reads from
    // here.
    m_font = font;
    QFont f(QString::fromStdString(font.face));
    f.setPixelSize(font.height > 0 ? font.height : 12);
    // Brings the weight into the range 1 to 1000 that QFont takes: 0 becomes 400, 1500 becomes
    // 1000.
    int weight = font.weight <= 0 ? 400 : font.weight;
    if (weight > 1000)
        weight = 1000;
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setItalic(font.italic);
    m_painter->setFont(f);
}

void QtDrawContext::SetTextColour(COLORREF colour)
{
    m_textColour = colour;
}

void QtDrawContext::SetTransparentBackground(bool transparent)
{
    m_transparent = transparent;
    m_painter->setBackgroundMode(transparent ? Qt::TransparentMode : Qt::OpaqueMode);
}

void QtDrawContext::SetBackgroundColour(COLORREF colour)
{
    m_backColour = colour;
    m_painter->setBackground(QBrush(ColorFromRef(colour)));
}

void QtDrawContext::SetInvert(bool invert)
{
    m_invert = invert;
    // ApplyPen and ApplyBrush choose their colours by m_invert, so both must run after it changes.
    ApplyPen();
    ApplyBrush();
}

void QtDrawContext::Polyline(const POINT *pts, int count)
{
    if (!pts || count < 2)
        return;
    m_painter->drawPolyline(ToPolygon(pts, count));
}

void QtDrawContext::Polygon(const POINT *pts, int count)
{
    if (!pts || count < 2)
        return;
    // drawPolygon joins the last point to the first, so callers need not repeat the first point.
    m_painter->drawPolygon(ToPolygon(pts, count), Qt::OddEvenFill);
}

void QtDrawContext::Ellipse(const RECT &r)
{
    // Outline takes one off each side, so a width or height of 1 would leave nothing to draw.
    if (r.right - r.left < 2 || r.bottom - r.top < 2)
        return;
    m_painter->drawEllipse(Outline(r));
}

void QtDrawContext::Rectangle(const RECT &r)
{
    if (r.right - r.left < 2 || r.bottom - r.top < 2)
        return;
    m_painter->drawRect(Outline(r));
}

void QtDrawContext::Text(int x, int y, const std::string &text)
{
    if (text.empty())
        return;
    const QString s = QString::fromStdString(text);
    const QFontMetrics metrics(m_painter->font());
    // drawText takes its colour from the pen, so the shape pen is put aside and set again at the
    // end.
    const QPen saved = m_painter->pen();
    m_painter->setPen(m_invert ? QColor(Qt::white) : ColorFromRef(m_textColour));
    m_painter->save();
    m_painter->translate(x, y);
    // Escapement counts tenths of a degree counter-clockwise while QPainter turns clockwise, hence
    // the sign: 900 gives -90, text reading upwards. After the translation the turn is about (x,
    // y).
    if (m_font.escapement != 0)
        m_painter->rotate(-m_font.escapement / 10.0);
    // drawText places the baseline, so moving down by the ascent puts the top of the text at y.
    m_painter->drawText(0, metrics.ascent(), s);
    m_painter->restore();
    m_painter->setPen(saved);
}

void QtDrawContext::FillRect(const RECT &r, COLORREF colour)
{
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    // Fills ignore the inverting operation, as the platform's do.
    const QPainter::CompositionMode mode = m_painter->compositionMode();
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter->fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), ColorFromRef(colour));
    m_painter->setCompositionMode(mode);
}

void QtDrawContext::SetPixel(int x, int y, COLORREF colour)
{
    // As in FillRect, the pixel gets exactly this colour even while inverting, and the mode is put
    // back afterwards.
    const QPainter::CompositionMode mode = m_painter->compositionMode();
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter->fillRect(QRect(x, y, 1, 1), ColorFromRef(colour));
    m_painter->setCompositionMode(mode);
}

// The palette is read only when the bitmap is not 24-bit, and must then hold 256 entries. A
// picture that cannot be created comes back null.
QImage DeviceBitmapToImage(const CDeviceBitmap &bitmap, const PaletteEntry *palette)
{
    const int w = bitmap.Width(), h = bitmap.Height();
    QImage picture;
    if (bitmap.BitCount() == 24) {
        picture = QImage(w, h, QImage::Format_RGB32);
        if (picture.isNull())
            return picture;
        for (int r = 0; r < h; r++) {
            const BYTE *src = bitmap.TopRow(r);
            auto *dst = reinterpret_cast<QRgb *>(picture.scanLine(r));
            // The source bytes lie blue, green, red: 10, 20, 30 becomes qRgb(30, 20, 10).
            for (int x = 0; x < w; x++)
                dst[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
        }
        return picture;
    }
    picture = QImage(w, h, QImage::Format_Indexed8);
    if (picture.isNull())
        return picture;
    QList<QRgb> colours(256);
    for (int i = 0; i < 256; i++)
        colours[i] = qRgb(palette[i].red, palette[i].green, palette[i].blue);
    picture.setColorTable(colours);
    // Copied row by row because QImage pads its rows to four bytes: a row 5 pixels wide takes 8.
    for (int r = 0; r < h; r++)
        std::memcpy(picture.scanLine(r), bitmap.TopRow(r), static_cast<size_t>(w));
    return picture;
}

namespace {

// The picture must outlive the painter of the drawing context, so it is
// held by a base class constructed before it.
struct SharedPixels {
    QImage picture;
};

class QtPixelCanvas : private SharedPixels, public QtDrawContext {
public:
    // The QImage wraps the given bytes without copying them, so drawing changes the caller's
    // buffer, which must outlive the canvas. The stride is the bytes from one row to the next,
    // padding included.
    QtPixelCanvas(BYTE *bits, int width, int height, int stride)
        : SharedPixels{QImage(bits, width, height, stride, QImage::Format_BGR888)}, QtDrawContext(&picture)
    {
    }
};

std::unique_ptr<DrawContext> MakeQtPixelCanvas(BYTE *bits, int width, int height, int stride)
{
    return std::make_unique<QtPixelCanvas>(bits, width, height, stride);
}

} // namespace

void InstallQtPixelCanvas()
{
    SetPixelCanvasMaker(&MakeQtPixelCanvas);
}
