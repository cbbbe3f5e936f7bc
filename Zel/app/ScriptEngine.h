// The script interpreter: a script line names one document operation and
// its arguments. CZelDoc::ExecuteScriptLine (ScriptEngine.cpp) runs one
// line; RunScript runs a whole script for every caller (the command line,
// the script editor, the batch dialog), so that they all agree on what a
// line means and on what a failed line does (nothing stops).
#ifndef ZEL_APP_SCRIPTENGINE_H
#define ZEL_APP_SCRIPTENGINE_H

#include <functional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

class CZelDoc;

// The commands, numbered as the language first listed them.
enum ScriptCommand {
    SCRIPT_NONE = 0,
    SCRIPT_OPEN_IMAGE,
    SCRIPT_LOAD_VECTOR,
    SCRIPT_LOAD_GEO_VECTOR,
    SCRIPT_ROI_FROM_POLYGONS,
    SCRIPT_IMAGE_ROI_CROP,
    SCRIPT_DELETE_ALL_LINES,
    SCRIPT_LOAD_CONTROL_POINTS,
    SCRIPT_SAVE_CONTROL_POINTS,
    SCRIPT_IMAGE_CONVERT,
    SCRIPT_IMAGE_SET_ROI,
    SCRIPT_IMAGE_FLIP,
    SCRIPT_IMAGE_WARP,
    SCRIPT_IMAGE_TRANSPOSE,
    SCRIPT_IMAGE_NEGATE,
    SCRIPT_IMAGE_ROTATE,
    SCRIPT_IMAGE_PICK_COLOR,
    SCRIPT_MIF_COORDSYS,
    SCRIPT_IMAGE_DESPECKLE,
    SCRIPT_MAP_PIXELS,
    SCRIPT_IMAGE_SMOOTH,
    SCRIPT_IMAGE_CROP,
    SCRIPT_IMAGE_RESAMPLE,
    SCRIPT_IMAGE_REMOVE_BACKGROUND,
    SCRIPT_IMAGE_EDGE,
    SCRIPT_IMAGE_PROPAGATE,
    SCRIPT_SAVE_IMAGE,
    SCRIPT_SAVE_WORLD_FILE,
    SCRIPT_EXPORT_VECTOR,
    SCRIPT_IMAGE_SET_THRESH,
    SCRIPT_LOAD_COLOR_FEATURE,
    SCRIPT_IMAGE_CLASSIFICATION,
    SCRIPT_VECTORIZE,
    SCRIPT_LINE_SMOOTH,
    SCRIPT_BSPLINE,
    SCRIPT_LINE_SNAP,
    SCRIPT_LINE_DELETE,
    SCRIPT_SET_CUR_LAYER,
    SCRIPT_SET_LAYER,
    SCRIPT_DELETE_LAYER,
    SCRIPT_CREATE_POLYGONS,
    SCRIPT_DETECT_TEXT_BLOCK,
    SCRIPT_LOAD_OCR,
    SCRIPT_OCR_CONVERT,
    SCRIPT_SAVE_NOTES,
    SCRIPT_SAVE_TEXT_BLOCKS,
    SCRIPT_FILE_CLOSE,
    SCRIPT_COMMAND_COUNT = SCRIPT_FILE_CLOSE
};

// How a command takes its argument from its line. The rest-of-line forms
// cut the line, after its leading blanks, at the length of the command
// word (and one blank, where the form says so) whatever the line holds
// there.
enum class ScriptArgs {
    Words,             // fields after the first word, or option words anywhere in the line
    RestAfterBlank,    // the rest after the word and one blank, leading blanks removed
    RestAfterWord,     // the rest after the word alone, leading blanks removed
    RestKeepingBlanks, // the rest after the word and one blank, as it is
};

// One line of a script as its command's handler sees it.
struct ScriptLine {
    int command;              // ScriptCommand
    const std::string &text;  // as written
    const std::string &upper; // upper-cased, for the option words
    std::string argument;     // the rest-of-line argument ("" for Words)
};

using ScriptHandler = BOOL (*)(CZelDoc &doc, const ScriptLine &line);

// One command of the script language: the interpreter finds it by its
// word, the first of its line, and runs its handler; the script editor
// lists it with its example and syntax.
struct ScriptCommandInfo {
    int command;         // ScriptCommand
    const char *word;    // the command word as the script editor writes it (any case in a script)
    ScriptArgs args;
    const char *example; // what the editor puts into its command edit box
    const char *syntax;  // the editor's syntax line
    ScriptHandler run;
};

// The command table in the editor's order (the enum's is the key-word
// search order).
const std::vector<ScriptCommandInfo> &ScriptCommands();

// By ScriptCommand (SCRIPT_NONE and codes out of range: an entry without
// words or handler).
const ScriptCommandInfo &GetScriptCommandInfo(int command);

// The command a line runs: the command whose word (any case) is the line's
// first blank-delimited word; SCRIPT_NONE for a comment (";" as the very
// first character), an empty line or a line whose first word is no
// command word (a keyword inside a longer word runs nothing).
int FindScriptCommand(const std::string &line);

// A line that asks for nothing: empty, blanks only, or ";" as its very
// first character. Any other line must name a command, or it fails.
bool IsScriptComment(const std::string &line);

// A line as the logs show it: a line too long to run shows its start, so
// that a file of megabytes on one line does not fill the log.
std::string ScriptLineForLog(const std::string &line);

// Runs every line in order on the document (CZelDoc::ExecuteScriptLine);
// report, when given, hears each command line with its result (comment
// and blank lines are no commands and are not reported). A failed line
// does not stop the run; a stop asked for (Esc, a spent time budget: see
// UiServices::ProgressCancelled) does, before the next line, and sets
// *stopped. Returns the number of failed lines.
using ScriptLineReport = std::function<void(const std::string &line, BOOL ok)>;
int RunScript(CZelDoc &doc, const std::vector<std::string> &lines, const ScriptLineReport &report = nullptr,
              bool *stopped = nullptr);

#endif
