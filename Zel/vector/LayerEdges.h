// Smoothing a polygon layer by the edges of its planar graph. The closed
// lines of a polygon layer (CChain::m_polygonEdge) run round its faces and
// share their boundaries vertex for vertex, so smoothing each on its own
// would move the two copies of a shared boundary apart and leave slivers
// between them. Here the lines are cut at their nodes (vertices where three
// or more boundaries meet, or where a boundary is shared by only part of a
// line) into edges; each edge is smoothed once as an open line with its
// nodes kept where they are, and every line that runs along it, either
// way, gets the same new vertices. A line without nodes (an island that
// touches nothing) is smoothed as the closed line it is, and its copies get
// the result.
//
// An edge whose smoothed course would meet another edge, or itself,
// anywhere but at a node keeps its vertices, so the faces stay the faces
// they were; so do the edges of a line that smoothing would shrink under
// a pixel's area.
#ifndef ZEL_VECTOR_LAYEREDGES_H
#define ZEL_VECTOR_LAYEREDGES_H

#include <functional>

#include "platform/WinTypes.h"

class CChain;
class CChainList;

// Whether the line is smoothed as part of its polygon layer's graph rather
// than on its own: a closed line of 3 or more vertices that is a polygon
// layer's edge.
bool IsLayerEdgeRing(const CChain &line);

// Smooths the edges of the polygon layer's lines of the list that are
// selected (those meeting area, or all for an empty area; an edge is
// smoothed when a line it bounds is selected) with smooth, which works on
// one line in place and answers false when memory runs out. Lines none of
// whose edges moved keep their vertices; those that did start at a node.
// The bounds are not recomputed. False (nothing changed) when smooth fails.
bool SmoothLayerEdges(CChainList &lines, const RECT &area, const std::function<bool(CChain &)> &smooth);

#endif
