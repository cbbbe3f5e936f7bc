// The polygons a region export writes for a list of lines. A polygon
// layer's closed lines are the edges of a planar graph: its polygons are the
// graph's bounded faces, each once however its lines run or how often one is
// stored, an island both a hole of the face round it and a face of its own.
// Other closed lines are grouped as outer rings with the holes inside them.
#ifndef ZEL_FORMATS_REGIONFACES_H
#define ZEL_FORMATS_REGIONFACES_H

#include "vector/ChainList.h"
#include "formats/RegionBatch.h"
#include "vectorize/PolyChainList.h"

// Fills polygons from lines. The closed lines that are a polygon layer's
// edges (CChain::m_polygonEdge) are one graph:
// each face is written where the first line that bounds it stands, and the
// lines that bound none (each part's outer boundary) count as outlines left
// out. Other closed lines (all of them elsewhere) are grouped by
// BuildFromChains. While GEOS finds the faces it asks, at its loops,
// whether the person or the run's time budget stops the export: Stopped
// then. Failed when memory runs out or the engine fails.
RegionsEnd GroupRegionPolygons(const CChainList &lines, CPolyChainList &polygons);

#endif
