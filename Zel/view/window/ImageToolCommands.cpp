/*
 * Gives the tool router the factories of the pixel and angle tools, then puts the Check Angle
 * command and its check mark on one view.
 */
#include "view/window/ImageToolCommands.h"

#include <memory>

#include "res/Resource.h"
#include "view/AngleTool.h"
#include "view/PixelTool.h"
#include "view/window/View.h"

void RegisterImageToolCommands(CZelView &view)
{
    // The router's registry is shared while this runs for a view, so a tool already available
    // keeps its first factory.
    if (!CToolRouter::IsToolAvailable(kToolPixel))
        CToolRouter::RegisterTool(kToolPixel, [](ToolHost &host) { return std::make_unique<CPixelTool>(host); });
    if (!CToolRouter::IsToolAvailable(kToolAngle))
        CToolRouter::RegisterTool(kToolAngle, [](ToolHost &host) { return std::make_unique<CAngleTool>(host); });
    CZelView *v = &view;
    // Always enabled; checked while the angle tool is the current tool.
    view.Commands().On(
        ID_IMAGE_CHECK_ANGLE, [v] { v->SetTool(kToolAngle); },
        [v](CCmdUI &ui) {
            ui.Enable(true);
            ui.SetCheck(v->GetToolMode() == kToolAngle ? 1 : 0);
        });
}
