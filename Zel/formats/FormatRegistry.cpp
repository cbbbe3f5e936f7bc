/*
 * Keeps the list of vector readers and writers and answers questions about it: which one handles
 * an id or a file name, what the file dialogs offer, and which formats the batch export, the point
 * layer and the elevation grids use. Path lookups reduce the name to a lower-case extension and
 * take the first entry in registration order that lists it. The filter functions turn entries into
 * description and pattern pairs, which FilterText joins into dialog text. Numeric codes go through
 * small tables or sorted lists instead, so they don't depend on registration order. Helpers shared
 * by the writers, for coordinates, decimals and text output, are here too.
 */
#include "formats/FormatRegistry.h"

#include "formats/DxfReader.h"
#include "formats/ElevationGrid.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "formats/NumberText.h"
#include "platform/AsciiText.h"
#include "vector/ChainList.h"

namespace {

// The comparison is exact, so a format has to list its extensions in lower case and without the
// dot to match what LowerExtension returns.
template <class Format> bool HasExtension(const Format &format, const std::string &ext)
{
    // A name without an extension matches no format, whatever the format lists.
    if (ext.empty())
        return false;
    const std::vector<std::string> own = format.Extensions();
    return std::find(own.begin(), own.end(), ext) != own.end();
}

// When two formats share an extension, the one registered first wins; null when none lists it.
template <class Format> const Format *ByExtension(const std::vector<const Format *> &formats, const std::string &path)
{
    const std::string ext = LowerExtension(path);
    for (const Format *f : formats)
        if (HasExtension(*f, ext))
            return f;
    return nullptr;
}

// A format with the extensions "a" and "b" gives the patterns "*.a" and "*.b" and a description
// ending in " (*.a;*.b)".
template <class Format> FileFilterEntry EntryOf(const Format &format, const char *description)
{
    FileFilterEntry entry;
    std::string list;
    for (const std::string &ext : format.Extensions()) {
        entry.patterns.push_back("*." + ext);
        list += (list.empty() ? "" : ";") + entry.patterns.back();
    }
    entry.description = std::string(description) + " (" + list + ")";
    return entry;
}

} // namespace

std::string FormatWord(const CVectorWriter &writer)
{
    // The first extension is the format's main one; a writer must list at least one, since front()
    // on an empty list is undefined.
    std::string word = writer.Extensions().front();
    for (char &c : word)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return word;
}

std::string CVectorWriter::BatchLabel() const
{
    return FormatWord(*this);
}

const char *CVectorWriter::TfwFailedMessage() const
{
    return "Bad control points for mapping, please reselect.";
}

const char *CVectorWriter::BadControlPointsMessage() const
{
    return "Bad control points for mapping, please reselect.";
}

CExportMapping CVectorWriter::ImageMapping(const CExportSource &, ImageUse) const
{
    return CExportMapping::Image();
}

// Flips y within the workspace and divides by the resolution. With top 0, bottom 100 and a y
// resolution of 50, y = 25 becomes -25/50 + 100/50 = 1.5.
CExportMapping PaperSpaceMapping(const CExportSource &source)
{
    const float yOffset = static_cast<float>(source.workspace.top + source.workspace.bottom);
    const float xRes = source.xResolution, yRes = source.yResolution;
    if (xRes > 0.0f && yRes > 0.0f)
        return CExportMapping::Scaled(1.0f / xRes, -1.0f / yRes, 0.0f, yOffset / yRes);
    // Unless both resolutions are positive, neither axis is scaled and the result stays in flipped
    // pixels; this also avoids dividing by zero.
    return CExportMapping::Scaled(1.0f, -1.0f, 0.0f, yOffset);
}

// Finds the smallest mapped pixel step among nine sample places, so that the number of decimals
// suits the finest part of the sheet.
int ExportDecimals(const CExportSource &source, const CExportMapping &mapping)
{
    const RECT &ws = source.workspace;
    // A pixel's steps right and down at a few places inside the sheet: a
    // bilinear fit or a triangulation makes pixels of other sizes elsewhere.
    const long xs[3] = {ws.left, ws.left + (ws.right - ws.left) / 2, std::max(ws.left, ws.right - 1)};
    // The last sample is one pixel inside the edge; the max keeps it from falling before the first
    // when the workspace is empty.
    const long ys[3] = {ws.top, ws.top + (ws.bottom - ws.top) / 2, std::max(ws.top, ws.bottom - 1)};
    double smallest = std::numeric_limits<double>::infinity();
    for (long y : ys)
        for (long x : xs) {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            double x0, y0, x1, y1, x2, y2;
            // A place counts only if the pixel and both its neighbours can be mapped, as a step
            // needs two mapped ends.
            if (!mapping.Map(fx, fy, &x0, &y0) || !mapping.Map(fx + 1.0f, fy, &x1, &y1) ||
                !mapping.Map(fx, fy + 1.0f, &x2, &y2))
                continue;
            const double right = std::hypot(x1 - x0, y1 - y0), down = std::hypot(x2 - x0, y2 - y0);
            // A step of zero length is ignored; it would otherwise become the minimum and hide the
            // real pixel size.
            if (right > 0.0)
                smallest = std::min(smallest, right);
            if (down > 0.0)
                smallest = std::min(smallest, down);
        }
    // Still infinite means no place gave a usable step; a step of 1 is assumed then.
    return CoordinateDecimals(std::isfinite(smallest) ? smallest : 1.0);
}

bool HasLines(const CExportSource &source)
{
    return source.lines && !source.lines->IsEmpty();
}

bool OnlyPoints(const CExportSource &source)
{
    return !HasLines(source) && source.points && !source.points->IsEmpty();
}

std::string PointsLeftOutNote(const CExportSource &source, const char *file)
{
    if (!source.points || source.points->IsEmpty())
        return "";
    // One point reads "The 1 point is not in the ...", three read "The 3 points are not in the
    // ...".
    const int n = source.points->GetCount();
    return FormatC("The %d point%s not in the %s; Export Point Layer writes %s.", n, n == 1 ? " is" : "s are", file,
                   n == 1 ? "it" : "them");
}

CExportOptionsModel CArcOptionsWriter::InitialOptions(const CExportFacts &facts) const
{
    return CArcExportOptions(&facts);
}

CMappingRequest CArcOptionsWriter::Mapping(const CExportOptionsModel &options, const CExportSource &) const
{
    CMappingRequest request;
    // The model must hold a CArcExportOptions, as InitialOptions creates; any_cast to a reference
    // throws std::bad_any_cast for another type.
    request.method = std::any_cast<const CArcExportOptions &>(options).Method();
    request.remember = true;
    return request;
}

CVectorWriteSettings CArcOptionsWriter::Settings(const CExportOptionsModel &options) const
{
    CVectorWriteSettings settings;
    settings.idsAsIntegers = std::any_cast<const CArcExportOptions &>(options).saveIdAsInteger;
    return settings;
}

// Opens the file, lets body write the content and reports one status for both. Body runs only when
// the file could be opened.
CVectorWriteResult WriteTextFile(const std::string &path, const std::function<WriteStatus(TextFileWriter &)> &body)
{
    CVectorWriteResult result;
    TextFileWriter file(path);
    if (!file.IsOpen()) {
        result.status = WriteStatus::Failed;
        return result;
    }
    result.status = body(file);
    // Close is checked only after body reports Written, so a failure on closing turns success into
    // Failed while any other status from body is passed on unchanged.
    if (result.status == WriteStatus::Written && !file.Close())
        result.status = WriteStatus::Failed;
    return result;
}

// The order matters twice: it settles which format wins a shared extension, and it is the order of
// the entries in the export and import filters. The lists hold plain pointers and own nothing.
CFormatRegistry::CFormatRegistry()
    : m_writers{&GenWriter(), &PntWriter(), &MifWriter(), &ShpWriter(), &DxfWriter(), &SdlWriter(), &XyzWriter(),
                &IgesWriter(), &SvgWriter(), &DemWriter(), &AsciiGridWriter()},
      m_readers{&GenReader(), &PntReader(), &ShpReader(), &MifReader(), &DxfReader(), &SdlReader(), &XyzReader()}
{
}

CFormatRegistry &CFormatRegistry::Instance()
{
    // Built on the first call, so code that runs during static initialization can use it as well.
    static CFormatRegistry registry;
    return registry;
}

const CVectorWriter *CFormatRegistry::WriterById(int id) const
{
    for (const CVectorWriter *w : m_writers)
        if (w->Id() == id)
            return w;
    return nullptr;
}

const CVectorWriter *CFormatRegistry::WriterForPath(const std::string &path) const
{
    return ByExtension(m_writers, path);
}

const CVectorReader *CFormatRegistry::ReaderForPath(const std::string &path) const
{
    return ByExtension(m_readers, path);
}

// Removes by address and does not delete the writer; a pointer that is not listed changes nothing.
// Lookups by id can return null afterwards, which is why the callers below test the result.
void CFormatRegistry::RemoveWriter(const CVectorWriter *writer)
{
    m_writers.erase(std::remove(m_writers.begin(), m_writers.end(), writer), m_writers.end());
}

void CFormatRegistry::RemoveReader(const CVectorReader *reader)
{
    m_readers.erase(std::remove(m_readers.begin(), m_readers.end(), reader), m_readers.end());
}

std::string LowerExtension(const std::string &path)
{
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a folder: "maps.v2/sheet" has no extension, while
    // "maps.v2/SHEET.DXF" gives "dxf".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    return AsciiLower(path.substr(dot + 1));
}

std::vector<FileFilterEntry> VectorExportFilters()
{
    std::vector<FileFilterEntry> entries;
    for (const CVectorWriter *w : VectorFormats().Writers())
        entries.push_back(EntryOf(*w, w->Description()));
    return entries;
}

// The entries follow registration order, whereas point layer codes follow kPointLayerFormats, so a
// position in this list must not be used as a code.
std::vector<FileFilterEntry> PointExportFilters()
{
    std::vector<FileFilterEntry> entries;
    for (const CVectorWriter *w : VectorFormats().Writers())
        if (w->WritesPoints())
            entries.push_back(EntryOf(*w, w->PointLayerDescription()));
    return entries;
}

// One entry "DXF Files (*.dxf)" with the pattern "*.dxf" becomes "DXF Files
// (*.dxf)|*.dxf;*.DXF||".
std::string FilterText(const std::vector<FileFilterEntry> &entries)
{
    // Names on disk keep whatever case they were given ("MAP.DXF"), so each
    // pattern is offered in lower and in upper case.
    std::string text;
    for (const FileFilterEntry &e : entries) {
        std::string patterns;
        for (const std::string &p : e.patterns) {
            std::string lower = p, upper = p;
            for (char &c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            for (char &c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            patterns += (patterns.empty() ? "" : ";") + lower;
            // A pattern without letters, such as "*.*", is the same in both cases and is added
            // once.
            if (upper != lower)
                patterns += ";" + upper;
        }
        text += e.description + "|" + patterns + "|";
    }
    // Each entry already ends with a bar; this extra one makes the double bar that closes the
    // list.
    return text + "|";
}

// Splits an existing filter text into entries and has FilterText write it again, so "DXF|*.dxf||"
// comes back as "DXF|*.dxf;*.DXF||".
std::string FilterTextBothCases(const std::string &filter)
{
    std::vector<FileFilterEntry> entries;
    size_t pos = 0;
    while (pos < filter.size()) {
        const size_t bar = filter.find('|', pos);
        // An empty description is the closing double bar; a description with no bar after it has
        // no patterns and is dropped.
        if (bar == std::string::npos || bar == pos)
            break;
        const size_t end = filter.find('|', bar + 1);
        FileFilterEntry e;
        e.description = filter.substr(pos, bar - pos);
        // The last pattern list may lack its closing bar; it then runs to the end of the text.
        const std::string patterns = filter.substr(bar + 1, (end == std::string::npos ? filter.size() : end) - bar - 1);
        for (size_t p = 0; p <= patterns.size();) {
            // Without another semicolon the piece ends at the end of the text, and the step past
            // it ends the loop. Empty pieces between semicolons are skipped.
            const size_t semi = std::min(patterns.find(';', p), patterns.size());
            if (semi > p)
                e.patterns.push_back(patterns.substr(p, semi - p));
            p = semi + 1;
        }
        entries.push_back(e);
        if (end == std::string::npos)
            break;
        pos = end + 1;
    }
    return FilterText(entries);
}

// Either direction is enough, so a format that is only written, such as SVG, counts too.
bool IsVectorFilePath(const std::string &path)
{
    return VectorFormats().ReaderForPath(path) != nullptr || VectorFormats().WriterForPath(path) != nullptr;
}

std::vector<FileFilterEntry> VectorImportFilters()
{
    std::vector<FileFilterEntry> entries;
    for (const CVectorReader *r : VectorFormats().Readers())
        entries.push_back(EntryOf(*r, r->Description()));
    return entries;
}

std::string VectorImportFilterText()
{
    std::vector<FileFilterEntry> entries = VectorImportFilters();
    FileFilterEntry all;
    all.description = "Vector Files";
    for (const FileFilterEntry &e : entries)
        all.patterns.insert(all.patterns.end(), e.patterns.begin(), e.patterns.end());
    // Inserted only after its patterns are collected, so that the combined entry comes first in
    // the dialog and does not gather itself.
    entries.insert(entries.begin(), all);
    return FilterText(entries);
}

std::vector<FileFilterEntry> PointImportFilters()
{
    std::vector<FileFilterEntry> entries;
    // Code 0 is the point file; the list is empty if its writer has been removed.
    if (const CVectorWriter *pnt = PointLayerWriter(0))
        entries.push_back(EntryOf(*pnt, pnt->PointLayerDescription()));
    return entries;
}

std::vector<FileFilterEntry> ElevationFilters()
{
    std::vector<FileFilterEntry> entries;
    // This list fixes the order, grid before DEM, whatever the registration order is.
    for (const int code : {kExportGrid, kExportDem})
        if (const CVectorWriter *w = VectorFormats().WriterById(code))
            entries.push_back(EntryOf(*w, w->Description()));
    return entries;
}

bool IsElevationFilePath(const std::string &path)
{
    const CVectorWriter *w = VectorFormats().WriterForPath(path);
    return w && (w->Id() == kExportGrid || w->Id() == kExportDem);
}

std::string OwnExtension(int code)
{
    if (const CVectorWriter *w = VectorFormats().WriterById(code))
        return w->Extensions().front();
    // Readers are asked only when no writer has the code, which covers formats that can only be
    // read.
    for (const CVectorReader *r : VectorFormats().Readers())
        if (r->Id() == code)
            return r->Extensions().front();
    return std::string();
}

std::vector<const CVectorWriter *> BatchLineWriters()
{
    std::vector<const CVectorWriter *> writers;
    for (const CVectorWriter *w : VectorFormats().Writers())
        if (w->WritesBatchLines())
            writers.push_back(w);
    // Sorting by id makes the index taken by BatchLineWriter independent of registration order.
    // Adding or removing a writer still shifts the indexes after it.
    std::stable_sort(writers.begin(), writers.end(),
                     [](const CVectorWriter *a, const CVectorWriter *b) { return a->Id() < b->Id(); });
    return writers;
}

const CVectorWriter *BatchLineWriter(int index)
{
    const std::vector<const CVectorWriter *> writers = BatchLineWriters();
    return index >= 0 && static_cast<size_t>(index) < writers.size() ? writers[static_cast<size_t>(index)] : nullptr;
}

namespace {

// Indexed by the point layer's export code.
const int kPointLayerFormats[] = {kExportPnt, kExportDxf, kExportMif, kExportShape, kExportXyz};
// Computed from the table, so a format appended there gets the next code; inserting one in the
// middle would renumber those after it.
constexpr int kPointLayerFormatCount = static_cast<int>(sizeof kPointLayerFormats / sizeof kPointLayerFormats[0]);

} // namespace

// Turns a point layer code into an export code first: 0 looks up kExportPnt, which is 5. Null for
// a code outside the table or a format no longer registered.
const CVectorWriter *PointLayerWriter(int code)
{
    if (code < 0 || code >= kPointLayerFormatCount)
        return nullptr;
    return VectorFormats().WriterById(kPointLayerFormats[code]);
}

int PointLayerFormat(int code)
{
    const CVectorWriter *writer = PointLayerWriter(code);
    return writer ? writer->Id() : -1;
}

// Takes an export code, not a point layer code, and also requires that its writer is still
// registered.
bool IsPointLayerFormat(int format)
{
    for (const int code : kPointLayerFormats)
        if (code == format)
            return VectorFormats().WriterById(format) != nullptr;
    return false;
}

int PointLayerCodeForPath(const std::string &path)
{
    const CVectorWriter *writer = VectorFormats().WriterForPath(path);
    if (writer && writer->WritesPoints())
        for (int code = 0; code < kPointLayerFormatCount; code++)
            if (kPointLayerFormats[code] == writer->Id())
                return code;
    // 0 is also the point file's own code, so a caller cannot tell an unknown extension from a
    // point file by the result.
    return 0;
}

namespace {

struct ModelFormatEntry {
    ModelFormat format;
    const char *description;
    const char *extension;
};

// Extensions are in lower case because ModelFormatForPath compares them with LowerExtension's
// result; the order of the rows is the order in the dialog.
const ModelFormatEntry kModelFormats[] = {
    {ModelFormat::Dxf, "DXF Files", "dxf"},
    {ModelFormat::Vrml, "VRML Files", "wrl"},
    {ModelFormat::Stl, "STL Files", "stl"},
    {ModelFormat::Xyz, "XYZ Files", "xyz"},
};

} // namespace

std::vector<FileFilterEntry> ModelExportFilters()
{
    std::vector<FileFilterEntry> entries;
    for (const ModelFormatEntry &m : kModelFormats)
        entries.push_back({std::string(m.description) + " (*." + m.extension + ")", {std::string("*.") + m.extension}});
    return entries;
}

ModelFormat ModelFormatForPath(const std::string &path)
{
    const std::string ext = LowerExtension(path);
    for (const ModelFormatEntry &m : kModelFormats)
        if (ext == m.extension)
            return m.format;
    // An unknown or absent extension means DXF.
    return ModelFormat::Dxf;
}

std::string ModelExtension(ModelFormat format)
{
    for (const ModelFormatEntry &m : kModelFormats)
        if (m.format == format)
            return m.extension;
    return std::string();
}
