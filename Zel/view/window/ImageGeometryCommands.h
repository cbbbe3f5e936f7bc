// The view's Image menu commands that change the image's geometry: Crop
// Region, Rotate, Horizontal and Vertical Flip, Transpose, Resize and Warp.
// Their dialogs are asked through one interface, so that the desktop
// program installs its Qt dialogs and tests answer by script. Without
// dialogs installed the models' start values are taken as if OK was pressed.
#ifndef ZEL_VIEW_IMAGEGEOMETRYCOMMANDS_H
#define ZEL_VIEW_IMAGEGEOMETRYCOMMANDS_H

#include "georef/WarpDlgModel.h"
#include "platform/Prompts.h"
#include "raster/ResampleDlgModel.h"
#include "view/ImageGeometryDlgModels.h"

class CZelView;

class CImageGeometryDialogs {
public:
    virtual ~CImageGeometryDialogs() = default;
    // Each shows its dialog over the view; true after OK.
    virtual bool RunRegionDlg(CZelView &view, CRectDlgModel &model) = 0;   // "Define Image Region"
    virtual bool RunAngleDlg(CZelView &view, CAngleDlgModel &model) = 0;   // "Rotate Image"
    virtual bool RunResampleDlg(CZelView &view, CResampleDlgModel &model) = 0; // "Image Resampling"
    virtual bool RunWarpDlg(CZelView &view, CWarpDlgModel &model) = 0;    // "Image Warp Dialog"
};

// Puts the commands and their update rules on the view.
void RegisterImageGeometryCommands(CZelView &view);

#endif
