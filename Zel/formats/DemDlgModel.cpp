/*
 * Turns the text typed for a DEM header into checked numbers and passes them on as a DemHeader.
 * The constructor takes the starting corners from the workspace and cell size. TakeFields parses
 * the entries into locals and stores them only when all have passed, so a refused entry leaves the
 * model as it was; Header then copies the stored values with the current cell size.
 */
#include "formats/DemDlgModel.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// Nothing but blanks follows what was read.
bool OnlyBlanks(const char *end)
{
    while (*end == ' ' || *end == '\t')
        end++;
    return *end == 0;
}

// The whole text, blanks around it allowed, as the edit boxes take it.
bool ParseInt(const std::string &text, int *value)
{
    const char *begin = text.c_str();
    char *end = nullptr;
    errno = 0;
    const long v = std::strtol(begin, &end, 10);
    // Where long has 64 bits, 3000000000 raises no ERANGE, so the int limits are tested as well.
    if (end == begin || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return false;
    // For "12.5" strtol stops at the point, so the entry is refused rather than cut to 12.
    if (!OnlyBlanks(end))
        return false;
    *value = static_cast<int>(v);
    return true;
}

bool ParseFloat(const std::string &text, float *value)
{
    const char *begin = text.c_str();
    char *end = nullptr;
    const double v = std::strtod(begin, &end);
    // strtod also accepts "inf" and "nan"; these are refused, and the bound keeps the cast to
    // float finite.
    if (end == begin || !std::isfinite(v) || std::fabs(v) > 3.4e38)
        return false;
    if (!OnlyBlanks(end))
        return false;
    *value = static_cast<float>(v);
    return true;
}

} // namespace

CDemDlgModel::CDemDlgModel(const RECT &workspace, const std::string &docPath)
    : CGridCellModel(workspace, docPath, "NewDEM", "dem")
{
    const DemHeader corners = DefaultDemHeader(workspace, m_cellSize);
    std::copy(corners.cornerX, corners.cornerX + 4, m_cornerX);
    std::copy(corners.cornerY, corners.cornerY + 4, m_cornerY);
}

bool CDemDlgModel::TakeFields(const std::string &quadName, const std::string &groundUnits,
                              const std::string &elevationUnits, const std::string corners[8], std::string *message)
{
    int ground = 0, elevation = 0;
    if (!ParseInt(groundUnits, &ground) || !ParseInt(elevationUnits, &elevation)) {
        *message = "Please enter an integer.";
        return false;
    }
    float values[8];
    for (int i = 0; i < 8; i++)
        if (!ParseFloat(corners[i], &values[i])) {
            *message = "Please enter a number.";
            return false;
        }
    m_quadName = quadName.substr(0, kQuadNameLength);
    m_groundUnitsCode = ground;
    m_elevationUnitsCode = elevation;
    for (int i = 0; i < 4; i++) {
        // The entries alternate x and y: corner 2, the lower-left, takes values 4 and 5.
        m_cornerX[i] = values[2 * i];
        m_cornerY[i] = values[2 * i + 1];
    }
    return true;
}

DemHeader CDemDlgModel::Header() const
{
    DemHeader h;
    h.groundUnitsCode = m_groundUnitsCode;
    h.elevationUnitsCode = m_elevationUnitsCode;
    h.quadName = m_quadName;
    std::copy(m_cornerX, m_cornerX + 4, h.cornerX);
    std::copy(m_cornerY, m_cornerY + 4, h.cornerY);
    h.resolution = static_cast<float>(m_cellSize);
    return h;
}
