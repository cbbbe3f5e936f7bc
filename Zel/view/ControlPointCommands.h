// The control-point tool and the Edit menu's control-point reports:
// Control Point Statistics... and Delaunay Triangulate. The editor's own
// items (New, Move, ... Pick Point) are tool commands (ToolCommands.cpp).
#ifndef ZEL_VIEW_CONTROLPOINTCOMMANDS_H
#define ZEL_VIEW_CONTROLPOINTCOMMANDS_H

class CZelView;
class CZelDoc;
struct DisplayOptions;

// Control Point Statistics: the report with 3 or more points, else the
// message that asks for them.
void ShowControlPointStatistics(CZelDoc &doc);
// Delaunay Triangulate: TRUE when the document's triangles were rebuilt
// (the triangles overlay is then switched on); with fewer than 3 points
// or a failed triangulation the message, and FALSE.
int TriangulateControlPoints(CZelDoc &doc, DisplayOptions &options);

// Registers the control-point tool and puts the two commands on the view.
void RegisterControlPointCommands(CZelView &view);

#endif
