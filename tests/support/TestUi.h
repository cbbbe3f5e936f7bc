// What a test's recorded user interface was asked.
#ifndef ZEL_TESTS_TESTUI_H
#define ZEL_TESTS_TESTUI_H

#include <string>
#include <vector>

#include "platform/UiServices.h"

// The texts of the yes/no questions, in the order they were asked.
inline std::vector<std::string> YesNoQuestions(const RecordingUiServices &ui)
{
    std::vector<std::string> out;
    for (const auto &e : ui.events)
        if (e.kind == "yesno")
            out.push_back(e.text);
    return out;
}

// How many events of the kind ("yesno", "message", ...) were recorded.
inline int CountEvents(const RecordingUiServices &ui, const std::string &kind)
{
    int n = 0;
    for (const auto &e : ui.events)
        n += e.kind == kind;
    return n;
}

// Every message shown, one a line, for finding a text in any of them and
// showing them all when it is missing.
inline std::string MessageText(const RecordingUiServices &ui)
{
    std::string all;
    for (const std::string &m : ui.Messages())
        all += m + "\n";
    return all;
}

// A recording user interface for the length of a scope: the messages of one test.
struct ScopedRecording {
    RecordingUiServices ui;
    ScopedUi scope{ui};
};

#endif
