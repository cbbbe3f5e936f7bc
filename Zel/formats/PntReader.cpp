// PNT point files: "value,x,y" (or blank-separated when the first line has
// no comma) up to "END"; the value becomes the point's ID.
#include "formats/FormatRegistry.h"
#include "formats/ImportSupport.h"
#include "vector/PtList.h"

namespace {

class CPntReader : public CVectorReader {
public:
    int Id() const override { return kExportPnt; }
    bool ReadsPointLayer() const override { return true; }
    MapImport MapImportAs() const override { return MapImport::PointLayer; }
    const char *Description() const override { return "Point Files"; }
    std::vector<std::string> Extensions() const override { return {"pnt"}; }
    const char *ReadFailedMessage() const override { return "Error reading point layer."; }

    BOOL Read(const std::string &path, const CExportMapping &toImage, CVectorReadTarget &target) const override
    {
        if (ReportEmptyImport(path))
            return FALSE;
        BOOL ok = FALSE;
        if (target.points) {
            switch (toImage.kind) {
            case CExportMapping::kRecords:
                ok = target.points->ReadPntFileMapped(path.c_str(), toImage.xCoef, toImage.yCoef, toImage.order);
                break;
            case CExportMapping::kTriangles:
                ok = target.points->ReadPntFileTriangulated(path.c_str(), toImage.triangles);
                break;
            default:
                ok = target.points->ReadPntFile(path.c_str());
                break;
            }
        }
        if (!ok)
            Ui().Message("Error reading point file.", MsgIcon::Warning);
        return ok;
    }
};

} // namespace

const CVectorReader &PntReader()
{
    static const CPntReader reader;
    return reader;
}
