// PNT point files: "value,x,y" (or blank-separated when the first line has
// no comma) up to "END"; the value becomes the point's ID. A file that ends
// before its END, or holds a line that is no point, is refused.
#include "formats/FormatRegistry.h"
#include "formats/ImportSupport.h"
#include "formats/PointRecords.h"
#include "platform/TextFile.h"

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
        std::string why;
        const bool ok = target.points && ReadPntPoints(*target.points, path, toImage, &why);
        if (!ok && !why.empty())
            ReportImport(path, why);
        else if (!ok)
            Ui().Message("Error reading point file.", MsgIcon::Warning);
        return ok ? TRUE : FALSE;
    }
};

} // namespace

bool ReadPntPoints(CPtList &list, const std::string &path, const CExportMapping &toImage, std::string *why)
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
    // The first line is data too: the file is read again from its start.
    TextLineReader reader(path);
    if (!reader.IsOpen())
        return false;
    std::string line;
    long long points = 0;
    const auto refuse = [&](const std::string &text) {
        if (why)
            *why = text;
        return false;
    };
    while (reader.ReadLine(line)) {
        if (RestIsBlank(line.c_str()))
            continue;
        if (line.compare(0, 3, "END") == 0 && RestIsBlank(line.c_str() + 3))
            return true;
        double v[3];
        const char *s = line.c_str();
        const NumberRead read = ScanImportNumbers(&s, commas, 3, v);
        const long long n = reader.LineNumber();
        if (read == NumberRead::NotFinite || read == NumberRead::TooLarge)
            return refuse(RefusedNumberText(read, n, line));
        if (read != NumberRead::Number) {
            if (!reader.LineEnded())
                return refuse(FormatC("the file ends in line %lld (\"%s\"), after %lld points, without the END line "
                                      "that closes it.",
                                      n, ShownLine(line).c_str(), points));
            if (points == 0)
                return refuse(FormatC("this is not a vector file this program reads: line %lld (\"%s\") is not a "
                                      "point (ID, x, y) of a point file.",
                                      n, ShownLine(line).c_str()));
            return refuse(FormatC("line %lld: \"%s\" is not a point (ID, x, y), after %lld points; the file is "
                                  "damaged there.",
                                  n, ShownLine(line).c_str(), points));
        }
        points++;
        // A file in map coordinates may hold points a triangulation
        // cannot place: they are left out.
        float fx, fy;
        if (!MapImportPoint(toImage, v[1], v[2], &fx, &fy))
            continue;
        Made(list.AddPoint(fx, fy, ImportFloat(v[0]), list.SymbolSize(), kDefaultPointColor));
    }
    return refuse(FormatC("the file ends after %lld points, without the END line that closes it.", points));
}

const CVectorReader &PntReader()
{
    static const CPntReader reader;
    return reader;
}
