// CTextTool (mode 6, type 5): the text block editor. It draws, removes,
// groups and ungroups the text blocks that mark lettering on the map,
// deletes the vector lines traced from that lettering (the lines inside a
// clicked block, or the lines of every block at once), and trains and
// tests the character recogniser on the image inside a block. Everything
// but the OCR commands and Remove Block over a selection can be undone
// while the editor stays current.
#ifndef ZEL_VIEW_TEXTBLOCKTOOL_H
#define ZEL_VIEW_TEXTBLOCKTOOL_H

#include <string>

#include "view/FeatureUndo.h"
#include "view/UndoTool.h"

class CTextTool : public CUndoTool<CBoxUndo> {
public:
    enum Mode {
        kDeleteTextLines = 0,
        kRemoveBlock = 1,
        kAddBlock = 2,
        kGroup = 4,
        kUngroup = 5,
        kTestOcr = 6,
        kTrainOcr = 7,
    };

    explicit CTextTool(ToolHost &host);
    ~CTextTool() override;

    int GetType() const override { return kTypeTextBlock; }
    // Blocks deleted with their lines keep those lines.
    DocParts PartsHeld() const override { return kDocTextBlocks | kDocLines; }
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
    // Counts the tool's change of the blocks (and the lines they take), so
    // that other windows' tools let go of them; the edits mark what they
    // changed.
    void Modified();
    void UndoOn(CZelDoc &doc) override;
    void ForgetPicks() override { Cancel(); }
    // Delete All: the lines of the blocks meeting the selection (every
    // block without one) and all the blocks go, as one undo step.
    void DeleteAll();
    // Remove Block over a selection: the blocks meeting it, after a question.
    void RemoveInSelection();
    void FinishAddBlock();
    void FinishGrouping();
    void TestOcr(POINT imagePoint);
    void TrainOcr(POINT imagePoint);

    int m_mode = kAddBlock;
    CDragState m_drag;
    CChainList m_takenLines; // lines on their way into an undo record
};

#endif
