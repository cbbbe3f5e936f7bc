/*
 * Holds a loaded image in a placement rectangle and lets the mouse shift it over the document.
 * Load sets the placement, a button press starts a drag, and moves offset the rectangle by the
 * change since the last point. Drawing the picture and asking for a merge command go through two
 * callbacks, which may be unset.
 */
#include "view/MergeTool.h"

#include "raster/ImageFile.h"
#include "res/Menus.h"
#include "res/Resource.h"

namespace {

// Taking 1 off a negative before the cast sends -0.25 to -1 while 0.25 goes to 0; the cast alone
// would put both in pixel 0.
POINT ImagePixel(const ToolPoint &p)
{
    // Whole pixels, towards minus infinity, so that a drag across the
    // origin moves by whole steps.
    return POINT{static_cast<LONG>(p.image.x < 0 ? p.image.x - 1 : p.image.x),
                 static_cast<LONG>(p.image.y < 0 ? p.image.y - 1 : p.image.y)};
}

} // namespace

CMergeTool::CMergeTool(ToolHost &host)
    : CTool(host, kCursorArrow, kMenuMergeTool, static_cast<int>(std::size(kMenuMergeTool)))
{
}

CMergeTool::~CMergeTool()
{
    FreeRasterImage(&m_image);
}

int CMergeTool::Load(const char *path)
{
    if (!path || !LoadImageFile(path, &m_image))
        return 0;
    m_placement = RECT{20, 20, 20 + m_image.width, 20 + m_image.height};
    m_host.Invalidate();
    return 1;
}

void CMergeTool::Draw(DrawContext &dc)
{
    if (!m_image.pixels)
        return;
    const RECT client = m_host.GetDrawingView().ImageToClientRect(m_placement);
    if (m_drawPicture)
        m_drawPicture(dc, client);
    dc.SetInvert(true);
    dc.SetBrush(Brush{});
    dc.SetPen(Pen{});
    dc.Rectangle(client);
    dc.SetInvert(false);
}

void CMergeTool::OnLButtonDown(const ToolPoint &p)
{
    m_last = ImagePixel(p);
    m_drag.Begin(p.client.x, p.client.y, 1, &m_placement, &m_host);
    m_drag.ClipCursorToWindow(m_host);
}

void CMergeTool::OnMouseMove(const ToolPoint &p)
{
    if (!m_drag.IsDragging())
        return;
    const POINT now = ImagePixel(p);
    // m_last holds whole pixels, so small moves add up: from 10.4 over 10.8 to 11.2 the shift is
    // 0, then 1.
    if (now.x == m_last.x && now.y == m_last.y)
        return;
    OffsetRect(&m_placement, now.x - m_last.x, now.y - m_last.y);
    m_last = now;
    m_host.UpdateFeedback();
}

void CMergeTool::OnLButtonUp(const ToolPoint &p)
{
    if (!m_drag.IsDragging())
        return;
    // The release point counts as a last move and must come before End, after which OnMouseMove
    // returns at once.
    OnMouseMove(p);
    m_drag.End();
}

void CMergeTool::OnChar(UINT character, UINT, UINT)
{
    if (m_requestCommand)
        m_requestCommand(character == 8 || character == 27 ? ID_MERGE_CANCEL : ID_MERGE_PASTE);
}

void CMergeTool::Cancel()
{
    // Only the drag ends; the image stays where it has been moved to.
    if (m_drag.IsDragging())
        m_drag.End();
}

std::string CMergeTool::GetStatusHint() const
{
    return "Drag the image to its place, then Paste or Fuse it.";
}
