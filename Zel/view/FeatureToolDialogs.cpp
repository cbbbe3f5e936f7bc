/*
 * Turns the numbers of the point ID dialog into text and back, and registers the point, text block
 * and note editors with the tool router. A value goes out through Format and comes back through
 * TakeEntries, which writes to the model only after both texts have parsed.
 */
#include "view/FeatureToolDialogs.h"

#include <cmath>
#include <memory>

#include "platform/TextFile.h"
#include "view/NoteTool.h"
#include "view/PointTool.h"
#include "view/TextBlockTool.h"
#include "view/ToolRouter.h"

namespace {

// A number that fits a float.
bool ParseFloat(const std::string &text, float *value)
{
    double v = 0.0;
    // The limit is tested while the value is still a double, since converting one beyond a float's
    // range is undefined; 1e39 is refused here, before the cast.
    if (!ParseDouble(text, &v) || !std::isfinite(v) || std::fabs(v) > 3.4e38)
        return false;
    *value = static_cast<float>(v);
    return true;
}

} // namespace

std::string CCurrentIdModel::Format(float value)
{
    // The fewest digits that read back as the same value.
    std::string text;
    // Nine significant digits identify any finite float, so the loop needs no more. 0.1 already
    // matches at six, 16777216 only at eight.
    for (int digits = 6; digits <= 9; digits++) {
        text = FormatC("%.*g", digits, static_cast<double>(value));
        double back = 0.0;
        if (ParseDouble(text, &back) && static_cast<float>(back) == value)
            break;
    }
    return text;
}

bool CCurrentIdModel::TakeEntries(const std::string &id, BOOL increment, const std::string &stepText,
                                  std::string *message)
{
    float newId = 0.0f;
    float newStep = 0.0f;
    if (!ParseFloat(id, &newId) || !ParseFloat(stepText, &newStep)) {
        if (message)
            *message = "Please enter a number.";
        return false;
    }
    currentId = newId;
    autoIncrement = increment ? TRUE : FALSE;
    step = newStep;
    return true;
}

void RegisterFeatureTools()
{
    const auto once = [](unsigned mode, CToolRouter::Factory factory) {
        if (!CToolRouter::IsToolAvailable(mode))
            CToolRouter::RegisterTool(mode, std::move(factory));
    };
    once(kToolPoints, [](ToolHost &host) { return std::make_unique<CPtsTool>(host); });
    once(kToolTextBlocks, [](ToolHost &host) { return std::make_unique<CTextTool>(host); });
    once(kToolNotes, [](ToolHost &host) { return std::make_unique<CNoteTool>(host); });
}
