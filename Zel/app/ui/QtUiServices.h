// The user-interface services of the desktop program: message boxes,
// questions, the wait cursor, the status bar's message pane and progress
// bar, and the file and colour choosers.
#ifndef ZEL_APP_UI_QTUISERVICES_H
#define ZEL_APP_UI_QTUISERVICES_H

#include <atomic>
#include <memory>

#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>

#include "platform/UiServices.h"

class CMainFrame;
class QObject;
class QWidget;

// A file filter as the program writes it, either in pairs
// "TIFF Files (*.tif)|*.tif|All Files (*.*)|*.*||" or as entries
// "Images (*.tif *.png)|All files (*)", turned into the chooser's entries
// "TIFF Files (*.tif)", "All Files (*.*)".
QStringList ConvertFileFilter(const std::string &filter);
// The extension a chooser entry adds to a name typed without one: the first
// pattern's, when it is of the form "*.ext"; "" otherwise.
QString DefaultSuffixOf(const QString &chooserEntry);

// A widget with this property set to true still takes mouse and key
// input while an operation shows progress (which otherwise shuts input
// out): a control that asks a long run to stop.
constexpr const char *kStopsOperations = "zelStopsOperations";

// While it lives, messages and questions without a caption of their own
// name the document they are about: "map.tif - Zel".
class CQuestionCaption {
public:
    explicit CQuestionCaption(const QString &document);
    ~CQuestionCaption();
    CQuestionCaption(const CQuestionCaption &) = delete;
    CQuestionCaption &operator=(const CQuestionCaption &) = delete;

private:
    QString m_previous;
};

class QtUiServices : public UiServices {
public:
    explicit QtUiServices(CMainFrame *frame = nullptr);
    ~QtUiServices() override;
    void SetFrame(CMainFrame *frame);

    void Message(const std::string &text, MsgIcon icon, const std::string &caption) override;
    Answer AskYesNo(const std::string &text, Answer defaultAnswer) override;
    Answer AskYesNoCancel(const std::string &text, Answer defaultAnswer) override;
    void ProgressBegin(int lower, int upper) override;
    void ProgressSetPos(int pos) override;
    void ProgressStep(int by) override;
    void ProgressEnd() override;
    bool ProgressCancelled() override;
    void BeginBusy() override;
    void EndBusy() override;
    void SetStatusText(const std::string &text) override;
    std::string ChooseOpenFile(const std::string &title, const std::string &filter,
                               const std::string &initial) override;
    std::string ChooseSaveFile(const std::string &title, const std::string &filter,
                               const std::string &initial) override;
    std::vector<std::string> ChooseOpenFiles(const std::string &title, const std::string &filter,
                                             const std::string &initial) override;
    bool ChooseColour(COLORREF *colour) override;

    int BusyDepth() const { return m_busy; }
    bool ProgressRunning() const { return m_progressActive; }

private:
    class ProgressGuard;
    // How often, at most, a long operation that steps its progress lets the
    // window draw and handle its events (milliseconds).
    static constexpr int kRepaintInterval = 50;
    // Lets the window repaint, with the bar at the latest position, and hear
    // Esc while a long operation runs on this thread; at most every
    // kRepaintInterval, however often the operation begins a bar or steps
    // it. Between those times a step only notes the position.
    void KeepResponsive();
    // Progress reported from another thread is only noted; the window's
    // thread shows it when it next steps or asks about Esc.
    bool OnWindowThread() const;
    void StartGuard();
    QWidget *Parent() const;
    std::string ChooseFile(bool save, const std::string &title, const std::string &filter,
                           const std::string &initial);
    // mode: a QFileDialog::FileMode.
    std::vector<std::string> ChooseFiles(int mode, const std::string &title, const std::string &filter,
                                         const std::string &initial);

    QPointer<CMainFrame> m_frame;
    int m_busy = 0;
    std::atomic<int> m_progressLower{0}, m_progressUpper{100}, m_progressPos{0};
    bool m_progressActive = false;
    bool m_watchingIdle = false;
    // Esc while the progress bar showed. It holds for the rest of the
    // operation (its later stages ask too) and is forgotten once the event
    // loop has waited for the person again.
    std::atomic<bool> m_cancelled{false};
    std::unique_ptr<ProgressGuard> m_guard;
    QElapsedTimer m_sinceEvents;
};

#endif
