// Reading the text side files of text blocks, notes and character sets:
// the whole file is read at once and handed out line by line, each line
// telling whether a line end closed it. The headers of these files must end
// with a line end, and the last line of a file keeps all of its characters
// when none follows it.
#ifndef ZEL_VECTOR_SIDEFILETEXT_H
#define ZEL_VECTOR_SIDEFILETEXT_H

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/SafeFile.h"

class SideFileLines {
public:
    // False when the file cannot be read.
    bool Open(const std::string &path)
    {
        m_pos = 0;
        return ReadWholeFile(path, m_bytes);
    }

    // The next line without its line end (LF or CR LF); false at the end of
    // the file. *hadEnd tells whether a line end followed the line.
    bool Next(std::string &line, bool *hadEnd = nullptr)
    {
        line.clear();
        if (m_pos >= m_bytes.size())
            return false;
        size_t end = m_pos;
        while (end < m_bytes.size() && m_bytes[end] != '\n')
            end++;
        const bool closed = end < m_bytes.size();
        line.assign(reinterpret_cast<const char *>(m_bytes.data()) + m_pos, end - m_pos);
        if (closed && !line.empty() && line.back() == '\r')
            line.pop_back();
        m_pos = closed ? end + 1 : end;
        if (hadEnd)
            *hadEnd = closed;
        return true;
    }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_pos = 0;
};

// ASCII comparison without regard to letter case.
inline bool SideFileEqualsNoCase(const std::string &a, const char *b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; i++)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && b[i] == '\0';
}

// The text with every carriage return and line feed replaced by a space,
// for formats in which a value takes exactly one line.
inline std::string SideFileOneLine(const std::string &text)
{
    std::string out(text);
    for (char &c : out)
        if (c == '\r' || c == '\n')
            c = ' ';
    return out;
}

#endif
