// The export options prompt of the desktop program: each request shows the
// format's option dialog, modal over the main window (or over whatever
// modal window is up).
#ifndef ZEL_FORMATS_UI_QTEXPORTPROMPT_H
#define ZEL_FORMATS_UI_QTEXPORTPROMPT_H

#include "formats/ExportOptions.h"

class QWidget;

class CQtExportPrompt : public CExportOptionsPrompt {
public:
    bool EditArcOptions(CArcExportOptions &options) override;
    bool EditXyzOptions(CXyzExportOptions &options) override;
    bool EditDxfOptions(CDxfExportOptions &options, CRasterImage &image) override;

private:
    static QWidget *Parent();
};

// The application's prompt, in force from its start to its end.
class CQtExportPromptInstallation {
public:
    CQtExportPromptInstallation() : m_scope(m_prompt) {}

private:
    CQtExportPrompt m_prompt;
    ScopedExportOptionsPrompt m_scope;
};

#endif
