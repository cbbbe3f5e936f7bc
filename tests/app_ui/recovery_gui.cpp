// Recovery of autosaved projects at start-up and the single-instance rule.
#include <filesystem>
#include <fstream>
#include <vector>

#include <QLockFile>

#include "AppFixture.h"
#include "support/TestUi.h"
#include "app/ZelDoc.h"
#include "app/ui/ChildFrame.h"
#include "app/ui/MainFrame.h"
#include "platform/Archive.h"

namespace fs = std::filesystem;

namespace {

// Seeds the autosave folder with hand-written project headers, starts the application and checks
// from the recorded dialogs, the paths opened and the files left on disk what became of each copy.
// The folder and the queued answer must be ready before Start(), because the recovery question is
// asked during it. RecoveryTest swaps the hook that opens a recovered project for a fake that logs
// to g_opened, so its copies need only a header. The final test goes without the fake and takes a
// project through the real writer and reader.
const char kQuestion[] =
    "Autosaved project files found. Would you like to recover them?\n(WARNING: IF YOU PRESS NO, YOU WILL NOT BE "
    "ABLE TO RECOVER THE FILES IN THE FUTURE).";

std::vector<std::string> g_opened;

BOOL FakeOpener(CZelDoc *doc, const char *path)
{
    g_opened.push_back(path);
    // What opening a project does to the paths: the file opened becomes the
    // project path.
    doc->Settings().projectPath = path;
    // Both paths now name the copy itself. Recovery has to replace them afterwards, which is why
    // the tests expect /maps/roads.prj for a.PBK and an empty project path for b.PBK.
    doc->Settings().pathName = path;
    // With no project path, the window is titled after this image: scan.tif for b.PBK.
    doc->Settings().imagePath = "/maps/scan.tif";
    return TRUE;
}

BOOL FailingOpener(CZelDoc *, const char *path)
{
    // Logged before refusing, so a test can tell a failed open from one that was never tried.
    g_opened.push_back(path);
    return FALSE;
}

// A project header as the project file writes it, with the given project path.
void WriteProjectHeader(const std::string &path, const std::string &projectPath)
{
    CArchive ar;
    // The values carry no names, so their order and width are the format: eight 32-bit integers,
    // an integer, a float and an integer, then nine strings of which the project path is the
    // fifth.
    for (int32_t v : {0, 0, 99, 99, 0, 0, 0, 0})
        ar << v;
    ar << int32_t(9) << 1.0f << int32_t(0);
    for (const std::string &s : {std::string(), std::string(), std::string(), std::string("/maps/scan.tif"),
                                 projectPath, std::string(), std::string(), std::string(), std::string()})
        ar << s;
    ar << uint16_t(0xFFFF);
    // A failed ASSERT returns from this helper only; the calling test is marked failed but carries
    // on.
    ASSERT_TRUE(ar.WriteToFile(path));
}

class RecoveryTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // The list is global and outlives a test, so paths from an earlier one would spoil the
        // counts.
        g_opened.clear();
        savedOpener = RecoveredProjectOpenerHook();
        RecoveredProjectOpenerHook() = &FakeOpener;
        // Tests write their copies here before Start(), so the folder has to exist already.
        fs::create_directories(options.autosaveFolder);
        folder = options.autosaveFolder;
    }
    void TearDown() override
    {
        // The fixture is torn down while the fake is still in place; the saved opener comes back
        // last, for tests that need the real one.
        AppFixture::TearDown();
        RecoveredProjectOpenerHook() = savedOpener;
    }

    ProjectOpener savedOpener = nullptr;
    std::string folder;
};

} // namespace

TEST(ProjectHeader, StoredProjectPath)
{
    TempDir dir;
    WriteProjectHeader(dir.File("a.PBK"), "/work/roads.prj");
    EXPECT_EQ(ReadStoredProjectPath(dir.File("a.PBK")), "/work/roads.prj");
    // Four bytes end inside the first integers. A truncated header and a missing file both give an
    // empty path.
    std::ofstream(dir.File("short.PBK")) << "tiny";
    EXPECT_EQ(ReadStoredProjectPath(dir.File("short.PBK")), "");
    EXPECT_EQ(ReadStoredProjectPath(dir.File("missing.PBK")), "");
}

TEST_F(RecoveryTest, SecondInstanceLeavesTheFolderAlone)
{
    WriteProjectHeader(folder + "/map.PBK", "");
    QLockFile first(QString::fromStdString(InstanceLockPath(folder)));
    // Zero turns off expiry by age, so the lock counts as held for as long as this object holds
    // it.
    first.setStaleLockTime(0);
    ASSERT_TRUE(first.tryLock(0));
    options.openFileAtStart = true;
    Start();
    EXPECT_EQ(CountEvents(ui, "yesno"), 0);
    EXPECT_TRUE(fs::exists(folder + "/map.PBK"));
    EXPECT_TRUE(g_opened.empty());
    EXPECT_EQ(CountEvents(ui, "open"), 1); // the Open dialog instead
}

TEST_F(RecoveryTest, NoDeletesEveryCopy)
{
    WriteProjectHeader(folder + "/map.PBK", "/maps/map.prj");
    // The lower-case extension counts as a copy too, while notes.txt below must survive the
    // deletion.
    WriteProjectHeader(folder + "/never-open-here.pbk", "");
    std::ofstream(folder + "/notes.txt") << "not a copy";
    ui.answers.push_back(Answer::No);
    options.openFileAtStart = true;
    Start();
    ASSERT_EQ(CountEvents(ui, "yesno"), 1);
    EXPECT_TRUE(ui.Saw(kQuestion));
    EXPECT_FALSE(fs::exists(folder + "/map.PBK"));
    EXPECT_FALSE(fs::exists(folder + "/never-open-here.pbk"));
    EXPECT_TRUE(fs::exists(folder + "/notes.txt"));
    EXPECT_TRUE(g_opened.empty());
    EXPECT_EQ(CountEvents(ui, "open"), 1);
}

TEST_F(RecoveryTest, YesReopensEachCopyWhereItBelongs)
{
    WriteProjectHeader(folder + "/a.PBK", "/maps/roads.prj");
    WriteProjectHeader(folder + "/b.PBK", "");
    WriteProjectHeader(folder + "/c.PBK", folder + "/c.PBK"); // saved into the autosave folder once
    ui.answers.push_back(Answer::Yes);
    options.openFileAtStart = true;
    Start();
    ASSERT_EQ(g_opened.size(), 3u);
    EXPECT_EQ(CountEvents(ui, "open"), 0); // no Open dialog after a recovery

    std::vector<CImageFrame *> windows = GetMainFrame()->ImageFrames();
    ASSERT_EQ(windows.size(), 3u);
    std::map<std::string, CImageFrame *> byCopy;
    // Windows are looked up by the copy they write to, so the test does not depend on the order in
    // which the folder was read.
    for (CImageFrame *w : windows)
        byCopy[fs::path(w->AutosavePath()).filename().string()] = w;
    // Three keys for three windows: no two share a copy.
    ASSERT_EQ(byCopy.size(), 3u);

    CZelDoc *a = byCopy.at("a.PBK")->ZelDoc();
    EXPECT_EQ(a->Settings().projectPath, "/maps/roads.prj");
    EXPECT_EQ(a->Settings().pathName, "/maps/roads.prj");
    EXPECT_EQ(byCopy.at("a.PBK")->DocTitle(), "roads.prj");
    // Without a project of its own (or one in the autosave folder) Save asks.
    EXPECT_EQ(byCopy.at("b.PBK")->ZelDoc()->Settings().projectPath, "");
    EXPECT_EQ(byCopy.at("b.PBK")->DocTitle(), "scan.tif");
    EXPECT_EQ(byCopy.at("c.PBK")->ZelDoc()->Settings().projectPath, "");
    // Recovered work counts as unsaved.
    EXPECT_TRUE(a->Project().IsProjectModified());

    // Each window keeps writing to the copy it came from.
    const auto written = [](CZelDoc *, const char *path) -> BOOL {
        std::ofstream(path) << "again";
        return TRUE;
    };
    AutosaveProjectWriter() = written;
    GetMainFrame()->RunAutosavePass();
    Pump();
    // Still three files: a window that autosaved under a new name would have added a fourth.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);
    // And removes it when it closes normally.
    byCopy.at("a.PBK")->close();
    Pump();
    EXPECT_FALSE(fs::exists(folder + "/a.PBK"));
    EXPECT_TRUE(fs::exists(folder + "/b.PBK"));
}

TEST_F(RecoveryTest, ACopyThatCannotBeOpenedStaysForLater)
{
    RecoveredProjectOpenerHook() = &FailingOpener;
    WriteProjectHeader(folder + "/a.PBK", "");
    ui.answers.push_back(Answer::Yes);
    options.openFileAtStart = true;
    Start();
    EXPECT_EQ(g_opened.size(), 1u);
    EXPECT_TRUE(fs::exists(folder + "/a.PBK"));
    EXPECT_TRUE(GetMainFrame()->ImageFrames().empty());
    // A failed recovery leaves no window, so start-up falls back to the Open dialog as if there
    // had been no copy.
    EXPECT_EQ(CountEvents(ui, "open"), 1);
}

TEST_F(RecoveryTest, EmptyFolderGoesStraightToTheOpenDialog)
{
    options.openFileAtStart = true;
    Start();
    EXPECT_EQ(CountEvents(ui, "yesno"), 0);
    EXPECT_EQ(CountEvents(ui, "open"), 1);
}

TEST(InstanceLock, FirstHoldsSecondFailsDeadOwnerIsTakenOver)
{
    TempDir dir;
    // The zel subfolder is not there yet; Acquire has to make it.
    const std::string lock = dir.File("zel/instance.lock");
    {
        // The inner block releases the lock before the stale file is written to the same path.
        CInstanceLock first;
        ASSERT_TRUE(first.Acquire(lock));
        EXPECT_TRUE(first.Acquire(lock)); // holding it already
        CInstanceLock second;
        EXPECT_FALSE(second.Acquire(lock));
    }
    // A lock file whose owner is gone.
    std::ofstream(lock) << "999999\nzel\n" << QSysInfo::machineHostName().toStdString() << "\n";
    // The file holds a process id, a program name and a host name. A process can be looked up only
    // on its own machine, so the real host name is needed for the lock to be judged dead.
    CInstanceLock third;
    EXPECT_TRUE(third.Acquire(lock));
}

// The real writer and reader of the project file together with recovery.
TEST_F(AppFixture, AutosavedProjectIsRecoveredAfterACrash)
{
    Start();
    CImageFrame *window = app->NewDocument();
    CZelDoc *doc = window->ZelDoc();
    doc->Settings().projectPath = "/maps/roads.prj";
    // Gives the project a value to recognise after recovery: the right edge, 99.
    doc->SetWorkspace(RECT{0, 0, 99, 49});
    ASSERT_EQ(window->OnAutosave(), TRUE) << "the project file's autosave writer";
    const std::string copy = window->AutosavePath();
    EXPECT_EQ(ReadStoredProjectPath(copy), "/maps/roads.prj");
    // A crash: the copy stays where it is.
    const std::string kept = dir.File("kept.PBK");
    // Stop() closes the window normally, which removes its copy, so the file is set aside outside
    // the autosave folder first.
    fs::copy_file(copy, kept);
    Stop();
    // copy_file throws if the target exists, so this also relies on no Zel1.PBK being left there.
    fs::copy_file(kept, options.autosaveFolder + "/Zel1.PBK");

    ui.answers.push_back(Answer::Yes);
    Start();
    ASSERT_EQ(GetMainFrame()->ImageFrames().size(), 1u);
    CImageFrame *back = GetMainFrame()->ImageFrames()[0];
    EXPECT_EQ(back->ZelDoc()->Settings().projectPath, "/maps/roads.prj");
    EXPECT_EQ(back->DocTitle(), "roads.prj");
    EXPECT_EQ(back->ZelDoc()->Workspace().right, 99);
    EXPECT_EQ(fs::path(back->AutosavePath()).filename(), "Zel1.PBK");
}
