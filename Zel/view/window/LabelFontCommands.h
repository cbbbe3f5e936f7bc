// View > Fonts: the fonts and colours of the line IDs, the point IDs and the
// text notes. The three commands share one road: the font chooser opens on
// the list's font and colour, and on OK the list keeps both and the view
// repaints when that overlay is shown. The chooser sits behind an interface
// so that the desktop installs its Qt dialog and tests answer by script;
// without one installed the commands change nothing.
#ifndef ZEL_VIEW_LABELFONTCOMMANDS_H
#define ZEL_VIEW_LABELFONTCOMMANDS_H

#include "platform/DrawContext.h"
#include "platform/WinTypes.h"

class CZelView;
class QFont;

// The font and the text colour.
struct CLabelFontChoice {
    FontSpec font;
    COLORREF colour = 0;
};

class CLabelFontChooser {
public:
    virtual ~CLabelFontChooser() = default;
    // Opens on choice; true after OK with choice holding the new values.
    virtual bool ChooseLabelFont(CLabelFontChoice &choice) = 0;
};

CLabelFontChooser *GetLabelFontChooser();
// Installs a chooser (not owned; null removes it); returns the previous one.
CLabelFontChooser *SetLabelFontChooser(CLabelFontChooser *chooser);

class ScopedLabelFontChooser {
public:
    explicit ScopedLabelFontChooser(CLabelFontChooser &c) : m_prev(SetLabelFontChooser(&c)) {}
    ~ScopedLabelFontChooser() { SetLabelFontChooser(m_prev); }
    ScopedLabelFontChooser(const ScopedLabelFontChooser &) = delete;
    ScopedLabelFontChooser &operator=(const ScopedLabelFontChooser &) = delete;

private:
    CLabelFontChooser *m_prev;
};

// Between the drawing font and Qt's: the drawing font's height is pixels,
// Qt's size points at 96 pixels per inch (a Qt font sized in pixels keeps
// them).
QFont QFontOfSpec(const FontSpec &spec);
FontSpec FontSpecOfQFont(const QFont &font);

// Puts Font for Line IDs, Point IDs and Text Notes with their update rules
// on the view.
void RegisterLabelFontCommands(CZelView &view);

#endif
