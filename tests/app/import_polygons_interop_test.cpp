// Polygon layers through an import and an export without being asked for
// polygons, by the user's two ways: a document without an image (the data
// are scaled for display and the world file takes them back on the way
// out, as the Export dialog does by default) and a document with an image
// (a script's LoadVector and ExportVector). What GDAL reads from the source
// and from what we write must agree feature by feature: geometry type,
// vertex count, holes, area and attribute values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/ZelDoc.h"
#include "formats/FormatRegistry.h"
#include "platform/UiServices.h"
#include "support/Commands.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

struct Feature {
    std::string key; // geometry type and the source's attribute values
    double area = 0.0;
    long rings = 0;
    long points = 0; // all rings', each closed
    bool operator<(const Feature &o) const { return key < o.key || (key == o.key && area < o.area); }
};

std::string TrimBlanks(const std::string &s)
{
    const size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// A value as GDAL prints it, the same for every format: blanks that pad a
// text field dropped, numbers to 9 significant digits (the float columns
// of the two formats carry different decimals), a null as MIF, which has
// none, gives it back: empty text, number 0.
std::string Value(const std::string &text)
{
    const std::string t = TrimBlanks(text);
    if (t == "(null)")
        return std::string();
    if (t == "(null number)")
        return "0";
    char *end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    if (t.empty() || *end != '\0')
        return t;
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.9g", v);
    return buffer;
}

// The layer's features, sorted; the attribute values of the fields named
// in fields (all of them when fields is empty, which then receives them).
std::vector<Feature> Features(const std::string &path, const std::string &layer, std::vector<std::string> *fields)
{
    const std::string sql = "SELECT *, GeometryType(geometry) AS zt, ST_NPoints(geometry) AS zn, "
                            "ST_NumInteriorRing(geometry) AS zh, ST_Area(geometry) AS za FROM \"" + layer + "\"";
    const std::string out =
        testcmd::RunCapture("ogrinfo -ro -q -geom=NO '" + path + "' -dialect SQLite -sql '" + sql + "' 2>/dev/null");
    const bool collect = fields->empty();
    std::vector<Feature> features;
    std::map<std::string, std::string> values;
    static const std::regex field(R"(^\s+(\S+) \((\w+)\) = (.*)$)");
    auto finish = [&] {
        if (values.empty())
            return;
        Feature f;
        f.key = values["zt"];
        // A DBF field name holds 10 characters: a longer MIF column name
        // comes back cut.
        for (const std::string &name : *fields)
            f.key += "|" + Value(values.count(name) ? values[name] : values[name.substr(0, 10)]);
        f.area = std::atof(values["za"].c_str());
        f.rings = 1 + std::atol(values["zh"].c_str());
        f.points = std::atol(values["zn"].c_str());
        features.push_back(f);
        values.clear();
    };
    std::istringstream in(out);
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        if (line.rfind("OGRFeature", 0) == 0) {
            finish();
            continue;
        }
        if (!std::regex_match(line, m, field))
            continue;
        const std::string name = m[1].str();
        values[name] = m[3].str() == "(null)" && m[2].str() != "String" ? "(null number)" : m[3].str();
        if (collect && features.empty() && name.rfind("z", 0) != 0 &&
            std::find(fields->begin(), fields->end(), name) == fields->end())
            fields->push_back(name);
    }
    finish();
    std::sort(features.begin(), features.end());
    return features;
}

} // namespace

TEST(ImportPolygonsInterop, PolygonsComeBackWithTheirHolesAreasAndValues)
{
    if (!testcmd::HaveProgram("ogrinfo"))
        GTEST_SKIP() << "ogrinfo is not installed";
    if (SharedDataFile("shapelib/tests/shape_eg_data/polygon.shp").empty())
        GTEST_SKIP() << "../shared/data is absent";
    struct Case {
        const char *source;
        const char *layer;
    };
    const Case cases[] = {
        {"shapelib/tests/shape_eg_data/polygon.shp", "polygon"},       // UTM metres, 474 polygons, 29 holes
        {"mapinfo2kml/mapinfo2kml/TestData/g5615f_r.mif", "g5615f_r"}, // degrees, regions with 138 holes
    };
    QuietUiServices quiet;
    ScopedUi scope(quiet);
    for (const Case &c : cases) {
        const std::string source = SharedDataFile(c.source);
        std::vector<std::string> fields;
        const std::vector<Feature> want = Features(source, c.layer, &fields);
        ASSERT_GT(want.size(), 0u) << c.source;
        double largest = 0.0;
        long rings = 0;
        for (const Feature &f : want) {
            largest = std::max(largest, std::fabs(f.area));
            rings += f.rings;
        }
        for (const bool image : {false, true}) {
            TempDir dir;
            CZelDoc doc;
            doc.SetQuiet(TRUE);
            if (image) {
                auto img = MakeImage(64, 48, 8, 1, RI_KIND_BLACK_IS_ZERO, 255);
                MoveImageRecord(img.get(), &*doc.Raster().EditImage());
                doc.Settings().imagePath = dir.File("sheet.tif");
                doc.UpdateWorkspaceRect();
            }
            for (const char *format : {"SHP", "MIF"}) {
                SCOPED_TRACE(std::string(c.source) + (image ? " with an image, " : " without an image, ") + format);
                const bool shp = format[0] == 'S';
                std::string out;
                if (image) {
                    if (!doc.Vectors().Lines().IsEmpty())
                        doc.Vectors().EditLines()->DeleteAll();
                    ASSERT_TRUE(doc.ExecuteScriptLine(("LoadVector " + source).c_str()));
                    ASSERT_TRUE(doc.ExecuteScriptLine((std::string("ExportVector ") + format).c_str()));
                    out = dir.File(std::string("sheet.") + format);
                } else {
                    if (doc.Vectors().Lines().IsEmpty()) {
                        ASSERT_TRUE(doc.ImportVector(source.c_str()));
                        // Every ring a line of its own, holes included.
                        EXPECT_EQ(doc.Vectors().Lines().GetCount(), rings);
                    }
                    ASSERT_TRUE(doc.Georef().WorldFile().IsPresent()) << "the data were scaled for display";
                    out = dir.File(shp ? "out.shp" : "out.mif");
                    ASSERT_TRUE(doc.ExportVector(out.c_str(), shp ? kExportShape : kExportMif));
                }
                const std::vector<Feature> got = Features(out, image ? "sheet" : "out", &fields);
                // Features one side has and the other lacks, by their keys.
                std::vector<std::string> wantKeys, gotKeys, missing, extra;
                for (const Feature &f : want)
                    wantKeys.push_back(f.key);
                for (const Feature &f : got)
                    gotKeys.push_back(f.key);
                std::set_difference(wantKeys.begin(), wantKeys.end(), gotKeys.begin(), gotKeys.end(),
                                    std::back_inserter(missing));
                std::set_difference(gotKeys.begin(), gotKeys.end(), wantKeys.begin(), wantKeys.end(),
                                    std::back_inserter(extra));
                EXPECT_EQ(missing, std::vector<std::string>());
                EXPECT_EQ(extra, std::vector<std::string>());
                ASSERT_EQ(got.size(), want.size());
                // The vertices are held in single precision: without an image
                // as display pixels (a few thousandths of a unit of the
                // file), with one as the file's own numbers.
                const double tolerance = 2e-6 * largest;
                for (size_t i = 0; i < want.size(); i++) {
                    ASSERT_EQ(got[i].key, want[i].key) << i;
                    EXPECT_NEAR(got[i].area, want[i].area, tolerance) << got[i].key;
                    // A ring that passes a vertex twice goes out as its
                    // loops, the inner one a hole: one ring and one closing
                    // vertex more for each such vertex, nothing else.
                    // With an image, degrees held as pixels in single
                    // precision may make two neighbours one vertex.
                    const long split = got[i].rings - want[i].rings;
                    const long more = got[i].points - want[i].points;
                    EXPECT_GE(split, 0) << got[i].key;
                    EXPECT_LE(more, split) << got[i].key;
                    EXPECT_GE(more, image ? split - 1 : split) << got[i].key;
                }
            }
        }
    }
}
