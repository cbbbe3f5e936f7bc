// The Vector menu's commands over the document's own vector operations:
// the report, intersection symbols, text blocks, OCR notes and text lines.
// Each adds the question, the precondition, the overlay to switch on and
// the repaint; the work is the document's. The OCR notes are one step that
// Undo takes back.
#include <cstdio>
#include <memory>

#include "app/VectorReport.h"
#include "app/ZelDoc.h"
#include "platform/UiHelpers.h"
#include "platform/UiServices.h"
#include "res/Resource.h"
#include "view/CommandUndo.h"
#include "view/ReportDialogs.h"
#include "view/ToolRouter.h"
#include "view/window/View.h"

// The question names the line count, and a No ends the command before anything is built. The
// report is filled first and shown afterwards, so the dialog gets finished figures.
void CZelView::OnVectorReport()
{
    if (!m_doc)
        return;
    char question[96];
    std::snprintf(question, sizeof question, "Create report for total of %d lines?",
                  m_doc->Vectors().Lines().GetCount());
    if (Ui().AskYesNo(question) != Answer::Yes)
        return;
    CVectorReport report;
    {
        // The inner scope ends the busy cursor before the report dialog opens, so it does not stay
        // up while the person reads.
        CBusyCursor busy;
        FillVectorReport(*m_doc, report);
    }
    if (Prompts<CReportDialogs>::Get())
        Prompts<CReportDialogs>::Get()->RunReportDlg(*this, "Vector Report", report);
}

void CZelView::OnDetectIntersectionSymbols()
{
    if (!m_doc)
        return;
    const RECT &sel = m_port.m_selection;
    if (IsRectEmpty(&sel)) {
        Ui().Message("Draw a rectangle around a problem intersection to start.");
        return;
    }
    // Only the width and height go on, not the place: a selection from 100,50 to 140,80 gives {40,
    // 30}.
    const int size[2] = {static_cast<int>(sel.right - sel.left), static_cast<int>(sel.bottom - sel.top)};
    m_doc->Vectors().DetectIntersectionSymbols(size);
    // This asks whether the list holds symbols at all, not what this call found, so symbols
    // already in the list switch the overlay on too.
    if (!m_doc->Vectors().Symbols().IsEmpty()) {
        m_options.intersectionSymbols = TRUE;
        Invalidate();
    }
}

void CZelView::OnShrinkIntersectionSymbols()
{
    if (!m_doc)
        return;
    // A copy, so the wording of the question and the region worked on agree even if the selection
    // changes in between.
    const RECT sel = m_port.m_selection;
    // This picks the wording only; an empty rectangle is still passed on to the document below.
    const bool all = IsRectEmpty(&sel) != FALSE;
    if (Ui().AskYesNo(all ? "Fix all identified irregular intersections?"
                          : "Fix all identified irregular intersections in the selected region?") != Answer::Yes)
        return;
    int changed;
    {
        CBusyCursor busy;
        changed = m_doc->Vectors().ShrinkIntersectionSymbols(&sel);
    }
    if (changed > 0)
        Invalidate();
}

void CZelView::OnRemoveIntersectionMarkers()
{
    if (!m_doc || Ui().AskYesNo("Delete all bubble intersection markers?") != Answer::Yes)
        return;
    m_doc->Vectors().EditSymbols(DocEditCount::Counted)->DeleteAll();
    m_options.intersectionSymbols = FALSE;
    Invalidate();
}

void CZelView::OnDetectTextBlocks()
{
    if (!m_doc)
        return;
    const RECT &sel = m_port.m_selection;
    if (IsRectEmpty(&sel)) {
        Ui().Message("Please draw a rectangle around a single character.", MsgIcon::Information);
        return;
    }
    const int size[2] = {static_cast<int>(sel.right - sel.left), static_cast<int>(sel.bottom - sel.top)};
    // When nothing is detected the selection stays, so the person can try again without drawing it
    // anew. The size had to be worked out before, since sel refers to the rectangle that is
    // cleared below.
    if (!m_doc->Vectors().DetectTextBlocks(size))
        return;
    m_options.textBlocks = TRUE;
    const RECT none{0, 0, 0, 0};
    SetSelectionRect(&none);
    Invalidate();
}

void CZelView::OnTextBlocksToNotes()
{
    if (!m_doc)
        return;
    // The undo step comes first because the conversion itself writes what it takes into Taken().
    auto undo = std::make_unique<CTextNotesUndo>();
    int notes;
    {
        CBusyCursor busy;
        notes = m_doc->Vectors().ConvertTextBlocksToNotes(&undo->Taken());
    }
    // No blocks taken: nothing was converted, and a message said why.
    if (undo->Taken().blocks.IsEmpty())
        return;
    // The step is kept whenever blocks were taken, even if no note came of them: with 3 blocks and
    // 0 notes Undo is still offered, and only the notes overlay is left as it was.
    undo->Done();
    // The report is read before the move below, which gives the undo object away.
    SetStatusText(undo->Report());
    Tools().KeepCommandUndo(std::move(undo));
    if (notes > 0)
        m_options.notes = TRUE;
    Invalidate();
}

void CZelView::OnSeparateTextLines()
{
    if (!m_doc || Ui().AskYesNo("Separate lines labeled by text blocks into a new layer?") != Answer::Yes)
        return;
    m_doc->Vectors().SeparateTextLines();
    Invalidate();
}

void CZelView::RegisterVectorDocCommands()
{
    // The menu handlers outlive this function, so they capture these two tests by value. Both
    // check the document first, so a view without one simply shows the commands disabled.
    const auto hasLines = [this]() { return m_doc && !m_doc->Vectors().Lines().IsEmpty(); };
    const auto hasSymbols = [this]() { return m_doc && !m_doc->Vectors().Symbols().IsEmpty(); };
    m_commands.On(
        ID_VECTOR_REPORT, [this]() { OnVectorReport(); }, [hasLines](CCmdUI &ui) { ui.Enable(hasLines()); });
    m_commands.On(
        ID_VECTOR_DETECT_SYMBOLS, [this]() { OnDetectIntersectionSymbols(); },
        [hasLines](CCmdUI &ui) { ui.Enable(hasLines()); });
    m_commands.On(
        ID_VECTOR_SHRINK_SYMBOLS, [this]() { OnShrinkIntersectionSymbols(); },
        [this, hasSymbols](CCmdUI &ui) { ui.Enable(hasSymbols() && !IsEditingLines()); });
    m_commands.On(
        ID_VECTOR_REMOVE_SYMBOLS, [this]() { OnRemoveIntersectionMarkers(); },
        [this, hasSymbols](CCmdUI &ui) { ui.Enable(hasSymbols() && !IsEditingLines()); });
    // This looks for the line editor alone, so the command stays enabled in the line attribute
    // tool, unlike those that ask IsEditingLines().
    m_commands.On(
        ID_VECTOR_DETECT_TEXT_BLOCKS, [this]() { OnDetectTextBlocks(); },
        [this, hasLines](CCmdUI &ui) { ui.Enable(hasLines() && GetToolMode() != kToolLine); });
    m_commands.On(
        ID_VECTOR_TEXT_TO_NOTES, [this]() { OnTextBlocksToNotes(); },
        [this](CCmdUI &ui) {
            ui.Enable(m_doc && m_doc->Raster().HasImage() && !m_doc->Vectors().TextBlocks().IsEmpty() &&
                      m_doc->Vectors().Characters().GetCount() > 0 && !IsEditingLines());
        });
    m_commands.On(
        ID_VECTOR_SEPARATE_TEXT, [this]() { OnSeparateTextLines(); },
        [this, hasLines](CCmdUI &ui) {
            // hasLines() must stay first: it is what guards m_doc in the rest of the condition.
            ui.Enable(hasLines() && !m_doc->Vectors().TextBlocks().IsEmpty() && !IsEditingLines());
        });
}
