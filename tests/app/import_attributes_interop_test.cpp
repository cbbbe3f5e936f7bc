// Attribute tables through an import and an export: the columns and values
// GDAL reads from a source set must be those it reads from what we write
// after importing it (our own ID field aside), text in other code pages
// included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/ZelDoc.h"
#include "platform/UiServices.h"
#include "support/Commands.h"
#include "support/TestSupport.h"

namespace {

// A number as %.12g writes it (a float column may come back with more
// decimals in another format); other text as it stands.
std::string SameNumber(const std::string &text)
{
    char *end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // MIF has no null: an empty value is what it writes for one.
    if (text == "(null)")
        return std::string();
    if (text.empty() || *end != '\0')
        return text;
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.12g", v);
    return buffer;
}

// "NAME (String) = value" lines of every feature, in order, without the
// given field; "NAME = value" without the types.
std::vector<std::string> FieldLines(const std::string &path, const std::string &skip, bool types)
{
    const std::string out = testcmd::RunCapture("ogrinfo -ro -al -q " + path + " 2>&1");
    std::vector<std::string> lines;
    std::istringstream in(out);
    std::string line;
    static const std::regex field(R"(^\s+(\w+) \((\w+)\) = (.*)$)");
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_match(line, m, field) && m[1].str() != skip)
            lines.push_back(m[1].str() + (types ? " (" + m[2].str() + ")" : std::string()) + " = " +
                            (types ? m[3].str() : SameNumber(m[3].str())));
    return lines;
}

// "NAME: String (80.0)" lines of the layer's schema, without the given field.
std::vector<std::string> SchemaLines(const std::string &path, const std::string &skip)
{
    const std::string out = testcmd::RunCapture("ogrinfo -ro -al -so " + path + " 2>&1");
    std::vector<std::string> lines;
    std::istringstream in(out);
    std::string line;
    static const std::regex field(R"(^(\w+): (\w+ \(\d+\.\d+\))$)");
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_match(line, m, field) && m[1].str() != skip)
            lines.push_back(m[0].str());
    return lines;
}

struct Case {
    const char *source;
    int code; // ExportVector's: 2 MIF, 3 SHP
    const char *output;
    bool sameSchema; // the field forms of a shapefile source survive a shapefile export
    bool throughProject = false; // saved in a project and opened again before the export
};

} // namespace

TEST(ImportAttributesInterop, ColumnsAndValuesSurviveImportThenExport)
{
    if (!testcmd::HaveProgram("ogrinfo"))
        GTEST_SKIP() << "ogrinfo is not installed";
    if (!testcmd::HaveProgram("ogr2ogr"))
        GTEST_SKIP() << "ogr2ogr is not installed";
    if (SharedDataFile("fiona/tests/data/coutwildrnp.shp").empty())
        GTEST_SKIP() << "../shared/data is absent";
    // A MIF/MID pair with text, integer and float columns in a Windows
    // code page, written by GDAL.
    TempDir made;
    std::ofstream(made.File("t.geojson")) <<
              "{\"type\":\"FeatureCollection\",\"features\":["
              "{\"type\":\"Feature\",\"properties\":{\"NAME\":\"\u041c\u043e\u0441\u043a\u0432\u0430, \\\"A\\\"\","
              "\"POP\":12615,\"AREA\":2511.5},\"geometry\":{\"type\":\"LineString\","
              "\"coordinates\":[[10,10],[20,30],[40,35]]}},"
              "{\"type\":\"Feature\",\"properties\":{\"NAME\":\"Tver\",\"POP\":-7,\"AREA\":0.25},"
              "\"geometry\":{\"type\":\"LineString\",\"coordinates\":[[15,25],[5,5]]}}]}";
    const std::string mif = made.File("t.mif");
    int status = -1;
    testcmd::RunCapture("ogr2ogr -f \"MapInfo File\" -dsco FORMAT=MIF -lco ENCODING=CP1251 " + mif + " " +
                            made.File("t.geojson") + " 2>&1",
                        &status);
    ASSERT_EQ(status, 0);
    const Case cases[] = {
        {"fiona/tests/data/coutwildrnp.shp", 3, "out.shp", true},
        {"fiona/tests/data/coutwildrnp.shp", 2, "out.mif", false},
        {"", 2, "out.mif", false},
        {"", 3, "out.shp", false},
        {"fiona/tests/data/coutwildrnp.shp", 3, "out.shp", true, true},
    };
    QuietUiServices quiet;
    ScopedUi scope(quiet);
    for (const Case &c : cases) {
        const std::string source = *c.source ? SharedDataFile(c.source) : mif;
        TempDir dir;
        CZelDoc doc;
        doc.SetQuiet(TRUE);
        ASSERT_TRUE(doc.ImportVector(source.c_str())) << c.source;
        const std::string out = dir.File(c.output);
        CZelDoc reopened;
        reopened.SetQuiet(TRUE);
        if (c.throughProject) {
            ASSERT_TRUE(doc.Project().SaveProject(dir.File("p.prj").c_str()));
            ASSERT_TRUE(reopened.Project().ProjectReadArchive(dir.File("p.prj").c_str()));
        }
        CZelDoc &exporting = c.throughProject ? reopened : doc;
        ASSERT_TRUE(exporting.ExportVector(out.c_str(), c.code, CVectorExport::BatchLines(FALSE))) << c.source;
        const std::vector<std::string> want = FieldLines(source, "", c.sameSchema);
        const std::vector<std::string> got = FieldLines(out, "ID", c.sameSchema);
        EXPECT_FALSE(want.empty()) << source;
        EXPECT_EQ(got, want) << source << " -> " << c.output;
        if (c.sameSchema) {
            EXPECT_EQ(SchemaLines(out, "ID"), SchemaLines(source, "")) << source;
        }
    }
}
