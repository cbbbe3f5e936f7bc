// The dialogs of the 3-D window and of Image Drape, behind one interface so
// that tests answer them by script; the Qt ones (Dialogs3D.cpp) are used
// unless another set is installed.
#ifndef ZEL_VIEW3D_VIEW3DDIALOGS_H
#define ZEL_VIEW3D_VIEW3DDIALOGS_H

#include "view/View3DMath.h"

class C3DViewDialogs {
public:
    virtual ~C3DViewDialogs() = default;
    // "3D Setting"; its buttons act on the view while it is open. True
    // when it was closed with OK.
    virtual bool RunSettings(C3dDialogModel &model, C3dSettingsTarget &view) = 0;
    // "Drape Setting", "3D Scale Dialog", "Animation Pace" and the drape
    // rectangle question: true on OK.
    virtual bool RunDrapeSet(CDrapeSetModel &model) = 0;
    virtual bool RunScale(CVertScaleModel &model) = 0;
    virtual bool RunPace(CTimerPaceModel &model) = 0;
    virtual bool RunDrapeRect(CDrapeRectModel &model) = 0;
};

// The dialogs in use: those installed, else the Qt ones.
C3DViewDialogs &View3DDialogs();
// Installs a set (null: the Qt ones again); not owned.
void SetView3DDialogs(C3DViewDialogs *dialogs);
// The Qt set.
C3DViewDialogs &QtView3DDialogs();

#endif
