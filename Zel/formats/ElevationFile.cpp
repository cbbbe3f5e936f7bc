#include "formats/ElevationFile.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/TextFile.h"
#include "platform/UiHelpers.h"

namespace {

float ToFloat(double v)
{
    if (std::isnan(v))
        return 0.0f;
    return static_cast<float>(std::clamp(v, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

bool IsBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The DEM's bytes with the field readers its fixed-width records need.
class DemBytes {
public:
    DemBytes(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    bool AtEnd() const { return m_pos >= m_size; }
    size_t Pos() const { return m_pos; }
    void Seek(size_t pos) { m_pos = std::min(pos, m_size); }
    void Skip(uint64_t count) { m_pos = static_cast<size_t>(std::min<uint64_t>(m_size, m_pos + count)); }

    // Exactly width bytes (fewer at the end of the file).
    std::string Field(int width)
    {
        const size_t take = std::min(static_cast<size_t>(width), m_size - m_pos);
        std::string s(reinterpret_cast<const char *>(m_data + m_pos), take);
        m_pos += take;
        return s;
    }
    int Int(int width) { return ToInt(Field(width)); }
    double Real(int width)
    {
        std::string s = Field(width);
        for (char &c : s)
            if (c == 'D' || c == 'd')
                c = 'E';
        return ToDouble(s);
    }
    // Blanks skipped, then up to 11 characters until the next blank, which
    // stays unread. found is false when only blanks were left.
    int FreeInt(bool *found)
    {
        while (m_pos < m_size && IsBlank(m_data[m_pos]))
            m_pos++;
        std::string s;
        while (m_pos < m_size && !IsBlank(m_data[m_pos]) && s.size() < 11)
            s += static_cast<char>(m_data[m_pos++]);
        *found = !s.empty();
        return ToInt(s);
    }

private:
    static int ToInt(const std::string &s)
    {
        int32_t v = 0;
        return ParseLeadingInt32(s, &v) ? v : 0;
    }
    static double ToDouble(const std::string &s)
    {
        const char *begin = s.c_str();
        char *end = nullptr;
        const double v = StrToDoubleC(begin, &end);
        return end == begin ? 0.0 : v;
    }

    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

struct ProfileHeader {
    bool found = false;
    int elevations = 0; // m
    int columns = 0;    // k
    double x = 0.0, y = 0.0; // ground position of the first elevation
};

ProfileHeader ReadProfileHeader(DemBytes &in)
{
    ProfileHeader h;
    in.FreeInt(&h.found); // row number
    in.Int(6);            // column number
    h.elevations = in.Int(6);
    h.columns = in.Int(6);
    h.x = in.Real(24);
    h.y = in.Real(24);
    for (int i = 0; i < 3; i++)
        in.Real(24); // local datum, profile minimum and maximum
    return h;
}

int64_t ElevationCount(const ProfileHeader &h)
{
    return std::max<int64_t>(0, int64_t(h.elevations) * h.columns);
}

// Calls visit(p, header) for profile p = 0, 1, ... up to the count or the
// end of the file, past which every header reads as empty (and the rest of
// the grid stays 0), with a progress bar over the profiles.
template <class Visit> void ForEachProfile(DemBytes &in, int profiles, Visit visit)
{
    CZelProgress progress;
    progress.SetRange(0, profiles);
    for (int p = 0; p < profiles; p++) {
        progress.StepIt();
        const ProfileHeader h = ReadProfileHeader(in);
        if (!h.found)
            break;
        visit(p, h);
    }
}

// Profiles of a real DEM start where the quadrangle's edge crosses them,
// so they differ in length and start: each is placed by the ground y of its
// first elevation on a lattice of the y resolution, as other GIS programs
// lay the grid out. A projected DEM's lattice is the multiples of the y
// resolution, spanning the corners of record A rounded outwards; a
// geographic DEM's runs down from its northernmost corner, as many rows as
// the corners span. Profiles without positions (all zero, as the elevation
// grid builder writes them) all start in column 0 and the grid is as long as
// the longest. *southY gets the ground y of the lattice's first row (0 for
// unpositioned profiles); false when the placed grid would be beyond any
// size held.
bool PlaceProfiles(const std::vector<ProfileHeader> &headers, const CDemSummary &a, bool geographic,
                   double yResolution, std::vector<int64_t> &start, int64_t *span, double *southY)
{
    *southY = 0.0;
    bool positioned = false;
    for (const ProfileHeader &h : headers)
        positioned = positioned || h.x != 0.0 || h.y != 0.0;
    if (!positioned || !(yResolution > 0.0) || !std::isfinite(yResolution))
        return true;
    const bool cornersGiven = std::any_of(a.cornerY, a.cornerY + 4, [](double y) { return y != 0.0; });
    const double lowCorner = *std::min_element(a.cornerY, a.cornerY + 4);
    const double highCorner = *std::max_element(a.cornerY, a.cornerY + 4);
    const double origin = geographic && cornersGiven && std::isfinite(highCorner) ? highCorner : 0.0;
    // Lattice cells, in doubles until they are known to fit.
    constexpr double kLimit = static_cast<double>(kMaxElevationFileCells);
    double low = HUGE_VAL, high = -HUGE_VAL;
    std::vector<double> cell(headers.size());
    for (size_t p = 0; p < headers.size(); p++) {
        cell[p] = std::round((headers[p].y - origin) / yResolution);
        low = std::min(low, cell[p]);
        high = std::max(high, cell[p] + std::max(1, headers[p].elevations) - 1);
    }
    if (cornersGiven) {
        double cornerLow, cornerHigh;
        if (origin != 0.0) {
            cornerLow = -std::floor((highCorner - lowCorner) / yResolution + 0.5);
            cornerHigh = 0.0;
        } else {
            cornerLow = std::floor(lowCorner / yResolution + 1e-9);
            cornerHigh = std::ceil(highCorner / yResolution - 1e-9);
        }
        if (std::isfinite(cornerLow) && std::isfinite(cornerHigh)) {
            low = std::min(low, cornerLow);
            high = std::max(high, cornerHigh);
        }
    }
    if (!std::isfinite(low) || !std::isfinite(high) || high - low + 1 > kLimit)
        return false;
    for (size_t p = 0; p < headers.size(); p++)
        start[p] = static_cast<int64_t>(cell[p] - low);
    *span = static_cast<int64_t>(high - low) + 1;
    *southY = origin + low * yResolution;
    return true;
}

} // namespace

std::string DemSummaryText(const CDemSummary &s)
{
    std::string text = FormatC("Quad name field: %s\n", s.quadName.c_str());
    text += FormatC("Units code (ground planametric coordinates): %d\n", s.groundUnitsCode);
    text += FormatC("Units code (elevation coordinates): %d\n", s.elevationUnitsCode);
    text += "Ground coordinates of 4 corners of DEM: \n";
    for (int i = 0; i < 4; i++)
        text += FormatC("  %.4f  %.4f\n", s.cornerY[i], s.cornerX[i]);
    text += FormatC("Minimum elevation: %f\n", s.minimum);
    text += FormatC("Maximum elevation: %f\n", s.maximum);
    return text;
}

namespace {

// The fields of record A that place the grid.
struct DemRecordA {
    CDemSummary summary;
    int referenceSystem = 0;
    double resolution = 0.0, yResolution = 0.0;
    int profiles = 0;
};

DemRecordA ReadDemRecordA(DemBytes &in)
{
    DemRecordA r;
    CDemSummary &a = r.summary;
    a.quadName = in.Field(144);
    while (!a.quadName.empty() && IsBlank(static_cast<unsigned char>(a.quadName.back())))
        a.quadName.pop_back();
    in.Int(6); // level
    in.Int(6); // pattern
    r.referenceSystem = in.Int(6);
    in.Int(6); // zone
    for (int i = 0; i < 15; i++)
        in.Real(24); // projection parameters
    a.groundUnitsCode = in.Int(6);
    a.elevationUnitsCode = in.Int(6);
    in.Int(6); // polygon sides
    for (int i = 0; i < 4; i++) {
        a.cornerX[i] = in.Real(24);
        a.cornerY[i] = in.Real(24);
    }
    a.minimum = in.Real(24);
    a.maximum = in.Real(24);
    in.Real(24); // angle
    in.Int(6);   // accuracy
    r.resolution = in.Real(12);
    r.yResolution = in.Real(12);
    in.Real(12); // z resolution
    in.Int(6); // profile rows
    r.profiles = in.Int(6);
    for (int w : {5, 1, 5, 1, 4, 4, 1, 1, 2, 2, 2, 4, 4, 2, 2, 2, 2})
        in.Int(w);
    in.Real(7);
    return r;
}

// Where the grid's nodes lie: GIS programs start the west column at the
// first profile's x, or for longitude and latitude at the westernmost
// corner, in degrees.
void PlaceDemNodes(const DemRecordA &r, const std::vector<ProfileHeader> &headers, double southY, double cellSize,
                   int take, CElevationGrid &grid)
{
    const CDemSummary &a = r.summary;
    const bool geographic = r.referenceSystem == 0;
    grid.cellSize = ToFloat(cellSize);
    grid.referenceX = ToFloat(a.cornerX[3]);
    grid.referenceY = ToFloat(a.cornerY[3]);
    const bool positioned = southY != 0.0 || (!headers.empty() && (headers[0].x != 0.0 || headers[0].y != 0.0));
    const double toDegrees = geographic && a.groundUnitsCode == 3 ? 1.0 / 3600.0 : 1.0;
    if (positioned) {
        const double west = geographic ? std::min(a.cornerX[0], a.cornerX[1]) : headers[0].x;
        grid.firstNodeX = west * toDegrees;
        grid.firstNodeY = southY * toDegrees;
        grid.nodeStepX = (r.resolution != 0.0 ? r.resolution * take : cellSize) * toDegrees;
        grid.nodeStepY = r.yResolution * take * toDegrees;
    } else {
        grid.firstNodeX = a.cornerX[3];
        grid.firstNodeY = a.cornerY[3];
        grid.nodeStepX = cellSize;
        grid.nodeStepY = cellSize;
    }
}

// Second pass: the elevations. Each 1024-byte block ends with 4 blanks.
void ReadDemElevations(DemBytes &in, int profiles, const std::vector<int64_t> &start, int64_t span, bool reduce,
                       CElevationGrid &grid)
{
    const int64_t rows = grid.rows, columns = grid.columns;
    ForEachProfile(in, profiles, [&](int p, const ProfileHeader &h) {
        const int64_t first = static_cast<size_t>(p) < start.size() ? start[static_cast<size_t>(p)] : 0;
        const int64_t count = std::min<int64_t>(ElevationCount(h), span - first);
        const bool rowTaken = !reduce || p % 5 == 0;
        for (int64_t i = 0; i < count && !in.AtEnd(); i++) {
            if (i == 146 || (i > 216 && (i - 146) % 170 == 0))
                in.Skip(4);
            const int v = in.Int(6);
            const int64_t c = first + i;
            if (!reduce) {
                grid.heights[static_cast<size_t>(int64_t(p) * columns + c)] = static_cast<float>(v);
            } else if (rowTaken && c % 5 == 0 && p / 5 < rows && c / 5 < columns) {
                grid.heights[static_cast<size_t>(int64_t(p / 5) * columns + c / 5)] = static_cast<float>(v);
            }
        }
    });
}

} // namespace

ElevationReadResult ParseDem(const uint8_t *data, size_t size, CElevationGrid &grid, CDemSummary *summary)
{
    DemBytes in(data, size);
    const DemRecordA record = ReadDemRecordA(in);
    const CDemSummary &a = record.summary;
    if (summary)
        *summary = a;
    const int profiles = record.profiles;
    const double resolution = record.resolution;
    if (profiles <= 0)
        return ElevationReadResult::NoGrid;

    // First pass: the longest profile and where each one starts.
    const size_t profilesStart = in.Pos();
    int longest = 1;
    std::vector<ProfileHeader> headers;
    ForEachProfile(in, profiles, [&](int, const ProfileHeader &h) {
        longest = std::max(longest, h.elevations);
        headers.push_back(h);
        in.Skip(static_cast<uint64_t>((ElevationCount(h) + 23) / 170) * 1024 + 880);
    });
    in.Seek(profilesStart);

    // The grid's column of each profile's first elevation.
    std::vector<int64_t> start(headers.size(), 0);
    int64_t span = longest;
    double southY = 0.0;
    if (!PlaceProfiles(headers, a, record.referenceSystem == 0, record.yResolution, start, &span, &southY))
        return ElevationReadResult::TooLarge;

    const bool reduce = profiles >= 500 || span >= 500;
    const int64_t rows = reduce ? profiles / 5 : profiles;
    const int64_t columns = reduce ? span / 5 : span;
    if (rows <= 0 || columns <= 0)
        return ElevationReadResult::NoGrid;
    if (rows * columns > kMaxElevationFileCells)
        return ElevationReadResult::TooLarge;
    // Every cell stands for at least one 6-byte elevation of the file; a
    // file cut short is read as far as it goes, but a header that claims
    // far more than the file holds is not believed.
    if (rows * columns > std::max<int64_t>(static_cast<int64_t>(size), 4096))
        return ElevationReadResult::Malformed;
    const double width = std::fabs(a.cornerX[0] - a.cornerX[3]);
    double cellSize = resolution;
    if (reduce)
        cellSize = resolution != 0.0 ? resolution * 5.0 : width / std::max(1, (profiles - 1) / 5);
    else if (resolution == 0.0)
        cellSize = width / std::max(1, profiles - 1);

    // Voids, and the nodes of the lattice that no profile reaches (a
    // quadrangle's edges run across the profiles), are no data, not a height.
    const float kVoid = -32767.0f;
    try {
        grid.heights.assign(static_cast<size_t>(rows * columns), kVoid);
    } catch (const std::bad_alloc &) {
        return ElevationReadResult::TooLarge;
    }
    grid.rows = static_cast<int>(rows);
    grid.columns = static_cast<int>(columns);
    PlaceDemNodes(record, headers, southY, cellSize, reduce ? 5 : 1, grid);
    grid.profilesAsRows = true;
    grid.hasNodata = true;
    grid.nodata = kVoid;
    ReadDemElevations(in, profiles, start, span, reduce, grid);
    return ElevationReadResult::Read;
}

namespace {

// The numbers of a line, as "%f" reads them, separated by blanks. A comma
// stands for the decimal point in files written under such a locale.
bool LineNumbers(const char *begin, const char *end, std::vector<double> &out, size_t limit)
{
    out.clear();
    const char *p = begin;
    while (p < end && out.size() < limit) {
        while (p < end && IsBlank(static_cast<unsigned char>(*p)))
            p++;
        if (p >= end)
            break;
        const char *q = p;
        while (q < end && !IsBlank(static_cast<unsigned char>(*q)))
            q++;
        std::string token(p, q);
        if (token.find('.') == std::string::npos)
            std::replace(token.begin(), token.end(), ',', '.');
        char *stop = nullptr;
        const double v = StrToDoubleC(token.c_str(), &stop);
        if (stop == token.c_str())
            return false;
        out.push_back(v);
        p = q;
    }
    return true;
}

std::string LowerWord(const char *p, const char *end)
{
    std::string w;
    while (p < end && !IsBlank(static_cast<unsigned char>(*p)))
        w += static_cast<char>(std::tolower(static_cast<unsigned char>(*p++)));
    return w;
}

} // namespace

ElevationReadResult ParseAsciiGrid(const uint8_t *data, size_t size, CElevationGrid &grid)
{
    const char *text = reinterpret_cast<const char *>(data);
    const char *const end = text + size;
    auto nextLine = [&](const char *&p, const char *&lineEnd) {
        const char *nl = static_cast<const char *>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        lineEnd = nl ? nl : end;
        const char *start = p;
        p = nl ? nl + 1 : end;
        return start;
    };

    // Header: lines that begin with a key word.
    // Cells that are not square give their width and height (dx, dy) in
    // place of the one cell size.
    double values[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    bool seen[8] = {false, false, false, false, false, false, false, false};
    bool centreX = false, centreY = false; // xllcenter / yllcenter rather than the cell's corner
    static const char *const kKeys[8][2] = {{"ncols", ""},     {"nrows", ""},    {"xllcorner", "xllcenter"},
                                            {"yllcorner", "yllcenter"}, {"cellsize", ""}, {"nodata_value", ""},
                                            {"dx", ""},        {"dy", ""}};
    const char *p = text;
    std::vector<double> numbers;
    while (p < end) {
        const char *lineEnd;
        const char *line = nextLine(p, lineEnd);
        const char *q = line;
        while (q < lineEnd && IsBlank(static_cast<unsigned char>(*q)))
            q++;
        if (q == lineEnd)
            continue;
        if (!std::isalpha(static_cast<unsigned char>(*q))) {
            p = line; // the first data line
            break;
        }
        const std::string key = LowerWord(q, lineEnd);
        const char *valueStart = q + key.size();
        for (int k = 0; k < 8; k++) {
            if (key != kKeys[k][0] && key != kKeys[k][1])
                continue;
            if (!LineNumbers(valueStart, lineEnd, numbers, 1) || numbers.empty())
                return ElevationReadResult::Malformed;
            values[k] = numbers[0];
            seen[k] = true;
            if (k == 2)
                centreX = key == kKeys[k][1];
            if (k == 3)
                centreY = key == kKeys[k][1];
        }
    }
    if (!seen[0] || !seen[1])
        return ElevationReadResult::Malformed;
    const double cols = values[0], rows = values[1];
    if (!(cols >= 1 && rows >= 1))
        return ElevationReadResult::NoGrid;
    if (cols * rows > static_cast<double>(kMaxElevationFileCells))
        return ElevationReadResult::TooLarge;
    const int64_t columns = static_cast<int64_t>(cols), nrows = static_cast<int64_t>(rows);
    const int64_t cells = columns * nrows;
    // Every value takes a character and a separator (the last one perhaps none).
    if (cells * 2 > static_cast<int64_t>(end - p) + 1)
        return ElevationReadResult::Malformed;

    std::vector<float> heights;
    try {
        heights.reserve(static_cast<size_t>(cells));
    } catch (const std::bad_alloc &) {
        return ElevationReadResult::TooLarge;
    }
    // One row per line when the first line holds a whole row; else the
    // values run on over the lines (one value per line, say).
    bool rowPerLine = false;
    bool firstLine = true;
    CZelProgress progress;
    progress.SetRange(0, static_cast<int>(nrows / 10));
    int64_t rowsRead = 0;
    while (p < end && static_cast<int64_t>(heights.size()) < cells) {
        const char *lineEnd;
        const char *line = nextLine(p, lineEnd);
        if (!LineNumbers(line, lineEnd, numbers, static_cast<size_t>(rowPerLine || firstLine ? columns : cells)))
            return ElevationReadResult::Malformed;
        if (numbers.empty())
            continue;
        if (firstLine) {
            rowPerLine = static_cast<int64_t>(numbers.size()) >= columns;
            firstLine = false;
            if (!rowPerLine && !LineNumbers(line, lineEnd, numbers, static_cast<size_t>(cells)))
                return ElevationReadResult::Malformed;
        }
        if (rowPerLine) {
            if (static_cast<int64_t>(numbers.size()) < columns)
                return ElevationReadResult::Malformed; // a short row
            if (rowsRead++ % 10 == 0)
                progress.StepIt();
        }
        const size_t room = static_cast<size_t>(cells) - heights.size();
        for (size_t i = 0; i < numbers.size() && i < room; i++)
            heights.push_back(ToFloat(numbers[i]));
    }
    if (static_cast<int64_t>(heights.size()) < cells)
        return ElevationReadResult::Malformed;

    grid.columns = static_cast<int>(columns);
    grid.rows = static_cast<int>(nrows);
    grid.referenceX = ToFloat(values[2]);
    grid.referenceY = ToFloat(values[3]);
    const double stepX = seen[6] ? values[6] : values[4], stepY = seen[7] ? values[7] : stepX;
    grid.firstNodeX = values[2] + (centreX ? 0.0 : stepX / 2);
    grid.firstNodeY = values[3] + (centreY ? 0.0 : stepY / 2);
    grid.nodeStepX = stepX;
    grid.nodeStepY = stepY;
    // The 3-D view draws square cells: the cells' width serves.
    grid.cellSize = ToFloat(stepX);
    grid.hasNodata = seen[5];
    grid.nodata = ToFloat(values[5]);
    grid.heights = std::move(heights);
    return ElevationReadResult::Read;
}
