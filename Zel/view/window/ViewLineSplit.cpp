// Vector > Split Lines: the current layer's lines are cut where they cross
// or touch, and the pieces stay on the layer.
#include "app/ZelDoc.h"
#include "platform/UiHelpers.h"
#include "platform/UiServices.h"
#include "res/Resource.h"
#include "vector/PolyganList.h"
#include "view/window/View.h"

void CZelView::OnSplitLines()
{
    if (!m_doc || Ui().AskYesNo("Split intersected lines?") != Answer::Yes)
        return;
    const CLayer *layer = m_doc->Vectors().EditLayers(DocEditCount::NotCounted)->GetCurrentLayer();
    if (!layer)
        return;
    {
        CBusyCursor busy;
        // The layer's lines are replaced: tools drop their picks.
        SplitLayerLines(*m_doc->Vectors().EditLines(), layer->m_id, layer->m_color, layer->m_style);
    }
    Invalidate();
}

void CZelView::RegisterLineSplitCommands()
{
    m_commands.On(
        ID_VECTOR_SPLIT_LINES, [this]() { OnSplitLines(); },
        [this](CCmdUI &ui) { ui.Enable(m_doc && !m_doc->Vectors().Lines().IsEmpty() && !IsEditingLines()); });
}
