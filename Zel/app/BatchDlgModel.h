// "Batch Vectorization" (Vector > Batch Vectorize...): the list of images,
// the method, the output type, the log name, the source type, the region
// flag and the batch script, with the dialog's buttons. The Qt dialog
// (app/ui/BatchDlg) binds its controls to this; Start hands the settings
// to a CBatchRun.
#ifndef ZEL_APP_BATCHDLGMODEL_H
#define ZEL_APP_BATCHDLGMODEL_H

#include <string>
#include <vector>

#include "app/BatchRun.h"
#include "app/MacroList.h"

class CBatchDlgModel {
public:
    // The source type box's items.
    static const std::vector<std::string> &SourceTypes();

    CMacroList m_script;               // Edit Script replaces it (the editor's OK)
    std::vector<std::string> m_images; // sorted, one full path each
    int m_method = 0;                  // 0 Center Line, 1 Boundary Line
    int m_outputType = BATCH_OUT_GEN;  // GEN, DXF, MIF, SHP, project
    std::string m_logName = "batch.log";
    std::string m_sourceType = "Maps";
    int m_regions = 0; // "Save Polygon As Region"

    // Add: the image files chosen (several at once) join the list.
    void Add();
    // Paths not in the list yet join it; the list stays sorted. File names
    // differ by case here, so "A.tif" and "a.tif" are two files. The number added.
    int AddFiles(const std::vector<std::string> &paths);
    // Delete: the row leaves the list; without a row (-1),
    // "Please select a file from the list to remove.". True when one left.
    bool Delete(int row);
    // Help: what the dialog is for.
    void Help() const;
    static std::string HelpText();
    // Log File: a chosen file becomes the log name; true when one was chosen.
    bool ChooseLogFile();

    // The run's settings from the members.
    CBatchJob Job() const;
    // Start: runs the batch, then "Successfully processed %d images. Check
    // %s for more information.", or, when the person stopped it, how many
    // of the list were done. The number of images processed.
    int Start(CBatchRunObserver *observer = nullptr);
};

#endif
