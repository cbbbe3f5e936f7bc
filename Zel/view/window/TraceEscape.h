// While a line follower runs on the user-interface thread, the person can
// stop it with Esc. For the length of a CTraceEscapeScope the follower's
// poll lets the window repaint and its timers run, takes Esc key presses
// for itself, and holds back every other input (mouse, keys, closing a
// window) until the trace is over, when it is delivered in its order: no
// click, release or close is lost, and none reaches the tool or the
// document in the middle of the trace.
#ifndef ZEL_VIEW_TRACEESCAPE_H
#define ZEL_VIEW_TRACEESCAPE_H

#include <memory>

class CEscapePoll;

class CTraceEscapeScope {
public:
    CTraceEscapeScope();
    ~CTraceEscapeScope();
    CTraceEscapeScope(const CTraceEscapeScope &) = delete;
    CTraceEscapeScope &operator=(const CTraceEscapeScope &) = delete;

    // Whether an Esc press has been seen since the scope began.
    bool EscapeSeen() const;

    class Poll;

private:
    std::unique_ptr<Poll> m_poll;
    CEscapePoll *m_previous;
};

#endif
