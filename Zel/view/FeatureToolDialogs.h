// The small dialogs of the point and text block editors behind one
// interface, so that the desktop installs its Qt dialogs and tests give
// scripted answers: "Current ID Value" (the point editor's Set ID Value),
// "Delete Lines In Text Blocks" (Delete All) and "OCR Training Dialog"
// (Train OCR). Without dialogs installed every one counts as cancelled.
#ifndef ZEL_VIEW_FEATURETOOLDIALOGS_H
#define ZEL_VIEW_FEATURETOOLDIALOGS_H

#include <string>

#include "platform/Prompts.h"
#include "platform/WinTypes.h"

// "Current ID Value": the ID the next point gets, and the step it grows by
// before every new point or assignment while auto-increment is on.
struct CCurrentIdModel {
    float currentId = 0.0f;
    BOOL autoIncrement = FALSE;
    float step = 0.0f;

    // The text a number field shows.
    static std::string Format(float value);
    // OK: both texts must be numbers (blanks around them allowed); false,
    // the model unchanged, with "Please enter a number." in *message.
    bool TakeEntries(const std::string &id, BOOL increment, const std::string &stepText, std::string *message);
};

// "Delete Lines In Text Blocks": which lines a block marks, and the
// question the dialog shows above the choice.
struct CTextDeleteModel {
    enum { kWithin = 0, kCrossing = 1 };
    int which = kWithin;
    std::string question;
};

// "OCR Training Dialog": the character typed, at most one.
struct COcrCharModel {
    std::string character;
    // The code trained: the first byte as a signed number, 0 for no entry.
    int Code() const { return character.empty() ? 0 : static_cast<int>(static_cast<signed char>(character[0])); }
};

class CFeatureToolDialogs {
public:
    virtual ~CFeatureToolDialogs() = default;
    // Each: true after OK, the model then holds the entries.
    virtual bool RunCurrentIdDlg(CCurrentIdModel &model) = 0;
    virtual bool RunTextDeleteDlg(CTextDeleteModel &model) = 0;
    virtual bool RunOcrCharDlg(COcrCharModel &model) = 0;
};

// Registers the point, text block and note editors with the router (each
// mode only when no tool holds it yet).
void RegisterFeatureTools();

#endif
