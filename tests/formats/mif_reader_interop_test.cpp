// The MIF/MID reader against GDAL: the Geoscience Australia layers give
// the features ogrinfo lists (one line per polyline section or region
// polygon, the first MID value as the ID), GDAL's own MIF test files and
// the odd files beside them read without harm, and a layer written again
// by ogr2ogr reads as the original.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <dirent.h>
#include <sstream>
#include <string>
#include <vector>

#include "formats/FormatRegistry.h"
#include "platform/UiServices.h"
#include "support/Commands.h"
#include "support/TestSupport.h"
#include "vector/ChainList.h"
#include "vector/Note.h"
#include "vector/PtList.h"

namespace {

// Float coordinates of about 150 degrees are exact to about 1e-5.
constexpr double kTolerance = 2e-5;

using Part = std::vector<std::pair<double, double>>;

struct OgrFeature {
    std::string kind; // POINT, LINESTRING, MULTILINESTRING, POLYGON, MULTIPOLYGON; "" none
    std::string firstValue;
    std::vector<Part> parts;
};

// The coordinate lists of a WKT geometry, innermost first to last.
std::vector<Part> WktParts(const std::string &wkt)
{
    std::vector<Part> parts;
    for (size_t i = 0; i < wkt.size(); i++) {
        if (wkt[i] != '(' || (i + 1 < wkt.size() && wkt[i + 1] == '('))
            continue;
        Part part;
        const char *s = wkt.c_str() + i + 1;
        for (;;) {
            char *end;
            const double x = std::strtod(s, &end);
            const double y = std::strtod(end, &end);
            part.emplace_back(x, y);
            s = end;
            if (*s != ',')
                break;
            s++;
        }
        i = static_cast<size_t>(s - wkt.c_str());
        parts.push_back(part);
    }
    return parts;
}

std::vector<OgrFeature> OgrFeatures(const std::string &path)
{
    std::vector<OgrFeature> features;
    std::istringstream out(testcmd::RunCapture("ogrinfo -ro -al -q '" + path + "' 2>/dev/null"));
    std::string line;
    bool wantFirst = false;
    while (std::getline(out, line)) {
        if (line.rfind("OGRFeature(", 0) == 0) {
            features.emplace_back();
            wantFirst = true;
            continue;
        }
        if (features.empty() || line.rfind("  ", 0) != 0)
            continue;
        const size_t eq = line.find(") = ");
        if (eq != std::string::npos && line.find(" (") < eq) {
            if (wantFirst)
                features.back().firstValue = line.substr(eq + 4);
            wantFirst = false;
            continue;
        }
        for (const char *kind : {"POINT", "LINESTRING", "MULTILINESTRING", "POLYGON", "MULTIPOLYGON"})
            if (line.compare(2, std::string(kind).size() + 2, std::string(kind) + " (") == 0) {
                features.back().kind = kind;
                features.back().parts = WktParts(line.substr(2));
            }
    }
    return features;
}

struct MifImported {
    CChainList lines;
    CPtList points;
    CNoteList notes;
    RecordingUiServices ui;
    BOOL result = FALSE;

    explicit MifImported(const std::string &path)
    {
        ScopedUi scope(ui);
        CVectorReadTarget target;
        target.lines = &lines;
        target.points = &points;
        target.notes = &notes;
        result = VectorFormats().ReaderForPath(path)->Read(path, CExportMapping::Image(), target);
    }
};

// GDAL closes a region's ring the file leaves open; we keep it as written.
bool SamePart(const std::vector<CPointf> &ours, Part theirs)
{
    if (theirs.size() == ours.size() + 1 && theirs.size() > 1 && theirs.front() == theirs.back())
        theirs.pop_back();
    if (ours.size() != theirs.size())
        return false;
    for (size_t i = 0; i < ours.size(); i++)
        if (std::fabs(ours[i].x - theirs[i].first) > kTolerance || std::fabs(ours[i].y - theirs[i].second) > kTolerance)
            return false;
    return true;
}

// Our lines, points and IDs against GDAL's features of the same file.
// Lines come in the file's order; GDAL may order the rings of a region
// by containment, so regions compare as a set of rings.
void ExpectSameAsGdal(const std::string &path)
{
    const std::vector<OgrFeature> features = OgrFeatures(path);
    ASSERT_FALSE(features.empty()) << path;
    MifImported ours(path);
    EXPECT_EQ(ours.result, TRUE) << path;
    EXPECT_TRUE(ours.ui.Messages().empty()) << path;
    auto line = ours.lines.begin();
    auto point = ours.points.begin();
    size_t wantLines = 0, wantPoints = 0;
    for (const OgrFeature &f : features) {
        const float id = static_cast<float>(std::strtod(f.firstValue.c_str(), nullptr));
        if (f.kind == "POINT") {
            wantPoints++;
            ASSERT_NE(point, ours.points.end()) << path;
            EXPECT_TRUE(SamePart({CPointf((*point)->x, (*point)->y)}, f.parts.at(0))) << path;
            EXPECT_FLOAT_EQ((*point)->id, id) << path;
            ++point;
            continue;
        }
        if (f.kind.empty())
            continue;
        wantLines += f.parts.size();
        std::vector<const CChain *> group;
        for (size_t k = 0; k < f.parts.size() && line != ours.lines.end(); k++, ++line)
            group.push_back(*line);
        ASSERT_EQ(group.size(), f.parts.size()) << path;
        EXPECT_FLOAT_EQ(group.back()->m_id, id) << path;
        const bool areas = f.kind.find("POLYGON") != std::string::npos;
        for (size_t k = 0; k < group.size(); k++) {
            if (!areas) {
                EXPECT_TRUE(SamePart(group[k]->Points(), f.parts[k])) << path << " part " << k;
                continue;
            }
            const bool found = std::any_of(f.parts.begin(), f.parts.end(), [&](const Part &p) {
                return SamePart(group[k]->Points(), p);
            });
            EXPECT_TRUE(found) << path << " ring " << k;
        }
    }
    EXPECT_EQ(static_cast<size_t>(ours.lines.GetCount()), wantLines) << path;
    EXPECT_EQ(static_cast<size_t>(ours.points.GetCount()), wantPoints) << path;
}

std::vector<std::string> MifFilesIn(const std::string &folder)
{
    std::vector<std::string> files;
    if (DIR *d = opendir(folder.c_str())) {
        while (dirent *e = readdir(d)) {
            const std::string name = e->d_name;
            if (LowerExtension(name) == "mif")
                files.push_back(folder + "/" + name);
        }
        closedir(d);
    }
    std::sort(files.begin(), files.end());
    return files;
}

const char *const kGaFolder = "mapinfo2kml/mapinfo2kml/TestData";

} // namespace

TEST(MifReaderInterop, GeoscienceAustraliaLayersAsGdalReadsThem)
{
    const std::string folder = SharedDataFile(kGaFolder);
    if (folder.empty() || !testcmd::HaveProgram("ogrinfo"))
        GTEST_SKIP() << "needs ../shared/data and GDAL's ogrinfo";
    int layers = 0;
    for (const std::string &path : MifFilesIn(folder)) {
        if (path.find("goh.mif") != std::string::npos || path.find("testfail.mif") != std::string::npos)
            continue; // damaged: below
        ExpectSameAsGdal(path);
        layers++;
    }
    EXPECT_EQ(layers, 28);
}

TEST(MifReaderInterop, OddAndDamagedFilesReadWithoutHarm)
{
    const std::string data = SharedDataFile("");
    if (data.empty())
        GTEST_SKIP() << "needs ../shared/data";
    std::vector<std::string> files = MifFilesIn(data + "gdal-autotest/autotest/ogr/data/mitab");
    for (const char *other : {"rgdal/inst/vectors", "mapserver/msautotest/gdal/data", kGaFolder})
        for (const std::string &f : MifFilesIn(data + other))
            files.push_back(f);
    ASSERT_GE(files.size(), 10u);
    for (const std::string &path : files) {
        MifImported ours(path);
        // No header at all, and a header after an empty first line.
        if (path.find("goh.mif") != std::string::npos || path.find("testfail.mif") != std::string::npos) {
            EXPECT_EQ(ours.result, FALSE);
            EXPECT_EQ(ours.ui.Messages(), std::vector<std::string>{"This is not MapInfo Mid File\n"});
        }
    }
    // Every kind of object, with the forms GDAL's test file mixes.
    MifImported all(data + "gdal-autotest/autotest/ogr/data/mitab/all_geoms.mif");
    EXPECT_EQ(all.result, TRUE);
    // 3 points, a multipoint of 2, and the collection's multipoint of 2.
    EXPECT_EQ(all.points.GetCount(), 7);
    EXPECT_EQ(all.notes.GetCount(), 1);
    // Line, 2 plines, 2 sections, rect, roundrect, ellipse, 2 arcs, region,
    // and the region and line of the collection.
    EXPECT_EQ(all.lines.GetCount(), 13);
    // A MID row with a quoted value over three lines keeps the rows aligned.
    MifImported multi(data + "gdal-autotest/autotest/ogr/data/mitab/multilinemid.mif");
    EXPECT_EQ(multi.lines.GetCount(), 2);
    if (testcmd::HaveProgram("ogrinfo"))
        ExpectSameAsGdal(data + "rgdal/inst/vectors/ps_cant_31.MIF");
}

TEST(MifReaderInterop, LayerWrittenAgainByOgr2ogrReadsAsTheOriginal)
{
    const std::string folder = SharedDataFile(kGaFolder);
    if (folder.empty() || !testcmd::HaveProgram("ogr2ogr"))
        GTEST_SKIP() << "needs ../shared/data and GDAL's ogr2ogr";
    TempDir dir;
    for (const char *layer : {"g5615m_l", "g5615a_p", "g5615q_r"}) {
        const std::string source = folder + "/" + layer + ".mif";
        const std::string copy = dir.File(std::string(layer) + ".mif");
        int status = -1;
        testcmd::RunCapture("ogr2ogr -f 'MapInfo File' -dsco FORMAT=MIF '" + copy + "' '" + source + "' 2>&1",
                            &status);
        ASSERT_EQ(status, 0) << layer;
        MifImported a(source), b(copy);
        EXPECT_EQ(b.result, TRUE);
        ASSERT_EQ(a.lines.GetCount(), b.lines.GetCount()) << layer;
        ASSERT_EQ(a.points.GetCount(), b.points.GetCount()) << layer;
        EXPECT_GT(a.lines.GetCount() + a.points.GetCount(), 10);
        auto lb = b.lines.begin();
        for (const CChain *la : a.lines) {
            Part copied;
            for (const CPointf &p : (*lb)->Points())
                copied.emplace_back(p.x, p.y);
            EXPECT_TRUE(SamePart(la->Points(), copied)) << layer;
            EXPECT_FLOAT_EQ(la->m_id, (*lb)->m_id) << layer;
            ++lb;
        }
        auto pb = b.points.begin();
        for (const PtItem *pa : a.points) {
            EXPECT_NEAR(pa->x, (*pb)->x, kTolerance);
            EXPECT_NEAR(pa->y, (*pb)->y, kTolerance);
            EXPECT_FLOAT_EQ(pa->id, (*pb)->id);
            ++pb;
        }
    }
}
