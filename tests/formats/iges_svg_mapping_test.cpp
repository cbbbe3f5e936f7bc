// IGES and SVG start from the mapping every other export starts from: map
// coordinates once the sheet has a world file or control points. IGES
// declares the unit its coordinates are in (metres, feet, degrees, paper
// space's inches), and SVG keeps fractions of a pixel.
#include <gtest/gtest.h>

#include <string>

#include "formats/ExportTestSupport.h"
#include "formats/FormatRegistry.h"
#include "formats/IgesFile.h"
#include "platform/UiServices.h"
#include "support/TestSupport.h"
#include "vector/Note.h"

namespace {

// The global section's data, its records joined (a parameter never runs
// over into the next record).
std::string IgesGlobal(const std::string &text)
{
    std::string global;
    for (size_t at = 0; at + 81 <= text.size(); at += 81)
        if (text[at + 72] == 'G') {
            std::string g = text.substr(at, 72);
            g.erase(g.find_last_not_of(' ') + 1);
            global += g;
        }
    return global;
}

// The parameter data of the first entity, its records joined.
std::string IgesFirstParameters(const std::string &text)
{
    std::string data;
    for (size_t at = 0; at + 81 <= text.size(); at += 81)
        if (text[at + 72] == 'P') {
            std::string d = text.substr(at, 64);
            d.erase(d.find_last_not_of(' ') + 1);
            data += d;
            if (data.back() == ';')
                break;
        }
    return data;
}

// A sheet of 200 x 100 pixels with one line and one note, quiet so that
// every export takes its initial options.
void MakeMappingSheet(CZelDoc &doc)
{
    doc.SetQuiet(TRUE);
    RECT ws{0, 0, 199, 99};
    ASSERT_TRUE(doc.SetWorkspaceRect(&ws));
    AddLine(*doc.Vectors().EditLines(), 0, 7, {{10.25f, 20.5f}, {150.5f, 80.75f}});
    RECT note{40, 30, 90, 45};
    doc.Vectors().EditNotes()->AddNote(note, "Hill");
}

} // namespace

TEST(IgesSvgMapping, IgesUnitsOfTheCoordinateSystem)
{
    struct Case {
        const char *coordSys;
        int flag;
        const char *name;
        int decimals;
    } cases[] = {
        {"EPSG:32633", 6, "M", 3},  // UTM, metres
        {"EPSG:2222", 4, "FT", 3},  // Arizona East, international feet
        {"EPSG:3435", 4, "FT", 3},  // Illinois East, US survey feet
        {"EPSG:4326", 3, "DEG", 8}, // longitude and latitude
        {"", 6, "M", 3},            // no system: metres, as our raster tables say
    };
    for (const Case &c : cases) {
        const IgesUnits u = IgesUnitsOfSystem(c.coordSys);
        EXPECT_EQ(u.flag, c.flag) << c.coordSys;
        EXPECT_EQ(u.name, c.name) << c.coordSys;
        EXPECT_EQ(u.decimals, c.decimals) << c.coordSys;
    }
    EXPECT_EQ(IgesUnitsOfPaper(2).name, "IN");
    EXPECT_EQ(IgesUnitsOfPaper(3).flag, 10);
    EXPECT_EQ(IgesUnitsOfPaper(1).name, "MM");
}

TEST(IgesSvgMapping, IgesStartsInMapCoordinatesAndDeclaresTheirUnit)
{
    TempDir dir;
    RecordingUiServices ui;
    ScopedUi scope(ui);
    struct Case {
        const char *coordSys;
        double pixel, west, north;
        const char *units;      // flag and name in the global section
        const char *resolution; // and the smallest difference written
        const char *first;      // the first vertex
    } cases[] = {
        {"EPSG:32633", 2.0, 400000.0, 5000000.0, "6,1HM,", ".001D0,4999959.000D0,", "400020.500,4999959.000,"},
        {"EPSG:4326", 0.0001, 15.0, 45.0, "3,3HDEG,", "1.0D-8,256.000D0,", "15.00102500,44.99795000,"},
        // Pixels of 0.1 m in degrees keep a hundredth of theirs.
        {"EPSG:4326", 9e-7, 15.0, 45.0, "3,3HDEG,", "1.0D-9,256.000D0,", "15.000009225,44.999981550,"},
        // No system known: metres, as the raster tables declare.
        {"", 2.0, 400000.0, 5000000.0, "6,1HM,", ".001D0,4999959.000D0,", "400020.500,4999959.000,"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.coordSys);
        CZelDoc doc;
        MakeMappingSheet(doc);
        doc.Georef().EditWorldFile()->Set(c.pixel, 0.0, c.west, 0.0, -c.pixel, c.north);
        doc.Georef().SetCoordSys(c.coordSys);
        const std::string path = dir.File("map.igs");
        ASSERT_TRUE(doc.ExportVector(path.c_str(), kExportIges)) << testing::PrintToString(ui.Messages());
        const std::string text = ReadFileBytes(path);
        const std::string global = IgesGlobal(text);
        EXPECT_NE(global.find(std::string("1.0D0,") + c.units), std::string::npos) << global;
        EXPECT_NE(global.find(c.resolution), std::string::npos) << global;
        EXPECT_EQ(IgesFirstParameters(text).rfind(std::string("106,2,2,") + c.first, 0), 0u)
            << IgesFirstParameters(text);
    }

    // Without a georeference the pixels stay as they were declared; paper
    // space is in the image's resolution unit.
    CZelDoc doc;
    MakeMappingSheet(doc);
    const std::string path = dir.File("pixels.igs");
    ASSERT_TRUE(doc.ExportVector(path.c_str(), kExportIges));
    EXPECT_NE(IgesGlobal(ReadFileBytes(path)).find("1.0D0,2,2HMM,"), std::string::npos);
    EXPECT_EQ(IgesFirstParameters(ReadFileBytes(path)).rfind("106,2,2,10.250,20.500,7.000,", 0), 0u);
    doc.Raster().EditImage()->xResolution = doc.Raster().EditImage()->yResolution = 50.0f;
    doc.Raster().EditImage()->resolutionUnit = 2;
    CIgesExportOptions paper(nullptr);
    paper.method = kIgesPaperSpace;
    ASSERT_TRUE(doc.ExportVector(path.c_str(), kExportIges, CVectorExport::Given(paper)));
    EXPECT_NE(IgesGlobal(ReadFileBytes(path)).find("1.0D0,1,2HIN,"), std::string::npos);
    EXPECT_EQ(IgesFirstParameters(ReadFileBytes(path)).rfind("106,2,2,0.205,1.570,", 0), 0u);
}

TEST(IgesSvgMapping, SvgStartsInMapCoordinatesWithFractions)
{
    TempDir dir;
    RecordingUiServices ui;
    ScopedUi scope(ui);

    // Pixels: fractions kept, the notes at their corner.
    CZelDoc pixels;
    MakeMappingSheet(pixels);
    const std::string plain = dir.File("pixels.svg");
    ASSERT_TRUE(pixels.ExportVector(plain.c_str(), kExportSvg));
    const std::string p = ReadFileBytes(plain);
    EXPECT_NE(p.find("viewBox=\"0 0 199 99\""), std::string::npos) << p;
    EXPECT_NE(p.find(" points=\"10.25,20.5\r\n150.5,80.75\r\n\" />"), std::string::npos) << p;
    EXPECT_NE(p.find("<text x=\"40\" y=\"30\"\r\nfont-family=\"Arial\" font-size=\"40\""), std::string::npos) << p;
    EXPECT_EQ(p.find("<g "), std::string::npos);

    // A world file of 2.5 m pixels: the map's own numbers, north up.
    CZelDoc map;
    MakeMappingSheet(map);
    map.Georef().EditWorldFile()->Set(2.5, 0.0, 400000.0, 0.0, -2.5, 5000000.0);
    map.Georef().SetCoordSys("EPSG:32633");
    const std::string mapped = dir.File("map.svg");
    ASSERT_TRUE(map.ExportVector(mapped.c_str(), kExportSvg));
    const std::string m = ReadFileBytes(mapped);
    // The sheet's 200 x 100 pixels from (400000, 5000000) down.
    EXPECT_NE(m.find("viewBox=\"400000 -5000000 500 250\""), std::string::npos) << m;
    EXPECT_NE(m.find("<g transform=\"scale(1,-1)\">\r\n<polyline fill=\"none\" stroke=\"green\" stroke-width=\"5\"\r\n"
                     " points=\"400025.625,4999948.75\r\n400376.25,4999798.125\r\n\" />\r\n</g>\r\n"),
              std::string::npos)
        << m;
    // The note where its corner lies, outside the turned group so that it
    // reads upright: y is minus the northing.
    EXPECT_NE(m.find("<text x=\"400100\" y=\"-4999925\"\r\nfont-family=\"Arial\" font-size=\"100\""),
              std::string::npos)
        << m;
    EXPECT_TRUE(ui.Messages().empty()) << testing::PrintToString(ui.Messages());
}
