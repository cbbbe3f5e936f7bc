// PNT point files: "ID,x,y" per point, then "END".
#include "formats/FormatRegistry.h"
#include "formats/PointRecords.h"

// Points are mapped and written one at a time, so a mapping failure can come after earlier records
// have gone to the writer; only a successful Close makes the result true. An empty list gives a
// file of just the END line, which is why HasDataToWrite is a separate check.
bool WritePntPoints(const CPtList &list, const std::string &path, BOOL idsAsIntegers, const CExportMapping &mapping,
                    int decimals, bool *unmapped)
{
    // Cleared before the file is opened, so false with this flag still false means trouble with
    // the file rather than with the mapping.
    if (unmapped)
        *unmapped = false;
    TextFileWriter file(path);
    if (!file.IsOpen())
        return false;
    std::string record;
    for (const PtItem *p : list) {
        double X, Y;
        if (!mapping.Map(p->x, p->y, &X, &Y)) {
            // Leaving the writer unclosed drops the temporary file.
            if (unmapped)
                *unmapped = true;
            return false;
        }
        record.clear();
        // An ID of 7.5 is written as "7" or as "7.500000"; the decimals argument governs the
        // coordinates only.
        if (idsAsIntegers)
            record += std::to_string(TruncToInt(p->id));
        else
            AppendFixed(record, p->id, 6);
        record += ',';
        AppendFixed(record, X, decimals);
        record += ',';
        AppendFixed(record, Y, decimals);
        record += '\n';
        file.Write(record);
    }
    file.Write("END\n");
    return file.Close();
}

namespace {

// Fits WritePntPoints to the writer interface. It has no fields of its own and its methods are
// const, so one shared instance can serve repeated exports.
class CPntWriter : public CArcOptionsWriter {
public:
    int Id() const override { return kExportPnt; }
    const char *Description() const override { return "Point Files"; }
    const char *PointLayerDescription() const override { return "Arc Point Files"; }
    std::vector<std::string> Extensions() const override { return {"pnt"}; }
    bool WritesLines() const override { return false; }
    bool WritesPoints() const override { return true; }
    RememberedPath Remembers() const override { return RememberedPath::PointFile; }

    const char *TfwFailedMessage() const override { return "Error applying TFW parameters."; }
    const char *WriteFailedMessage() const override { return "Error saving point data."; }
    // A file of nothing but "END" would pass for an export that worked.
    bool HasDataToWrite(const CExportSource &source) const override
    {
        return source.points && !source.points->IsEmpty();
    }
    const char *NothingToWriteMessage() const override { return "No points digitized. Cannot save."; }

    // source.points is dereferenced without a check, so HasDataToWrite must have returned true for
    // the same source first.
    CVectorWriteResult Write(const std::string &path, const CExportSource &source, const CExportMapping &mapping,
                             const CVectorWriteSettings &settings) const override
    {
        CVectorWriteResult result;
        bool unmapped = false;
        // The decimals are worked out once for the whole file, so X and Y of every point carry the
        // same precision. On success the status keeps its default value.
        if (!WritePntPoints(*source.points, path, settings.idsAsIntegers, mapping, ExportDecimals(source, mapping),
                            &unmapped))
            result.status = unmapped ? WriteStatus::Unmapped : WriteStatus::Failed;
        return result;
    }
};

} // namespace

// The instance is built on the first call and lives until the program ends, so callers may keep
// the reference and must not delete it.
const CVectorWriter &PntWriter()
{
    static const CPntWriter writer;
    return writer;
}
