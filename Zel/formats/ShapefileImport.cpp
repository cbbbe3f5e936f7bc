// CAVFile: the import of a shapefile set into the line and point lists.
//
// Every count and offset is checked against the record it comes from: a
// record's content length bounds its part and point counts, null shapes
// and shapes of other types are stepped over by that length, and only the
// points a record really holds are kept. A record cut short by the end of
// the file, or a set whose main file, index or table holds less than its
// header promises, is refused with how far it got: a part of a set read
// as if it were all of it would pass for the whole data.
#include "formats/Shapefile.h"

#include <algorithm>
#include <cmath>
#include <sys/stat.h>

#include "formats/DbfLibrary.h"
#include "formats/ImportSupport.h"
#include "formats/ProjectionFile.h"
#include "formats/TextEncoding.h"
#include "georef/CoordSystem.h"
#include "platform/SafeFile.h"
#include "platform/TextFile.h"
#include "vector/ChainList.h"
#include "vector/Layer.h"

namespace {

// The attribute table read beside the main file; without one every ID is
// 0 and no attributes are set.
class ImportTable {
public:
    explicit ImportTable(const std::string &mainPath)
    {
        if (Dbf().DBFOpen)
            m_handle = Dbf().DBFOpen(mainPath.c_str(), "rb");
        if (!m_handle)
            return;
        m_idField = Dbf().DBFGetFieldIndex(m_handle, "ID");
        m_encoding = DbfEncodingName(Dbf().DBFGetCodePage(m_handle));
        const int count = Dbf().DBFGetFieldCount(m_handle);
        for (int i = 0; i < count; i++) {
            char name[XBASE_FLDNAME_LEN_READ + 1] = {};
            int width = 0, decimals = 0;
            Dbf().DBFGetFieldInfo(m_handle, i, name, &width, &decimals);
            CColumnFormat format;
            format.type = Dbf().DBFGetNativeFieldType(m_handle, i);
            format.width = width;
            format.decimals = decimals;
            m_names.push_back(i == m_idField ? FormatC("ID%d", i) : TextToUtf8(name, m_encoding));
            m_formats.push_back(format);
        }
        m_idIsTheFeaturesOwn = IdsHeldByFeatures();
    }
    ~ImportTable()
    {
        if (m_handle)
            Dbf().DBFClose(m_handle);
    }
    ImportTable(const ImportTable &) = delete;
    ImportTable &operator=(const ImportTable &) = delete;

    const std::vector<std::string> &Names() const { return m_names; }
    // The ID field whose every value the features' IDs hold as it was
    // written: it is their ID, written again as the ID field, and becomes
    // no column of its own (a round trip would add one each time).
    bool IsOwnIdField(size_t field) const { return m_idIsTheFeaturesOwn && static_cast<int>(field) == m_idField; }
    const std::vector<CColumnFormat> &Formats() const { return m_formats; }

    // The value of every field of record c (from 1) as UTF-8, without the
    // blanks that pad it to its field; false when the table has no such
    // record.
    bool Row(int64_t c, std::vector<std::string> *values) const
    {
        values->clear();
        if (!m_handle || c < 1 || c > Dbf().DBFGetRecordCount(m_handle))
            return false;
        const char *record = Dbf().DBFReadTuple(m_handle, static_cast<int>(c - 1));
        if (!record)
            return false;
        for (size_t i = 0; i < m_names.size(); i++) {
            const int offset = m_handle->panFieldOffset[i], size = m_handle->panFieldSize[i];
            if (offset < 0 || size < 0 || offset > m_handle->nRecordLength - size) {
                values->emplace_back();
                continue;
            }
            std::string text(record + offset, static_cast<size_t>(size));
            text = text.substr(0, text.find('\0'));
            const size_t last = text.find_last_not_of(' ');
            text.erase(last == std::string::npos ? 0 : last + 1);
            if (m_formats[i].type != 'C')
                text.erase(0, text.find_first_not_of(' '));
            values->push_back(TextToUtf8(text, m_encoding));
        }
        return true;
    }

    float Id(const std::vector<std::string> &values) const
    {
        if (m_idField < 0 || static_cast<size_t>(m_idField) >= values.size())
            return 0.0f;
        return static_cast<float>(StrToDoubleC(values[static_cast<size_t>(m_idField)].c_str(), nullptr));
    }

private:
    // Whether the ID field is a number field of whole numbers that a
    // feature's ID (single precision) holds exactly, so that an export
    // writes every one of them again, with decimal IDs or without.
    bool IdsHeldByFeatures() const
    {
        if (m_idField < 0)
            return false;
        const CColumnFormat &f = m_formats[static_cast<size_t>(m_idField)];
        if (f.type != 'N' && f.type != 'F')
            return false;
        std::vector<std::string> values;
        const int64_t count = Dbf().DBFGetRecordCount(m_handle);
        for (int64_t c = 1; c <= count; c++) {
            if (!Row(c, &values))
                return false;
            const std::string &text = values[static_cast<size_t>(m_idField)];
            double id = 0;
            if (!text.empty() && (!ParseDouble(text, &id) || id != std::floor(id) || std::fabs(id) > 16777216.0))
                return false;
        }
        return true;
    }

    DBFHandle m_handle = nullptr;
    bool m_idIsTheFeaturesOwn = false;
    int m_idField = -1;
    std::string m_encoding;
    std::vector<std::string> m_names;
    std::vector<CColumnFormat> m_formats;
};

// The list's column of each table field: a column of the same name, or a
// new one.
template <class List> std::vector<int> ColumnsFor(List &list, const ImportTable &table)
{
    std::vector<int> columns;
    for (size_t i = 0; i < table.Names().size(); i++) {
        if (table.IsOwnIdField(i)) {
            columns.push_back(-1);
            continue;
        }
        const std::string &name = table.Names()[i];
        auto it = std::find(list.m_columnNames.begin(), list.m_columnNames.end(), name);
        if (it == list.m_columnNames.end()) {
            list.AddAttributeColumn(name, table.Formats()[i]);
            it = list.m_columnNames.end() - 1;
        }
        columns.push_back(static_cast<int>(it - list.m_columnNames.begin()));
    }
    return columns;
}

// The part of a record's content that says what it holds.
struct PolyRecord {
    int32_t type = 0;
    std::vector<int32_t> starts; // clamped to the points
    std::vector<double> xy;
    std::vector<double> z; // empty when the record has no Z block
};

// False for a record that holds no poly shape (null shapes, other types,
// no parts or points, a content too short for its header).
bool ParsePoly(const uint8_t *p, int64_t size, PolyRecord *rec)
{
    if (size < 44)
        return false;
    rec->type = GetLE32(p);
    if (rec->type % 10 != kShapePolyLine && rec->type % 10 != kShapePolygon)
        return false;
    int64_t parts = GetLE32(p + 36), points = GetLE32(p + 40);
    if (parts <= 0 || points <= 0)
        return false;
    parts = std::min<int64_t>(parts, (size - 44) / 4);
    points = std::min<int64_t>(points, (size - 44 - 4 * parts) / 16);
    if (parts <= 0 || points <= 0)
        return false;
    rec->starts.resize(static_cast<size_t>(parts));
    for (int64_t i = 0; i < parts; i++)
        rec->starts[static_cast<size_t>(i)] =
            static_cast<int32_t>(std::clamp<int64_t>(GetLE32(p + 44 + 4 * i), 0, points));
    const uint8_t *xy = p + 44 + 4 * parts;
    rec->xy.resize(static_cast<size_t>(2 * points));
    for (int64_t i = 0; i < 2 * points; i++)
        rec->xy[static_cast<size_t>(i)] = GetDouble(xy + 8 * i);
    rec->z.clear();
    const int64_t zStart = 44 + 4 * parts + 16 * points + 16;
    if ((rec->type == kShapePolyLineZ || rec->type == kShapePolygonZ) && size >= zStart + 8 * points)
        for (int64_t i = 0; i < points; i++)
            rec->z.push_back(GetDouble(p + zStart + 8 * i));
    return true;
}

// What a record type is read as.
enum class ShapeKind { Null, Points, Lines, Other };

ShapeKind KindOf(int32_t type)
{
    switch (type) {
    case kShapeNull:
        return ShapeKind::Null;
    case kShapePoint:
    case kShapePointZ:
    case kShapePointM:
    case kShapeMultiPoint:
    case kShapeMultiPointZ:
    case kShapeMultiPointM:
        return ShapeKind::Points;
    case kShapePolyLine:
    case kShapePolygon:
    case kShapePolyLineZ:
    case kShapePolygonZ:
    case kShapePolyLineM:
    case kShapePolygonM:
        return ShapeKind::Lines;
    default:
        return ShapeKind::Other;
    }
}

// A record type's name in the not-read message.
std::string ShapeTypeName(int32_t type)
{
    switch (type) {
    case kShapePoint: return "Point";
    case kShapePointZ: return "PointZ";
    case kShapePointM: return "PointM";
    case kShapeMultiPoint: return "MultiPoint";
    case kShapeMultiPointZ: return "MultiPointZ";
    case kShapeMultiPointM: return "MultiPointM";
    case kShapePolyLine: return "PolyLine";
    case kShapePolygon: return "Polygon";
    case kShapePolyLineZ: return "PolyLineZ";
    case kShapePolygonZ: return "PolygonZ";
    case kShapePolyLineM: return "PolyLineM";
    case kShapePolygonM: return "PolygonM";
    case kShapeMultiPatch: return "MultiPatch";
    default: return FormatC("type %d", static_cast<int>(type));
    }
}

// The positions of a point record, and the Z of each when the record has
// them (PointZ, MultiPointZ). A multipoint's count is bounded by its
// content. False for a record too short for what it says it holds.
bool ParsePoints(const uint8_t *p, int64_t size, std::vector<double> *xy, std::vector<double> *z)
{
    xy->clear();
    z->clear();
    const int32_t type = GetLE32(p);
    if (type == kShapePoint || type == kShapePointZ || type == kShapePointM) {
        if (size < 20)
            return false;
        xy->push_back(GetDouble(p + 4));
        xy->push_back(GetDouble(p + 12));
        if (type == kShapePointZ && size >= 28)
            z->push_back(GetDouble(p + 20));
        return true;
    }
    if (size < 40)
        return false;
    int64_t points = GetLE32(p + 36);
    points = std::min<int64_t>(points, (size - 40) / 16);
    if (points <= 0)
        return false;
    for (int64_t i = 0; i < 2 * points; i++)
        xy->push_back(GetDouble(p + 40 + 8 * i));
    const int64_t zStart = 40 + 16 * points + 16;
    if (type == kShapeMultiPointZ && size >= zStart + 8 * points)
        for (int64_t i = 0; i < points; i++)
            z->push_back(GetDouble(p + zStart + 8 * i));
    return true;
}

// Records of the main file whose content it holds whole, from the first;
// *cutAt is the record (from 1) that runs past the end, 0 when none does.
// Bytes after the length the header gives are no records (some writers
// leave a byte or two there).
int64_t WholeRecords(const std::vector<uint8_t> &file, int64_t *cutAt)
{
    const int64_t promised = 2 * static_cast<int64_t>(GetBE32(file.data() + 24));
    const int64_t size = std::min(static_cast<int64_t>(file.size()),
                                  promised >= kShapeHeaderSize ? promised : static_cast<int64_t>(file.size()));
    int64_t pos = kShapeHeaderSize, c = 1;
    *cutAt = 0;
    for (; pos < size; c++) {
        if (pos + 8 > size) {
            *cutAt = c;
            break;
        }
        const int64_t length = 2 * static_cast<int64_t>(GetBE32(file.data() + pos + 4));
        pos += 8;
        if (length < 2)
            continue;
        if (length > size - pos) {
            *cutAt = c;
            break;
        }
        pos += length;
    }
    return c - 1;
}

// The first bytes of a file of the set and its length; false when the set
// has no such file (it is optional) or it is no regular file.
bool SiblingHead(const std::string &path, uint8_t *head, size_t n, int64_t *size)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    *size = static_cast<int64_t>(st.st_size);
    std::fill(head, head + n, 0);
    FILE *fp = OpenRegularFile(path);
    if (!fp)
        return false;
    const size_t got = std::fread(head, 1, n, fp);
    std::fclose(fp);
    (void)got;
    return true;
}

std::string SetMemberName(const std::string &path)
{
    return path.substr(path.find_last_of("/\\") + 1);
}

// Whether the set holds what its headers promise: the main file the bytes
// its header gives, the index an entry for each of its records and the
// table every record its header counts. Why not, "" when it does.
std::string CutShortReason(const std::string &path, const std::vector<uint8_t> &file)
{
    const int64_t size = static_cast<int64_t>(file.size());
    const int64_t promised = 2 * static_cast<int64_t>(GetBE32(file.data() + 24));
    int64_t cutAt = 0;
    const int64_t records = WholeRecords(file, &cutAt);

    uint8_t head[kShapeHeaderSize];
    int64_t indexSize = 0, indexed = -1, indexPromised = -1;
    const std::string indexPath = ShapefileSiblingPath(path, "shx");
    if (SiblingHead(indexPath, head, sizeof head, &indexSize)) {
        indexPromised = indexSize >= kShapeHeaderSize ? 2 * static_cast<int64_t>(GetBE32(head + 24)) : -1;
        indexed = indexSize >= kShapeHeaderSize ? (std::min(indexSize, indexPromised) - kShapeHeaderSize) / 8 : 0;
    }
    const bool indexWhole = indexPromised >= kShapeHeaderSize && indexSize >= indexPromised;

    // A header whose length is wrong, or a few bytes after the last record,
    // while the index lists just the whole records read: nothing is lost.
    const bool allIndexed = indexWhole && indexed == records;
    if (!allIndexed && (promised > size || cutAt > 0)) {
        const std::string of = indexWhole ? FormatC(" of %lld", static_cast<long long>(indexed)) : std::string();
        if (promised > size)
            return FormatC("the file ends after %lld%s records (%lld of the %lld bytes its header gives).",
                           static_cast<long long>(records), of.c_str(), static_cast<long long>(size),
                           static_cast<long long>(promised));
        return FormatC("record %lld runs past the end of the file, after %lld%s records.",
                       static_cast<long long>(cutAt), static_cast<long long>(records), of.c_str());
    }
    if (indexed >= 0) {
        const std::string name = SetMemberName(indexPath);
        if (!indexWhole)
            return FormatC("its index %s ends after %lld of the %lld records its header gives (%lld of %lld bytes).",
                           name.c_str(), static_cast<long long>(indexed),
                           static_cast<long long>(std::max<int64_t>(0, (indexPromised - kShapeHeaderSize) / 8)),
                           static_cast<long long>(indexSize), static_cast<long long>(std::max<int64_t>(0, indexPromised)));
        if (indexed != records)
            return FormatC("its index %s lists %lld records, and the file holds %lld.", name.c_str(),
                           static_cast<long long>(indexed), static_cast<long long>(records));
    }

    int64_t tableSize = 0;
    const std::string tablePath = ShapefileSiblingPath(path, "dbf");
    if (SiblingHead(tablePath, head, 32, &tableSize)) {
        const int64_t rows = static_cast<int64_t>(static_cast<uint32_t>(GetLE32(head + 4)));
        const int64_t headerBytes = head[8] | (head[9] << 8), rowBytes = head[10] | (head[11] << 8);
        const int64_t held = rowBytes > 0 ? std::max<int64_t>(0, tableSize - headerBytes) / rowBytes : 0;
        if (tableSize < 32 || (rowBytes > 0 && held < rows))
            return FormatC("its table %s ends after %lld of the %lld records its header gives (%lld of %lld bytes).",
                           SetMemberName(tablePath).c_str(), static_cast<long long>(tableSize < 32 ? 0 : held),
                           static_cast<long long>(tableSize < 32 ? 0 : rows), static_cast<long long>(tableSize),
                           static_cast<long long>(tableSize < 32 ? 32 : headerBytes + rows * rowBytes));
    }
    return std::string();
}

} // namespace

BOOL CAVFile::Import()
{
    if (m_path.empty() || !m_target)
        return FALSE;
    // The main file, its table and its .prj of one write, never of two
    // that replaced the set one after the other.
    const FileSetLock lock(m_path, FileSetLock::kRead);
    std::vector<uint8_t> file;
    if (!ReadWholeFile(m_path, file))
        return FALSE;
    // A file too short for the header, or of another kind named .shp,
    // holds no shapes to read: saying so beats reading nothing.
    if (file.empty()) {
        ReportImport(m_path, "the file is empty.");
        return FALSE;
    }
    if (file.size() < static_cast<size_t>(kShapeHeaderSize) || GetBE32(file.data()) != kShapeFileCode) {
        ReportImport(m_path, "this is not a shapefile: it does not begin with the shapefile header.");
        return FALSE;
    }
    const std::string cut = CutShortReason(m_path, file);
    if (!cut.empty()) {
        ReportImport(m_path, cut);
        return FALSE;
    }
    std::map<std::string, long> notRead;
    const long made = ReadRecords(file, &notRead);
    // The system the set's .prj names, for a document without one.
    m_target->coordSys = CoordSysFromWkt(ReadProjectionBeside(m_path));
    if (notRead.empty())
        return TRUE;
    const std::string name = m_path.substr(m_path.find_last_of("/\\") + 1);
    const std::string text = NotReadText(notRead, "record", "records");
    if (made == 0) {
        Ui().Message("LoadVector " + name + ": nothing read; " + text, MsgIcon::Warning);
        return FALSE;
    }
    Ui().Message("LoadVector " + name + ": " + text, MsgIcon::Information);
    return TRUE;
}

struct CAVFile::RecordTarget {
    const std::vector<int> &columns; // the list's column of each of the table's, -1 for none
    const CLayer *current;
    int layer;
    COLORREF layerColor;
    int layerStyle;
    float tableId;
    bool hasRow;
    const std::vector<std::string> &values;
};

// A multipoint's points each carry the record's values.
long CAVFile::AddRecordPoints(const uint8_t *content, int64_t length, const RecordTarget &to)
{
    std::vector<double> xy, z;
    if (!ParsePoints(content, length, &xy, &z))
        return 0;
    long made = 0;
    for (size_t i = 0; i < xy.size() / 2; i++) {
        double X, Y;
        if (!MapPoint(xy[2 * i], xy[2 * i + 1], &X, &Y))
            continue;
        PtItem *p = Made(m_target->points->AddEmptyPoint());
        made++;
        p->x = static_cast<float>(X);
        p->y = static_cast<float>(Y);
        CImportRounding::Note(X, Y, p->x, p->y);
        p->id = i < z.size() ? static_cast<float>(z[i]) : to.tableId;
        p->layer = to.layer;
        if (to.hasRow)
            for (size_t k = 0; k < to.values.size() && k < to.columns.size(); k++)
                if (to.columns[k] >= 0)
                    p->SetAttribute(to.columns[k], to.values[k]);
    }
    return made;
}

// Every part carries the record's values: a polygon's outer ring and its
// holes are one feature, and a hole that alone held them would leave the
// polygon written again without them.
long CAVFile::AddRecordLines(const uint8_t *content, int64_t length, const RecordTarget &to)
{
    PolyRecord poly;
    if (!ParsePoly(content, length, &poly))
        return 0;
    float id = to.tableId;
    if (!poly.z.empty())
        id = static_cast<float>(poly.z.size() > 1 ? poly.z[1] : poly.z[0]);
    const int32_t count = static_cast<int32_t>(poly.xy.size() / 2);
    // A polygon's rings are one feature, written together again.
    const int feature = m_shapeType % 10 == kShapePolygon ? m_nextFeature++ : 0;
    long made = 0;
    for (size_t part = 0; part < poly.starts.size(); part++) {
        const int32_t start = poly.starts[part];
        const int32_t end = part + 1 < poly.starts.size() ? std::max(start, poly.starts[part + 1]) : count;
        if (end <= start)
            continue;
        CChain *line = Made(m_target->lines->NewChain());
        made++;
        std::vector<CPointf> pts;
        pts.reserve(static_cast<size_t>(end - start));
        for (int32_t i = start; i < end; i++) {
            double X = poly.xy[2 * static_cast<size_t>(i)], Y = poly.xy[2 * static_cast<size_t>(i) + 1];
            MapPoint(X, Y, &X, &Y);
            pts.emplace_back(static_cast<float>(X), static_cast<float>(Y));
            CImportRounding::Note(X, Y, pts.back().x, pts.back().y);
        }
        line->SetPoints(std::move(pts));
        line->RecalcRect();
        line->m_id = id;
        line->m_layer = to.layer;
        if (to.current) {
            line->m_color = to.layerColor;
            line->m_penStyle = to.layerStyle;
        }
        if (to.hasRow)
            for (size_t i = 0; i < to.values.size() && i < to.columns.size(); i++)
                if (to.columns[i] >= 0)
                    line->SetAttribute(to.columns[i], to.values[i]);
        line->m_feature = feature;
    }
    return made;
}

long CAVFile::ReadRecords(const std::vector<uint8_t> &file, std::map<std::string, long> *notRead)
{
    if (file.size() < static_cast<size_t>(kShapeHeaderSize))
        return 0;
    m_shapeType = GetLE32(file.data() + 32);
    const ShapeKind kind = KindOf(m_shapeType);
    const bool points = kind == ShapeKind::Points;
    const bool lines = kind == ShapeKind::Lines;
    if ((points && !m_target->points) || (lines && !m_target->lines))
        return 0;

    const ImportTable table(m_path);
    std::vector<int> columns;
    if (points)
        columns = ColumnsFor(*m_target->points, table);
    else if (lines)
        columns = ColumnsFor(*m_target->lines, table);
    if (lines)
        m_nextFeature = m_target->lines->NextFeature();

    // The current layer, taken once.
    int layer = 0;
    COLORREF layerColor = 0;
    int layerStyle = 0;
    const CLayer *current = m_target->layers ? m_target->layers->GetCurrentLayer() : nullptr;
    if (current) {
        layer = current->m_id;
        layerColor = current->m_color;
        layerStyle = current->m_style;
    }

    const int64_t size = static_cast<int64_t>(file.size());
    int64_t pos = kShapeHeaderSize;
    long made = 0;
    std::vector<std::string> values;
    for (int64_t c = 1; pos + 8 <= size; c++) {
        const int64_t length = 2 * static_cast<int64_t>(GetBE32(file.data() + pos + 4));
        pos += 8;
        if (length < 2)
            continue;
        if (length > size - pos)
            break; // cut short: the end of the reading
        const uint8_t *content = file.data() + pos;
        pos += length;
        const int32_t type = length >= 4 ? GetLE32(content) : kShapeNull;
        const ShapeKind recordKind = KindOf(type);
        if (recordKind == ShapeKind::Null)
            continue;
        // A record of another kind than the file's is not read, and said so.
        if (recordKind != kind || recordKind == ShapeKind::Other) {
            (*notRead)[ShapeTypeName(type)]++;
            continue;
        }
        const bool hasRow = table.Row(c, &values);
        const RecordTarget to{columns, current, layer, layerColor, layerStyle, table.Id(values), hasRow, values};
        made += points ? AddRecordPoints(content, length, to) : AddRecordLines(content, length, to);
    }
    return made;
}
