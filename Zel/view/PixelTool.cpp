/*
 * Turns menu commands and mouse events into pixel edits of the document's image. A command picks
 * the sub-mode through SetMode; a button press then shows a value, paints, fills or starts a line,
 * and moves and the release carry a drag on. Pen, fill and line edits go through the document's
 * EditPixels with a record from m_undo. The squares of a pen stroke collect in m_stroke so that
 * Draw can show them until EndStroke and RebuildDisplay bring the display up to date. Each way out
 * of a drag has to end m_drag and clear the stroke and line state.
 */
#include "view/PixelTool.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "app/ZelDoc.h"
#include "platform/TextFile.h"
#include "platform/UiHelpers.h"
#include "platform/UiServices.h"
#include "res/Menus.h"
#include "res/Resource.h"
#include "view/PixelToolDlgModels.h"

namespace {

// Cursors of the sub-modes.
constexpr int kCursorPen = 137;
constexpr int kCursorFill = 202;
constexpr int kCursorLine = 217;

// One row ties a command to its sub-mode, cursor and hint. The table is searched by mode as well
// as by id, so both must stay unique.
struct ModeCommand {
    UINT id;
    int mode;
    int cursor;
    const char *hint;
};

const ModeCommand kModeCommands[] = {
    {ID_PIXEL_SHOW_VALUE, kPixelShowValue, kCursorArrow, "Press left mouse button and move to show pixel value."},
    {ID_PIXEL_DRAW_VALUE, kPixelDrawValue, kCursorPen, "Press left mouse button and move to draw pixel value."},
    {ID_PIXEL_FILL, kPixelFill, kCursorFill, "Press left mouse button to select an area to fill."},
    {ID_PIXEL_DRAW_LINE, kPixelDrawLine, kCursorLine, "Press left mouse button and drag to draw a line."},
};

const ModeCommand *CommandOfMode(int mode)
{
    for (const ModeCommand &c : kModeCommands)
        if (c.mode == mode)
            return &c;
    return nullptr;
}

// A null document gives false, so callers may pass Document() unchecked.
bool IndexedImage(const CZelDoc *doc)
{
    return doc && (doc->Raster().Image().IsGrey() || doc->Raster().Image().IsPalette() ||
                   doc->Raster().Image().IsClassified());
}

} // namespace

CPixelTool::CPixelTool(ToolHost &host)
    : CUndoTool(host, kCursorArrow, kMenuPixelTool, static_cast<int>(std::size(kMenuPixelTool)), kImageUndoDepth)
{
    if (const CZelDoc *doc = Document())
        m_colourImage = doc->Raster().Image().IsRGB();
}

CPixelTool::~CPixelTool() = default;

void CPixelTool::SetPen(int size, int red, int green, int blue)
{
    // Sizes below 1 are raised to 1, but there is no upper limit here. The values are cut to a
    // byte, so 256 would become 0.
    m_penSize = std::max(1, size);
    m_value[0] = static_cast<BYTE>(red);
    m_value[1] = static_cast<BYTE>(green);
    m_value[2] = static_cast<BYTE>(blue);
    if (const CZelDoc *doc = Document()) {
        // A short-lived model does the colour lookup, since it knows how each image kind shows a
        // value. Without a document the old display colour stays.
        CPixelDlgModel model(doc->Raster().Image());
        model.SetValue(red, green, blue);
        m_display = model.SwatchColour();
    }
}

void CPixelTool::SetMode(int mode)
{
    m_mode = mode;
    if (const ModeCommand *c = CommandOfMode(mode)) {
        // The arrow in the table stands for the tool's default cursor. A mode without a row is
        // still stored, but leaves cursor and hint alone.
        m_cursorId = c->cursor == kCursorArrow ? m_defaultCursorId : c->cursor;
        SetStatusText(c->hint);
    }
}

std::string CPixelTool::GetStatusHint() const
{
    const ModeCommand *c = CommandOfMode(m_mode);
    return c ? c->hint : std::string();
}

// Works on a copy of the pen in the model and takes it back only after OK, so a cancelled dialog
// changes nothing.
bool CPixelTool::DefineValue()
{
    CZelDoc *doc = Document();
    CPixelToolDialogs *dialogs = Prompts<CPixelToolDialogs>::Get();
    if (!doc || !dialogs)
        return false;
    CPixelDlgModel model(doc->Raster().Image());
    model.m_penSize = static_cast<unsigned>(m_penSize);
    model.m_value[0] = m_value[0];
    model.m_value[1] = m_value[1];
    model.m_value[2] = m_value[2];
    model.m_display = m_display;
    if (!dialogs->RunPixelDlg(model))
        return false;
    m_penSize = static_cast<int>(model.m_penSize);
    std::copy(model.m_value, model.m_value + 3, m_value);
    // Worked out afresh from the value and not copied from m_display, so it fits even if the
    // dialog wrote m_value directly.
    m_display = model.SwatchColour();
    return true;
}

// Asks for one number, since FloodFill takes a single value, and puts it in all three bytes
// through SetPen, which also renews the display colour.
bool CPixelTool::AskFillValue()
{
    CZelDoc *doc = Document();
    CPixelToolDialogs *dialogs = Prompts<CPixelToolDialogs>::Get();
    int value = m_value[0];
    if (!doc || !dialogs || !dialogs->AskPixelValue(doc->Raster().Image(), &value))
        return false;
    SetPen(m_penSize, value, value, value);
    return true;
}

void CPixelTool::MapPixelValues()
{
    CZelDoc *doc = Document();
    CPixelToolDialogs *dialogs = Prompts<CPixelToolDialogs>::Get();
    if (!IndexedImage(doc) || !dialogs)
        return;
    CMapPixDlgModel model;
    const RECT selection = m_host.GetSelectionRect();
    // A selection proposes its own range: pixels from 40 to 90 offer low 40 and high 90. Without
    // one the fields start at 0.
    if (!IsRectEmpty(&selection)) {
        int low = 0, high = 0;
        doc->Raster().Image().GetRectMinMax(selection, low, high);
        model.m_value[CMapPixDlgModel::kLow] = low;
        model.m_value[CMapPixDlgModel::kHigh] = high;
    }
    if (!dialogs->RunMapPixDlg(model))
        return;
    // No undo record: the whole image may change.
    doc->Raster().Apply(CImageOp::MapPixelValues(model.Low(), model.High(), model.m_value[CMapPixDlgModel::kNewValue]));
    m_host.RebuildDisplay();
}

BOOL CPixelTool::OnCommand(UINT id)
{
    switch (id) {
    case ID_PIXEL_SHOW_VALUE: SetMode(kPixelShowValue); return TRUE;
    case ID_PIXEL_DRAW_VALUE:
    case ID_PIXEL_DRAW_LINE:
        // A drag in progress ends and frees the cursor first.
        Cancel();
        // The result is ignored on purpose of the flow: after a cancelled dialog the mode still
        // changes, with the old pen.
        DefineValue();
        SetMode(id == ID_PIXEL_DRAW_VALUE ? kPixelDrawValue : kPixelDrawLine);
        return TRUE;
    case ID_PIXEL_FILL: {
        const CZelDoc *doc = Document();
        // Tested before Cancel and SetMode, so a refusal leaves the current mode and a drag in
        // progress as they were.
        if (doc && doc->Raster().Image().IsRGB()) {
            Ui().Message("Can't fill 24-bit RGB image. Please convert to 8-bit palette or greyscale first.",
                         MsgIcon::Warning);
            return TRUE;
        }
        // A drag in progress ends and frees the cursor first.
        Cancel();
        AskFillValue();
        SetMode(kPixelFill);
        return TRUE;
    }
    case ID_PIXEL_MAP_VALUES: MapPixelValues(); return TRUE;
    case ID_EDIT_UNDO:
    // Both commands take from the same undo list, whichever sub-mode made the record.
    case ID_PIXEL_UNDO_FILL: Undo(); return TRUE;
    default: return FALSE;
    }
}

void CPixelTool::PrepareMenu()
{
    for (const ModeCommand &c : kModeCommands)
        m_menu.Check(c.id, c.mode == m_mode);
    m_menu.Enable(ID_EDIT_UNDO, !m_undo.IsEmpty());
    m_menu.Enable(ID_PIXEL_MAP_VALUES, IndexedImage(Document()));
}

// Gives 1 or 0 for the sub-mode commands and -1 for commands that carry no check state, such as
// undo.
int CPixelTool::GetCommandCheck(UINT id) const
{
    for (const ModeCommand &c : kModeCommands)
        if (c.id == id)
            return c.mode == m_mode ? 1 : 0;
    return -1;
}

POINT CPixelTool::ImagePixel(const ToolPoint &p) const
{
    // Floor and not a plain cast, which cuts toward zero: -0.4 has to become pixel -1, outside the
    // image, and not pixel 0.
    return POINT{static_cast<LONG>(std::floor(p.image.x)), static_cast<LONG>(std::floor(p.image.y))};
}

void CPixelTool::BeginDrag(const ToolPoint &p)
{
    m_drag.Begin(p.client.x, p.client.y, 1, nullptr, &m_host);
    m_drag.ClipCursorToWindow(m_host);
}

void CPixelTool::ShowValue(POINT at) const
{
    const CZelDoc *doc = Document();
    if (!doc)
        return;
    int value = 0;
    CThresholdSettings::GetPixelValue(doc->Raster().Image(), at.x, at.y, value);
    // An RGB value arrives packed with red in the high byte: 0x102030 is shown as 16,32,48.
    if (doc->Raster().Image().IsRGB())
        SetStatusText(FormatC("(%d,%d): %d,%d,%d", static_cast<int>(at.x), static_cast<int>(at.y),
                              (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF));
    else
        SetStatusText(FormatC("(%d,%d): %d", static_cast<int>(at.x), static_cast<int>(at.y), value));
}

// Paints one pen square with its top left corner at the given pixel: pen 4 at (10,20) covers x 10
// to 13 and y 20 to 23. Each call pushes its own undo record, so a stroke is undone square by
// square and a long one soon fills the list.
void CPixelTool::PaintAt(POINT at, bool teachInverse)
{
    CZelDoc *doc = Document();
    if (!doc || !doc->Raster().Image().pixels)
        return;
    CImageArea area{};
    area = {at.x, at.y, m_penSize, m_penSize, 0};
    CImageUndo *record = m_undo.PushNew();
    // Paints and saves through one clip: only pixels inside the image.
    doc->EditPixels([&](CRasterImage &image) {
        // A null record does not stop the painting; the square then just can't be undone.
        image.PaintRectPixels(area, m_value[0], m_value[1], m_value[2], record ? &record->pixels : nullptr);
        // Asked for at the press only, because the squares that follow in the stroke paint the
        // same value.
        if (teachInverse)
            image.UpdateInverseColor(m_value[0], m_value[1], m_value[2]);
        return true;
    }, PixelStroke::GoesOn);
    // Remembered for Draw, as the display is not rebuilt until the stroke ends.
    m_stroke.push_back(at);
    m_host.UpdateFeedback();
}

void CPixelTool::OnLButtonDown(const ToolPoint &p)
{
    CZelDoc *doc = Document();
    if (!doc || !doc->Raster().Image().pixels)
        return;
    m_colourImage = doc->Raster().Image().IsRGB();
    const POINT at = ImagePixel(p);
    switch (m_mode) {
    case kPixelShowValue:
        BeginDrag(p);
        ShowValue(at);
        break;
    case kPixelDrawValue:
        BeginDrag(p);
        m_stroke.clear();
        PaintAt(at, true);
        break;
    case kPixelFill: {
        CBusyCursor busy;
        CImageUndo *record = m_undo.PushNew();
        // Unlike pen and line, the fill needs its record: FloodFill is handed the record itself,
        // so without one nothing is filled.
        if (!record ||
            !doc->EditPixels([&](CRasterImage &image) { return image.FloodFill(at.x, at.y, m_value[0], record); })) {
            // Nothing filled: no record for the undo to spend.
            if (record)
                m_undo.DropLast();
            break;
        }
        m_host.RebuildDisplay();
        break;
    }
    case kPixelDrawLine:
        BeginDrag(p);
        // Start and end coincide and m_lineDrawn is 0, so no preview appears before the first
        // move.
        m_lineStart = m_lineEnd = m_previousEnd = at;
        m_lineDrawn = 0;
        break;
    default: break;
    }
}

void CPixelTool::OnMouseMove(const ToolPoint &p)
{
    if (!m_drag.IsDragging())
        return;
    m_drag.MoveRect(p.client.x, p.client.y);
    const POINT at = ImagePixel(p);
    switch (m_mode) {
    case kPixelDrawValue: PaintAt(at, false); break;
    case kPixelDrawLine:
        m_previousEnd = m_lineEnd;
        m_lineEnd = at;
        m_lineDrawn = 1;
        m_host.UpdateFeedback();
        break;
    case kPixelShowValue: ShowValue(at); break;
    default: break;
    }
    m_drag.StorePrevious();
}

// Writes the line into the image only now; until here it was a preview. The end is the last
// position OnMouseMove stored, not the release point, so a click without a move draws from the
// start pixel to itself.
void CPixelTool::OnLButtonUp(const ToolPoint &)
{
    if (!m_drag.IsDragging())
        return;
    m_drag.End();
    CZelDoc *doc = Document();
    if (m_mode == kPixelDrawLine && doc && doc->Raster().Image().pixels) {
        CImageUndo *record = m_undo.PushNew();
        POINT start = m_lineStart, end = m_lineEnd;
        doc->EditPixels([&](CRasterImage &image) {
            image.DrawLine(start, end, m_penSize, m_value[0], m_value[1], m_value[2],
                           record ? &record->pixels : nullptr);
            return true;
        });
        m_lineDrawn = 0;
    }
    // Showing values changes no pixels, so that mode needs no new display.
    if (m_mode == kPixelDrawValue || m_mode == kPixelDrawLine) {
        EndStroke();
        m_host.RebuildDisplay();
    }
}

void CPixelTool::EndStroke()
{
    // The squares left an RGB image's display palette as it was: it is built
    // once, from all that the stroke painted.
    CZelDoc *doc = Document();
    // An edit that touches no pixel but lacks PixelStroke::GoesOn, which makes the document finish
    // what the squares put off. After a line m_stroke is empty and this is skipped, since DrawLine
    // already ran as a complete edit.
    if (doc && !m_stroke.empty())
        doc->EditPixels([](CRasterImage &) { return true; });
    m_stroke.clear();
}

void CPixelTool::Draw(DrawContext &dc)
{
    if (!m_drag.IsDragging())
        return;
    const DrawingView &view = m_host.GetDrawingView();
    if (m_mode == kPixelDrawValue) {
        // The painted squares until the display shows the pixels themselves.
        for (const POINT &at : m_stroke) {
            RECT r = view.ImageToClientRect(RECT{at.x, at.y, at.x + m_penSize, at.y + m_penSize});
            // Zoomed far out a square can shrink to nothing: pen 4 at scale 0.1 is 0.4 client
            // pixels. At least one pixel is kept visible.
            r.right = std::max(r.right, r.left + 1);
            r.bottom = std::max(r.bottom, r.top + 1);
            dc.FillRect(r, m_display);
        }
    } else if (m_mode == kPixelDrawLine && m_lineDrawn) {
        // Half a pixel is added so that the preview runs between pixel centres: pixel 10 gives
        // 10.5.
        const CPointf a = view.ImageToClientPointf(CPointf(static_cast<float>(m_lineStart.x) + 0.5f,
                                                           static_cast<float>(m_lineStart.y) + 0.5f));
        const CPointf b = view.ImageToClientPointf(CPointf(static_cast<float>(m_lineEnd.x) + 0.5f,
                                                           static_cast<float>(m_lineEnd.y) + 0.5f));
        // The pen scales with the view: size 4 at scale 2.5 gives 10, while at 0.1 the cast gives
        // 0, which is raised to 1.
        const int width = std::max(1, static_cast<int>(m_penSize * view.GetScaleX()));
        const POINT line[2] = {{static_cast<LONG>(a.x), static_cast<LONG>(a.y)},
                               {static_cast<LONG>(b.x), static_cast<LONG>(b.y)}};
        dc.SetInvert(true);
        dc.SetPen(Pen{PenStyle::Solid, width, RGB(m_value[0], m_value[1], m_value[2])});
        dc.Polyline(line, 2);
        // Switched off again so that later drawing on this context is not inverted.
        dc.SetInvert(false);
    }
}

void CPixelTool::UndoOn(CZelDoc &doc)
{
    doc.EditPixels([&](CRasterImage &image) {
        m_undo.UndoLast(image);
        return true;
    });
    m_host.RebuildDisplay();
}

// A line in progress simply vanishes, because its pixels are written at the release. A pen stroke
// is already in the image and has to be closed like a normal one.
void CPixelTool::Cancel()
{
    if (!m_drag.IsDragging())
        return;
    m_drag.End();
    // What the stroke painted stays (its records can undo it).
    if (!m_stroke.empty()) {
        EndStroke();
        m_host.RebuildDisplay();
    }
    m_lineDrawn = 0;
    m_host.UpdateFeedback();
}

// Unlike Cancel this neither edits nor rebuilds: the stored positions belong to the earlier image,
// so they are only dropped.
void CPixelTool::ForgetPicks()
{
    if (m_drag.IsDragging())
        m_drag.End();
    m_stroke.clear();
    m_lineDrawn = 0;
}
