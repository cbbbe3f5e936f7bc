// Points as text: whole PNT and XYZ files, and the point records that the
// DXF, MIF, SDL and XYZ exports put into files they opened themselves.
// Positions are written in image pixels, scaled, or mapped by transform
// records or the triangulation of the control points; the readers of mapped
// files map the read positions back into the image.
//
// Numbers are written and read in the C locale; files are written with
// CR LF line ends and read with LF or CR LF.
#include "vector/PtList.h"

#include <cfloat>
#include <cmath>

#include "georef/Triangle.h"
#include "vector/AttribList.h"
#include "vector/Layer.h"

namespace {

// --- Reading numbers the way "%f" and "%lf" scan them ---

bool IsScanSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A double at *s after blanks; *s moves past it. False when none is there.
bool ScanDouble(const char **s, double *out)
{
    const char *p = *s;
    while (IsScanSpace(*p))
        p++;
    char *end = nullptr;
    const double v = StrToDoubleC(p, &end);
    if (end == p)
        return false;
    *out = v;
    *s = end;
    return true;
}

// A float conversion that stays defined beyond the float range: such
// values become infinities, as scanning them into a float gives.
float ToFloat(double v)
{
    if (v > FLT_MAX)
        return HUGE_VALF;
    if (v < -FLT_MAX)
        return -HUGE_VALF;
    return static_cast<float>(v);
}

// Three numbers, separated by commas ("a,b,c", blanks allowed before each
// number but not before a comma) or by blanks alone.
bool ScanThree(const std::string &line, bool commas, double *a, double *b, double *c)
{
    const char *s = line.c_str();
    if (!ScanDouble(&s, a))
        return false;
    if (commas && *s++ != ',')
        return false;
    if (!ScanDouble(&s, b))
        return false;
    if (commas && *s++ != ',')
        return false;
    return ScanDouble(&s, c);
}

enum class BadLine { Stop, Skip };

// Map coordinates to image pixels from the values as read: projected
// coordinates lose whole units in single precision.
using ReadMapFn = std::function<bool(double x, double y, double *X, double *Y)>;

// Reads the points of a PNT file into the list; map turns the read
// position into the image position (false: the point is left out).
BOOL ReadPnt(CPtList &list, const char *path, BadLine onBadLine, const ReadMapFn &map)
{
    if (!path)
        return FALSE;
    bool commas = false;
    {
        TextLineReader first(path);
        if (!first.IsOpen())
            return FALSE;
        std::string line;
        if (first.ReadLine(line))
            commas = line.find(',') != std::string::npos;
    }
    // The first line is data too: the file is read again from its start.
    TextLineReader reader(path);
    if (!reader.IsOpen())
        return FALSE;
    std::string line;
    while (reader.ReadLine(line)) {
        if (line == "END")
            break;
        double id, x, y;
        if (!ScanThree(line, commas, &id, &x, &y)) {
            if (onBadLine == BadLine::Stop)
                break;
            continue;
        }
        double X = x, Y = y;
        if (map && !map(x, y, &X, &Y))
            continue;
        if (!list.AddPoint(ToFloat(X), ToFloat(Y), ToFloat(id), list.SymbolSize(), kDefaultPointColor))
            break;
    }
    list.SetModified(FALSE);
    return TRUE;
}

// --- Mappings of the writers ---

bool MapIdentity(float x, float y, double *X, double *Y)
{
    *X = x;
    *Y = y;
    return true;
}

PointMapFn ScaledMap(float sx, float sy, float ox, float oy)
{
    // Single precision, as the scaled DXF coordinates have always been.
    return [=](float x, float y, double *X, double *Y) {
        const float fx = x * sx + ox;
        const float fy = y * sy + oy;
        *X = fx;
        *Y = fy;
        return true;
    };
}

// Records of type 3 or 4 in double precision; without records, or with
// another type, the pixel position.
PointMapFn RecordsMap(const double *xCoef, const double *yCoef, int type)
{
    if (!xCoef || !yCoef)
        return MapIdentity;
    double a[4], b[4];
    for (int i = 0; i < 4; i++) {
        a[i] = xCoef[i];
        b[i] = yCoef[i];
    }
    return [=](float x, float y, double *X, double *Y) {
        ApplyTransformRecord(a, b, type, x, y, X, Y);
        return true;
    };
}

PointMapFn TrianglesMap(const CTriangleList *triangles)
{
    return [triangles](float x, float y, double *X, double *Y) {
        return triangles != nullptr && triangles->MapPoint(x, y, X, Y) != FALSE;
    };
}

// Every value of a text file takes one line.
std::string OneLine(std::string text)
{
    for (char &c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    return text;
}

std::string LayerName(const CLayerList *layers, int id)
{
    std::string name = "Default";
    if (layers)
        layers->GetLayerName(name, id);
    return OneLine(name);
}

// The SDL header of a point: the attribute entry of its truncated ID when
// the table has one.
void WriteSdlHeader(TextFileWriter &file, const CAttribList *attributes, float id)
{
    const long key = TruncToInt(id);
    const AttribEntry *entry = attributes ? attributes->FindById(key) : nullptr;
    if (entry)
        file.Printf("M, \"%s\", \"%ld\", \"%s\", 1\n", OneLine(entry->name).c_str(), key,
                    OneLine(entry->text).c_str());
    else
        file.Printf("M, \"Point %ld\", \"%ld\", 1\n", key, key);
}

} // namespace

// --- Readers ---

BOOL CPtList::ReadPntFile(const char *path)
{
    return ReadPnt(*this, path, BadLine::Stop, nullptr);
}

BOOL CPtList::ReadPntFileMapped(const char *path, const double *xCoef, const double *yCoef, int type)
{
    if (!xCoef || !yCoef)
        return ReadPnt(*this, path, BadLine::Stop, nullptr);
    double a[4], b[4];
    for (int i = 0; i < 4; i++) {
        a[i] = xCoef[i];
        b[i] = yCoef[i];
    }
    return ReadPnt(*this, path, BadLine::Stop, [=](double x, double y, double *X, double *Y) {
        ApplyTransformRecord(a, b, type, x, y, X, Y);
        return true;
    });
}

BOOL CPtList::ReadPntFileTriangulated(const char *path, const CTriangleList *triangles)
{
    return ReadPnt(*this, path, BadLine::Skip, [triangles](double x, double y, double *X, double *Y) {
        return triangles != nullptr && triangles->MapPoint(x, y, X, Y) != FALSE;
    });
}

BOOL CPtList::ReadXyzFile(const char *path)
{
    if (!path)
        return FALSE;
    TextLineReader reader(path);
    if (!reader.IsOpen())
        return FALSE;
    std::string line;
    while (reader.ReadLine(line)) {
        double x, y, z;
        // Headers, "END" and other lines without three numbers are passed over.
        if (!ScanThree(line, false, &x, &y, &z))
            continue;
        if (!AddPoint(ToFloat(x), ToFloat(y), ToFloat(z), m_symbolSize, kDefaultPointColor))
            break;
    }
    SetModified(FALSE);
    return TRUE;
}

// --- PNT files ---

BOOL CPtList::WritePntFileThrough(const char *path, BOOL idsAsIntegers, const PointMapFn &map, BOOL *unmapped) const
{
    if (unmapped)
        *unmapped = FALSE;
    if (!path)
        return FALSE;
    TextFileWriter file(path);
    if (!file.IsOpen())
        return FALSE;
    for (const PtItem *p : *this) {
        double X, Y;
        if (!map(p->x, p->y, &X, &Y)) {
            // Leaving the writer unclosed drops the temporary file.
            if (unmapped)
                *unmapped = TRUE;
            return FALSE;
        }
        if (idsAsIntegers)
            file.Printf("%d,%f,%f\n", TruncToInt(p->id), X, Y);
        else
            file.Printf("%f,%f,%f\n", p->id, X, Y);
    }
    file.Write("END\n");
    return file.Close() ? TRUE : FALSE;
}

BOOL CPtList::WritePntFile(const char *path, BOOL idsAsIntegers) const
{
    return WritePntFileThrough(path, idsAsIntegers, MapIdentity);
}

BOOL CPtList::WritePntFileMapped(const char *path, BOOL idsAsIntegers, const double *xCoef, const double *yCoef,
                                 int type) const
{
    return WritePntFileThrough(path, idsAsIntegers, RecordsMap(xCoef, yCoef, type));
}

BOOL CPtList::WritePntFileTriangulated(const char *path, BOOL idsAsIntegers, const CTriangleList *triangles,
                                       BOOL *unmapped) const
{
    return WritePntFileThrough(path, idsAsIntegers, TrianglesMap(triangles), unmapped);
}

// --- XYZ records ---

BOOL CPtList::WriteXyzPointsThrough(TextFileWriter &file, const PointMapFn &map) const
{
    for (const PtItem *p : *this) {
        double X, Y;
        if (!map(p->x, p->y, &X, &Y))
            return FALSE;
        file.Printf("%f %f %f\n", X, Y, p->id);
    }
    return TRUE;
}

BOOL CPtList::WriteXyzPoints(TextFileWriter &file) const
{
    return WriteXyzPointsThrough(file, MapIdentity);
}

BOOL CPtList::WriteXyzPointsMapped(TextFileWriter &file, const double *xCoef, const double *yCoef, int type) const
{
    if (type != kTransformAffine && type != kTransformBilinear)
        return TRUE;
    return WriteXyzPointsThrough(file, RecordsMap(xCoef, yCoef, type));
}

BOOL CPtList::WriteXyzPointsTriangulated(TextFileWriter &file, const CTriangleList *triangles) const
{
    return WriteXyzPointsThrough(file, TrianglesMap(triangles));
}

// --- DXF records ---

BOOL CPtList::WriteDxfPointsThrough(TextFileWriter &file, const PointMapFn &map, BOOL is3D,
                                    const CLayerList *layers) const
{
    for (const PtItem *p : *this) {
        double X, Y;
        if (!map(p->x, p->y, &X, &Y))
            return FALSE;
        file.Printf("0\nPOINT\n8\n%s\n", LayerName(layers, p->layer).c_str());
        if (is3D)
            file.Printf("10\n%f\n20\n%f\n30\n%f\n", X, Y, p->id);
        else
            file.Printf("10\n%f\n20\n%f\n", X, Y);
    }
    return TRUE;
}

BOOL CPtList::WriteDxfPoints(TextFileWriter &file, float sx, float sy, float ox, float oy, BOOL is3D,
                             const CLayerList *layers) const
{
    return WriteDxfPointsThrough(file, ScaledMap(sx, sy, ox, oy), is3D, layers);
}

BOOL CPtList::WriteDxfPointsMapped(TextFileWriter &file, const double *xCoef, const double *yCoef, int type,
                                   BOOL is3D, const CLayerList *layers) const
{
    return WriteDxfPointsThrough(file, RecordsMap(xCoef, yCoef, type), is3D, layers);
}

BOOL CPtList::WriteDxfPointsTriangulated(TextFileWriter &file, const CTriangleList *triangles, BOOL is3D,
                                         const CLayerList *layers) const
{
    return WriteDxfPointsThrough(file, TrianglesMap(triangles), is3D, layers);
}

// --- MIF records ---

BOOL CPtList::WriteMifPointsThrough(TextFileWriter &file, const PointMapFn &map) const
{
    for (const PtItem *p : *this) {
        double X, Y;
        if (!map(p->x, p->y, &X, &Y))
            return FALSE;
        file.Printf("Point %f %f\n", X, Y);
    }
    return TRUE;
}

BOOL CPtList::WriteMifPoints(TextFileWriter &file) const
{
    return WriteMifPointsThrough(file, MapIdentity);
}

BOOL CPtList::WriteMifPointsMapped(TextFileWriter &file, const double *xCoef, const double *yCoef, int type) const
{
    return WriteMifPointsThrough(file, RecordsMap(xCoef, yCoef, type));
}

// --- SDL records ---

BOOL CPtList::WriteSdlPoints(TextFileWriter &file, const CAttribList *attributes, const double *xCoef,
                             const double *yCoef, int type) const
{
    const bool mapped = xCoef && yCoef && type != 0;
    const PointMapFn map = RecordsMap(xCoef, yCoef, type);
    for (const PtItem *p : *this) {
        WriteSdlHeader(file, attributes, p->id);
        if (mapped) {
            double X, Y;
            map(p->x, p->y, &X, &Y);
            file.Printf("%f,%f\n", X, Y);
        } else {
            file.Printf("%d,%d\n", TruncToInt(p->x), TruncToInt(p->y));
        }
    }
    return TRUE;
}

BOOL CPtList::WriteSdlPointsTriangulated(TextFileWriter &file, const CAttribList *attributes,
                                         const CTriangleList *triangles) const
{
    const PointMapFn map = TrianglesMap(triangles);
    for (const PtItem *p : *this) {
        double X, Y;
        if (!map(p->x, p->y, &X, &Y))
            return FALSE;
        WriteSdlHeader(file, attributes, p->id);
        file.Printf("%f,%f\n", X, Y);
    }
    return TRUE;
}
