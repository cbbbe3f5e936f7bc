#include "platform/TextFile.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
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

// Bytes of text between two starts of writing back to the disk.
const size_t kWritebackBytes = size_t(8) << 20;

// True when every "\n" of the text follows a "\r".
bool HasCrLfEndsOnly(const std::string &text)
{
    const char *begin = text.data(), *end = begin + text.size();
    for (const char *p = begin; (p = static_cast<const char *>(std::memchr(p, '\n', static_cast<size_t>(end - p))));
         p++)
        if (p == begin || p[-1] != '\r')
            return false;
    return true;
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

namespace {

const char kDigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                           "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                           "8081828384858687888990919293949596979899";

// The decimal digits of v, no sign, no padding: counted first, then
// written from the last, two at a time, straight into the text.
char *WriteDigits(char *text, uint64_t v)
{
    size_t n = 1;
    for (uint64_t limit = 10; n < 20 && v >= limit; limit *= 10)
        n++;
    char *p = text + n;
    while (v >= 100) {
        const unsigned pair = static_cast<unsigned>(v % 100) * 2;
        v /= 100;
        *--p = kDigitPairs[pair + 1];
        *--p = kDigitPairs[pair];
    }
    if (v >= 10) {
        *--p = kDigitPairs[v * 2 + 1];
        *--p = kDigitPairs[v * 2];
    } else {
        *--p = static_cast<char>('0' + v);
    }
    return text + n;
}

// The exact value of |value| times 10^decimals, rounded to the nearest
// whole number (a tie to the even one, as printf rounds), when it is below
// 2^127 and decimals at most 17; false for other values.
bool ScaledExactly(double value, int decimals, unsigned __int128 *out)
{
    if (decimals < 0 || decimals > 17 || !std::isfinite(value))
        return false;
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = static_cast<int>(bits >> 52 & 0x7ff);
    uint64_t mantissa = bits & ((uint64_t(1) << 52) - 1);
    int exponent; // value = mantissa * 2^exponent
    if (biased == 0) {
        exponent = -1074;
    } else {
        mantissa |= uint64_t(1) << 52;
        exponent = biased - 1075;
    }
    uint64_t scale = 1;
    for (int i = 0; i < decimals; i++)
        scale *= 10;
    if (mantissa == 0) {
        *out = 0;
        return true;
    }
    if (exponent >= 0) {
        // Below 2^63 * 10^17 < 2^120.
        if (exponent > 10)
            return false;
        *out = (static_cast<unsigned __int128>(mantissa) << exponent) * scale;
        return true;
    }
    const int shift = -exponent;
    if (shift >= 120) {
        // Below 2^-67: less than half of the last decimal's unit.
        *out = 0;
        return true;
    }
    const unsigned __int128 n = static_cast<unsigned __int128>(mantissa) * scale; // below 2^110
    unsigned __int128 q = n >> shift;
    const unsigned __int128 rest = n - (q << shift), half = static_cast<unsigned __int128>(1) << (shift - 1);
    if (rest > half || (rest == half && (q & 1)))
        q++;
    *out = q;
    return true;
}

} // namespace

bool FixedParts(double value, int decimals, bool *negative, uint64_t *scaled)
{
    unsigned __int128 q;
    if (decimals < 0 || decimals > 17 || !ScaledExactly(value, decimals, &q) || q >= (uint64_t{1} << 53))
        return false;
    *negative = std::signbit(value);
    *scaled = static_cast<uint64_t>(q);
    return true;
}

char *FormatInt(char *text, int value)
{
    if (value < 0) {
        *text++ = '-';
        return WriteDigits(text, static_cast<uint64_t>(-static_cast<int64_t>(value)));
    }
    return WriteDigits(text, static_cast<uint64_t>(value));
}

char *FormatFixed(char *text, double value, int decimals)
{
    decimals = std::clamp(decimals, 0, 40);
    // Whole numbers and halves (pixel corners and centres, most of a traced
    // line's vertices) need no rounding when a decimal is written.
    const double twice = value * 2.0;
    if (decimals > 0 && twice >= -4294967296.0 && twice <= 4294967296.0 &&
        twice == static_cast<double>(static_cast<int64_t>(twice))) {
        const int64_t t = static_cast<int64_t>(twice);
        if (std::signbit(value))
            *text++ = '-';
        const uint64_t halves = static_cast<uint64_t>(t < 0 ? -t : t);
        text = WriteDigits(text, halves >> 1);
        *text++ = '.';
        *text++ = halves & 1 ? '5' : '0';
        // A fixed run of zeros where the room allows (the usual few
        // decimals), written whole and cut to length by the end returned.
        if (decimals - 1 <= 16)
            std::memcpy(text, "0000000000000000", 16);
        else
            std::memset(text, '0', static_cast<size_t>(decimals - 1));
        return text + decimals - 1;
    }
    unsigned __int128 scaled;
    if (ScaledExactly(value, decimals, &scaled)) {
        // printf writes the sign of a negative value that rounds to zero, and of -0.
        if (std::signbit(value))
            *text++ = '-';
        uint64_t scale = 1;
        for (int i = 0; i < decimals; i++)
            scale *= 10;
        uint64_t whole, fraction;
        if (scaled >> 64 == 0) {
            const uint64_t s = static_cast<uint64_t>(scaled);
            whole = s / scale;
            fraction = s % scale;
        } else {
            whole = static_cast<uint64_t>(scaled / scale); // below 2^63 (see ScaledExactly)
            fraction = static_cast<uint64_t>(scaled % scale);
        }
        text = WriteDigits(text, whole);
        if (decimals > 0) {
            *text++ = '.';
            char *end = text + decimals;
            for (char *p = end; p > text;) {
                *--p = static_cast<char>('0' + fraction % 10);
                fraction /= 10;
            }
            text = end;
        }
        return text;
    }
    // std::to_chars with a precision is defined as printf in the C locale.
    const std::to_chars_result r = std::to_chars(text, text + kFixedChars, value, std::chars_format::fixed, decimals);
    if (r.ec == std::errc())
        return r.ptr;
    const std::string s = FormatC("%.*f", decimals, value);
    const size_t n = std::min<size_t>(s.size(), kFixedChars);
    std::memcpy(text, s.data(), n);
    return text + n;
}

void AppendFixed(std::string &out, double value, int decimals)
{
    char text[kFixedChars];
    out.append(text, FormatFixed(text, value, decimals));
}

void DropSignOfZero(std::string &text)
{
    if (!text.empty() && text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos)
        text.erase(0, 1);
}

std::string FixedText(double value, int decimals)
{
    std::string text;
    AppendFixed(text, value, decimals);
    DropSignOfZero(text);
    return text;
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
    // Text with CR LF line ends already goes out without a copy.
    if (HasCrLfEndsOnly(text))
        WriteReady(text);
    else
        WriteReady(ToCrLf(text));
}

void TextFileWriter::MakeReady(std::string &text)
{
    if (!HasCrLfEndsOnly(text))
        text = ToCrLf(text);
}

void TextFileWriter::WriteReady(const std::string &text)
{
    if (!m_file->IsOpen())
        return;
    const size_t written = std::fwrite(text.data(), 1, text.size(), m_file->Stream());
    // A long file goes on its way to the disk while the rest is written.
    m_sinceWriteback += written;
    if (m_sinceWriteback >= kWritebackBytes) {
        m_file->StartWriteback();
        m_sinceWriteback = 0;
    }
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
    m_lineEnded = false;
    while ((c = std::fgetc(m_fp)) != EOF) {
        any = true;
        if (c == '\n') {
            m_lineEnded = true;
            break;
        }
        line += static_cast<char>(c);
    }
    if (!any)
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // A UTF-8 byte-order mark is no text of the first line.
    if (m_lineNumber == 0 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
        line.erase(0, 3);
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
