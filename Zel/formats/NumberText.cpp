/*
 * Turns doubles into fixed-point text with as many decimals as a given spacing needs, and reads
 * numbers back from text within single-precision limits. DecimalsFor picks the digit count for
 * both FormatResolved and CoordinateDecimals. On the reading side, ScanNumber sorts a field into a
 * kind, and RefusedNumberText words a message for the two refused kinds. Nothing is kept between
 * calls.
 */
#include "formats/NumberText.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>

#include "platform/NumberText.h"
#include "platform/TextFile.h"

namespace {

// A double holds about 15 significant decimal digits.
constexpr int kMaxDecimals = 15;

} // namespace

int DecimalsFor(double resolution, int minDecimals)
{
    // Written as a negated test so that NaN fails it too, along with zero and negative spacings,
    // for which the logarithm has no use.
    if (!(resolution > 0.0) || !std::isfinite(resolution))
        return minDecimals;
    // For 0.0006, -log10 is about 3.22, giving 4 decimals. The 1e-9 keeps rounding noise in log10
    // from turning an exact power of ten such as 0.001 into 4 decimals instead of 3.
    const double needed = std::ceil(-std::log10(resolution) - 1e-9);
    // Spacings above 1 give zero or less here and end at minDecimals, which must not exceed 15 or
    // std::clamp is undefined.
    return static_cast<int>(std::clamp(needed, static_cast<double>(minDecimals), static_cast<double>(kMaxDecimals)));
}

std::string FormatResolved(double value, double resolution, int minDecimals)
{
    const int decimals = DecimalsFor(resolution, minDecimals);
    std::string text;
    AppendFixed(text, value, decimals);
    // With minDecimals 1 and resolution 0.0001, 2.5 is first "2.5000" and is cut to "2.5"; with
    // minDecimals 0, 2 goes from "2.0000" to "2".
    if (decimals > minDecimals) {
        const size_t point = text.find('.');
        if (point != std::string::npos) {
            size_t keep = text.size();
            while (keep > point + 1 + static_cast<size_t>(minDecimals) && text[keep - 1] == '0')
                keep--;
            if (keep == point + 1)
                keep = point; // no decimals left: no point either
            text.resize(keep);
        }
    }
    DropSignOfZero(text);
    return text;
}

int CoordinateDecimals(double pixelSize)
{
    return DecimalsFor(pixelSize / 100.0, kCoordinateMinDecimals);
}

NumberRead ScanNumber(const char **s, double *out)
{
    const char *p = *s;
    while (std::isspace(static_cast<unsigned char>(*p)))
        p++;
    char *end = nullptr;
    const double v = StrToDoubleC(p, &end);
    if (end == p)
        return NumberRead::None;
    *s = end;
    if (std::isnan(v))
        return NumberRead::NotFinite;
    // strtod gives an infinity both for "inf" and for digits beyond the
    // double range: only the first is written as no number.
    const char *digits = p + (*p == '+' || *p == '-');
    if (std::isinf(v) && (*digits == 'i' || *digits == 'I'))
        return NumberRead::NotFinite;
    // The infinity from overflowing digits fails this test as well, so "1e999" is TooLarge just as
    // "1e39" is.
    if (!(std::fabs(v) <= FLT_MAX))
        return NumberRead::TooLarge;
    *out = v;
    return NumberRead::Number;
}

std::string ShownLine(const std::string &line)
{
    std::string shown = line.substr(0, 60);
    // The cast keeps bytes from 0x80 up, as in UTF-8 text, from comparing as negative and being
    // blanked where char is signed.
    for (char &c : shown)
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    return shown;
}

std::string RefusedNumberText(NumberRead what, int64_t line, const std::string &text)
{
    if (what != NumberRead::NotFinite && what != NumberRead::TooLarge)
        return std::string();
    return FormatC("line %lld: \"%s\" holds %s.", static_cast<long long>(line), ShownLine(text).c_str(),
                   what == NumberRead::NotFinite
                       ? "a coordinate that is not a finite number"
                       : "a coordinate beyond 3.4e38, the largest the workspace holds (single precision)");
}
