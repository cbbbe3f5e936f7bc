// XYZ point files: "x y z" per line to the end of the file, z becoming the
// point's ID. Header lines before the points, a count on a first line of
// its own, empty and "#" lines and a closing "END" are no points; any other
// line without three numbers, a count the points do not meet, and a last
// line cut inside are refused with how far the file got.
#include "formats/FormatRegistry.h"
#include "formats/ImportSupport.h"
#include "formats/PointRecords.h"
#include "platform/TextFile.h"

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
        std::string why;
        const bool ok = target.points && ReadXyzPoints(*target.points, path, toImage, &why);
        if (!ok && !why.empty())
            ReportImport(path, why);
        else if (!ok)
            Ui().Message("Error reading point file.", MsgIcon::Warning);
        return ok ? TRUE : FALSE;
    }
};

// A line that is a count alone: one whole number.
bool IsCountLine(const std::string &line, long long *count)
{
    long n = 0;
    if (line.find_first_of(".eE") != std::string::npos || !ParseInt(line, &n) || n < 0)
        return false;
    *count = n;
    return true;
}

} // namespace

bool ReadXyzPoints(CPtList &list, const std::string &path, const CExportMapping &toImage, std::string *why)
{
    TextLineReader reader(path);
    if (!reader.IsOpen())
        return false;
    const auto refuse = [&](const std::string &text) {
        if (why)
            *why = text;
        return false;
    };
    std::string line;
    long long points = 0;
    long long declared = -1; // the count a first line of its own gives
    bool ended = false;      // a line "END" closed the points
    CLastLineCheck last;
    while (!ended && reader.ReadLine(line)) {
        const long long n = reader.LineNumber();
        if (n == 1 && IsCountLine(line, &declared))
            continue;
        const char *s = line.c_str();
        double x, y, z;
        NumberRead read = ScanImportNumber(&s, &x);
        if (read == NumberRead::Number)
            read = ScanImportNumber(&s, &y);
        if (read == NumberRead::Number)
            read = ScanImportNumber(&s, &z);
        if (read == NumberRead::NotFinite || read == NumberRead::TooLarge)
            return refuse(RefusedNumberText(read, n, line));
        if (read != NumberRead::Number) {
            // Headers before the points, empty lines and comments
            // anywhere, and "END" after them are no points.
            const size_t first = line.find_first_not_of(" \t");
            if (points == 0 || first == std::string::npos || line[first] == '#')
                continue;
            if (line.compare(first, 3, "END") == 0 && RestIsBlank(line.c_str() + first + 3)) {
                ended = true;
                continue;
            }
            if (!reader.LineEnded())
                return refuse(FormatC("the file ends inside its line %lld (\"%s\"), after %lld whole points.", n,
                                      ShownLine(line).c_str(), points));
            return refuse(FormatC("line %lld: \"%s\" is not a point (x y z), after %lld points; the file is damaged "
                                  "there.",
                                  n, ShownLine(line).c_str(), points));
        }
        // A last line without its line end may be cut inside a number.
        if (!reader.LineEnded() && !last.Whole(line))
            return refuse(FormatC("the file ends inside its line %lld (\"%s\"), after %lld whole points.", n,
                                  ShownLine(line).c_str(), points));
        last.Line(line);
        points++;
        float X, Y;
        if (!MapImportPoint(toImage, x, y, &X, &Y))
            continue;
        Made(list.AddPoint(X, Y, ImportFloat(z), list.SymbolSize(), kDefaultPointColor));
    }
    if (points == 0)
        return refuse("this is not a vector file this program reads: no line holds a point (x y z).");
    if (declared >= 0 && points != declared)
        return refuse(points < declared
                          ? FormatC("the file ends after %lld of the %lld points its first line gives.", points, declared)
                          : FormatC("the file holds %lld points, and its first line gives %lld.", points, declared));
    return true;
}

const CVectorReader &XyzReader()
{
    static const CXyzReader reader;
    return reader;
}
