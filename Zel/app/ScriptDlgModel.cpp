#include "app/ScriptDlgModel.h"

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
        std::vector<ScriptFunctionRow> r{{"; your comments here", "; your comments here", nullptr}};
        for (const ScriptCommandInfo &c : ScriptCommands())
            r.push_back({c.word, c.example, c.syntax});
        return r;
    }();
    return rows;
}

const char kFilter[] = "Script Files (*.cmd)";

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
    m_modified = true;
}

void CScriptDlgModel::Insert()
{
    if (m_scriptSel < 0 || m_scriptSel >= static_cast<int>(m_script.size())) {
        Ui().Message("Please select a position to insert.", MsgIcon::None);
        return;
    }
    m_script.insert(m_script.begin() + m_scriptSel, m_command);
    m_modified = true;
}

void CScriptDlgModel::Remove()
{
    if (m_scriptSel < 0 || m_scriptSel >= static_cast<int>(m_script.size())) {
        Ui().Message("Please select a command to remove.", MsgIcon::None);
        return;
    }
    m_script.erase(m_script.begin() + m_scriptSel);
    if (m_scriptSel >= static_cast<int>(m_script.size()))
        m_scriptSel = static_cast<int>(m_script.size()) - 1;
    m_modified = true;
}

bool CScriptDlgModel::Open()
{
    // A cancelled file dialog changes nothing, the modified flag included:
    // the edits are still unsaved.
    const std::string path = Ui().ChooseOpenFile("Open", kFilter);
    if (path.empty())
        return false;
    CMacroList read;
    if (read.ReadFile(path.c_str()) == 0) {
        Ui().Message("Error reading script file.\n" + read.WhyNotRead(), MsgIcon::None);
        return false;
    }
    m_script = read.Lines();
    m_scriptSel = -1;
    m_modified = false;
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
    m_modified = false;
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
    const int failed = RunScript(*m_doc, m_script, [](const std::string &line, int ok) {
        if (!ok)
            Ui().Message(FormatC("Error running %s.", line.c_str()), MsgIcon::None);
    });
    if (m_afterRun)
        m_afterRun();
    return failed;
}

void CScriptDlgModel::Ok()
{
    if (m_modified && Ui().AskYesNo("Script modified, save to a file?", Answer::No) == Answer::Yes)
        SaveAs();
    if (m_list) {
        m_list->RemoveAll();
        for (const std::string &line : m_script)
            m_list->AddTail(line);
    }
}

void CScriptDlgModel::Cancel()
{
    if (m_modified && Ui().AskYesNo("Script modified, save to a file?", Answer::No) == Answer::Yes)
        SaveAs();
}
