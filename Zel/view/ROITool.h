// CROITool (mode 8, type 8): draws regions of interest into the document's
// list of region-of-interest polygons, which vectorizing and the image
// operations use as their mask. Rectangles and ellipses are dragged;
// polygons are placed click by click and closed by any key (Backspace
// takes the last point back).
#ifndef ZEL_VIEW_ROITOOL_H
#define ZEL_VIEW_ROITOOL_H

#include <memory>
#include <string>

#include "vector/Chain.h"
#include "view/Tool.h"

// Shapes of the tool.
enum ROIShape { kROIPolygon = 0, kROIRectangle = 1, kROIEllipse = 2 };

class CROITool : public CTool {
public:
    explicit CROITool(ToolHost &host);
    ~CROITool() override;

    int GetType() const override { return kTypeROI; }
    void Draw(DrawContext &dc) override;
    void OnLButtonDown(const ToolPoint &p) override;
    void OnMouseMove(const ToolPoint &p) override;
    void OnLButtonUp(const ToolPoint &p) override;
    void PrepareMenu() override;
    // The three shapes; every other command is the view's.
    BOOL OnCommand(UINT id) override;
    void OnChar(UINT character, UINT repeat, UINT flags) override;
    void Cancel() override;
    int GetCommandCheck(UINT id) const override;
    std::string GetStatusHint() const override;

    int GetShape() const { return m_shape; }
    // The polygon being placed (owned by the tool), or null.
    const CChain *GetPolygon() const { return m_polygon.get(); }
    // The polygon in progress joins the document's regions of interest,
    // closed when it has more than 2 points, whatever its number of points.
    void FinishPolygon();

private:
    void ReleaseClip();

    int m_shape = kROIPolygon;
    CDragState m_drag;
    std::unique_ptr<CChain> m_polygon;
    CPointf m_movingEnd;
    CPointf m_lastVertex;
    bool m_clipped = false;
};

#endif
