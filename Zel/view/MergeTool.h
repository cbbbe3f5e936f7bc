// CMergeTool (mode 9, type 9): holds a second image over the document's
// image for Image > Merge. The image is dragged to its place; Paste or Fuse
// (the view's commands, also any key but Backspace and Esc) merges it into
// the document at its placement, Backspace, Esc or Cancel drop it.
#ifndef ZEL_VIEW_MERGETOOL_H
#define ZEL_VIEW_MERGETOOL_H

#include <functional>
#include <string>

#include "raster/RasterImage.h"
#include "view/Tool.h"

class CMergeTool : public CTool {
public:
    explicit CMergeTool(ToolHost &host);
    ~CMergeTool() override;

    int GetType() const override { return kTypeMerge; }
    void Draw(DrawContext &dc) override;
    void OnLButtonDown(const ToolPoint &p) override;
    void OnMouseMove(const ToolPoint &p) override;
    void OnLButtonUp(const ToolPoint &p) override;
    void OnChar(UINT character, UINT repeat, UINT flags) override;
    void Cancel() override;
    BOOL CanUndo() const override { return FALSE; }
    std::string GetStatusHint() const override;

    // Reads the image to merge; its placement starts 20 pixels right of and
    // below the image's origin. 0 when the file cannot be read.
    int Load(const char *path);
    CRasterImage &Image() { return m_image; }
    // Image pixels, right and bottom outside.
    const RECT &Placement() const { return m_placement; }
    void SetPlacement(const RECT &r) { m_placement = r; }

    // Draws the picture of the image over the placement's client rectangle
    // (the view's business: the tool knows no pictures).
    std::function<void(DrawContext &dc, const RECT &client)> m_drawPicture;
    // A key asks for one of the merge commands (ID_MERGE_PASTE or
    // ID_MERGE_CANCEL); the view runs it once the key has been handled.
    std::function<void(UINT command)> m_requestCommand;

private:
    CRasterImage m_image;
    RECT m_placement{0, 0, 0, 0};
    CDragState m_drag;
    POINT m_last{0, 0};
};

#endif
