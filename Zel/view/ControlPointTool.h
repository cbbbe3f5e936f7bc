// CControlPtsTool (mode 4, type 4): places, moves, changes, deletes and
// checks the document's control points, and picks a map point in one
// window that New then proposes as the target in another. Each change
// leaves a record in the tool's undo list (50 deep).
#ifndef ZEL_VIEW_CONTROLPOINTTOOL_H
#define ZEL_VIEW_CONTROLPOINTTOOL_H

#include <string>

#include "app/DocEdit.h"
#include "view/FeatureUndo.h"
#include "view/UndoTool.h"

// The map point picked for the next new control point, one for all the
// program's windows: picked in the window of the map, used in the window
// of the scan.
struct SharedPickedPoint {
    float x = 0.0f;
    float y = 0.0f;
    int flag = 0; // set by Pick Point, cleared by the New that uses it
};
SharedPickedPoint &SharedPickedCtrlPoint();

// Sub-modes, numbered as the tool has always numbered them.
enum CtrlPtToolMode {
    kCtrlPtNew = 0,
    kCtrlPtMove = 1,
    kCtrlPtDelete = 2,
    kCtrlPtModify = 3,
    kCtrlPtCheck = 4,
    kCtrlPtPick = 5,
};

// How far (image pixels) a click may lie from a point's source and still
// take it.
constexpr float kCtrlPtPickDistance = 50.0f;

class CControlPtsTool : public CUndoTool<CCtrlPtUndo> {
public:
    explicit CControlPtsTool(ToolHost &host);
    ~CControlPtsTool() override;

    int GetType() const override { return kTypeControlPoint; }
    DocParts PartsHeld() const override { return kDocControlPoints; }
    void Draw(DrawContext &dc) override;
    void OnLButtonDown(const ToolPoint &p) override;
    void OnMouseMove(const ToolPoint &p) override;
    void OnLButtonUp(const ToolPoint &p) override;
    void PrepareMenu() override;
    BOOL OnCommand(UINT id) override;
    void Cancel() override;
    int GetCommandCheck(UINT id) const override;

    int GetMode() const { return m_mode; }
    const CControlPt *GetPicked() const { return m_picked; }

private:
    void UndoOn(CZelDoc &doc) override;
    void ForgetPicks() override;
    void NewPoint(const CPointf &at);
    // The point of the list nearest the click, or null with the mode's
    // message when none lies within kCtrlPtPickDistance.
    CControlPt *PointNear(const CPointf &at) const;
    void PickPoint(const ToolPoint &p);
    void EndDrag();

    int m_mode = kCtrlPtNew;
    CDragState m_drag;
    CControlPt *m_picked = nullptr;
    float m_pickedSource[2] = {0.0f, 0.0f};
    bool m_moved = false;
    // The cross at the last Pick Point click (image pixels), shown while
    // the picked point waits for a New.
    bool m_showPickCross = false;
    CPointf m_pickCross;
};

#endif
