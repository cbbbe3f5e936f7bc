// The one-way layering of the source tree: every folder includes only
// folders below it (or itself), and no code below the view window includes
// Qt: the view's own logic (Zel/view, the zelview target) stays free of it.
// The order is the one docs/ARCHITECTURE.md states.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Layer of a source folder, lowest first. The view's Qt-free logic
// (view) lies below its Qt window (view/window); every "ui" folder
// (Zel/<x>/ui) sits above both, with the 3-D view.
const std::vector<std::vector<std::string>> kLayers = {
    {"platform"},
    {"pixkit"},
    {"geometry"},
    {"draw"},
    {"raster"},
    {"georef"},
    {"vector"},
    {"vectorize"},
    {"formats"},
    {"res"},
    {"app"},
    {"view"},
    {"view/window"},
    {"ui", "view3d"},
    {"main"},
};

// The folder an include names, as the layer table spells it ("app/ui/X.h"
// is the ui folder "app/ui"; "pixkit.h" is Pixkit's header).
std::string FolderOfInclude(const std::string &inc)
{
    if (inc.rfind("pixkit", 0) == 0 && inc.find('/') == std::string::npos)
        return "pixkit";
    const size_t slash = inc.rfind('/');
    return slash == std::string::npos ? std::string() : inc.substr(0, slash);
}

std::string LayerName(const std::string &folder)
{
    if (folder.size() >= 3 && folder.compare(folder.size() - 3, 3, "/ui") == 0)
        return "ui";
    return folder;
}

int Rank(const std::string &folder)
{
    const std::string name = LayerName(folder);
    for (size_t i = 0; i < kLayers.size(); ++i)
        for (const std::string &n : kLayers[i])
            if (n == name)
                return static_cast<int>(i);
    return -1;
}

// Qt's class headers (<QWidget>), its module folders (<QtCore/...>) and
// the OpenGL headers that come with the windows.
bool IsQtInclude(const std::string &inc)
{
    if (inc.size() > 1 && inc[0] == 'Q' && std::isupper(static_cast<unsigned char>(inc[1])))
        return true;
    return inc.rfind("Qt", 0) == 0 || inc.rfind("GL/", 0) == 0 || inc.rfind("qopengl", 0) == 0;
}

struct SourceFile {
    fs::path path;
    std::string folder; // as the layer table spells it
};

std::vector<SourceFile> SourceFiles()
{
    const fs::path root(ZEL_SOURCE_DIR);
    std::vector<SourceFile> files;
    const auto add = [&](const fs::path &dir, const std::string &fixedFolder) {
        for (const auto &e : fs::recursive_directory_iterator(dir)) {
            const std::string ext = e.path().extension().string();
            if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".c"))
                continue;
            std::string folder = fixedFolder;
            if (folder.empty()) {
                folder = fs::relative(e.path().parent_path(), dir).generic_string();
                if (folder == ".")
                    folder = "main";
            }
            files.push_back({e.path(), folder});
        }
    };
    add(root / "Platform", "platform");
    add(root / "Pixkit", "pixkit");
    add(root / "Zel", "");
    return files;
}

} // namespace

TEST(IncludeOrder, EveryFolderIncludesOnlyFoldersBelowIt)
{
    const std::regex include(R"(^\s*#\s*include\s*["<]([^">]+)[">])");
    std::vector<std::string> problems;
    std::map<std::string, std::set<std::string>> edges;
    const std::vector<SourceFile> files = SourceFiles();
    ASSERT_GT(files.size(), 100u);
    for (const SourceFile &f : files) {
        const int own = Rank(f.folder);
        if (own < 0) {
            problems.push_back(f.path.string() + ": folder '" + f.folder + "' has no layer in the table");
            continue;
        }
        std::ifstream in(f.path);
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            std::smatch m;
            if (!std::regex_search(line, m, include))
                continue;
            const std::string inc = m[1];
            const std::string where = f.path.string() + ":" + std::to_string(number) + ": ";
            // Qt stays in the view window and the windows above it.
            if (IsQtInclude(inc) && own < Rank("view/window"))
                problems.push_back(where + "Qt header <" + inc + "> below the view window");
            const std::string target = FolderOfInclude(inc);
            if (target.empty() || target == f.folder)
                continue;
            const int other = Rank(target);
            if (other < 0)
                continue; // a system or library header
            edges[f.folder].insert(target);
            if (other > own)
                problems.push_back(where + f.folder + " includes " + inc + " from the layer above it ('" + target + "')");
        }
    }
    for (const auto &[from, tos] : edges)
        for (const std::string &to : tos)
            if (edges.count(to) && edges[to].count(from) && from < to)
                problems.push_back("folders '" + from + "' and '" + to + "' include each other");
    for (const std::string &p : problems)
        ADD_FAILURE() << p;
}

TEST(IncludeOrder, LayerOfFolders)
{
    EXPECT_EQ(FolderOfInclude("pixkit.h"), "pixkit");
    EXPECT_EQ(FolderOfInclude("app/ui/MainFrame.h"), "app/ui");
    EXPECT_EQ(FolderOfInclude("vector"), "");
    EXPECT_LT(Rank("raster"), Rank("vector"));
    EXPECT_EQ(Rank("formats/ui"), Rank("app/ui"));
    EXPECT_LT(Rank("view"), Rank("view/window"));
    EXPECT_LT(Rank("view/window"), Rank("app/ui"));
    EXPECT_TRUE(IsQtInclude("QWidget"));
    EXPECT_TRUE(IsQtInclude("QtCore/qglobal.h"));
    EXPECT_TRUE(IsQtInclude("GL/glu.h"));
    EXPECT_FALSE(IsQtInclude("view/Tool.h"));
    EXPECT_FALSE(IsQtInclude("Q"));
    EXPECT_EQ(Rank("nowhere"), -1);
}
