#include "view/FeatureToolDialogs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "view/NoteTool.h"
#include "view/PointTool.h"
#include "view/TextBlockTool.h"
#include "view/ToolRouter.h"

namespace {

CFeatureToolDialogs *g_dialogs = nullptr;

bool ParseFloat(const std::string &text, float *value)
{
    const char *begin = text.c_str();
    char *end = nullptr;
    const double v = std::strtod(begin, &end);
    if (end == begin)
        return false;
    while (*end == ' ' || *end == '\t')
        end++;
    if (*end != '\0' || !std::isfinite(v) || std::fabs(v) > 3.4e38)
        return false;
    *value = static_cast<float>(v);
    return true;
}

} // namespace

CFeatureToolDialogs *GetFeatureToolDialogs()
{
    return g_dialogs;
}

CFeatureToolDialogs *SetFeatureToolDialogs(CFeatureToolDialogs *dialogs)
{
    CFeatureToolDialogs *previous = g_dialogs;
    g_dialogs = dialogs;
    return previous;
}

std::string CCurrentIdModel::Format(float value)
{
    // The fewest digits that read back as the same value.
    char text[48];
    for (int digits = 6; digits <= 9; digits++) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (static_cast<float>(std::strtod(text, nullptr)) == value)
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
