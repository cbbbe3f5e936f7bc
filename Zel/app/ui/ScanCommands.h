// File > Scan Image and File > Select Scanner. The scanning session talks
// to the person through the installed CTwainHost (the desktop's lives in
// raster/ui/ScanSourceDlg: InstallScanHost).
#ifndef ZEL_APP_UI_SCANCOMMANDS_H
#define ZEL_APP_UI_SCANCOMMANDS_H

class CCommandMap;
class QWidget;

// Registers both commands on the frame's table; their update rule enables
// them when the scanner manager can be loaded. `frame` owns the session.
void RegisterScanCommands(CCommandMap &commands, QWidget *frame);

#endif
