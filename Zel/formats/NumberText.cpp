#include "formats/NumberText.h"

#include <algorithm>
#include <cmath>

#include "platform/NumberText.h"
#include "platform/TextFile.h"

namespace {

// A double holds about 15 significant decimal digits.
constexpr int kMaxDecimals = 15;

} // namespace

int DecimalsFor(double resolution, int minDecimals)
{
    if (!(resolution > 0.0) || !std::isfinite(resolution))
        return minDecimals;
    const double needed = std::ceil(-std::log10(resolution) - 1e-9);
    return static_cast<int>(std::clamp(needed, static_cast<double>(minDecimals), static_cast<double>(kMaxDecimals)));
}

std::string FormatResolved(double value, double resolution, int minDecimals)
{
    const int decimals = DecimalsFor(resolution, minDecimals);
    std::string text;
    AppendFixed(text, value, decimals);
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
