/*
 * Writes a run's log so that the reasons for a failure stand below the line reporting it. Reason
 * only queues text: Line writes its piece and then the queue, Success writes the queue first, and
 * Failure queues the last file error before calling Line. Write is the single way out, to the
 * file, stderr or nowhere.
 */
#include "app/BatchLog.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/SafeFile.h"
#include "platform/UiServices.h"

bool CBatchLog::Open(const std::string &path, const char *mode)
{
    Close();
    m_toStderr = false;
    m_fp = std::fopen(path.c_str(), mode);
    if (!m_fp)
        NoteFileError(path, errno);
    return m_fp != nullptr;
}

bool CBatchLog::IsFile(const std::string &path) const
{
    struct stat open, named;
    return m_fp && fstat(fileno(m_fp), &open) == 0 && ::stat(path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

void CBatchLog::Close()
{
    // Reasons go first because they may leave a line end owed, which must be written while the
    // file is open.
    WriteReasons();
    if (m_lineEndOwed) {
        m_lineEndOwed = false;
        Write("\n");
    }
    if (m_fp) {
        std::fclose(m_fp);
        m_fp = nullptr;
    }
}

void CBatchLog::Reason(const std::string &text)
{
    m_reasons.push_back(text);
}

void CBatchLog::Line(const std::string &text)
{
    Write(text);
    WriteReasons();
    // Otherwise a later Failure would report this step's file error as its own.
    ForgetFileError();
}

void CBatchLog::Success(const std::string &text)
{
    WriteReasons();
    Line(text);
}

void CBatchLog::Failure(const std::string &text)
{
    // A message that told the file's reason already stands for it.
    const std::string file = LastFileError();
    if (!file.empty() && std::none_of(m_reasons.begin(), m_reasons.end(), [&file](const std::string &reason) {
            return reason.find(file) != std::string::npos;
        }))
        Reason(file);
    Line(text);
}

void CBatchLog::Hear(QuietUiServices &ui)
{
    // The callback gets a bare pointer, so this log must exist whenever ui delivers a message.
    ui.SetLog([](const std::string &line, void *log) { static_cast<CBatchLog *>(log)->Reason(line); }, this);
}

void CBatchLog::WriteReasons()
{
    std::vector<std::string> reasons;
    reasons.swap(m_reasons);
    for (std::string reason : reasons) {
        while (!reason.empty() && reason.back() == '\n')
            reason.pop_back();
        if (reason.empty())
            continue;
        // After "\nError" the reasons A and B give "\nError\nA\nB" with a line end owed; a next
        // piece "\nStart" supplies it, while "Done" gets one put before it.
        if (!m_atLineStart)
            Write("\n");
        Write(reason);
        m_lineEndOwed = true;
    }
}

void CBatchLog::Write(const std::string &text)
{
    if (text.empty())
        return;
    if (m_lineEndOwed) {
        m_lineEndOwed = false;
        if (text[0] != '\n')
            Write("\n");
    }
    m_atLineStart = text.back() == '\n';
    if (m_fp) {
        // A text file of the program: CR LF line ends. Flushed piece by
        // piece, so that the log tells how far a run came even if it never
        // ends.
        std::string out;
        out.reserve(text.size() + 8);
        for (char c : text) {
            // Callers pass a bare \n; a \r\n would come out as \r\r\n.
            if (c == '\n')
                out += '\r';
            out += c;
        }
        std::fwrite(out.data(), 1, out.size(), m_fp);
        std::fflush(m_fp);
    } else if (m_toStderr) {
        std::fputs(text.c_str(), stderr);
    }
}
