// The entries of the export Save dialogs: the formats this program writes,
// in the order the dialogs list them, each with the extensions its entry
// shows. Formats without a writer are not offered at all, so nobody picks
// one only to be refused after the options dialog.
#ifndef ZEL_APP_EXPORTFILTERS_H
#define ZEL_APP_EXPORTFILTERS_H

#include <string>
#include <vector>

struct ExportFilterEntry {
    std::string description; // "DXF Files (*.dxf)"
    std::vector<std::string> extensions; // without the dot, lower case: "dxf"
};

// File > Export Vector...: lines, points and notes.
std::vector<ExportFilterEntry> VectorExportFilterEntries();
// The point layer export.
std::vector<ExportFilterEntry> PointExportFilterEntries();

// The chooser filter of a list of entries, "description|patterns|...||",
// whose patterns take every extension in lower and upper case
// ("*.dxf;*.DXF"): names on disk keep whatever case they were given.
std::string ChooserFilterOf(const std::vector<ExportFilterEntry> &entries);

#endif
