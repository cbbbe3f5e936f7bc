// The access keys of every menu: within the bar, within each menu and
// within each submenu, at every level, Alt and a letter (or the letter in an
// open menu) chooses one entry, never one or another in turn. The entries
// the program adds as it runs count too: the recent files ("&1" to "&4")
// in the menu that lists them, and the windows ("&1" to "&9") in the
// Window menu.
#include <gtest/gtest.h>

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

// Every pair of entries of one level that share a key, at every level.
void CollectShared(const MenuLevel &level, const std::string &path, std::vector<std::string> &shared)
{
    std::map<char, std::vector<std::string>> byKey;
    for (const std::string &entry : level.entries)
        if (const char key = AccessKey(entry))
            byKey[key].push_back(entry);
    for (const auto &[key, owners] : byKey)
        for (size_t i = 1; i < owners.size(); i++)
            shared.push_back(path + ": '" + key + "' of \"" + owners[0] + "\" and \"" + owners[i] + "\"");
    for (const MenuLevel &sub : level.below)
        CollectShared(sub, path + " > " + sub.title, shared);
}

} // namespace

TEST(MenuAccessKeys, NoTwoEntriesOfOneMenuShareAKeyAtAnyLevel)
{
    const std::vector<MenuLevel> menus = {
        ReadMenu(kMenuMainFrame, "menu 2"), ReadMenu(kMenuImageDocument, "menu 3"),
        ReadMenu(kMenuOpenGLDocument, "menu 167"), ReadMenu(kMenuNoteTool, "note tool"),
        ReadMenu(kMenuLineTool, "line tool"), ReadMenu(kMenuCtrlPtTool, "control point tool"),
        ReadMenu(kMenuPointTool, "point tool"), ReadMenu(kMenuPixelTool, "pixel tool"),
        ReadMenu(kMenuTextBlockTool, "text block tool"), ReadMenu(kMenuMergeTool, "merge tool"),
        ReadMenu(kMenuRegionTool, "region tool"), ReadMenu(kMenuPanTool, "pan tool")};
    std::vector<std::string> shared;
    for (const MenuLevel &menu : menus)
        CollectShared(menu, menu.title, shared);
    for (const std::string &s : shared)
        ADD_FAILURE() << s;
    EXPECT_TRUE(shared.empty()) << shared.size() << " shared keys";
}

// Every title of a menu bar and every submenu has a key: Alt and a letter
// opens each menu, and a submenu is reached by its letter.
TEST(MenuAccessKeys, EveryMenuAndSubmenuTitleHasAKey)
{
    std::vector<std::string> keyless;
    const auto check = [&keyless](const MenuLevel &level, const std::string &path, auto &self) -> void {
        for (const MenuLevel &sub : level.below) {
            // The document's Scan submenu gave its letters to Close, Save
            // Project As and New, which are used far more.
            if (!AccessKey(sub.title) && sub.title != "Scan")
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
