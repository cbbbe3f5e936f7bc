// How the view's Auto Vectorize and Set Image Thresholds commands ask the
// person: the "Vectorize" dialog and the threshold dialog behind one
// interface, so that the desktop program installs its Qt dialogs and tests
// give scripted answers. Without dialogs installed the models' start values
// are taken as if the person had pressed Start or OK.
#ifndef ZEL_VIEW_VECTORIZEDIALOGS_H
#define ZEL_VIEW_VECTORIZEDIALOGS_H

#include <functional>

#include "platform/Prompts.h"
#include "vectorize/VectorDlgModel.h"

class CZelView;
class CVectorDlgModel;
class CThresholdDlgModel;

class CVectorizeDialogs {
public:
    virtual ~CVectorizeDialogs() = default;
    // The "Vectorize" dialog; true after Start. Its Set Thresholds button
    // runs CZelView::RunThresholdDialog on the view.
    virtual bool RunVectorDlg(CZelView &view, CVectorDlgModel &model) = 0;
    // The threshold dialog, previewing on the view while it runs; true
    // after OK (the view then stores the ranges).
    virtual bool RunThresholdDlg(CZelView &view, CThresholdDlgModel &model) = 0;
};

// What the "Vectorize" dialog needs to know of the view and its document.
CVectorDlgFacts VectorDlgFactsOf(const CZelView &view);

#endif
