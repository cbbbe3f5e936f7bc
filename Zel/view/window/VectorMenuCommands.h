// The Vector menu's commands that call one list operation: Information,
// Delete Duplicates, Select Control Points and Apply Notes to Lines and to
// Points (VectorMenuCommands.cpp).
#ifndef ZEL_VIEW_VECTORMENUCOMMANDS_H
#define ZEL_VIEW_VECTORMENUCOMMANDS_H

class CZelView;

void RegisterVectorMenuCommands(CZelView &view);

#endif
