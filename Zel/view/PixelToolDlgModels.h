// The image editor's dialogs as models: "Define Pixel Value To Draw" (the
// value, its colour on screen and the pen size) and "Map Pixel Values"
// (a range of values and the value it becomes), with the interface the
// desktop's windows and the tests' scripted answers implement.
#ifndef ZEL_VIEW_PIXELTOOLDLGMODELS_H
#define ZEL_VIEW_PIXELTOOLDLGMODELS_H

#include <string>

#include "platform/Prompts.h"
#include "platform/WinTypes.h"
#include "raster/RasterImage.h"

// What kind of pixels the editor paints.
enum class PixelImageKind { Rgb, Classified, Palette, Grey, Bilevel, Other };
PixelImageKind PixelImageKindOf(const CRasterImage &image);

// "Define Pixel Value To Draw".
class CPixelDlgModel {
public:
    static constexpr unsigned kMinPen = 1;
    static constexpr unsigned kMaxPen = 1000;

    // Describes the image (kind, photometric code, size and palette).
    explicit CPixelDlgModel(const CRasterImage &image);

    unsigned m_penSize = 4;
    BYTE m_value[3] = {0, 0, 0}; // red, green, blue; one value in all three
    COLORREF m_display = 0;      // the value's colour on screen

    PixelImageKind GetKind() const { return m_kind; }
    std::string TypeText() const;  // "The image type is ..."
    std::string ValueText() const; // "(Graylevel: %d)", ...
    // The swatch: the value's colour as the window shows it (m_display
    // follows it whenever the value changes).
    COLORREF SwatchColour() const;
    // A value picked by "Define": RGB images take the three bytes, other
    // images the first in all three.
    void SetValue(int red, int green, int blue);
    void SetValue(int value) { SetValue(value, value, value); }
    // The typed pen size, 1 to 1000; false with the message otherwise.
    bool TakePenSize(const std::string &text);
    // OK: false, with "The selected pen size is too large. Please use a
    // smaller value.", while the pen is wider than a quarter of the image's
    // width or height.
    bool CheckOk() const;
    const CRasterImage &Image() const { return m_image; }

private:
    const CRasterImage &m_image;
    PixelImageKind m_kind;
};

// "Map Pixel Values": values low .. high become the new value.
class CMapPixDlgModel {
public:
    enum Field { kLow, kNewValue, kHigh, kFieldCount };
    int m_value[kFieldCount] = {0, 0, 0};

    // 0 to 255; false with the message otherwise (the field unchanged).
    bool TakeField(Field f, const std::string &text);
    // Low and high as the command applies them: high is raised to low.
    int Low() const { return m_value[kLow]; }
    int High() const { return m_value[kHigh] < m_value[kLow] ? m_value[kLow] : m_value[kHigh]; }
};

// How the image editor asks; without dialogs installed every question
// counts as cancelled.
class CPixelToolDialogs {
public:
    virtual ~CPixelToolDialogs() = default;
    virtual bool RunPixelDlg(CPixelDlgModel &model) = 0;
    // The value to fill with: 0 to 255 for 8-bit images, 0 or 1 for
    // bilevel ones (photometric: the image's code).
    virtual bool AskPixelValue(const CRasterImage &image, int *value) = 0;
    virtual bool RunMapPixDlg(CMapPixDlgModel &model) = 0;
};

#endif
