// The desktop application's entry point, in a library of its own that the
// program loads only when it starts without arguments.
#include "app/ui/Application.h"
#include "draw/ui/QtTextMeasure.h"
#include "formats/ui/GridDlgs.h"
#include "formats/ui/VectImportGeoDlg.h"
#include "georef/ui/CtrlPtDlgs.h"
#include "raster/ui/CombineDlgs.h"
#include "raster/ui/ScanSourceDlg.h"
#include "vectorize/ui/VectorDlg.h"
#include "view/ElevationCommands.h"
#include "view/ui/CoordDialogs.h"
#include "view/ui/ImageGeometryDlgs.h"
#include "view/ui/PixelToolDlgs.h"
#include "view/ui/ReportDlg.h"

extern "C" __attribute__((visibility("default"))) int ZelRunDesktop(int argc, char **argv)
{
    InstallVectorizeDialogs();
    InstallQtTextMeasure();
    InstallVectImportGeoDialog();
    InstallQtCombineDialogs();
    InstallScanHost();
    InstallImageGeometryDialogs();
    InstallCoordDialogs();
    InstallControlPointDialogs();
    InstallPixelToolDialogs();
    InstallReportDialogs();
    InstallElevationGridDialogs();
    ElevationFileOpenerHook() = [](const char *path) { return GetZelApp() && GetZelApp()->Open3DViewer(path); };
    return RunApplication(argc, argv);
}
