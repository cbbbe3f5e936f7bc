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
#include "formats/ExportOptions.h"
#include "georef/GeorefFiles.h"
#include "platform/UiServices.h"
#include "support/TestLines.h"
#include "support/TestSupport.h"
#include "support/TestUi.h"

namespace {

// How the whole files of a case are had: as they stand in ../shared/data,
// or written by this program's export of the first of them (formats no
// sample file is in).
enum class Made { AsTheyStand, Sdl, Pnt };

struct CutCase {
    const char *name;
    std::vector<std::string> set; // the files of the set, from ../shared/data; the first is imported
    size_t cut;                   // the member cut short
    const char *reason;           // what the refusal says, as a pattern
    const char *as = nullptr;     // the name the first file is imported by (its own when null)
    Made made = Made::AsTheyStand;
    // The reason of a cut inside the member's last record (null: the case
    // has none of its own).
    const char *lastRecord = nullptr;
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
     R"(LoadVector ps_cant_31\.MIF: its MID file ps_cant_31\.MID ends (after \d+ rows, and the file holds more )"
     R"(objects|inside its row \d+ \(.*\), after \d+ whole rows)\.)",
     nullptr, Made::AsTheyStand,
     R"(LoadVector ps_cant_31\.MIF: its MID file ps_cant_31\.MID ends inside its row 44 \(".*\), after 43 whole )"
     R"(rows\.)"},
    {"GEN", {"gdal-autotest/autotest/ogr/data/arcgen/polygons.gen"}, 0,
     R"(LoadVector polygons\.gen: the file ends (inside its record \d \(ID \d\)( in line \d+ \(".*"\))?, after \d )"
     R"(whole records|(in line \d+ \(".*"\), )?after 2 records, without the END line that closes it)\.)",
     nullptr, Made::AsTheyStand,
     R"(LoadVector polygons\.gen: the file ends inside its record 2 \(ID 2\) in line 13 \("2,"\), after 1 whole )"
     R"(records\.)"},
    {"XYZ", {"vtkdata/Data/surf.txt"}, 0,
     R"(LoadVector surf\.xyz: the file ends (inside its line \d+ \(".*"\), after \d+ whole points|after \d+ of the )"
     R"(18240 points its first line gives)\.)",
     "surf.xyz", Made::AsTheyStand,
     R"(LoadVector surf\.xyz: the file ends inside its line 18241 \(".*"\), after 18239 whole points\.)"},
    {"SDL", {kCant + "MIF", kCant + "MID"}, 0,
     R"(LoadVector ps_cant_31\.sdl: the file ends inside (its record \d+ \([LP] ".*"\)( in line \d+ \(".*"\))?, after )"
     R"(\d+ of its \d+ coordinates|line \d+ \(".*"\), a record's header, after \d+ whole records)\.)",
     "ps_cant_31.sdl", Made::Sdl,
     R"(LoadVector ps_cant_31\.sdl: the file ends inside its record \d+ \([LP] ".*"\) in line \d+ \(".*"\), after \d+ )"
     R"(of its \d+ coordinates\.)"},
    {"PNT", {"mapinfo2kml/mapinfo2kml/TestData/g5615a_p.mif", "mapinfo2kml/mapinfo2kml/TestData/g5615a_p.mid"}, 0,
     R"(LoadVector g5615a_p\.pnt: the file ends (in line \d+ \(".*"\), )?after \d+ points, without the END line )"
     R"(that closes it\.)",
     "g5615a_p.pnt", Made::Pnt,
     R"(LoadVector g5615a_p\.pnt: the file ends in line \d+ \(".*"\), after \d+ points, without the END line that )"
     R"(closes it\.)"},
};

std::string BaseName(const std::string &path)
{
    return path.substr(path.find_last_of('/') + 1);
}

// A control-point file of three points, the first mapping to (1000, 2000).
std::string WriteControlPoints(const TempDir &dir)
{
    WriteFileBytes(dir.File("held.cpt"), "0 0 1000 2000\n100 0 1100 2000\n0 100 1000 2100\n");
    return dir.File("held.cpt");
}

// The whole file this program's export writes of the case's set.
std::string ExportedBytes(const CutCase &c)
{
    TempDir dir;
    for (const std::string &member : c.set)
        WriteFileBytes(dir.File(BaseName(member)), ReadFileBytes(SharedDataFile(member)));
    QuietUiServices quiet;
    ScopedUi scope(quiet);
    CZelDoc doc;
    doc.SetQuiet(TRUE);
    EXPECT_TRUE(doc.ImportVector(dir.File(BaseName(c.set[0])).c_str()));
    const std::string out = dir.File(c.as);
    if (c.made == Made::Sdl) {
        CSdlExportOptions options(nullptr);
        options.lines = TRUE;
        options.points = options.text = FALSE;
        options.method = 0;
        EXPECT_TRUE(doc.ExportVector(out.c_str(), kExportSdl, CVectorExport::Given(options)));
    } else {
        CArcExportOptions options(nullptr);
        options.method = 0;
        options.saveIdAsInteger = FALSE;
        EXPECT_TRUE(doc.ExportVector(out.c_str(), kExportPnt, CVectorExport::Given(options)));
    }
    return ReadFileBytes(out);
}

// The middle of the member's last line that holds a digit: a cut there
// ends the file inside its last record.
size_t InsideLastRecord(const std::string &bytes)
{
    size_t end = bytes.size();
    for (;;) {
        while (end > 0 && (bytes[end - 1] == '\n' || bytes[end - 1] == '\r'))
            end--;
        const size_t begin = bytes.rfind('\n', end == 0 ? 0 : end - 1);
        const size_t start = begin == std::string::npos ? 0 : begin + 1;
        if (bytes.find_first_of("0123456789", start) < end)
            return start + (end - start) / 2;
        end = start;
    }
}

// The set copied into dir, the member cut to `keep` bytes (npos: whole);
// the path of the file to import.
std::string CopySet(const TempDir &dir, const CutCase &c, size_t keep)
{
    for (size_t i = 0; i < c.set.size(); i++) {
        std::string bytes = c.made != Made::AsTheyStand && i == 0 ? ExportedBytes(c)
                                                                   : ReadFileBytes(SharedDataFile(c.set[i]));
        if (i == c.cut && keep != std::string::npos)
            bytes.resize(keep);
        WriteFileBytes(dir.File(i == 0 && c.as ? c.as : BaseName(c.set[i])), bytes);
    }
    return dir.File(c.as ? c.as : BaseName(c.set[0]));
}

// The length of the member a case cuts.
size_t MemberSize(const CutCase &c)
{
    return c.made != Made::AsTheyStand && c.cut == 0 ? ExportedBytes(c).size()
                                                     : ReadFileBytes(SharedDataFile(c.set[c.cut])).size();
}

} // namespace

TEST(CutShortFiles, EachCutIsRefusedWithHowFarItGotAndTheDocumentKept)
{
    if (SharedDataFile(kCities + "shp").empty())
        GTEST_SKIP() << "../shared/data is absent";
    for (const CutCase &c : kCases) {
        const size_t size = MemberSize(c);
        std::string last;
        if (c.lastRecord)
            last = c.made != Made::AsTheyStand && c.cut == 0 ? ExportedBytes(c)
                                                             : ReadFileBytes(SharedDataFile(c.set[c.cut]));
        // Tenths 1 to 10 (the whole file), then a cut inside the last record.
        for (int tenths = 1; tenths <= (c.lastRecord ? 11 : 10); tenths++) {
            SCOPED_TRACE(std::string(c.name) + (tenths == 11 ? " cut inside its last record"
                                                               : " cut at " + std::to_string(tenths * 10) + " %"));
            TempDir dir;
            const size_t keep = tenths == 10   ? std::string::npos
                                : tenths == 11 ? InsideLastRecord(last)
                                               : size * static_cast<size_t>(tenths) / 10;
            const std::string path = CopySet(dir, c, keep);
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
            EXPECT_TRUE(std::regex_search(MessageText(ui), std::regex(tenths == 11 ? c.lastRecord : c.reason)))
                << MessageText(ui);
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
    const std::string path = CopySet(dir, kCases[0], MemberSize(kCases[0]) / 2);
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

// A coordinate that is no finite number would be read as 0 and pull the
// line to the origin: the file is refused, naming the line; the same
// texts in the header (writers put 1e+20 there) are no coordinates.
TEST(CutShortFiles, ADxfCoordinateThatIsNoFiniteNumberIsRefused)
{
    const struct {
        const char *x;
        const char *expected;
    } kCases[] = {
        {"nan", "bad.dxf: line 24: \"nan\" holds a coordinate that is not a finite number."},
        {"-inf", "bad.dxf: line 24: \"-inf\" holds a coordinate that is not a finite number."},
        {"1e39", "bad.dxf: line 24: \"1e39\" holds a coordinate beyond 3.4e38"},
        {"5.0", nullptr},
    };
    for (const auto &c : kCases) {
        TempDir dir;
        WriteFileBytes(dir.File("bad.dxf"), std::string("0\nSECTION\n2\nHEADER\n9\n$EXTMIN\n10\n1e+20\n0\nENDSEC\n"
                                                         "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n1.0\n20\n2.0\n11\n") +
                                                 c.x + "\n21\n0\n0\nENDSEC\n0\nEOF\n");
        RecordingUiServices ui;
        ScopedUi scope(ui);
        CZelDoc doc;
        doc.SetQuiet(TRUE);
        const bool read = doc.ExecuteScriptLine(("LoadVector " + dir.File("bad.dxf")).c_str());
        EXPECT_EQ(read, c.expected == nullptr) << c.x;
        if (c.expected) {
            EXPECT_NE(MessageText(ui).find(c.expected), std::string::npos) << MessageText(ui);
            EXPECT_TRUE(doc.Vectors().Lines().IsEmpty());
        } else {
            EXPECT_EQ(doc.Vectors().Lines().GetCount(), 1) << MessageText(ui);
        }
    }
}

// A raster table cut anywhere, inside its third tie point too, is refused
// with how far it got: a part of a point is no point, and a table without
// its CoordSys clause places the points in no system. The control points
// the document had stay.
TEST(CutShortFiles, ARasterTableCutAnywhereIsRefusedAndThePointsKept)
{
    const std::string source = SharedDataFile("gdal-autotest/autotest/gcore/data/byte_nogeoref.tab");
    if (source.empty())
        GTEST_SKIP() << "../shared/data is absent";
    const std::string whole = ReadFileBytes(source);
    const size_t third = whole.find("(500000,1300000) (4000,0)");
    const size_t coordSys = whole.find("CoordSys");
    ASSERT_NE(third, std::string::npos);
    ASSERT_NE(coordSys, std::string::npos);
    std::vector<std::pair<size_t, std::string>> cuts;
    for (size_t tenths = 1; tenths < 10; tenths++)
        cuts.emplace_back(whole.size() * tenths / 10,
                          R"(Error reading TAB file byte_nogeoref\.tab: (it holds no tie point|the table ends )"
                          R"((inside its tie point \d \(line \d+: ".*"\), after \d whole points|after \d tie points, )"
                          R"(and its last one promises another|after its \d tie points, without the CoordSys clause|)"
                          R"(inside its CoordSys clause)))");
    cuts.emplace_back(third + 24, R"(Error reading TAB file byte_nogeoref\.tab: the table ends inside its tie point 3 )"
                                  R"(\(line 10: "\(500000,1300000\) \(4000,0"\), after 2 whole points\.)");
    cuts.emplace_back(coordSys + 30, R"(the table ends inside its CoordSys clause \(line 12: "CoordSys Earth)");
    cuts.emplace_back(coordSys, R"(the table ends after its 4 tie points, without the CoordSys clause)");
    for (const auto &cut : cuts) {
        SCOPED_TRACE("cut after " + std::to_string(cut.first) + " bytes");
        TempDir dir;
        WriteFileBytes(dir.File("byte_nogeoref.tab"), whole.substr(0, cut.first));
        RecordingUiServices ui;
        ScopedUi scope(ui);
        CZelDoc doc;
        doc.SetQuiet(TRUE);
        ASSERT_TRUE(doc.Georef().LoadFile(GeorefFileKind::ControlPoints, WriteControlPoints(dir).c_str()));
        EXPECT_FALSE(doc.Georef().LoadFile(GeorefFileKind::Table, dir.File("byte_nogeoref.tab").c_str()));
        EXPECT_TRUE(std::regex_search(doc.Georef().GeoreferenceFailure(), std::regex(cut.second)))
            << doc.Georef().GeoreferenceFailure();
        ASSERT_EQ(doc.Georef().ControlPoints().GetCount(), 3);
        EXPECT_EQ((*doc.Georef().ControlPoints().begin())->m_targetX, 1000.0);
    }
    TempDir dir;
    WriteFileBytes(dir.File("byte_nogeoref.tab"), whole);
    CZelDoc doc;
    ASSERT_TRUE(doc.Georef().LoadFile(GeorefFileKind::Table, dir.File("byte_nogeoref.tab").c_str()));
    EXPECT_EQ(doc.Georef().ControlPoints().GetCount(), 4);
}

// Text files that no reader takes for its own, by any name: refused as no
// vector file this program reads, never read as nothing; the document
// keeps what it had.
TEST(ImportRefusals, TextFilesOfOtherKindsAreRefused)
{
    const std::string passwd = ReadFileBytes("/etc/passwd");
    const std::string csv = ReadFileBytes(SharedDataFile("gdal-autotest/autotest/ogr/data/mitab/all_geoms.mif.golden.csv"));
    const std::string world = ReadFileBytes(SharedDataFile("mapserver/msautotest/config/data/toronto.tfw"));
    const std::string table = ReadFileBytes(SharedDataFile("gdal-autotest/autotest/gcore/data/byte_nogeoref.tab"));
    if (csv.empty() || passwd.empty())
        GTEST_SKIP() << "../shared/data or /etc/passwd is absent";
    const std::string script = "LoadImage scan.png\nVectorize\nExportVector BiLinear SHP\n";
    const std::string kml = "<?xml version=\"1.0\"?>\n<kml><GroundOverlay><LatLonBox>\n<north>45.5</north>\n"
                            "</LatLonBox></GroundOverlay></kml>\n";
    const std::string json = "{\n  \"type\": \"Point\",\n  \"coordinates\": [1.5, 2.5]\n}\n";
    const std::pair<const char *, const std::string *> files[] = {
        {"passwd", &passwd},   {"run.cmd", &script},  {"toronto.tfw", &world}, {"table.csv", &csv},
        {"overlay.kml", &kml}, {"point.json", &json}, {"scan.tab", &table},    {"passwd.gen", &passwd},
        {"run.xyz", &script},  {"table.pnt", &csv},   {"world.sdl", &world},   {"point.xyz", &json},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.first);
        TempDir dir;
        WriteFileBytes(dir.File(f.first), *f.second);
        RecordingUiServices ui;
        ScopedUi scope(ui);
        CZelDoc doc;
        doc.SetQuiet(TRUE);
        AddTestLine(*doc.Vectors().EditLines(), {{1, 1}, {10, 1}});
        const RECT workspace = doc.Workspace();
        EXPECT_FALSE(doc.ExecuteScriptLine(("LoadVector " + dir.File(f.first)).c_str()));
        EXPECT_NE(MessageText(ui).find(std::string("LoadVector ") + f.first +
                                       ": this is not a vector file this program reads: "),
                  std::string::npos)
            << MessageText(ui);
        EXPECT_EQ(doc.Vectors().Lines().GetCount(), 1);
        EXPECT_TRUE(doc.Vectors().Points().IsEmpty());
        EXPECT_EQ(doc.Workspace().right, workspace.right);
    }
}

// The batch run a user starts: an image, a script that loads a cut GEN
// file. The run fails, and its log says why.
TEST(CutShortFiles, ABatchRunWithACutGenFileFailsAndItsLogSaysWhy)
{
    const std::string image = SharedDataFile("gdal-autotest/autotest/gdrivers/data/png/test.png");
    const std::string gen = ReadFileBytes(SharedDataFile("gdal-autotest/autotest/ogr/data/arcgen/polygons.gen"));
    if (image.empty() || gen.empty())
        GTEST_SKIP() << "../shared/data is absent";
    TempDir dir;
    WriteFileBytes(dir.File("cut.gen"), gen.substr(0, gen.size() / 2));
    WriteFileBytes(dir.File("s.cmd"), "LoadVector " + dir.File("cut.gen") + "\n");
    EXPECT_EQ(RunCommandLine({"-i", image, "-s", dir.File("s.cmd"), "-l", dir.File("log")}), 1);
    const std::string log = ReadFileBytes(dir.File("log"));
    EXPECT_NE(log.find("LoadVector cut.gen: the file ends inside its record 2 (ID 2)"), std::string::npos) << log;
    EXPECT_EQ(log.find("completed successfully"), std::string::npos) << log;
}
