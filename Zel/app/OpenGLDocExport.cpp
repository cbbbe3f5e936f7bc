// The 3-D model exports: the height surface closed by four walls hanging
// from its edges down to a flat base, as DXF faces, binary STL or VRML,
// or the surface nodes as XYZ points. DXF faces, STL and XYZ are in map
// coordinates, as GIS and CAD programs read them beside the sheet's lines:
// easting, northing and the height (the grid's own elevations, the
// exaggeration applied above the lowest) on the third axis; the base lies
// 40 units below the lowest node. STL, in single precision, measures
// positions far from the map's origin from a round one its header names. VRML keeps its own y-up axes: x along the
// columns and z along the rows, both centred on the grid, the height
// second. Void nodes (a DEM's voids, an ASCII grid's NODATA_value) have
// no height: XYZ leaves them out, and the models leave out every cell that
// touches one, so no reader takes the void for ground at the lowest
// height. A model with voids is still one closed solid: walls go down from
// every edge of the surface, along the voids as along the grid's sides, to
// a base under every cell with a height (ForEachSolidTriangle).
#include "app/OpenGLDoc.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "draw/ColorRamp.h"
#include "formats/FormatRegistry.h"
#include "formats/NumberText.h"
#include "platform/FilePath.h"
#include "platform/SafeFile.h"
#include "platform/TextFile.h"
#include "platform/UiHelpers.h"
#include "platform/UiServices.h"

namespace {

const char kStlOpenMessage[] = "Error opening file for STL export.";

// A model point: (x, height, z) in the viewer's axes, or (easting,
// northing, height) in map coordinates.
struct Vertex {
    double x, h, z;
};

enum class ModelAxes { Viewer, Map };

// The model's geometry over a document's heights.
class ModelGrid {
public:
    ModelGrid(const COpenGLDoc &doc, ModelAxes axes)
        : m_doc(doc), C(doc.Columns()), R(doc.Rows()), m_axes(axes),
          m_s(doc.CellSize() > 0.0f ? doc.CellSize() : 1.0f), m_e(doc.m_verticalExaggeration),
          m_stepX(doc.NodeStepX() > 0.0 ? doc.NodeStepX() : m_s),
          m_stepY(doc.NodeStepY() > 0.0 ? doc.NodeStepY() : m_s)
    {
    }
    // The viewer's axes, in single precision as the view draws them.
    float X(int k) const { return static_cast<float>(k - C / 2) * m_s; }
    float Z(int i) const { return static_cast<float>(i - R / 2) * m_s; }
    float H(int i, int k) const { return m_e * m_doc.Height(i, k); }
    // The map position of node (row i, column k). An ASCII grid's row 0 is
    // the northern one; a DEM's rows are its profiles, west to east, and
    // its columns run from the south.
    void MapNode(int i, int k, double *east, double *north) const
    {
        const int across = m_doc.ProfilesAsRows() ? i : k;
        const int fromSouth = m_doc.ProfilesAsRows() ? k : R - 1 - i;
        *east = m_doc.FirstNodeX() + across * m_stepX;
        *north = m_doc.FirstNodeY() + fromSouth * m_stepY;
    }
    // The node's elevation: the lowest one as read, and the exaggerated
    // rise above it.
    double Elevation(int i, int k) const { return m_doc.HeightBase() + double(H(i, k)); }
    // Whether the cell whose first node is (i, k) has a height at each of
    // its corners.
    bool CellHasData(int i, int k) const
    {
        return !m_doc.IsVoid(i, k) && !m_doc.IsVoid(i, k + 1) && !m_doc.IsVoid(i + 1, k) &&
               !m_doc.IsVoid(i + 1, k + 1);
    }
    int64_t CellsWithData() const
    {
        int64_t n = 0;
        for (int i = 0; i + 1 < R; i++)
            for (int k = 0; k + 1 < C; k++)
                n += CellHasData(i, k);
        return n;
    }
    Vertex Top(int i, int k) const { return At(i, k, false); }
    Vertex Base(int i, int k) const { return At(i, k, true); }
    float CellSize() const { return m_s; }
    float Exaggeration() const { return m_e; }
    // Differences between map positions that the text forms must show.
    double MapResolution() const { return std::min(std::fabs(m_stepX), std::fabs(m_stepY)) * 1e-6; }
    // Map positions from here on are given less (east, north).
    void MeasureFrom(double east, double north)
    {
        m_originEast = east;
        m_originNorth = north;
    }
    // A round map position near the south-west node from which the model's
    // positions keep a thousandth of a cell in single precision; (0, 0)
    // when the map positions themselves do. A UTM northing near 4.6e6
    // otherwise holds only every half metre in a float.
    void SinglePrecisionOrigin(double *east, double *north) const
    {
        double x[2], y[2];
        MapNode(0, 0, &x[0], &y[0]);
        MapNode(R - 1, C - 1, &x[1], &y[1]);
        const double largest = std::max({std::fabs(x[0]), std::fabs(x[1]), std::fabs(y[0]), std::fabs(y[1])});
        const double step = std::min(std::fabs(m_stepX), std::fabs(m_stepY));
        *east = *north = 0.0;
        if (!(largest * std::ldexp(1.0, -24) > step * 1e-3))
            return;
        const double span = std::max({std::fabs(x[1] - x[0]), std::fabs(y[1] - y[0]), step});
        const double unit = std::pow(10.0, std::ceil(std::log10(span)));
        *east = std::floor(std::min(x[0], x[1]) / unit) * unit;
        *north = std::floor(std::min(y[0], y[1]) / unit) * unit;
    }

    const COpenGLDoc &m_doc;
    const int C, R;

private:
    Vertex At(int i, int k, bool base) const
    {
        if (m_axes == ModelAxes::Viewer)
            return {X(k), base ? kModelBaseHeight : H(i, k), Z(i)};
        Vertex v;
        MapNode(i, k, &v.x, &v.h);
        v.x -= m_originEast;
        v.h -= m_originNorth;
        v.z = base ? m_doc.HeightBase() + kModelBaseHeight : Elevation(i, k);
        return v;
    }

    const ModelAxes m_axes;
    float m_s, m_e;
    double m_stepX, m_stepY;
    double m_originEast = 0.0, m_originNorth = 0.0;
};

// The solid over a grid with voids, triangle by triangle, each wound
// counter-clockwise seen from outside: the surface of every cell with a
// height, a wall under every edge of that surface whose other side has no
// height (a void's cell or the grid's side), and the base under every
// such cell, facing down. A cell's surface runs its edges B A D C (B its
// first node, A the next row's, D diagonal, C the next column's); a wall
// runs its top edge the other way and a base cell its own, so every edge
// of the solid is run once each way. emit(a, b, c, whether it is of the
// surface).
template <class Emit> void ForEachSolidTriangle(const ModelGrid &g, Emit emit)
{
    // The top edge P -> Q (as the cell runs it) of a wall down to the base.
    auto wall = [&](int pi, int pk, int qi, int qk) {
        const Vertex Pt = g.Top(pi, pk), Qt = g.Top(qi, qk), Pb = g.Base(pi, pk), Qb = g.Base(qi, qk);
        emit(Qt, Pt, Pb, false);
        emit(Qt, Pb, Qb, false);
    };
    auto data = [&](int i, int k) { return i >= 0 && k >= 0 && i + 1 < g.R && k + 1 < g.C && g.CellHasData(i, k); };
    for (int i = 0; i + 1 < g.R; i++)
        for (int k = 0; k + 1 < g.C; k++) {
            if (!g.CellHasData(i, k))
                continue;
            const Vertex B = g.Top(i, k), C = g.Top(i, k + 1), D = g.Top(i + 1, k + 1), A = g.Top(i + 1, k);
            emit(B, D, C, true);
            emit(B, A, D, true);
            if (!data(i - 1, k))
                wall(i, k + 1, i, k);
            if (!data(i, k + 1))
                wall(i + 1, k + 1, i, k + 1);
            if (!data(i + 1, k))
                wall(i + 1, k, i + 1, k + 1);
            if (!data(i, k - 1))
                wall(i, k, i + 1, k);
            const Vertex b = g.Base(i, k), c = g.Base(i, k + 1), d = g.Base(i + 1, k + 1), a = g.Base(i + 1, k);
            emit(b, c, d, false);
            emit(b, d, a, false);
        }
}

std::string CannotCreateMessage(const std::string &path)
{
    return "Cannot create the file " + CFilePath(path).GetFileName() + ".";
}

bool Opened(const TextFileWriter &file, const std::string &path)
{
    if (!file.IsOpen())
        Ui().Message(CannotCreateMessage(path), MsgIcon::Error);
    return file.IsOpen();
}

BOOL FinishText(TextFileWriter &file, const std::string &path)
{
    if (!file.Close()) {
        Ui().Message(CannotCreateMessage(path), MsgIcon::Error);
        return FALSE;
    }
    return TRUE;
}

// --- STL ---

void PutFloat(std::string &out, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    for (int i = 0; i < 4; i++)
        out += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

// Readers that trust the stored normal (slicers, viewers that shade
// without recomputing) need the facet's own: the unit normal of a, b, c
// by the right-hand rule, of the corners as the file holds them (single
// precision). A facet without area keeps the zero vector.
void PutTriangle(std::string &out, const Vertex &a, const Vertex &b, const Vertex &c)
{
    float p[3][3];
    const Vertex *corners[3] = {&a, &b, &c};
    for (int i = 0; i < 3; i++) {
        p[i][0] = static_cast<float>(corners[i]->x);
        p[i][1] = static_cast<float>(corners[i]->h);
        p[i][2] = static_cast<float>(corners[i]->z);
    }
    const double ux = double(p[1][0]) - p[0][0], uy = double(p[1][1]) - p[0][1], uz = double(p[1][2]) - p[0][2];
    const double vx = double(p[2][0]) - p[0][0], vy = double(p[2][1]) - p[0][1], vz = double(p[2][2]) - p[0][2];
    double n[3] = {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (double &v : n) {
        v = length > 0.0 ? v / length : 0.0;
        PutFloat(out, static_cast<float>(v));
    }
    for (const auto &corner : p)
        for (float v : corner)
            PutFloat(out, v);
    out += '\0';
    out += '\0';
}

void NoteStlOrigin(const std::string &origin, double east, double north)
{
    if (!origin.empty())
        Ui().SetStatusText("The STL model's positions are measured from easting " + FormatResolved(east, 1e-9, 0) +
                           ", northing " + FormatResolved(north, 1e-9, 0) + " (the header says so).");
}

// --- DXF ---

struct FaceCorner {
    int code;
    Vertex v;
};

void PutFace(TextFileWriter &file, const ModelGrid &g, std::initializer_list<FaceCorner> corners)
{
    file.Write("0\n3DFACE\n");
    file.Printf("8\n%s\n", "DEM");
    file.Write("62\n1\n");
    const double resolution = g.MapResolution();
    for (const FaceCorner &c : corners)
        file.Printf("%d\n %s\n %d\n  %s\n %d\n %f\n", c.code, FormatResolved(c.v.x, resolution, 6).c_str(),
                    c.code + 10, FormatResolved(c.v.h, resolution, 6).c_str(), c.code + 20, c.v.z);
}

} // namespace

BOOL COpenGLDoc::ExportXyz(const std::string &path) const
{
    if (!HasGrid())
        return FALSE;
    const ModelGrid g(*this, ModelAxes::Map);
    TextFileWriter file(path);
    if (!Opened(file, path))
        return FALSE;
    // The nodes row by row from the northern one, west to east along each
    // row, as XYZ readers take them; every step between neighbours is
    // written alike, since the readers count rows and columns by them. A
    // void node is left out: XYZ has no mark for a missing height, and
    // GIS readers leave the gap as no data.
    const int across = ProfilesAsRows() ? g.R : g.C, down = ProfilesAsRows() ? g.C : g.R;
    const double resolution = g.MapResolution();
    for (int row = 0; row < down; row++)
        for (int col = 0; col < across; col++) {
            const int i = ProfilesAsRows() ? col : row, k = ProfilesAsRows() ? down - 1 - row : col;
            if (IsVoid(i, k))
                continue;
            double east, north;
            g.MapNode(i, k, &east, &north);
            file.Printf("%s %s %f\n", FormatResolved(east, resolution, 6).c_str(),
                        FormatResolved(north, resolution, 6).c_str(), g.Elevation(i, k));
        }
    return FinishText(file, path);
}

BOOL COpenGLDoc::ExportStl(const std::string &path) const
{
    if (!HasGrid())
        return FALSE;
    ModelGrid g(*this, ModelAxes::Map);
    const int C = g.C, R = g.R;
    const float s = g.CellSize();
    // STL holds single precision: far from the map's origin the positions
    // are measured from a round one, which the header's text names.
    double east = 0.0, north = 0.0;
    g.SinglePrecisionOrigin(&east, &north);
    g.MeasureFrom(east, north);
    SafeFileWriter file(path);
    if (!file.IsOpen()) {
        Ui().Message(kStlOpenMessage, MsgIcon::Error);
        return FALSE;
    }
    // A binary file whose header began with "solid" would be taken for an
    // ASCII one by many readers.
    std::string out("Zel 3D model");
    out += '\0';
    std::string origin;
    if (east != 0.0 || north != 0.0) {
        char text[64];
        std::snprintf(text, sizeof text, "origin %.15g %.15g", east, north);
        origin = text;
        origin.resize(std::min<size_t>(origin.size(), 35));
    }
    out += origin;
    out.append(35 - origin.size(), ' ');
    for (float v : {0.0f, C * s, 0.0f, R * s, -1000.0f, 10000.0f, s, s})
        PutFloat(out, v);
    uint64_t count = 0;
    if (HasVoids())
        ForEachSolidTriangle(g, [&](const Vertex &, const Vertex &, const Vertex &, bool) { count++; });
    else
        count = StlTriangleCount(C, R);
    for (int i = 0; i < 4; i++)
        out += static_cast<char>((count >> (8 * i)) & 0xFF);

    auto flush = [&]() {
        if (!out.empty() && std::fwrite(out.data(), 1, out.size(), file.Stream()) != out.size())
            return false;
        out.clear();
        return true;
    };
    bool written = true;
    if (HasVoids()) {
        ForEachSolidTriangle(g, [&](const Vertex &a, const Vertex &b, const Vertex &c, bool) {
            PutTriangle(out, a, b, c);
            if (written && out.size() > (1u << 20))
                written = flush();
        });
        if (!written || !flush() || !file.Commit()) {
            Ui().Message(kStlOpenMessage, MsgIcon::Error);
            return FALSE;
        }
        NoteStlOrigin(origin, east, north);
        return TRUE;
    }
    for (int i = 0; i + 1 < R; i++) {
        for (int k = 0; k + 1 < C; k++) {
            const Vertex B = g.Top(i, k), Cv = g.Top(i, k + 1), D = g.Top(i + 1, k + 1), A = g.Top(i + 1, k);
            PutTriangle(out, B, D, Cv);
            PutTriangle(out, B, A, D);
        }
        if (out.size() > (1u << 20) && !flush())
            break;
    }
    for (int i = 0; i + 1 < R; i++) { // left wall
        const Vertex B = g.Base(i, 0), Cv = g.Top(i, 0), D = g.Base(i + 1, 0), A = g.Top(i + 1, 0);
        PutTriangle(out, B, D, Cv);
        PutTriangle(out, Cv, D, A);
    }
    for (int i = 0; i + 1 < R; i++) { // right wall
        const Vertex B = g.Base(i, C - 1), Cv = g.Top(i, C - 1), D = g.Base(i + 1, C - 1), A = g.Top(i + 1, C - 1);
        PutTriangle(out, Cv, D, B);
        PutTriangle(out, A, D, Cv);
    }
    for (int k = 0; k + 1 < C; k++) { // front wall
        const Vertex B = g.Base(0, k), Cv = g.Top(0, k), D = g.Base(0, k + 1), A = g.Top(0, k + 1);
        PutTriangle(out, Cv, D, B);
        PutTriangle(out, A, D, Cv);
    }
    for (int k = 0; k + 1 < C; k++) { // back wall
        const Vertex B = g.Base(R - 1, k), Cv = g.Top(R - 1, k), D = g.Base(R - 1, k + 1), A = g.Top(R - 1, k + 1);
        PutTriangle(out, B, D, Cv);
        PutTriangle(out, Cv, D, A);
    }
    // The base: a fan from its centre to every wall's bottom edge, so that
    // each edge of the solid joins exactly two triangles (a closed solid,
    // as printers and mesh programs need). Each bottom edge is run against
    // its wall's direction.
    const Vertex low = g.Base(0, 0), high = g.Base(R - 1, C - 1);
    const Vertex M = {(low.x + high.x) / 2, (low.h + high.h) / 2, (low.z + high.z) / 2};
    for (int k = 0; k + 1 < C; k++) // under the front wall
        PutTriangle(out, M, g.Base(0, k), g.Base(0, k + 1));
    for (int i = 0; i + 1 < R; i++) // under the right wall
        PutTriangle(out, M, g.Base(i, C - 1), g.Base(i + 1, C - 1));
    for (int k = C - 1; k > 0; k--) // under the back wall
        PutTriangle(out, M, g.Base(R - 1, k), g.Base(R - 1, k - 1));
    for (int i = R - 1; i > 0; i--) // under the left wall
        PutTriangle(out, M, g.Base(i, 0), g.Base(i - 1, 0));
    if (!flush() || !file.Commit()) {
        Ui().Message(kStlOpenMessage, MsgIcon::Error);
        return FALSE;
    }
    NoteStlOrigin(origin, east, north);
    return TRUE;
}

void COpenGLDoc::WriteDxfLayerTable(TextFileWriter &file) const
{
    file.Write("0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n");
    file.Printf("70\n%d\n", 1);
    file.Write("0\nLAYER\n");
    file.Printf("2\n%s\n", "DEM");
    file.Write("70\n64\n");
    file.Printf("62\n%d\n", 1);
    file.Write("6\nCONTINUOUS\n");
    file.Write("0\nENDTAB\n0\nENDSEC\n");
}

BOOL COpenGLDoc::ExportDxf(const std::string &path) const
{
    if (!HasGrid())
        return FALSE;
    const ModelGrid g(*this, ModelAxes::Map);
    const int C = g.C, R = g.R;
    TextFileWriter file(path);
    if (!Opened(file, path))
        return FALSE;
    file.Write("0\nSECTION\n2\nHEADER\n");
    file.Write("9\n$ACADVER\n1\nAC1003\n");
    file.Write("0\n");
    file.Write("ENDSEC\n");
    WriteDxfLayerTable(file);
    file.Write("0\nSECTION\n2\nENTITIES\n");

    if (HasVoids()) {
        ForEachSolidTriangle(g, [&](const Vertex &a, const Vertex &b, const Vertex &c, bool) {
            PutFace(file, g, {{10, a}, {11, b}, {12, c}, {13, c}});
        });
        file.Write("0\nENDSEC\n");
        file.Write("0\n");
        file.Write("EOF\n");
        return FinishText(file, path);
    }
    for (int i = 0; i + 1 < R; i++)
        for (int k = 0; k + 1 < C; k++) {
            PutFace(file, g, {{10, g.Top(i, k)}, {11, g.Top(i, k + 1)}, {12, g.Top(i + 1, k + 1)}, {13, g.Top(i + 1, k + 1)}});
            PutFace(file, g, {{10, g.Top(i, k)}, {11, g.Top(i + 1, k + 1)}, {12, g.Top(i + 1, k)}, {13, g.Top(i + 1, k)}});
        }
    for (int i = 0; i + 1 < R; i++) { // left wall
        PutFace(file, g, {{10, g.Base(i, 0)}, {11, g.Top(i, 0)}, {12, g.Base(i + 1, 0)}, {13, g.Base(i + 1, 0)}});
        PutFace(file, g, {{10, g.Top(i, 0)}, {11, g.Top(i + 1, 0)}, {12, g.Base(i + 1, 0)}, {13, g.Base(i + 1, 0)}});
    }
    for (int i = 0; i + 1 < R; i++) { // right wall
        const int k = C - 1;
        PutFace(file, g, {{11, g.Top(i, k)}, {10, g.Base(i, k)}, {12, g.Base(i + 1, k)}, {13, g.Base(i + 1, k)}});
        PutFace(file, g, {{12, g.Top(i + 1, k)}, {10, g.Top(i, k)}, {11, g.Base(i + 1, k)}, {13, g.Base(i + 1, k)}});
    }
    for (int k = 0; k + 1 < C; k++) { // front wall
        PutFace(file, g, {{11, g.Top(0, k)}, {10, g.Base(0, k)}, {12, g.Base(0, k + 1)}, {13, g.Base(0, k + 1)}});
        PutFace(file, g, {{12, g.Top(0, k + 1)}, {10, g.Top(0, k)}, {11, g.Base(0, k + 1)}, {13, g.Base(0, k + 1)}});
    }
    for (int k = 0; k + 1 < C; k++) { // back wall
        const int i = R - 1;
        PutFace(file, g, {{10, g.Base(i, k)}, {11, g.Top(i, k)}, {12, g.Base(i, k + 1)}, {13, g.Base(i, k + 1)}});
        PutFace(file, g, {{10, g.Top(i, k)}, {12, g.Top(i, k + 1)}, {11, g.Base(i, k + 1)}, {13, g.Base(i, k + 1)}});
    }
    // base
    PutFace(file, g, {{11, g.Base(0, C - 1)}, {10, g.Base(0, 0)}, {12, g.Base(R - 1, 0)}, {13, g.Base(R - 1, 0)}});
    PutFace(file, g, {{12, g.Base(R - 1, C - 1)}, {10, g.Base(0, C - 1)}, {11, g.Base(R - 1, 0)}, {13, g.Base(R - 1, 0)}});

    file.Write("0\nENDSEC\n");
    file.Write("0\n");
    file.Write("EOF\n");
    return FinishText(file, path);
}

namespace {

// The VRML points in their index order: the top of every cell with data,
// then the walls' base and top points of every node and the base's
// corners, or, where the grid has voids, the corners of every wall and
// base triangle of the solid in turn; the last one ends the list without
// a comma. The number of wall points.
void AddVrmlWallPoints(const ModelGrid &g, std::vector<Vertex> &walls);

size_t PutVrmlPoints(TextFileWriter &file, const ModelGrid &g)
{
    const int C = g.C, R = g.R;
    std::vector<Vertex> walls;
    auto putPoint = [&](const Vertex &v, bool last) {
        file.Printf(last ? "\t\t\t%f %f %f\n" : "\t\t\t%f %f %f,\n", static_cast<double>(v.x),
                    static_cast<double>(v.h), static_cast<double>(v.z));
    };
    for (int i = 0; i + 1 < R; i++)
        for (int k = 0; k + 1 < C; k++)
            if (g.CellHasData(i, k))
                for (const Vertex &v : {g.Top(i, k), g.Top(i, k + 1), g.Top(i + 1, k + 1), g.Top(i + 1, k)})
                putPoint(v, false);
    if (g.m_doc.HasVoids()) {
        ForEachSolidTriangle(g, [&](const Vertex &a, const Vertex &b, const Vertex &c, bool surface) {
            if (!surface)
                walls.insert(walls.end(), {a, b, c});
        });
    } else {
        AddVrmlWallPoints(g, walls);
    }
    for (size_t n = 0; n < walls.size(); n++)
        putPoint(walls[n], n + 1 == walls.size());
    return walls.size();
}

void AddVrmlWallPoints(const ModelGrid &g, std::vector<Vertex> &walls)
{
    const int C = g.C, R = g.R;
    for (int i = 0; i < R; i++) {
        walls.push_back(g.Base(i, 0));
        walls.push_back(g.Top(i, 0));
    }
    for (int i = 0; i < R; i++) {
        walls.push_back(g.Base(i, C - 1));
        walls.push_back(g.Top(i, C - 1));
    }
    for (int k = 0; k < C; k++) {
        walls.push_back(g.Base(0, k));
        walls.push_back(g.Top(0, k));
    }
    for (int k = 0; k < C; k++) {
        walls.push_back(g.Base(R - 1, k));
        walls.push_back(g.Top(R - 1, k));
    }
    for (const Vertex &v : {g.Base(0, 0), g.Base(0, C - 1), g.Base(R - 1, 0), g.Base(R - 1, C - 1)})
        walls.push_back(v);
}

// A colour per point: the drape's (a node it has none for keeps the one
// before) or the terrain ramp's by height; the walls grey.
void PutVrmlColours(TextFileWriter &file, const ModelGrid &g, const DrapeColorFn *drape, float heightRange,
                    size_t wallPoints)
{
    const ColorRamp ramp = BuildColorRamp(kRampTerrain);
    uint8_t previous[3] = {0, 0, 0};
    for (int i = 0; i + 1 < g.R; i++)
        for (int k = 0; k + 1 < g.C; k++) {
            if (!g.CellHasData(i, k))
                continue;
            const int nodes[4][2] = {{i, k}, {i, k + 1}, {i + 1, k + 1}, {i + 1, k}};
            for (const auto &node : nodes) {
                if (drape && *drape) {
                    uint8_t rgb[3];
                    if ((*drape)(node[1], node[0], rgb))
                        std::copy(rgb, rgb + 3, previous);
                    file.Printf("\t\t\t%f %f %f,\n", previous[0] / 256.0, previous[1] / 256.0, previous[2] / 256.0);
                } else {
                    const RampColor &c = ramp[RampIndex(g.H(node[0], node[1]), heightRange, g.Exaggeration())];
                    file.Printf("\t\t\t%f %f %f,\n", static_cast<double>(c.r), static_cast<double>(c.g),
                                static_cast<double>(c.b));
                }
            }
        }
    for (size_t n = 0; n < wallPoints; n++)
        file.Write(n + 1 == wallPoints ? "\t\t\t0.2 0.2 0.2\n" : "\t\t\t0.2 0.2 0.2,\n");
}

// Triangles by point index; the base's second one ends the list.
void PutVrmlTriangles(TextFileWriter &file, const ModelGrid &g)
{
    const int C = g.C, R = g.R;
    auto tri = [&](int64_t a, int64_t b, int64_t c, bool last = false) {
        file.Printf(last ? "%lld, %lld, %lld, -1\n\t\t\t\t" : "%lld, %lld, %lld, -1,\n\t\t\t\t",
                    static_cast<long long>(a), static_cast<long long>(b), static_cast<long long>(c));
    };
    const int64_t cells = g.CellsWithData();
    for (int64_t G = 0; G < 4 * cells; G += 4) {
        tri(G, G + 2, G + 1);
        tri(G, G + 3, G + 2);
    }
    if (g.m_doc.HasVoids()) {
        // The walls' and the base's triangles, each with points of its own.
        int64_t others = 0;
        ForEachSolidTriangle(g, [&](const Vertex &, const Vertex &, const Vertex &, bool surface) { others += !surface; });
        for (int64_t n = 0, first = 4 * cells; n < others; n++, first += 3)
            tri(first, first + 1, first + 2, n + 1 == others);
        return;
    }
    const int64_t left = 4 * cells, right = left + 2 * int64_t(R), front = right + 2 * int64_t(R),
                  back = front + 2 * int64_t(C), base = back + 2 * int64_t(C);
    // The base and top point of row or column j of a wall.
    auto b = [](int64_t wall, int64_t j) { return wall + 2 * j; };
    auto t = [](int64_t wall, int64_t j) { return wall + 2 * j + 1; };
    for (int64_t j = 0; j + 1 < R; j++) {
        tri(b(left, j), b(left, j + 1), t(left, j));
        tri(t(left, j), b(left, j + 1), t(left, j + 1));
    }
    for (int64_t j = 0; j + 1 < R; j++) {
        tri(b(right, j), t(right, j), b(right, j + 1));
        tri(t(right, j), t(right, j + 1), b(right, j + 1));
    }
    for (int64_t k = 0; k + 1 < C; k++) {
        tri(b(front, k), t(front, k), b(front, k + 1));
        tri(t(front, k), t(front, k + 1), b(front, k + 1));
    }
    for (int64_t k = 0; k + 1 < C; k++) {
        tri(b(back, k), b(back, k + 1), t(back, k));
        tri(t(back, k), b(back, k + 1), t(back, k + 1));
    }
    tri(base, base + 1, base + 2);
    tri(base + 1, base + 3, base + 2, true);
}

} // namespace

BOOL COpenGLDoc::ExportVrml(const std::string &path, const DrapeColorFn *drape) const
{
    if (!HasGrid())
        return FALSE;
    const ModelGrid g(*this, ModelAxes::Viewer);
    TextFileWriter file(path);
    if (!Opened(file, path))
        return FALSE;
    file.Write("#VRML V2.0 utf8\n");
    file.Write("# Zel 3D model: elevation grid with walls and base\n");
    file.Write("# start object\n");
    file.Write("Shape {\n");
    file.Write("\tgeometry IndexedFaceSet {\n");
    file.Write("\t\tcolorPerVertex TRUE\n");
    file.Write("\t\tcoord Coordinate {\n");
    file.Write("\t\t\tpoint [ \n");
    const size_t wallPoints = PutVrmlPoints(file, g);
    file.Write("\t\t\t]\n\t\t}\n");
    file.Write("\t\tcolor Color {\n");
    file.Write("\t\t\tcolor [ \n");
    PutVrmlColours(file, g, drape, m_heightRange, wallPoints);
    file.Write("\t\t\t]\n\t\t}\n");
    file.Write("\t\tcoordIndex [ ");
    PutVrmlTriangles(file, g);
    file.Write("]\n}\n");
    file.Write("}\n");
    return FinishText(file, path);
}

BOOL COpenGLDoc::ExportModel(const std::string &path, float verticalScale, const DrapeColorFn *drape)
{
    CBusyCursor busy;
    m_verticalExaggeration = verticalScale > 0.0f ? verticalScale : 1.0f;
    switch (ModelFormatForPath(path)) {
    case ModelFormat::Xyz:
        return ExportXyz(path);
    case ModelFormat::Vrml:
        return ExportVrml(path, drape);
    case ModelFormat::Stl:
        return ExportStl(path);
    case ModelFormat::Dxf:
        break;
    }
    return ExportDxf(path);
}
