// The model of the "Import Image Dialog" (CHeaderDlg): the values of a raw
// image header, the browse buttons for the header and the data file, and
// the writing of the header by Save Header and OK.
#ifndef ZEL_RASTER_HEADERDLGMODEL_H
#define ZEL_RASTER_HEADERDLGMODEL_H

#include <cstdint>
#include <string>

#include "raster/RawFile.h"

extern const char *const kHeaderFileFilter;  // the header browse button's
extern const char *const kRawDataFileFilter; // the data browse button's

class CHeaderDlgModel {
public:
    std::string headerPath;
    std::string dataPath;
    int columns = 1024;
    int rows = 1024;
    int planes = 1;
    int bitsPerPixel = 8; // no control: the dialog only says it must be 8
    int64_t skipBytes = -1;
    int photometric = RAW_MINISWHITE; // 0 Min is White, 1 Min is Black, 2 Color

    RawImageHeader Header() const;

    // Browse for the header (a Save As chooser): the chosen path becomes
    // the header path and, when that file exists, its values fill the
    // fields. False when the person cancelled.
    bool OnBrowseHeader();
    // Takes a header path as the browse button does.
    void TakeHeaderPath(const std::string &path);
    // Browse for the data file (an existing file); false when cancelled.
    bool OnBrowseData();

    // Writes the header file from the fields; the messages of a missing
    // path or a file that cannot be created. True when written.
    bool WriteHeader() const;
    // Save Header: writes and says so; the dialog stays open.
    bool OnSaveHeader() const;
    // OK: the dialog may close only when the header was written.
    bool OnOK() const { return WriteHeader(); }
};

// How File > Import Raw Image shows the dialog: true after OK (the header
// is written then). The desktop installs the Qt dialog; tests answer by
// script; without one the command does nothing.
class CHeaderDialogRunner {
public:
    virtual ~CHeaderDialogRunner() = default;
    virtual bool RunHeaderDlg(CHeaderDlgModel &model) = 0;
};
CHeaderDialogRunner *GetHeaderDialogRunner();
// Installs the runner (not owned; null for none); returns the previous one.
CHeaderDialogRunner *SetHeaderDialogRunner(CHeaderDialogRunner *runner);

#endif
