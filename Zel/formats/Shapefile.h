// Shapefile sets: the main file (.shp) with the shapes, the index file
// (.shx) with each record's offset and length, and a dBASE III table
// (.dbf, with a .cpg naming its encoding) holding one record per shape.
//
// One CAVFile holds one set for one export or one import. An export writes
// one list: lines (as PolyLine, or closed lines as Polygon with their
// holes), points or text notes (as Point), the ID as Z on request. An
// import reads Point, PolyLine and Polygon sets, with or without Z, into
// the line and point lists of a read target. Coordinates pass through an
// export mapping both ways: image pixels to map coordinates on export, map
// coordinates to pixels on import.
//
// The main and index files are our own code; the table goes through
// shapelib's DBF module.
#ifndef ZEL_FORMATS_SHAPEFILE_H
#define ZEL_FORMATS_SHAPEFILE_H

#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formats/VectorFormat.h"
#include "platform/WinTypes.h"
#include "vector/ColumnFormat.h"

class CChainList;
class CNoteList;
class CPolyChainList;

enum ShapeType : int32_t {
    kShapeNull = 0,
    kShapePoint = 1,
    kShapePolyLine = 3,
    kShapePolygon = 5,
    kShapePointZ = 11,
    kShapePolyLineZ = 13,
    kShapePolygonZ = 15,
    kShapeMultiPoint = 8,
    kShapeMultiPointZ = 18,
    kShapePointM = 21,
    kShapePolyLineM = 23,
    kShapePolygonM = 25,
    kShapeMultiPointM = 28,
    kShapeMultiPatch = 31,
};

// The main file's path: the given one, or with ".shp" added when the name
// has no extension.
std::string ShapefileMainPath(const std::string &path);
// A companion of the main file: its extension replaced by ext ("shx",
// "dbf", "cpg"), upper-cased when the main file's extension is.
std::string ShapefileSiblingPath(const std::string &mainPath, const char *ext);

// --- Bytes of the main and index files ---
constexpr int kShapeHeaderSize = 100;
// The first field of every main and index file, big-endian.
constexpr int32_t kShapeFileCode = 9994;
// File lengths are counted in 16-bit words in an int32.
constexpr int64_t kMaxShapeFileBytes = static_cast<int64_t>(INT32_MAX) * 2;

// Fields appended in the byte order the format gives each of them.
class ShapeBytes {
public:
    void PutBE32(int32_t v);
    void PutLE32(int32_t v);
    void PutDouble(double v); // little-endian IEEE 754
    void PutDoubles(const std::vector<double> &values);
    void Reserve(size_t bytes) { m_bytes.reserve(bytes); }
    const uint8_t *data() const { return m_bytes.data(); }
    size_t size() const { return m_bytes.size(); }

private:
    std::vector<uint8_t> m_bytes;
};

int32_t GetBE32(const uint8_t *p);
int32_t GetLE32(const uint8_t *p);
double GetDouble(const uint8_t *p);

// The 100-byte header of a main or an index file.
struct ShapeHeader {
    int32_t fileWords = kShapeHeaderSize / 2;
    int32_t shapeType = kShapeNull;
    double box[4] = {0, 0, 0, 0}; // Xmin, Ymin, Xmax, Ymax
    double zMin = 0.0, zMax = 0.0;

    ShapeBytes Bytes() const;
};

// One field of the attribute table.
struct CShapeField {
    std::string name; // at most 10 characters
    char type = 'C';  // dBASE type letter: C, N, F, D or L
    int length = 0;
    int decimals = 0;
    int textLimit = 0; // text: the longest value in bytes; 0 the field's length
};

class CAVFile {
public:
    // --- Export: one list, its workspace, the mapping to map coordinates ---
    CAVFile(const std::string &path, const CChainList &lines, const RECT &workspace, const CExportMapping &mapping,
            BOOL polygons);
    CAVFile(const std::string &path, const CPtList &points, const RECT &workspace, const CExportMapping &mapping);
    CAVFile(const std::string &path, const CNoteList &notes, const RECT &workspace, const CExportMapping &mapping);
    // --- Import: the target's line and point lists, the mapping to pixels ---
    CAVFile(const std::string &path, CVectorReadTarget &target, const CExportMapping &toImage);
    ~CAVFile();
    CAVFile(const CAVFile &) = delete;
    CAVFile &operator=(const CAVFile &) = delete;

    // The set's .prj (formats/ProjectionFile.h): its WKT text, or "" to
    // take away the one an earlier export left. Without this call Export
    // leaves any .prj alone.
    void SetProjection(const std::string &wkt)
    {
        m_projection = wkt;
        m_withProjection = true;
    }
    // Writes the set through temporary files renamed into place once all
    // of them are complete. Failed when the path is empty or a file cannot
    // be written; Unmapped when the mapping cannot place a coordinate.
    WriteStatus Export(BOOL decimalIds, BOOL idAsZ);
    // Reads the set into the target; a damaged record ends the reading,
    // keeping what was read. Records of kinds that are not read (multipatch
    // shapes, or records of another kind than the file's) are counted and
    // named in a message. FALSE when the main file cannot be opened, and when
    // such records were all the file held.
    BOOL Import();

    int ShapeType() const { return m_shapeType; }
    // A polygon export's outer rings of polygon layers left out, filled by
    // their faces (CPolyChainList::OutlinesLeftOut).
    int OutlinesLeftOut() const;
    // A polygon export was stopped (Export: Refused, nothing written).
    bool Stopped() const { return m_stopped; }
    // The header's box (export: after the constructor and Export).
    double XMin() const { return m_box[0]; }
    double YMin() const { return m_box[1]; }
    double XMax() const { return m_box[2]; }
    double YMax() const { return m_box[3]; }

private:
    class Records;
    struct Ring;

    bool MapPoint(double x, double y, double *outX, double *outY) const;
    void WidenBox(const double box[4]);
    void TakeZ(double z);
    void WriteRow(Records &out, float id, const std::vector<std::string> &attributes);
    bool MapRing(const std::vector<CPointf> &points, Ring *ring) const;
    // The ID field, then one field per column in the form it was read in.
    std::vector<CShapeField> FieldsFor(const std::vector<std::string> &columns,
                                       const std::vector<CColumnFormat> &formats,
                                       const std::vector<size_t> &longest) const;
    bool WriteLines(Records &out);
    bool WritePolygons(Records &out);
    bool WritePoints(Records &out);
    bool WriteNotes(Records &out);
    // The number of lines and points made; records not read counted by kind.
    long ReadRecords(const std::vector<uint8_t> &file, std::map<std::string, long> *notRead);
    // What every record of a file goes to: the table's columns and the
    // current layer, taken once.
    struct RecordTarget;
    long AddRecordPoints(const uint8_t *content, int64_t length, const RecordTarget &to);
    long AddRecordLines(const uint8_t *content, int64_t length, const RecordTarget &to);

    std::string m_path;
    std::string m_projection;
    bool m_withProjection = false;
    int32_t m_shapeType = kShapeNull;
    int m_nextFeature = 1; // the feature number of the next polygon read
    double m_box[4] = {0, 0, 0, 0};
    double m_zMin = 9999999999999.0, m_zMax = -9999999999999.0;
    const CChainList *m_lines = nullptr;
    const CPtList *m_points = nullptr;
    const CNoteList *m_notes = nullptr;
    CVectorReadTarget *m_target = nullptr;
    CExportMapping m_mapping;
    std::unique_ptr<CPolyChainList> m_polygons;
    std::vector<CShapeField> m_fields; // export: the table's fields
    BOOL m_decimalIds = FALSE;
    BOOL m_idAsZ = FALSE;
    bool m_boxSet = false;
    bool m_stopped = false;
};

#endif
