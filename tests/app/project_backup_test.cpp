// The project's backup (.pbk) is a file written for the user like any
// other: a read-only backup stays as it is, a backup that is a symbolic
// link keeps pointing where it did. A project save never replaces the
// .prj of a coordinate system.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/ZelDoc.h"
#include "platform/UiServices.h"
#include "support/TestSupport.h"
#include "support/TestUi.h"

TEST(ProjectBackup, AReadOnlyBackupStaysAndTheProjectIsSaved)
{
    TempDir dir;
    RecordingUiServices ui;
    ScopedUi scope(ui);
    const std::string path = dir.File("map.prj"), backup = dir.File("map.pbk");
    CZelDoc doc;
    ASSERT_TRUE(doc.Project().SaveProject(path.c_str()));
    WriteFileBytes(backup, "kept");
    ASSERT_EQ(::chmod(backup.c_str(), 0444), 0);

    doc.Settings().spareInt = 7;
    ASSERT_TRUE(doc.Project().SaveProject(path.c_str()));
    EXPECT_EQ(ReadFileBytes(backup), "kept");
    struct stat st;
    ASSERT_EQ(::stat(backup.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    EXPECT_NE(MessageText(ui).find("its previous version was not kept in " + backup), std::string::npos)
        << MessageText(ui);
    EXPECT_NE(MessageText(ui).find("Permission denied"), std::string::npos) << MessageText(ui);
    CZelDoc back;
    ASSERT_TRUE(back.Project().ProjectReadArchive(path.c_str()));
    EXPECT_EQ(back.Settings().spareInt, 7);

    // The backup step alone keeps it too, and the project keeps its name.
    doc.Project().BackupProjectFile(path.c_str());
    EXPECT_EQ(ReadFileBytes(backup), "kept");
    EXPECT_TRUE(FileExists(path));
}

TEST(ProjectBackup, ABackupThatIsALinkKeepsPointingWhereItDid)
{
    TempDir dir;
    RecordingUiServices ui;
    ScopedUi scope(ui);
    const std::string path = dir.File("map.prj"), backup = dir.File("map.pbk"), elsewhere = dir.File("old.bin");
    CZelDoc doc;
    ASSERT_TRUE(doc.Project().SaveProject(path.c_str()));
    const std::string first = ReadFileBytes(path);
    WriteFileBytes(elsewhere, "before");
    ASSERT_EQ(::symlink(elsewhere.c_str(), backup.c_str()), 0);

    doc.Settings().spareInt = 9;
    ASSERT_TRUE(doc.Project().SaveProject(path.c_str()));
    struct stat st;
    ASSERT_EQ(::lstat(backup.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFileBytes(elsewhere), first);
    EXPECT_TRUE(ui.Messages().empty() || MessageText(ui).find("not kept") == std::string::npos)
        << MessageText(ui);
}

// A coordinate system under the project's name (the .prj beside a shapefile
// named after the image, as the project is) is not replaced: the save fails
// saying why. A project, an empty file or a missing one is replaced.
TEST(ProjectBackup, ACoordinateSystemFileIsNeverReplacedByAProject)
{
    TempDir dir;
    RecordingUiServices ui;
    ScopedUi scope(ui);
    CZelDoc doc;
    const std::string wkt = "PROJCS[\"NAD27 / UTM zone 11N\",GEOGCS[\"NAD27\"]]";
    for (const std::string &text : {wkt, std::string("\xEF\xBB\xBF  GEOGCS[\"WGS 84\"]"), std::string("\r\nPROJCS[\"x\"]")}) {
        const std::string path = dir.File("sheet.PRJ");
        WriteFileBytes(path, text);
        ui.events.clear();
        EXPECT_FALSE(doc.Project().SaveProject(path.c_str())) << text;
        EXPECT_EQ(ReadFileBytes(path), text);
        EXPECT_FALSE(FileExists(dir.File("sheet.pbk")));
        EXPECT_NE(MessageText(ui).find(path + " holds a coordinate system"), std::string::npos)
            << MessageText(ui);
        EXPECT_TRUE(ui.Saw("Can not save project."));
    }
    const std::string empty = dir.File("empty.prj");
    WriteFileBytes(empty, "");
    EXPECT_TRUE(doc.Project().SaveProject(empty.c_str()));
    EXPECT_TRUE(doc.Project().SaveProject(empty.c_str())); // over a project
}
