// The view's commands for the layer, ID colour and attribute dialogs:
// Edit > Layer Define..., Edit > Layer Manipulate..., View > Line Colors >
// Use Layer Color... and Set Line Color by ID..., View > Set Point Color
// by ID..., Edit > Line Attributes... and Edit > Point Attributes....
// The dialogs are shown through one interface, so that the desktop program
// installs its Qt dialogs and tests answer by script; without dialogs
// installed the commands do nothing.
#ifndef ZEL_VIEW_VECTORDIALOGCOMMANDS_H
#define ZEL_VIEW_VECTORDIALOGCOMMANDS_H

#include <memory>

#include "app/DocEdit.h"
#include "platform/Prompts.h"
#include "vector/AttribGridModel.h"
#include "vector/IDColorDlgModel.h"
#include "vector/LayerDlgModel.h"

class CZelView;

// The side of the attribute dialog that a mouse tool (the line or point
// attributes tool) takes: the dialog tells it which feature the user chose
// in the grid and when it closes.
class CAttrDialogClient {
public:
    virtual ~CAttrDialogClient() = default;
    // A row was selected; exactly one of line and point is set. The view
    // has been asked to bring centre (image pixels) into view already;
    // scrolled says whether it moved.
    virtual void OnAttrRowSelected(CChain *line, PtItem *point, BOOL scrolled) = 0;
    // The dialog is gone (OK or closed): forget it and the selected feature.
    virtual void OnAttrDialogClosed() = 0;
};

// What the tool holds of an open attribute dialog.
class CAttrDialogHandle {
public:
    virtual ~CAttrDialogHandle() = default;
    // The user picked a feature in the view: its row is selected and
    // scrolled into view; nothing for a feature the dialog does not show.
    virtual void SelectChainRow(const CChain *line) = 0;
    virtual void SelectPointRow(const PtItem *point) = 0;
    // Closes the dialog; the client hears nothing more. A client that goes
    // away while its dialog is open (the tool ends, the view closes) calls
    // it first.
    virtual void Close() = 0;
};

class CVectorDialogs {
public:
    virtual ~CVectorDialogs() = default;
    // Each modal dialog returns true for OK. "Layer Management" commits
    // its model itself.
    virtual bool RunLayerMan(CZelView &view, CLayerManModel &model) = 0;    // "Layer Management"
    virtual bool RunLayerOp(CZelView &view, CLayerOpModel &model) = 0;      // "Layer Manipulate"
    virtual bool RunLayerColor(CZelView &view, int &choice) = 0;            // "Set Vector Display Colors By Layer"
    virtual bool RunClrID(CZelView &view, CClrIDDlgModel &model) = 0;      // "Set ID Display Colors"
    virtual bool RunColorID(CZelView &view, CColorIDDlgModel &model) = 0;  // "Set ID Display Color"
    // The modeless "Vector Attributes" window over the view; client may be null.
    virtual CAttrDialogHandle *OpenAttributes(CZelView &view, std::unique_ptr<CAttribGridModel> model,
                                              CAttrDialogClient *client) = 0;
};

// Opens the attribute dialog over the visible lines (lines TRUE) or points
// of the view's document for a line or point attributes tool; null without
// a document or installed dialogs. When the dialog's OK closes it, the
// client hears of it and then the view's Done command runs.
CAttrDialogHandle *OpenAttributeDialog(CZelView &view, BOOL lines, CAttrDialogClient *client);

// The layer dialogs' view of the document behind a view, with the
// document's edit of every list it names held for as long as this lives
// (while the dialog is open). The dialogs count what they delete through
// the view's noteChange, so the edits themselves are not counted.
class CLayerDialogEdits {
public:
    // The view must have a document.
    explicit CLayerDialogEdits(CZelView &view);
    const LayerDocument &Document() const { return m_document; }

private:
    CDocEdit<CLayerList> m_layers;
    CDocEdit<CChainList> m_lines, m_hiddenLines;
    CDocEdit<CPtList> m_points, m_hiddenPoints;
    CDocEdit<CNoteList> m_notes, m_hiddenNotes;
    LayerDocument m_document;
};

// Puts the commands on the view. Edit > Line Attributes... and Point
// Attributes... switch the attribute tools when the program has them, and
// otherwise open the dialog without a tool.
void RegisterVectorDialogCommands(CZelView &view);

#endif
