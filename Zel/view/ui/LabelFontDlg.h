// The font chooser of View > Fonts: face, style and size, the text colour,
// OK and Cancel. Installed for the view's
// font commands through CLabelFontChooser.
#ifndef ZEL_VIEW_UI_LABELFONTDLG_H
#define ZEL_VIEW_UI_LABELFONTDLG_H

#include <QDialog>

#include "view/window/LabelFontCommands.h"

class QFontDialog;
class QPushButton;

class CLabelFontDlg : public QDialog {
    Q_OBJECT

public:
    CLabelFontDlg(const CLabelFontChoice &start, QWidget *parent = nullptr);

    // The values shown now.
    CLabelFontChoice Choice() const;
    QFontDialog *FontPart() const { return m_font; }
    QPushButton *ColourButton() const { return m_colourButton; }
    void SetColour(COLORREF colour);

private:
    void OnColour();

    QFontDialog *m_font;
    QPushButton *m_colourButton;
    COLORREF m_colour;
    int m_escapement;
};

void InstallLabelFontChooser();

#endif
