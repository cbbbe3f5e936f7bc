// Line dialogs answered by script: each dialog shown is handed to the
// script, which presses its buttons, and its caption is recorded.
#ifndef ZEL_TESTS_VIEW_UI_SCRIPTEDLINEDIALOGS_H
#define ZEL_TESTS_VIEW_UI_SCRIPTEDLINEDIALOGS_H

#include <functional>
#include <string>
#include <vector>

#include "vector/LineParamDlgModels.h"
#include "view/LineDialogs.h"

class ScriptedLineDialogs : public CLineDialogs {
public:
    bool Run(CZelView &, CLineDlgModel &model) override
    {
        captions.push_back(model.Caption());
        return script(model);
    }
    std::vector<std::string> captions;
    std::function<bool(CLineDlgModel &)> script;
};

#endif
