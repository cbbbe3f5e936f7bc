// The models of the small dialogs that give the pixel tools their value and
// a bilevel image its two display colours: "Define Binary Value" (0 or 1,
// named by what it shows in the image's kind), "Define Pixel Value" (one
// byte), "Define Color Pixel Value" (three bytes) and "Set Image Colors ".
#ifndef ZEL_RASTER_PIXELVALUEDLGMODEL_H
#define ZEL_RASTER_PIXELVALUEDLGMODEL_H

#include <string>

#include "platform/Prompts.h"
#include "platform/WinTypes.h"
#include "raster/DisplayBitmap.h"

// "Define Binary Value".
struct CPixValueDlgModel {
    int value = 0; // 0 or 1
    int kind = 0;  // the image's photometric kind, set by the caller

    // "0 (White)" / "1 (Black)" for kind 0, "0 (Black)" / "1 (White)" else.
    static const char *ValueText(int kind, int value);
    std::string Text() const { return ValueText(kind, value); }
    void OnReverse() { value = value ? 0 : 1; }
};

// "Define Pixel Value": one byte.
struct CPix8DlgModel {
    BYTE value = 0;
    // The typed value; the range message and false unless 0..255.
    bool TakeValue(const std::string &text);
};

// "Define Color Pixel Value": three bytes.
struct CPixRGBDlgModel {
    BYTE green = 0, blue = 0, red = 0;
    // The typed values; the range message of the first bad one and false
    // (nothing taken) unless all three lie in 0..255.
    bool TakeValues(const std::string &redText, const std::string &greenText, const std::string &blueText);
    COLORREF Colour() const { return RGB(red, green, blue); }
};

// A byte typed into a value field; false with the range message otherwise.
bool TakeByteValue(const std::string &text, BYTE *out);

// "Set Image Colors ": the colours of a bilevel image's black pixels (the
// foreground) and of its white pixels (the background).
struct CImageColorDlgModel {
    COLORREF foreground = RGB(0, 0, 0);
    COLORREF background = RGB(0, 0, 0);

    CImageColorDlgModel() = default;
    // From the display palette's entries 0 and 1 (null: both black).
    CImageColorDlgModel(const PaletteEntry *palette, int kind);
    // The palette entry that shows the foreground: 1 for kind 0 (white is
    // zero), else 0. The same rule reads and writes the entries, so that OK
    // without a change leaves the picture as it was.
    static int ForegroundEntry(int kind);
    // The chooser for each button; false when cancelled (the colour stays).
    bool OnForeground();
    bool OnBackground();
};

// How the pixel tools ask for their value: true after OK. The desktop
// installs the Qt dialogs; tests answer by script; without any, every
// dialog is cancelled.
class CPixelValueDialogs {
public:
    virtual ~CPixelValueDialogs() = default;
    virtual bool RunBinaryValue(CPixValueDlgModel &model) = 0;
    virtual bool RunPixelValue(CPix8DlgModel &model) = 0;
    virtual bool RunColorPixelValue(CPixRGBDlgModel &model) = 0;
};

#endif
