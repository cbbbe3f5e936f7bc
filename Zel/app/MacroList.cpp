#include "app/MacroList.h"

#include <cstdio>
#include <memory>

#include "platform/SafeFile.h"
#include "platform/UiServices.h"

int CMacroList::ReadFile(const char *path)
{
    std::unique_ptr<FILE, FileCloser> fp(path ? OpenRegularFile(path) : nullptr);
    if (!fp) {
        Ui().Message("Error opening macro file.", MsgIcon::Error);
        return 0;
    }
    // Lines are gathered first: a file that is no script adds nothing.
    std::vector<std::string> lines;
    std::string line;
    bool pending = false; // characters after the last line end
    int c;
    while ((c = std::fgetc(fp.get())) != EOF) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
            line.clear();
            pending = false;
            continue;
        }
        if (c == '\0')
            return 0;
        line += static_cast<char>(c);
        pending = true;
    }
    if (std::ferror(fp.get()))
        return 0;
    if (pending) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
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
