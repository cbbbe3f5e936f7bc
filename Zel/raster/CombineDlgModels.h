// The models of the dialogs that collect the parameters of the image
// combinations and the background removal: their values, ranges, enable
// rules and the checks of their OK buttons. The Qt widgets in raster/ui
// only bind controls to them.
#ifndef ZEL_RASTER_COMBINEDLGMODELS_H
#define ZEL_RASTER_COMBINEDLGMODELS_H

#include <string>
#include <vector>

#include "platform/Prompts.h"

// The range check of an integer field as the dialogs make it when they
// close: out of range shows "Please enter an integer between low and
// high." and gives false (the dialog stays).
bool DlgIntegerInRange(int value, int low, int high);

// The image-file filter of the browse buttons.
extern const char *const kImageFileFilter;

// "Remove Background": the thickness of the foreground features.
struct CBackgroundDlgModel {
    static constexpr int kMinThickness = 2;
    static constexpr int kMaxThickness = 500;
    int thickness = 20;

    // The range message of the data exchange when out of range (the dialog
    // stays); true when OK may close it.
    bool OnOK() const;
};

// "Colorize Image Dialog": one RGB file, or three plane files.
struct CColorizeDlgModel {
    std::string rgbPath, redPath, greenPath, bluePath;

    // Which browse buttons are enabled (UpdateButtons after every browse).
    struct Buttons {
        bool rgb = true, red = true, green = true, blue = true;
    };
    Buttons UpdateButtons() const;
    // "Please specify all image color source files first." unless the RGB
    // file or all three plane files are given.
    bool OnOK() const;
    bool UsesRgbFile() const { return !rgbPath.empty(); }
};

// "Color Fusion Dialog": up to three band files.
struct CFusionDlgModel {
    std::string redPath, greenPath, bluePath;

    // "Please specify image color source files first." without any band.
    bool OnOK() const;
};

// "Image Mosaic Dialog".
struct CMosaicDlgModel {
    static constexpr int kMinCount = 1;
    static constexpr int kMaxCount = 1000;
    static constexpr double kMinOverlap = 0.001;
    static constexpr double kMaxOverlap = 90.0;

    int columns = 2; // images in a row
    int rows = 2;
    bool georeferenced = false;
    bool overlap = false;
    double leftOverlap = 10.0; // percent
    double topOverlap = 10.0;
    std::vector<std::string> files;

    void AddImages(const std::vector<std::string> &paths);
    // "Please select a file from the list to remove." without a selection
    // (index out of the list); false then.
    bool Remove(int index);
    std::string CountText() const;
    static const char *HelpText();
    // "Please add image files for creating mosaic." with an empty list, or
    // the range message of a value out of range; true when OK may close.
    bool OnOK() const;
    // The mosaic's mode: 2 georeferenced, else 1 with overlap, else 0.
    int Mode() const;
};

// How the commands show these dialogs: each runs its dialog over the model
// and is true after OK. The desktop installs the Qt dialogs; tests answer
// by script; without any, every dialog is cancelled.
class CCombineDialogs {
public:
    virtual ~CCombineDialogs() = default;
    virtual bool RunBackground(CBackgroundDlgModel &model) = 0;
    virtual bool RunColorize(CColorizeDlgModel &model) = 0;
    virtual bool RunFusion(CFusionDlgModel &model) = 0;
    virtual bool RunMosaic(CMosaicDlgModel &model) = 0;
};

#endif
