/*
 * Answers lookups by id from the constant tables under res. Command lookups go through
 * FindCommand, which yields null for an unknown id, and the callers turn that into an empty result
 * instead of an error. Texts are translated as a whole first and cut at their line feed or tab
 * afterwards, so a translation has to keep those separators. Menus are handed out as views of the
 * tables, tool bars and id lists as copies.
 */
#include "app/ui/Resources.h"

#include <QCoreApplication>
#include <QString>

#include "res/CommandTable.h"
#include "res/Strings.h"

namespace {

// Linear search, first match wins. The pointer leads into the constant table, so it stays valid
// and must not be freed.
const CommandEntry *FindCommand(int id)
{
    for (const CommandEntry &c : kCommandTable)
        if (c.id == id)
            return &c;
    return nullptr;
}

// N is deduced from the array, so the count follows the table when entries are added; a plain
// pointer would not compile here.
template <size_t N> MenuResource Make(const MenuEntry (&entries)[N])
{
    return MenuResource{entries, N};
}

} // namespace

std::string Tr(const char *text)
{
    // Null and empty text return early and never reach the translator.
    if (!text || !*text)
        return std::string();
    return QCoreApplication::translate("Zel", text).toStdString();
}

std::string LoadResString(int id)
{
    for (const StringEntry &s : kStringTable)
        if (s.id == id)
            return Tr(s.text);
    return std::string();
}

std::string CommandPrompt(int id)
{
    const CommandEntry *c = FindCommand(id);
    if (!c)
        return std::string();
    const std::string text = Tr(c->prompt);
    // Without a line feed find gives npos, and substr then keeps the whole text as the prompt.
    return text.substr(0, text.find('\n'));
}

std::string CommandToolTip(int id)
{
    const CommandEntry *c = FindCommand(id);
    if (!c)
        return std::string();
    const std::string text = Tr(c->prompt);
    const size_t nl = text.find('\n');
    return nl == std::string::npos ? std::string() : text.substr(nl + 1);
}

std::vector<std::string> CommandDefaultKeys(int id)
{
    std::vector<std::string> keys;
    const CommandEntry *c = FindCommand(id);
    if (!c)
        return keys;
    std::string all = c->keys;
    size_t start = 0;
    // Splits at "; ": for "Ctrl+C; Ctrl+Ins" the first key ends at 6, the next starts at 8 and
    // ends at 16, and start becomes 18, past the size, which ends the loop. Empty pieces are
    // skipped.
    while (start < all.size()) {
        size_t end = all.find("; ", start);
        if (end == std::string::npos)
            end = all.size();
        if (end > start)
            keys.push_back(all.substr(start, end - start));
        start = end + 2;
    }
    return keys;
}

bool IsKnownCommand(int id)
{
    return FindCommand(id) != nullptr;
}

std::vector<int> AllCommandIds()
{
    std::vector<int> ids;
    for (const CommandEntry &c : kCommandTable)
        ids.push_back(c.id);
    return ids;
}

MenuResource FindMenuResource(int id)
{
    switch (id) {
    case IDR_MAINFRAME: return Make(kMenuMainFrame);
    case IDR_ZELTYPE: return Make(kMenuImageDocument);
    case IDR_OPENGLTYPE: return Make(kMenuOpenGLDocument);
    case 193: return Make(kMenuNoteTool);
    case 194: return Make(kMenuLineTool);
    case 195: return Make(kMenuCtrlPtTool);
    case 196: return Make(kMenuPointTool);
    case 197: return Make(kMenuPixelTool);
    case 198: return Make(kMenuTextBlockTool);
    case 205: return Make(kMenuMergeTool);
    case 206:
    case 235: return Make(kMenuDoneOnly);
    case 209: return Make(kMenuRegionTool);
    case 210: return Make(kMenuPanTool);
    // An unknown id gives null entries and a count of 0, so a loop over the count simply does
    // nothing.
    default: return MenuResource{};
    }
}

std::vector<int> ToolBarButtons(int id)
{
    if (id == IDR_MAINFRAME)
        return std::vector<int>(std::begin(kToolBarBasic), std::end(kToolBarBasic));
    if (id == IDR_VIEWTOOLS)
        return std::vector<int>(std::begin(kToolBarViewTools), std::end(kToolBarViewTools));
    return {};
}

std::string MenuItemText(const char *text)
{
    const std::string t = Tr(text);
    return t.substr(0, t.find('\t'));
}

std::string PlainCommandName(const std::string &menuText)
{
    // Stops at the tab, drops single '&' marks and keeps "&&" as one '&', then strips trailing
    // dots: "&Open...\tCtrl+O" becomes "Open", and "A && B" becomes "A & B".
    std::string out;
    for (size_t i = 0; i < menuText.size(); i++) {
        if (menuText[i] == '\t')
            break;
        if (menuText[i] == '&') {
            if (i + 1 < menuText.size() && menuText[i + 1] == '&')
                out += '&', i++;
            continue;
        }
        out += menuText[i];
    }
    while (!out.empty() && out.back() == '.')
        out.pop_back();
    return out;
}
