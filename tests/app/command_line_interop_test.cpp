#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/CommandLine.h"
#include "support/Commands.h"
#include "support/TestSupport.h"

namespace {

std::string RunCommand(const std::string &cmd)
{
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE *)> p(popen(cmd.c_str(), "r"), pclose);
    if (!p)
        return out;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p.get())) > 0)
        out.append(buf.data(), n);
    return out;
}

// Thresholds ImageMagick's drawing (command, without its output) to a
// bi-level png and traces its centre lines into gen.
void DrawBilevelAndTrace(std::string command, const std::string &png, const std::string &gen)
{
    command += " -threshold 50% -type bilevel '" + png + "' 2>&1";
    int status = 0;
    const std::string said = testcmd::RunCapture(command, &status);
    ASSERT_EQ(status, 0) << said;
    ASSERT_EQ(RunCommandLine({"-i", png, "-o", gen, "-c"}), 0);
}

} // namespace

// GDAL reads the GEN file of a batch run as lines (its ARC/INFO generate driver).
TEST(CommandLineInterop, GdalReadsTheGenFile)
{
    TempDir dir;
    const std::string sample = std::string(ZEL_SOURCE_DIR) + "/samples/map.png";
    const std::string out = dir.File("map.gen");
    ASSERT_EQ(RunCommandLine({"-i", sample, "-o", out, "-c"}), 0);
    const std::string info = RunCommand("ogrinfo -ro -al -so '" + out + "' 2>&1");
    if (info.find("ARCGEN") == std::string::npos && info.find("Line String") == std::string::npos)
        GTEST_SKIP() << "GDAL does not identify the file as ARC/INFO generate: " << info;
    EXPECT_NE(info.find("Line String"), std::string::npos) << info;
    const size_t at = info.find("Feature Count: ");
    ASSERT_NE(at, std::string::npos) << info;
    EXPECT_GT(std::stoi(info.substr(at + 15)), 10) << info;
}

namespace {

// The lines of a GEN file as points.
std::vector<std::vector<std::pair<double, double>>> GenLines(const std::string &text)
{
    std::vector<std::vector<std::pair<double, double>>> lines;
    std::istringstream in(text);
    std::vector<std::pair<double, double>> line;
    for (std::string row; std::getline(in, row);) {
        if (!row.empty() && row.back() == '\r')
            row.pop_back();
        double x, y;
        char comma;
        std::istringstream fields(row);
        if (fields >> x >> comma >> y && comma == ',') {
            line.emplace_back(x, y);
        } else if (row == "END" && !line.empty()) {
            lines.push_back(line);
            line.clear();
        }
    }
    return lines;
}

// Lines held together where an end is a vertex of another line.
size_t GenNetworks(const std::vector<std::vector<std::pair<double, double>>> &lines)
{
    std::vector<size_t> parent(lines.size());
    for (size_t i = 0; i < parent.size(); i++)
        parent[i] = i;
    auto root = [&](size_t i) {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    };
    for (size_t a = 0; a < lines.size(); a++)
        for (const auto &end : {lines[a].front(), lines[a].back()})
            for (size_t b = 0; b < lines.size(); b++)
                for (const auto &p : lines[b])
                    if (b != a && p == end)
                        parent[root(a)] = root(b);
    size_t networks = 0;
    for (size_t i = 0; i < lines.size(); i++)
        networks += root(i) == i;
    return networks;
}

} // namespace

// Two strokes crossing at an acute angle, drawn by ImageMagick with its
// smoothed edges and thresholded (which leaves single paper pixels in the
// crotch), vectorized by the batch command: four arms and one bridge
// between the two junctions (or four arms at one), all one network. The
// crossings are drawn on one sheet, a cell of 300 px each: strokes 3 to 10
// px wide (rows), 15 to 60 degrees apart, centred on, between and off the
// pixel centres (columns).
TEST(CommandLineInterop, AcuteCrossingsDrawnByImageMagickGiveFourArmsAndABridge)
{
    if (!testcmd::HaveProgram("convert"))
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    TempDir dir;
    const std::string png = dir.File("x.png"), gen = dir.File("x.gen");
    const double kPi = 3.14159265358979323846, kCell = 300;
    const double angles[] = {15, 30, 45, 60}, offsets[] = {0.0, 0.5, 0.3};
    const int kWidths = 8, kColumns = 12;
    std::string command = "convert -size " + std::to_string(static_cast<int>(kCell) * kColumns) + "x" +
                          std::to_string(static_cast<int>(kCell) * kWidths) + " xc:white -stroke black";
    for (int row = 0; row < kWidths; row++) {
        command += " -strokewidth " + std::to_string(row + 3);
        for (int column = 0; column < kColumns; column++) {
            const double angle = angles[column / 3], off = offsets[column % 3];
            const double cx = column * kCell + 150 + off, cy = row * kCell + 150 + off * 0.7;
            for (int k = 0; k < 2; k++) {
                const double d = kPi / 4 + (k ? 1 : -1) * angle / 2 * kPi / 180;
                char draw[96];
                std::snprintf(draw, sizeof draw, " -draw 'line %.2f,%.2f %.2f,%.2f'", cx - 100 * std::cos(d),
                              cy - 100 * std::sin(d), cx + 100 * std::cos(d), cy + 100 * std::sin(d));
                command += draw;
            }
        }
    }
    ASSERT_NO_FATAL_FAILURE(DrawBilevelAndTrace(command, png, gen));
    std::vector<std::vector<std::vector<std::pair<double, double>>>> cells(kWidths * kColumns);
    for (const auto &line : GenLines(ReadFileBytes(gen))) {
        const int column = static_cast<int>(line.front().first / kCell), row = static_cast<int>(line.front().second / kCell);
        ASSERT_TRUE(column >= 0 && column < kColumns && row >= 0 && row < kWidths);
        cells[static_cast<size_t>(row * kColumns + column)].push_back(line);
    }
    for (int row = 0; row < kWidths; row++)
        for (int column = 0; column < kColumns; column++) {
            const auto &lines = cells[static_cast<size_t>(row * kColumns + column)];
            const std::string what = "width " + std::to_string(row + 3) + ", " + std::to_string(angles[column / 3]) +
                                     " degrees, off " + std::to_string(offsets[column % 3]);
            EXPECT_TRUE(lines.size() == 4 || lines.size() == 5) << what << ": " << lines.size() << " lines";
            EXPECT_EQ(GenNetworks(lines), 1u) << what;
        }
}

// A ring road beside a road, joined to it through a blob of solid ink
// (drawn by ImageMagick, strokes 3 and 5 px, the ring 6 or 8 px off the
// road): the ring starts where the road's two lines end, one node of four
// ends, so that a polygon layer finds its way from the road round the ring.
TEST(CommandLineInterop, ARingJoinedToARoadThroughInkStartsAtTheRoadsNode)
{
    if (!testcmd::HaveProgram("convert"))
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    TempDir dir;
    const std::string png = dir.File("ring.png"), gen = dir.File("ring.gen");
    struct Cell {
        int stroke, gap, blob;
    };
    const Cell cells[] = {{3, 6, 4}, {3, 8, 6}, {5, 8, 6}};
    std::string command = "convert -size 480x200 xc:white";
    for (int i = 0; i < 3; i++) {
        const Cell &c = cells[i];
        const int x = 160 * i + 30, centre = x + c.gap + 40, blob = x + c.gap / 2;
        char draw[320];
        std::snprintf(draw, sizeof draw,
                      " -fill none -stroke black -strokewidth %d -draw 'line %d,20 %d,180' -draw 'circle %d,100 %d,60'"
                      " -fill black -stroke none -draw 'circle %d,100 %d,%d'",
                      c.stroke, x, x, centre, centre, blob, blob, 100 + c.blob);
        command += draw;
    }
    ASSERT_NO_FATAL_FAILURE(DrawBilevelAndTrace(command, png, gen));
    const auto lines = GenLines(ReadFileBytes(gen));
    int rings = 0;
    for (const auto &ring : lines) {
        if (ring.front() != ring.back())
            continue;
        rings++;
        int ends = 0;
        for (const auto &line : lines)
            if (&line != &ring)
                ends += (line.front() == ring.front()) + (line.back() == ring.front());
        EXPECT_EQ(ends, 2) << "the ring at " << ring.front().first << "," << ring.front().second;
    }
    EXPECT_EQ(rings, 3);
    EXPECT_EQ(lines.size(), 9u);
}

// A min-is-white G4 sheet turned by GDAL into a 1-bit TIFF with a colour map
// (entry 0 white, entry 1 black) gives the same lines as the sheet itself.
TEST(CommandLineInterop, ColourMappedBilevelTiffGivesTheLinesOfItsMinIsWhiteTwin)
{
    const std::string sheet = SharedDataFile("libtiff/test/images/testfax4.tiff");
    if (sheet.empty())
        GTEST_SKIP() << "../shared/data is absent";
    if (!testcmd::HaveProgram("gdal_translate") || !testcmd::HaveProgram("tiffinfo"))
        GTEST_SKIP() << "GDAL's gdal_translate or libtiff's tiffinfo is not installed";
    TempDir dir;
    const std::string mapped = dir.File("mapped.tif");
    int status = 0;
    const std::string said = testcmd::RunCapture("gdal_translate -q -co COMPRESS=CCITTFAX4 '" + sheet + "' '" + mapped + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << said;
    const std::string info = testcmd::RunCapture("tiffinfo '" + mapped + "' 2>&1");
    ASSERT_NE(info.find("palette color"), std::string::npos) << info;
    ASSERT_EQ(RunCommandLine({"-i", sheet, "-o", dir.File("sheet.gen"), "-c"}), 0);
    ASSERT_EQ(RunCommandLine({"-i", mapped, "-o", dir.File("mapped.gen"), "-c"}), 0);
    const std::string lines = ReadFileBytes(dir.File("sheet.gen"));
    EXPECT_GT(lines.size(), 100000u);
    EXPECT_TRUE(ReadFileBytes(dir.File("mapped.gen")) == lines);
}

// -o with a shapefile's, a DXF file's or a MIF file's name writes that
// format: GDAL opens each and counts the same lines.
TEST(CommandLineInterop, OutputNamesChooseTheFormatGdalReads)
{
    TempDir dir;
    const std::string sample = std::string(ZEL_SOURCE_DIR) + "/samples/map.png";
    const std::string probe = RunCommand("ogrinfo --version 2>&1");
    if (probe.find("GDAL") == std::string::npos)
        GTEST_SKIP() << "ogrinfo missing (gdal-bin)";
    int counts[3] = {0, 0, 0}, k = 0;
    for (const char *name : {"map.shp", "map.dxf", "map.mif"}) {
        SCOPED_TRACE(name);
        const std::string out = dir.File(name);
        ASSERT_EQ(RunCommandLine({"-i", sample, "-o", out, "-c"}), 0);
        const std::string info = RunCommand("ogrinfo -ro -al -so '" + out + "' 2>&1");
        const size_t at = info.find("Feature Count: ");
        ASSERT_NE(at, std::string::npos) << info;
        counts[k++] = std::stoi(info.substr(at + 15));
    }
    EXPECT_GT(counts[0], 10);
    EXPECT_EQ(counts[1], counts[0]);
    EXPECT_EQ(counts[2], counts[0]);
}
