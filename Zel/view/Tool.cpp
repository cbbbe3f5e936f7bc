/*
 * Supplies what the mouse tools share: a context menu built from either of two kinds of table, and
 * the record of a drag. A tool's constructor fills its menu through CToolMenu, whose Check, Enable
 * and Find then reach the items by command id. A drag runs from CDragState::Begin through the
 * moves to End, which gives back the capture and the cursor hold taken on the way.
 */
#include "view/Tool.h"

// ---------------------------------------------------------------------------
// Host

RECT ToolHost::GetVisibleImageRect()
{
    return GetDrawingView().ClientToImageRect(GetClientRect());
}

// ---------------------------------------------------------------------------
// Context menu

void CToolMenu::Append(const ToolMenuItem &item)
{
    // A separator gets id 0 and no text whatever its record says. A null text becomes an empty
    // string, because std::string must not be built from null.
    Item it;
    it.separator = (item.flags & kMenuSeparator) != 0;
    it.id = it.separator ? 0 : item.id;
    it.text = it.separator || !item.text ? std::string() : std::string(item.text);
    m_items.push_back(std::move(it));
}

void CToolMenu::AppendMenuItems(const MenuEntry *entries, int count)
{
    if (!entries)
        return;
    // Counts the open pop-ups. In Popup, Item, End, Item the first item meets depth 1 and is
    // skipped, the second meets depth 0 and is added. A stray End leaves the depth at 0, since a
    // negative one would shut out everything after it.
    int depth = 0;
    for (int i = 0; i < count; i++) {
        const MenuEntry &e = entries[i];
        switch (e.kind) {
        case MenuKind::Popup: depth++; break;
        case MenuKind::End:
            if (depth > 0)
                depth--;
            break;
        case MenuKind::Separator:
            if (depth == 0)
                Append(ToolMenuItem{kMenuSeparator, 0, ""});
            break;
        case MenuKind::Item:
            if (depth == 0 && e.id > 0)
                Append(ToolMenuItem{0, static_cast<UINT>(e.id), e.text});
            break;
        default: break; // recent files and window lists have no place here
        }
    }
}

void CToolMenu::Check(UINT id, bool on)
{
    for (Item &it : m_items)
        if (!it.separator && it.id == id)
            it.checked = on;
}

void CToolMenu::Enable(UINT id, bool on)
{
    for (Item &it : m_items)
        if (!it.separator && it.id == id)
            it.enabled = on;
}

// The pointer leads into the item vector, so a later Append or Clear can invalidate it.
const CToolMenu::Item *CToolMenu::Find(UINT id) const
{
    for (const Item &it : m_items)
        if (!it.separator && it.id == id)
            return &it;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Tool

CTool::CTool(ToolHost &host, int cursorId, const MenuEntry *menu, int menuCount)
    : m_host(host), m_cursorId(cursorId), m_defaultCursorId(cursorId)
{
    m_menu.AppendMenuItems(menu, menuCount);
}

CTool::CTool(ToolHost &host, int cursorId, const ToolMenuItem *items, int itemCount)
    : m_host(host), m_cursorId(cursorId), m_defaultCursorId(cursorId)
{
    if (items)
        for (int i = 0; i < itemCount; i++)
            m_menu.Append(items[i]);
}

// ---------------------------------------------------------------------------
// Drag record

void CDragState::Begin(int x, int y, int dragMode, const RECT *rect, ToolHost *host)
{
    mode = dragMode;
    startPoint = previousPoint = currentPoint = POINT{x, y};
    if (rect)
        startRect = previousRect = currentRect = *rect;
    SetRectEmpty(&clipRect);
    if (host)
        host->SetCapture();
    capture = host;
}

void CDragState::MoveRect(int x, int y)
{
    previousRect = currentRect;
    currentPoint = POINT{x, y};
    OffsetRect(&currentRect, x, y);
}

void CDragState::StorePrevious()
{
    previousPoint = currentPoint;
    previousRect = currentRect;
}

void CDragState::ClipCursorToWindow(ToolHost &host)
{
    // Must follow Begin, which empties clipRect: End frees the cursor only if this rectangle is
    // not empty.
    clipRect = host.GetClientRect();
    clipHost = &host;
    host.ClipCursor(&clipRect);
}

void CDragState::End()
{
    // A second End does nothing more, as the first clears both hosts and the rectangle.
    mode = 0;
    if (capture)
        capture->ReleaseCapture();
    capture = nullptr;
    if (!IsRectEmpty(&clipRect) && clipHost)
        clipHost->ClipCursor(nullptr);
    SetRectEmpty(&clipRect);
    clipHost = nullptr;
}
