// The view's commands that show how the image looks or what it is: View >
// Image Contrast, Image Palette and Set Image Color, Image > Information
// and Image > Classification. Their dialogs are asked through one
// interface, so that the desktop program installs its Qt dialogs and tests
// answer by script. Without dialogs installed the models' start values are
// taken as if OK was pressed.
#ifndef ZEL_VIEW_IMAGEDIALOGCOMMANDS_H
#define ZEL_VIEW_IMAGEDIALOGCOMMANDS_H

#include "platform/Prompts.h"
#include "raster/ContrastDlgModel.h"
#include "raster/ImageDlgModels.h"
#include "raster/PaletteDlgModel.h"
#include "raster/PixelValueDlgModel.h"

class CZelView;

class CImageDialogs {
public:
    virtual ~CImageDialogs() = default;
    // Each shows its dialog over the view; true after OK. The contrast and
    // palette dialogs show their changes on the view while they run.
    virtual bool RunContrastDlg(CZelView &view, CContrastDlgModel &model) = 0;
    virtual bool RunPaletteDlg(CZelView &view, CPaletteDlgModel &model) = 0;
    virtual bool RunImageColorDlg(CZelView &view, CImageColorDlgModel &model) = 0;
    virtual bool RunImageInfoDlg(CZelView &view, CImageInfoDlgModel &model) = 0;
    virtual bool RunClusterDlg(CZelView &view, CClusterDlgModel &model) = 0;
};

// Puts the commands and their update rules on the view.
void RegisterImageDialogCommands(CZelView &view);

#endif
