// CPtsTool (mode 5, type 3): the point editor. It adds, moves, deletes and
// numbers the point features of the visible layers, and moves them to the
// current layer. A click always acts on the point nearest to it, however
// far away that point is. Additions, moves, deletions and ID assignments
// can be undone while the editor stays current.
#ifndef ZEL_VIEW_POINTTOOL_H
#define ZEL_VIEW_POINTTOOL_H

#include <optional>
#include <string>

#include "app/DocEdit.h"
#include "view/FeatureUndo.h"
#include "view/UndoTool.h"

// The number of layers below which Set Layer has nothing to choose from.
constexpr int kSetLayerMinLayers = 2;

class CPtsTool : public CUndoTool<CPtUndo> {
public:
    enum Mode { kNew = 0, kMove = 1, kDelete = 2, kAssignId = 3, kShowId = 4, kSetLayer = 5 };

    explicit CPtsTool(ToolHost &host);
    // The document's points count as changed, whatever happened.
    ~CPtsTool() override;

    int GetType() const override { return kTypePoint; }
    DocParts PartsHeld() const override { return kDocPoints; }
    void Draw(DrawContext &dc) override;
    void OnLButtonDown(const ToolPoint &p) override;
    void OnMouseMove(const ToolPoint &p) override;
    void OnLButtonUp(const ToolPoint &p) override;
    void PrepareMenu() override;
    BOOL OnCommand(UINT id) override;
    void Cancel() override;
    int GetCommandCheck(UINT id) const override;
    std::string GetStatusHint() const override;

    int GetMode() const { return m_mode; }

private:
    // The document's points while the tool reads them or its records change
    // them; DocEditCount::Counted for a change of the tool's own, which
    // counts, so that other windows' tools let go.
    CDocEdit<CPtList> Points(DocEditKind how = kToolUndoEdit) const;
    void UndoOn(CZelDoc &doc) override;
    void ForgetPicks() override { Cancel(); }
    // Delete with a selection: the points inside it, after a question.
    void DeleteInSelection();
    // Set ID Value: the points inside the selection get the current ID, or
    // the "Current ID Value" dialog sets it.
    void SetIdValue();

    int m_mode = kNew;
    CDragState m_drag;
    PtItem *m_picked = nullptr;
    // The move of the picked point: its end counts the change.
    std::optional<CDocEdit<CPtList>> m_moveEdit;
    CPointf m_pickedPosition;
};

#endif
