#include "formats/ImportSupport.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <sys/stat.h>

#include "georef/ControlPt.h"
#include "georef/Triangle.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"

namespace {
thread_local CImportRounding *activeRounding = nullptr;
}

CImportRounding::CImportRounding() : m_outer(activeRounding)
{
    activeRounding = this;
}

CImportRounding::~CImportRounding()
{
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
        X = ImportFloat(x) * mapping.sx + mapping.ox;
        Y = ImportFloat(y) * mapping.sy + mapping.oy;
        break;
    case CExportMapping::kRecords:
        ApplyTransformRecord(mapping.xCoef, mapping.yCoef, mapping.order, x, y, &X, &Y);
        break;
    case CExportMapping::kTriangles:
        if (!mapping.triangles || !mapping.triangles->MapPoint(x, y, &X, &Y))
            return false;
        break;
    }
    *outX = ImportFloat(X);
    *outY = ImportFloat(Y);
    CImportRounding::Note(X, Y, *outX, *outY);
    return true;
}

bool ScanImportPair(const std::string &line, bool commas, double *x, double *y)
{
    const char *s = line.c_str();
    double a, b;
    if (!ScanImportNumber(&s, &a))
        return false;
    if (commas && *s++ != ',')
        return false;
    if (!ScanImportNumber(&s, &b))
        return false;
    *x = a;
    *y = b;
    return true;
}

bool ScanImportNumber(const char **s, double *out)
{
    const char *p = *s;
    while (*p == ' ' || *p == '\t' || *p == '\v' || *p == '\f' || *p == '\r' || *p == '\n')
        p++;
    char *end = nullptr;
    const double v = StrToDoubleC(p, &end);
    if (end == p || !std::isfinite(v))
        return false;
    *out = v;
    *s = end;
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
    Ui().Message("LoadVector " + path.substr(path.find_last_of("/\\") + 1) + ": " + text, icon);
}

bool ReportEmptyImport(const std::string &path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0)
        return false;
    ReportImport(path, "the file is empty.");
    return true;
}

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
    if ((++m_polls & 255) == 0 && Ui().ProgressCancelled()) {
        m_stop = Stop::Cancelled;
        return false;
    }
    return true;
}

std::string CImportBudget::Reason() const
{
    if (m_stop == Stop::Cancelled)
        return "the import was stopped before the end of the file.";
    return FormatC("the file would build more than %lld vertices and features (a vertex counts 1, a line, point, "
                   "note or placed block entity %lld, a span of a placed block's spline (its degree + 1) squared / 4); the "
                   "import stopped there.",
                   static_cast<long long>(m_limit), static_cast<long long>(kFeatureUnits));
}

CFileProgress::CFileProgress(const std::string &path)
{
    uint64_t size = ImportFileBytes(path);
    // Files beyond what an int range holds in twentieths move the bar in
    // larger units.
    while (size / m_divisor > static_cast<uint64_t>(INT_MAX))
        m_divisor *= 2;
    m_bar.SetRange(0, static_cast<int>(size / m_divisor));
}

void CFileProgress::Advance(uint64_t bytes)
{
    const uint64_t before = m_done / m_divisor;
    m_done += bytes;
    if (m_done / m_divisor != before)
        m_bar.SetPos(static_cast<int>(std::min<uint64_t>(m_done / m_divisor, INT_MAX)));
}

std::string NotReadText(const std::map<std::string, long> &notRead, const char *one, const char *many)
{
    std::string text;
    for (const auto &kind : notRead)
        text += (text.empty() ? "" : ", ") + FormatC("%ld ", kind.second) + kind.first + " " +
                (kind.second == 1 ? one : many) + " not read";
    return text;
}
