// XYZ point files: "x y z" per line to the end of the file, z becoming the
// point's ID; lines without three numbers (headers, "END") are passed over.
#include "formats/FormatRegistry.h"
#include "formats/ImportSupport.h"
#include "vector/PtList.h"

namespace {

class CXyzReader : public CVectorReader {
public:
    int Id() const override { return kExportXyz; }
    bool ReadsPointLayer() const override { return true; }
    MapImport MapImportAs() const override { return MapImport::GenLines; }
    const char *Description() const override { return "XYZ Point Files"; }
    std::vector<std::string> Extensions() const override { return {"xyz"}; }
    const char *ReadFailedMessage() const override { return "Error reading point layer."; }

    // The file is taken in image pixels whatever the mapping: a geo-coded
    // import reads .xyz files as lines (see the import dispatcher).
    BOOL Read(const std::string &path, const CExportMapping &, CVectorReadTarget &target) const override
    {
        if (ReportEmptyImport(path))
            return FALSE;
        const BOOL ok = target.points ? target.points->ReadXyzFile(path.c_str()) : FALSE;
        if (!ok)
            Ui().Message("Error reading point file.", MsgIcon::Warning);
        return ok;
    }
};

} // namespace

const CVectorReader &XyzReader()
{
    static const CXyzReader reader;
    return reader;
}
