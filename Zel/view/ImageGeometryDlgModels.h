// The models of the view's "Rotate Image" and "Define Image Region" dialogs:
// their fields, the checks of what was typed and the rules the commands
// apply to the answers. Qt-free; the widgets bind their controls to them.
#ifndef ZEL_VIEW_IMAGEGEOMETRYDLGMODELS_H
#define ZEL_VIEW_IMAGEGEOMETRYDLGMODELS_H

#include <string>

#include "platform/WinTypes.h"

// Texts of the field checks the dialogs run when OK is pressed.
constexpr const char *kEnterNumber = "Please enter a number.";
constexpr const char *kEnterInteger = "Please enter an integer.";
// "Please enter a number between low and high." with the limits as given.
std::string RangeMessage(const char *low, const char *high);

// "Rotate Image": direction 0 Turn Left, 1 Turn Right; the angle in degrees.
class CAngleDlgModel {
public:
    int m_direction = 0;
    float m_angle = 0.0f;

    // Takes the typed angle; false with the message to show when it is no
    // number or lies outside 0 to 360 (the fields then keep their values).
    bool TakeAngle(const std::string &text, std::string *message);
    // The image rotates left by the angle: Turn Right by a is a left turn by 360 - a.
    float RotationAngle() const { return m_direction == 0 ? m_angle : 360.0f - m_angle; }
};

// "Define Image Region": four integer fields.
class CRectDlgModel {
public:
    long m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;

    void SetRect(const RECT &r);
    // The fields as a rectangle, left and right exchanged when right is the
    // smaller and top and bottom likewise. Fields beyond the 32-bit range
    // are held at its ends.
    RECT NormalisedRect() const;
    // Takes the four typed fields (left, top, right, bottom); false with
    // the message when one is not an integer (the fields then keep their
    // values).
    bool TakeFields(const std::string texts[4], std::string *message);

    // The region Crop Region offers: the selection; without one, the
    // visible window when it is smaller than the workspace both across and
    // down; else the whole image (the workspace with its last column and
    // row, crop rectangles ending past their last pixel).
    static RECT OfferedCropRect(const RECT &selection, const RECT &visible, const RECT &workspace);
};

#endif
