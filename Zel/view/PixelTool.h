// CPixelTool (mode 1, type 7): the image editor. Shows the value under the
// mouse, paints with a square pen, draws straight lines into the image,
// flood-fills an area and maps a range of values to one value. Pen, line
// and fill leave records in the tool's image undo list (20 deep: only the
// last 19 changes can be undone).
#ifndef ZEL_VIEW_PIXELTOOL_H
#define ZEL_VIEW_PIXELTOOL_H

#include <string>
#include <vector>

#include "view/ImageUndo.h"
#include "view/UndoTool.h"

enum PixelToolMode {
    kPixelShowValue = 0,
    kPixelDrawValue = 1,
    kPixelFill = 2,
    kPixelDrawLine = 3,
};

class CPixelTool : public CUndoTool<CImageUndo> {
public:
    explicit CPixelTool(ToolHost &host);
    ~CPixelTool() override;

    int GetType() const override { return kTypePixel; }
    DocParts PartsHeld() const override { return kDocImage; }
    void Draw(DrawContext &dc) override;
    void OnLButtonDown(const ToolPoint &p) override;
    void OnMouseMove(const ToolPoint &p) override;
    void OnLButtonUp(const ToolPoint &p) override;
    void PrepareMenu() override;
    BOOL OnCommand(UINT id) override;
    void Cancel() override;
    int GetCommandCheck(UINT id) const override;
    std::string GetStatusHint() const override;

    int GetMode() const { return m_mode; }
    int GetPenSize() const { return m_penSize; }
    const BYTE *GetValue() const { return m_value; }
    COLORREF GetDisplayColour() const { return m_display; }
    // What the dialogs would set (tests and scripts).
    void SetPen(int size, int red, int green, int blue);

private:
    // Pixels go back through the document's pixel edit, which marks the image.
    void UndoOn(CZelDoc &doc) override;
    // The image may have another size or depth now: old pixels must not go
    // back into it.
    void ForgetPicks() override;
    // The command's sub-mode with its cursor and hint.
    void SetMode(int mode);
    bool DefineValue();
    bool AskFillValue();
    void MapPixelValues();
    POINT ImagePixel(const ToolPoint &p) const;
    void BeginDrag(const ToolPoint &p);
    void PaintAt(POINT at, bool teachInverse);
    void EndStroke();
    void ShowValue(POINT at) const;

    CDragState m_drag;
    int m_mode = kPixelShowValue;
    BOOL m_colourImage = FALSE;
    BYTE m_value[3] = {0, 0, 0};
    COLORREF m_display = 0;
    int m_penSize = 4;
    POINT m_lineStart{0, 0}, m_lineEnd{0, 0}, m_previousEnd{0, 0};
    int m_lineDrawn = 1;
    // The pen squares of the stroke in progress (image pixels), shown in
    // the display colour until the display is made again.
    std::vector<POINT> m_stroke;
};

#endif
