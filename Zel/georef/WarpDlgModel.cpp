/*
 * Turns typed text into a checked scale and turns that scale into output dimensions and a byte
 * count. EstimateOutput reads m_scale as it stands, so it has to be called again after TakeScale
 * succeeds.
 */
#include "georef/WarpDlgModel.h"

#include <cmath>

#include "platform/TextFile.h"

namespace {

// Truncated to a whole count; negative and non-finite products count 0 and
// products beyond any image are held at a bound no image reaches.
int64_t TruncatedCount(float v)
{
    // Written as a negated test so that NaN, which fails every comparison, also counts 0.
    if (!(v > 0.0f))
        return 0;
    // With both sides held at 1e9 the largest estimate is 3e18, which still fits in 64 bits.
    return v >= 1.0e9f ? static_cast<int64_t>(1000000000) : static_cast<int64_t>(v);
}

} // namespace

void CWarpDlgModel::EstimateOutput()
{
    m_estimatedHeight = TruncatedCount(static_cast<float>(m_sourceHeight) * m_scale);
    m_estimatedWidth = TruncatedCount(static_cast<float>(m_sourceWidth) * m_scale);
    const int64_t w = m_estimatedWidth, h = m_estimatedHeight;
    // One-bit example: 10 by 3 pixels give (17 * 3) / 8 = 6 bytes.
    if (m_bitsPerPixel <= 1)
        m_estimatedBytes = ((w + 7) * h) / 8;
    else if (m_bitsPerPixel <= 8)
        m_estimatedBytes = w * h;
    else if (m_bitsPerPixel <= 16)
        m_estimatedBytes = 2 * w * h;
    else
        m_estimatedBytes = 3 * w * h;
}

bool CWarpDlgModel::TakeScale(const std::string &text, std::string *message)
{
    double value = 0;
    if (!ParseDouble(text, &value) || !std::isfinite(value)) {
        if (message)
            *message = "Please enter a number.";
        return false;
    }
    if (value < kMinScale || value > kMaxScale) {
        if (message)
            *message = "Please enter a number between 0.000001 and 1000000.";
        return false;
    }
    m_scale = static_cast<float>(value);
    return true;
}
