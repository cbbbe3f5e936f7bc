#include "view/window/VectorDialogCommands.h"

#include "app/ZelDoc.h"
#include "res/Resource.h"
#include "view/AttributeTools.h"
#include "view/window/View.h"

namespace {

// The tool modes during which the layer dialogs stay shut: the editors and
// attribute tools hold features of the layers those dialogs delete or move.
bool LayerDialogsAllowed(CZelView &view)
{
    switch (view.Tools().GetMode()) {
    case kToolLine:
    case kToolPoints:
    case kToolNotes:
    case kToolLineAttributes:
    case kToolPointAttributes: return false;
    default: return true;
    }
}

void OnLayerDefine(CZelView &view)
{
    if (!Prompts<CVectorDialogs>::Get() || !view.GetDocument())
        return;
    CLayerManModel model(MakeLayerDocument(view));
    Prompts<CVectorDialogs>::Get()->RunLayerMan(view, model);
}

void OnLayerManipulate(CZelView &view)
{
    if (!Prompts<CVectorDialogs>::Get() || !view.GetDocument())
        return;
    CLayerOpModel model(MakeLayerDocument(view));
    Prompts<CVectorDialogs>::Get()->RunLayerOp(view, model);
}

void OnUseLayerColor(CZelView &view)
{
    CZelDoc *doc = view.GetDocument();
    if (!Prompts<CVectorDialogs>::Get() || !doc)
        return;
    int choice = 0;
    if (!Prompts<CVectorDialogs>::Get()->RunLayerColor(view, choice))
        return;
    // Colours only: nothing a tool points to is freed.
    ApplyLayerColorChoice(choice, *doc->EditLayers(DocEditCount::NotCounted), *doc->EditLines(DocEditCount::NotCounted),
                          *doc->EditPoints(DocEditCount::NotCounted));
    view.Invalidate();
}

void OnLineColorById(CZelView &view)
{
    CZelDoc *doc = view.GetDocument();
    if (!Prompts<CVectorDialogs>::Get() || !doc)
        return;
    CClrIDDlgModel model(&*doc->EditLines(DocEditCount::NotCounted), doc->Layers().GetCurrentLayerId());
    if (Prompts<CVectorDialogs>::Get()->RunClrID(view, model))
        model.Commit();
    else
        model.Cancel();
    view.Invalidate();
}

void OnPointColorById(CZelView &view)
{
    CZelDoc *doc = view.GetDocument();
    if (!Prompts<CVectorDialogs>::Get() || !doc)
        return;
    // The dialog's colour file is remembered whether or not it is closed with OK.
    std::string idColorPath = doc->Settings().IdColorPath();
    CColorIDDlgModel model(doc->Points().m_idColors, &idColorPath);
    const bool ok = Prompts<CVectorDialogs>::Get()->RunColorID(view, model);
    doc->Settings().SetIdColorPath(idColorPath);
    if (!ok)
        return;
    model.Commit();
    doc->EditPoints(DocEditCount::NotCounted)->m_idColors = model.Ranges();
    doc->EditPoints(DocEditCount::NotCounted)->m_idColors.m_modified = TRUE;
    doc->EditPoints(DocEditCount::NotCounted)->ApplyIdColors();
    view.Invalidate();
}

// The attribute tools' dialog: the tool's picks select rows, the rows the
// user selects become the tool's pick, and the dialog closing ends the tool.
class CAttrToolLink : public CAttributeBrowser, public CAttrDialogClient {
public:
    CAttrToolLink(ToolHost &host, CAttributeToolBase &tool) : m_host(host), m_tool(tool) {}
    ~CAttrToolLink() override
    {
        // The tool ends with its dialog open: the dialog goes too.
        if (m_handle)
            m_handle->Close();
    }
    bool Open(CZelView &view, BOOL lines)
    {
        m_handle = OpenAttributeDialog(view, lines, this);
        return m_handle != nullptr;
    }

    void SelectChainRow(CChain *line) override
    {
        if (m_handle)
            m_handle->SelectChainRow(line);
    }
    void SelectPointRow(PtItem *point) override
    {
        if (m_handle)
            m_handle->SelectPointRow(point);
    }
    void OnAttrRowSelected(CChain *line, PtItem *point, BOOL) override { m_tool.ShowRowFeature(line, point); }
    void OnAttrDialogClosed() override
    {
        m_handle = nullptr;
        ToolHost &host = m_host;
        m_tool.DialogClosed(); // the tool lets go of this link
        host.PostCommand(ID_TOOL_DONE);
        delete this;
    }

private:
    ToolHost &m_host;
    CAttributeToolBase &m_tool;
    CAttrDialogHandle *m_handle = nullptr;
};

void InstallAttributeToolDialog()
{
    AttributeDialogMaker &factory = AttributeDialogFactory();
    if (factory)
        return;
    factory = [](ToolHost &host, BOOL lines, CAttributeToolBase &tool) -> std::unique_ptr<CAttributeBrowser> {
        auto *view = dynamic_cast<CZelView *>(&host.GetDrawingView());
        if (!view)
            return nullptr;
        auto link = std::make_unique<CAttrToolLink>(host, tool);
        if (!link->Open(*view, lines))
            return nullptr;
        return link;
    };
}

// Edit > Line/Point Attributes...: the tool when there is one, which opens
// the dialog itself; else the dialog alone.
void OnAttributes(CZelView &view, unsigned mode)
{
    CToolRouter &router = view.Tools();
    if (CToolRouter::IsToolAvailable(mode)) {
        router.SetTool(router.GetMode() == mode ? kToolRegion : mode);
        return;
    }
    OpenAttributeDialog(view, mode == kToolLineAttributes, nullptr);
}

} // namespace

LayerDocument MakeLayerDocument(CZelView &view)
{
    LayerDocument d;
    CZelDoc *doc = view.GetDocument();
    if (!doc)
        return d;
    d.layers = &*doc->EditLayers(DocEditCount::NotCounted);
    d.lines = &*doc->EditLines(DocEditCount::NotCounted);
    d.hiddenLines = &*doc->EditHiddenLines(DocEditCount::NotCounted);
    d.points = &*doc->EditPoints(DocEditCount::NotCounted);
    d.hiddenPoints = &*doc->EditHiddenPoints(DocEditCount::NotCounted);
    d.notes = &*doc->EditNotes(DocEditCount::NotCounted);
    d.hiddenNotes = &*doc->EditHiddenNotes(DocEditCount::NotCounted);
    CZelView *v = &view;
    d.applyVisibility = [doc, v](CLayerList &layers) {
        doc->ApplyLayerVisibility(&layers);
        v->Invalidate();
    };
    d.updateLayerBox = [doc] { doc->UpdateLayerBox(); };
    d.noteChange = [doc] { doc->NoteChange(); };
    return d;
}

CAttrDialogHandle *OpenAttributeDialog(CZelView &view, BOOL lines, CAttrDialogClient *client)
{
    CZelDoc *doc = view.GetDocument();
    if (!Prompts<CVectorDialogs>::Get() || !doc)
        return nullptr;
    std::unique_ptr<CAttribGridModel> model =
        lines ? std::make_unique<CAttribGridModel>(&*doc->EditLines(DocEditCount::NotCounted),
                                                   &*doc->EditHiddenLines(DocEditCount::NotCounted))
              : std::make_unique<CAttribGridModel>(&*doc->EditPoints(DocEditCount::NotCounted),
                                                   &*doc->EditHiddenPoints(DocEditCount::NotCounted));
    return Prompts<CVectorDialogs>::Get()->OpenAttributes(view, std::move(model), client);
}

void RegisterVectorDialogCommands(CZelView &view)
{
    InstallAttributeToolDialog();
    CCommandMap &commands = view.Commands();
    CZelView *v = &view;
    commands.On(
        ID_EDIT_LAYER_DEFINE, [v] { OnLayerDefine(*v); },
        [v](CCmdUI &ui) { ui.Enable(v->GetDocument() && LayerDialogsAllowed(*v)); });
    commands.On(
        ID_EDIT_LAYER_MANIPULATE, [v] { OnLayerManipulate(*v); },
        [v](CCmdUI &ui) { ui.Enable(v->GetDocument() && LayerDialogsAllowed(*v)); });
    commands.On(
        ID_VIEW_LAYER_COLOR, [v] { OnUseLayerColor(*v); },
        [v](CCmdUI &ui) { ui.Enable(v->GetDocument() && v->GetDocument()->Layers().GetCount() > 0); });
    commands.On(
        ID_VIEW_LINE_COLOR_BY_ID, [v] { OnLineColorById(*v); },
        [v](CCmdUI &ui) { ui.Enable(v->GetDocument() && !v->GetDocument()->Lines().IsEmpty()); });
    commands.On(
        ID_VIEW_POINT_COLOR_BY_ID, [v] { OnPointColorById(*v); },
        [v](CCmdUI &ui) { ui.Enable(v->GetDocument() && !v->GetDocument()->Points().IsEmpty()); });
    const auto attributes = [v](unsigned mode, bool lines) {
        return std::make_pair([v, mode] { OnAttributes(*v, mode); },
                              [v, mode, lines](CCmdUI &ui) {
                                  const CZelDoc *doc = v->GetDocument();
                                  ui.Enable(doc && !(lines ? doc->Lines().IsEmpty() : doc->Points().IsEmpty()));
                                  ui.SetCheck(v->Tools().GetTool() && v->Tools().GetMode() == mode ? 1 : 0);
                              });
    };
    const auto lineAttrs = attributes(kToolLineAttributes, true);
    commands.On(ID_EDIT_LINE_ATTRIBUTES, lineAttrs.first, lineAttrs.second);
    const auto pointAttrs = attributes(kToolPointAttributes, false);
    commands.On(ID_EDIT_POINT_ATTRIBUTES, pointAttrs.first, pointAttrs.second);
}
