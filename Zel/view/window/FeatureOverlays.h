// The drawers of the text block and note overlays, installed on the view's
// overlay hooks (each only when no drawer holds it yet).
#ifndef ZEL_VIEW_FEATUREOVERLAYS_H
#define ZEL_VIEW_FEATUREOVERLAYS_H

void InstallFeatureOverlays();

#endif
