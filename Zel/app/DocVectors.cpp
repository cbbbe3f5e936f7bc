/*
 * Keeps the paired visible and hidden lists of each feature kind in step, by running every
 * operation that spans layers over both. Switching visibility and deleting a layer count a
 * document change here; emptying the lists, choosing a layer and following an image map count none
 * here.
 */
#include "app/DocVectors.h"

#include "app/ZelDoc.h"
#include "vector/LayerItems.h"

CDocVectors::CDocVectors(CZelDoc &doc) : CDocPart(doc)
{
    // COLORREF keeps blue in its high byte, so this is a strong blue, not red.
    m_symbols.m_color = 0xFA0000;
}

void CDocVectors::DeleteFeatures()
{
    // Layers, text blocks, symbols and regions of interest stay.
    m_lines.DeleteAll();
    m_hiddenLines.DeleteAll();
    m_points.DeleteAll();
    m_hiddenPoints.DeleteAll();
    m_notes.DeleteAll();
    m_hiddenNotes.DeleteAll();
}

void CDocVectors::ApplyLayerVisibility(CLayerList *layerList)
{
    // Counted before the null test, so a call without a layer list still marks a change.
    CountDocChange(m_doc);
    if (!layerList)
        return;
    CLayerList &layers = *layerList;
    // Lines take their layer's style on the way; points and notes take none.
    ApplyLayerVisibilityTo(m_lines, m_hiddenLines, layers, [](CChain &c, const CLayer &layer) {
        // Only a line with ID 0 takes the layer's colour; one with ID 5 keeps its own, yet gets
        // the pen style and width below.
        if (c.m_id == 0.0f)
            c.m_color = layer.m_color;
        c.m_penStyle = layer.m_style;
        c.m_width = layer.m_width;
    });
    ApplyLayerVisibilityTo(m_points, m_hiddenPoints, layers);
    ApplyLayerVisibilityTo(m_notes, m_hiddenNotes, layers);
}

void CDocVectors::DeleteLayer(int id)
{
    CountDocChange(m_doc);
    for (CChainList *list : {&m_lines, &m_hiddenLines})
        EraseLayerItems(*list, id);
    for (CPtList *list : {&m_points, &m_hiddenPoints})
        DeleteLayerItems(*list, id);
    for (CNoteList *list : {&m_notes, &m_hiddenNotes})
        DeleteLayerItems(*list, id);
    m_layers.DeleteLayerById(id);
}

void CDocVectors::SetCurrentLayer(const std::string &name)
{
    m_layers.SetCurrentLayer(name);
}

COLORREF CDocVectors::CurrentLayerColor() const
{
    const int id = m_layers.GetCurrentLayerId();
    for (int i = 0; i < m_layers.GetCount(); i++)
        if (m_layers.GetAt(i).m_id == id)
            return m_layers.GetAt(i).m_color;
    return 0x00FF00;
}

std::string CDocVectors::LayerName(int id) const
{
    for (int i = 0; i < m_layers.GetCount(); i++)
        if (m_layers.GetAt(i).m_id == id)
            return m_layers.GetAt(i).m_name;
    return "Default";
}

void CDocVectors::FollowImageMap(const CPositionMap &map)
{
    // Regions of interest have no hidden list, so they join the lines here.
    for (CChainList *list : {&m_lines, &m_hiddenLines, &m_roi})
        list->FollowImageMap(map);
    for (CPtList *list : {&m_points, &m_hiddenPoints})
        list->FollowImageMap(map);
    for (CNoteList *list : {&m_notes, &m_hiddenNotes})
        list->FollowImageMap(map);
    for (CBoxList *list : {&m_textBlocks, &m_symbols})
        list->FollowImageMap(map);
}
