/*
 * Checks and converts what is typed into the angle and rectangle dialogs, and chooses the
 * rectangle a crop starts from. The Take methods leave the model as it was when they return false,
 * with the reason in the message if the caller wants one.
 */
#include "view/ImageGeometryDlgModels.h"

#include <climits>
#include <cmath>
#include <utility>

#include "platform/TextFile.h"

std::string RangeMessage(const char *low, const char *high)
{
    return std::string("Please enter a number between ") + low + " and " + high + ".";
}

bool CAngleDlgModel::TakeAngle(const std::string &text, std::string *message)
{
    double value = 0;
    // NaN must be stopped here: it compares false with both bounds and would slip through the
    // range test below.
    if (!ParseDouble(text, &value) || !std::isfinite(value)) {
        if (message)
            *message = kEnterNumber;
        return false;
    }
    if (value < 0.0 || value > 360.0) {
        if (message)
            *message = RangeMessage("0", "360");
        return false;
    }
    m_angle = static_cast<float>(value);
    return true;
}

void CRectDlgModel::SetRect(const RECT &r)
{
    m_left = r.left;
    m_top = r.top;
    m_right = r.right;
    m_bottom = r.bottom;
}

namespace {

// Where long has 64 bits, a plain cast could wrap; 3000000000 becomes 2147483647 instead.
LONG Clamp32(long v)
{
    return static_cast<LONG>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
}

} // namespace

RECT CRectDlgModel::NormalisedRect() const
{
    RECT r{Clamp32(m_left), Clamp32(m_top), Clamp32(m_right), Clamp32(m_bottom)};
    if (r.right < r.left)
        std::swap(r.left, r.right);
    if (r.bottom < r.top)
        std::swap(r.top, r.bottom);
    return r;
}

bool CRectDlgModel::TakeFields(const std::string texts[4], std::string *message)
{
    // Parsed into a local array first, so a bad fourth text does not leave three fields changed.
    long values[4];
    for (int i = 0; i < 4; i++)
        if (!ParseInt(texts[i], &values[i])) {
            if (message)
                *message = kEnterInteger;
            return false;
        }
    m_left = values[0];
    m_top = values[1];
    m_right = values[2];
    m_bottom = values[3];
    return true;
}

RECT CRectDlgModel::OfferedCropRect(const RECT &selection, const RECT &visible, const RECT &workspace)
{
    if (!IsRectEmpty(&selection))
        return selection;
    const long visibleAcross = static_cast<long>(visible.right) - visible.left;
    const long visibleDown = static_cast<long>(visible.bottom) - visible.top;
    const long workspaceAcross = static_cast<long>(workspace.right) - workspace.left;
    const long workspaceDown = static_cast<long>(workspace.bottom) - workspace.top;
    // Both directions must be smaller: a view half as wide as the workspace but equally tall still
    // gets the whole image. A workspace of 0, 0, 639, 479 is offered as 0, 0, 640, 480.
    if (visibleAcross < workspaceAcross && visibleDown < workspaceDown)
        return visible;
    // The whole image, so that the fields start from its edges: the
    // workspace's last column and row are inside it.
    return RECT{workspace.left, workspace.top, static_cast<LONG>(static_cast<long>(workspace.right) + 1),
                static_cast<LONG>(static_cast<long>(workspace.bottom) + 1)};
}
