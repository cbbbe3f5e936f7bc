// DXF texts as notes: TEXT and ATTRIB at their insertion or alignment
// point, MTEXT as one note for each paragraph, its formatting codes
// taken out.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "draw/TextMeasure.h"
#include "formats/DxfIn.h"
#include "platform/WinTypes.h"
#include "vector/Note.h"

namespace dxf {

// MTEXT keeps its formatting inside the text: a note holds one line, so
// each paragraph (\P) is a text of its own; font, height and colour
// changes go, non-breaking spaces (\~) and the soft line break \n become
// blanks, escaped braces and backslashes stay as characters.
std::vector<std::string> MTextParagraphs(const std::string &raw)
{
    std::vector<std::string> paragraphs(1);
    for (size_t i = 0; i < raw.size(); i++) {
        std::string &out = paragraphs.back();
        const char c = raw[i];
        if (c == '{' || c == '}')
            continue;
        if (c != '\\' || i + 1 >= raw.size()) {
            out += c;
            continue;
        }
        const char code = raw[++i];
        switch (code) {
        case 'P':
            paragraphs.emplace_back();
            break;
        case 'n':
        case '~':
            out += ' ';
            break;
        case '\\':
        case '{':
        case '}':
            out += code;
            break;
        case 'L': case 'l': case 'O': case 'o': case 'K': case 'k': case 'N':
            break;
        case 'S': {
            // A stacked fraction: its parts with a slash between them.
            const size_t end = raw.find(';', i);
            std::string part = raw.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
            for (char &p : part)
                if (p == '^' || p == '#')
                    p = '/';
            out += part;
            i = end == std::string::npos ? raw.size() : end;
            break;
        }
        default: {
            // \f...; \H...; \C...; and the others run to a semicolon.
            const size_t end = raw.find(';', i);
            i = end == std::string::npos ? raw.size() : end;
            break;
        }
        }
    }
    return paragraphs;
}

// A note at the text's insertion point, as high as the text: its
// rectangle spans the height mapped to pixels and the width the measure
// gives that height; a text without a height is sized by the measure.
CNote *CDxfIn::BuildNote(const EntityGroups &e, double x, double y, const std::string &text, long &count)
{
    if (!m_target.notes)
        return nullptr;
    const double h = e.Group40();
    const TextSize size = m_measure.TextExtent(text);
    float x0, y0;
    MapPoint(x, y, &x0, &y0);
    RECT r;
    r.left = RoundToInt(x0);
    r.top = RoundToInt(y0);
    r.right = SaturatedAdd(r.left, size.width);
    r.bottom = SaturatedAdd(r.top, size.height);
    if (h > 0.0 && std::isfinite(h)) {
        float x1, y1;
        MapPoint(x, y + h, &x1, &y1);
        const double high = std::hypot(static_cast<double>(x1) - x0, static_cast<double>(y1) - y0);
        const double wide = size.height > 0 ? high * size.width / size.height : 0.0;
        // The rectangle runs from the insertion point the way the text's
        // height does: down the image when the file's y runs with the
        // pixels', up when the mapping turns it over.
        const double top = y1 >= y0 ? y0 : y0 - high;
        r.top = RoundToInt(top);
        r.bottom = RoundToInt(std::min(top + high, static_cast<double>(INT32_MAX)));
        r.right = RoundToInt(std::min(x0 + wide, static_cast<double>(INT32_MAX)));
    }
    CNote *note = Made(m_target.notes->AddNote(r, text));
    // An MTEXT may give its direction as a vector instead of an angle.
    const double dirX = e.Value(11, 0.0), dirY = e.Value(21, 0.0);
    const bool vector = e.kind == EntityKind::MText && (dirX != 0.0 || dirY != 0.0);
    double angle = (vector ? std::atan2(dirY, dirX) * 180 / kPi : e.floats[1][0]) + m_place.Rotation();
    angle = std::fmod(angle, 360.0);
    if (angle < 0)
        angle += 360.0;
    if (std::isfinite(angle))
        note->m_angle = static_cast<int16_t>(RoundToInt(angle) % 360);
    int layer = note->m_layer;
    AssignLayer(&layer, nullptr);
    note->m_layer = static_cast<int16_t>(layer);
    count++;
    return note;
}

// An MTEXT's paragraphs as notes one under the other, a line pitch apart
// (5/3 of the text height times the spacing factor, 44), across the text's
// direction; the attachment point (71) says whether the insertion point is
// the block's top line, its middle or its bottom line. Blank paragraphs keep
// their line and make no note. The entity counts once.
void CDxfIn::BuildMText(const EntityGroups &e, const std::vector<std::string> &paragraphs, long &count)
{
    std::vector<size_t> shown;
    for (size_t k = 0; k < paragraphs.size(); k++)
        if (paragraphs[k].find_first_not_of(' ') != std::string::npos)
            shown.push_back(k);
    if (shown.empty())
        shown.push_back(0);
    const double dirX = e.Value(11, 0.0), dirY = e.Value(21, 0.0);
    const double angle = dirX != 0.0 || dirY != 0.0 ? std::atan2(dirY, dirX) : e.floats[1][0] * kPi / 180;
    double factor = e.Value(44, 1.0);
    if (!(factor > 0.0) || !std::isfinite(factor))
        factor = 1.0;
    double pitch = e.Group40() * factor * 5.0 / 3.0;
    if (!std::isfinite(pitch) || pitch < 0.0)
        pitch = 0.0;
    const int attach = TruncToInt(e.Value(71, 1.0));
    const double lines = static_cast<double>(shown.back());
    const double raise = attach >= 7 && attach <= 9 ? lines : attach >= 4 && attach <= 6 ? lines / 2 : 0.0;
    const double downX = std::sin(angle), downY = -std::cos(angle);
    long others = 0;
    const double pixelPitch = pitch > 0.0 ? 0.0 : m_measure.TextExtent("X").height;
    for (size_t n = 0; n < shown.size(); n++) {
        const double k = static_cast<double>(shown[n]) - raise;
        CNote *note = BuildNote(e, e.x[0] + downX * pitch * k, e.y[0] + downY * pitch * k, paragraphs[shown[n]],
                                n == 0 ? count : others);
        // Without a height the lines stand a measured line apart in pixels.
        if (pixelPitch > 0.0 && note) {
            const int by = RoundToInt(pixelPitch * k);
            note->m_rect.top = SaturatedAdd(note->m_rect.top, by);
            note->m_rect.bottom = SaturatedAdd(note->m_rect.bottom, by);
        }
    }
}

} // namespace dxf
