// File > Import Raw Image: the "Import Image Dialog" writes a header for a
// raw data file, and the header then opens as a new image document.
#ifndef ZEL_APP_UI_RAWIMPORTCOMMAND_H
#define ZEL_APP_UI_RAWIMPORTCOMMAND_H

class CZelApp;

// Puts the command on the application (always enabled: it needs no open
// document).
void RegisterRawImportCommand(CZelApp &app);

#endif
