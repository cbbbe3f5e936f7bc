// The attribute tools: CChainAttrTool (mode 12, type 12) browses the
// attribute table of the visible lines, CPtAttrTool (mode 13, type 13) that
// of the visible points. A click picks the nearest line or point,
// highlights it and selects its row in the attribute dialog; a drag of 6
// image pixels or more pans the map instead. "Done" (the only item of the
// context menu) is the view's.
//
// The tools own the modeless attribute dialog through CAttributeBrowser;
// the dialog itself lives with the vector dialogs and is made by the hook
// AttributeDialogFactory() (empty until the application installs it: the
// tools then pick and pan without a dialog).
#ifndef ZEL_VIEW_ATTRIBUTETOOLS_H
#define ZEL_VIEW_ATTRIBUTETOOLS_H

#include <functional>
#include <memory>

#include "view/Tool.h"

class CChain;
struct PtItem;
class CAttributeToolBase;

// What the tools ask of their attribute dialog.
class CAttributeBrowser {
public:
    virtual ~CAttributeBrowser() = default;
    // The grid's row of the feature becomes the selected one.
    virtual void SelectChainRow(CChain *line) = 0;
    virtual void SelectPointRow(PtItem *point) = 0;
};

// Makes the dialog for a tool: lines TRUE for the line table, FALSE for the
// point table. The dialog keeps the tool to call DialogClosed when the
// person closes it (and then sends the view's Done, ID_TOOL_DONE).
using AttributeDialogMaker =
    std::function<std::unique_ptr<CAttributeBrowser>(ToolHost &host, BOOL lines, CAttributeToolBase &tool)>;
AttributeDialogMaker &AttributeDialogFactory();

// The drag-or-click logic the two tools share.
class CAttributeToolBase : public CTool {
public:
    // A drag shorter than this (image pixels) is a click.
    static constexpr int kPanThreshold = 6;

    CAttributeToolBase(ToolHost &host, BOOL lines);
    ~CAttributeToolBase() override;

    void OnLButtonDown(const ToolPoint &p) override;
    void OnMouseMove(const ToolPoint &p) override;
    void OnLButtonUp(const ToolPoint &p) override;
    BOOL CanUndo() const override { return FALSE; }
    void Cancel() override;
    void DropPicks() override;

    // The dialog closed itself: the tool forgets it (without deleting it)
    // and its pick, and the view is repainted.
    void DialogClosed();
    CAttributeBrowser *Dialog() const { return m_dialog.get(); }
    // A row chosen in the dialog: its feature becomes the highlighted pick
    // (features of the other kind are ignored).
    virtual void ShowRowFeature(CChain *line, PtItem *point) = 0;
    BOOL HadDialog() const { return m_hadDialog; }

protected:
    // Highlight off for the old pick, the nearest feature picked, its row
    // selected and its highlight on.
    virtual void Pick(const CPointf &p) = 0;
    virtual void ForgetPick() = 0;

    std::unique_ptr<CAttributeBrowser> m_dialog;
    CDragState m_drag;

private:
    BOOL m_hadDialog = FALSE;
    bool m_closed = false;
};

class CChainAttrTool : public CAttributeToolBase {
public:
    explicit CChainAttrTool(ToolHost &host);
    int GetType() const override { return kTypeLineAttributes; }
    void Draw(DrawContext &dc) override;
    CChain *GetPicked() const { return m_picked; }
    void ShowRowFeature(CChain *line, PtItem *point) override;

protected:
    void Pick(const CPointf &p) override;
    void ForgetPick() override { m_picked = nullptr; }

private:
    CChain *m_picked = nullptr;
};

class CPtAttrTool : public CAttributeToolBase {
public:
    explicit CPtAttrTool(ToolHost &host);
    int GetType() const override { return kTypePointAttributes; }
    void Draw(DrawContext &dc) override;
    PtItem *GetPicked() const { return m_picked; }
    void ShowRowFeature(CChain *line, PtItem *point) override;

protected:
    void Pick(const CPointf &p) override;
    void ForgetPick() override { m_picked = nullptr; }

private:
    PtItem *m_picked = nullptr;
};

#endif
