// Script files from arbitrary bytes: the reader, then every line through
// the interpreter on a small grey document. Lines of the commands that
// write files are only classified, never run, so that the fuzzer writes
// nothing outside its temporary folder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unistd.h>

#include "FuzzSupport.h"
#include "app/MacroList.h"
#include "app/ScriptEngine.h"
#include "app/ZelDoc.h"
#include "platform/UiServices.h"

namespace {

bool WritesFiles(int command)
{
    switch (command) {
    case SCRIPT_SAVE_CONTROL_POINTS:
    case SCRIPT_SAVE_IMAGE:
    case SCRIPT_SAVE_WORLD_FILE:
    case SCRIPT_EXPORT_VECTOR:
    case SCRIPT_SAVE_NOTES:
    case SCRIPT_SAVE_TEXT_BLOCKS:
        return true;
    default:
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QuietUiServices quiet;
    ScopedUi scope(quiet);
    const std::string file = fuzzsupport::WriteUniqueFile("cmd", data, size);
    if (file.empty())
        return 0;
    CMacroList script;
    script.ReadFile(file.c_str());
    unlink(file.c_str());

    CZelDoc doc;
    doc.SetQuiet(true);
    {
        auto image = doc.Raster().EditImage();
        image->width = 64;
        image->height = 48;
        image->bitsPerSample = 8;
        image->planes = 1;
        image->kind = RI_KIND_BLACK_IS_ZERO;
        if (!image->Alloc())
            return 0;
    }
    doc.UpdateWorkspaceRect();
    for (const std::string &line : script)
        if (!WritesFiles(FindScriptCommand(line)))
            doc.ExecuteScriptLine(line.c_str());
    return 0;
}
