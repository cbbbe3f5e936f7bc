#include "platform/TextFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <vector>

namespace {

locale_t CLocale()
{
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

// Switches this thread to the C locale for the length of a scope.
class CLocaleScope {
public:
    CLocaleScope() : m_old(uselocale(CLocale())) {}
    ~CLocaleScope() { uselocale(m_old); }

private:
    locale_t m_old;
};

// After a conversion with errno cleared: true when it took some of s, in
// range, and only white space follows what it took.
bool WholeNumber(const char *s, const char *end)
{
    if (end == s)
        return false;
    while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n')
        end++;
    return *end == '\0' && errno != ERANGE;
}

std::string ToCrLf(const std::string &text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

} // namespace

std::string FormatCv(const char *fmt, va_list ap)
{
    CLocaleScope c;
    va_list ap2;
    va_copy(ap2, ap);
    char small[256];
    int n = std::vsnprintf(small, sizeof small, fmt, ap);
    if (n < 0) {
        va_end(ap2);
        return std::string();
    }
    if (static_cast<size_t>(n) < sizeof small) {
        va_end(ap2);
        return std::string(small, n);
    }
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), fmt, ap2);
    va_end(ap2);
    return std::string(big.data(), n);
}

std::string FormatC(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string s = FormatCv(fmt, ap);
    va_end(ap);
    return s;
}

void AppendFixed(std::string &out, double value, int decimals)
{
    // std::to_chars with a precision is defined as printf in the C locale.
    char text[400]; // the longest fixed form of a double with up to 40 decimals
    decimals = std::clamp(decimals, 0, 40);
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (r.ec == std::errc())
        out.append(text, r.ptr);
    else
        out += FormatC("%.*f", decimals, value);
}

double StrToDoubleC(const char *s, char **end)
{
    return strtod_l(s, end, CLocale());
}

bool ParseDouble(const std::string &text, double *out)
{
    const char *s = text.c_str();
    char *end = nullptr;
    errno = 0;
    double v = strtod_l(s, &end, CLocale());
    if (!WholeNumber(s, end))
        return false;
    *out = v;
    return true;
}

bool ParseInt(const std::string &text, long *out)
{
    const char *s = text.c_str();
    char *end = nullptr;
    errno = 0;
    long v = std::strtol(s, &end, 10);
    if (!WholeNumber(s, end))
        return false;
    *out = v;
    return true;
}

bool ParseLeadingInt32(const std::string &text, int32_t *out)
{
    const char *s = text.c_str();
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\v' || *s == '\f' || *s == '\r')
        s++;
    char *end = nullptr;
    errno = 0;
    const long long v = std::strtoll(s, &end, 10);
    if (end == s || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        return false;
    *out = static_cast<int32_t>(v);
    return true;
}

int ScanC(const char *s, const char *fmt, ...)
{
    CLocaleScope c;
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsscanf(s, fmt, ap);
    va_end(ap);
    return n;
}

TextFileWriter::TextFileWriter(const std::string &path)
    : m_own(std::make_unique<SafeFileWriter>(path)), m_file(m_own.get())
{
}

TextFileWriter::TextFileWriter(SafeFileWriter &member) : m_file(&member) {}

void TextFileWriter::Write(const std::string &text)
{
    if (!m_file->IsOpen())
        return;
    const std::string out = ToCrLf(text);
    std::fwrite(out.data(), 1, out.size(), m_file->Stream());
}

void TextFileWriter::WriteLine(const std::string &line)
{
    Write(line);
    Write("\n");
}

void TextFileWriter::Printf(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string s = FormatCv(fmt, ap);
    va_end(ap);
    Write(s);
}

bool TextFileWriter::Close()
{
    if (m_own)
        return m_file->Commit();
    return m_file->IsOpen() && std::ferror(m_file->Stream()) == 0;
}

TextLineReader::TextLineReader(const std::string &path)
{
    m_fp = OpenRegularFile(path);
}

TextLineReader::~TextLineReader()
{
    if (m_fp)
        std::fclose(m_fp);
}

bool TextLineReader::ReadLine(std::string &line)
{
    line.clear();
    if (!m_fp)
        return false;
    int c;
    bool any = false;
    while ((c = std::fgetc(m_fp)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        line += static_cast<char>(c);
    }
    if (!any)
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    m_lineNumber++;
    return true;
}

void StripLineEnd(std::string &line)
{
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
}
