// Image > Color Features...: the view keeps one colour-feature dialog at a
// time; the command replaces it by a new one over the document's features.
#include "app/ZelDoc.h"
#include "res/Resource.h"
#include "view/FeatureDialogs.h"
#include "view/window/View.h"

FeatureDialogMaker &FeatureDialogFactory()
{
    static FeatureDialogMaker maker;
    return maker;
}

void CZelView::RegisterFeatureCommands()
{
    m_commands.On(
        ID_IMAGE_COLOR_FEATURES,
        [this]() {
            delete m_featureDlg.data();
            if (FeatureDialogFactory())
                m_featureDlg = FeatureDialogFactory()(*this);
            if (m_featureDlg)
                m_featureDlg->show();
        },
        [this](CCmdUI &ui) {
            ui.Enable(m_doc && m_doc->Raster().Image().pixels && m_doc->Raster().Image().bitsPerSample == 8 &&
                      m_doc->Raster().Image().planes == 3);
        });
}
