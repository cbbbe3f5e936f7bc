// PNT point files: "value,x,y" (or blank-separated when the first line has
// no comma) up to "END"; the value becomes the point's ID.
#include "formats/FormatRegistry.h"
#include "formats/ImportSupport.h"
#include "formats/PointRecords.h"

namespace {

// Three numbers, separated by commas ("a,b,c", blanks allowed before each
// number but not before a comma) or by blanks alone.
bool ScanPntLine(const std::string &line, bool commas, double *a, double *b, double *c)
{
    const char *s = line.c_str();
    if (!ScanImportNumber(&s, a))
        return false;
    if (commas && *s++ != ',')
        return false;
    if (!ScanImportNumber(&s, b))
        return false;
    if (commas && *s++ != ',')
        return false;
    return ScanImportNumber(&s, c);
}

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
        const bool ok = target.points && ReadPntPoints(*target.points, path, toImage);
        if (!ok)
            Ui().Message("Error reading point file.", MsgIcon::Warning);
        return ok ? TRUE : FALSE;
    }
};

} // namespace

bool ReadPntPoints(CPtList &list, const std::string &path, const CExportMapping &toImage)
{
    bool commas = false;
    {
        TextLineReader first(path);
        if (!first.IsOpen())
            return false;
        std::string line;
        if (first.ReadLine(line))
            commas = line.find(',') != std::string::npos;
    }
    // A file in map coordinates may hold lines a triangulation cannot
    // place: only there is a bad line passed over.
    const bool skipBadLines = toImage.kind == CExportMapping::kTriangles;
    // The first line is data too: the file is read again from its start.
    TextLineReader reader(path);
    if (!reader.IsOpen())
        return false;
    std::string line;
    while (reader.ReadLine(line)) {
        if (line == "END")
            break;
        double id, x, y;
        if (!ScanPntLine(line, commas, &id, &x, &y)) {
            if (!skipBadLines)
                break;
            continue;
        }
        float fx, fy;
        if (!MapImportPoint(toImage, x, y, &fx, &fy))
            continue;
        Made(list.AddPoint(fx, fy, ImportFloat(id), list.SymbolSize(), kDefaultPointColor));
    }
    return true;
}

const CVectorReader &PntReader()
{
    static const CPntReader reader;
    return reader;
}
