// CAVFile: what the export and the import of a shapefile set share (paths,
// byte order, the mapping of one coordinate) and the export.
#include "formats/Shapefile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <limits>
#include <map>
#include <new>
#include <vector>
#include <unistd.h>

#include "formats/DbfLibrary.h"
#include "formats/ListProgress.h"
#include "formats/ProjectionFile.h"
#include "formats/RegionBatch.h"
#include "formats/FeatureParts.h"
#include "formats/RegionFaces.h"
#include "georef/ControlPt.h"
#include "georef/Triangle.h"
#include "platform/SafeFile.h"
#include "platform/TextFile.h"
#include "vector/ChainList.h"
#include "vector/Note.h"
#include "vectorize/PolyChainList.h"

namespace {

constexpr double kNoZMin = 9999999999999.0;
constexpr double kNoZMax = -9999999999999.0;
constexpr int kIdWidth = 16;
constexpr int kColumnWidth = 30;
constexpr int kNoteTextWidth = 50;
// The widest field a dBASE III table holds.
constexpr int kMaxFieldWidth = 254;

bool HasExtension(const std::string &path, size_t *dot)
{
    const size_t slash = path.find_last_of("/\\");
    *dot = path.rfind('.');
    return *dot != std::string::npos && (slash == std::string::npos || *dot > slash);
}

// At most max bytes of a UTF-8 text, never ending inside a character.
std::string CutText(const std::string &text, size_t max)
{
    if (text.size() <= max)
        return text;
    size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        end--;
    return text.substr(0, end);
}

// dBASE field names hold at most 10 bytes and are told apart without
// regard to case: a name that its cut makes equal to an earlier one gets a
// number in place of its last characters ("Поле_", "Поле_1", "Поле_2"), and a
// column without a name is a "FIELD".
void MakeFieldNamesUnique(std::vector<CShapeField> &fields, const std::vector<std::string> &fullNames)
{
    auto upper = [](std::string name) {
        for (char &c : name)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        return name;
    };
    std::set<std::string> taken;
    for (size_t i = 0; i < fields.size(); i++) {
        std::string full = i < fullNames.size() ? fullNames[i] : fields[i].name;
        if (full.empty())
            full = "FIELD";
        std::string name = CutText(full, 10);
        for (int n = 1; taken.count(upper(name)) != 0; n++) {
            const std::string number = std::to_string(n);
            name = CutText(full, 10 - number.size()) + number;
        }
        taken.insert(upper(name));
        fields[i].name = name;
    }
}

// The table engine writes the table through its own stream; its writes and
// its close report here, so that a table cut short (a full disk) fails the
// set instead of being put in place.
thread_local bool t_tableWriteFailed = false;
thread_local int t_tableErrno = 0;

void TableWriteFailed()
{
    if (!t_tableWriteFailed)
        t_tableErrno = errno ? errno : EIO;
    t_tableWriteFailed = true;
}

// The table's file as the engine sees it. The engine seeks before every
// record it writes, and back over the end mark it wrote after the last one;
// on a plain stream each such seek costs a flush, a read and two calls to
// the system, seconds for a table of a million records. Here the records
// gather in memory, seeks only move the position, and the memory goes to
// the file in large pieces, at a read, at a flush and at the close.
class TableStream {
public:
    explicit TableStream(FILE *fp) : m_fp(fp) {}

    SAOffset Write(const void *p, SAOffset size, SAOffset count)
    {
        const SAOffset bytes = size * count;
        if (size == 0 || bytes / size != count)
            return 0;
        if (bytes == 0)
            return count;
        // Outside the gathered bytes (or not joined to them): they go first.
        if (m_pos < m_start || m_pos > m_start + m_pending.size() || m_pending.size() + bytes > kMaxPending) {
            if (!Drain())
                return 0;
            m_start = m_pos;
        }
        if (bytes > kMaxPending) {
            if (!SeekFile(m_pos))
                return 0;
            const SAOffset done = std::fwrite(p, size, count, m_fp);
            m_pos += done * size;
            m_start = m_pos;
            m_failed = m_failed || done != count;
            return done;
        }
        const size_t at = static_cast<size_t>(m_pos - m_start);
        if (at + bytes > m_pending.size())
            m_pending.resize(at + bytes);
        std::memcpy(m_pending.data() + at, p, bytes);
        m_pos += bytes;
        return count;
    }

    SAOffset Read(void *p, SAOffset size, SAOffset count)
    {
        if (!Drain() || !SeekFile(m_pos))
            return 0;
        const SAOffset done = std::fread(p, size, count, m_fp);
        m_pos += done * size;
        return done;
    }

    int Seek(SAOffset offset, int whence)
    {
        if (whence == SEEK_SET) {
            m_pos = offset;
            return 0;
        }
        if (whence == SEEK_CUR) {
            m_pos += offset;
            return 0;
        }
        // From the end, with the gathered bytes on the file first.
        if (!Drain() || std::fseek(m_fp, 0, SEEK_END) != 0)
            return -1;
        const long end = std::ftell(m_fp);
        if (end < 0)
            return -1;
        m_pos = static_cast<SAOffset>(end) + offset;
        return 0;
    }

    SAOffset Tell() const { return m_pos; }

    int Flush() { return Drain() && std::fflush(m_fp) == 0 && !m_failed ? 0 : EOF; }

    // Closes the file; false when any of it did not reach it.
    bool Close()
    {
        const bool drained = Drain();
        const bool closed = std::fclose(m_fp) == 0;
        return drained && closed && !m_failed;
    }

private:
    static constexpr SAOffset kMaxPending = SAOffset{1} << 20;

    // The gathered bytes to the file.
    bool Drain()
    {
        if (m_pending.empty())
            return true;
        const bool ok = SeekFile(m_start) && std::fwrite(m_pending.data(), 1, m_pending.size(), m_fp) == m_pending.size();
        m_start = m_pos;
        m_pending.clear();
        // Remembered for the close: the engine does not check every call
        // that drains (a read, for one).
        m_failed = m_failed || !ok;
        return ok;
    }

    // The stream's own position to offset (a seek also lets it switch
    // between reading and writing).
    bool SeekFile(SAOffset offset)
    {
        if (offset > static_cast<SAOffset>(std::numeric_limits<long>::max()))
            return false;
        return std::fseek(m_fp, static_cast<long>(offset), SEEK_SET) == 0;
    }

    FILE *m_fp;
    SAOffset m_pos = 0;   // where the engine reads or writes next
    SAOffset m_start = 0; // the file offset of the gathered bytes
    bool m_failed = false; // some bytes did not reach the file
    std::vector<char> m_pending;
};

TableStream *StreamOf(SAFile file)
{
    return reinterpret_cast<TableStream *>(file);
}

const SAHooks &TableHooks()
{
    static const SAHooks hooks = [] {
        SAHooks h{};
        Dbf().SASetupDefaultHooks(&h); // the engine's removal, messages and number reading
        h.FOpen = [](const char *path, const char *access) -> SAFile {
            FILE *fp = std::fopen(path, access);
            if (!fp)
                return nullptr;
            TableStream *stream = new (std::nothrow) TableStream(fp);
            if (!stream)
                std::fclose(fp);
            return reinterpret_cast<SAFile>(stream);
        };
        h.FRead = [](void *p, SAOffset size, SAOffset count, SAFile file) { return StreamOf(file)->Read(p, size, count); };
        h.FWrite = [](void *p, SAOffset size, SAOffset count, SAFile file) {
            const SAOffset done = StreamOf(file)->Write(p, size, count);
            if (done != count)
                TableWriteFailed();
            return done;
        };
        h.FSeek = [](SAFile file, SAOffset offset, int whence) {
            return static_cast<SAOffset>(StreamOf(file)->Seek(offset, whence));
        };
        h.FTell = [](SAFile file) { return StreamOf(file)->Tell(); };
        h.FFlush = [](SAFile file) {
            const int result = StreamOf(file)->Flush();
            if (result != 0)
                TableWriteFailed();
            return result;
        };
        h.FClose = [](SAFile file) {
            TableStream *stream = StreamOf(file);
            const bool ok = stream->Close();
            delete stream;
            if (!ok)
                TableWriteFailed();
            return ok ? 0 : EOF;
        };
        return h;
    }();
    return hooks;
}

// The attribute table, written by the table engine into its member of the
// set: the staged file, whose name ends in ".dbf" as the engine wants it.
class TempTable {
public:
    explicit TempTable(const SafeFileWriter &staged, const std::string &path) : m_path(path)
    {
        // No code page for the engine to write: the set writes the file
        // naming the encoding itself, so that it is replaced with the rest.
        t_tableWriteFailed = false;
        if (staged.IsOpen() && Dbf().DBFCreateLL) {
            SAHooks hooks = TableHooks();
            m_handle = Dbf().DBFCreateLL(staged.TempPath().c_str(), nullptr, &hooks);
        }
    }
    ~TempTable() { Close(); }
    TempTable(const TempTable &) = delete;
    TempTable &operator=(const TempTable &) = delete;

    DBFHandle Handle() const { return m_handle; }
    // Writes the table out; false when any of it did not reach the file.
    bool Close()
    {
        if (m_handle)
            Dbf().DBFClose(m_handle);
        m_handle = nullptr;
        if (t_tableWriteFailed)
            NoteFileError(m_path, t_tableErrno);
        return !t_tableWriteFailed;
    }

private:
    std::string m_path;
    DBFHandle m_handle = nullptr;
};

// The ID in a numeric field; a value the field cannot hold is left empty
// (null) rather than cut to a different number.
void WriteNumber(DBFHandle table, int record, int field, double value, int decimals)
{
    if (field < 0)
        return;
    if (!std::isfinite(value) || FormatC("%.*f", decimals, value).size() > static_cast<size_t>(kIdWidth)) {
        Dbf().DBFWriteNULLAttribute(table, record, field);
        return;
    }
    Dbf().DBFWriteDoubleAttribute(table, record, field, value);
}

} // namespace

void ShapeBytes::PutBE32(int32_t v)
{
    const uint32_t u = static_cast<uint32_t>(v);
    for (int shift = 24; shift >= 0; shift -= 8)
        m_bytes.push_back(static_cast<uint8_t>(u >> shift));
}

void ShapeBytes::PutLE32(int32_t v)
{
    const uint32_t u = static_cast<uint32_t>(v);
    for (int shift = 0; shift <= 24; shift += 8)
        m_bytes.push_back(static_cast<uint8_t>(u >> shift));
}

void ShapeBytes::PutDouble(double v)
{
    uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    for (int shift = 0; shift <= 56; shift += 8)
        m_bytes.push_back(static_cast<uint8_t>(u >> shift));
}

void ShapeBytes::PutDoubles(const std::vector<double> &values)
{
    size_t at = m_bytes.size();
    m_bytes.resize(at + 8 * values.size());
    for (double v : values) {
        uint64_t u;
        std::memcpy(&u, &v, sizeof u);
        for (int shift = 0; shift <= 56; shift += 8)
            m_bytes[at++] = static_cast<uint8_t>(u >> shift);
    }
}

int32_t GetBE32(const uint8_t *p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                                static_cast<uint32_t>(p[2]) << 8 | p[3]);
}

int32_t GetLE32(const uint8_t *p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 |
                                static_cast<uint32_t>(p[1]) << 8 | p[0]);
}

double GetDouble(const uint8_t *p)
{
    uint64_t u = 0;
    for (int i = 7; i >= 0; i--)
        u = u << 8 | p[i];
    double v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

ShapeBytes ShapeHeader::Bytes() const
{
    ShapeBytes b;
    b.PutBE32(kShapeFileCode);
    for (int i = 0; i < 5; i++)
        b.PutBE32(0);
    b.PutBE32(fileWords);
    b.PutLE32(1000);
    b.PutLE32(shapeType);
    for (double v : box)
        b.PutDouble(v);
    b.PutDouble(zMin);
    b.PutDouble(zMax);
    b.PutDouble(0.0); // M range
    b.PutDouble(0.0);
    return b;
}

std::string ShapefileMainPath(const std::string &path)
{
    size_t dot;
    if (path.empty() || HasExtension(path, &dot))
        return path;
    return path + ".shp";
}

std::string ShapefileSiblingPath(const std::string &mainPath, const char *ext)
{
    size_t dot;
    const bool hasExt = HasExtension(mainPath, &dot);
    const std::string stem = hasExt ? mainPath.substr(0, dot) : mainPath;
    const std::string own = hasExt ? mainPath.substr(dot + 1) : std::string();
    const bool upper = !own.empty() && std::none_of(own.begin(), own.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    std::string sibling = ext;
    if (upper)
        for (char &c : sibling)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return stem + "." + sibling;
}

// --- Records of one export ---

// A mapped ring or point sequence: x, y pairs in map coordinates.
struct CAVFile::Ring {
    std::vector<double> xy;
    double box[4] = {0, 0, 0, 0};
};

// The main and index files as they are written, and the attribute table
// with the file naming its encoding (and the .prj, when the export stages
// one): one set, all replaced or none.
class CAVFile::Records {
public:
    explicit Records(const std::string &mainPath)
        : shp(set.Add(mainPath)), shx(set.Add(ShapefileSiblingPath(mainPath, "shx"))),
          dbf(set.Add(ShapefileSiblingPath(mainPath, "dbf"), ".dbf")),
          cpg(set.Add(ShapefileSiblingPath(mainPath, "cpg"))),
          table(dbf, ShapefileSiblingPath(mainPath, "dbf"))
    {
        // Room for the headers, written last.
        const uint8_t zeros[kShapeHeaderSize] = {};
        if (shp.IsOpen())
            std::fwrite(zeros, 1, sizeof zeros, shp.Stream());
        if (shx.IsOpen())
            std::fwrite(zeros, 1, sizeof zeros, shx.Stream());
        if (cpg.IsOpen())
            std::fputs("UTF-8", cpg.Stream());
    }

    bool IsOpen() const { return set.IsOpen() && table.Handle(); }

    bool Commit() { return table.Close() && set.Commit(); }

    // One record of the main file with its index entry; false (and the set
    // refused) when the main file would outgrow what its 32-bit word counts
    // can address.
    bool Add(const ShapeBytes &content)
    {
        const int64_t words = static_cast<int64_t>(content.size() / 2);
        if (shpBytes + 8 + static_cast<int64_t>(content.size()) > kMaxShapeFileBytes) {
            tooLarge = true;
            return false;
        }
        ShapeBytes head;
        head.PutBE32(static_cast<int32_t>(count + 1));
        head.PutBE32(static_cast<int32_t>(words));
        ShapeBytes index;
        index.PutBE32(static_cast<int32_t>(shpBytes / 2));
        index.PutBE32(static_cast<int32_t>(words));
        std::fwrite(head.data(), 1, head.size(), shp.Stream());
        std::fwrite(content.data(), 1, content.size(), shp.Stream());
        std::fwrite(index.data(), 1, index.size(), shx.Stream());
        shpBytes += 8 + static_cast<int64_t>(content.size());
        count++;
        return true;
    }

    // The table record of the shape just added.
    int TableRecord() const { return static_cast<int>(count - 1); }

    SafeFileSet set;
    SafeFileWriter &shp, &shx, &dbf, &cpg;
    TempTable table;
    int64_t shpBytes = kShapeHeaderSize;
    int64_t count = 0;
    bool tooLarge = false;
    std::vector<int> columnFields; // the table field of each attribute column, -1 none
};

// --- Construction ---

CAVFile::CAVFile(const std::string &path, const CChainList &lines, const RECT &workspace,
                 const CExportMapping &mapping, BOOL polygons)
    : m_path(ShapefileMainPath(path)), m_shapeType(polygons ? kShapePolygon : kShapePolyLine), m_lines(&lines),
      m_mapping(mapping)
{
    m_boxSet = mapping.MapRectExtents(workspace, &m_box[0], &m_box[1], &m_box[2], &m_box[3]);
}

CAVFile::CAVFile(const std::string &path, const CPtList &points, const RECT &workspace,
                 const CExportMapping &mapping)
    : m_path(ShapefileMainPath(path)), m_shapeType(kShapePoint), m_points(&points),
      m_mapping(mapping)
{
    m_boxSet = mapping.MapRectExtents(workspace, &m_box[0], &m_box[1], &m_box[2], &m_box[3]);
}

CAVFile::CAVFile(const std::string &path, const CNoteList &notes, const RECT &workspace,
                 const CExportMapping &mapping)
    : m_path(ShapefileMainPath(path)), m_shapeType(kShapePoint), m_notes(&notes),
      m_mapping(mapping)
{
    m_boxSet = mapping.MapRectExtents(workspace, &m_box[0], &m_box[1], &m_box[2], &m_box[3]);
}

CAVFile::CAVFile(const std::string &path, CVectorReadTarget &target, const CExportMapping &toImage)
    : m_path(path), m_target(&target), m_mapping(toImage)
{
}

CAVFile::~CAVFile() = default;

// Records in double precision (map coordinates carry more digits than a
// float holds), triangles through their point form, the rest as the
// mapping itself computes them.
bool CAVFile::MapPoint(double x, double y, double *outX, double *outY) const
{
    switch (m_mapping.kind) {
    case CExportMapping::kRecords:
        ApplyTransformRecord(m_mapping.xCoef, m_mapping.yCoef, m_mapping.order, x, y, outX, outY);
        return true;
    case CExportMapping::kTriangles:
        return m_mapping.triangles && m_mapping.triangles->MapPoint(x, y, outX, outY);
    default:
        return m_mapping.Map(static_cast<float>(x), static_cast<float>(y), outX, outY);
    }
}

bool CAVFile::MapRing(const std::vector<CPointf> &points, Ring *ring) const
{
    ring->xy.clear();
    ring->xy.reserve(points.size() * 2);
    for (const CPointf &p : points) {
        double X, Y;
        if (!MapPoint(p.x, p.y, &X, &Y))
            return false;
        if (ring->xy.empty()) {
            ring->box[0] = ring->box[2] = X;
            ring->box[1] = ring->box[3] = Y;
        }
        ring->box[0] = std::min(ring->box[0], X);
        ring->box[1] = std::min(ring->box[1], Y);
        ring->box[2] = std::max(ring->box[2], X);
        ring->box[3] = std::max(ring->box[3], Y);
        // A vertex on the one before it makes a zero-length segment, which
        // GIS programs count as an invalid geometry.
        const size_t n = ring->xy.size();
        if (n >= 2 && ring->xy[n - 2] == X && ring->xy[n - 1] == Y)
            continue;
        ring->xy.push_back(X);
        ring->xy.push_back(Y);
    }
    return true;
}

std::vector<CShapeField> CAVFile::FieldsFor(const std::vector<std::string> &columns,
                                            const std::vector<CColumnFormat> &formats,
                                            const std::vector<size_t> &longest) const
{
    std::vector<CShapeField> fields;
    fields.push_back(m_decimalIds ? CShapeField{"ID", 'F', kIdWidth, 4} : CShapeField{"ID", 'N', kIdWidth, 0});
    for (size_t i = 0; i < columns.size(); i++) {
        const CColumnFormat format = ColumnFormatAt(formats, static_cast<int>(i));
        const size_t need = i < longest.size() ? longest[i] : 0;
        CShapeField field{CutText(columns[i], 10), 'C', kColumnWidth, 0, kColumnWidth - 1};
        if (format.type == 'N' || format.type == 'F') {
            field.type = format.type;
            // A float of no fixed form gets the widest usual one.
            field.length = format.width > 0 ? std::min(format.width, kMaxFieldWidth) : 24;
            if (format.width <= 0)
                field.decimals = 15;
            else
                field.decimals = std::clamp(format.decimals, 0, std::max(0, field.length - 2));
        } else if (format.type == 'D') {
            field = CShapeField{field.name, 'D', 8, 0};
        } else if (format.type == 'L') {
            field = CShapeField{field.name, 'L', 1, 0};
        } else if (format.type != 0) {
            field.textLimit = 0;
            // Text of a read table keeps its width, widened where its
            // values grew longer in UTF-8 than in their own code page.
            field.length = static_cast<int>(
                std::clamp<size_t>(std::max<size_t>(static_cast<size_t>(std::max(format.width, 1)), need), 1,
                                   kMaxFieldWidth));
        }
        fields.push_back(field);
    }
    std::vector<std::string> fullNames{fields.front().name};
    fullNames.insert(fullNames.end(), columns.begin(), columns.end());
    MakeFieldNamesUnique(fields, fullNames);
    return fields;
}

namespace {

// Creates the fields; returns each one's index in the table (-1 where the
// table engine refused it).
std::vector<int> CreateFields(DBFHandle table, const std::vector<CShapeField> &fields)
{
    std::vector<int> indexes;
    for (const CShapeField &f : fields)
        indexes.push_back(Dbf().DBFAddNativeFieldType(table, f.name.c_str(), f.type, f.length, f.decimals));
    return indexes;
}

// One value in its field: text cut to the width, numbers as numbers (a
// value that is none, or does not fit, is left empty rather than written
// as a different one), dates and logicals as their characters.
void WriteValue(DBFHandle table, int record, int field, const CShapeField &form, const std::string &value)
{
    switch (form.type) {
    case 'N':
    case 'F': {
        char *end = nullptr;
        const double v = StrToDoubleC(value.c_str(), &end);
        const bool number = !value.empty() && end != value.c_str() && *end == '\0' && std::isfinite(v);
        const size_t width = static_cast<size_t>(std::max(form.length, 0));
        if (!number) {
            Dbf().DBFWriteNULLAttribute(table, record, field);
            break;
        }
        if (FormatC("%.*f", form.decimals, v).size() <= width) {
            Dbf().DBFWriteDoubleAttribute(table, record, field, v);
            break;
        }
        // A value whose decimals overflow the field (a 19.17 field holding
        // 11.33526 needs 20 characters) keeps as many decimals as fit;
        // only a whole part wider than the field is lost.
        int decimals = form.decimals;
        std::string text = FormatC("%.*f", decimals, v);
        while (text.size() > width && decimals > 0)
            text = FormatC("%.*f", --decimals, v);
        if (text.size() > width) {
            Dbf().DBFWriteNULLAttribute(table, record, field);
        } else {
            text.insert(0, width - text.size(), ' ');
            Dbf().DBFWriteAttributeDirectly(table, record, field, &text[0]);
        }
        break;
    }
    case 'D':
    case 'L': {
        std::string text = value.substr(0, static_cast<size_t>(form.length));
        if (text.empty())
            Dbf().DBFWriteNULLAttribute(table, record, field);
        else
            Dbf().DBFWriteAttributeDirectly(table, record, field, &text[0]);
        break;
    }
    default:
        Dbf().DBFWriteStringAttribute(
            table, record, field, CutText(value, static_cast<size_t>(form.textLimit ? form.textLimit : form.length)).c_str());
        break;
    }
}

void WriteAttributes(DBFHandle table, int record, const std::vector<int> &fields,
                     const std::vector<CShapeField> &forms, const std::vector<std::string> &values)
{
    // fields[0] is the ID; the columns follow.
    for (size_t column = 0; column + 1 < fields.size() && column + 1 < forms.size(); column++) {
        if (fields[column + 1] < 0)
            continue;
        WriteValue(table, record, fields[column + 1], forms[column + 1],
                   column < values.size() ? values[column] : std::string());
    }
}

// Point and PointZ contents.
ShapeBytes PointContent(int32_t type, double x, double y, double z)
{
    ShapeBytes b;
    b.PutLE32(type);
    b.PutDouble(x);
    b.PutDouble(y);
    if (type == kShapePointZ) {
        b.PutDouble(z);
        b.PutDouble(0.0);
    }
    return b;
}

// PolyLine and Polygon contents (with Z when the type says so): the box,
// the part starts, the points, then the Z and M blocks.
ShapeBytes PolyContent(int32_t type, const double box[4], const std::vector<int32_t> &starts,
                       const std::vector<double> &xy, double z)
{
    const bool withZ = type == kShapePolyLineZ || type == kShapePolygonZ;
    const size_t n = xy.size() / 2;
    ShapeBytes b;
    b.Reserve(44 + 4 * starts.size() + 8 * xy.size() + (withZ ? 32 + 16 * n : 0));
    b.PutLE32(type);
    for (int i = 0; i < 4; i++)
        b.PutDouble(box[i]);
    b.PutLE32(static_cast<int32_t>(starts.size()));
    b.PutLE32(static_cast<int32_t>(n));
    for (int32_t s : starts)
        b.PutLE32(s);
    b.PutDoubles(xy);
    if (withZ) {
        b.PutDouble(z);
        b.PutDouble(z);
        for (size_t i = 0; i < n; i++)
            b.PutDouble(z);
        b.PutDouble(0.0);
        b.PutDouble(0.0);
        for (size_t i = 0; i < n; i++)
            b.PutDouble(0.0);
    }
    return b;
}

void UniteBox(double box[4], const double other[4])
{
    box[0] = std::min(box[0], other[0]);
    box[1] = std::min(box[1], other[1]);
    box[2] = std::max(box[2], other[2]);
    box[3] = std::max(box[3], other[3]);
}

} // namespace

// --- Export ---

namespace {

// The longest value of each column in bytes.
template <class List, class Values> std::vector<size_t> LongestValues(const List &list, Values values)
{
    std::vector<size_t> longest(list.m_columnNames.size(), 0);
    for (const auto *item : list) {
        const std::vector<std::string> &v = values(item);
        for (size_t i = 0; i < v.size() && i < longest.size(); i++)
            longest[i] = std::max(longest[i], v[i].size());
    }
    return longest;
}

} // namespace

WriteStatus CAVFile::Export(BOOL decimalIds, BOOL idAsZ)
{
    if (m_path.empty() || m_target)
        return WriteStatus::Failed;
    m_decimalIds = decimalIds;
    m_idAsZ = idAsZ;
    if (idAsZ && m_shapeType < 10)
        m_shapeType += 10;
    m_zMin = kNoZMin;
    m_zMax = kNoZMax;

    Records out(m_path);
    if (m_withProjection)
        StageProjectionBeside(out.set, m_path, m_projection);
    if (!out.IsOpen())
        return WriteStatus::Failed;
    DBFHandle table = out.table.Handle();

    bool mapped = true;
    if (m_notes) {
        CreateFields(table, {CShapeField{"ID", 'F', kIdWidth, 0}, CShapeField{"ATTR", 'C', kNoteTextWidth, 0}});
        mapped = WriteNotes(out);
    } else if (m_points) {
        m_fields = FieldsFor(m_points->m_columnNames, m_points->m_columnFormats,
                             LongestValues(*m_points, [](const PtItem *p) -> const auto & { return p->attributes; }));
        out.columnFields = CreateFields(table, m_fields);
        mapped = WritePoints(out);
    } else if (m_lines) {
        m_fields = FieldsFor(m_lines->m_columnNames, m_lines->m_columnFormats,
                             LongestValues(*m_lines, [](const CChain *c) -> const auto & { return c->m_attributes; }));
        out.columnFields = CreateFields(table, m_fields);
        mapped = (m_shapeType % 10) == kShapePolygon ? WritePolygons(out) : WriteLines(out);
    }
    if (!mapped)
        return WriteStatus::Unmapped;
    if (m_stopped)
        return WriteStatus::Refused;
    if (out.tooLarge)
        return WriteStatus::Failed;

    const bool withZ = m_shapeType > 10;
    ShapeHeader header;
    header.shapeType = m_shapeType;
    std::copy(m_box, m_box + 4, header.box);
    header.fileWords = static_cast<int32_t>(out.shpBytes / 2);
    if (withZ) {
        header.zMin = m_zMin;
        header.zMax = m_zMax;
    }
    const ShapeBytes shpHeader = header.Bytes();
    header.fileWords = static_cast<int32_t>((kShapeHeaderSize + 8 * out.count) / 2);
    header.zMin = header.zMax = 0.0;
    const ShapeBytes shxHeader = header.Bytes();
    // Going back to the headers sends out what is buffered: a member the
    // disk refuses fails here, with its name and the reason.
    for (SafeFileWriter *member : {&out.shp, &out.shx})
        if (std::fseek(member->Stream(), 0, SEEK_SET) != 0) {
            member->Fail();
            return WriteStatus::Failed;
        }
    std::fwrite(shpHeader.data(), 1, shpHeader.size(), out.shp.Stream());
    std::fwrite(shxHeader.data(), 1, shxHeader.size(), out.shx.Stream());
    if (!out.Commit())
        return WriteStatus::Failed;
    return WriteStatus::Written;
}

// The header's box is the mapped workspace, widened where a shape reaches
// beyond it: it must hold every shape of the file.
void CAVFile::WidenBox(const double box[4])
{
    if (!m_boxSet)
        std::copy(box, box + 4, m_box);
    else
        UniteBox(m_box, box);
    m_boxSet = true;
}

void CAVFile::TakeZ(double z)
{
    m_zMin = std::min(m_zMin, z);
    m_zMax = std::max(m_zMax, z);
}

// The table record of the shape just written: its ID and attribute values.
void CAVFile::WriteRow(Records &out, float id, const std::vector<std::string> &attributes)
{
    DBFHandle table = out.table.Handle();
    WriteNumber(table, out.TableRecord(), out.columnFields.empty() ? -1 : out.columnFields[0], id,
                m_decimalIds ? 4 : 0);
    WriteAttributes(table, out.TableRecord(), out.columnFields, m_fields, attributes);
}

bool CAVFile::WriteLines(Records &out)
{
    const int32_t type = m_shapeType;
    const bool withZ = type == kShapePolyLineZ;
    CListProgress progress(m_lines->GetCount());
    int index = 0;
    Ring ring;
    for (const CChain *c : *m_lines) {
        progress.At(index++);
        if (!MapRing(c->Points(), &ring))
            return false;
        const double z = c->m_id;
        if (withZ)
            TakeZ(z);
        if (!ring.xy.empty())
            WidenBox(ring.box);
        if (!out.Add(PolyContent(type, ring.box, {0}, ring.xy, z)))
            return true; // Export refuses the set
        WriteRow(out, c->m_id, c->m_attributes);
    }
    return true;
}

bool CAVFile::WritePolygons(Records &out)
{
    const int32_t type = m_shapeType;
    const bool withZ = type == kShapePolygonZ;
    m_polygons = std::make_unique<CPolyChainList>();
    RegionsEnd faces = RegionsEnd::Done;
    WhileRegionEngineOpens(*m_lines, [&] { faces = GroupRegionPolygons(*m_lines, *m_polygons); });
    if (faces != RegionsEnd::Done)
        return m_stopped = faces == RegionsEnd::Stopped;
    // The polygons in the order of the lines they stand for, so that a
    // layer read from a file goes out in the file's order.
    std::vector<const CPolyChain *> polygons;
    for (const CChain *c : *m_lines)
        for (const CPolyChain *polygon : m_polygons->PolygonsOf(c))
            polygons.push_back(polygon);
    CListProgress progress(static_cast<int>(polygons.size()));
    Ring ring;
    std::vector<double> box;
    const auto rings = [&](size_t i, std::vector<std::vector<double>> &out) {
        const CPolyChain *polygon = polygons[i];
        if (!polygon->m_outer)
            return RegionRingsFrom::NoRegion;
        // Rings as map coordinates show them (the outer rings clockwise,
        // the holes counter-clockwise, whichever way the mapping turned
        // them), made valid.
        std::vector<const CChain *> chains{polygon->m_outer};
        chains.insert(chains.end(), polygon->m_holes.begin(), polygon->m_holes.end());
        if (polygon->m_inHole)
            chains.push_back(polygon->m_inHole);
        for (const CChain *part : chains) {
            if (!MapRing(part->Points(), &ring))
                return RegionRingsFrom::Failed;
            if (out.empty())
                box.insert(box.end(), ring.box, ring.box + 4);
            out.push_back(ring.xy);
        }
        return polygon->m_inHole ? RegionRingsFrom::Island : RegionRingsFrom::Region;
    };
    size_t boxes = 0;
    bool refused = false;
    // The parts of a polygon read from a file, one record.
    CRegionRings gathered;
    size_t polygonsGathered = 0;
    double at[4] = {0, 0, 0, 0};
    const auto write = [&](size_t i, const CRegionRings *parts, const RegionTextPieces &) {
        progress.At(static_cast<int>(i));
        if (!parts)
            return true;
        const double *partBox = &box[4 * boxes++];
        if (!parts->starts.empty()) {
            for (int k = 0; k < 4; k++)
                at[k] = gathered.starts.empty() ? partBox[k]
                        : k < 2                 ? std::min(at[k], partBox[k])
                                                : std::max(at[k], partBox[k]);
            GatherParts(gathered, *parts);
            polygonsGathered++;
        }
        const CChain *outer = polygons[i]->m_outer;
        if (PartOfTheNext(outer, i + 1 < polygons.size() ? polygons[i + 1]->m_outer : nullptr) ||
            gathered.starts.empty())
            return true;
        if (polygonsGathered > 1)
            JoinOverlappingParts(gathered, CRegionRingOptions());
        polygonsGathered = 0;
        if (withZ)
            TakeZ(outer->m_id);
        WidenBox(at);
        const bool added = out.Add(PolyContent(type, at, gathered.starts, gathered.xy, outer->m_id));
        gathered = CRegionRings();
        if (!added)
            return !(refused = true); // Export refuses the set
        WriteRow(out, outer->m_id, outer->m_attributes);
        return true;
    };
    const RegionsEnd end = EachValidRegion(polygons.size(), rings, write);
    m_stopped = end == RegionsEnd::Stopped;
    return end != RegionsEnd::Failed || refused;
}

int CAVFile::OutlinesLeftOut() const
{
    return m_polygons ? m_polygons->OutlinesLeftOut() : 0;
}

bool CAVFile::WritePoints(Records &out)
{
    const bool withZ = m_shapeType == kShapePointZ;
    for (const PtItem *p : *m_points) {
        double X, Y;
        if (!MapPoint(p->x, p->y, &X, &Y))
            return false;
        const double z = p->id;
        if (withZ)
            TakeZ(z);
        const double box[4] = {X, Y, X, Y};
        WidenBox(box);
        if (!out.Add(PointContent(m_shapeType, X, Y, z)))
            return true;
        WriteRow(out, p->id, p->attributes);
    }
    return true;
}

bool CAVFile::WriteNotes(Records &out)
{
    int number = 0;
    for (const CNote *n : *m_notes) {
        const POINT centre = n->GetCentre();
        double X, Y;
        if (!MapPoint(centre.x, centre.y, &X, &Y))
            return false;
        if (m_shapeType == kShapePointZ)
            TakeZ(0.0);
        const double box[4] = {X, Y, X, Y};
        WidenBox(box);
        if (!out.Add(PointContent(m_shapeType, X, Y, 0.0)))
            return true;
        DBFHandle table = out.table.Handle();
        // The record number as text, left-aligned in the numeric field.
        std::string id = FormatC("%d", ++number);
        Dbf().DBFWriteAttributeDirectly(table, out.TableRecord(), 0, &id[0]);
        Dbf().DBFWriteStringAttribute(table, out.TableRecord(), 1, CutText(n->m_text, kNoteTextWidth).c_str());
    }
    return true;
}

