// How Vector > Vector Report... shows the report: the desktop program
// installs its window, tests a recorder. Without one the report is filled
// and not shown.
#ifndef ZEL_VIEW_REPORTDIALOGS_H
#define ZEL_VIEW_REPORTDIALOGS_H

#include <string>

#include "platform/Prompts.h"

class CZelView;
class CVectorReport;

class CReportDialogs {
public:
    virtual ~CReportDialogs() = default;
    // Runs the report window modally over the view.
    virtual void RunReportDlg(CZelView &view, const std::string &title, const CVectorReport &report) = 0;
};

#endif
