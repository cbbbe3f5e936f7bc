/*
 * Holds the rules behind the image editor's dialogs: reading typed numbers, describing the image,
 * and turning a pixel value into a screen colour. CPixelDlgModel settles the image's kind once in
 * its constructor, and its texts, colours and value handling then follow that kind. It keeps a
 * reference to the image, which therefore has to outlive the model. The Take methods store a
 * number only once it has parsed and lies in range; otherwise they show a message and keep the old
 * one.
 */
#include "view/PixelToolDlgModels.h"

#include <cerrno>
#include <cstdlib>

#include "platform/TextFile.h"
#include "platform/UiServices.h"

namespace {

// A whole number lo .. hi, blanks around it allowed.
bool ParseInt(const std::string &text, long lo, long hi, long *out)
{
    const char *s = text.c_str();
    char *end = nullptr;
    // strtol reports overflow through errno but never clears it, so an old ERANGE would refuse a
    // good number.
    errno = 0;
    const long v = std::strtol(s, &end, 10);
    if (end == s || errno == ERANGE)
        return false;
    // strtol skips leading blanks itself, so just the trailing ones are left. "12 " passes, while
    // "12a" and "1.5" stop at a character that is refused below.
    while (*end == ' ' || *end == '\t')
        end++;
    if (*end || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

COLORREF Grey(int v)
{
    return RGB(v, v, v);
}

} // namespace

// The order decides when several tests hold: an image that is both classified and palette counts
// as classified.
PixelImageKind PixelImageKindOf(const CRasterImage &image)
{
    if (image.IsRGB())
        return PixelImageKind::Rgb;
    if (image.IsClassified())
        return PixelImageKind::Classified;
    if (image.IsPalette())
        return PixelImageKind::Palette;
    if (image.IsGrey())
        return PixelImageKind::Grey;
    if (image.IsBilevel())
        return PixelImageKind::Bilevel;
    return PixelImageKind::Other;
}

CPixelDlgModel::CPixelDlgModel(const CRasterImage &image) : m_image(image), m_kind(PixelImageKindOf(image)) {}

std::string CPixelDlgModel::TypeText() const
{
    switch (m_kind) {
    case PixelImageKind::Rgb: return "The image type is 24-bit color (Red, Green, Blue).";
    case PixelImageKind::Classified: return "The image type is 8-bit classified (Color).";
    case PixelImageKind::Palette: return "The image type is 8-bit color (Color).";
    case PixelImageKind::Grey: return "The image type is 8-bit grayscale (Graylevel).";
    case PixelImageKind::Bilevel: return "The image type is 1-bit monochrome (1/0).";
    case PixelImageKind::Other: break;
    }
    return "The image type is unknown.";
}

std::string CPixelDlgModel::ValueText() const
{
    switch (m_kind) {
    case PixelImageKind::Rgb: return FormatC("(R: %d, G: %d, B: %d)", m_value[0], m_value[1], m_value[2]);
    case PixelImageKind::Classified:
    case PixelImageKind::Palette: return FormatC("(Color: %d)", m_value[0]);
    case PixelImageKind::Grey: return FormatC("(Graylevel: %d)", m_value[0]);
    case PixelImageKind::Bilevel: return FormatC("(Value: %d)", m_value[0]);
    case PixelImageKind::Other: break;
    }
    return FormatC("(Red: %d, Green: %d, Blue: %d)", m_value[0], m_value[1], m_value[2]);
}

COLORREF CPixelDlgModel::SwatchColour() const
{
    const bool whiteIsZero = m_image.kind == RI_KIND_WHITE_IS_ZERO;
    switch (m_kind) {
    case PixelImageKind::Rgb: return RGB(m_value[0], m_value[1], m_value[2]);
    case PixelImageKind::Classified:
    case PixelImageKind::Palette: {
        BYTE r = 0, g = 0, b = 0;
        m_image.GetPaletteEntry(m_value[0], r, g, b);
        return RGB(r, g, b);
    }
    // Where zero is white the scale is turned round: value 40 shows as grey 215.
    case PixelImageKind::Grey: return Grey(whiteIsZero ? 255 - m_value[0] : m_value[0]);
    case PixelImageKind::Bilevel: {
        // A set bit is black where zero is white, else white.
        const bool set = (m_value[0] & 1) != 0;
        return Grey(set == whiteIsZero ? 0 : 255);
    }
    case PixelImageKind::Other: break;
    }
    // With an unknown kind there is no rule for a colour, so the last one is kept.
    return m_display;
}

void CPixelDlgModel::SetValue(int red, int green, int blue)
{
    if (m_kind == PixelImageKind::Rgb) {
        m_value[0] = static_cast<BYTE>(red);
        m_value[1] = static_cast<BYTE>(green);
        m_value[2] = static_cast<BYTE>(blue);
    } else {
        // Bilevel images keep the lowest bit: 255 becomes 1 and 254 becomes 0.
        const BYTE v = static_cast<BYTE>(m_kind == PixelImageKind::Bilevel ? red & 1 : red);
        m_value[0] = m_value[1] = m_value[2] = v;
    }
    m_display = SwatchColour();
}

bool CPixelDlgModel::TakePenSize(const std::string &text)
{
    long v = 0;
    if (!ParseInt(text, kMinPen, kMaxPen, &v)) {
        Ui().Message("Please enter an integer between 1 and 1000.", MsgIcon::Warning);
        return false;
    }
    m_penSize = static_cast<unsigned>(v);
    return true;
}

bool CPixelDlgModel::CheckOk() const
{
    // Widened to 64 bits before the multiplication so that a huge pen size can't wrap round and
    // pass. For an image of 400 by 300, pen 75 passes with 300 and pen 76 fails with 304.
    const int64_t pen4 = int64_t(m_penSize) * 4;
    if (pen4 > m_image.width || pen4 > m_image.height) {
        Ui().Message("The selected pen size is too large. Please use a smaller value.", MsgIcon::Information);
        return false;
    }
    return true;
}

// Checks each field alone; a high below low is accepted here and evened out by High().
bool CMapPixDlgModel::TakeField(Field f, const std::string &text)
{
    long v = 0;
    if (!ParseInt(text, 0, 255, &v)) {
        Ui().Message("Please enter an integer between 0 and 255.", MsgIcon::Warning);
        return false;
    }
    m_value[f] = static_cast<int>(v);
    return true;
}
