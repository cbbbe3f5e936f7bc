/*
 * Keeps a trace interruptible without letting other input act on the program. The scope installs a
 * poll for the line follower; each poll pumps the Qt event loop, and an application-wide event
 * filter records Esc, stores other input and lets the rest through. Ending the scope restores the
 * previous poll, then reposts the stored events.
 */
#include "view/window/TraceEscape.h"

#include <memory>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>

#include "vectorize/LineFollower.h"

namespace {

bool IsHeldBack(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Close:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

bool IsEscape(QEvent *event)
{
    return static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape;
}

} // namespace

class CTraceEscapeScope::Poll : public QObject, public CEscapePoll {
public:
    Poll() { QCoreApplication::instance()->installEventFilter(this); }
    ~Poll() override
    {
        // Removed before reposting, so the filter cannot take the events a second time.
        QCoreApplication::instance()->removeEventFilter(this);
        // What the person did during the trace, in its order.
        for (auto &held : m_held)
            if (held.first)
                QCoreApplication::postEvent(held.first, held.second.release());
    }

    bool EscapePressed() override
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return m_escape;
    }

    bool m_escape = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        // An accepted override makes Qt send the key as a plain KeyPress, which comes back through
        // this filter.
        if (type == QEvent::ShortcutOverride) {
            // No shortcut starts a command during the trace; Esc is ours.
            event->accept();
            return true;
        }
        if (type == QEvent::KeyPress && IsEscape(event)) {
            m_escape = true;
            return true;
        }
        if (type == QEvent::KeyRelease && IsEscape(event))
            return true;
        if (!IsHeldBack(type))
            return false;
        // Qt destroys the original after delivery, hence the clone; the QPointer turns null if the
        // target is deleted meanwhile.
        m_held.emplace_back(QPointer<QObject>(watched), std::unique_ptr<QEvent>(event->clone()));
        return true;
    }

private:
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> m_held;
};

CTraceEscapeScope::CTraceEscapeScope() : m_poll(std::make_unique<Poll>()), m_previous(SetEscapePoll(m_poll.get()))
{
}

CTraceEscapeScope::~CTraceEscapeScope()
{
    // Must come before m_poll is destroyed, or the follower would keep a dangling pointer.
    SetEscapePoll(m_previous);
}

bool CTraceEscapeScope::EscapeSeen() const
{
    return m_poll->m_escape;
}
