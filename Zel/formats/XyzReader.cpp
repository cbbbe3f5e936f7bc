// XYZ point files: "x y z" per line to the end of the file, z becoming the
// point's ID; lines without three numbers (headers, "END") are passed over.
#include "formats/FormatRegistry.h"
#include "formats/ImportSupport.h"
#include "formats/PointRecords.h"

namespace {

class CXyzReader : public CVectorReader {
public:
    int Id() const override { return kExportXyz; }
    bool ReadsPointLayer() const override { return true; }
    MapImport MapImportAs() const override { return MapImport::PointLayer; }
    const char *Description() const override { return "XYZ Point Files"; }
    std::vector<std::string> Extensions() const override { return {"xyz"}; }
    const char *ReadFailedMessage() const override { return "Error reading point layer."; }

    BOOL Read(const std::string &path, const CExportMapping &toImage, CVectorReadTarget &target) const override
    {
        if (ReportEmptyImport(path))
            return FALSE;
        const bool ok = target.points && ReadXyzPoints(*target.points, path, toImage);
        if (!ok)
            Ui().Message("Error reading point file.", MsgIcon::Warning);
        return ok ? TRUE : FALSE;
    }
};

} // namespace

bool ReadXyzPoints(CPtList &list, const std::string &path, const CExportMapping &toImage)
{
    TextLineReader reader(path);
    if (!reader.IsOpen())
        return false;
    std::string line;
    while (reader.ReadLine(line)) {
        const char *s = line.c_str();
        double x, y, z;
        // Headers, "END" and other lines without three numbers are passed over.
        if (!ScanImportNumber(&s, &x) || !ScanImportNumber(&s, &y) || !ScanImportNumber(&s, &z))
            continue;
        float X, Y;
        if (!MapImportPoint(toImage, x, y, &X, &Y))
            continue;
        Made(list.AddPoint(X, Y, ImportFloat(z), list.SymbolSize(), kDefaultPointColor));
    }
    return true;
}

const CVectorReader &XyzReader()
{
    static const CXyzReader reader;
    return reader;
}
