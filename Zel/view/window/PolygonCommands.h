// Vector > Create Polygon Layer... and Vector > Label Polygons with
// Points...: their dialogs (vector/PolygonDlgModels.h) shown through the
// line dialogs, and their update rules (PolygonCommands.cpp).
#ifndef ZEL_VIEW_POLYGONCOMMANDS_H
#define ZEL_VIEW_POLYGONCOMMANDS_H

class CZelView;

void RegisterPolygonCommands(CZelView &view);

#endif
