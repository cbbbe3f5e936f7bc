/*
 * Edits a working copy of a macro list's lines and runs it on a document. The constructor copies
 * the lines in, the editing methods change the copy and raise the modified flag, and Ok alone
 * writes it back. A run passes the copy to the script engine behind a message filter, which
 * collects what each line says and releases it when the engine reports that line's end. A
 * successful open or save lowers the flag that Ok and Cancel ask about.
 */
#include "app/ScriptDlgModel.h"

#include <algorithm>
#include <utility>

#include "app/MacroList.h"
#include "app/ScriptEngine.h"
#include "app/ZelDoc.h"
#include "platform/FilePath.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"

namespace {

// The comment row, then the script language's commands in the table's
// order (ScriptEngine.h).
const std::vector<ScriptFunctionRow> &Functions()
{
    static const std::vector<ScriptFunctionRow> rows = [] {
        // Row 0 has no command behind it, so row n shows entry n - 1 of ScriptCommands().
        std::vector<ScriptFunctionRow> r{{"; your comments here", "; your comments here", nullptr}};
        for (const ScriptCommandInfo &c : ScriptCommands())
            r.push_back({c.word, c.example, c.syntax});
        return r;
    }();
    return rows;
}

const char kFilter[] = "Script Files (*.cmd)";

// Holds the messages of the script line being run until it ends.
class LineMessages : public PassThroughUiServices {
public:
    explicit LineMessages(UiServices &outer) : PassThroughUiServices(outer), m_outer(outer) {}

    void Message(const std::string &text, MsgIcon icon, const std::string &caption) override
    {
        m_held.push_back(Held{text, icon, caption});
    }

    // Called at the end of each line run. A good line's messages go out one by one as given; a
    // failed line's are merged, so "A", "B", "A" become the error heading followed by A and B.
    void LineDone(const std::string &line, int ok)
    {
        std::vector<Held> held;
        // Emptying the store first keeps this line's messages from being counted to the next one.
        held.swap(m_held);
        if (ok) {
            for (const Held &h : held)
                m_outer.Message(h.text, h.icon, h.caption);
            return;
        }
        std::string text = FormatC("Error running %s.", line.c_str());
        MsgIcon icon = MsgIcon::None;
        std::vector<std::string> said;
        for (const Held &h : held) {
            if (std::find(said.begin(), said.end(), h.text) != said.end())
                continue;
            said.push_back(h.text);
            text += "\n" + h.text;
            // The gravest icon wins: Warning then Error gives Error, and a later Warning does not
            // lower it. Other icons leave None.
            if (h.icon == MsgIcon::Error || (h.icon == MsgIcon::Warning && icon != MsgIcon::Error))
                icon = h.icon;
        }
        m_outer.Message(text, icon, std::string());
    }

private:
    struct Held {
        std::string text;
        MsgIcon icon;
        std::string caption;
    };
    UiServices &m_outer;
    std::vector<Held> m_held;
};

} // namespace

CScriptDlgModel::CScriptDlgModel(CMacroList *list, CZelDoc *doc, std::function<void()> afterRun)
    : m_list(list), m_doc(doc), m_afterRun(std::move(afterRun))
{
    if (m_list)
        m_script = m_list->Lines();
}

int CScriptDlgModel::FunctionCount()
{
    return static_cast<int>(Functions().size());
}

// Does no range check: row must be from 0 to FunctionCount() - 1.
const ScriptFunctionRow &CScriptDlgModel::Function(int row)
{
    return Functions()[static_cast<size_t>(row)];
}

void CScriptDlgModel::SelectFunction(int row)
{
    if (row < 0 || row >= FunctionCount())
        return;
    const ScriptFunctionRow &f = Function(row);
    m_command = f.example;
    if (f.syntax)
        m_syntax = f.syntax;
}

void CScriptDlgModel::Add()
{
    m_script.push_back(m_command);
    m_unsavedScript = true;
}

void CScriptDlgModel::Insert()
{
    if (m_scriptSel < 0 || m_scriptSel >= static_cast<int>(m_script.size())) {
        Ui().Message("Please select a position to insert.", MsgIcon::None);
        return;
    }
    m_script.insert(m_script.begin() + m_scriptSel, m_command);
    m_unsavedScript = true;
}

void CScriptDlgModel::Remove()
{
    if (m_scriptSel < 0 || m_scriptSel >= static_cast<int>(m_script.size())) {
        Ui().Message("Please select a command to remove.", MsgIcon::None);
        return;
    }
    m_script.erase(m_script.begin() + m_scriptSel);
    // The index now means the line that followed. Removing the last of three moves it from 2 to 1,
    // and removing the only line gives -1, no selection.
    if (m_scriptSel >= static_cast<int>(m_script.size()))
        m_scriptSel = static_cast<int>(m_script.size()) - 1;
    m_unsavedScript = true;
}

bool CScriptDlgModel::Open()
{
    // A cancelled file dialog changes nothing, the modified flag included:
    // the edits are still unsaved.
    const std::string path = Ui().ChooseOpenFile("Open", kFilter);
    if (path.empty())
        return false;
    // Read into a separate list, so a failed read leaves the script being edited intact.
    CMacroList read;
    if (read.ReadFile(path.c_str()) == 0) {
        Ui().Message("Error reading script file.\n" + read.WhyNotRead(), MsgIcon::None);
        return false;
    }
    m_script = read.Lines();
    m_scriptSel = -1;
    m_unsavedScript = false;
    return true;
}

bool CScriptDlgModel::SaveAs()
{
    std::string path = Ui().ChooseSaveFile("Save As", kFilter);
    if (path.empty())
        return false;
    if (CFilePath(path).Extension().empty())
        path += ".cmd";
    CMacroList list;
    for (const std::string &line : m_script)
        list.AddTail(line);
    if (!list.WriteFile(path.c_str())) {
        Ui().Message("Error saving script file.", MsgIcon::None);
        return false;
    }
    // Reached only after a successful write; a cancelled or failed save leaves the script marked
    // as modified.
    m_unsavedScript = false;
    return true;
}

int CScriptDlgModel::RunOnImage()
{
    if (!m_doc) {
        Ui().Message("No image is available to apply the script.", MsgIcon::None);
        return 0;
    }
    if (m_script.empty()) {
        Ui().Message("No command has been defined, please edit the script first.", MsgIcon::None);
        return 0;
    }
    // A line's own messages wait for its end: a failed line then shows one
    // box that names the line and, once, what went wrong.
    LineMessages held(Ui());
    int failed;
    {
        // The scope must close before m_afterRun is called: a message from there would be held
        // with no line end to release it.
        ScopedUi scope(held);
        failed = RunScript(*m_doc, m_script, [&held](const std::string &line, int ok) { held.LineDone(line, ok); });
    }
    // Called even when lines failed, since the others may have changed the document.
    if (m_afterRun)
        m_afterRun();
    return failed;
}

void CScriptDlgModel::Ok()
{
    if (m_unsavedScript && Ui().AskYesNo("Script modified, save to a file?", Answer::No) == Answer::Yes)
        SaveAs();
    // Done whether or not the script was saved to a file.
    if (m_list) {
        m_list->RemoveAll();
        for (const std::string &line : m_script)
            m_list->AddTail(line);
    }
}

void CScriptDlgModel::Cancel()
{
    if (m_unsavedScript && Ui().AskYesNo("Script modified, save to a file?", Answer::No) == Answer::Yes)
        SaveAs();
}
