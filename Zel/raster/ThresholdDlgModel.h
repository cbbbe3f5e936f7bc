// The values of the "Set Image Thresholds" dialog (CThresholdDlg) as plain
// data: one grey range, or a red, green and blue range for an RGB image,
// the "Show Image" switch and the preview colour, with their start values,
// limits and enable rules. The ranges reach the document's threshold
// settings only through Ok; a cancelled dialog leaves them as they were.
#ifndef ZEL_RASTER_THRESHOLDDLGMODEL_H
#define ZEL_RASTER_THRESHOLDDLGMODEL_H

#include <string>

#include "platform/WinTypes.h"
#include "raster/Threshold.h"

// A range slider's value as a grey level: negated first when the slider
// reports itself inverted, limited to 0..255 and cut to a whole number.
int SliderLevel(double value, bool inverted);

class CThresholdDlgModel {
public:
    enum Channel { kRed = 0, kGreen = 1, kBlue = 2 }; // red is the grey range of a grey image

    // settings: the document's (null: no document, everything 0..255).
    // With a stored grey threshold the ranges are the stored ones; else the
    // red (grey) range starts at 150..255 for an RGB image and at 0..150
    // for any other, green and blue at 0..255.
    CThresholdDlgModel(const CThresholdSettings *settings, bool rgbImage);

    ThresholdRanges ranges;
    BOOL showImage = TRUE;
    // Where the preview marks the selected pixels: the current layer's
    // colour when the dialog opens (red without a layer).
    COLORREF previewColour = RGB(255, 0, 0);

    bool IsRgb() const { return m_rgb; }
    // The green and blue sliders and their edits: RGB images only.
    bool IsChannelEnabled(Channel c) const { return c == kRed || m_rgb; }

    int Low(Channel c) const;
    int High(Channel c) const;
    // A slider moved: its two values (negated first when the slider is
    // inverted), limited to 0..255 and cut to whole numbers. Disabled
    // channels keep their range.
    void SetRange(Channel c, double left, double right, bool inverted = false);
    // A level typed into a channel's low or high field: a whole number from
    // 0 to 255, the other end following when the typed one passes it.
    // Anything else (or a disabled channel) changes nothing: false.
    bool TypeLevel(Channel c, bool high, const std::string &text);

    // The slider colours: red, green and blue selections.
    static COLORREF SliderColour(Channel c);

    // OK: the ranges become the document's threshold ranges (the grey
    // threshold is the red range).
    void Ok(CThresholdSettings &settings) const;

private:
    bool m_rgb;
};

#endif
