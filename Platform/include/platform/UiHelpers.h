// Small helpers that long operations use to keep the user informed: the
// wait cursor for a scope, the status-bar progress bar and the status text.
// They speak through the installed UiServices, so batch runs stay silent.
#ifndef PLATFORM_UIHELPERS_H
#define PLATFORM_UIHELPERS_H

#include <string>

// The wait cursor for the length of a scope.
class CBusyCursor {
public:
    CBusyCursor();
    ~CBusyCursor();
    CBusyCursor(const CBusyCursor &) = delete;
    CBusyCursor &operator=(const CBusyCursor &) = delete;
};

// The progress bar in the status bar's message pane, for the length of its life.
class CZelProgress {
public:
    CZelProgress();
    virtual ~CZelProgress();
    CZelProgress(const CZelProgress &) = delete;
    CZelProgress &operator=(const CZelProgress &) = delete;

    void SetRange(int low, int high);
    void SetPos(int position);
    void SetStep(int step);
    void StepIt();
    // The person asked the operation to stop (see UiServices::ProgressCancelled).
    bool Cancelled() const;

private:
    int m_low = 0;
    int m_high = 100;
    int m_pos = 0;
    int m_step = 1;
};

// The text of the status bar's message pane.
void SetStatusText(const std::string &text);

#endif
