// PNT point files: "ID,x,y" per point, then "END" (the point list writes
// the records).
#include "formats/FormatRegistry.h"
#include "vector/PtList.h"

namespace {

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

    CVectorWriteResult Write(const std::string &path, const CExportSource &source, const CExportMapping &mapping,
                             const CVectorWriteSettings &settings) const override
    {
        CVectorWriteResult result;
        BOOL unmapped = FALSE;
        if (!source.points->WritePntFileThrough(path.c_str(), settings.idsAsIntegers, PointsThrough(mapping),
                                                &unmapped))
            result.status = unmapped ? WriteStatus::Unmapped : WriteStatus::Failed;
        return result;
    }
};

} // namespace

const CVectorWriter &PntWriter()
{
    static const CPntWriter writer;
    return writer;
}
