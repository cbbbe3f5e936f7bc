// The text log of a run without a person watching: the command line's "-l"
// log and the batch dialog's log. A step that failed is followed, on the
// lines after it, by why: the messages the step gave (a reader's own
// reason, a writer's "Can not write the file.") and the file that could not
// be read or written with the system's reason.
#ifndef ZEL_APP_BATCHLOG_H
#define ZEL_APP_BATCHLOG_H

#include <cstdio>
#include <string>
#include <vector>

class QuietUiServices;

class CBatchLog {
public:
    // Until a file is opened (or stderr chosen) the lines go nowhere.
    CBatchLog() = default;
    CBatchLog(const CBatchLog &) = delete;
    CBatchLog &operator=(const CBatchLog &) = delete;
    ~CBatchLog() { Close(); }

    // mode "ab" adds to the file, "wb" starts it anew. False when it cannot
    // be opened: the lines then go nowhere.
    bool Open(const std::string &path, const char *mode);
    // The lines go to stderr.
    void ToStderr()
    {
        Close();
        m_toStderr = true;
    }
    // Writes the reasons still waiting and closes the file.
    void Close();
    // Whether the open log file is the file at path (the same device and
    // inode, whatever the names).
    bool IsFile(const std::string &path) const;

    // A message of the run: written on the lines after the next line of
    // the log, which says what failed.
    void Reason(const std::string &text);
    // One piece of the log, as text with CR LF line ends.
    void Line(const std::string &text);
    // The piece of a step that succeeded, after what the step had to say
    // (a note on what it did belongs to it, not to the step after it).
    void Success(const std::string &text);
    // The piece of a step that failed, then why: the step's messages and
    // the file that could not be read or written, with its reason.
    void Failure(const std::string &text);
    // Every message of the services becomes a reason.
    void Hear(QuietUiServices &ui);

private:
    void Write(const std::string &text);
    void WriteReasons();

    FILE *m_fp = nullptr;
    bool m_toStderr = false;
    bool m_atLineStart = true;
    // A reason ends its line only when the next text does not begin with a
    // line end of its own, so logs whose pieces start with "\n" get no
    // empty line after it.
    bool m_lineEndOwed = false;
    std::vector<std::string> m_reasons;
};

#endif
