// The pictures of the tool bar buttons. A command with a standard desktop
// icon takes it from the icon theme, so the bars match the rest of the
// desktop; every command also has a picture of our own (Zel/res/icons,
// compiled into the program), drawn on one 24 x 24 grid with one stroke
// width and palette, used where the theme has none. A new button gets its
// picture by one row in the table in ToolbarIcons.cpp.
#ifndef ZEL_APP_UI_TOOLBARICONS_H
#define ZEL_APP_UI_TOOLBARICONS_H

#include <QIcon>
#include <QString>

struct CommandIconSource {
    int id;
    const char *themeName; // freedesktop icon name, null when there is none
    const char *file;      // our picture: ":/zel/icons/<file>.svg"
};

// The table row of a command; null when the command has no picture.
const CommandIconSource *FindCommandIconSource(int id);
// The resource path of our own picture of a command ("" when none).
QString OwnIconPath(int id);
// Our own picture alone, rendered at the bar's sizes.
QIcon OwnCommandIcon(int id);
// The theme's icon where the theme has it, else our own; a null icon for a
// command without a picture.
QIcon CommandIcon(int id);
// The program's own icon, for its windows.
QIcon ProgramIcon();

#endif
