// A stand-in for the view in drawing tests: a fixed scale and origin, the
// switches and colours as the test sets them, and a recording surface as
// the window's own.
#ifndef ZEL_TESTS_VIEW_FAKEVIEW_H
#define ZEL_TESTS_VIEW_FAKEVIEW_H

#include "platform/DrawContext.h"
#include "vector/Layer.h"
#include "draw/DrawingView.h"

// Answers the drawing code's questions about scale, origin, colours and layers from public
// members, so a test can change a setting between two draws. The workspace and client offsets are
// zero, and with the default scale of 1 and origin of 0 an image point such as (10, 10) lands on
// pixel (10, 10). Drawing on the window goes to one recording surface that keeps its operations
// from call to call, with begun and ended counting the calls around it.
class FakeView : public DrawingView {
public:
    double scale = 1.0;
    int originX = 0, originY = 0;
    DisplayOptions options;
    int mode = kCoordImage;
    BOOL nodeColourOn = FALSE, endColourOn = FALSE;
    COLORREF nodeColour = RGB(1, 2, 3), endColour = RGB(4, 5, 6);
    CLayerList layers;
    RecordingDrawContext window;
    bool windowAvailable = true;
    int begun = 0, ended = 0;

    double GetScaleX() const override { return scale; }
    double GetScaleY() const override { return scale; }
    int GetWorkspaceLeft() const override { return 0; }
    int GetWorkspaceTop() const override { return 0; }
    int GetClientOffsetX() const override { return 0; }
    int GetClientOffsetY() const override { return 0; }
    int GetViewOriginX() const override { return originX; }
    int GetViewOriginY() const override { return originY; }
    const DisplayOptions &GetDisplayOptions() const override { return options; }
    int GetCoordinateMode() const override { return mode; }
    BOOL UseNodeColor() const override { return nodeColourOn; }
    BOOL UseEndColor() const override { return endColourOn; }
    COLORREF GetNodeColor() const override { return nodeColour; }
    COLORREF GetEndColor() const override { return endColour; }
    const CLayerList *GetLayers() const override { return &layers; }
    DrawContext *BeginWindowDrawing() override
    {
        // A refused start leaves begun as it was, so begun counts the surfaces really handed out.
        if (!windowAvailable)
            return nullptr;
        begun++;
        return &window;
    }
    void EndWindowDrawing(DrawContext *) override { ended++; }
};

#endif
