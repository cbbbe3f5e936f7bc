// The script editor's model: the function list with an example and a
// syntax line for each, the script being edited, the command edit box and
// the modified flag, and the editor's buttons. The Qt dialog
// (app/ui/ScriptDlg) only binds its controls to this.
#ifndef ZEL_APP_SCRIPTDLGMODEL_H
#define ZEL_APP_SCRIPTDLGMODEL_H

#include <functional>
#include <string>
#include <vector>

class CMacroList;
class CZelDoc;

struct ScriptFunctionRow {
    const char *row;     // the text of the function list's row
    const char *example; // what selecting it puts into the command edit box
    const char *syntax;  // what it puts into the syntax text; null: unchanged
};

class CScriptDlgModel {
public:
    // list: edited in place when the editor ends with OK (may be null).
    // doc: the document Run on Image works on (null: Run on Image is off);
    // afterRun: called after a run, for the view to rebuild its display.
    CScriptDlgModel(CMacroList *list, CZelDoc *doc, std::function<void()> afterRun = nullptr);

    static int FunctionCount();
    static const ScriptFunctionRow &Function(int row);

    // The controls' values.
    std::vector<std::string> m_script; // the script list, filled from the list given
    std::string m_command;             // the command edit box
    std::string m_syntax;              // the syntax text
    int m_scriptSel = -1;              // selected script line; -1 none
    bool m_unsavedScript = false;      // the list differs from the script file it came from or went to

    bool CanRunOnImage() const { return m_doc != nullptr; }

    // A row of the function list chosen (-1 or out of range: nothing).
    void SelectFunction(int row);
    // The edit box's text appended to the script (also when empty).
    void Add();
    // Before the selected line; "Please select a position to insert." without one.
    void Insert();
    // The selected line; "Please select a command to remove." without one.
    void Remove();
    // Open...: a script file replaces the script; false when nothing changed.
    bool Open();
    // Save As...: the script to a file; true when written.
    bool SaveAs();
    // Every line on the document in order; "Error running %s." for each
    // failed line, in one message with what the line itself said. The
    // number of failed lines.
    int RunOnImage();
    // OK: offers to save a modified script, then hands the script to the list.
    void Ok();
    // Cancel: offers to save a modified script; the list keeps its lines.
    void Cancel();

private:
    CMacroList *m_list;
    CZelDoc *m_doc;
    std::function<void()> m_afterRun;
};

#endif
