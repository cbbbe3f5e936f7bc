// The export options prompt of the desktop program: the option dialog of
// each format's model, modal over the main window (or over whatever modal
// window is up), and the form dialog of the formats that describe their
// options as a form.
#ifndef ZEL_FORMATS_UI_QTEXPORTPROMPT_H
#define ZEL_FORMATS_UI_QTEXPORTPROMPT_H

#include "formats/ExportOptions.h"
#include "formats/ui/ExportDlgs.h"

class QWidget;

class CQtExportPrompt : public CExportOptionsPrompt {
public:
    // place puts the DXF dialog where it belongs when it first shows.
    explicit CQtExportPrompt(CDXFDlg::Placement place = nullptr);

private:
    static QWidget *Parent();
    CDXFDlg::Placement m_place;
};

// The application's prompt, in force from its start to its end.
class CQtExportPromptInstallation {
public:
    explicit CQtExportPromptInstallation(CDXFDlg::Placement place = nullptr) : m_prompt(std::move(place)), m_scope(m_prompt) {}

private:
    CQtExportPrompt m_prompt;
    ScopedPrompts<CExportOptionsPrompt> m_scope;
};

#endif
