/*
 * Takes a text reader from characters to stored image vertices and bounds what the reading may
 * cost. Scanned numbers go as doubles through MapImportPoint, which applies the mapping, narrows
 * the result to float and notes the rounding in the meter alive on the thread. Beside that path,
 * CLastLineCheck is fed each line to judge an unterminated last one, CImportBudget is charged as
 * things are built and stays stopped once it refuses, and CFileProgress turns bytes read into bar
 * steps.
 */
#include "formats/ImportSupport.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "georef/ControlPt.h"
#include "georef/Triangle.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"

namespace {
// Innermost living meter of this thread; outer ones are chained through m_outer, so meters must be
// destroyed in reverse order of construction, on the thread that made them.
thread_local CImportRounding *activeRounding = nullptr;
}

CImportRounding::CImportRounding() : m_outer(activeRounding)
{
    activeRounding = this;
}

CImportRounding::~CImportRounding()
{
    // The outer meter resumes with its own figures; what this one measured is not added to it.
    activeRounding = m_outer;
}

void CImportRounding::Note(double x, double y, float storedX, float storedY)
{
    CImportRounding *meter = activeRounding;
    if (!meter)
        return;
    // How far the vertex moved, as a reader measuring the distance between
    // the file's position and the stored one finds it.
    const double move = std::hypot(double(storedX) - x, double(storedY) - y);
    // Positions beyond the float range say nothing of the rounding.
    if (!std::isfinite(move))
        return;
    meter->m_measured = true;
    meter->m_largest = std::max(meter->m_largest, move);
}

float ImportFloat(double v)
{
    // NaN fails both comparisons and passes through the cast as NaN; 1e39 becomes infinity.
    if (v > FLT_MAX)
        return HUGE_VALF;
    if (v < -FLT_MAX)
        return -HUGE_VALF;
    return static_cast<float>(v);
}

bool MapImportPoint(const CExportMapping &mapping, double x, double y, float *outX, float *outY)
{
    double X = x, Y = y;
    switch (mapping.kind) {
    case CExportMapping::kImage:
        break;
    case CExportMapping::kScaled:
        // The read value is narrowed before scaling here, so 16777217 is scaled as 16777216.
        X = ImportFloat(x) * mapping.sx + mapping.ox;
        Y = ImportFloat(y) * mapping.sy + mapping.oy;
        break;
    case CExportMapping::kRecords:
        ApplyTransformRecord(mapping.xCoef, mapping.yCoef, mapping.order, x, y, &X, &Y);
        break;
    case CExportMapping::kTriangles:
        // On failure the outputs stay untouched and no rounding is noted.
        if (!mapping.triangles || !mapping.triangles->MapPoint(x, y, &X, &Y))
            return false;
        break;
    }
    *outX = ImportFloat(X);
    *outY = ImportFloat(Y);
    CImportRounding::Note(X, Y, *outX, *outY);
    return true;
}

NumberRead ScanImportNumber(const char **s, double *out)
{
    return ScanNumber(s, out);
}

NumberRead ScanImportNumbers(const char **s, bool commas, int n, double *out)
{
    // Scanning moves a copy, so *s stays put unless all n numbers were read, though out may
    // already hold the first few.
    const char *p = *s;
    for (int i = 0; i < n; i++) {
        // The comma must follow the number directly: "1, 2" reads, "1 ,2" gives None.
        if (i > 0 && commas && *p++ != ',')
            return NumberRead::None;
        const NumberRead read = ScanNumber(&p, &out[i]);
        if (read != NumberRead::Number)
            return read;
    }
    *s = p;
    return NumberRead::Number;
}

NumberRead ScanImportPair(const std::string &line, bool commas, double *x, double *y)
{
    const char *s = line.c_str();
    double v[2];
    const NumberRead read = ScanImportNumbers(&s, commas, 2, v);
    if (read == NumberRead::Number) {
        *x = v[0];
        *y = v[1];
    }
    return read;
}

bool RestIsBlank(const char *s)
{
    // A line feed is not in this list, so it counts as text.
    while (*s == ' ' || *s == '\t' || *s == '\r' || *s == '\f' || *s == '\v')
        s++;
    return *s == '\0';
}

namespace {

// A line's fields: the pieces between separators outside quotes; where
// blanks separate, a run of them is one separator and a piece of blanks
// alone no field. False when a quote is left open.
bool SplitFields(const std::string &line, const std::string &separators, std::vector<std::string> *fields)
{
    const bool blanks = separators.find(' ') != std::string::npos;
    fields->clear();
    std::string piece;
    bool quoted = false;
    // Splits one piece at its blanks: "1 2,,3" arrives as "1 2", "" and "3" and yields four
    // fields, the empty one kept so that columns still line up. Pieces only end outside quotes, so
    // inQuotes may start false each time.
    const auto endPiece = [&]() {
        std::string token;
        bool inQuotes = false, any = false;
        for (char c : piece) {
            if (c == '"')
                inQuotes = !inQuotes;
            if (blanks && !inQuotes && (c == ' ' || c == '\t')) {
                if (!token.empty())
                    fields->push_back(token);
                any = any || !token.empty();
                token.clear();
                continue;
            }
            token += c;
        }
        if (!token.empty() || !any)
            fields->push_back(token);
        piece.clear();
    };
    for (char c : line) {
        if (c == '"')
            quoted = !quoted;
        // Where blanks separate, they stay in the piece for endPiece to split, which keeps "a , b"
        // at two fields.
        if (!quoted && separators.find(c) != std::string::npos && !(blanks && (c == ' ' || c == '\t'))) {
            endPiece();
            continue;
        }
        piece += c;
    }
    endPiece();
    return !quoted;
}

// The digits after a number's point, and after its exponent's sign; -1
// for a field that is no number.
std::pair<int, int> NumberForm(const std::string &field)
{
    // The whole field must parse: "12.50" gives {2, 0}, "1.5e+07" gives {1, 2}, "12a" gives {-1,
    // -1}.
    const char *s = field.c_str();
    char *end = nullptr;
    StrToDoubleC(s, &end);
    if (end == s || *end != '\0')
        return {-1, -1};
    const size_t point = field.find('.');
    const size_t e = field.find_first_of("eE");
    int decimals = 0, exponent = 0;
    if (point != std::string::npos)
        decimals = static_cast<int>((e == std::string::npos ? field.size() : e) - point - 1);
    if (e != std::string::npos)
        exponent = static_cast<int>(field.size() - field.find_first_of("0123456789", e));
    return {decimals, exponent};
}

} // namespace

void CLastLineCheck::Line(const std::string &line)
{
    if (m_lines > 0 && line.size() != m_length)
        m_oneLength = false;
    m_length = line.size();
    // The swap must come before the assignment, or the line before the previous one would be lost;
    // it also lets both strings reuse their memory.
    m_beforePrevious.swap(m_previous);
    m_previous.assign(line);
    m_lines++;
}

bool CLastLineCheck::Whole(const std::string &last) const
{
    std::vector<std::string> now, before, earlier;
    if (!SplitFields(last, m_separators, &now))
        return false;
    if (m_lines == 0)
        return true;
    // One earlier line cannot show that the file uses a fixed length, so two are needed.
    if (m_lines > 1 && m_oneLength && last.size() != m_length)
        return false;
    // When the previous line itself has an open quote, the field count alone decides.
    if (!SplitFields(m_previous, m_separators, &before) || before.size() != now.size())
        return before.size() == now.size();
    // A number's form counts where the lines before agree on it (files
    // written with fixed decimals), or with only one line before.
    const bool two = m_lines > 1 && SplitFields(m_beforePrevious, m_separators, &earlier) &&
                     earlier.size() == before.size();
    for (size_t i = 0; i < now.size(); i++) {
        const std::pair<int, int> was = NumberForm(before[i]);
        // After "1.50" and "2.25" a last "3.7" fails, having one decimal instead of two; after
        // "1.5" and "2.25" the forms differ and the field is skipped.
        if (was.first < 0 || (m_lines > 1 && (!two || NumberForm(earlier[i]) != was)))
            continue;
        if (NumberForm(now[i]) != was)
            return false;
    }
    return true;
}

uint64_t ImportFileBytes(const std::string &path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && st.st_size > 0)
        return static_cast<uint64_t>(st.st_size);
    return 0;
}

void ReportImport(const std::string &path, const std::string &text, MsgIcon icon)
{
    // Without a folder, find_last_of gives npos, and npos + 1 wraps to 0, keeping the whole name.
    Ui().Message("LoadVector " + path.substr(path.find_last_of("/\\") + 1) + ": " + text, icon);
}

void ReportNotVectorFile(const std::string &path, const std::string &why)
{
    ReportImport(path, "this is not a vector file this program reads: " + why);
}

bool ReportEmptyImport(const std::string &path)
{
    struct stat st {};
    // Pipes and devices can show size 0 while holding data, so only regular files count as empty.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0)
        return false;
    ReportImport(path, "the file is empty.");
    return true;
}

// Capping the size before the cast keeps the sum within int64_t. A file of 4,000,000 bytes adds
// 1,000,000 units, for a limit of 17,000,000.
CImportBudget::CImportBudget(uint64_t fileBytes)
    : m_limit(kBaseUnits + static_cast<int64_t>(std::min<uint64_t>(fileBytes, INT64_MAX / 2) / kBytesPerUnit))
{
}

bool CImportBudget::Charge(int64_t units)
{
    if (!Allows(units))
        return false;
    m_used += units;
    // Asking the services costs a clock reading: once in a while is
    // often enough to stop within a fraction of a second.
    if (m_used >= m_nextCheck) {
        // m_nextCheck starts at 0, so the first accepted charge asks, then one about every 65536
        // units, or 2048 features.
        m_nextCheck = m_used + 65536;
        if (Ui().ProgressCancelled()) {
            m_stop = Stop::Cancelled;
            return false;
        }
    }
    return true;
}

bool CImportBudget::Allows(int64_t units)
{
    if (m_stop != Stop::None)
        return false;
    // Subtracting from the limit avoids the overflow m_used + units could cause; a negative count
    // would hand budget back, so it stops the import too.
    if (units < 0 || units > m_limit - m_used) {
        m_stop = Stop::Spent;
        return false;
    }
    return true;
}

bool CImportBudget::Continues(int64_t units)
{
    if (!Allows(units))
        return false;
    // Nothing is charged here, so m_used cannot pace the question; every 256th accepted call asks
    // instead.
    if ((++m_polls & 255) == 0 && Ui().ProgressCancelled()) {
        m_stop = Stop::Cancelled;
        return false;
    }
    return true;
}

std::string CImportBudget::Reason() const
{
    // Meaningful only once Stopped() is true: any state but Cancelled gets the spent text.
    if (m_stop == Stop::Cancelled)
        return "the import was stopped before the end of the file.";
    return FormatC("the file would build more than %lld vertices and features (a vertex counts 1, a line, point, "
                   "note or placed block entity %lld, a span of a placed block's spline (its degree + 1) squared / 4); the "
                   "import stopped there.",
                   static_cast<long long>(m_limit), static_cast<long long>(kFeatureUnits));
}

CFileProgress::CFileProgress(const std::string &path)
{
    // For 100,000,000,000 bytes the divisor goes from 20 to 80, giving a range of 1,250,000,000.
    // Advance divides by the same value, so it must not change afterwards.
    uint64_t size = ImportFileBytes(path);
    // Files beyond what an int range holds in twentieths move the bar in
    // larger units.
    while (size / m_divisor > static_cast<uint64_t>(INT_MAX))
        m_divisor *= 2;
    m_bar.SetRange(0, static_cast<int>(size / m_divisor));
}

void CFileProgress::Advance(uint64_t bytes)
{
    // Small reads add up until a whole step is crossed: with divisor 20, three reads of 8 bytes
    // move the bar once, at 24.
    const uint64_t before = m_done / m_divisor;
    m_done += bytes;
    if (m_done / m_divisor != before)
        m_bar.SetPos(static_cast<int>(std::min<uint64_t>(m_done / m_divisor, INT_MAX)));
}

std::string NotReadText(const std::map<std::string, long> &notRead, const char *one, const char *many)
{
    // The map's order sorts the kinds by name, so equal counts always give the same text.
    std::string text;
    for (const auto &kind : notRead)
        text += (text.empty() ? "" : ", ") + FormatC("%ld ", kind.second) + kind.first + " " +
                (kind.second == 1 ? one : many) + " not read";
    return text;
}
