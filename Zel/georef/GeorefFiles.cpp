#include "georef/GeorefFiles.h"
#include "georef/GeorefFileWriting.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <vector>

#include "georef/GeoTiffGeoref.h"
#include "platform/FilePath.h"
#include "platform/SafeFile.h"
#include "platform/NumberText.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"
#include "platform/AsciiText.h"

namespace {

bool AllFinite(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

std::string Trimmed(const std::string &s)
{
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        b++;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        e--;
    return s.substr(b, e - b);
}

// The points a reader gathered become the list's only when the whole file
// was read, so that a failed read leaves the list as it was.
BOOL ReplacePoints(CControlPtList &list, const std::vector<CControlPt> &points)
{
    list.RemoveAll();
    for (const CControlPt &p : points)
        if (!list.AddCopy(p))
            return FALSE;
    return TRUE;
}

// Half a pixel along both image axes, in map units: the distance from the
// top-left corner of the image to the centre of its first pixel.
void HalfPixel(const CTfw &t, double *dx, double *dy)
{
    *dx = 0.5 * (t.m_A + t.m_B);
    *dy = 0.5 * (t.m_D + t.m_E);
}

void WriteWorldLines(TextFileWriter &file, const CTfw &t)
{
    double dx, dy;
    HalfPixel(t, &dx, &dy);
    for (double v : {t.m_A, t.m_D, t.m_B, t.m_E, t.m_C + dx, t.m_F + dy})
        file.WriteLine(RoundTripNumber(v));
}

// A file of its own at path with what write puts into it; FALSE when
// write finds nothing it may write (the file is then not touched) or the
// file cannot be written.
template <class Write> BOOL WriteTextFile(const char *path, Write &&write)
{
    if (!path)
        return FALSE;
    TextFileWriter file(path);
    return file.IsOpen() && write(file) && file.Close() ? TRUE : FALSE;
}

// The first word of a world-file line as a finite number. Programs set to a
// language with a decimal comma write "-0,38"; such a number is read as it
// was meant rather than as the whole part before the comma.
bool ParseWorldFileNumber(const std::string &line, double *value)
{
    std::string word = Trimmed(line);
    const size_t end = word.find_first_of(" \t");
    if (end != std::string::npos)
        word.erase(end);
    const size_t comma = word.find(',');
    if (comma != std::string::npos && word.find('.') == std::string::npos && word.find(',', comma + 1) == std::string::npos)
        word[comma] = '.';
    double v;
    if (!ParseDouble(word, &v) || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

// The world files GDAL reads beside the image formats the program opens and
// saves: the first and last letters of the image's extension and "w"
// (".pgw"), the whole extension and "w" (".pngw"), and ".wld" for any.
const char *const kWorldFileExtensions[] = {"tfw", "jgw", "bpw", "pgw", "gfw", "tifw", "tiffw", "jpgw",
                                            "jpegw", "pngw", "gifw", "bmpw", "wld"};

// The clause earlier versions wrote into every table, whatever system the
// points were in: it names UTM zone 4 south, and is read as naming none.
const char *const kOldFixedTabCoordSys =
    "CoordSys Earth Projection 8, 104, \"m\", 201, 0, 0.9996, 500000, 10000000";
// What a table of points in an unknown system declares.
const char *const kNonEarthTabCoordSys = "CoordSys NonEarth Units \"m\"";

bool DeclaresNoSystem(const std::string &clause)
{
    const std::string trimmed = Trimmed(clause);
    return trimmed == kOldFixedTabCoordSys || AsciiUpper(trimmed).find("NONEARTH") != std::string::npos;
}

// Twice the signed area of the triangle.
double Cross(double ax, double ay, double bx, double by, double cx, double cy)
{
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// The indexes of the three points whose sources span the largest triangle,
// in list order. Its corners lie on the convex hull of the sources, so only
// hull points are tried; a hull of more than kMaxHull points (a file of
// points on a curve) is thinned evenly first, which still spans the sheet.
std::vector<size_t> LargestTriangle(const std::vector<const CControlPt *> &points)
{
    std::vector<size_t> order(points.size());
    for (size_t i = 0; i < order.size(); i++)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const CControlPt *p = points[a], *q = points[b];
        return p->m_sourceX != q->m_sourceX ? p->m_sourceX < q->m_sourceX : p->m_sourceY < q->m_sourceY;
    });
    // Andrew's monotone chain; collinear points are dropped from the hull.
    std::vector<size_t> hull(2 * order.size());
    size_t k = 0;
    const auto turn = [&](size_t a, size_t b, size_t c) {
        return Cross(points[a]->m_sourceX, points[a]->m_sourceY, points[b]->m_sourceX, points[b]->m_sourceY,
                     points[c]->m_sourceX, points[c]->m_sourceY);
    };
    for (size_t i = 0; i < order.size(); i++) {
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], order[i]) <= 0)
            k--;
        hull[k++] = order[i];
    }
    for (size_t i = order.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && turn(hull[k - 2], hull[k - 1], order[i]) <= 0)
            k--;
        hull[k++] = order[i];
    }
    hull.resize(k > 1 ? k - 1 : k);
    if (hull.size() < 3)
        return {order.front(), order[order.size() / 2], order.back()};
    constexpr size_t kMaxHull = 400;
    if (hull.size() > kMaxHull) {
        std::vector<size_t> thinned;
        for (size_t i = 0; i < kMaxHull; i++)
            thinned.push_back(hull[i * hull.size() / kMaxHull]);
        hull.swap(thinned);
    }
    double best = -1;
    std::vector<size_t> chosen = {hull[0], hull[1], hull[2]};
    for (size_t a = 0; a < hull.size(); a++)
        for (size_t b = a + 1; b < hull.size(); b++)
            for (size_t c = b + 1; c < hull.size(); c++) {
                const double area = std::fabs(turn(hull[a], hull[b], hull[c]));
                if (area > best) {
                    best = area;
                    chosen = {hull[a], hull[b], hull[c]};
                }
            }
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}

// Whether three positions span a triangle rather than a line: its area
// against the square of its longest side, so that the test does not depend
// on the unit.
bool SpansTriangle(double ax, double ay, double bx, double by, double cx, double cy)
{
    const double side = std::max({std::hypot(bx - ax, by - ay), std::hypot(cx - bx, cy - by),
                                  std::hypot(ax - cx, ay - cy)});
    return side > 0 && std::fabs(Cross(ax, ay, bx, by, cx, cy)) > 1e-9 * side * side;
}

// The unit of a table's coordinates: degrees in a longitude/latitude
// system, else the unit its clause names, else metres.
std::string TableUnits(const std::string &clause)
{
    int projection = 0;
    const size_t at = clause.find("Projection");
    if (at != std::string::npos && std::sscanf(clause.c_str() + at, "Projection %d", &projection) == 1 &&
        projection == 1)
        return "degree";
    const size_t open = clause.find('"');
    const size_t close = open == std::string::npos ? open : clause.find('"', open + 1);
    if (at == std::string::npos || close == std::string::npos)
        return "m";
    return clause.substr(open + 1, close - open - 1);
}

// The decimals a control point's map position is written with: six, as
// control-point files have always had, or more when a pixel is so small
// in the targets' unit (a sheet in degrees) that six would not tell a
// hundredth of one apart. The pixel's size is the smallest ratio of map
// to image distance between neighbouring points of the list.
int TargetDecimals(const CControlPtList &points)
{
    double pixel = HUGE_VAL;
    const CControlPt *before = nullptr;
    for (const CControlPt *p : points) {
        if (before) {
            const double image = std::hypot(p->m_sourceX - before->m_sourceX, p->m_sourceY - before->m_sourceY);
            const double map = std::hypot(p->m_targetX - before->m_targetX, p->m_targetY - before->m_targetY);
            if (image > 0 && map > 0 && std::isfinite(map / image))
                pixel = std::min(pixel, map / image);
        }
        before = p;
    }
    constexpr int kMinDecimals = 6, kMaxDecimals = 15;
    if (!std::isfinite(pixel))
        return kMinDecimals;
    const double needed = std::ceil(-std::log10(pixel / 100.0) - 1e-9);
    return static_cast<int>(std::clamp(needed, double(kMinDecimals), double(kMaxDecimals)));
}

} // namespace

bool ControlPointsSpan(const CControlPtList &points)
{
    if (points.GetCount() < 3)
        return false;
    const std::vector<const CControlPt *> all = points.InOrder();
    const std::vector<size_t> corners = LargestTriangle(all);
    const CControlPt *a = all[corners[0]], *b = all[corners[1]], *c = all[corners[2]];
    return SpansTriangle(a->m_sourceX, a->m_sourceY, b->m_sourceX, b->m_sourceY, c->m_sourceX, c->m_sourceY) &&
           SpansTriangle(a->m_targetX, a->m_targetY, b->m_targetX, b->m_targetY, c->m_targetX, c->m_targetY);
}

std::string RoundTripNumber(double value)
{
    // A zero is written "0" whatever its sign: readers take "-0" for a
    // different number, or for text.
    if (value == 0.0)
        value = 0.0;
    char buffer[400];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (r.ec != std::errc())
        return FormatC("%.17g", value);
    return std::string(buffer, r.ptr);
}

// --- Control-point files ---

BOOL CControlPt::ReadLine(const std::string &line)
{
    double v[4];
    if (ScanC(line.c_str(), "%lf%lf%lf%lf", &v[0], &v[1], &v[2], &v[3]) != 4 || !AllFinite({v[0], v[1], v[2], v[3]}))
        return FALSE;
    m_sourceX = v[0];
    m_sourceY = v[1];
    m_targetX = v[2];
    m_targetY = v[3];
    return TRUE;
}

std::string CControlPt::WriteLine(int targetDecimals) const
{
    return FixedText(m_sourceX, 6) + ' ' + FixedText(m_sourceY, 6) + ' ' +
           FixedText(m_targetX, targetDecimals) + ' ' +
           FixedText(m_targetY, targetDecimals);
}

BOOL CControlPtList::ReadCptFile(const char *path)
{
    if (!path)
        return FALSE;
    TextLineReader file(path);
    if (!file.IsOpen())
        return FALSE;
    std::vector<CControlPt> points;
    std::string line;
    CControlPt pt;
    while (file.ReadLine(line) && pt.ReadLine(line))
        points.push_back(pt);
    return ReplacePoints(*this, points);
}

BOOL CControlPtList::WriteCptFile(const char *path) const
{
    return WriteTextFile(path, [this](TextFileWriter &file) { return WriteCptFile(file); });
}

BOOL CControlPtList::WriteCptFile(TextFileWriter &file) const
{
    const int decimals = TargetDecimals(*this);
    std::string text;
    for (const CControlPt *p : *this) {
        if (!text.empty())
            text += "\n";
        text += p->WriteLine(decimals);
    }
    file.Write(text);
    return TRUE;
}

// --- Raster tables ---

namespace {

// A tie point "(x,y) (column,row)" from the "(" that begins it, the Label
// after it aside: both closing parentheses there, every number finite.
bool ScanTiePoint(const char *s, double v[4])
{
    const char *const shape[] = {"(", ",", ") (", ","};
    for (int i = 0; i < 4; i++) {
        while (*s == ' ' || *s == '\t')
            s++;
        for (const char *c = shape[i]; *c; c++) {
            if (*c == ' ') {
                while (*s == ' ' || *s == '\t')
                    s++;
                continue;
            }
            if (*s++ != *c)
                return false;
        }
        char *end = nullptr;
        v[i] = StrToDoubleC(s, &end);
        if (end == s || !std::isfinite(v[i]))
            return false;
        s = end;
    }
    while (*s == ' ' || *s == '\t')
        s++;
    return *s == ')';
}

std::string Shown(const std::string &line)
{
    const size_t first = line.find_first_not_of(" \t");
    std::string shown = first == std::string::npos ? std::string() : line.substr(first, 60);
    for (char &c : shown)
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    return shown;
}

} // namespace

BOOL CControlPtList::ReadTabFile(const char *path, std::string &coordSys, bool *declaresNone, std::string *why)
{
    if (!path)
        return FALSE;
    TextLineReader file(path);
    if (!file.IsOpen())
        return FALSE;
    const auto refuse = [&](const std::string &text) {
        if (why)
            *why = text;
        return FALSE;
    };
    std::vector<CControlPt> points;
    std::string clause;
    bool haveClause = false, sawClause = false;
    // The last line of the file is a tie point that ends with ",", which
    // promises one more.
    bool anotherPoint = false;
    std::string line;
    while (file.ReadLine(line)) {
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos)
            continue;
        const long long n = file.LineNumber();
        // A CoordSys clause with bounds is one our MIF writer cannot pass on.
        if (line.find("Bound") != std::string::npos) {
            sawClause = sawClause || line.find("CoordSys") != std::string::npos;
            continue;
        }
        if (line[first] == '(') {
            double v[4];
            if (!ScanTiePoint(line.c_str() + first, v))
                return refuse(!file.LineEnded()
                                  ? FormatC("the table ends inside its tie point %zu (line %lld: \"%s\"), after %zu "
                                            "whole points.",
                                            points.size() + 1, n, Shown(line).c_str(), points.size())
                                  : FormatC("line %lld: \"%s\" is not a whole tie point \"(x,y) (column,row)\" of "
                                            "finite numbers.",
                                            n, Shown(line).c_str()));
            points.emplace_back(v[2], v[3], v[0], v[1]);
            const size_t last = line.find_last_not_of(" \t");
            anotherPoint = line[last] == ',';
            continue;
        }
        anotherPoint = false;
        if (line.find("CoordSys") != std::string::npos) {
            if (!file.LineEnded())
                return refuse(FormatC("the table ends inside its CoordSys clause (line %lld: \"%s\").", n,
                                      Shown(line).c_str()));
            clause = line;
            haveClause = sawClause = true;
        }
    }
    // A table without tie points (a vector table, say) is no georeference.
    if (points.empty())
        return refuse("it holds no tie point \"(x,y) (column,row)\": it is no raster table.");
    if (anotherPoint)
        return refuse(FormatC("the table ends after %zu tie points, and its last one promises another.",
                              points.size()));
    if (!sawClause)
        return refuse(FormatC("the table ends after its %zu tie points, without the CoordSys clause that says "
                              "their coordinate system.",
                              points.size()));
    if (!ReplacePoints(*this, points)) {
        Ui().Message("Table File error: Out of memory.", MsgIcon::None);
        return FALSE;
    }
    const bool none = haveClause && DeclaresNoSystem(clause);
    if (declaresNone)
        *declaresNone = none;
    if (haveClause)
        coordSys = none ? std::string() : clause;
    return TRUE;
}

BOOL CControlPtList::WriteTabFile(const char *path, const char *imageName, const std::string &coordSys) const
{
    return WriteTextFile(path, [&](TextFileWriter &file) { return WriteTabFile(file, imageName, coordSys); });
}

BOOL CControlPtList::WriteTabFile(TextFileWriter &file, const char *imageName, const std::string &coordSys) const
{
    // A reader fits the image from exactly three points: they must span
    // the sheet, not follow one row or column of a grid.
    const std::vector<const CControlPt *> points = InOrder();
    std::vector<size_t> written;
    if (points.size() <= 3) {
        for (size_t i = 0; i < points.size(); i++)
            written.push_back(i);
    } else {
        written = LargestTriangle(points);
    }
    if (written.size() == 3) {
        const CControlPt *a = points[written[0]], *b = points[written[1]], *c = points[written[2]];
        if (!SpansTriangle(a->m_sourceX, a->m_sourceY, b->m_sourceX, b->m_sourceY, c->m_sourceX, c->m_sourceY) ||
            !SpansTriangle(a->m_targetX, a->m_targetY, b->m_targetX, b->m_targetY, c->m_targetX, c->m_targetY)) {
            Ui().Message("Can not write the TAB file: the control points lie on one line, so they cannot place the "
                         "image. Please select control points that span the image.",
                         MsgIcon::Error);
            return FALSE;
        }
    }
    std::string text = "!table\n!version 300\n!charset WindowsLatin1\n\nDefinition Table\n";
    text += "File \"" + std::string(imageName ? imageName : "") + "\"\n";
    text += "Type \"RASTER\"\n";
    for (size_t n = 0; n < written.size(); n++) {
        const CControlPt *p = points[written[n]];
        text += "(" + RoundTripNumber(p->m_targetX) + "," + RoundTripNumber(p->m_targetY) + ") (" +
                RoundTripNumber(p->m_sourceX) + "," + RoundTripNumber(p->m_sourceY) + ") Label \"Pt " +
                std::to_string(n + 1) + "\"";
        text += n + 1 < written.size() ? ",\n" : "\n";
    }
    const std::string clause = coordSys.empty() ? std::string(kNonEarthTabCoordSys) : coordSys;
    text += clause + "\n";
    text += "Units \"" + TableUnits(clause) + "\"\n";
    file.Write(text);
    return TRUE;
}

// --- World files ---

BOOL CControlPtList::WriteWorldFileFromFit(const char *path) const
{
    return WriteTextFile(path, [this](TextFileWriter &file) { return WriteWorldFileFromFit(file); });
}

BOOL CControlPtList::WriteWorldFileFromFit(TextFileWriter &file) const
{
    double x[4], y[4];
    if (!FitTransform(x, y, kTransformAffine, FALSE) || !AllFinite({x[0], x[1], x[2], y[0], y[1], y[2]})) {
        Ui().Message("Error calculating transformation parameters.", MsgIcon::Error);
        return FALSE;
    }
    CTfw fit;
    fit.Set(x[0], x[1], x[2], y[0], y[1], y[2]);
    WriteWorldLines(file, fit);
    return TRUE;
}

BOOL CControlPtList::SaveGeoreferenceFile(const char *path, const char *imageName, BOOL tab,
                                          const std::string &coordSys) const
{
    return tab ? WriteTabFile(path, imageName, coordSys) : WriteWorldFileFromFit(path);
}

BOOL CTfw::ReadWorldFile(const char *path, std::string *why)
{
    const auto fail = [why](const std::string &reason) {
        if (why)
            *why = reason;
        return FALSE;
    };
    if (!path)
        return fail("No file was named.");
    TextLineReader file(path);
    if (!file.IsOpen())
        return fail(std::string(path) + ": " + FileErrorText(errno));
    static const char *const kNames[6] = {"A", "D", "B", "E", "C", "F"};
    double v[6];
    std::string line;
    for (int i = 0; i < 6; i++) {
        if (!file.ReadLine(line))
            return fail(FormatC("%s: the file ends after %d line%s; a world file holds six numbers, one a line.", path,
                                i, i == 1 ? "" : "s"));
        if (!ParseWorldFileNumber(line, &v[i]))
            return fail(FormatC("%s: line %d (%s) should hold the number %s, and \"%.40s\" is none.", path, i + 1,
                                i < 4 ? "a pixel's size and turn" : "the top-left pixel's place", kNames[i],
                                Trimmed(line).c_str()));
    }
    CTfw read;
    read.Set(v[0], v[2], v[4], v[1], v[3], v[5]);
    double dx, dy;
    HalfPixel(read, &dx, &dy);
    read.m_C -= dx;
    read.m_F -= dy;
    if (!std::isfinite(read.m_C) || !std::isfinite(read.m_F))
        return fail(std::string(path) + ": its numbers are too large to place the image.");
    // A pixel of no area (a size of 0, or rows running along the columns)
    // sends the whole image onto one line or point: no map position can be
    // told from it, nor any pixel from a map position.
    const double det = read.m_A * read.m_E - read.m_B * read.m_D;
    if (!(std::fabs(det) > 1e-12 * std::hypot(read.m_A, read.m_D) * std::hypot(read.m_B, read.m_E)) ||
        !std::isfinite(det))
        return fail(FormatC("%s: its pixel has no area (A = %s, B = %s, D = %s, E = %s: a pixel size of 0, or rows "
                            "along the columns), so it cannot place the image.",
                            path, RoundTripNumber(read.m_A).c_str(), RoundTripNumber(read.m_B).c_str(),
                            RoundTripNumber(read.m_D).c_str(), RoundTripNumber(read.m_E).c_str()));
    Set(read.m_A, read.m_B, read.m_C, read.m_D, read.m_E, read.m_F);
    return TRUE;
}

BOOL CTfw::WriteWorldFile(const char *path) const
{
    return WriteTextFile(path, [this](TextFileWriter &file) {
        WriteWorldLines(file, *this);
        return true;
    });
}

void CTfw::WriteWorldFile(TextFileWriter &file) const
{
    WriteWorldLines(file, *this);
}

// --- KML ---

BOOL ReadKmlValue(const std::string &line, const char *openTag, const char *closeTag, double *value)
{
    if (!openTag || !closeTag || !value)
        return FALSE;
    const size_t open = line.find(openTag);
    if (open == std::string::npos)
        return FALSE;
    const size_t start = open + std::char_traits<char>::length(openTag);
    const size_t close = line.find(closeTag, start);
    if (close == std::string::npos)
        return FALSE;
    double v;
    if (!ParseDouble(Trimmed(line.substr(start, close - start)), &v) || !std::isfinite(v))
        return FALSE;
    *value = v;
    return TRUE;
}

BOOL ReadKmlBox(const char *path, double *north, double *south, double *east, double *west, std::string *reason)
{
    std::string why;
    if (!reason)
        reason = &why;
    if (!path || !north || !south || !east || !west)
        return FALSE;
    const std::string name = CFilePath(path).GetFileName();
    TextLineReader file(path);
    if (!file.IsOpen()) {
        *reason = name + " cannot be opened.";
        return FALSE;
    }
    struct Side {
        const char *open;
        const char *close;
        double value;
        bool found;
    } sides[4] = {{"<north>", "</north>", 0, false},
                  {"<south>", "</south>", 0, false},
                  {"<east>", "</east>", 0, false},
                  {"<west>", "</west>", 0, false}};
    int found = 0;
    std::string line;
    while (found < 4 && file.ReadLine(line)) {
        for (Side &s : sides) {
            if (s.found || line.find(s.open) == std::string::npos)
                continue;
            if (!ReadKmlValue(line, s.open, s.close, &s.value)) {
                *reason = name + ": line " + std::to_string(file.LineNumber()) + " holds " + s.open +
                          " without a number before " + s.close + ".";
                return FALSE;
            }
            s.found = true;
            found++;
        }
    }
    if (found < 4) {
        std::string missing;
        for (const Side &s : sides)
            if (!s.found)
                missing += std::string(missing.empty() ? "" : ", ") + s.open;
        *reason = name + " has no LatLonBox value " + missing + ", so the image cannot be placed.";
        return FALSE;
    }
    *north = sides[0].value;
    *south = sides[1].value;
    *east = sides[2].value;
    *west = sides[3].value;
    return TRUE;
}

namespace {

// The longest coordinates element of a quad read: four corners with their
// heights and blanks fill far less.
constexpr size_t kLongestQuad = 4096;

// The text of the file's first gx:LatLonQuad's coordinates element: 0 when
// the file has no quad, 1 found, -1 when its coordinates do not end
// (reason says so).
int FindKmlQuad(const char *path, std::string *coordinates, std::string *reason)
{
    TextLineReader file(path);
    if (!file.IsOpen())
        return 0;
    std::string line, text;
    bool inQuad = false;
    while (file.ReadLine(line)) {
        if (!inQuad) {
            const size_t at = line.find("<gx:LatLonQuad");
            if (at == std::string::npos)
                continue;
            inQuad = true;
            line.erase(0, at);
        }
        text += line + " ";
        const size_t open = text.find("<coordinates>");
        const size_t close = open == std::string::npos ? open : text.find("</coordinates>", open);
        if (close != std::string::npos) {
            *coordinates = text.substr(open + 13, close - open - 13);
            return 1;
        }
        if (text.size() > kLongestQuad)
            break;
    }
    if (!inQuad)
        return 0;
    *reason = CFilePath(path).GetFileName() + ": its gx:LatLonQuad has no <coordinates> element of four corners.";
    return -1;
}

// The four "longitude,latitude[,height]" corners of a quad's coordinates.
bool ParseKmlQuad(const std::string &coordinates, double lon[4], double lat[4])
{
    std::vector<std::string> tuples;
    std::string word;
    for (char c : coordinates + " ") {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!word.empty())
                tuples.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (tuples.size() != 4)
        return false;
    for (size_t i = 0; i < 4; i++) {
        const std::string &t = tuples[i];
        const size_t comma = t.find(',');
        if (comma == std::string::npos)
            return false;
        const size_t second = t.find(',', comma + 1);
        const std::string latText = t.substr(comma + 1, second == std::string::npos ? std::string::npos
                                                                                    : second - comma - 1);
        if (!ParseDouble(t.substr(0, comma), &lon[i]) || !ParseDouble(latText, &lat[i]) ||
            !AllFinite({lon[i], lat[i]}))
            return false;
    }
    return true;
}

} // namespace

BOOL CControlPtList::ReadKmlCorners(const char *path, double width, double height, std::string *reason)
{
    std::string why;
    if (!reason)
        reason = &why;
    if (!path)
        return FALSE;
    // A quad gives each corner of the image (lower left, lower right, upper
    // right, upper left), so it places a turned or mirrored image too; it
    // goes before a box, as in the programs that show the overlay.
    std::string coordinates;
    switch (FindKmlQuad(path, &coordinates, reason)) {
    case -1: return FALSE;
    case 1: {
        double lon[4], lat[4];
        if (!ParseKmlQuad(coordinates, lon, lat)) {
            *reason = CFilePath(path).GetFileName() +
                      ": its gx:LatLonQuad does not give four corners as longitude,latitude.";
            return FALSE;
        }
        return ReplacePoints(*this, {CControlPt(0, 0, lon[3], lat[3]), CControlPt(width, 0, lon[2], lat[2]),
                                     CControlPt(width, height, lon[1], lat[1]), CControlPt(0, height, lon[0], lat[0])});
    }
    default: break;
    }
    double north, south, east, west;
    if (!ReadKmlBox(path, &north, &south, &east, &west, reason))
        return FALSE;
    const std::vector<CControlPt> corners = {CControlPt(0, 0, west, north), CControlPt(width, 0, east, north),
                                             CControlPt(width, height, east, south),
                                             CControlPt(0, height, west, south)};
    return ReplacePoints(*this, corners);
}

void WriteKmlOverlay(TextFileWriter &file, const std::string &imageName, const double x[3], const double y[3],
                     double width, double height)
{
    // The corners on the ground: upper left, upper right, lower right,
    // lower left.
    const double u[4] = {0, width, width, 0}, v[4] = {0, 0, height, height};
    double lon[4], lat[4];
    for (int i = 0; i < 4; i++) {
        lon[i] = x[0] * u[i] + x[1] * v[i] + x[2];
        lat[i] = y[0] * u[i] + y[1] * v[i] + y[2];
    }
    // A box holds an image whose top is north and whose left is west; a
    // turned or mirrored one needs each corner.
    const double span = std::max(std::fabs(lon[1] - lon[0]) + std::fabs(lat[3] - lat[0]), 1e-300);
    const bool box = std::fabs(lat[0] - lat[1]) <= 1e-12 * span && std::fabs(lat[2] - lat[3]) <= 1e-12 * span &&
                     std::fabs(lon[0] - lon[3]) <= 1e-12 * span && std::fabs(lon[1] - lon[2]) <= 1e-12 * span &&
                     lat[0] > lat[3] && lon[1] > lon[0];
    std::string name;
    for (char c : imageName)
        name += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<kml xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:gx=\"http://www.google.com/kml/ext/2.2\">\n"
                       "<GroundOverlay>\n";
    text += "  <name>" + name + "</name>\n";
    text += "  <Icon>\n    <href>" + name + "</href>\n  </Icon>\n";
    if (box) {
        text += "  <LatLonBox>\n";
        text += "    <north>" + RoundTripNumber(lat[0]) + "</north>\n";
        text += "    <south>" + RoundTripNumber(lat[3]) + "</south>\n";
        text += "    <east>" + RoundTripNumber(lon[1]) + "</east>\n";
        text += "    <west>" + RoundTripNumber(lon[0]) + "</west>\n";
        text += "  </LatLonBox>\n";
    } else {
        text += "  <gx:LatLonQuad>\n    <coordinates>";
        for (int i : {3, 2, 1, 0})
            text += RoundTripNumber(lon[i]) + "," + RoundTripNumber(lat[i]) + (i ? " " : "");
        text += "</coordinates>\n  </gx:LatLonQuad>\n";
    }
    text += "</GroundOverlay>\n</kml>\n";
    file.Write(text);
}

// --- Companions ---

const std::vector<std::string> &WorldFileExtensions()
{
    static const std::vector<std::string> all(std::begin(kWorldFileExtensions), std::end(kWorldFileExtensions));
    return all;
}

std::string WorldFileExtensionFor(const std::string &imagePath)
{
    const std::string ext = AsciiLower(CFilePath(imagePath).Extension());
    if (ext.size() < 3 || ext.find_first_not_of("abcdefghijklmnopqrstuvwxyz", 1) != std::string::npos)
        return "wld";
    return std::string(1, ext[1]) + ext.back() + "w";
}

GeorefFileKind GeorefKindOfPath(const std::string &path)
{
    const std::string ext = AsciiUpper(CFilePath(path).Extension());
    if (ext == ".CPT")
        return GeorefFileKind::ControlPoints;
    for (const char *world : kWorldFileExtensions)
        if (ext == "." + AsciiUpper(world))
            return GeorefFileKind::WorldFile;
    if (ext == ".TAB")
        return GeorefFileKind::Table;
    if (ext == ".KML")
        return GeorefFileKind::Kml;
    return GeorefFileKind::None;
}

std::string FindGeoreferenceCompanion(const std::string &imagePath)
{
    if (imagePath.empty())
        return std::string();
    std::vector<std::string> order = {".cpt"};
    for (const char *world : kWorldFileExtensions)
        order.push_back(std::string(".") + world);
    order.insert(order.end(), {".tab", ".kml"});
    for (const std::string &ext : order) {
        for (const std::string &e : {AsciiLower(ext), AsciiUpper(ext)}) {
            CFilePath candidate(imagePath);
            candidate.SetExtension(e.c_str());
            if (candidate.Exists())
                return candidate.GetFullPath();
        }
    }
    return std::string();
}

BOOL GetImageGeoTransform(const char *imagePath, const CRasterImage &image, double xCoef[4], double yCoef[4],
                          BOOL inverse)
{
    if (!xCoef || !yCoef)
        return FALSE;
    if (GetRecordGeoTransform(image, xCoef, yCoef, inverse))
        return TRUE;
    const std::string companion = FindGeoreferenceCompanion(imagePath ? imagePath : "");
    CControlPtList points;
    switch (GeorefKindOfPath(companion)) {
    case GeorefFileKind::ControlPoints:
        if (!points.ReadCptFile(companion.c_str()))
            return FALSE;
        break;
    case GeorefFileKind::Table: {
        std::string coordSys;
        if (!points.ReadTabFile(companion.c_str(), coordSys))
            return FALSE;
        break;
    }
    case GeorefFileKind::Kml:
        if (!points.ReadKmlCorners(companion.c_str(), image.width, image.height))
            return FALSE;
        break;
    case GeorefFileKind::WorldFile: {
        CTfw tfw;
        return tfw.ReadWorldFile(companion.c_str()) && tfw.GetAffine4(xCoef, yCoef, inverse) ? TRUE : FALSE;
    }
    case GeorefFileKind::None:
        return FALSE;
    }
    return points.FitTransform(xCoef, yCoef, kTransformBilinear, inverse);
}
