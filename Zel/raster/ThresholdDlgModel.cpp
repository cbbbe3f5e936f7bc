/*
 * Holds the threshold dialog's working ranges apart from the document's settings until Ok stores
 * them. The constructor picks the start ranges; slider moves and typed levels then both end in
 * SetRange, which skips disabled channels and passes each end through SliderLevel. Low and High
 * read the current ends back, and TypeLevel needs them to keep the untyped end in order.
 */
#include "raster/ThresholdDlgModel.h"

#include <algorithm>

#include <cmath>

int SliderLevel(double v, bool inverted)
{
    if (inverted)
        v = -v;
    // Both limits are tested before the cast, because converting a NaN or out-of-range double to
    // int is undefined. An inverted slider's -200.7 becomes 200.7 and then 200.
    if (!(v > 0.0)) // also NaN
        return 0;
    if (v >= 255.0)
        return 255;
    return static_cast<int>(std::trunc(v));
}

CThresholdDlgModel::CThresholdDlgModel(const CThresholdSettings *settings, bool rgbImage) : m_rgb(rgbImage)
{
    // Set first, so that a null settings pointer and the two default cases below keep green and
    // blue at full range.
    ranges.Set(0, 255, 0, 255, 0, 255);
    ranges.invert = 0;
    if (!settings)
        return;
    if (settings->greyLow != 0 || settings->greyHigh != 0) {
        settings->GetThresholdRanges(ranges);
    } else if (rgbImage) {
        ranges.redLow = 150;
        ranges.redHigh = 255;
    } else {
        ranges.redLow = 0;
        ranges.redHigh = 150;
    }
}

int CThresholdDlgModel::Low(Channel c) const
{
    switch (c) {
    case kGreen: return ranges.greenLow;
    case kBlue: return ranges.blueLow;
    default: return ranges.redLow;
    }
}

int CThresholdDlgModel::High(Channel c) const
{
    switch (c) {
    case kGreen: return ranges.greenHigh;
    case kBlue: return ranges.blueHigh;
    default: return ranges.redHigh;
    }
}

void CThresholdDlgModel::SetRange(Channel c, double left, double right, bool inverted)
{
    if (!IsChannelEnabled(c))
        return;
    const int low = SliderLevel(left, inverted);
    const int high = SliderLevel(right, inverted);
    switch (c) {
    case kGreen:
        ranges.greenLow = low;
        ranges.greenHigh = high;
        break;
    case kBlue:
        ranges.blueLow = low;
        ranges.blueHigh = high;
        break;
    default:
        ranges.redLow = low;
        ranges.redHigh = high;
        break;
    }
}

bool CThresholdDlgModel::TypeLevel(Channel c, bool high, const std::string &text)
{
    if (!IsChannelEnabled(c))
        return false;
    size_t at = 0;
    while (at < text.size() && text[at] == ' ')
        at++;
    int level = 0;
    size_t digits = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; at++, digits++) {
        level = level * 10 + (text[at] - '0');
        // Checked at each digit, so level never passes 2559 and a long number cannot overflow;
        // leading zeros still pass.
        if (level > 255)
            return false;
    }
    while (at < text.size() && text[at] == ' ')
        at++;
    if (digits == 0 || at != text.size())
        return false;
    int low = Low(c), top = High(c);
    // With 100..150 stored, typing 180 as low gives 180..180, and typing 40 as high gives 40..40.
    if (high) {
        top = level;
        low = std::min(low, level);
    } else {
        low = level;
        top = std::max(top, level);
    }
    SetRange(c, low, top);
    return true;
}

COLORREF CThresholdDlgModel::SliderColour(Channel c)
{
    switch (c) {
    case kGreen: return RGB(10, 255, 10);
    case kBlue: return RGB(10, 10, 255);
    default: return RGB(255, 10, 10);
    }
}

void CThresholdDlgModel::Ok(CThresholdSettings &settings) const
{
    settings.SetThresholdRanges(ranges);
}
