#include "view/ToolRouter.h"

#include <new>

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
        m_seen = doc->GetChangeCount();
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

void CToolRouter::CatchUp()
{
    const CZelDoc *doc = m_host.GetDocument();
    if (!doc || doc->GetChangeCount() == m_seen)
        return;
    m_seen = doc->GetChangeCount();
    if (m_tool)
        m_tool->DropPicks();
    if (m_parked)
        m_parked->DropPicks();
    DropEnded();
    m_command.reset();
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
    // nothing but their own edits changed the document.
    if (doc->GetChangeCount() != m_seen) {
        DropEnded();
        m_command.reset();
    }
    m_seen = doc->GetChangeCount();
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
            m_seen = doc->GetChangeCount();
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
    if (command->CanApply(*doc))
        SetStatusText(command->Apply(*doc));
    // The tools forget what the undo freed.
    CatchUp();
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
