/*
 * Edits the document's text blocks and, when deleting, the lines inside them. OnCommand picks a
 * mode from kBlockCommands; a click then acts at once on the block under it, while adding,
 * grouping and ungrouping run as a drag that OnLButtonUp completes. Changes to blocks are normally
 * kept as records in m_undo and counted through Modified; RemoveInSelection instead frees blocks
 * unrecorded and empties the undo list. Lines taken out of the document pass through m_takenLines
 * on their way to a record.
 */
#include "view/TextBlockTool.h"

#include <iterator>

#include "app/ZelDoc.h"
#include "platform/TextFile.h"
#include "platform/UiHelpers.h"
#include "platform/UiServices.h"
#include "res/Resource.h"
#include "vectorize/CharRecog.h"
#include "view/ChainUndo.h"
#include "view/FeatureToolDialogs.h"
#include "view/PointTool.h"
#include "view/RegionTool.h"

namespace {

// Each row ties a menu command to its mode, cursor and status text. Command handling, menu checks
// and the status hint all read this table, so a new mode needs a row here as well as its case in
// the mouse handlers. With a null text, choosing the mode leaves the status line as it is.
const ToolModeCommand kBlockCommands[] = {
    {ID_BLOCK_DELETE_TEXT_LINES, CTextTool::kDeleteTextLines, kCursorDelete,
     "Delete lines within a selected text block."},
    {ID_BLOCK_REMOVE, CTextTool::kRemoveBlock, kCursorRemoveBlock,
     "Remove text block markers. Lines are not affected."},
    {ID_BLOCK_ADD, CTextTool::kAddBlock, kCursorCross, nullptr},
    {ID_BLOCK_GROUP, CTextTool::kGroup, kCursorCross, nullptr},
    {ID_BLOCK_UNGROUP, CTextTool::kUngroup, kCursorDelete, nullptr},
    {ID_BLOCK_TEST_OCR, CTextTool::kTestOcr, kCursorPick, nullptr},
    {ID_BLOCK_TRAIN_OCR, CTextTool::kTrainOcr, kCursorCross, nullptr},
};

// The size of the character sample tested against the trained set.
constexpr int kOcrSampleCells = 32;

} // namespace

CTextTool::CTextTool(ToolHost &host)
    : CUndoTool(host, kCursorArrow, kMenuTextBlockTool, static_cast<int>(std::size(kMenuTextBlockTool)))
{
    // The base receives the arrow, but the tool starts out showing the cross.
    m_cursorId = kCursorCross;
}

// Lines that never reached an undo record go with the tool.
CTextTool::~CTextTool() = default;

// The tool changed the blocks (and the lines they take): its edit of the
// blocks counts that change, so other windows' tools let go of them.
void CTextTool::Modified()
{
    if (CZelDoc *doc = Document())
        doc->Vectors().EditTextBlocks(kToolUndoEdit).CountChange();
}

std::string CTextTool::GetStatusHint() const
{
    return ToolModeStatus(kBlockCommands, m_mode);
}

int CTextTool::GetCommandCheck(UINT id) const
{
    return ToolModeCheck(kBlockCommands, id, m_mode);
}

void CTextTool::PrepareMenu()
{
    CheckToolModes(m_menu, kBlockCommands, m_mode);
    m_menu.Enable(ID_EDIT_UNDO, CanUndo() != FALSE);
}

BOOL CTextTool::OnCommand(UINT id)
{
    // The Edit menu's older Undelete is the same step back.
    if (id == ID_EDIT_UNDO || id == ID_BLOCK_UNDELETE) {
        Undo();
        return TRUE;
    }
    // Acts once and returns before the table lookup, so the current mode and cursor stay as they
    // were.
    if (id == ID_BLOCK_DELETE_ALL) {
        SetStatusText("Delete all lines marked as text in the entire image or a selected region.");
        DeleteAll();
        return TRUE;
    }
    const ToolModeCommand *c = FindToolMode(kBlockCommands, id);
    if (!c)
        return FALSE;
    if (c->status)
        SetStatusText(c->status);
    m_mode = c->mode;
    m_cursorId = c->cursor;
    // Remove is both a mode and an action: with a selection it offers to clear the markers inside
    // it right away, and later clicks remove single blocks either way.
    if (id == ID_BLOCK_REMOVE)
        RemoveInSelection();
    return TRUE;
}

// Asks first, then takes the lines lying in text blocks out of the document and hands them to one
// undo record. Nothing is changed when no dialog is installed or the user declines.
void CTextTool::DeleteAll()
{
    CZelDoc *doc = Document();
    if (!doc)
        return;
    const RECT sel = m_host.GetSelectionRect();
    CTextDeleteModel model;
    model.question = IsRectEmpty(&sel) ? "Delete all lines marked by text blocks in the entire image?"
                                       : "Delete all lines marked by text in the selected region?";
    CFeatureToolDialogs *dialogs = Prompts<CFeatureToolDialogs>::Get();
    if (!dialogs || !dialogs->RunTextDeleteDlg(model))
        return;
    {
        CBusyCursor busy;
        const auto lines = doc->Vectors().EditLines(kToolUndoEdit);
        // The places of the lines must be noted before any line is moved out; order.Of later tells
        // the record where the taken ones stood, so that undo can put them back in order.
        const CChainPlaces order(*lines);
        // An empty selection stands for the entire image, matching the question asked above.
        lines->MoveChainsInTextBlocks(sel, m_takenLines, doc->Vectors().TextBlocks(),
                                      model.which == CTextDeleteModel::kCrossing ? TRUE : FALSE);
        // Without a record the blocks stay and the lines are gone with the tool.
        if (CBoxUndo *record = m_undo.PushNew())
            record->RecordDeletedList(*doc->Vectors().EditTextBlocks(kToolUndoEdit), m_takenLines,
                                      order.Of(m_takenLines));
    }
    Modified();
    m_host.Invalidate();
}

void CTextTool::RemoveInSelection()
{
    CZelDoc *doc = Document();
    const RECT sel = m_host.GetSelectionRect();
    // Without a selection, choosing the command only switches the mode.
    if (!doc || IsRectEmpty(&sel))
        return;
    if (Ui().AskYesNo("Delete all text block markers in the selected region?", Answer::No) != Answer::Yes)
        return;
    // Blocks are freed without a record: an edit the document counts.
    doc->Vectors().EditTextBlocks()->DeleteInRect(sel);
    // The records may point at blocks just freed, or hold blocks linked to them.
    m_undo.Clear();
    m_host.Invalidate();
}

// Deleting, removing and the two OCR modes finish within the click; the other three only start a
// drag here. Blocks lie in image coordinates, so the click is converted before the search, while
// the drag keeps client coordinates.
void CTextTool::OnLButtonDown(const ToolPoint &p)
{
    CZelDoc *doc = Document();
    if (!doc)
        return;
    const POINT at = m_host.GetDrawingView().ClientToImagePoint(p.client);
    const auto blocks = doc->Vectors().EditTextBlocks(kToolUndoEdit);
    switch (m_mode) {
    case kDeleteTextLines: {
        CBox *box = blocks->FindBoxAtPoint(at, nullptr);
        if (!box) {
            Ui().Message("Please click within a box to delete.", MsgIcon::None);
            return;
        }
        const auto change = doc->Vectors().EditTextBlocks(kToolUndoEdit);
        const auto lines = doc->Vectors().EditLines(kToolUndoEdit);
        // As in DeleteAll, the order is noted before the lines move.
        const CChainPlaces order(*lines);
        lines->MoveChainsInRect(box->m_rect, m_takenLines, TRUE);
        // The deletion goes ahead even when it can't be recorded: the block is then freed directly
        // and can't be brought back by undo.
        if (!Recorded([&](CBoxUndo &record) {
                return record.RecordDeletedWithLines(*change, box, m_takenLines, order.Of(m_takenLines));
            }))
            change->DeleteBox(box);
        // Lines still in the list, as when nothing was recorded, are freed here so that they don't
        // end up in the record of a later deletion.
        m_takenLines.DeleteAll();
        Modified();
        m_host.Invalidate();
        return;
    }
    case kRemoveBlock: {
        CBox *box = blocks->FindBoxAtPoint(at, nullptr);
        if (!box) {
            Ui().Message("Please click within a box to remove.", MsgIcon::None);
            return;
        }
        const auto change = doc->Vectors().EditTextBlocks(kToolUndoEdit);
        // A recorded block is left to the record, so it must not be deleted here as well; only an
        // unrecorded one is freed.
        if (!Recorded([&](CBoxUndo &record) { return record.RecordRemoved(*change, box); }))
            change->DeleteBox(box);
        Modified();
        m_host.Invalidate();
        return;
    }
    case kTestOcr: TestOcr(at); return;
    case kTrainOcr: TrainOcr(at); return;
    case kAddBlock:
    case kGroup:
    case kUngroup:
        m_drag.Begin(p.client.x, p.client.y, 1, nullptr, &m_host);
        m_drag.ClipCursorToWindow(m_host);
        return;
    default: return;
    }
}

// Samples the image under the clicked block on a grid of 32 by 32 cells and compares it with the
// trained characters. The document isn't tested for null here because OnLButtonDown has done so.
void CTextTool::TestOcr(POINT imagePoint)
{
    CZelDoc *doc = Document();
    const CBox *box = doc->Vectors().EditTextBlocks(kToolUndoEdit)->FindBoxAtPoint(imagePoint, nullptr);
    if (!box) {
        Ui().Message("Please click within a box to select.", MsgIcon::None);
        return;
    }
    CChar sample;
    sample.SampleFromImage(doc->Raster().Image(), doc->Raster().Thresholds(), box->m_rect, -1, kOcrSampleCells,
                           kOcrSampleCells);
    const int code = doc->Vectors().Characters().Recognize(sample);
    // A negative code means that nothing matched. Other codes are printed as a character, so 65
    // shows as A.
    if (code < 0) {
        SetStatusText("Can not recognize the character.");
        return;
    }
    SetStatusText(FormatC("Detected character is: %c", code));
}

// Teaches the recognizer the image under the clicked block as the character entered in the dialog.
// Like TestOcr it relies on the document check in OnLButtonDown. Cancelling the dialog adds
// nothing.
void CTextTool::TrainOcr(POINT imagePoint)
{
    CZelDoc *doc = Document();
    const CBox *box = doc->Vectors().EditTextBlocks(kToolUndoEdit)->FindBoxAtPoint(imagePoint, nullptr);
    if (!box) {
        Ui().Message("Please click within a box to select.", MsgIcon::None);
        return;
    }
    // The rectangle is copied before the dialog runs, so the block pointer isn't needed once it
    // returns.
    const RECT rect = box->m_rect;
    COcrCharModel model;
    CFeatureToolDialogs *dialogs = Prompts<CFeatureToolDialogs>::Get();
    if (!dialogs || !dialogs->RunOcrCharDlg(model))
        return;
    doc->Vectors()
        .EditCharacters(kToolUndoEdit)
        ->AddTrainingChar(doc->Raster().Image(), doc->Raster().Thresholds(), rect, model.Code());
}

void CTextTool::OnMouseMove(const ToolPoint &p)
{
    if (!m_drag.IsDragging())
        return;
    m_drag.MoveRect(p.client.x, p.client.y);
    m_drag.StorePrevious();
    m_host.UpdateFeedback();
}

void CTextTool::OnLButtonUp(const ToolPoint &)
{
    if (!m_drag.IsDragging())
        return;
    // The drag ends first so that the message box FinishGrouping may show doesn't open in the
    // middle of it. Its two points stay readable, and both finishing methods use them.
    m_drag.End();
    if (m_mode == kAddBlock)
        FinishAddBlock();
    else if (m_mode == kGroup || m_mode == kUngroup)
        FinishGrouping();
    m_host.Invalidate();
}

void CTextTool::FinishAddBlock()
{
    CZelDoc *doc = Document();
    if (!doc)
        return;
    const RECT client{m_drag.startPoint.x, m_drag.startPoint.y, m_drag.currentPoint.x, m_drag.currentPoint.y};
    const RECT r = m_host.GetDrawingView().ClientToImageRect(client);
    // Only a drag to the right and down makes a block.
    if (IsRectEmpty(&r))
        return;
    // The record is made before the block and dropped again if the block can't be added; otherwise
    // undo would meet a step with nothing in it. If there is no record, the block is still added
    // but can't be undone.
    CBoxUndo *record = m_undo.PushNew();
    CBox *box = doc->Vectors().EditTextBlocks(kToolUndoEdit)->AddBox(r, -1);
    if (!box) {
        if (record)
            m_undo.DropLast();
        return;
    }
    if (record)
        record->RecordAdded(box);
    Modified();
}

// Collects the blocks along the dragged line and links or unlinks them in the order found. Fewer
// than two blocks leave everything unchanged, with no record made.
void CTextTool::FinishGrouping()
{
    CZelDoc *doc = Document();
    if (!doc)
        return;
    const DrawingView &view = m_host.GetDrawingView();
    BoxView found;
    doc->Vectors().EditTextBlocks(kToolUndoEdit)->CollectAlongLine(found, view.ClientToImagePoint(m_drag.startPoint),
                                       view.ClientToImagePoint(m_drag.currentPoint));
    if (found.GetCount() < 2) {
        Ui().Message(m_mode == kGroup ? "Please select two or more to group." : "Please select two or more to ungroup.",
                     MsgIcon::None);
        return;
    }
    // The record has to be filled before the links change, since afterwards the former links could
    // no longer be read from the blocks.
    if (CBoxUndo *record = m_undo.PushNew()) {
        if (m_mode == kGroup)
            record->RecordGrouped(found);
        else
            record->RecordUngrouped(found);
    }
    if (m_mode == kGroup)
        LinkInOrder(found);
    else
        UnlinkInOrder(found);
    Modified();
}

// Feedback exists only during a drag: an outline for a new block, a line for grouping and
// ungrouping. Both are snapped to image pixels, so they show the coordinates that the release will
// use.
void CTextTool::Draw(DrawContext &dc)
{
    if (!m_drag.IsDragging())
        return;
    const DrawingView &view = m_host.GetDrawingView();
    if (m_mode == kAddBlock) {
        DrawInvertedOutline(dc, SnapClientRectToImage(view, m_drag.startPoint, m_drag.currentPoint));
        return;
    }
    if (m_mode != kGroup && m_mode != kUngroup)
        return;
    const POINT a = view.ImageToClientPoint(view.ClientToImagePoint(m_drag.startPoint));
    const POINT b = view.ImageToClientPoint(view.ClientToImagePoint(m_drag.currentPoint));
    dc.SetInvert(true);
    dc.SetPen(Pen{});
    dc.Line(a.x, a.y, b.x, b.y);
    dc.SetInvert(false);
}

void CTextTool::UndoOn(CZelDoc &doc)
{
    // The blocks change back; the lines too where the record gives back
    // lines it took with them.
    const auto lines = doc.Vectors().EditLines(kToolUndoEdit);
    m_undo.UndoLast(*doc.Vectors().EditTextBlocks(kToolUndoEdit), *lines);
    Modified();
    m_host.Invalidate();
}

// Drops the drag without calling either finishing method, so no block is added and no links
// change. The mode and the undo records stay.
void CTextTool::Cancel()
{
    if (m_drag.IsDragging())
        m_drag.End();
}


