// The DXF reader over the real drawings in ../shared/data (AutoCAD R12 to
// 2018, LibreCAD, dxflib, GDAL's own test cases with its damaged ones),
// checked against GDAL's ogrinfo: each file imports with the LINE,
// POLYLINE, LWPOLYLINE, POINT and TEXT entities ogrinfo lists, binary DXF
// files are refused with the message, and no file crashes the reader. A
// layer written by ogr2ogr into DXF comes back with its vertices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "formats/DxfImportDoc.h"
#include "formats/DxfReader.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"
#include "support/Commands.h"
#include "support/TestSupport.h"
#include "vector/ChainList.h"
#include "vector/Layer.h"
#include "vector/Note.h"
#include "vector/PtList.h"

namespace fs = std::filesystem;

namespace {

using testcmd::HaveProgram;
using testcmd::RunCapture;

std::string Quoted(const std::string &path)
{
    std::string q = "'";
    for (char c : path)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The entities ogrinfo lists, by kind. Files of R13 and later name each
// feature's classes, which tell the entity; R12 files do not, and there a
// point geometry with a label style is a TEXT, one without a POINT (block
// references carry a block name), and the line-like geometries are counted
// together.
struct OgrEntities {
    long line = 0, polyline = 0, lwpolyline = 0, point = 0, text = 0, circle = 0, arc = 0;
    long unclassedLines = 0; // LINESTRING features without classes
    bool classed = true;     // every feature named its classes
};

// The handles of the entities inside block definitions. GDAL lists the
// contents of some blocks (anonymous ones, dimensions', leaders') among the
// drawing's entities even when asked not to inline blocks; the reader reads
// no block, so those features are left out of the comparison.
std::set<std::string> BlockEntityHandles(const std::string &path)
{
    std::set<std::string> handles;
    std::ifstream in(path, std::ios::binary);
    std::string code, value, section;
    bool inBlock = false;
    auto trim = [](std::string &s) {
        while (!s.empty() && (s.back() == '\r' || s.back() == ' '))
            s.pop_back();
        s.erase(0, s.find_first_not_of(' '));
    };
    while (std::getline(in, code) && std::getline(in, value)) {
        trim(code);
        trim(value);
        if (code == "2" && section == "?")
            section = value;
        else if (code == "0" && value == "SECTION")
            section = "?";
        else if (code == "0" && value == "BLOCK" && section == "BLOCKS")
            inBlock = true;
        else if (code == "0" && value == "ENDBLK")
            inBlock = false;
        else if (code == "5" && inBlock)
            handles.insert(value);
    }
    return handles;
}

// Every GDAL driver but DXF's, for GDAL_SKIP: ogrinfo then spends its
// start-up on one driver instead of letting two hundred probe each file,
// which more than halves the time of a listing and leaves it unchanged.
std::string OtherGdalDrivers()
{
    std::string skip;
    for (const char *program : {"ogrinfo", "gdalinfo"}) {
        std::istringstream formats(RunCapture(std::string(program) + " --formats 2>/dev/null"));
        std::string line;
        // "  ESRI Shapefile -vector- (rw+v): ESRI Shapefile"
        const std::regex entry("^  (.+?) -[a-z,]+- \\(");
        while (std::getline(formats, line)) {
            std::smatch m;
            if (std::regex_search(line, m, entry) && m[1] != "DXF" && m[1] != "OGR_VRT")
                skip += (skip.empty() ? "" : ",") + m[1].str();
        }
    }
    return skip;
}

// The entities of one drawing from its part of a listing (see ListEntities).
OgrEntities ParseEntities(const std::string &path, const std::string &out)
{
    const std::set<std::string> blockHandles = BlockEntityHandles(path);
    OgrEntities e;
    std::vector<std::string> features;
    size_t pos = out.find("OGRFeature(entities)");
    while (pos != std::string::npos) {
        const size_t next = out.find("\nOGRFeature(", pos + 1);
        features.push_back(out.substr(pos, next == std::string::npos ? std::string::npos : next - pos));
        pos = next == std::string::npos ? next : out.find("OGRFeature(entities)", next);
    }
    // The entities of a dimension's block come out as features of their
    // own that share the dimension's handle; the reader builds nothing of
    // them, so only features with a handle of their own count.
    const std::regex handle("EntityHandle \\(String\\) = ([^\\n]*)");
    std::map<std::string, int> handles;
    for (const std::string &f : features) {
        std::smatch m;
        if (std::regex_search(f, m, handle))
            handles[m[1]]++;
    }
    const std::regex subclasses("SubClasses \\(String\\) = ([^\\n]*)");
    const std::regex geometry("\\n  (POINT|LINESTRING|POLYGON|MULTI[A-Z]*|[A-Z]+)[ (]");
    for (const std::string &f : features) {
        std::smatch m;
        std::string classes, geom;
        if (std::regex_search(f, m, subclasses))
            classes = m[1];
        if (std::regex_search(f, m, geometry))
            geom = m[1];
        const bool label = f.find("Style = LABEL") != std::string::npos;
        const bool block = f.find("BlockName (String)") != std::string::npos;
        if (std::regex_search(f, m, handle) && (handles[m[1]] > 1 || blockHandles.count(m[1])))
            continue;
        auto has = [&](const char *c) { return classes.find(c) != std::string::npos; };
        // Some writers give an entity the common class alone.
        if (!classes.empty() && classes != "AcDbEntity") {
            if (has("AcDbLine"))
                e.line++;
            else if (has("AcDbPolyline"))
                e.lwpolyline++;
            else if (has("AcDb2dPolyline") || has("AcDb3dPolyline"))
                e.polyline++;
            else if (has("AcDbArc"))
                e.arc++;
            else if (has("AcDbCircle"))
                e.circle++;
            else if (has("AcDbPoint"))
                e.point++;
            else if (has("AcDbText") && !has("AcDbAttribute") && !has("AcDbMText"))
                e.text++;
            continue;
        }
        e.classed = false;
        if (geom == "POINT" && label)
            e.text++;
        else if (geom == "POINT" && !block)
            e.point++;
        else if (geom == "LINESTRING")
            e.unclassedLines++;
    }
    return e;
}

std::string XmlEscaped(const std::string &text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// ogrinfo's listing of the entities of several drawings. Starting ogrinfo
// (mapping GDAL and its two hundred libraries) costs far more than reading a
// drawing, so one run lists them all: a virtual data source names each
// drawing's entities as a layer of its own ("d<index>"), and the listing is
// cut at the layers. Each part is what ogrinfo lists for the drawing alone.
std::vector<std::string> ListManyEntities(const std::vector<std::string> &paths, const std::string &skipDrivers,
                                          const TempDir &dir, int batch)
{
    const std::string vrt = dir.File("drawings" + std::to_string(batch) + ".vrt");
    {
        std::ofstream out(vrt);
        out << "<OGRVRTDataSource>\n";
        for (size_t i = 0; i < paths.size(); i++)
            out << "<OGRVRTLayer name=\"d" << i << "\"><SrcDataSource>" << XmlEscaped(paths[i])
                << "</SrcDataSource><SrcLayer>entities</SrcLayer></OGRVRTLayer>\n";
        out << "</OGRVRTDataSource>\n";
    }
    const std::string out = RunCapture("GDAL_SKIP=" + Quoted(skipDrivers) +
                                       " ogrinfo -ro -al -q --config DXF_INLINE_BLOCKS FALSE " + Quoted(vrt) +
                                       " 2>/dev/null");
    std::vector<std::string> parts(paths.size());
    const std::string head = "\nLayer name: d";
    size_t pos = out.find(head);
    while (pos != std::string::npos) {
        const size_t number = pos + head.size();
        const size_t next = out.find(head, number);
        const size_t index = std::strtoul(out.c_str() + number, nullptr, 10);
        if (index < parts.size()) {
            // The features named as ogrinfo names them for the drawing alone.
            std::string part = out.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
            const std::string own = "OGRFeature(d" + std::to_string(index) + ")";
            for (size_t at = part.find(own); at != std::string::npos; at = part.find(own, at))
                part.replace(at, own.size(), "OGRFeature(entities)");
            parts[index] = part;
        }
        pos = next;
    }
    return parts;
}

bool IsBinaryDxf(const std::string &path)
{
    char head[18] = {};
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    const size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    return n == sizeof head && std::memcmp(head, "AutoCAD Binary DXF", sizeof head) == 0;
}

std::vector<std::string> DxfFilesUnder(const std::vector<std::string> &folders)
{
    std::vector<std::string> files;
    for (const std::string &folder : folders) {
        const std::string root = SharedDataFile(folder);
        if (root.empty() || !fs::is_directory(root))
            continue;
        for (const auto &entry : fs::recursive_directory_iterator(root)) {
            std::string ext = entry.path().extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
            if (entry.is_regular_file() && ext == ".dxf")
                files.push_back(entry.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

struct DxfImported : DxfImportDoc {
    CDxfReadCounts counts;
    BOOL ok = FALSE;

    explicit DxfImported(const std::string &path)
    {
        CVectorReadTarget t = Target();
        CFixedTextMeasure measure;
        ok = ReadDxfFile(path, CExportMapping::Image(), t, measure, &counts);
    }
};

// Drawings whose entities ogrinfo does not list the way the reader builds
// them, and why.
const std::map<std::string, std::string> kKnownDifferences = {
    {"duplicate_handles.dxf", "damaged on purpose: entities share handles, taken here for a block's contents"},
    {"empty_handles.dxf", "damaged on purpose: entities without handles, taken here for a block's contents"},
    {"recover01.dxf", "damaged on purpose: GDAL stops reading at the damage and lists no LINE"},
    {"clusterfuzz-testcase-minimized-dxf_fuzzer-5400376672124928.dxf",
     "lines ended by CR alone, which GDAL takes and the program's text readers do not"},
    {"circle_radius_le_0.dxf", "a circle of radius 0, which GDAL lists as a line of one repeated point and the "
                               "reader counts as not read"},
    {"solid-less-than-4-vertices.dxf", "degenerate SOLIDs, which GDAL lists as lines and points"},
    {"text.dxf", "an MTEXT without classes, which looks like a TEXT in ogrinfo's listing"},
};

TEST(DxfImportInterop, RealDrawingsImportWithTheEntitiesOgrinfoLists)
{
    if (!HaveProgram("ogrinfo"))
        GTEST_SKIP() << "ogrinfo is not installed";
    const std::vector<std::string> files = DxfFilesUnder(
        {"ezdxf", "librecad", "dxf-parser", "gdal-autotest/autotest/ogr/data/dxf", "image2cad"});
    if (files.empty())
        GTEST_SKIP() << "../shared/data is absent";
    // ogrinfo's listings are taken first: one run per core, each over a
    // share of the drawings.
    const std::string skipDrivers = OtherGdalDrivers();
    std::vector<size_t> text;
    for (size_t i = 0; i < files.size(); i++)
        if (!IsBinaryDxf(files[i]))
            text.push_back(i);
    std::vector<OgrEntities> listed(files.size());
    const size_t runs = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    TempDir listings;
    std::vector<std::thread> listers(runs);
    for (size_t r = 0; r < runs; r++)
        listers[r] = std::thread([&, r] {
            const size_t begin = text.size() * r / runs, end = text.size() * (r + 1) / runs;
            std::vector<std::string> paths;
            for (size_t k = begin; k < end; k++)
                paths.push_back(files[text[k]]);
            const std::vector<std::string> parts = ListManyEntities(paths, skipDrivers, listings, static_cast<int>(r));
            for (size_t k = begin; k < end; k++)
                listed[text[k]] = ParseEntities(files[text[k]], parts[k - begin]);
        });
    for (std::thread &t : listers)
        t.join();

    QuietUiServices quiet;
    ScopedUi scope(quiet);
    long compared = 0, binaries = 0, classed = 0, lines = 0, texts = 0, points = 0;
    for (size_t fileIndex = 0; fileIndex < files.size(); fileIndex++) {
        const std::string &path = files[fileIndex];
        SCOPED_TRACE(path);
        const std::string name = fs::path(path).filename().string();
        if (IsBinaryDxf(path)) {
            RecordingUiServices ui;
            ScopedUi inner(ui);
            DxfImported doc(path);
            EXPECT_FALSE(doc.ok);
            EXPECT_EQ(ui.Messages(), std::vector<std::string>{kDxfReadError});
            EXPECT_EQ(doc.lines.GetCount() + doc.points.GetCount() + doc.notes.GetCount(), 0);
            binaries++;
            continue;
        }
        DxfImported doc(path);
        // A drawing of which nothing could be read is not imported, nor is
        // a file without a single SECTION line (no DXF file at all).
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const bool sectioned =
            std::regex_search(bytes, std::regex("(^|\n)[ \t]*SECTION[ \t]*\r?(\n|$)", std::regex::icase));
        // Files cut short or damaged are refused whole (ogrinfo reports
        // errors in them too): one ends inside its ENTITIES section, one
        // has an empty line where a group code belongs.
        const bool damaged = name == "header_extended.dxf" || name == "insert-too-many-errors.dxf";
        EXPECT_EQ(doc.ok, !damaged && sectioned && (doc.counts.entities == 0 || doc.counts.Made() > 0)) << path;
        if (damaged)
            continue;
        const OgrEntities &ogr = listed[fileIndex];
        if (kKnownDifferences.count(name))
            continue;
        const CDxfReadCounts &n = doc.counts;
        // One line per drawing, so that a difference shows every count.
        auto counts = [](long l, long pl, long lw, long c, long a, long pt, long t) {
            return FormatC("LINE %ld POLYLINE %ld LWPOLYLINE %ld CIRCLE %ld ARC %ld POINT %ld TEXT %ld", l, pl, lw,
                           c, a, pt, t);
        };
        if (ogr.classed) {
            EXPECT_EQ(counts(n.lines, n.polylines, n.lwpolylines, n.circles, n.arcs, n.points, n.texts),
                      counts(ogr.line, ogr.polyline, ogr.lwpolyline, ogr.circle, ogr.arc, ogr.point, ogr.text));
            classed++;
        } else {
            // Without classes the line-like entities count together.
            EXPECT_EQ(counts(n.lines + n.polylines + n.lwpolylines + n.circles + n.arcs, 0, 0, 0, 0, n.points, n.texts),
                      counts(ogr.line + ogr.polyline + ogr.lwpolyline + ogr.circle + ogr.arc + ogr.unclassedLines, 0,
                             0, 0, 0, ogr.point, ogr.text));
        }
        lines += n.lines + n.polylines + n.lwpolylines;
        texts += n.texts;
        points += n.points;
        compared++;
    }
    std::printf("%ld drawings compared (%ld by entity classes), %ld binary refused; %ld lines, %ld texts, "
                "%ld points\n",
                compared, classed, binaries, lines, texts, points);
    EXPECT_GT(binaries, 0);
    EXPECT_GT(compared, 200);
}

// A shapefile layer written into DXF by ogr2ogr imports vertex for vertex
// (the file's y as it stands: the plain import takes coordinates as pixels).
TEST(DxfImportInterop, Ogr2ogrOutputImportsEqualToTheSource)
{
    if (!HaveProgram("ogr2ogr") || !HaveProgram("ogrinfo"))
        GTEST_SKIP() << "GDAL's programs are not installed";
    const std::string lineLayer = SharedDataFile("rgdal/inst/vectors/kiritimati_primary_roads.shp");
    if (lineLayer.empty() || !fs::exists(lineLayer))
        GTEST_SKIP() << "../shared/data is absent";
    TempDir dir;
    const std::string dxf = dir.File("layer.dxf");
    ASSERT_EQ(std::system(("ogr2ogr -f DXF " + Quoted(dxf) + " " + Quoted(lineLayer) + " >/dev/null 2>&1").c_str()), 0);
    // The source's vertices, as GDAL reads them.
    const std::string wkt = RunCapture("ogrinfo -ro -al -q -geom=ISO " + Quoted(lineLayer) + " 2>/dev/null");
    std::vector<std::vector<std::pair<double, double>>> sourceLines;
    const std::regex lineString("(MULTI)?LINESTRING[^(]*\\(([^\\n]*)\\)");
    for (std::sregex_iterator it(wkt.begin(), wkt.end(), lineString), end; it != end; ++it) {
        std::string body = (*it)[2];
        // Each part of a multi-line is its own line.
        std::vector<std::string> parts;
        std::string part;
        for (char c : body) {
            if (c == '(')
                part.clear();
            else if (c == ')') {
                parts.push_back(part);
                part.clear();
            } else
                part += c;
        }
        if (!part.empty())
            parts.push_back(part);
        for (const std::string &p : parts) {
            std::vector<std::pair<double, double>> pts;
            std::stringstream ss(p);
            std::string vertex;
            while (std::getline(ss, vertex, ',')) {
                std::stringstream vs(vertex);
                double x, y;
                if (vs >> x >> y)
                    pts.emplace_back(x, y);
            }
            if (pts.size() >= 2)
                sourceLines.push_back(pts);
        }
    }
    ASSERT_FALSE(sourceLines.empty());

    QuietUiServices quiet;
    ScopedUi scope(quiet);
    DxfImported doc(dxf);
    ASSERT_TRUE(doc.ok);
    ASSERT_EQ(doc.lines.GetCount(), static_cast<int>(sourceLines.size()));
    size_t i = 0;
    long vertices = 0;
    for (const auto &c : doc.lines) {
        const auto &src = sourceLines[i++];
        ASSERT_EQ(c->GetCount(), static_cast<int>(src.size()));
        for (size_t k = 0; k < src.size(); k++) {
            const double tolX = std::max(1e-6, std::fabs(src[k].first) * 1e-7);
            const double tolY = std::max(1e-6, std::fabs(src[k].second) * 1e-7);
            EXPECT_NEAR(c->At(static_cast<int>(k)).x, src[k].first, tolX);
            EXPECT_NEAR(c->At(static_cast<int>(k)).y, src[k].second, tolY);
            vertices++;
        }
    }
    std::printf("%zu lines, %ld vertices equal to the source\n", sourceLines.size(), vertices);
}

} // namespace

// GDAL writes polygons to DXF as HATCH entities: each ring it lists comes
// back as one closed line, vertex for vertex.
TEST(DxfImportInterop, HatchRingsAsGdalWritesThem)
{
    if (!testcmd::HaveProgram("ogr2ogr") || !testcmd::HaveProgram("ogrinfo"))
        GTEST_SKIP() << "ogr2ogr or ogrinfo is not installed";
    const std::string shp = SharedDataFile("rgdal/inst/vectors/scot_BNG.shp");
    if (shp.empty())
        GTEST_SKIP() << "../shared/data is absent";
    TempDir dir;
    const std::string dxf = dir.File("scot.dxf");
    int status = -1;
    testcmd::RunCapture("ogr2ogr -f DXF " + dxf + " " + shp + " 2>&1", &status);
    ASSERT_EQ(status, 0);
    // Rings and vertices as GDAL reads its own file (closing vertex included).
    const std::string info = testcmd::RunCapture("ogrinfo -ro -al -q " + dxf + " 2>&1");
    long rings = 0, vertices = 0;
    const std::regex ring(R"(\(([-0-9. ,]+)\))");
    for (auto it = std::sregex_iterator(info.begin(), info.end(), ring); it != std::sregex_iterator(); ++it) {
        rings++;
        const std::string v = (*it)[1].str();
        vertices += static_cast<long>(std::count(v.begin(), v.end(), ',')) + 1;
    }
    QuietUiServices quiet;
    ScopedUi scope(quiet);
    DxfImportDoc doc;
    CVectorReadTarget target = doc.Target();
    CDxfReadCounts n;
    ASSERT_TRUE(ReadDxfFile(dxf, CExportMapping::Image(), target, TextMeasure(), &n));
    EXPECT_GT(rings, 100);
    EXPECT_EQ(n.hatchRings, rings);
    long ours = 0;
    for (const CChain *c : doc.lines) {
        EXPECT_TRUE(c->IsClosed(0));
        ours += c->GetCount();
    }
    EXPECT_EQ(ours, vertices);
    EXPECT_TRUE(n.notRead.empty());
}

// Block references as GDAL places them: three turned and scaled inserts of
// a two-line block, an array of it, and a block that places it in turn.
// Every line GDAL lists comes back, at its coordinates.
TEST(DxfImportInterop, InsertsWhereGdalPutsThem)
{
    if (!testcmd::HaveProgram("ogrinfo"))
        GTEST_SKIP() << "ogrinfo is not installed";
    const char *pairs[] = {
        "0", "SECTION", "2", "HEADER", "9", "$ACADVER", "1", "AC1009", "0", "ENDSEC",
        "0", "SECTION", "2", "BLOCKS",
        "0", "BLOCK", "8", "0", "2", "PAIR", "70", "0", "10", "1", "20", "1", "30", "0",
        "0", "LINE", "8", "0", "10", "1", "20", "1", "30", "0", "11", "3", "21", "1", "31", "0",
        "0", "LINE", "8", "Walls", "10", "1", "20", "1", "30", "0", "11", "1.5", "21", "2", "31", "0",
        "0", "ENDBLK", "8", "0",
        "0", "BLOCK", "8", "0", "2", "NEST", "70", "0", "10", "0", "20", "0", "30", "0",
        "0", "INSERT", "8", "0", "2", "PAIR", "10", "10", "20", "0", "30", "0", "41", "0.5", "42", "2", "50", "45",
        "0", "ENDBLK", "8", "0",
        "0", "ENDSEC",
        "0", "SECTION", "2", "ENTITIES",
        "0", "INSERT", "8", "A", "2", "PAIR", "10", "100", "20", "100", "30", "0", "41", "2", "42", "3", "50", "90",
        "0", "INSERT", "8", "A", "2", "PAIR", "10", "-5", "20", "7", "30", "0", "41", "1.5", "42", "1.5", "50", "30",
        "0", "INSERT", "8", "A", "2", "PAIR", "10", "40", "20", "-20", "30", "0", "41", "0.25", "42", "4", "50", "200",
        "0", "INSERT", "8", "A", "2", "PAIR", "10", "0", "20", "0", "30", "0", "70", "3", "71", "2", "44", "10", "45",
        "20",
        "0", "INSERT", "8", "B", "2", "NEST", "10", "500", "20", "0", "30", "0", "41", "3", "42", "3", "50", "-60",
        "0", "ENDSEC", "0", "EOF"};
    TempDir dir;
    const std::string path = dir.File("inserts.dxf");
    {
        std::ofstream out(path, std::ios::binary);
        for (const char *p : pairs)
            out << p << "\n";
    }
    // GDAL's lines, each as its vertices rounded to thousandths.
    auto key = [](double x0, double y0, double x1, double y1) {
        return FormatC("%.3f %.3f %.3f %.3f", x0 + 0.0, y0 + 0.0, x1 + 0.0, y1 + 0.0);
    };
    const std::string info = RunCapture("ogrinfo -ro -al -q " + Quoted(path) + " 2>/dev/null");
    std::multiset<std::string> gdal, ours;
    // GDAL gathers an insert's lines into one multi-line: each part counts.
    const std::regex line(R"(\(([-0-9.e]+) ([-0-9.e]+)(?: [-0-9.e]+)?,([-0-9.e]+) ([-0-9.e]+)(?: [-0-9.e]+)?\))");
    for (auto it = std::sregex_iterator(info.begin(), info.end(), line); it != std::sregex_iterator(); ++it)
        gdal.insert(key(std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])));
    QuietUiServices quiet;
    ScopedUi scope(quiet);
    DxfImported doc(path);
    ASSERT_TRUE(doc.ok);
    for (const CChain *c : doc.lines) {
        ASSERT_EQ(c->GetCount(), 2);
        ours.insert(key(c->At(0).x, c->At(0).y, c->At(1).x, c->At(1).y));
    }
    EXPECT_EQ(gdal.size(), 2u * (3 + 6 + 1));
    EXPECT_EQ(ours, gdal);
    EXPECT_EQ(doc.counts.inserts, 5);
}
