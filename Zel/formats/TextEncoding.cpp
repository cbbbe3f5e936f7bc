/*
 * Turns the encoding names found in shapefile tables and MIF headers into names to hand to iconv,
 * and converts attribute text between such an encoding and UTF-8. A caller gets a name from
 * DbfEncodingName or MifEncodingName, then passes it to TextToUtf8 when reading or to Utf8ToText
 * when writing. Reading falls back to a byte-by-byte pass when iconv fails, while writing reports
 * the failure. Nothing is kept between calls: each conversion opens and closes its own iconv
 * descriptor.
 */
#include "formats/TextEncoding.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <strings.h>

namespace {

// The code pages of the dBASE language byte.
const char *LdidEncoding(int ldid)
{
    static const struct {
        int ldid;
        const char *name;
    } kTable[] = {{1, "CP437"},     {2, "CP850"},     {3, "CP1252"},   {4, "MACINTOSH"}, {8, "CP865"},
                  {9, "CP437"},     {10, "CP850"},    {11, "CP437"},   {13, "CP437"},    {14, "CP850"},
                  {15, "CP437"},    {16, "CP850"},    {17, "CP437"},   {18, "CP850"},    {19, "CP932"},
                  {20, "CP850"},    {21, "CP437"},    {22, "CP850"},   {23, "CP865"},    {24, "CP437"},
                  {25, "CP437"},    {26, "CP850"},    {27, "CP437"},   {28, "CP863"},    {29, "CP850"},
                  {31, "CP852"},    {34, "CP852"},    {35, "CP852"},   {36, "CP860"},    {37, "CP850"},
                  {38, "CP866"},    {55, "CP850"},    {64, "CP852"},   {77, "CP936"},    {78, "CP949"},
                  {79, "CP950"},    {80, "CP874"},    {87, "ISO-8859-1"}, {88, "CP1252"}, {89, "CP1252"},
                  {100, "CP852"},   {101, "CP866"},   {102, "CP865"},  {103, "CP861"},   {104, "CP895"},
                  {105, "CP620"},   {106, "CP737"},   {107, "CP857"},  {108, "CP863"},   {120, "CP950"},
                  {121, "CP949"},   {122, "CP936"},   {123, "CP932"},  {124, "CP874"},   {134, "CP737"},
                  {135, "CP852"},   {136, "CP857"},   {150, "CP10007"}, {151, "CP10029"}, {200, "CP1250"},
                  {201, "CP1251"},  {202, "CP1254"},  {203, "CP1253"}, {204, "CP1257"}};
    for (const auto &e : kTable)
        if (e.ldid == ldid)
            return e.name;
    // A language byte outside the table gets the same default as a table that declares nothing.
    return "ISO-8859-1";
}

bool AllDigits(const std::string &s)
{
    // Without this the loop would accept an empty string, and a bare "CP" would count as a
    // numbered code page.
    if (s.empty())
        return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Null and all-blank text both give an empty string, so callers need only one test for "nothing
// declared".
std::string Trimmed(const char *text)
{
    std::string s = text ? text : "";
    const size_t start = s.find_first_not_of(" \t\r\n");
    if (start == std::string::npos)
        return std::string();
    const size_t end = s.find_last_not_of(" \t\r\n");
    return s.substr(start, end - start + 1);
}

bool IsUtf8Name(const std::string &name)
{
    return strcasecmp(name.c_str(), "UTF-8") == 0 || strcasecmp(name.c_str(), "UTF8") == 0;
}

// Converts through iconv; false when the encoding is unknown or a byte
// does not convert.
bool Convert(const std::string &text, const char *from, const char *to, std::string *out)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    std::string result;
    // Four bytes for each input byte plus a little slack; should that not suffice, iconv returns
    // -1 and the conversion counts as failed, never as cut short.
    result.resize(text.size() * 4 + 8);
    char *in = const_cast<char *>(text.data());
    size_t inLeft = text.size();
    char *outPtr = &result[0];
    size_t outLeft = result.size();
    // The second call, with no input, flushes what a stateful encoding still has to write, such as
    // a closing shift sequence. It must come before the length is taken from outLeft.
    bool ok = iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) &&
              iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != static_cast<size_t>(-1);
    iconv_close(cd);
    if (!ok)
        return false;
    // The buffer was sized for the worst case; outLeft is its unused tail, so this keeps just the
    // bytes written. The caller's string is assigned only here, after success.
    result.resize(result.size() - outLeft);
    *out = std::move(result);
    return true;
}

// The length of the valid UTF-8 sequence at p, 0 when there is none.
size_t Utf8SequenceLength(const unsigned char *p, size_t left)
{
    // The lead byte sets the length: 0xC3 gives 2, 0xE2 gives 3. 0xC0 and 0xC1 could only start
    // overlong forms and lead bytes above 0xF4 would pass U+10FFFF, so they give 0, as a stray
    // continuation byte does.
    const unsigned char c = p[0];
    size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 && c >= 0xC2 ? 2 : (c & 0xF0) == 0xE0 ? 3
                          : (c & 0xF8) == 0xF0 && c <= 0xF4   ? 4
                                                              : 0;
    // Checked before the loop below, so that a sequence cut off by the end of the text is not read
    // past it.
    if (n == 0 || n > left)
        return 0;
    for (size_t i = 1; i < n; i++)
        if ((p[i] & 0xC0) != 0x80)
            return 0;
    return n;
}

} // namespace

std::string DbfEncodingName(const char *codePage)
{
    std::string cp = Trimmed(codePage);
    if (cp.empty())
        return "ISO-8859-1";
    if (cp.compare(0, 5, "LDID/") == 0) {
        const int ldid = std::atoi(cp.c_str() + 5);
        return ldid == 0 ? "ISO-8859-1" : LdidEncoding(ldid);
    }
    if (IsUtf8Name(cp))
        return "UTF-8";
    if (strncasecmp(cp.c_str(), "ANSI ", 5) == 0)
        cp = Trimmed(cp.c_str() + 5);
    // The prefix comes off so that "CP1252" and "1252" share the number rules below. The 8859 test
    // has to precede the general one: "88591" becomes "ISO-8859-1" there and would otherwise end
    // as "CP88591".
    if (strncasecmp(cp.c_str(), "CP", 2) == 0 && AllDigits(cp.substr(2)))
        cp = cp.substr(2);
    // "88591" to "885916": the parts of ISO 8859.
    if (cp.size() >= 5 && cp.compare(0, 4, "8859") == 0 && AllDigits(cp))
        return "ISO-8859-" + cp.substr(4);
    if (cp.compare(0, 5, "8859-") == 0)
        return "ISO-" + cp;
    if (AllDigits(cp))
        return "CP" + cp;
    // Names such as "ISO-8859-5" pass unchanged; iconv_open decides later whether it knows them.
    return cp;
}

std::string MifEncodingName(const std::string &charset)
{
    static const struct {
        const char *mif;
        const char *name;
    } kTable[] = {{"WindowsLatin1", "CP1252"},      {"WindowsLatin2", "CP1250"},   {"WindowsArabic", "CP1256"},
                  {"WindowsCyrillic", "CP1251"},    {"WindowsGreek", "CP1253"},    {"WindowsHebrew", "CP1255"},
                  {"WindowsTurkish", "CP1254"},     {"WindowsBalticRim", "CP1257"}, {"WindowsVietnamese", "CP1258"},
                  {"WindowsThai", "CP874"},         {"WindowsSimpChinese", "CP936"}, {"WindowsTradChinese", "CP950"},
                  {"WindowsJapanese", "CP932"},     {"WindowsKorean", "CP949"},    {"CodePage437", "CP437"},
                  {"CodePage850", "CP850"},         {"CodePage852", "CP852"},      {"CodePage857", "CP857"},
                  {"CodePage860", "CP860"},         {"CodePage861", "CP861"},      {"CodePage863", "CP863"},
                  {"CodePage864", "CP864"},         {"CodePage865", "CP865"},      {"CodePage869", "CP869"},
                  {"MacRoman", "MACINTOSH"},        {"UTF-8", "UTF-8"},            {"UTF8", "UTF-8"}};
    // Case is ignored, so "windowslatin1" also finds CP1252.
    for (const auto &e : kTable)
        if (strcasecmp(charset.c_str(), e.mif) == 0)
            return e.name;
    // "ISO8859_1" to "ISO8859_15".
    if (strncasecmp(charset.c_str(), "ISO8859_", 8) == 0 && AllDigits(charset.substr(8)))
        return "ISO-8859-" + charset.substr(8);
    return std::string();
}

bool IsAscii(const std::string &text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

std::string TextToUtf8(const std::string &text, const std::string &encoding)
{
    // Pure ASCII is returned as it stands, without opening iconv, whatever the encoding name.
    if (IsAscii(text))
        return text;
    std::string out;
    if (!encoding.empty() && !IsUtf8Name(encoding) && Convert(text, encoding.c_str(), "UTF-8", &out))
        return out;
    // Valid UTF-8 stays; any other byte is read as ISO-8859-1.
    out.clear();
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text.data());
    // Reached also for text declared as UTF-8 or with no encoding name, so malformed bytes there
    // are repaired too. Each turn consumes at least one byte.
    for (size_t i = 0; i < text.size();) {
        const size_t n = Utf8SequenceLength(p + i, text.size() - i);
        if (n > 0) {
            out.append(text, i, n);
            i += n;
        } else {
            // Only bytes from 0x80 up get here, and ISO-8859-1 codes equal their Unicode values,
            // so two bytes hold them: 0xE9 becomes 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (p[i] >> 6));
            out += static_cast<char>(0x80 | (p[i] & 0x3F));
            i++;
        }
    }
    return out;
}

bool Utf8ToText(const std::string &utf8, const std::string &encoding, std::string *out)
{
    if (IsAscii(utf8) || IsUtf8Name(encoding)) {
        *out = utf8;
        return true;
    }
    return Convert(utf8, "UTF-8", encoding.c_str(), out);
}
