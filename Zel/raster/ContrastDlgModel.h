// The model of the "Image Contrast" dialog: the grey levels stretched over
// the display, low and high, as the range slider moves them. The dialog
// hands each change to the view at once; the view keeps or restores its
// range when the dialog closes.
#ifndef ZEL_RASTER_CONTRASTDLGMODEL_H
#define ZEL_RASTER_CONTRASTDLGMODEL_H

#include <string>

#include "platform/WinTypes.h"

class CContrastDlgModel {
public:
    static constexpr COLORREF kSelectionColour = RGB(255, 255, 100); // light yellow

    int low = 0;
    int high = 255;

    // The starting values (the view's display range).
    void SetRange(int lowValue, int highValue);
    // The slider moved: its left and right values (negated first when it
    // reports itself inverted), limited to 0..255 without fraction.
    void OnRangeChanged(double left, double right, bool inverted = false);
    std::string LowText() const { return std::to_string(low); }
    std::string HighText() const { return std::to_string(high); }
};

#endif
