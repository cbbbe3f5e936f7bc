#include "app/MacroList.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include "platform/SafeFile.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"

int CMacroList::ReadFile(const char *path)
{
    const std::string name = path ? path : "";
    m_whyNotRead.clear();
    std::unique_ptr<FILE, FileCloser> fp(path ? OpenRegularFile(path) : nullptr);
    if (!fp) {
        m_whyNotRead = name + ": " + FileErrorText(errno);
        Ui().Message("Error opening macro file.", MsgIcon::Error);
        return 0;
    }
    // Lines are gathered first: a file that is no script adds nothing.
    std::vector<std::string> lines;
    std::string line;
    bool pending = false; // characters after the last line end
    long long offset = 0;
    int c;
    while ((c = std::fgetc(fp.get())) != EOF) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
            line.clear();
            pending = false;
            offset++;
            continue;
        }
        if (c == '\0') {
            // Text saved as UTF-16 starts with its byte order mark, or has
            // a NUL beside every character of its first line.
            const bool utf16 = (lines.empty() && line.size() >= 2 &&
                                ((line[0] == '\xFF' && line[1] == '\xFE') || (line[0] == '\xFE' && line[1] == '\xFF'))) ||
                               offset <= 1;
            m_whyNotRead = name + (utf16 ? ": it is UTF-16 text; a script is plain text (ASCII or UTF-8), one command "
                                           "a line."
                                         : FormatC(": it holds a NUL byte at byte %lld, as binary files do; a script is "
                                                   "plain text, one command a line.",
                                                   offset));
            return 0;
        }
        line += static_cast<char>(c);
        pending = true;
        offset++;
    }
    if (std::ferror(fp.get())) {
        m_whyNotRead = name + ": " + FileErrorText(errno ? errno : EIO);
        return 0;
    }
    if (pending) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    // Editors on some systems begin UTF-8 text with a byte order mark; it
    // is no part of the first command.
    if (!lines.empty() && lines.front().compare(0, 3, "\xEF\xBB\xBF") == 0)
        lines.front().erase(0, 3);
    if (lines.empty())
        m_whyNotRead = name + ": the file is empty.";
    m_lines.insert(m_lines.end(), lines.begin(), lines.end());
    return static_cast<int>(lines.size());
}

BOOL CMacroList::WriteFile(const char *path) const
{
    if (path && *path) {
        SafeFileWriter out(path);
        if (out.IsOpen()) {
            for (const std::string &line : m_lines) {
                std::fwrite(line.data(), 1, line.size(), out.Stream());
                std::fputs("\r\n", out.Stream());
            }
            if (out.Commit())
                return TRUE;
        }
    }
    Ui().Message("Error opening macro file. Not saved.", MsgIcon::Error);
    return FALSE;
}
