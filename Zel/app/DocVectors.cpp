#include "app/DocVectors.h"

#include "vector/LayerItems.h"

CDocVectors::CDocVectors()
{
    m_symbols.m_color = 0xFA0000;
}

void CDocVectors::DeleteFeatures()
{
    m_lines.DeleteAll();
    m_hiddenLines.DeleteAll();
    m_points.DeleteAll();
    m_hiddenPoints.DeleteAll();
    m_notes.DeleteAll();
    m_hiddenNotes.DeleteAll();
}

bool CDocVectors::IsModified() const
{
    return m_lines.m_modified || m_points.m_modified || m_textBlocks.m_modified || m_symbols.m_modified ||
           m_chars.m_modified || m_notes.m_modified || m_layers.m_modified;
}

void CDocVectors::ClearModified()
{
    m_lines.m_modified = FALSE;
    m_points.m_modified = FALSE;
    m_textBlocks.m_modified = FALSE;
    m_symbols.m_modified = FALSE;
    m_chars.m_modified = FALSE;
    m_notes.m_modified = FALSE;
    m_hiddenLines.m_modified = FALSE;
    m_hiddenPoints.m_modified = FALSE;
    m_hiddenNotes.m_modified = FALSE;
    m_layers.m_modified = FALSE;
}

void CDocVectors::ApplyLayerVisibility(CLayerList &layers)
{
    // Lines take their layer's style on the way; points and notes take none.
    ApplyLayerVisibilityTo(m_lines, m_hiddenLines, layers, [](CChain &c, const CLayer &layer) {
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
    for (CChainList *list : {&m_lines, &m_hiddenLines})
        if (EraseLayerItems(*list, id) > 0)
            list->m_modified = TRUE;
    for (CPtList *list : {&m_points, &m_hiddenPoints})
        DeleteLayerItems(*list, id);
    for (CNoteList *list : {&m_notes, &m_hiddenNotes})
        DeleteLayerItems(*list, id);
    m_layers.DeleteLayerById(id);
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

void CDocVectors::Offset(int dx, int dy)
{
    const float fx = static_cast<float>(-dx), fy = static_cast<float>(-dy);
    m_lines.OffsetAndScale(fx, fy, 1.0f, 1.0f);
    m_hiddenLines.OffsetAndScale(fx, fy, 1.0f, 1.0f);
    m_points.OffsetAndScale(fx, fy, 1.0f, 1.0f);
    m_hiddenPoints.OffsetAndScale(fx, fy, 1.0f, 1.0f);
    m_notes.OffsetAndScale(fx, fy, 1.0f, 1.0f);
    m_hiddenNotes.OffsetAndScale(fx, fy, 1.0f, 1.0f);
    m_roi.OffsetAndScale(fx, fy, 1.0f, 1.0f);
}
