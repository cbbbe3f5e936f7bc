// SDL files: two comment lines, then line ("L") and polygon ("P") records
// with one "x,y" line per vertex, then single-point ("M") records of the
// points and of the notes. Lines and points are named from an attribute
// file (".sda") when the options give one. The note list writes its own
// records.
#include "formats/FormatRegistry.h"
#include "formats/ListProgress.h"
#include "formats/PointRecords.h"
#include "vector/AttribList.h"
#include "vector/ChainList.h"
#include "vector/Note.h"
#include "vector/SideFileText.h"

namespace {

const char *const kSdlComments = "; Tovi Software Zel exported SDL file\n"
                                 "; Contact: Tovi Software\n";

// The header of a line: a polygon when it is closed exactly, named from
// the attribute entry of its truncated ID when the table has one.
void WriteSdlLineHeader(TextFileWriter &file, const CChain &line, const CAttribList &attributes)
{
    const long id = TruncateId(line.m_id);
    const int count = line.GetCount();
    const bool polygon = line.IsClosed(0) != FALSE;
    const char kind = polygon ? 'P' : 'L';
    // A name or text holding a line break would end the header early and
    // make the rest of the record unreadable.
    if (const AttribEntry *entry = attributes.FindById(id))
        file.Printf("%c, \"%s\", \"%ld\", \"%s\", %d\n", kind, SideFileOneLine(entry->name).c_str(), id,
                    SideFileOneLine(entry->text).c_str(), count);
    else
        file.Printf("%c, \"%s %ld\", \"%ld\", %d\n", kind, polygon ? "Polygon" : "Polyline", id, id, count);
}

// The line and polygon records. The triangulated form separates records by
// an empty line. False when a vertex cannot be mapped.
bool WriteSdlLines(const CChainList &list, TextFileWriter &file, const CAttribList &attributes,
                   const CExportMapping &mapping, int decimals)
{
    const bool separated = mapping.kind == CExportMapping::kTriangles;
    CListProgress progress(list.GetCount());
    int index = 0;
    for (const CChain *c : list) {
        progress.At(index);
        if (separated && index > 0)
            file.Write("\n");
        index++;
        WriteSdlLineHeader(file, *c, attributes);
        for (const CPointf &p : c->Points()) {
            double X, Y;
            if (!mapping.Map(p.x, p.y, &X, &Y))
                return false;
            file.Printf("%.*f,%.*f\n", decimals, X, decimals, Y);
        }
    }
    return true;
}


class CSdlWriter : public CVectorWriter {
public:
    int Id() const override { return kExportSdl; }
    const char *Description() const override { return "SDL Files"; }
    std::vector<std::string> Extensions() const override { return {"sdl"}; }
    bool WritesLines() const override { return true; }
    // Its points go with its lines: the point layer's export does not offer it.
    bool WritesPoints() const override { return false; }

    CExportOptionsModel InitialOptions(const CExportFacts &facts) const override
    {
        CSdlExportOptions options(&facts);
        options.PresetFromStoredMethod(facts.storedMappingMethod);
        return options;
    }
    CMappingRequest Mapping(const CExportOptionsModel &options, const CExportSource &) const override
    {
        CMappingRequest request;
        request.method = std::any_cast<const CSdlExportOptions &>(options).Method();
        request.remember = true;
        switch (request.method) {
        case MappingMethod::BiLinear:
        case MappingMethod::Triangulation:
        case MappingMethod::UseTfw:
            break;
        default:
            // A remembered Vertical Flip selects no button: the file is
            // written in image pixels, and the method stays remembered.
            request.given = true;
            request.mapping = CExportMapping::Image();
            break;
        }
        return request;
    }
    CVectorWriteSettings Settings(const CExportOptionsModel &options) const override
    {
        const CSdlExportOptions &o = std::any_cast<const CSdlExportOptions &>(options);
        CVectorWriteSettings settings;
        settings.lines = o.lines;
        settings.points = o.points;
        settings.notes = o.text;
        settings.attributePath = o.MergedAttributePath();
        return settings;
    }
    std::string ChosenAttributeFile(const CExportOptionsModel &options) const override
    {
        return std::any_cast<const CSdlExportOptions &>(options).attributePath;
    }
    const char *TfwFailedMessage() const override { return "Cannot use TFW data. SDL file not saved."; }
    const char *TrianglesFailedMessage() const override { return "Bad control points. Reselect and then export."; }
    MsgIcon TrianglesFailedIcon() const override { return MsgIcon::Error; }
    const char *WriteFailedMessage() const override { return "Can not write the file."; }

    CVectorWriteResult Write(const std::string &path, const CExportSource &source, const CExportMapping &mapping,
                             const CVectorWriteSettings &settings) const override
    {
        // A table that cannot be read completely keeps the entries read so
        // far (its reader reports a wrong file itself).
        CAttribList attributes;
        if (!settings.attributePath.empty())
            attributes.ReadSdaFile(settings.attributePath.c_str());
        return WriteTextFile(path, [&](TextFileWriter &file) {
            file.Write(kSdlComments);
            const int decimals = ExportDecimals(source, mapping);
            if ((settings.lines && !WriteSdlLines(*source.lines, file, attributes, mapping, decimals)) ||
                (settings.points && !WriteSdlPoints(*source.points, file, &attributes, mapping, decimals)) ||
                (settings.notes && !source.notes->WriteSdlNotesThrough(file, mapping, decimals)))
                return WriteStatus::Unmapped;
            return WriteStatus::Written;
        });
    }
};

} // namespace

bool WriteSdlPoints(const CPtList &list, TextFileWriter &file, const CAttribList *attributes,
                    const CExportMapping &mapping, int decimals)
{
    for (const PtItem *p : list) {
        double X = 0, Y = 0;
        if (mapping.IsMapped() && !mapping.Map(p->x, p->y, &X, &Y))
            return false;
        const long key = TruncToInt(p->id);
        const AttribEntry *entry = attributes ? attributes->FindById(key) : nullptr;
        if (entry)
            file.Printf("M, \"%s\", \"%ld\", \"%s\", 1\n", SideFileOneLine(entry->name).c_str(), key,
                        SideFileOneLine(entry->text).c_str());
        else
            file.Printf("M, \"Point %ld\", \"%ld\", 1\n", key, key);
        if (mapping.IsMapped())
            file.Printf("%.*f,%.*f\n", decimals, X, decimals, Y);
        else
            file.Printf("%d,%d\n", TruncToInt(p->x), TruncToInt(p->y));
    }
    return true;
}

const CVectorWriter &SdlWriter()
{
    static const CSdlWriter writer;
    return writer;
}
