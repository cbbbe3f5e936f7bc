/*
 * Connects the desktop program's dialogs, text measuring and 3D viewer by calling each module's
 * install function in turn, then sets the hook that opens an elevation file in the 3D viewer. The
 * function keeps no state of its own and reports no result.
 */
#include "DesktopDialogs.h"

#include "app/ui/Application.h"
#include "app/ui/Monitors.h"
#include "app/ui/ScriptDlg.h"
#include "draw/ui/QtTextMeasure.h"
#include "formats/ui/GridDlgs.h"
#include "formats/ui/VectImportGeoDlg.h"
#include "georef/ui/CtrlPtDlgs.h"
#include "raster/ui/CombineDlgs.h"
#include "raster/ui/ImageDlgs.h"
#include "raster/ui/ScanSourceDlg.h"
#include "vector/ui/LineParamDlgs.h"
#include "vector/ui/VectorDlgs.h"
#include "vectorize/ui/OcrDlg.h"
#include "vectorize/ui/VectorDlg.h"
#include "view/window/ElevationCommands.h"
#include "view/ui/CoordDialogs.h"
#include "view/ui/FeatureDlg.h"
#include "view/ui/FeatureToolDlgs.h"
#include "view/ui/ImageGeometryDlgs.h"
#include "view/ui/LabelFontDlg.h"
#include "view/ui/OrientationDlgs.h"
#include "view/ui/PixelToolDlgs.h"
#include "view/ui/ReportDlg.h"
#include "view3d/OpenGLFrame.h"

void InstallDesktopDialogs()
{
    InstallVectorizeDialogs();
    InstallQtTextMeasure();
    InstallVectImportGeoDialog();
    InstallQtCombineDialogs();
    InstallImageDialogs();
    InstallScanHost();
    InstallImageGeometryDialogs();
    InstallCoordDialogs();
    InstallScriptDialogs();
    InstallFeatureToolDialogs();
    InstallControlPointDialogs();
    InstallPixelToolDialogs();
    InstallReportDialogs();
    InstallFeatureDialog();
    InstallElevationGridDialogs();
    InstallLineDialogs();
    Install3DViewer();
    InstallVectorDialogs();
    InstallOcrDialogs();
    InstallLabelFontChooser();
    InstallOrientationDialogs();
    InstallDialogFrameGuard();
    // The lambda captures nothing and looks the application up at each call, so the hook can be
    // set before the application object exists. It gives false when there is no application, and
    // otherwise whether Open3DViewer returned a true value.
    ElevationFileOpenerHook() = [](const char *path) { return GetZelApp() && GetZelApp()->Open3DViewer(path); };
}
