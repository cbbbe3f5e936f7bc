// The "Import Geo-Coded Vector File" dialog as a model: the control-point
// or world file to apply, the vector file in map coordinates and the
// transform kind. The import itself is the caller's, after OK.
#ifndef ZEL_FORMATS_VECTIMPORTGEO_H
#define ZEL_FORMATS_VECTIMPORTGEO_H

#include <string>

#include "platform/Prompts.h"

class CVectImportGeo {
public:
    // The control-point path taken when it is not empty.
    CVectImportGeo(const std::string &controlPointPath, int transform);

    std::string m_controlPointPath; // control-point or world file
    std::string m_vectorPath;
    int m_transform = 0;       // 0 "Bi-Linear", 1 "Triangulate"
    std::string m_defaultPath; // where the Browse buttons start: the image path

    // Browse for the control-point file: the default path with the
    // extension "cpt", or "*.cpt" without one.
    std::string ControlPointBrowseStart() const;
    static const char *ControlPointFilter();
    // Browse for the vector file: the default path without its extension,
    // or the pattern of the GEN line files.
    std::string VectorBrowseStart() const;
    // The readers' entries, each pattern in both cases.
    static std::string VectorFilter();

    // OK: null when the dialog may close, else the message to show (the
    // dialog stays open).
    const char *OnOK() const;
};

// How the command shows the dialog: the desktop program installs the Qt
// dialog, tests answer by script. True after OK.
class CVectImportGeoPrompt {
public:
    virtual ~CVectImportGeoPrompt() = default;
    virtual bool Run(CVectImportGeo &model) = 0;
};

#endif
