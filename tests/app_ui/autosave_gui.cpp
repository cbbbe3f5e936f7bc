// The autosave pass, the names of the copies and their lifetime.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "AppFixture.h"
#include "app/ZelDoc.h"
#include "app/ui/ChildFrame.h"
#include "app/ui/MainFrame.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

std::vector<CZelDoc *> g_written;
bool g_failWrites = false;

BOOL FakeWriter(CZelDoc *doc, const char *path)
{
    if (g_failWrites)
        return FALSE;
    g_written.push_back(doc);
    std::ofstream(path) << "project of " << doc << " #" << g_written.size();
    return TRUE;
}

std::vector<std::string> FilesIn(const std::string &folder)
{
    std::vector<std::string> names;
    if (fs::exists(folder))
        for (const auto &e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class AutosaveTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        g_written.clear();
        g_failWrites = false;
        AutosaveProjectWriter() = &FakeWriter;
        Start();
        frame = GetMainFrame();
    }
    std::string Folder() const { return options.autosaveFolder; }

    CMainFrame *frame = nullptr;
};

} // namespace

TEST(AutosaveNames, TitleWithExtensionReplaced)
{
    EXPECT_EQ(AutosaveBaseName("map.tif"), "map.PBK");
    EXPECT_EQ(AutosaveBaseName("map.prj"), "map.PBK");
    EXPECT_EQ(AutosaveBaseName("Zel1"), "Zel1.PBK");
    EXPECT_EQ(AutosaveBaseName("sheet.1.tif"), "sheet.1.PBK");
    EXPECT_EQ(AutosaveBaseName(".hidden"), ".hidden.PBK");
}

TEST(AutosaveFolder, PerUserStateFolder)
{
    const std::string saved = qEnvironmentVariable("XDG_STATE_HOME").toStdString();
    qputenv("XDG_STATE_HOME", "/srv/state");
    EXPECT_EQ(DefaultAutosaveFolder(), "/srv/state/zel/autosave");
    qputenv("XDG_STATE_HOME", "relative/ignored");
    EXPECT_EQ(DefaultAutosaveFolder(), qEnvironmentVariable("HOME").toStdString() + "/.local/state/zel/autosave");
    if (saved.empty())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", saved.c_str());
    EXPECT_EQ(InstanceLockPath("/srv/state/zel/autosave"), "/srv/state/zel/instance.lock");
}

TEST_F(AutosaveTest, OnePassWritesOneFilePerWindowOnly)
{
    app->NewDocument();
    app->NewDocument();
    app->NewDocument();
    CZelDoc loose; // a document without a window is never autosaved
    frame->RunAutosavePass();
    EXPECT_TRUE(g_written.empty()); // posted: runs when the loop turns
    Pump();
    EXPECT_EQ(FilesIn(Folder()), (std::vector<std::string>{"Zel1.PBK", "Zel2.PBK", "Zel3.PBK"}));
    EXPECT_EQ(g_written.size(), 3u);
    EXPECT_EQ(std::count(g_written.begin(), g_written.end(), &loose), 0);
    EXPECT_EQ(ui.status, "Auto saving project...");

    // The copies, the folder and the state folder with the instance lock
    // are the user's alone, whatever the writer and the umask made.
    struct stat st;
    for (const std::string &path : {Folder(), fs::path(Folder()).parent_path().string()}) {
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << path;
    }
    ASSERT_EQ(::stat((Folder() + "/Zel1.PBK").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(AutosaveTest, AFolderThatIsALinkIsRefusedAndLeftAlone)
{
    CImageFrame *window = app->NewDocument();
    const std::string shared = dir.File("shared");
    ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
    const std::string state = dir.File("linked-state");
    ASSERT_EQ(::mkdir(state.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(shared.c_str(), (state + "/autosave").c_str()), 0);
    SetAutosaveFolder(state + "/autosave");
    EXPECT_EQ(window->OnAutosave(), FALSE);
    struct stat st;
    ASSERT_EQ(::stat(shared.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_TRUE(FilesIn(shared).empty());
    SetAutosaveFolder(Folder());
}

TEST_F(AutosaveTest, ClosingAWindowRemovesItsCopyOnly)
{
    CImageFrame *first = app->NewDocument();
    CImageFrame *second = app->NewDocument();
    frame->RunAutosavePass();
    Pump();
    ASSERT_EQ(FilesIn(Folder()).size(), 2u);
    const std::string firstCopy = first->AutosavePath();
    EXPECT_TRUE(fs::exists(firstCopy));
    first->close();
    Pump();
    EXPECT_FALSE(fs::exists(firstCopy));
    EXPECT_EQ(FilesIn(Folder()), std::vector<std::string>{"Zel2.PBK"});
    (void)second;

    // A normal exit leaves none of this run's copies.
    Stop();
    EXPECT_TRUE(FilesIn(Folder()).empty());
}

TEST_F(AutosaveTest, TheTimerDrivesThePass)
{
    app->NewDocument();
    EXPECT_EQ(frame->AutosaveInterval(), 30 * 60 * 1000);
    frame->SetAutosaveInterval(20);
    Pump(150);
    EXPECT_EQ(FilesIn(Folder()), std::vector<std::string>{"Zel1.PBK"});
    EXPECT_GE(g_written.size(), 1u);
}

TEST_F(AutosaveTest, WindowsWithTheSameTitleKeepSeparateCopies)
{
    // A copy left by another instance is not touched either.
    fs::create_directories(Folder());
    std::ofstream(Folder() + "/other.PBK") << "theirs";
    CImageFrame *a = app->AddDocumentWindow(std::make_unique<CZelDoc>(), "map.tif");
    CImageFrame *b = app->AddDocumentWindow(std::make_unique<CZelDoc>(), "map.prj");
    CImageFrame *c = app->AddDocumentWindow(std::make_unique<CZelDoc>(), "other.tif");
    frame->RunAutosavePass();
    Pump();
    EXPECT_EQ(FilesIn(Folder()), (std::vector<std::string>{"map(2).PBK", "map.PBK", "other(2).PBK", "other.PBK"}));
    EXPECT_EQ(ReadFileBytes(Folder() + "/other.PBK"), "theirs");
    EXPECT_NE(a->AutosavePath(), b->AutosavePath());

    // The second pass writes to the same names.
    frame->RunAutosavePass();
    Pump();
    EXPECT_EQ(FilesIn(Folder()).size(), 4u);

    // Closing one of the two leaves the other's copy.
    const std::string kept = b->AutosavePath();
    a->close();
    c->close();
    Pump();
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_EQ(FilesIn(Folder()), (std::vector<std::string>{"map(2).PBK", "other.PBK"}));
}

TEST_F(AutosaveTest, AFailedWriteKeepsThePreviousCopy)
{
    CImageFrame *window = app->NewDocument();
    ASSERT_EQ(window->OnAutosave(), TRUE);
    const std::string copy = window->AutosavePath();
    const std::string before = ReadFileBytes(copy);
    ASSERT_FALSE(before.empty());
    g_failWrites = true;
    EXPECT_EQ(window->OnAutosave(), FALSE);
    EXPECT_EQ(ReadFileBytes(copy), before);
    EXPECT_EQ(FilesIn(Folder()), std::vector<std::string>{"Zel1.PBK"}); // no temporary left behind
    // Without a writer nothing is written and nothing is lost.
    AutosaveProjectWriter() = nullptr;
    EXPECT_EQ(window->OnAutosave(), FALSE);
    EXPECT_EQ(ReadFileBytes(copy), before);
}

TEST_F(AutosaveTest, AFolderThatCannotBeMadeWritesNothing)
{
    CImageFrame *window = app->NewDocument();
    std::ofstream(dir.File("blocker")) << "a file where a folder should be";
    SetAutosaveFolder(dir.File("blocker/autosave"));
    EXPECT_EQ(window->OnAutosave(), FALSE);
    EXPECT_TRUE(g_written.empty());
    SetAutosaveFolder(Folder());
    EXPECT_EQ(window->OnAutosave(), TRUE); // the next pass tries again
}

// A cropped sheet placed by a world file: the copy of its image goes with
// the world file that places the copy, and the project copy is placed
// last, so a project copy that cannot be written leaves the image copy it
// went with. Closing the window takes them all away.
TEST_F(AutosaveTest, TheImageCopyTakesItsWorldFileAndTheProjectComesLast)
{
    const std::string scan = WriteGreyTiff(dir, "sheet.tif", 40, 20);
    std::ofstream(dir.File("sheet.tfw")) << "2\n0\n0\n-2\n400001\n5000039\n";
    ui.answers.push_back(Answer::Yes); // the world file beside the sheet
    CImageFrame *window = app->OpenDocumentFile(scan);
    ASSERT_NE(window, nullptr);
    CZelDoc *doc = window->ZelDoc();
    ASSERT_TRUE(doc->Georef().WorldFile().IsPresent());
    ASSERT_EQ(doc->Raster().Apply(CImageOp::CropImage(RECT{10, 5, 30, 15})), 1);
    ASSERT_EQ(window->OnAutosave(), TRUE);
    EXPECT_EQ(FilesIn(Folder()), (std::vector<std::string>{"sheet.PBK", "sheet.PBK.tfw", "sheet.PBK.tif"}));
    // The copy's corner lies where pixel (10, 5) of the scan lay.
    const std::string world = ReadFileBytes(Folder() + "/sheet.PBK.tfw");
    EXPECT_NE(world.find("400021"), std::string::npos) << world;
    EXPECT_NE(world.find("5000029"), std::string::npos) << world;

    const std::string project = ReadFileBytes(Folder() + "/sheet.PBK");
    const std::string image = ReadFileBytes(Folder() + "/sheet.PBK.tif");
    ASSERT_EQ(doc->Raster().Apply(CImageOp::CropImage(RECT{0, 0, 5, 5})), 1);
    g_failWrites = true;
    EXPECT_EQ(window->OnAutosave(), FALSE);
    EXPECT_EQ(ReadFileBytes(Folder() + "/sheet.PBK"), project);
    EXPECT_EQ(ReadFileBytes(Folder() + "/sheet.PBK.tif"), image);
    EXPECT_EQ(ReadFileBytes(Folder() + "/sheet.PBK.tfw"), world);
    EXPECT_EQ(FilesIn(Folder()), (std::vector<std::string>{"sheet.PBK", "sheet.PBK.tfw", "sheet.PBK.tif"}));

    window->close();
    Pump();
    EXPECT_TRUE(FilesIn(Folder()).empty());
}
