// The text measure of the desktop application: the metrics of the font
// the main window draws with.
#ifndef ZEL_DRAW_UI_QTTEXTMEASURE_H
#define ZEL_DRAW_UI_QTTEXTMEASURE_H

#include "draw/TextMeasure.h"

class CQtTextMeasure : public CTextMeasure {
public:
    TextSize TextExtent(const std::string &text) const override;
};

// Installs the application's measure for the rest of the run.
void InstallQtTextMeasure();

#endif
