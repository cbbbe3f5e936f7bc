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
    polygons.BuildPolygons(m_doc.m_vectors.m_lines, gap, keepShort, m_doc.m_vectors.m_layers.GetCurrentLayerId());
    if (polygons.IsEmpty())
        return;
    // The builder left the line list empty and every line in the new list.
    m_doc.m_vectors.m_lines.TakeAll(polygons);
    m_doc.m_vectors.m_lines.SetModified(TRUE);
    m_doc.NoteChange();
}

int CDocVectorOps::DetectIntersectionSymbols(const int size[2])
{
    if (!size || m_doc.m_vectors.m_lines.IsEmpty())
        return 0;
    m_doc.m_vectors.m_symbols.DeleteAll();
    m_doc.NoteChange();
    const int found = m_doc.m_vectors.m_symbols.DetectSymbols(size[0], size[1], m_doc.m_vectors.m_lines);
    m_doc.m_vectors.m_symbols.SetModified(TRUE);
    return found;
}

BOOL CDocVectorOps::DetectTextBlocks(const int size[2])
{
    if (!size)
        return FALSE;
    // A batch run keeps the blocks it has: the quiet services would answer Yes.
    if (!m_doc.m_quiet && !m_doc.m_vectors.m_textBlocks.IsEmpty() &&
        Ui().AskYesNo("Remove existing text blocks?") == Answer::Yes) {
        m_doc.m_vectors.m_textBlocks.DeleteAll();
        m_doc.m_vectors.m_textBlocks.SetModified(TRUE);
        m_doc.NoteChange();
    }
    CBusyCursor busy;
    CBoxList found;
    if (found.DetectText(size[0], size[1], m_doc.m_vectors.m_lines) <= 0)
        return FALSE;
    m_doc.m_vectors.m_textBlocks.TakeAll(found);
    m_doc.m_vectors.m_textBlocks.SetModified(TRUE);
    return TRUE;
}

int CDocVectorOps::ShrinkIntersectionSymbols(const RECT *area)
{
    const RECT all{0, 0, 0, 0};
    const int boxes = m_doc.m_vectors.m_lines.ShrinkChainsInBoxes(area ? *area : all, m_doc.m_vectors.m_symbols);
    if (boxes > 0)
        m_doc.NoteChange();
    return boxes;
}

void CDocVectorOps::SmoothChains(RECT area, float tolerance)
{
    SimplifyLinesInRect(m_doc.m_vectors.m_lines, tolerance, area);
    m_doc.NoteChange();
}

int CDocVectorOps::ConvertTextBlocksToNotes(CTextNotesTaken *taken)
{
    if (m_doc.m_vectors.m_chars.GetCount() == 0) {
        m_doc.Report("No OCR feature set available. Start OCR traing now or load from an OCR file.",
                     MsgIcon::Information);
        return 0;
    }
    if (m_doc.m_vectors.m_textBlocks.IsEmpty()) {
        m_doc.Report("No text blocks detected. Detect or edit text blocks first.", MsgIcon::Information);
        return 0;
    }
    CTextNotesTaken dropped;
    std::vector<int> locked;
    m_doc.m_vectors.m_layers.GetLockedLayerIds(locked);
    const int notes = RecognizeTextBlocks(
        m_doc.m_raster.m_image, m_doc.m_raster.m_thresholds, m_doc.m_vectors.m_chars,
        m_doc.m_vectors.m_layers.GetCurrentLayerId(), m_doc.m_vectors.m_textBlocks, m_doc.m_vectors.m_notes,
        CTextNotesLines{m_doc.m_vectors.m_lines, m_doc.m_workspace, locked}, taken ? *taken : dropped);
    m_doc.NoteChange();
    return notes;
}

void CDocVectorOps::ConvertIds(float scale, float offset, BOOL lines, BOOL points)
{
    if (lines)
        m_doc.m_vectors.m_lines.ConvertIds(scale, offset);
    if (points)
        m_doc.m_vectors.m_points.ConvertIds(scale, offset);
}

int CDocVectorOps::SeparateTextLines()
{
    if (m_doc.m_vectors.m_textBlocks.IsEmpty() || m_doc.m_vectors.m_lines.IsEmpty())
        return 0;
    const CLayer *layer = m_doc.m_vectors.m_layers.AddNewLayer();
    if (!layer)
        return 0;
    int moved = 0;
    for (const CBox *block : m_doc.m_vectors.m_textBlocks) {
        ChainView inside;
        // A line inside two blocks counts twice.
        moved += m_doc.m_vectors.m_lines.GetChainsInsideRect(block->m_rect, inside);
        for (CChain *line : inside) {
            line->m_layer = layer->m_id;
            line->m_color = layer->m_color;
            line->m_penStyle = layer->m_style;
        }
    }
    if (moved > 0)
        m_doc.m_vectors.m_lines.SetModified(TRUE);
    m_doc.UpdateLayerBox();
    return moved;
}

// The script's LineSnap: what "Snap Lines" does with its same-ID box ticked.
void CDocVectorOps::SnapChains(int distance)
{
    SnapLines(m_doc.m_vectors.m_lines, m_doc.m_vectors.m_layers, m_doc.m_workspace, distance, TRUE);
    m_doc.NoteChange();
}

void CDocVectorOps::RemoveChains(RemoveLinesCriteria criteria)
{
    m_doc.m_vectors.m_lines.RemoveChains(criteria);
    m_doc.NoteChange();
}

void CDocVectorOps::FillVectorReport(CVectorReport &report)
{
    // Map values from the control points' bilinear fit; with fewer than 3
    // points from the world file; otherwise pixels only. A fit that fails
    // leaves pixels only, whatever else is loaded.
    double a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0};
    int type = 0;
    if (m_doc.m_georef.m_controlPts.GetCount() >= 3) {
        if (m_doc.Georef().FitBilinearTransform(a, b))
            type = 4;
    } else if (m_doc.m_georef.m_tfw.IsPresent() && m_doc.m_georef.m_tfw.GetAffine(a, b, FALSE)) {
        type = 3;
    }
    report.Reset(type != 0, type);
    for (int i = 0; i < m_doc.m_vectors.m_layers.GetCount(); i++) {
        char name[12];
        m_doc.CopyLayerName(m_doc.m_vectors.m_layers.GetAt(i).m_id, name, sizeof name);
        report.SetLayerName(m_doc.m_vectors.m_layers.GetAt(i).m_id, name);
    }
    CZelProgress progress;
    progress.SetRange(0, m_doc.m_vectors.m_lines.GetCount() / 20);
    progress.SetStep(1);
    int n = 0;
    for (const CChain *line : m_doc.m_vectors.m_lines) {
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
