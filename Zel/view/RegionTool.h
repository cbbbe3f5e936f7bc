// The view's default tool and the pan tool.
//
// CRegionTool (mode 0, type 1) drags the view's selected rectangle; with
// Ctrl held it measures the distance between two points in the view's
// coordinate mode. The router also lends it to every editor for the length
// of a Shift or Ctrl drag. CPanTool (mode 11, type 11) drags the map.
// Both offer the view's main commands as their context menu, rebuilt at
// every showing from what the document holds.
#ifndef ZEL_VIEW_REGIONTOOL_H
#define ZEL_VIEW_REGIONTOOL_H

#include <string>

#include "view/Tool.h"

// The context menu of the region and pan tools: the vector commands when
// the document has no image or has lines already, else the commands that
// start from an image.
void FillViewCommandMenu(CToolMenu &menu, const CZelDoc *doc);

// Where a drag between two client points lies in the image, and back: its
// client rectangle with edges on image pixels (not normalised).
RECT SnapClientRectToImage(const Scalable &view, POINT from, POINT to);
// The inverted outline of a client rectangle, as the selection is drawn.
void DrawInvertedOutline(DrawContext &dc, const RECT &r);

class CRegionTool : public CTool {
public:
    explicit CRegionTool(ToolHost &host);
    ~CRegionTool() override;

    int GetType() const override { return kTypeRegion; }
    void Draw(DrawContext &dc) override;
    void OnLButtonDown(const ToolPoint &p) override;
    void OnMouseMove(const ToolPoint &p) override;
    void OnLButtonUp(const ToolPoint &p) override;
    void PrepareMenu() override;
    void Cancel() override;

    BOOL IsMeasuring() const { return m_measuring; }
    const CDragState &Drag() const { return m_drag; }
    // The length the last measuring move showed.
    double GetMeasuredLength() const { return m_length; }

private:
    double MeasureTo(POINT client);

    CDragState m_drag;
    BOOL m_measuring = FALSE;
    double m_length = 0.0;
};

class CPanTool : public CTool {
public:
    explicit CPanTool(ToolHost &host);
    ~CPanTool() override;

    int GetType() const override { return kTypePan; }
    void OnLButtonDown(const ToolPoint &p) override;
    void OnMouseMove(const ToolPoint &p) override;
    void OnLButtonUp(const ToolPoint &p) override;
    void PrepareMenu() override;
    void Cancel() override;

private:
    CDragState m_drag;
};

// Registers the region, region-of-interest and pan tools with the router
// (each mode only when no tool holds it yet).
void RegisterViewTools();

#endif
