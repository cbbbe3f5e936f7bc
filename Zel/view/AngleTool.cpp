/*
 * Measures an angle with a small state machine in m_step: 0 is idle, 1 and 2 let the first and
 * second arm follow the mouse, and 3 waits for the button to be released. Presses advance the
 * step, moves shift the free end, and the release in step 3 reports the angle and returns to 0.
 * Points are kept in image coordinates and converted to client ones just for drawing.
 */
#include "view/AngleTool.h"

#include <iterator>

#include "platform/TextFile.h"
#include "platform/UiServices.h"
#include "res/Menus.h"
#include "res/Resource.h"

double ArmAngleDegrees(const CPointf &vertex, const CPointf &first, const CPointf &second)
{
    // Differences above 180 are folded back: 270 degrees gives 360 - 270 = 90.
    double angle = DirectionDifference(vertex, second, vertex, first) * 180.0 / 3.1415926;
    if (angle > 180.0)
        angle = 360.0 - angle;
    return angle;
}

CAngleTool::CAngleTool(ToolHost &host)
    : CTool(host, kCursorAngle, kMenuDoneOnly, static_cast<int>(std::size(kMenuDoneOnly)))
{
}

void CAngleTool::Draw(DrawContext &dc)
{
    if (m_step != 1 && m_step != 2)
        return;
    const DrawingView &view = m_host.GetDrawingView();
    const auto client = [&view](const CPointf &p) {
        const CPointf c = view.ImageToClientPointf(p);
        return POINT{static_cast<LONG>(c.x), static_cast<LONG>(c.y)};
    };
    const POINT vertex = client(m_vertex);
    dc.SetInvert(true);
    dc.SetPen(Pen{});
    const POINT first[2] = {vertex, client(m_firstEnd)};
    dc.Polyline(first, 2);
    if (m_step == 2) {
        const POINT second[2] = {vertex, client(m_secondEnd)};
        dc.Polyline(second, 2);
    }
    dc.SetInvert(false);
}

void CAngleTool::OnLButtonDown(const ToolPoint &p)
{
    switch (m_step) {
    case 0:
        // The arm starts with zero length, so no end left from an earlier measurement is drawn
        // before the mouse moves.
        m_vertex = m_firstEnd = p.image;
        m_step = 1;
        break;
    case 1:
        m_firstEnd = m_secondEnd = p.image;
        m_step = 2;
        break;
    // This press freezes the arms, as moves are ignored in step 3; the result waits for the
    // release, which supplies the final end point.
    case 2: m_step = 3; break;
    default: m_step = 0; break;
    }
    m_host.UpdateFeedback();
}

void CAngleTool::OnMouseMove(const ToolPoint &p)
{
    if (m_step == 1)
        m_firstEnd = p.image;
    else if (m_step == 2)
        m_secondEnd = p.image;
    else
        return;
    m_host.UpdateFeedback();
}

void CAngleTool::OnLButtonUp(const ToolPoint &p)
{
    if (m_step != 3)
        return;
    m_secondEnd = p.image;
    m_lastAngle = ArmAngleDegrees(m_vertex, m_firstEnd, m_secondEnd);
    Ui().Message(FormatC("The angle is %f degree.", m_lastAngle), MsgIcon::Information);
    m_step = 0;
    m_host.ClipCursor(nullptr);
    m_host.Invalidate();
}

void CAngleTool::OnChar(UINT character, UINT, UINT)
{
    if (character == 8 || character == 27)
        m_host.PostCommand(ID_TOOL_DONE);
}

void CAngleTool::Cancel()
{
    if (m_step != 0) {
        m_step = 0;
        m_host.UpdateFeedback();
    }
}
