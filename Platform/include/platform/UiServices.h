// What the core asks of the user interface: messages, questions, progress,
// the busy cursor, status text, file and colour choosers. The Qt
// implementation lives with the application; the quiet one serves batch
// runs (never blocks, answers with the default); the recording one serves
// tests.
#ifndef PLATFORM_UISERVICES_H
#define PLATFORM_UISERVICES_H

#include <deque>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

enum class MsgIcon { None, Information, Warning, Error, Question };

enum class Answer { Yes, No, Cancel, Ok };

class UiServices {
public:
    virtual ~UiServices() = default;

    virtual void Message(const std::string &text, MsgIcon icon = MsgIcon::Warning,
                         const std::string &caption = std::string()) = 0;
    // Yes or No; defaultAnswer is what a windowless run takes.
    virtual Answer AskYesNo(const std::string &text, Answer defaultAnswer = Answer::Yes) = 0;
    virtual Answer AskYesNoCancel(const std::string &text, Answer defaultAnswer = Answer::Yes) = 0;

    // Progress in the status bar: a range, then steps or positions, then end.
    virtual void ProgressBegin(int lower, int upper) = 0;
    virtual void ProgressSetPos(int pos) = 0;
    virtual void ProgressStep(int by = 1) = 0;
    virtual void ProgressEnd() = 0;
    // Whether the person asked the long operation under way to stop (Esc
    // while the progress bar shows). Long operations ask between steps and
    // end early, keeping what they had finished; quiet services never stop.
    virtual bool ProgressCancelled() { return false; }

    virtual void BeginBusy() = 0;
    virtual void EndBusy() = 0;
    virtual void SetStatusText(const std::string &text) = 0;

    // File choosers: filter in the form "Images (*.tif *.png)|All files (*)".
    // An empty result means the user cancelled.
    virtual std::string ChooseOpenFile(const std::string &title, const std::string &filter,
                                       const std::string &initial = std::string()) = 0;
    virtual std::string ChooseSaveFile(const std::string &title, const std::string &filter,
                                       const std::string &initial = std::string()) = 0;
    // Several existing files at once, in the order chosen; empty when
    // cancelled. Services without such a chooser offer the single one.
    virtual std::vector<std::string> ChooseOpenFiles(const std::string &title, const std::string &filter,
                                                     const std::string &initial = std::string())
    {
        std::string path = ChooseOpenFile(title, filter, initial);
        if (path.empty())
            return {};
        return {path};
    }
    // False when cancelled; *colour holds the start colour and receives the choice.
    virtual bool ChooseColour(COLORREF *colour) = 0;
};

// The services in force for the core; quiet until the application installs its own.
UiServices &Ui();
// Installs services (not owned); null restores the quiet ones. Returns the previous.
UiServices *SetUi(UiServices *ui);

// Batch runs: messages go to a log callback or stderr, questions take their
// default, choosers are cancelled, nothing waits for a person.
class QuietUiServices : public UiServices {
public:
    // The log receives each message as one line; without one, stderr.
    void SetLog(void (*log)(const std::string &line, void *ctx), void *ctx);
    // A time budget in seconds from now (0: none): once it is spent, long
    // operations are asked to stop, as Esc stops them in the application.
    void SetTimeBudget(double seconds);
    bool BudgetSpent() const;
    bool ProgressCancelled() override { return BudgetSpent(); }

    void Message(const std::string &text, MsgIcon icon, const std::string &caption) override;
    Answer AskYesNo(const std::string &text, Answer defaultAnswer) override;
    Answer AskYesNoCancel(const std::string &text, Answer defaultAnswer) override;
    void ProgressBegin(int, int) override {}
    void ProgressSetPos(int) override {}
    void ProgressStep(int) override {}
    void ProgressEnd() override {}
    void BeginBusy() override {}
    void EndBusy() override {}
    void SetStatusText(const std::string &) override {}
    std::string ChooseOpenFile(const std::string &, const std::string &, const std::string &) override { return {}; }
    std::string ChooseSaveFile(const std::string &, const std::string &, const std::string &) override { return {}; }
    bool ChooseColour(COLORREF *) override { return false; }

private:
    void Emit(const std::string &line);
    void (*m_log)(const std::string &, void *) = nullptr;
    void *m_logCtx = nullptr;
    double m_deadline = 0.0; // on the steady clock, seconds; 0 none
};

// Hands every call on to the services it was made over: the person's part
// (messages, questions, choosers) to one, the progress part (progress, Esc,
// the busy cursor, status text) to another, or both to the same. A service
// that changes a call (notes the messages) derives and overrides only that.
class PassThroughUiServices : public UiServices {
public:
    explicit PassThroughUiServices(UiServices &outer) : m_person(outer), m_progress(outer) {}
    // Only stored: either may be a member of a derived class, made after this.
    PassThroughUiServices(UiServices &person, UiServices &progress) : m_person(person), m_progress(progress) {}

    void Message(const std::string &text, MsgIcon icon, const std::string &caption) override
    {
        m_person.Message(text, icon, caption);
    }
    Answer AskYesNo(const std::string &text, Answer defaultAnswer) override
    {
        return m_person.AskYesNo(text, defaultAnswer);
    }
    Answer AskYesNoCancel(const std::string &text, Answer defaultAnswer) override
    {
        return m_person.AskYesNoCancel(text, defaultAnswer);
    }
    std::string ChooseOpenFile(const std::string &title, const std::string &filter,
                               const std::string &initial) override
    {
        return m_person.ChooseOpenFile(title, filter, initial);
    }
    std::string ChooseSaveFile(const std::string &title, const std::string &filter,
                               const std::string &initial) override
    {
        return m_person.ChooseSaveFile(title, filter, initial);
    }
    std::vector<std::string> ChooseOpenFiles(const std::string &title, const std::string &filter,
                                             const std::string &initial) override
    {
        return m_person.ChooseOpenFiles(title, filter, initial);
    }
    bool ChooseColour(COLORREF *colour) override { return m_person.ChooseColour(colour); }

    void ProgressBegin(int lower, int upper) override { m_progress.ProgressBegin(lower, upper); }
    void ProgressSetPos(int pos) override { m_progress.ProgressSetPos(pos); }
    void ProgressStep(int by) override { m_progress.ProgressStep(by); }
    void ProgressEnd() override { m_progress.ProgressEnd(); }
    bool ProgressCancelled() override { return m_progress.ProgressCancelled(); }
    void BeginBusy() override { m_progress.BeginBusy(); }
    void EndBusy() override { m_progress.EndBusy(); }
    void SetStatusText(const std::string &text) override { m_progress.SetStatusText(text); }

private:
    UiServices &m_person;
    UiServices &m_progress;
};

// Tests: records every text and takes scripted answers (the default when the script is empty).
class RecordingUiServices : public UiServices {
public:
    struct Event {
        std::string kind; // "message", "yesno", "yesnocancel", "status", "progress", "open", "save", "colour"
        std::string text;
        MsgIcon icon = MsgIcon::None;
    };

    std::vector<Event> events;
    std::deque<Answer> answers;        // taken by the questions in order
    std::deque<std::string> fileNames; // taken by the file choosers in order
    std::deque<COLORREF> colours;      // taken by the colour chooser
    int progressLower = 0, progressUpper = 0, progressPos = 0, progressSteps = 0;
    int busyDepth = 0;
    std::string status;

    // Texts of the messages shown, in order.
    std::vector<std::string> Messages() const;
    // The first line of each: a message's own text, without the file and
    // the system's reason that may follow it.
    std::vector<std::string> FirstLines() const;
    bool Saw(const std::string &text) const;

    void Message(const std::string &text, MsgIcon icon, const std::string &caption) override;
    Answer AskYesNo(const std::string &text, Answer defaultAnswer) override;
    Answer AskYesNoCancel(const std::string &text, Answer defaultAnswer) override;
    void ProgressBegin(int lower, int upper) override;
    void ProgressSetPos(int pos) override;
    void ProgressStep(int by) override;
    void ProgressEnd() override;
    void BeginBusy() override { busyDepth++; }
    void EndBusy() override { busyDepth--; }
    void SetStatusText(const std::string &text) override;
    std::string ChooseOpenFile(const std::string &title, const std::string &, const std::string &) override;
    std::string ChooseSaveFile(const std::string &title, const std::string &, const std::string &) override;
    bool ChooseColour(COLORREF *colour) override;
};

// Installs a set of services for the length of a scope.
class ScopedUi {
public:
    explicit ScopedUi(UiServices &ui) : m_prev(SetUi(&ui)) {}
    ~ScopedUi() { SetUi(m_prev); }
    ScopedUi(const ScopedUi &) = delete;
    ScopedUi &operator=(const ScopedUi &) = delete;

private:
    UiServices *m_prev;
};

#endif
