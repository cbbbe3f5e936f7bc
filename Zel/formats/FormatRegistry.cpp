#include "formats/FormatRegistry.h"

#include "formats/DxfReader.h"
#include "formats/ElevationGrid.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Lower(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

template <class Format> bool HasExtension(const Format &format, const std::string &ext)
{
    if (ext.empty())
        return false;
    const std::vector<std::string> own = format.Extensions();
    return std::find(own.begin(), own.end(), ext) != own.end();
}

template <class Format> const Format *ByExtension(const std::vector<const Format *> &formats, const std::string &path)
{
    const std::string ext = LowerExtension(path);
    for (const Format *f : formats)
        if (HasExtension(*f, ext))
            return f;
    return nullptr;
}

FileFilterEntry EntryOf(const CVectorWriter &writer, const char *description)
{
    FileFilterEntry entry;
    std::string list;
    for (const std::string &ext : writer.Extensions()) {
        entry.patterns.push_back("*." + ext);
        list += (list.empty() ? "" : ";") + entry.patterns.back();
    }
    entry.description = std::string(description) + " (" + list + ")";
    return entry;
}

} // namespace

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

CExportMapping PaperSpaceMapping(const CExportSource &source)
{
    const float yOffset = static_cast<float>(source.workspace.top + source.workspace.bottom);
    const float xRes = source.xResolution, yRes = source.yResolution;
    if (xRes > 0.0f && yRes > 0.0f)
        return CExportMapping::Scaled(1.0f / xRes, -1.0f / yRes, 0.0f, yOffset / yRes);
    return CExportMapping::Scaled(1.0f, -1.0f, 0.0f, yOffset);
}

CExportOptionsModel CArcOptionsWriter::InitialOptions(const CExportFacts &facts) const
{
    return CArcExportOptions(&facts);
}

bool CArcOptionsWriter::EditOptions(CExportOptionsPrompt &prompt, CExportOptionsModel &options, CRasterImage &) const
{
    return prompt.EditArcOptions(std::get<CArcExportOptions>(options));
}

CMappingRequest CArcOptionsWriter::Mapping(const CExportOptionsModel &options, const CExportSource &) const
{
    CMappingRequest request;
    request.method = std::get<CArcExportOptions>(options).Method();
    request.remember = true;
    return request;
}

CVectorWriteSettings CArcOptionsWriter::Settings(const CExportOptionsModel &options) const
{
    CVectorWriteSettings settings;
    settings.idsAsIntegers = std::get<CArcExportOptions>(options).saveIdAsInteger;
    return settings;
}

CVectorWriteResult WriteTextFile(const std::string &path, const std::function<WriteStatus(TextFileWriter &)> &body)
{
    CVectorWriteResult result;
    TextFileWriter file(path);
    if (!file.IsOpen()) {
        result.status = WriteStatus::Failed;
        return result;
    }
    result.status = body(file);
    if (result.status == WriteStatus::Written && !file.Close())
        result.status = WriteStatus::Failed;
    return result;
}

CFormatRegistry::CFormatRegistry()
    : m_writers{&GenWriter(), &PntWriter(), &MifWriter(), &ShpWriter(), &DxfWriter(), &SdlWriter(), &XyzWriter(),
                &IgesWriter(), &SvgWriter(), &DemWriter(), &AsciiGridWriter()},
      m_readers{&GenReader(), &PntReader(), &ShpReader(), &MifReader(), &DxfReader(), &SdlReader(), &XyzReader()}
{
}

CFormatRegistry &CFormatRegistry::Instance()
{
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
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    return Lower(path.substr(dot + 1));
}

std::vector<FileFilterEntry> VectorExportFilters()
{
    std::vector<FileFilterEntry> entries;
    for (const CVectorWriter *w : VectorFormats().Writers())
        entries.push_back(EntryOf(*w, w->Description()));
    return entries;
}

std::vector<FileFilterEntry> PointExportFilters()
{
    std::vector<FileFilterEntry> entries;
    for (const CVectorWriter *w : VectorFormats().Writers())
        if (w->WritesPoints())
            entries.push_back(EntryOf(*w, w->PointLayerDescription()));
    return entries;
}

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
            if (upper != lower)
                patterns += ";" + upper;
        }
        text += e.description + "|" + patterns + "|";
    }
    return text + "|";
}

std::string FilterTextBothCases(const std::string &filter)
{
    std::vector<FileFilterEntry> entries;
    size_t pos = 0;
    while (pos < filter.size()) {
        const size_t bar = filter.find('|', pos);
        if (bar == std::string::npos || bar == pos)
            break;
        const size_t end = filter.find('|', bar + 1);
        FileFilterEntry e;
        e.description = filter.substr(pos, bar - pos);
        const std::string patterns = filter.substr(bar + 1, (end == std::string::npos ? filter.size() : end) - bar - 1);
        for (size_t p = 0; p <= patterns.size();) {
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

bool IsVectorFilePath(const std::string &path)
{
    static const char *const kVectorExtensions[] = {"dxf", "shp", "mif", "gen", "pnt", "xyz", "sdl"};
    const std::string ext = LowerExtension(path);
    for (const char *e : kVectorExtensions)
        if (ext == e)
            return true;
    return VectorFormats().ReaderForPath(path) != nullptr;
}
