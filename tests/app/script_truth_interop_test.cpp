// A project saved after a shapefile of the same name: the shapefile's .prj
// (lower case) keeps its coordinate system, so GDAL still places the
// shapefile, and the project goes beside it under its own name (".PRJ");
// an ExportVector word that names no file type fails rather than save a
// project there.
#include <gtest/gtest.h>

#include <string>

#include "support/Commands.h"
#include "support/TestSupport.h"

TEST(ScriptTruthInterop, AProjectNeverReplacesTheShapefilesPrj)
{
    const std::string sheet = SharedDataFile("rgdal/inst/pictures/SP27GTIF.TIF");
    if (sheet.empty() || ReadFileBytes(sheet).empty())
        GTEST_SKIP() << "../shared/data/rgdal/inst/pictures/SP27GTIF.TIF is not there";
    if (!testcmd::HaveProgram("gdalsrsinfo"))
        GTEST_SKIP() << "gdalsrsinfo missing (gdal-bin)";
    TempDir dir;
    WriteFileBytes(dir.File("sheet.tif"), ReadFileBytes(sheet));
    WriteFileBytes(dir.File("run.cmd"), "ImageSetThresh 0 100\r\nVectorize Map Center UserThresh\r\n"
                                        "ExportVector BiLinear SHP\r\nExportVector PRJ\r\nExportVector BiLinear XYZ\r\n");
    int status = 0;
    const std::string out = testcmd::RunCapture("cd '" + dir.Path() + "' && '" + ZEL_PROGRAM +
                                                    "' -i sheet.tif -s run.cmd -l run.log 2>&1",
                                                &status);
    EXPECT_NE(status, 0) << out;
    const std::string prj = ReadFileBytes(dir.File("sheet.prj"));
    EXPECT_EQ(prj.compare(0, 7, "PROJCS["), 0) << prj.substr(0, 80);
    std::string epsg = testcmd::RunCapture("gdalsrsinfo -o epsg '" + dir.File("sheet.SHP") + "' 2>&1");
    epsg.erase(epsg.find_last_not_of(" \r\n") + 1);
    epsg.erase(0, epsg.find_first_not_of(" \r\n"));
    EXPECT_EQ(epsg, "EPSG:26771");

    const std::string log = ReadFileBytes(dir.File("run.log"));
    EXPECT_NE(log.find("ExportVector BiLinear SHP completed successfully.\r\n"
                       "ExportVector PRJ completed successfully.\r\n"),
              std::string::npos)
        << log;
    const std::string project = ReadFileBytes(dir.File("sheet.PRJ"));
    EXPECT_FALSE(project.empty());
    EXPECT_NE(project.compare(0, 7, "PROJCS["), 0) << "the project is a project";
    EXPECT_NE(log.find("Failed doing ExportVector BiLinear XYZ.\r\nExportVector: \"XYZ\" is no mapping"),
              std::string::npos)
        << log;
    EXPECT_FALSE(FileExists(dir.File("sheet.pbk")));
}
