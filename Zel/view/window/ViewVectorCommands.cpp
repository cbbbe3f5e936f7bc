// The view's road into the vectorizer: Vector > Auto Vectorize asks its
// questions, shows the "Vectorize" dialog and runs the document's
// vectorization; Image > Set Image Thresholds shows the threshold dialog
// with its live preview in the view and gives the view back its display
// afterwards.
#include <cstring>

#include "app/ZelDoc.h"
#include "platform/UiHelpers.h"
#include "platform/UiServices.h"
#include "raster/ThresholdDlgModel.h"
#include "res/Resource.h"
#include "view/VectorizeDialogs.h"
#include "view/window/View.h"

namespace {

constexpr const char *kLinesExist =
    "Lines exist in the current layer. You may get duplicate lines if same image region is vectorized. You can "
    "define different ROI or different layer then vectorize. Continue vectorizing?";

bool HasGreyThreshold(const CZelDoc &doc)
{
    return doc.Raster().Thresholds().greyLow != 0 || doc.Raster().Thresholds().greyHigh != 0;
}

} // namespace

CVectorDlgFacts VectorDlgFactsOf(const CZelView &view)
{
    CVectorDlgFacts f;
    const CZelDoc *doc = view.GetDocument();
    if (!doc)
        return f;
    f.greyImage = doc->Raster().Image().IsGrey() != FALSE;
    f.rgbImage = doc->Raster().Image().IsRGB() != FALSE;
    f.storedLow = doc->Raster().Thresholds().greyLow;
    f.storedHigh = doc->Raster().Thresholds().greyHigh;
    f.hasRoi = !doc->Vectors().ROI().IsEmpty();
    f.hasColourFeatures = !doc->Raster().Thresholds().colourFeatures.empty();
    f.hasSelection = view.Port().HasSelection() != FALSE;
    return f;
}

BOOL CZelView::RunThresholdDialog()
{
    if (!m_doc)
        return FALSE;
    const bool rgb = m_doc->Raster().Image().IsRGB() != FALSE;
    if (!m_doc->Raster().Image().IsGrey() && !rgb) {
        Ui().Message("Please convert image to greyscale or RGB color first.", MsgIcon::Information);
        return HasGreyThreshold(*m_doc) ? TRUE : FALSE;
    }

    // The preview marks grey levels, so it works on the display without
    // contrast stretch: every level shows as itself while the dialog runs.
    const int range = m_display.m_range;
    PaletteEntry palette[256];
    std::memcpy(palette, m_display.Palette(), sizeof palette);
    m_display.m_range = 255;
    BuildDisplayBuffer(FALSE);
    SaveDisplayCopy();

    CThresholdDlgModel model(&m_doc->Raster().Thresholds(), rgb);
    if (const CLayer *layer = m_doc->Vectors().EditLayers(DocEditCount::NotCounted)->GetCurrentLayer())
        model.previewColour = layer->m_color;
    SetPreviewColour(model.previewColour);
    PreviewThreshold(&model.ranges, model.showImage);

    const bool ok = Prompts<CVectorizeDialogs>::Get() ? Prompts<CVectorizeDialogs>::Get()->RunThresholdDlg(*this, model) : true;
    if (ok)
    {
        CThresholdSettings thresholds = m_doc->Raster().Thresholds();
        model.Ok(thresholds);
        *m_doc->Raster().EditThresholds() = thresholds;
    }

    // The display as it was: its range, its contrast and its palette.
    m_display.m_range = range;
    DropDisplayCopy();
    BuildDisplayBuffer(FALSE);
    m_display.SetPaletteEntries(0, 256, palette);
    RefreshDisplayBitmap();
    Invalidate();
    return HasGreyThreshold(*m_doc) ? TRUE : FALSE;
}

void CZelView::SetPreviewColour(COLORREF colour)
{
    m_display.m_previewRed = GetRValue(colour);
    m_display.m_previewGreen = GetGValue(colour);
    m_display.m_previewBlue = GetBValue(colour);
}

void CZelView::OnAutoVectorize()
{
    if (!m_doc)
        return;
    if (!m_doc->Vectors().Lines().IsLayerEmpty(m_doc->Vectors().Layers().GetCurrentLayerId()) &&
        Ui().AskYesNo(kLinesExist) != Answer::Yes)
        return;
    RECT rect = m_port.m_selection;
    if (m_doc->Raster().Image().IsGrey() && !IsRectEmpty(&rect) &&
        Ui().AskYesNo("Use the selectd region for image threshold?") != Answer::Yes)
        SetRectEmpty(&rect);

    CVectorDlgModel model(VectorDlgFactsOf(*this));
    if (Prompts<CVectorizeDialogs>::Get() && !Prompts<CVectorizeDialogs>::Get()->RunVectorDlg(*this, model)) {
        m_options.ShowLines();
        Invalidate();
        return;
    }

    VectorizeParams params;
    params.mode = model.Boundary() ? TraceMode::Outline : TraceMode::CentreLine;
    params.source = model.IsCad() ? ImageSource::CadDrawing : ImageSource::Map;
    params.useStoredThreshold = model.useThreshold != FALSE;
    params.useRoi = model.useRoi != FALSE;
    params.training = rect;
    params.imageCopy = ImageCopy::RestoreAfter;
    VectorizeResult result;
    {
        CBusyCursor busy;
        result = m_doc->Vectorize(params);
    }
    if (result == VectorizeResult::Done)
        m_options.ShowLines();
    else if (result == VectorizeResult::Failed)
        Ui().Message("Error performing automatic conversion.", MsgIcon::Error);
    // A run the person stopped left the document as it was: no error, but
    // the restored pixels are shown again.
    Invalidate();
}

bool CZelView::IsEditingLines() const
{
    // The line editor and the line attribute tool hold picks into the line list.
    const unsigned mode = m_tools ? m_tools->GetMode() : kToolRegion;
    return mode == kToolLine || mode == kToolLineAttributes;
}

void CZelView::RegisterVectorizeCommands()
{
    m_commands.On(
        ID_VECTOR_AUTOVECTORIZE, [this]() { OnAutoVectorize(); },
        [this](CCmdUI &ui) { ui.Enable(HasImage() && !IsEditingLines()); });
    m_commands.On(
        ID_IMAGE_THRESHOLDS, [this]() { RunThresholdDialog(); },
        [this](CCmdUI &ui) {
            ui.Enable(m_doc && (m_doc->Raster().Image().IsGrey() || m_doc->Raster().Image().IsRGB()));
        });
}
