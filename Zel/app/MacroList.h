// A script in memory: its lines in file order, without line ends, and the
// ".cmd" script files they are read from and written to.
#ifndef ZEL_APP_MACROLIST_H
#define ZEL_APP_MACROLIST_H

#include <cstddef>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

class CMacroList {
public:
    // The longest command line a script may hold (characters, line end
    // excluded); comment lines may be longer.
    static constexpr size_t kMaxLineLength = 255;

    int GetCount() const { return static_cast<int>(m_lines.size()); }
    bool IsEmpty() const { return m_lines.empty(); }
    const std::string &GetAt(int index) const { return m_lines.at(static_cast<size_t>(index)); }
    void AddTail(const std::string &line) { m_lines.push_back(line); }
    void RemoveAll() { m_lines.clear(); }
    const std::vector<std::string> &Lines() const { return m_lines; }
    std::vector<std::string>::const_iterator begin() const { return m_lines.begin(); }
    std::vector<std::string>::const_iterator end() const { return m_lines.end(); }

    // Appends the file's lines whole, of any length (the list is not
    // emptied first), and returns how many: 0 when the file cannot be
    // opened (after "Error opening macro file."), is empty, or is no script
    // (a NUL byte refuses the whole file). A line is never cut, so that no
    // part of a line runs as a command of its own; the interpreter refuses
    // a command line longer than kMaxLineLength. LF and CR LF line ends; a
    // last line without a line end counts.
    int ReadFile(const char *path);
    // Why the last ReadFile gave 0 lines, for the message after "Error
    // reading script file.": the file's name and what is wrong with it
    // ("holds no lines", "is UTF-16 text", "holds a NUL byte", the
    // system's reason); "" after a read that gave lines.
    const std::string &WhyNotRead() const { return m_whyNotRead; }
    // Writes every line followed by CR LF, through a temporary file renamed
    // into place. FALSE after "Error opening macro file. Not saved." when
    // the file cannot be written (a former file stays).
    BOOL WriteFile(const char *path) const;

private:
    std::vector<std::string> m_lines;
    std::string m_whyNotRead;
};

#endif
