// IGES files: start, global, directory entry, parameter data and terminate
// sections of 80-column records ended by a single line feed. Every line with
// vertices is one entity 106 (copious data) of form 12: X, Y and the line's
// ID as Z per vertex. Points and notes are not written.
#include "formats/IgesFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "formats/FormatRegistry.h"
#include "georef/CoordSystem.h"
#include "platform/SafeFile.h"
#include "platform/NumberText.h"
#include "platform/TextFile.h"

namespace {

constexpr size_t kDataColumns = 72;
// Parameter data keeps columns 65 to 72 for the directory pointer.
constexpr size_t kParameterColumns = 64;
// A sequence number has 7 columns.
constexpr long kMaxSequence = 9999999;
// Every line has the one weight of the global section's single gradation.
constexpr int kLineWeight = 1;

// Columns 73 to 80 and the line feed.
void AppendSequence(std::string &out, char section, long number)
{
    out += section;
    out += FormatC("%7ld", number);
    out += '\n';
}

void AppendRecord(std::string &out, const std::string &data, char section, long number)
{
    std::string padded = data.substr(0, kDataColumns);
    padded.resize(kDataColumns, ' ');
    out += padded;
    AppendSequence(out, section, number);
}

std::string Hollerith(const std::string &text)
{
    return FormatC("%zuH", text.size()) + text;
}

// Day and month names in English whatever the user's locale.
std::string PreprocessorMoment(const std::tm &t)
{
    static const char *const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    static const char *const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
    const char *day = t.tm_wday >= 0 && t.tm_wday < 7 ? kDays[t.tm_wday] : "";
    const char *month = t.tm_mon >= 0 && t.tm_mon < 12 ? kMonths[t.tm_mon] : "";
    return FormatC("%s, %s %02d, %d at %02d:%02d:%02d", day, month, t.tm_mday, t.tm_year + 1900, t.tm_hour,
                   t.tm_min, t.tm_sec);
}

// The global parameters, each with the delimiter that ends it. The
// resolution is the smallest difference the coordinates' decimals show,
// and the largest coordinate at least the 256 of drawings in pixels.
std::vector<std::string> GlobalParameters(const std::string &fileName, const std::tm &t, const IgesUnits &units,
                                          double largest)
{
    const std::string date = FormatC("%04d%02d%02d.%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                                     t.tm_hour, t.tm_min, t.tm_sec);
    std::vector<std::string> g = {
        ",", ",", "3HZEL,", Hollerith(fileName) + ",", "7HZEL 5.5,",
        Hollerith("ZEL 5.5 created " + PreprocessorMoment(t)) + ",",
        // integer bits, single and double precision, receiving product
        "32,", "38,", "6,", "308,", "15,", ",",
        // model scale, units flag and name, line weight gradations and the widest line
        "1.0D0,", FormatC("%d,", units.flag), Hollerith(units.name) + ",", "1,", "1.0D0,", Hollerith(date) + ",",
        // resolution, largest coordinate, author, organisation, version, drafting standard
        units.decimals == 3 ? ".001D0," : FormatC("1.0D-%d,", units.decimals),
        FormatC("%.3fD0,", std::isfinite(largest) ? std::max(256.0, std::ceil(largest)) : 256.0), ",", ",", "4,",
        "0;"};
    return g;
}

// The global records' data: parameters are never split across records, as
// the format's readers expect; only a string longer than a whole record is
// cut, where it must be.
std::vector<std::string> GlobalRecords(const std::vector<std::string> &parameters)
{
    std::vector<std::string> records(1);
    for (const std::string &p : parameters) {
        if (records.back().size() + p.size() > kDataColumns && p.size() <= kDataColumns)
            records.emplace_back();
        for (size_t at = 0; at < p.size();) {
            const size_t room = kDataColumns - records.back().size();
            if (room == 0) {
                records.emplace_back();
                continue;
            }
            records.back() += p.substr(at, room);
            at += room;
        }
    }
    return records;
}

struct Entity {
    const CChain *line;
    std::vector<std::string> records; // parameter data, without the pointer
};

// The parameters of one line, one vertex per record; a vertex whose numbers
// do not fit the parameter columns goes on over further records, never
// splitting a number.
bool EntityRecords(const CChain &line, const CExportMapping &mapping, const IgesUnits &units,
                   std::vector<std::string> *records, double *largest)
{
    const std::vector<CPointf> &points = line.Points();
    std::string record = FormatC("106,2,%zu,", points.size());
    for (size_t i = 0; i < points.size(); i++) {
        double X, Y;
        if (!mapping.Map(points[i].x, points[i].y, &X, &Y))
            return false;
        // Map coordinates keep their double precision: a northing of
        // millions of metres has no millimetres left in single precision.
        *largest = std::max({*largest, std::fabs(X), std::fabs(Y)});
        const double values[3] = {X, Y, line.m_id};
        for (int v = 0; v < 3; v++) {
            const bool last = i + 1 == points.size() && v == 2;
            const std::string number = FixedText(values[v], v == 2 ? 3 : units.decimals) + (last ? ";" : ",");
            if (!record.empty() && record.size() + number.size() > kParameterColumns) {
                records->push_back(record);
                record.clear();
            }
            record += number;
        }
        records->push_back(record);
        record.clear();
    }
    return true;
}

} // namespace

int IgesColorNumber(COLORREF color)
{
    const bool r = GetRValue(color) >= 50, g = GetGValue(color) >= 50, b = GetBValue(color) >= 50;
    static const int kNumbers[8] = {1, 2, 3, 5, 4, 6, 7, 8}; // index r + 2g + 4b
    return kNumbers[(r ? 1 : 0) + (g ? 2 : 0) + (b ? 4 : 0)];
}

IgesUnits IgesUnitsOfSystem(const std::string &coordSys)
{
    // Map coordinates of a system not known are taken to be metres, as the
    // raster tables we write declare for such a sheet.
    const IgesUnits inMetres{6, "M", 3};
    IgesUnits units = inMetres;
    bool degrees = false;
    double metres = 0.0;
    if (!CoordSysUnit(coordSys, &degrees, &metres))
        return units;
    auto near = [&](double length) { return std::fabs(metres / length - 1.0) < 1e-5; };
    if (degrees) {
        // No flag names degrees: flag 3 says the name is the unit. Eight
        // decimals resolve a millimetre on the ground.
        units = IgesUnits{3, "DEG", 8};
    } else if (near(1.0)) {
        units = inMetres;
    } else if (near(0.3048)) { // the international and the US survey foot alike
        units = IgesUnits{4, "FT", 3};
    } else if (near(1000.0)) {
        units = IgesUnits{7, "KM", 6};
    }
    return units;
}

IgesUnits IgesUnitsOfPaper(int resolutionUnit)
{
    if (resolutionUnit == 2)
        return IgesUnits{1, "IN", 3};
    if (resolutionUnit == 3)
        return IgesUnits{10, "CM", 3};
    return IgesUnits();
}

IgesTextStatus IgesFileText(const CChainList &lines, const CExportMapping &mapping, const std::string &fileName,
                            const std::tm &when, std::string *text, const IgesUnits &units)
{
    std::vector<Entity> entities;
    long parameterRecords = 0;
    double largest = 0.0;
    for (const CChain *c : lines) {
        if (c->Points().empty())
            continue;
        Entity e{c, {}};
        if (!EntityRecords(*c, mapping, units, &e.records, &largest))
            return IgesTextStatus::Unmapped;
        parameterRecords += static_cast<long>(e.records.size());
        entities.push_back(std::move(e));
        if (parameterRecords > kMaxSequence || 2 * static_cast<long>(entities.size()) > kMaxSequence)
            return IgesTextStatus::TooLarge;
    }

    std::string &out = *text;
    out.clear();
    AppendRecord(out, "IGES file created by Zel software.", 'S', 1);

    long globalRecords = 0;
    for (const std::string &record : GlobalRecords(GlobalParameters(fileName, when, units, largest)))
        AppendRecord(out, record, 'G', ++globalRecords);

    long first = 1, sequence = 0;
    for (const Entity &e : entities) {
        const long count = static_cast<long>(e.records.size());
        AppendRecord(out,
                     FormatC("     106%8ld       0       1%8d                        000000  ", first, e.line->m_layer),
                     'D', ++sequence);
        AppendRecord(out,
                     FormatC("     106%8d%8d%8ld      12", kLineWeight, IgesColorNumber(e.line->m_color), count), 'D',
                     ++sequence);
        first += count;
    }

    long number = 0;
    for (size_t k = 0; k < entities.size(); k++) {
        const std::string pointer = FormatC("%ld", static_cast<long>(2 * k + 1));
        for (const std::string &data : entities[k].records) {
            std::string record = data;
            record.resize(kDataColumns - pointer.size(), ' ');
            AppendRecord(out, record + pointer, 'P', ++number);
        }
    }

    AppendRecord(out, FormatC("S%7dG%7ldD%7ldP%7ld", 1, globalRecords, sequence, number), 'T', 1);
    return IgesTextStatus::Ready;
}

namespace {

std::string FileNameOf(const std::string &path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

class CIgesWriter : public CVectorWriter {
public:
    int Id() const override { return kExportIges; }
    const char *Description() const override { return "IGES Files"; }
    std::vector<std::string> Extensions() const override { return {"igs", "iges"}; }
    bool WritesLines() const override { return true; }
    bool WritesPoints() const override { return false; }

    CExportOptionsModel InitialOptions(const CExportFacts &facts) const override
    {
        return CIgesExportOptions(&facts);
    }
    CMappingRequest Mapping(const CExportOptionsModel &options, const CExportSource &source) const override
    {
        CMappingRequest request;
        switch (std::any_cast<const CIgesExportOptions &>(options).method) {
        case kIgesBiLinear:
            request.method = MappingMethod::BiLinear;
            break;
        case kIgesTriangulation:
            request.method = MappingMethod::Triangulation;
            break;
        case kIgesUseTfw:
            request.method = MappingMethod::UseTfw;
            break;
        case kIgesPaperSpace:
            request.given = true;
            request.mapping = PaperSpaceMapping(source);
            break;
        case kIgesFlipVertical:
            request.given = true;
            request.mapping = CExportMapping::VerticalFlip(source.workspace);
            break;
        default: // Don't Apply
            request.given = true;
            request.mapping = CExportMapping::Image();
            break;
        }
        return request;
    }
    CVectorWriteSettings Settings(const CExportOptionsModel &) const override
    {
        CVectorWriteSettings settings;
        settings.points = settings.notes = FALSE;
        return settings;
    }
    const char *TfwFailedMessage() const override { return "Cannot apply TFW data. File not saved."; }
    // The export command says "Error saving vector file." itself.
    const char *WriteFailedMessage() const override { return ""; }
    bool HasDataToWrite(const CExportSource &source) const override { return !OnlyPoints(source); }
    const char *NothingToWriteMessage() const override
    {
        return "The document has no lines: an IGES file holds lines, and points go out with Export Point Layer.";
    }

    CVectorWriteResult Write(const std::string &path, const CExportSource &source, const CExportMapping &mapping,
                             const CVectorWriteSettings &settings) const override
    {
        // The whole file is made first and then written in one piece, so a
        // failure leaves no part of it behind.
        CVectorWriteResult result;
        result.status = WriteStatus::Failed;
        if (path.empty())
            return result;
        const std::time_t now = std::time(nullptr);
        std::tm when{};
        if (!localtime_r(&now, &when))
            return result;
        // The units the coordinates are in: the map's, paper space's
        // resolution unit, or pixels.
        IgesUnits units;
        const auto *options = std::any_cast<CIgesExportOptions>(&settings.options);
        if (mapping.IsMapped()) {
            units = IgesUnitsOfSystem(source.coordSys);
            // A sheet of fine pixels in degrees needs more than the
            // millimetre on the ground the eight decimals tell.
            if (units.name == "DEG")
                units.decimals = std::max(units.decimals, ExportDecimals(source, mapping));
        } else if (options && options->method == kIgesPaperSpace && source.xResolution > 0.0f &&
                 source.yResolution > 0.0f)
            units = IgesUnitsOfPaper(source.resolutionUnit);
        std::string text;
        switch (IgesFileText(*source.lines, mapping, FileNameOf(path), when, &text, units)) {
        case IgesTextStatus::Unmapped:
            result.status = WriteStatus::Unmapped;
            return result;
        case IgesTextStatus::TooLarge:
            return result;
        case IgesTextStatus::Ready:
            break;
        }
        if (WriteFileSafely(path, text.data(), text.size()))
            result.status = WriteStatus::Written;
        return result;
    }
};

} // namespace

const CVectorWriter &IgesWriter()
{
    static const CIgesWriter writer;
    return writer;
}
