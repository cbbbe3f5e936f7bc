#include "view/ToolRouter.h"

#include <new>
#include <string>
#include <vector>

#include "app/ZelDoc.h"
#include "platform/UiHelpers.h"
#include "res/Resource.h"

namespace {

CToolRouter::Factory *Factories()
{
    static CToolRouter::Factory factories[kToolModeCount];
    return factories;
}

// The overlay an editor shows when it starts.
BOOL *OverlayOfMode(DisplayOptions &o, unsigned mode)
{
    switch (mode) {
    case kToolLine: return &o.lines;
    case kToolControlPoints: return &o.controlPoints;
    case kToolPoints: return &o.points;
    case kToolTextBlocks: return &o.textBlocks;
    case kToolNotes: return &o.notes;
    case kToolROI: return &o.imageROI;
    default: return nullptr;
    }
}

// "lines", "image and lines", "lines, points and notes".
std::string DocPartNames(DocParts parts)
{
    static const char *const names[kDocPartCount] = {"image",  "lines",          "points",  "notes",
                                                     "text blocks", "control points", "project"};
    std::vector<std::string> named;
    for (int i = 0; i < kDocPartCount; i++)
        if (parts & (1u << i))
            named.push_back(names[i]);
    std::string text;
    for (size_t i = 0; i < named.size(); i++)
        text += (i == 0 ? "" : i + 1 == named.size() ? " and " : ", ") + named[i];
    return text;
}

} // namespace

void CToolRouter::RegisterTool(unsigned mode, Factory factory)
{
    if (mode < kToolModeCount)
        Factories()[mode] = std::move(factory);
}

bool CToolRouter::IsToolAvailable(unsigned mode)
{
    return mode < kToolModeCount && Factories()[mode];
}

CToolRouter::CToolRouter(ToolHost &host) : m_host(host)
{
    if (const CZelDoc *doc = m_host.GetDocument())
        m_seen = doc->GetChangeMark();
    SetTool(kToolRegion);
}

CToolRouter::~CToolRouter()
{
    // A tool that tidies up on its way out must not reach into lines that
    // another command freed.
    CatchUp();
    m_tool.reset();
    m_parked.reset();
    m_ended.reset();
}

std::unique_ptr<CTool> CToolRouter::Make(unsigned mode)
{
    if (!IsToolAvailable(mode))
        return nullptr;
    try {
        return Factories()[mode](m_host);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

void CToolRouter::CatchUp(std::string *told)
{
    const CZelDoc *doc = m_host.GetDocument();
    if (!doc)
        return;
    const DocParts changed = PartsChangedBetween(m_seen, doc->GetChangeMark());
    if (!changed)
        return;
    m_seen = doc->GetChangeMark();
    // What Edit > Undo reached before and no longer does.
    DocParts lost = 0;
    const auto drop = [&](CTool *tool) {
        if (!tool || !(tool->PartsHeld() & changed))
            return false;
        if (tool->CanUndo())
            lost |= tool->PartsHeld() & changed;
        tool->DropPicks();
        return true;
    };
    drop(m_tool.get());
    drop(m_parked.get());
    if (drop(m_ended.get()))
        m_ended.reset();
    if (m_command && (m_command->PartsHeld() & changed)) {
        if (m_command->CanApply(*doc))
            lost |= m_command->PartsHeld() & changed;
        m_command.reset();
    }
    if (!lost)
        return;
    const std::string text = "Earlier edits of the " + DocPartNames(lost) +
                             " can no longer be undone: an operation that cannot be undone changed them.";
    if (told)
        *told += (told->empty() ? "" : " ") + text;
    else
        SetStatusText(text);
}

bool CToolRouter::HoldsUndoOn(DocParts parts)
{
    CatchUp();
    const auto holds = [parts](const CTool *tool) {
        return tool && (tool->PartsHeld() & parts) && tool->CanUndo();
    };
    const CZelDoc *doc = m_host.GetDocument();
    return holds(m_tool.get()) || holds(m_parked.get()) || holds(m_ended.get()) ||
           (m_command && (m_command->PartsHeld() & parts) && doc && m_command->CanApply(*doc));
}

void CToolRouter::DropEnded()
{
    if (!m_ended)
        return;
    m_ended->DropPicks();
    m_ended.reset();
}

void CToolRouter::Absorb()
{
    const CZelDoc *doc = m_host.GetDocument();
    if (!doc)
        return;
    // The ended editor's records, and a command's, are only good while
    // nothing but their own edits changed the parts they point into.
    const DocParts changed = PartsChangedBetween(m_seen, doc->GetChangeMark());
    if (m_ended && (m_ended->PartsHeld() & changed))
        DropEnded();
    if (m_command && (m_command->PartsHeld() & changed))
        m_command.reset();
    m_seen = doc->GetChangeMark();
}

ToolPoint CToolRouter::MakePoint(POINT client, UINT flags) const
{
    ToolPoint p;
    p.client = client;
    p.image = m_host.GetDrawingView().ClientToImagePointf(client);
    p.flags = flags;
    return p;
}

void CToolRouter::Mouse(void (CTool::*handler)(const ToolPoint &), POINT client, UINT flags)
{
    CatchUp();
    if (m_tool)
        (m_tool.get()->*handler)(MakePoint(client, flags));
    Absorb();
}

CTool *CToolRouter::SetTool(unsigned mode)
{
    CatchUp();
    m_ended.reset();
    if (m_tool) {
        m_tool->Cancel();
        m_tool.reset();
    }
    // A tool chosen during a Shift or Ctrl drag replaces the editor that
    // drag parked: bringing that back on the button's release would undo
    // the choice.
    if (m_parked) {
        m_parked->Cancel();
        m_parked.reset();
    }
    const bool editor = mode != kToolRegion && mode != 2 && mode < kToolModeCount;
    if (editor)
        m_tool = Make(mode);
    if (m_tool) {
        m_mode = mode;
        if (BOOL *overlay = OverlayOfMode(m_host.GetOptions(), mode))
            *overlay = TRUE;
    } else {
        m_tool = Make(kToolRegion);
        m_mode = kToolRegion;
    }
    Absorb();
    return m_tool.get();
}

void CToolRouter::ResetTool()
{
    if (m_mode != kToolRegion)
        SetTool(kToolRegion);
}

void CToolRouter::LButtonDown(POINT client, UINT flags)
{
    CatchUp();
    if (m_tool && m_mode != kToolRegion && (flags & (kMkShift | kMkControl)) && !m_parked) {
        // A rectangle selected (or measured) inside an editor without
        // leaving it. While one is parked the temporary tool serves on.
        if (std::unique_ptr<CTool> region = Make(kToolRegion)) {
            m_parked = std::move(m_tool);
            m_tool = std::move(region);
        }
    }
    if (m_tool)
        m_tool->OnLButtonDown(MakePoint(client, flags));
    Absorb();
}

void CToolRouter::MouseMove(POINT client, UINT flags)
{
    Mouse(&CTool::OnMouseMove, client, flags);
}

void CToolRouter::LButtonUp(POINT client, UINT flags)
{
    CatchUp();
    if (m_tool)
        m_tool->OnLButtonUp(MakePoint(client, flags));
    if (m_parked) {
        m_tool = std::move(m_parked);
        m_parked.reset();
    }
    Absorb();
}

void CToolRouter::LButtonDblClk(POINT client, UINT flags)
{
    Mouse(&CTool::OnLButtonDblClk, client, flags);
}

BOOL CToolRouter::MouseWheel(POINT client, UINT flags, int delta)
{
    CatchUp();
    const BOOL taken = m_tool ? m_tool->OnMouseWheel(MakePoint(client, flags), delta) : FALSE;
    Absorb();
    return taken;
}

BOOL CToolRouter::Char(UINT character, UINT repeat, UINT flags)
{
    CatchUp();
    if (!m_tool)
        return FALSE;
    // Ctrl+Z takes back the last edit in every editor, as Edit > Undo does:
    // the view has the key before the menu's shortcut could.
    if (character == 26 || ((character == 'z' || character == 'Z') && (flags & kMkControl))) {
        if (CanUndo())
            Undo();
        return TRUE;
    }
    m_tool->OnChar(character, repeat, flags);
    Absorb();
    return TRUE;
}

void CToolRouter::Draw(DrawContext &dc)
{
    CatchUp();
    if (m_tool)
        m_tool->Draw(dc);
}

const CToolMenu *CToolRouter::PrepareMenu()
{
    CatchUp();
    if (!m_tool)
        return nullptr;
    m_tool->PrepareMenu();
    // Every editor's "Undo" item follows its undo records.
    m_tool->Menu().Enable(ID_EDIT_UNDO, m_tool->CanUndo() != FALSE);
    return m_tool->Menu().IsEmpty() ? nullptr : &m_tool->Menu();
}

BOOL CToolRouter::Command(UINT id)
{
    CatchUp();
    const BOOL handled = m_tool ? m_tool->OnCommand(id) : FALSE;
    Absorb();
    return handled;
}

BOOL CToolRouter::CanUndo()
{
    CatchUp();
    if (m_tool && m_tool->CanUndo())
        return TRUE;
    if (m_ended && m_ended->CanUndo())
        return TRUE;
    const CZelDoc *doc = m_host.GetDocument();
    return m_command && doc && m_command->CanApply(*doc);
}

void CToolRouter::Undo()
{
    CatchUp();
    if (m_tool && m_tool->CanUndo()) {
        m_tool->Undo();
        Absorb();
        return;
    }
    if (m_ended && m_ended->CanUndo()) {
        m_ended->Undo();
        if (const CZelDoc *doc = m_host.GetDocument())
            m_seen = doc->GetChangeMark();
        return;
    }
    CZelDoc *doc = m_host.GetDocument();
    if (!m_command || !doc) {
        if (m_tool)
            m_tool->Undo();
        Absorb();
        return;
    }
    // Taken out first: its own counted edits must not reach it, and it
    // serves once.
    std::unique_ptr<CCommandUndo> command = std::move(m_command);
    std::string report = command->CanApply(*doc) ? command->Apply(*doc) : std::string();
    // The tools forget what the undo freed.
    CatchUp(&report);
    if (!report.empty())
        SetStatusText(report);
    m_host.Invalidate();
}

void CToolRouter::KeepCommandUndo(std::unique_ptr<CCommandUndo> undo)
{
    CatchUp();
    m_command = std::move(undo);
}

void CToolRouter::Done()
{
    Command(ID_TOOL_DONE);
    if (m_tool && m_mode == kToolRegion)
        return;
    // A person who ends the editor with "Done" still expects Undo to take
    // back its last edit, as the tool bar's Undo offers.
    std::unique_ptr<CTool> ended;
    if (m_tool && m_tool->CanUndo()) {
        m_tool->Cancel();
        ended = std::move(m_tool);
    }
    SetTool(kToolRegion);
    m_ended = std::move(ended);
}
