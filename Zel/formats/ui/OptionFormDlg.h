// The dialog of a format that describes its options as a form
// (CExportOptionForm): one row per field, written back on OK.
#ifndef ZEL_FORMATS_UI_OPTIONFORMDLG_H
#define ZEL_FORMATS_UI_OPTIONFORMDLG_H

#include <functional>
#include <vector>

#include <QDialog>

#include "formats/ExportOptions.h"

class COptionFormDlg : public QDialog {
public:
    COptionFormDlg(CExportOptionForm &form, QWidget *parent = nullptr);

    void accept() override;

private:
    // Each field's control, read into its member.
    std::vector<std::function<void()>> m_store;
};

#endif
