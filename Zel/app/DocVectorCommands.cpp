// The document's vector commands of the Vector menu and the script: each
// applies a line, text-block, note or layer operation to the document's own
// lists and adds what the document decides: which list, what is asked
// first, what is reported. And the vector report.
#include <memory>
#include <vector>

#include "app/VectorReport.h"
#include "app/ZelDoc.h"
#include "platform/UiHelpers.h"
#include "platform/UiServices.h"
#include "vector/EndSnap.h"
#include "vectorize/Simplify.h"
#include "vectorize/TextNotes.h"

void CDocVectorOps::CreatePolygons(int gap, BOOL keepShort)
{
    CChainList polygons;
    auto lines = m_doc.EditLines(DocEditCount::NotCounted);
    polygons.BuildPolygons(*lines, gap, keepShort, m_doc.Layers().GetCurrentLayerId());
    if (polygons.IsEmpty())
        return;
    // The builder left the line list empty and every line in the new list.
    lines->TakeAll(polygons);
    lines->SetModified(TRUE);
    m_doc.NoteChange();
}

int CDocVectorOps::DetectIntersectionSymbols(const int size[2])
{
    if (!size || m_doc.Lines().IsEmpty())
        return 0;
    auto symbols = m_doc.EditSymbols(DocEditCount::NotCounted);
    symbols->DeleteAll();
    m_doc.NoteChange();
    const int found = symbols->DetectSymbols(size[0], size[1], m_doc.Lines());
    symbols->SetModified(TRUE);
    return found;
}

BOOL CDocVectorOps::DetectTextBlocks(const int size[2])
{
    if (!size)
        return FALSE;
    // A batch run keeps the blocks it has: the quiet services would answer Yes.
    auto blocks = m_doc.EditTextBlocks(DocEditCount::NotCounted);
    if (!m_doc.IsQuiet() && !blocks->IsEmpty() && Ui().AskYesNo("Remove existing text blocks?") == Answer::Yes) {
        blocks->DeleteAll();
        blocks->SetModified(TRUE);
        m_doc.NoteChange();
    }
    CBusyCursor busy;
    CBoxList found;
    if (found.DetectText(size[0], size[1], m_doc.Lines()) <= 0)
        return FALSE;
    blocks->TakeAll(found);
    blocks->SetModified(TRUE);
    return TRUE;
}

int CDocVectorOps::ShrinkIntersectionSymbols(const RECT *area)
{
    const RECT all{0, 0, 0, 0};
    const int boxes = m_doc.EditLines(DocEditCount::NotCounted)->ShrinkChainsInBoxes(area ? *area : all, m_doc.Symbols());
    if (boxes > 0)
        m_doc.NoteChange();
    return boxes;
}

void CDocVectorOps::SmoothChains(RECT area, float tolerance)
{
    SimplifyLinesInRect(*m_doc.EditLines(DocEditCount::NotCounted), tolerance, area);
    m_doc.NoteChange();
}

int CDocVectorOps::ConvertTextBlocksToNotes(CTextNotesTaken *taken)
{
    if (m_doc.Characters().GetCount() == 0) {
        m_doc.Report("No OCR feature set available. Start OCR traing now or load from an OCR file.",
                     MsgIcon::Information);
        return 0;
    }
    if (m_doc.TextBlocks().IsEmpty()) {
        m_doc.Report("No text blocks detected. Detect or edit text blocks first.", MsgIcon::Information);
        return 0;
    }
    CTextNotesTaken dropped;
    std::vector<int> locked;
    m_doc.Layers().GetLockedLayerIds(locked);
    auto blocks = m_doc.EditTextBlocks(DocEditCount::NotCounted);
    auto notes = m_doc.EditNotes(DocEditCount::NotCounted);
    auto lines = m_doc.EditLines(DocEditCount::NotCounted);
    const int made = RecognizeTextBlocks(m_doc.Image(), m_doc.Raster().Thresholds(), m_doc.Characters(),
                                         m_doc.Layers().GetCurrentLayerId(), *blocks, *notes,
                                         CTextNotesLines{*lines, m_doc.Workspace(), locked}, taken ? *taken : dropped);
    m_doc.NoteChange();
    return made;
}

void CDocVectorOps::ConvertIds(float scale, float offset, BOOL lines, BOOL points)
{
    if (lines)
        m_doc.EditLines(DocEditCount::NotCounted)->ConvertIds(scale, offset);
    if (points)
        m_doc.EditPoints(DocEditCount::NotCounted)->ConvertIds(scale, offset);
}

int CDocVectorOps::SeparateTextLines()
{
    if (m_doc.TextBlocks().IsEmpty() || m_doc.Lines().IsEmpty())
        return 0;
    const CLayer *layer = m_doc.EditLayers(DocEditCount::NotCounted)->AddNewLayer();
    if (!layer)
        return 0;
    auto lines = m_doc.EditLines(DocEditCount::NotCounted);
    int moved = 0;
    for (const CBox *block : m_doc.TextBlocks()) {
        ChainView inside;
        // A line inside two blocks counts twice.
        moved += lines->GetChainsInsideRect(block->m_rect, inside);
        for (CChain *line : inside) {
            line->m_layer = layer->m_id;
            line->m_color = layer->m_color;
            line->m_penStyle = layer->m_style;
        }
    }
    if (moved > 0)
        lines->SetModified(TRUE);
    m_doc.UpdateLayerBox();
    return moved;
}

// The script's LineSnap: what "Snap Lines" does with its same-ID box ticked.
void CDocVectorOps::SnapChains(int distance)
{
    SnapLines(*m_doc.EditLines(DocEditCount::NotCounted), m_doc.Layers(), m_doc.Workspace(), distance, TRUE);
    m_doc.NoteChange();
}

void CDocVectorOps::RemoveChains(RemoveLinesCriteria criteria)
{
    m_doc.EditLines(DocEditCount::NotCounted)->RemoveChains(criteria);
    m_doc.NoteChange();
}

void CDocVectorOps::FillVectorReport(CVectorReport &report)
{
    // Map values from the control points' bilinear fit; with fewer than 3
    // points from the world file; otherwise pixels only. A fit that fails
    // leaves pixels only, whatever else is loaded.
    double a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0};
    int type = 0;
    if (m_doc.ControlPoints().GetCount() >= 3) {
        if (m_doc.Georef().FitBilinearTransform(a, b))
            type = 4;
    } else if (m_doc.WorldFile().IsPresent() && m_doc.WorldFile().GetAffine(a, b, FALSE)) {
        type = 3;
    }
    report.Reset(type != 0, type);
    const CLayerList &layers = m_doc.Layers();
    for (int i = 0; i < layers.GetCount(); i++) {
        char name[12];
        m_doc.CopyLayerName(layers.GetAt(i).m_id, name, sizeof name);
        report.SetLayerName(layers.GetAt(i).m_id, name);
    }
    CZelProgress progress;
    progress.SetRange(0, m_doc.Lines().GetCount() / 20);
    progress.SetStep(1);
    int n = 0;
    for (const CChain *line : m_doc.Lines()) {
        CVectorReport::Row row;
        row.id = line->m_id;
        row.layer = line->m_layer;
        const CPointf c = line->GetCentroid();
        row.centreX = c.x;
        row.centreY = c.y;
        row.length = line->GetLength();
        row.closed = line->IsClosed(0) != FALSE;
        row.area = row.closed ? line->GetArea() : 0.0;
        if (type != 0) {
            const CChain::Measures mapped = line->MappedMeasures(a, b, type);
            row.mapCentreX = mapped.centreX;
            row.mapCentreY = mapped.centreY;
            row.mapLength = mapped.length;
            row.mapArea = row.closed ? mapped.area : 0.0;
        }
        report.AddRow(row);
        if (++n % 20 == 0)
            progress.StepIt();
    }
}
