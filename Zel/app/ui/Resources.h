// Looks up the program's resources (Zel/res): strings, command prompts and
// shortcut keys, menus and tool bars. Texts pass through the installed
// translation, so a language file replaces them by their English text.
#ifndef ZEL_APP_UI_RESOURCES_H
#define ZEL_APP_UI_RESOURCES_H

#include <cstddef>
#include <string>
#include <vector>

#include "res/Menus.h"

// The string of the string table, translated; "" when there is none.
std::string LoadResString(int id);
// Any program text, translated.
std::string Tr(const char *text);

// The status-bar prompt of a command (the text before its line feed), and
// the tool tip (after it; "" when there is none).
std::string CommandPrompt(int id);
std::string CommandToolTip(int id);
// Default shortcut keys in the portable key notation.
std::vector<std::string> CommandDefaultKeys(int id);
bool IsKnownCommand(int id);
// Every command id of the table, in table order.
std::vector<int> AllCommandIds();

struct MenuResource {
    const MenuEntry *entries = nullptr;
    size_t count = 0;
    bool Valid() const { return entries != nullptr; }
};

// Menus 2, 3 and 167 and the tools' pop-up menus 193-198, 205, 206, 209,
// 210, 235.
MenuResource FindMenuResource(int id);
// A tool bar's buttons: command ids, 0 for a separator.
std::vector<int> ToolBarButtons(int id);

// A menu text without the shortcut after its tab.
std::string MenuItemText(const char *text);
// A menu text without its access-key marks and trailing dots, for lists.
std::string PlainCommandName(const std::string &menuText);

#endif
