/*
 * Turns typed text and chosen colours into the values the pixel dialogs hold. TakeByteValue does
 * the parsing and the range message for both the one-byte and the three-byte model, while the
 * colour model splits a bilevel palette by the image's kind.
 */
#include "raster/PixelValueDlgModel.h"

#include "platform/TextFile.h"
#include "platform/UiServices.h"
#include "raster/CombineDlgModels.h"

namespace {

COLORREF ColourOf(const PaletteEntry &e)
{
    return RGB(e.red, e.green, e.blue);
}

} // namespace

const char *CPixValueDlgModel::ValueText(int kind, int value)
{
    if (kind == RI_KIND_WHITE_IS_ZERO)
        return value ? "1 (Black)" : "0 (White)";
    return value ? "1 (White)" : "0 (Black)";
}

bool TakeByteValue(const std::string &text, BYTE *out)
{
    long value = -1;
    if (!ParseInt(text, &value) || value < 0 || value > 255) {
        DlgIntegerInRange(-1, 0, 255); // the range message
        return false;
    }
    *out = static_cast<BYTE>(value);
    return true;
}

bool CPix8DlgModel::TakeValue(const std::string &text)
{
    return TakeByteValue(text, &value);
}

bool CPixRGBDlgModel::TakeValues(const std::string &redText, const std::string &greenText,
                                 const std::string &blueText)
{
    BYTE r = 0, g = 0, b = 0;
    // The || stops at the first bad text, so one range message appears; the locals keep the
    // model's bytes unchanged until the three have passed.
    if (!TakeByteValue(redText, &r) || !TakeByteValue(greenText, &g) || !TakeByteValue(blueText, &b))
        return false;
    red = r;
    green = g;
    blue = b;
    return true;
}

CImageColorDlgModel::CImageColorDlgModel(const PaletteEntry *palette, int kind)
{
    if (!palette)
        return;
    const int fg = ForegroundEntry(kind);
    foreground = ColourOf(palette[fg]);
    // With entries 0 and 1, 1 - fg is the other one: kind 0 gives foreground entry 1 and
    // background entry 0.
    background = ColourOf(palette[1 - fg]);
}

int CImageColorDlgModel::ForegroundEntry(int kind)
{
    return kind == RI_KIND_WHITE_IS_ZERO ? 1 : 0;
}

bool CImageColorDlgModel::OnForeground()
{
    return Ui().ChooseColour(&foreground);
}

bool CImageColorDlgModel::OnBackground()
{
    return Ui().ChooseColour(&background);
}
