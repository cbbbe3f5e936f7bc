/*
 * Holds the current user-interface services and two implementations that need no user at the
 * screen. Ui() gives the installed object, or a quiet default when none is set. The quiet one
 * writes messages to a log callback or stderr and answers questions from the caller's default. The
 * recording one appends events to a list and takes its replies from queues filled beforehand, so a
 * caller can inspect afterwards what was asked and shown.
 */
#include "platform/UiServices.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

QuietUiServices &DefaultUi()
{
    // Built on the first call, so it is ready even when Ui() is used during static initialisation.
    static QuietUiServices quiet;
    return quiet;
}

UiServices *g_ui = nullptr;

} // namespace

UiServices &Ui()
{
    return g_ui ? *g_ui : DefaultUi();
}

// Returns the previous pointer so that the caller can put it back later. Null brings back the
// quiet default. Nothing here deletes either object, so an installed one must outlive its use
// through Ui().
UiServices *SetUi(UiServices *ui)
{
    UiServices *prev = g_ui;
    g_ui = ui;
    return prev;
}

void QuietUiServices::SetLog(void (*log)(const std::string &, void *), void *ctx)
{
    m_log = log;
    m_logCtx = ctx;
}

namespace {

double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

void QuietUiServices::SetTimeBudget(double seconds)
{
    // The deadline is a steady-clock time, so changes to the system clock do not move it. Zero or
    // a negative budget stores 0.0, which BudgetSpent() reads as no limit.
    m_deadline = seconds > 0.0 ? SteadySeconds() + seconds : 0.0;
}

bool QuietUiServices::BudgetSpent() const
{
    return m_deadline > 0.0 && SteadySeconds() >= m_deadline;
}

void QuietUiServices::Emit(const std::string &line)
{
    if (m_log)
        m_log(line, m_logCtx);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

void QuietUiServices::Message(const std::string &text, MsgIcon, const std::string &)
{
    Emit(text);
}

Answer QuietUiServices::AskYesNo(const std::string &, Answer defaultAnswer)
{
    // Anything but No becomes Yes, so a two-way question gets a two-way answer; AskYesNoCancel
    // passes the default through unchanged.
    return defaultAnswer == Answer::No ? Answer::No : Answer::Yes;
}

Answer QuietUiServices::AskYesNoCancel(const std::string &, Answer defaultAnswer)
{
    return defaultAnswer;
}

std::vector<std::string> RecordingUiServices::Messages() const
{
    std::vector<std::string> out;
    for (const Event &e : events)
        if (e.kind == "message")
            out.push_back(e.text);
    return out;
}

std::vector<std::string> RecordingUiServices::FirstLines() const
{
    std::vector<std::string> out = Messages();
    // Without a newline, find gives npos, on which erase would throw; min turns it into the size,
    // which erases nothing. "a\nb" becomes "a".
    for (std::string &text : out)
        text.erase(std::min(text.find('\n'), text.size()));
    return out;
}

bool RecordingUiServices::Saw(const std::string &text) const
{
    for (const Event &e : events)
        if (e.text == text)
            return true;
    return false;
}

void RecordingUiServices::Message(const std::string &text, MsgIcon icon, const std::string &)
{
    events.push_back({"message", text, icon});
}

Answer RecordingUiServices::AskYesNo(const std::string &text, Answer defaultAnswer)
{
    events.push_back({"yesno", text, MsgIcon::Question});
    // The question is recorded even when no answer is queued. Queued answers are used front first,
    // from the same queue as AskYesNoCancel.
    if (answers.empty())
        return defaultAnswer;
    Answer a = answers.front();
    answers.pop_front();
    return a;
}

Answer RecordingUiServices::AskYesNoCancel(const std::string &text, Answer defaultAnswer)
{
    events.push_back({"yesnocancel", text, MsgIcon::Question});
    if (answers.empty())
        return defaultAnswer;
    Answer a = answers.front();
    answers.pop_front();
    return a;
}

void RecordingUiServices::ProgressBegin(int lower, int upper)
{
    progressLower = lower;
    progressUpper = upper;
    progressPos = lower;
    events.push_back({"progress", "begin", MsgIcon::None});
}

void RecordingUiServices::ProgressSetPos(int pos)
{
    // Moves of the position add no event; only the begin and end of progress do.
    progressPos = pos;
}

void RecordingUiServices::ProgressStep(int by)
{
    progressPos += by;
    progressSteps++;
}

void RecordingUiServices::ProgressEnd()
{
    events.push_back({"progress", "end", MsgIcon::None});
}

void RecordingUiServices::SetStatusText(const std::string &text)
{
    status = text;
    events.push_back({"status", text, MsgIcon::None});
}

std::string RecordingUiServices::ChooseOpenFile(const std::string &title, const std::string &, const std::string &)
{
    events.push_back({"open", title, MsgIcon::None});
    // An empty name is returned once the queue runs out. Open and save share this queue, so names
    // must be queued in the order the choosers are called.
    if (fileNames.empty())
        return {};
    std::string f = fileNames.front();
    fileNames.pop_front();
    return f;
}

std::string RecordingUiServices::ChooseSaveFile(const std::string &title, const std::string &, const std::string &)
{
    events.push_back({"save", title, MsgIcon::None});
    if (fileNames.empty())
        return {};
    std::string f = fileNames.front();
    fileNames.pop_front();
    return f;
}

bool RecordingUiServices::ChooseColour(COLORREF *colour)
{
    events.push_back({"colour", "", MsgIcon::None});
    // With no colour queued, the caller's value stays untouched and false is returned.
    if (colours.empty())
        return false;
    *colour = colours.front();
    colours.pop_front();
    return true;
}
