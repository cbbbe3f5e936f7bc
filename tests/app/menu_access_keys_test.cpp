// The access keys of each menu bar: Alt and a letter opens one menu, never
// one or another in turn.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "res/Menus.h"

namespace {

// The titles of a table's top level, the pop-ups outside every other.
template <size_t N>
std::vector<std::string> MenuBarTitles(const MenuEntry (&menu)[N])
{
    std::vector<std::string> titles;
    int depth = 0;
    for (const MenuEntry &e : menu) {
        if (e.kind == MenuKind::Popup && depth++ == 0)
            titles.push_back(e.text);
        else if (e.kind == MenuKind::End)
            depth--;
    }
    return titles;
}

std::map<char, std::vector<std::string>> TitlesByAccessKey(const std::vector<std::string> &titles)
{
    std::map<char, std::vector<std::string>> keys;
    for (const std::string &t : titles) {
        const size_t amp = t.find('&');
        if (amp != std::string::npos && amp + 1 < t.size())
            keys[static_cast<char>(std::tolower(static_cast<unsigned char>(t[amp + 1])))].push_back(t);
    }
    return keys;
}

} // namespace

TEST(MenuBars, EveryTitleHasAnAccessKeyOfItsOwn)
{
    const std::vector<std::vector<std::string>> bars = {
        MenuBarTitles(kMenuMainFrame), MenuBarTitles(kMenuImageDocument), MenuBarTitles(kMenuOpenGLDocument)};
    for (const std::vector<std::string> &titles : bars) {
        ASSERT_FALSE(titles.empty());
        size_t keyed = 0;
        for (const auto &[key, owners] : TitlesByAccessKey(titles)) {
            EXPECT_EQ(owners.size(), 1u) << "'" << key << "' opens " << owners.front() << " and " << owners.back();
            keyed += owners.size();
        }
        EXPECT_EQ(keyed, titles.size()) << "a title of " << titles.front() << "'s bar has no access key";
    }
}
