// CAngleTool (mode 10, type 10): measures the angle between two arms drawn
// from one vertex with three clicks (the vertex, the end of the first arm,
// the end of the second) and reports it, 0 to 180 degrees.
#ifndef ZEL_VIEW_ANGLETOOL_H
#define ZEL_VIEW_ANGLETOOL_H

#include "view/Tool.h"

// The angle at vertex between the arms to first and second, in degrees:
// the difference of their directions, folded into 0 .. 180.
double ArmAngleDegrees(const CPointf &vertex, const CPointf &first, const CPointf &second);

class CAngleTool : public CTool {
public:
    explicit CAngleTool(ToolHost &host);

    int GetType() const override { return kTypeAngle; }
    void Draw(DrawContext &dc) override;
    void OnLButtonDown(const ToolPoint &p) override;
    void OnMouseMove(const ToolPoint &p) override;
    void OnLButtonUp(const ToolPoint &p) override;
    // Every command is taken and nothing happens ("Done" is the view's).
    BOOL OnCommand(UINT id) override
    {
        (void)id;
        return TRUE;
    }
    // Backspace and Esc end the tool.
    void OnChar(UINT character, UINT repeat, UINT flags) override;
    void Cancel() override;

    int GetStep() const { return m_step; }
    // The last angle reported, degrees.
    double GetLastAngle() const { return m_lastAngle; }

private:
    CPointf m_firstEnd;
    CPointf m_secondEnd;
    CPointf m_vertex;
    int m_step = 0;
    double m_lastAngle = 0.0;
};

#endif
