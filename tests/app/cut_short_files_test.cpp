// Vector files from other programs cut short (a copy that stopped, a
// damaged disk): each member of a set cut at every tenth of its length is
// refused with a reason that says how far the file got, the document keeps
// what it had, and a script stops there with a failure. The whole files
// import as before.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/ZelDoc.h"
#include "platform/UiServices.h"
#include "support/TestLines.h"
#include "support/TestSupport.h"
#include "support/TestUi.h"

namespace {

struct CutCase {
    const char *name;
    std::vector<std::string> set; // the files of the set, from ../shared/data; the first is imported
    size_t cut;                   // the member cut short
    const char *reason;           // what the refusal says, as a pattern
};

const char kVectors[] = "rgdal/inst/vectors/";
const std::string kCities = std::string(kVectors) + "cities.";
const std::string kCant = std::string(kVectors) + "ps_cant_31.";

const CutCase kCases[] = {
    {"shapefile", {kCities + "shp", kCities + "shx", kCities + "dbf"}, 0,
     R"(LoadVector cities\.shp: the file ends after \d+ of 606 records \(\d+ of the 17068 bytes its header gives\)\.)"},
    {"index", {kCities + "shp", kCities + "shx", kCities + "dbf"}, 1,
     R"(LoadVector cities\.shp: its index cities\.shx ends after \d+ of the 606 records its header gives)"},
    {"table", {kCities + "shp", kCities + "shx", kCities + "dbf"}, 2,
     R"(LoadVector cities\.shp: its table cities\.dbf ends after \d+ of the 606 records its header gives)"},
    {"DXF", {"image2cad/TestData/Output/3/20201120-093906/3.dxf"}, 0,
     R"(LoadVector 3\.dxf: the file ends in(side)? its [A-Z_]+ (entity of line \d+, in its [A-Z]+ )?section.*, )"
     R"(without ENDSEC and EOF\.)"},
    {"MIF", {kCant + "MIF", kCant + "MID"}, 0,
     R"(LoadVector ps_cant_31\.MIF: the file ends (inside its object \d+ \(REGION\), after \d+ whole objects|)"
     R"(after \d+ objects, and its MID file ps_cant_31\.MID holds 45 rows)\.)"},
    {"MID", {kCant + "MIF", kCant + "MID"}, 1,
     R"(LoadVector ps_cant_31\.MIF: its MID file ps_cant_31\.MID ends after \d+ rows, and the file holds more )"
     R"(objects\.)"},
};

std::string BaseName(const std::string &path)
{
    return path.substr(path.find_last_of('/') + 1);
}

// The set copied into dir, the member cut to tenths of its length (10 for
// the whole file); the path of the file to import.
std::string CopySet(const TempDir &dir, const CutCase &c, int tenths)
{
    for (size_t i = 0; i < c.set.size(); i++) {
        std::string bytes = ReadFileBytes(SharedDataFile(c.set[i]));
        if (i == c.cut)
            bytes.resize(bytes.size() * static_cast<size_t>(tenths) / 10);
        WriteFileBytes(dir.File(BaseName(c.set[i])), bytes);
    }
    return dir.File(BaseName(c.set[0]));
}

} // namespace

TEST(CutShortFiles, EachCutIsRefusedWithHowFarItGotAndTheDocumentKept)
{
    if (SharedDataFile(kCities + "shp").empty())
        GTEST_SKIP() << "../shared/data is absent";
    for (const CutCase &c : kCases) {
        for (int tenths = 1; tenths <= 10; tenths++) {
            SCOPED_TRACE(std::string(c.name) + " cut at " + std::to_string(tenths * 10) + " %");
            TempDir dir;
            const std::string path = CopySet(dir, c, tenths);
            RecordingUiServices ui;
            ScopedUi scope(ui);
            CZelDoc doc;
            doc.SetQuiet(TRUE);
            AddTestLine(*doc.Vectors().EditLines(), {{1, 1}, {10, 1}});
            doc.Vectors().EditPoints()->AddPoint(3, 3, 1, 1, 0);
            const int layers = doc.Vectors().Layers().GetCount();
            const BOOL read = doc.ExecuteScriptLine(("LoadVector " + path).c_str());
            if (tenths == 10) {
                EXPECT_TRUE(read) << MessageText(ui);
                EXPECT_GT(doc.Vectors().Lines().GetCount() + doc.Vectors().Points().GetCount(), 2);
                continue;
            }
            EXPECT_FALSE(read);
            EXPECT_TRUE(std::regex_search(MessageText(ui), std::regex(c.reason))) << MessageText(ui);
            EXPECT_EQ(doc.Vectors().Lines().GetCount(), 1);
            EXPECT_EQ(doc.Vectors().Points().GetCount(), 1);
            EXPECT_EQ(doc.Vectors().Layers().GetCount(), layers);
        }
    }
}

TEST(CutShortFiles, AScriptStopsAtTheCutFileWithAFailure)
{
    if (SharedDataFile(kCities + "shp").empty())
        GTEST_SKIP() << "../shared/data is absent";
    TempDir dir;
    const std::string path = CopySet(dir, kCases[0], 5);
    WriteFileBytes(dir.File("load.cmd"), "LoadVector " + path + "\n");
    EXPECT_EQ(RunCommandLine({"-s", dir.File("load.cmd"), "-l", dir.File("run.log")}), 1);
    const std::string log = ReadFileBytes(dir.File("run.log"));
    EXPECT_NE(log.find("cities.shp: the file ends after 301 of 606 records"), std::string::npos) << log;
    EXPECT_EQ(log.find("completed successfully"), std::string::npos) << log;
}

// A damaged DXF tail: a value where a group code belongs is named with the
// entity it broke, never taken for a code 0 and an entity of its own.
TEST(CutShortFiles, ADamagedDxfEntityIsNamedByItsEntityName)
{
    TempDir dir;
    WriteFileBytes(dir.File("bad.dxf"), "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n1.0\n20\n2.0\n"
                                        "AcDbLine\n11\n5.0\n21\n0\n0\nENDSEC\n0\nEOF\n");
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    doc.SetQuiet(TRUE);
    EXPECT_FALSE(doc.ExecuteScriptLine(("LoadVector " + dir.File("bad.dxf")).c_str()));
    EXPECT_NE(MessageText(ui).find("bad.dxf: line 13: \"AcDbLine\" stands where a group code belongs in its LINE "
                                   "entity of line 6, in its ENTITIES section"),
              std::string::npos)
        << MessageText(ui);
    EXPECT_TRUE(doc.Vectors().Lines().IsEmpty());
}
