/*
 * Keeps both ends of the range as levels from SliderLevel, so values set by code and by the slider
 * are limited alike.
 */
#include "raster/ContrastDlgModel.h"

#include "raster/ThresholdDlgModel.h"

void CContrastDlgModel::SetRange(int lowValue, int highValue)
{
    low = SliderLevel(lowValue, false);
    high = SliderLevel(highValue, false);
}

void CContrastDlgModel::OnRangeChanged(double left, double right, bool inverted)
{
    low = SliderLevel(left, inverted);
    high = SliderLevel(right, inverted);
}
