// What the document does when a georeference file beside its image cannot
// be read, and when an imported file declares a coordinate system.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/ZelDoc.h"
#include "formats/ExportOptions.h"
#include "platform/UiServices.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

const char kUtm4North[] =
    "PROJCS[\"WGS_1984_UTM_Zone_4N\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,"
    "298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_"
    "Mercator\"],PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_"
    "Meridian\",-159.0],PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\","
    "1.0]]";

// A shapefile set of one line in the sheet's pixel range, written by the
// program itself, with the .prj text given ("" none).
std::string LineSet(const TempDir &dir, const std::string &name, const std::string &prj)
{
    CZelDoc doc;
    doc.SetWorkspace(RECT{0, 0, 400, 300});
    CChain *c = doc.Vectors().EditLines(DocEditCount::NotCounted)->NewChain();
    c->AddPoint(CPointf(10, 10));
    c->AddPoint(CPointf(200, 150));
    const std::string path = dir.File(name + ".shp");
    EXPECT_TRUE(doc.ExportVector(path.c_str(), kExportShape, CVectorExport::BatchLines(FALSE)));
    if (!prj.empty())
        WriteFileBytes(dir.File(name + ".prj"), prj);
    return path;
}

} // namespace

// A KML box missing one of its values places nothing: the file's reason is
// given, and an export that needs map coordinates fails with it instead of
// writing pixels as if they were map coordinates.
TEST(GeorefFailures, UnreadableKmlBesideTheImageFailsTheMappedExport)
{
    TempDir dir;
    RecordingUiServices ui;
    ScopedUi scope(ui);
    const std::string image = WriteGreyTiff(dir, "sheet.tif", 80, 40);
    WriteFileBytes(dir.File("sheet.kml"), "<LatLonBox>\n  <north>50</north>\n  <south>49</south>\n"
                                          "  <west>10</west>\n</LatLonBox>\n");
    CZelDoc doc;
    doc.SetQuiet(true);
    ASSERT_TRUE(doc.OnOpenDocument(image.c_str()));
    EXPECT_TRUE(doc.Georef().ControlPoints().IsEmpty());
    EXPECT_NE(
        doc.Georef().GeoreferenceFailure().find("Error reading KML file. sheet.kml has no LatLonBox value <east>"),
        std::string::npos)
        << doc.Georef().GeoreferenceFailure();
    CChain *c = doc.Vectors().EditLines(DocEditCount::NotCounted)->NewChain();
    c->AddPoint(CPointf(1, 1));
    c->AddPoint(CPointf(30, 20));

    ui.events.clear();
    EXPECT_FALSE(doc.ExecuteScriptLine("ExportVector BiLinear SHP"));
    EXPECT_FALSE(FileExists(dir.File("sheet.SHP")));
    ASSERT_FALSE(ui.Messages().empty());
    EXPECT_NE(ui.Messages().back().find("sheet.kml has no LatLonBox value <east>"), std::string::npos)
        << ui.Messages().back();

    // A box read later georeferences the sheet, and the export goes out.
    WriteFileBytes(dir.File("good.kml"), "<north>50</north>\n<south>49</south>\n<east>11</east>\n<west>10</west>\n");
    EXPECT_TRUE(doc.ExecuteScriptLine(("LoadControlPoints " + dir.File("good.kml")).c_str()));
    EXPECT_EQ(doc.Georef().ControlPoints().GetCount(), 4);
    EXPECT_TRUE(doc.Georef().GeoreferenceFailure().empty());
    EXPECT_TRUE(doc.ExecuteScriptLine("ExportVector BiLinear SHP"));
    EXPECT_TRUE(FileExists(dir.File("sheet.SHP")));
}

// A KML line whose tag holds no number names the line.
TEST(GeorefFailures, KmlReasonsNameTheFault)
{
    TempDir dir;
    WriteFileBytes(dir.File("bad.kml"), "<north>50</north>\n<south>x</south>\n<east>11</east>\n<west>10</west>\n");
    CControlPtList points;
    std::string reason;
    EXPECT_FALSE(points.ReadKmlCorners(dir.File("bad.kml").c_str(), 10, 10, &reason));
    EXPECT_EQ(reason, "bad.kml: line 2 holds <south> without a number before </south>.");
    EXPECT_FALSE(points.ReadKmlCorners(dir.File("none.kml").c_str(), 10, 10, &reason));
    EXPECT_EQ(reason, "none.kml cannot be opened.");
}

// A file's system becomes the document's only where the file's numbers are
// the document's map coordinates, and never over one the document has.
TEST(GeorefFailures, ImportAdoptsTheFilesSystemOnlyWhereItHolds)
{
    TempDir dir;
    RecordingUiServices ui;
    ScopedUi scope(ui);
    const std::string withPrj = LineSet(dir, "roads", kUtm4North);
    {
        CZelDoc doc;
        ASSERT_TRUE(doc.ImportVector(withPrj.c_str()));
        EXPECT_EQ(doc.Georef().CoordSys(), "EPSG:32604");
    }
    {
        // Read as the pixels of an image: they say nothing of its map.
        CZelDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(WriteGreyTiff(dir, "scan.tif", 400, 300).c_str()));
        ASSERT_TRUE(doc.ImportVector(withPrj.c_str()));
        EXPECT_EQ(doc.Georef().CoordSys(), "");
    }
    {
        CZelDoc doc;
        doc.Georef().SetCoordSys("EPSG:26716");
        ASSERT_TRUE(doc.ImportVector(withPrj.c_str()));
        EXPECT_EQ(doc.Georef().CoordSys(), "EPSG:26716");
    }
    // A .prj that holds no coordinate system (a project under the data's
    // name) or none this program reads is passed over.
    for (const char *prj : {"\x01\x02project bytes", "PROJCS[\"broken\""}) {
        const std::string path = LineSet(dir, "other", prj);
        CZelDoc doc;
        ASSERT_TRUE(doc.ImportVector(path.c_str())) << prj;
        EXPECT_EQ(doc.Georef().CoordSys(), "") << prj;
    }
}

// The clause earlier versions wrote into every table named UTM zone 4 south
// whatever the points were: re-opening such a sheet takes it as naming no
// system, and a table written for a sheet of unknown system declares none.
TEST(GeorefFailures, OldFixedTableClauseNamesNoSystem)
{
    TempDir dir;
    RecordingUiServices ui;
    ScopedUi scope(ui);
    const std::string image = WriteGreyTiff(dir, "sheet.tif", 80, 40);
    WriteFileBytes(dir.File("sheet.tab"),
                   "!table\n!version 300\n!charset WindowsLatin1\n\nDefinition Table\nFile \"sheet.tif\"\n"
                   "Type \"RASTER\"\n(-157.5,1.9) (0,0) Label \"Pt 1\",\n(-157.3,1.9) (80,0) Label \"Pt 2\",\n"
                   "(-157.5,1.8) (0,40) Label \"Pt 3\"\n"
                   "CoordSys Earth Projection 8, 104, \"m\", 201, 0, 0.9996, 500000, 10000000\nUnits \"m\"\n");
    CZelDoc doc;
    doc.SetQuiet(true);
    doc.Georef().SetCoordSys("EPSG:32704");
    ASSERT_TRUE(doc.OnOpenDocument(image.c_str()));
    EXPECT_EQ(doc.Georef().ControlPoints().GetCount(), 3);
    EXPECT_EQ(doc.Georef().CoordSys(), "");
    EXPECT_EQ(doc.Georef().MifCoordSys(), "");

    std::remove(dir.File("sheet.tab").c_str());
    EXPECT_TRUE(doc.ExecuteScriptLine("SaveWorldFile TAB"));
    const std::string table = ReadFileBytes(dir.File("sheet.TAB"));
    EXPECT_NE(table.find("\r\nCoordSys NonEarth Units \"m\"\r\nUnits \"m\"\r\n"), std::string::npos) << table;
    EXPECT_EQ(table.find("Earth Projection"), std::string::npos) << table;
}
