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

void CDocVectors::CreatePolygons(int gap, BOOL keepShort)
{
    CChainList polygons;
    auto lines = EditLines(DocEditCount::NotCounted);
    polygons.BuildPolygons(*lines, gap, keepShort, Layers().GetCurrentLayerId());
    if (polygons.IsEmpty())
        return;
    // The builder left the line list empty and every line in the new list;
    // the polygons know they are the layer's edges.
    lines->TakeAll(polygons);
    lines->SetPolygonsBuilt(1);
    m_doc.NoteChange(kDocLines);
}

int CDocVectors::DetectIntersectionSymbols(const int size[2])
{
    if (!size || Lines().IsEmpty())
        return 0;
    auto symbols = EditSymbols(DocEditCount::NotCounted);
    symbols->DeleteAll();
    m_doc.NoteChange(kDocTextBlocks);
    const int found = symbols->DetectSymbols(size[0], size[1], Lines());
    return found;
}

BOOL CDocVectors::DetectTextBlocks(const int size[2])
{
    if (!size)
        return FALSE;
    // A batch run keeps the blocks it has: the quiet services would answer Yes.
    auto blocks = EditTextBlocks(DocEditCount::NotCounted);
    if (!m_doc.IsQuiet() && !blocks->IsEmpty() && Ui().AskYesNo("Remove existing text blocks?") == Answer::Yes) {
        blocks->DeleteAll();
        m_doc.NoteChange(kDocTextBlocks);
    }
    CBusyCursor busy;
    CBoxList found;
    if (found.DetectText(size[0], size[1], Lines()) <= 0)
        return FALSE;
    blocks->TakeAll(found);
    return TRUE;
}

int CDocVectors::ShrinkIntersectionSymbols(const RECT *area)
{
    const RECT all{0, 0, 0, 0};
    const int boxes = EditLines(DocEditCount::NotCounted)->ShrinkChainsInBoxes(area ? *area : all, Symbols());
    if (boxes > 0)
        m_doc.NoteChange(kDocLines);
    return boxes;
}

void CDocVectors::SmoothChains(RECT area, float tolerance)
{
    SimplifyLinesInRect(*EditLines(DocEditCount::NotCounted), tolerance, area);
    m_doc.NoteChange(kDocLines);
}

int CDocVectors::ConvertTextBlocksToNotes(CTextNotesTaken *taken)
{
    if (Characters().GetCount() == 0) {
        m_doc.Report("No OCR feature set available. Start OCR traing now or load from an OCR file.",
                     MsgIcon::Information);
        return 0;
    }
    if (TextBlocks().IsEmpty()) {
        m_doc.Report("No text blocks detected. Detect or edit text blocks first.", MsgIcon::Information);
        return 0;
    }
    CTextNotesTaken dropped;
    std::vector<int> locked;
    Layers().GetLockedLayerIds(locked);
    // The blocks read become notes; without an image nothing is read.
    auto blocks = EditTextBlocks(DocEditCount::NotCounted);
    auto notes = EditNotes(DocEditCount::NotCounted);
    auto lines = EditLines(DocEditCount::NotCounted);
    const int made = RecognizeTextBlocks(m_doc.Raster().Image(), m_doc.Raster().Thresholds(), Characters(),
                                         Layers().GetCurrentLayerId(), *blocks, *notes,
                                         CTextNotesLines{*lines, m_doc.Workspace(), locked}, taken ? *taken : dropped);
    m_doc.NoteChange(kDocLines | kDocNotes | kDocTextBlocks);
    return made;
}

void CDocVectors::ConvertIds(float scale, float offset, BOOL lines, BOOL points)
{
    if (lines)
        EditLines(DocEditCount::NotCounted)->ConvertIds(scale, offset);
    if (points)
        EditPoints(DocEditCount::NotCounted)->ConvertIds(scale, offset);
}

int CDocVectors::SeparateTextLines()
{
    if (TextBlocks().IsEmpty() || Lines().IsEmpty())
        return 0;
    const CLayer *layer = EditLayers(DocEditCount::NotCounted)->AddNewLayer();
    if (!layer)
        return 0;
    auto lines = EditLines(DocEditCount::NotCounted);
    int moved = 0;
    for (const CBox *block : TextBlocks()) {
        ChainView inside;
        // A line inside two blocks counts twice.
        moved += lines->GetChainsInsideRect(block->m_rect, inside);
        for (CChain *line : inside) {
            line->m_layer = layer->m_id;
            line->m_color = layer->m_color;
            line->m_penStyle = layer->m_style;
        }
    }
    m_doc.UpdateLayerBox();
    return moved;
}

// The script's LineSnap: what "Snap Lines" does with its same-ID box ticked.
void CDocVectors::SnapChains(int distance)
{
    SnapLines(*EditLines(DocEditCount::NotCounted), Layers(), m_doc.Workspace(), distance, TRUE);
    m_doc.NoteChange(kDocLines);
}

void CDocVectors::RemoveChains(RemoveLinesCriteria criteria)
{
    EditLines(DocEditCount::NotCounted)->RemoveChains(criteria);
    m_doc.NoteChange(kDocLines);
}

void FillVectorReport(CZelDoc &doc, CVectorReport &report)
{
    // Map values from the control points' bilinear fit; with fewer than 3
    // points from the world file; otherwise pixels only. A fit that fails
    // leaves pixels only, whatever else is loaded.
    double a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0};
    int type = 0;
    if (doc.Georef().ControlPoints().GetCount() >= 3) {
        if (doc.Georef().FitBilinearTransform(a, b))
            type = 4;
    } else if (doc.Georef().WorldFile().IsPresent() && doc.Georef().WorldFile().GetAffine(a, b, FALSE)) {
        type = 3;
    }
    report.Reset(type != 0, type);
    const CLayerList &layers = doc.Vectors().Layers();
    for (int i = 0; i < layers.GetCount(); i++) {
        // The report's column holds 11 characters of the name.
        report.SetLayerName(layers.GetAt(i).m_id, doc.Vectors().LayerName(layers.GetAt(i).m_id).substr(0, 11));
    }
    CZelProgress progress;
    progress.SetRange(0, doc.Vectors().Lines().GetCount() / 20);
    progress.SetStep(1);
    int n = 0;
    for (const CChain *line : doc.Vectors().Lines()) {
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
