// The access keys of every menu: within the bar, within each menu and
// within each submenu, at every level, Alt and a letter (or the letter in an
// open menu) chooses one entry, not one or another in turn, wherever the
// letters of a menu's texts allow it. The entries
// the program adds as it runs count too: the recent files ("&1" to "&4")
// in the menu that lists them, and the windows ("&1" to "&9") in the
// Window menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "res/Menus.h"

namespace {

// The entries of one level of a menu, with their own levels below.
struct MenuLevel {
    std::string title;
    std::vector<std::string> entries;
    std::vector<MenuLevel> below;
};

// The level after an opening pop-up (or the bar), up to its End.
MenuLevel ReadLevel(const MenuEntry *&e, const MenuEntry *end, const std::string &title)
{
    MenuLevel level{title, {}, {}};
    for (; e != end; ++e) {
        switch (e->kind) {
        case MenuKind::End:
            return level;
        case MenuKind::Popup: {
            const std::string popup = e->text;
            level.entries.push_back(popup);
            ++e;
            level.below.push_back(ReadLevel(e, end, popup));
            break;
        }
        case MenuKind::Item:
            level.entries.push_back(e->text);
            break;
        case MenuKind::RecentFiles:
            for (int i = 1; i <= 4; i++)
                level.entries.push_back("&" + std::to_string(i) + " recent file");
            break;
        case MenuKind::WindowList:
            for (int i = 1; i <= 9; i++)
                level.entries.push_back("&" + std::to_string(i) + " window");
            break;
        case MenuKind::Separator:
            break;
        }
    }
    return level;
}

template <size_t N> MenuLevel ReadMenu(const MenuEntry (&menu)[N], const std::string &name)
{
    const MenuEntry *e = menu;
    return ReadLevel(e, menu + N, name);
}

char AccessKey(const std::string &text)
{
    for (size_t i = 0; i + 1 < text.size(); i++) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] != '&')
            return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
        i++; // "&&" is an ampersand shown
    }
    return 0;
}

// The letters and digits an entry could take as its key: those of its
// text before the shortcut.
std::string KeyChoices(const std::string &entry)
{
    std::string choices;
    for (const char c : entry.substr(0, entry.find('\t'))) {
        const char low = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (std::isalnum(static_cast<unsigned char>(c)) && choices.find(low) == std::string::npos)
            choices += low;
    }
    return choices;
}

// How many entries of a level could have keys of their own at the most:
// the largest matching of entries to the keys their texts offer.
size_t MostEntriesWithKeysOfTheirOwn(const std::vector<std::string> &entries)
{
    std::map<char, size_t> owner;
    const auto place = [&](size_t entry, std::map<char, bool> &tried, auto &self) -> bool {
        for (const char key : KeyChoices(entries[entry])) {
            if (tried[key])
                continue;
            tried[key] = true;
            const auto at = owner.find(key);
            if (at == owner.end() || self(at->second, tried, self)) {
                owner[key] = entry;
                return true;
            }
        }
        return false;
    };
    size_t placed = 0;
    for (size_t i = 0; i < entries.size(); i++) {
        std::map<char, bool> tried;
        placed += place(i, tried, place);
    }
    return placed;
}

// At every level: entries without a key, and keys shared in a menu whose
// texts could have given every entry a key of its own.
void CollectFaults(const MenuLevel &level, const std::string &path, std::vector<std::string> &faults)
{
    std::map<char, std::vector<std::string>> byKey;
    for (const std::string &entry : level.entries) {
        if (const char key = AccessKey(entry))
            byKey[key].push_back(entry);
        else
            faults.push_back(path + ": \"" + entry + "\" has no key");
    }
    const bool crowded = MostEntriesWithKeysOfTheirOwn(level.entries) < level.entries.size();
    for (const auto &[key, owners] : byKey)
        for (size_t i = 1; i < owners.size() && !crowded; i++)
            faults.push_back(path + ": '" + key + "' of \"" + owners[0] + "\" and \"" + owners[i] + "\"");
    for (const MenuLevel &sub : level.below)
        CollectFaults(sub, path + " > " + sub.title, faults);
}

const MenuLevel *FindLevel(const MenuLevel &level, const std::string &title)
{
    if (level.title == title)
        return &level;
    for (const MenuLevel &sub : level.below)
        if (const MenuLevel *found = FindLevel(sub, title))
            return found;
    return nullptr;
}

std::vector<MenuLevel> AllMenus()
{
    return {ReadMenu(kMenuMainFrame, "menu 2"),
            ReadMenu(kMenuImageDocument, "menu 3"),
            ReadMenu(kMenuOpenGLDocument, "menu 167"),
            ReadMenu(kMenuNoteTool, "note tool"),
            ReadMenu(kMenuLineTool, "line tool"),
            ReadMenu(kMenuCtrlPtTool, "control point tool"),
            ReadMenu(kMenuPointTool, "point tool"),
            ReadMenu(kMenuPixelTool, "pixel tool"),
            ReadMenu(kMenuTextBlockTool, "text block tool"),
            ReadMenu(kMenuMergeTool, "merge tool"),
            ReadMenu(kMenuDoneOnly, "done"),
            ReadMenu(kMenuRegionTool, "region tool"),
            ReadMenu(kMenuPanTool, "pan tool")};
}

} // namespace

// Every command and submenu has a key; no two entries of one menu share
// one, unless the menu holds more entries than its texts have letters to
// tell apart (the Line Editor's 31 tools), where an entry shares a letter
// and the letter pressed again moves on to the next.
TEST(MenuAccessKeys, EveryEntryHasAKeyOfItsOwnWhereTheLettersAllow)
{
    std::vector<std::string> faults;
    for (const MenuLevel &menu : AllMenus())
        CollectFaults(menu, menu.title, faults);
    for (const std::string &f : faults)
        ADD_FAILURE() << f;
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults";
}

// The matching finds what the texts allow: three entries over two letters
// cannot all have keys of their own, three over three can.
TEST(MenuAccessKeys, CrowdedMenusAreToldApart)
{
    EXPECT_EQ(MostEntriesWithKeysOfTheirOwn({"ab", "ab", "ba"}), 2u);
    EXPECT_EQ(MostEntriesWithKeysOfTheirOwn({"a", "ab", "abc"}), 3u);
    EXPECT_EQ(MostEntriesWithKeysOfTheirOwn({"Mo", "Om", "Undo\tCtrl+M"}), 3u);
    EXPECT_EQ(MostEntriesWithKeysOfTheirOwn({"Mo", "Om", "Mo\tCtrl+X"}), 2u);
}

// In a crowded menu the commands used most keep keys of their own: one
// press of the letter still runs them.
TEST(MenuAccessKeys, TheMostUsedCommandsKeepKeysOfTheirOwn)
{
    const MenuLevel bar = ReadMenu(kMenuImageDocument, "menu 3");
    const std::map<std::string, std::vector<std::string>> kept = {
        {"&File",
         {"&New Workspace\tCtrl+N", "&Open Image or Project...\tCtrl+O", "&Save Project...\tCtrl+S", "&Close",
          "E&xit"}},
        {"&Edit", {"&Undo\tCtrl+Z", "Cu&t\tCtrl+X", "&Copy\tCtrl+C", "&Paste\tCtrl+V"}},
        {"&Image", {"Con&version", "Crop &Region..."}},
        {"Ve&ctor", {"&Auto Vectorize..."}},
    };
    for (const auto &[menu, entries] : kept) {
        const MenuLevel *level = FindLevel(bar, menu);
        ASSERT_NE(level, nullptr) << menu;
        for (const std::string &entry : entries) {
            EXPECT_NE(std::find(level->entries.begin(), level->entries.end(), entry), level->entries.end())
                << menu << " > " << entry;
            const char key = AccessKey(entry);
            EXPECT_EQ(std::count_if(level->entries.begin(), level->entries.end(),
                                    [key](const std::string &e) { return AccessKey(e) == key; }),
                      1)
                << menu << " > " << entry;
        }
    }
}

// Every title of a menu bar and every submenu has a key: Alt and a letter
// opens each menu, and a submenu is reached by its letter.
TEST(MenuAccessKeys, EveryMenuAndSubmenuTitleHasAKey)
{
    std::vector<std::string> keyless;
    const auto check = [&keyless](const MenuLevel &level, const std::string &path, auto &self) -> void {
        for (const MenuLevel &sub : level.below) {
            if (!AccessKey(sub.title))
                keyless.push_back(path + " > " + sub.title);
            self(sub, path + " > " + sub.title, self);
        }
    };
    check(ReadMenu(kMenuMainFrame, "menu 2"), "menu 2", check);
    check(ReadMenu(kMenuImageDocument, "menu 3"), "menu 3", check);
    check(ReadMenu(kMenuOpenGLDocument, "menu 167"), "menu 167", check);
    EXPECT_TRUE(keyless.empty()) << keyless.front();
}

// The shared key the table test above found first: with a document open,
// Alt+F and X leaves the program.
TEST(MenuAccessKeys, ExitIsTheFileMenusX)
{
    for (const MenuLevel &bar : {ReadMenu(kMenuMainFrame, "menu 2"), ReadMenu(kMenuImageDocument, "menu 3"),
                                 ReadMenu(kMenuOpenGLDocument, "menu 167")}) {
        ASSERT_FALSE(bar.below.empty());
        const MenuLevel &file = bar.below.front();
        ASSERT_EQ(file.title, "&File");
        std::vector<std::string> x;
        for (const std::string &entry : file.entries)
            if (AccessKey(entry) == 'x')
                x.push_back(entry);
        EXPECT_EQ(x, std::vector<std::string>{"E&xit"}) << bar.title;
    }
}
