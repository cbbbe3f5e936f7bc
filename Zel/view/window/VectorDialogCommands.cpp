/*
 * Runs the layer, ID colour and attribute dialogs on a view's document. A modal command takes the
 * document's edits, builds a model over them, runs the dialog and then commits or redraws, so the
 * edits have to outlive the model. The attribute dialog is modeless instead: its model owns the
 * edits, and CAttrToolLink joins the dialog to the mouse tool until one of the two ends.
 * Registration also installs the factory through which the tools open that dialog.
 */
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
    // Declared before the model, so the edits behind the document pointers are still held when the
    // model is destroyed.
    CLayerDialogEdits edits(view);
    CLayerManModel model(edits.Document());
    Prompts<CVectorDialogs>::Get()->RunLayerMan(view, model);
}

void OnLayerManipulate(CZelView &view)
{
    if (!Prompts<CVectorDialogs>::Get() || !view.GetDocument())
        return;
    CLayerDialogEdits edits(view);
    CLayerOpModel model(edits.Document());
    Prompts<CVectorDialogs>::Get()->RunLayerOp(view, model);
}

void OnUseLayerColor(CZelView &view)
{
    CZelDoc *doc = view.GetDocument();
    if (!Prompts<CVectorDialogs>::Get() || !doc)
        return;
    int choice = 0;
    // Cancel leaves here before an edit is taken, so the document stays untouched.
    if (!Prompts<CVectorDialogs>::Get()->RunLayerColor(view, choice))
        return;
    // Colours only: nothing a tool points to is freed.
    ApplyLayerColorChoice(choice, *doc->Vectors().EditLayers(DocEditCount::NotCounted),
                          *doc->Vectors().EditLines(DocEditCount::NotCounted),
                          *doc->Vectors().EditPoints(DocEditCount::NotCounted));
    view.Invalidate();
}

void OnLineColorById(CZelView &view)
{
    CZelDoc *doc = view.GetDocument();
    if (!Prompts<CVectorDialogs>::Get() || !doc)
        return;
    // Held while the dialog is open, because the model works directly on this list.
    auto lines = doc->Vectors().EditLines(DocEditCount::NotCounted);
    CClrIDDlgModel model(&*lines, doc->Vectors().Layers().GetCurrentLayerId());
    if (Prompts<CVectorDialogs>::Get()->RunClrID(view, model))
        model.Commit();
    else
        model.Cancel();
    // Redrawn after Cancel too, since the model had the live list during the dialog.
    view.Invalidate();
}

void OnPointColorById(CZelView &view)
{
    CZelDoc *doc = view.GetDocument();
    if (!Prompts<CVectorDialogs>::Get() || !doc)
        return;
    // The dialog's colour file is remembered whether or not it is closed with OK.
    std::string idColorPath = doc->Settings().idColorPath;
    // The model writes the chosen file name into the local string, which is copied back to the
    // settings below. The ranges reach the points only through Commit and SetIdColors, so Cancel
    // changes no colours.
    CColorIDDlgModel model(doc->Vectors().Points().m_idColors, &idColorPath);
    const bool ok = Prompts<CVectorDialogs>::Get()->RunColorID(view, model);
    doc->Settings().idColorPath = idColorPath;
    if (!ok)
        return;
    model.Commit();
    doc->Vectors().EditPoints(DocEditCount::NotCounted)->SetIdColors(model.Ranges());
    view.Invalidate();
}

// The attribute tools' dialog: the tool's picks select rows, the rows the
// user selects become the tool's pick, and the dialog closing ends the tool.
class CAttrToolLink : public CAttributeBrowser, public CAttrDialogClient {
public:
    CAttrToolLink(ToolHost &host, CAttributeToolBase &tool) : m_host(host), m_tool(tool) {}
    // Covers the case where the tool goes first. When the dialog goes first, OnAttrDialogClosed
    // has already cleared m_handle and nothing is closed here.
    ~CAttrToolLink() override
    {
        // The tool ends with its dialog open: the dialog goes too.
        if (m_handle)
            m_handle->Close();
    }
    // Passes this link as the dialog's client and keeps the handle; false means that no dialog was
    // opened.
    bool Open(CZelView &view, BOOL lines)
    {
        m_handle = OpenAttributeDialog(view, lines, this);
        return m_handle != nullptr;
    }

    void SelectChainRow(CChain *line) override
    {
        // Null before Open has succeeded and after the dialog has closed.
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
        // Cleared first, so that neither a row selection nor the destructor reaches the closed
        // dialog.
        m_handle = nullptr;
        ToolHost &host = m_host;
        m_tool.DialogClosed(); // the tool lets go of this link
        host.PostCommand(ID_TOOL_DONE);
        // The link frees itself because the tool has given it up; no member may be used after this
        // line.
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
    // Registration runs for each view, but the factory is shared, so one already in place is kept.
    if (factory)
        return;
    factory = [](ToolHost &host, BOOL lines, CAttributeToolBase &tool) -> std::unique_ptr<CAttributeBrowser> {
        // The factory knows only the drawing interface; a host whose view is not a CZelView gets
        // no dialog.
        auto *view = dynamic_cast<CZelView *>(&host.GetDrawingView());
        if (!view)
            return nullptr;
        auto link = std::make_unique<CAttrToolLink>(host, tool);
        // On failure the link is destroyed with a null handle, so its destructor closes nothing.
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
        // Acts as a switch: choosing the command of the current mode again goes back to the region
        // tool.
        router.SetTool(router.GetMode() == mode ? kToolRegion : mode);
        return;
    }
    OpenAttributeDialog(view, mode == kToolLineAttributes, nullptr);
}

// The attribute grid over the document's visible and hidden lists (or
// points), holding the document's edit of both while the window is open.
// Attribute values free nothing a tool points to: not counted.
template <class List> struct CListEditPair {
    CDocEdit<List> shown, hidden;
};
// C++ builds base classes in the order they are listed, so the edit pair exists before
// CAttribGridModel receives pointers into it, and is destroyed after it. Swapping the two bases
// would hand the grid model lists that are not there yet.
template <class List> class CDocAttribGridModel : private CListEditPair<List>, public CAttribGridModel {
public:
    CDocAttribGridModel(CDocEdit<List> shown, CDocEdit<List> hidden)
        : CListEditPair<List>{std::move(shown), std::move(hidden)},
          CAttribGridModel(&*this->shown, &*this->hidden)
    {
    }
};

} // namespace

// Reads the document without a test, so callers check for one first. Visible and hidden features
// are separate lists, each with its own edit.
CLayerDialogEdits::CLayerDialogEdits(CZelView &view)
    : m_layers(view.GetDocument()->Vectors().EditLayers(DocEditCount::NotCounted)),
      m_lines(view.GetDocument()->Vectors().EditLines(DocEditCount::NotCounted)),
      m_hiddenLines(view.GetDocument()->Vectors().EditLines(DocEditCount::NotCounted, OnLayers::Hidden)),
      m_points(view.GetDocument()->Vectors().EditPoints(DocEditCount::NotCounted)),
      m_hiddenPoints(view.GetDocument()->Vectors().EditPoints(DocEditCount::NotCounted, OnLayers::Hidden)),
      m_notes(view.GetDocument()->Vectors().EditNotes(DocEditCount::NotCounted)),
      m_hiddenNotes(view.GetDocument()->Vectors().EditNotes(DocEditCount::NotCounted, OnLayers::Hidden))
{
    CZelDoc *doc = view.GetDocument();
    LayerDocument &d = m_document;
    // These pointers are borrowed from the edits held as members, so m_document is valid only
    // while this object lives.
    d.layers = &*m_layers;
    d.lines = &*m_lines;
    d.hiddenLines = &*m_hiddenLines;
    d.points = &*m_points;
    d.hiddenPoints = &*m_hiddenPoints;
    d.notes = &*m_notes;
    d.hiddenNotes = &*m_hiddenNotes;
    CZelView *v = &view;
    // The callbacks keep plain pointers to the document and view, both of which must outlive any
    // copy of m_document.
    d.applyVisibility = [doc, v](CLayerList &layers) {
        doc->Vectors().ApplyLayerVisibility(&layers);
        v->Invalidate();
    };
    d.updateLayerBox = [doc] { doc->UpdateLayerBox(); };
    d.noteChange = [doc] { doc->NoteChange(); };
}

CAttrDialogHandle *OpenAttributeDialog(CZelView &view, BOOL lines, CAttrDialogClient *client)
{
    CZelDoc *doc = view.GetDocument();
    if (!Prompts<CVectorDialogs>::Get() || !doc)
        return nullptr;
    // Both branches are converted to the base pointer, because the conditional operator needs one
    // common type for the line and point models.
    std::unique_ptr<CAttribGridModel> model =
        lines ? std::unique_ptr<CAttribGridModel>(new CDocAttribGridModel<CChainList>(
                    doc->Vectors().EditLines(DocEditCount::NotCounted),
                    doc->Vectors().EditLines(DocEditCount::NotCounted, OnLayers::Hidden)))
              : std::unique_ptr<CAttribGridModel>(new CDocAttribGridModel<CPtList>(
                    doc->Vectors().EditPoints(DocEditCount::NotCounted),
                    doc->Vectors().EditPoints(DocEditCount::NotCounted, OnLayers::Hidden)));
    // Ownership of the model, and with it the edits, passes to the dialog side; the client pointer
    // is only lent.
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
        [v](CCmdUI &ui) { ui.Enable(v->GetDocument() && v->GetDocument()->Vectors().Layers().GetCount() > 0); });
    commands.On(
        ID_VIEW_LINE_COLOR_BY_ID, [v] { OnLineColorById(*v); },
        [v](CCmdUI &ui) { ui.Enable(v->GetDocument() && !v->GetDocument()->Vectors().Lines().IsEmpty()); });
    commands.On(
        ID_VIEW_POINT_COLOR_BY_ID, [v] { OnPointColorById(*v); },
        [v](CCmdUI &ui) { ui.Enable(v->GetDocument() && !v->GetDocument()->Vectors().Points().IsEmpty()); });
    // Builds the run and update handlers for one attribute command. The mode picks the tool, and
    // the lines flag picks the list that must not be empty.
    const auto attributes = [v](unsigned mode, bool lines) {
        return std::make_pair([v, mode] { OnAttributes(*v, mode); },
                              [v, mode, lines](CCmdUI &ui) {
                                  const CZelDoc *doc = v->GetDocument();
                                  ui.Enable(doc && !(lines ? doc->Vectors().Lines().IsEmpty()
                                                           : doc->Vectors().Points().IsEmpty()));
                                  // The mode alone is not enough for the check mark: a tool must
                                  // also be active.
                                  ui.SetCheck(v->Tools().GetTool() && v->Tools().GetMode() == mode ? 1 : 0);
                              });
    };
    const auto lineAttrs = attributes(kToolLineAttributes, true);
    commands.On(ID_EDIT_LINE_ATTRIBUTES, lineAttrs.first, lineAttrs.second);
    const auto pointAttrs = attributes(kToolPointAttributes, false);
    commands.On(ID_EDIT_POINT_ATTRIBUTES, pointAttrs.first, pointAttrs.second);
}
