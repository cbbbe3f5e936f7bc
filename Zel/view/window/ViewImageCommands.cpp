// The view's Image menu commands that convert and filter the image, and
// File > Save Vector As Image. Each checks its image, runs one document or
// image operation and brings the display in line with the changed image:
// a new size, depth or kind reallocates the display buffer and rebuilds the
// palette, a change in place rebuilds the buffer.
#include "view/window/View.h"
#include "view/window/ViewPrint.h"

#include "app/ZelDoc.h"
#include "platform/FilePath.h"
#include "platform/UiHelpers.h"
#include "platform/UiServices.h"
#include "raster/Filters.h"
#include "raster/ImageConvert.h"
#include "res/Resource.h"
#include "view/window/QtDrawContext.h"

namespace {

bool IsGrey(const CZelDoc *doc)
{
    return doc && doc->IsGreyImage();
}

bool HasPixels(const CZelDoc *doc)
{
    return doc && doc->m_image.pixels;
}

bool IsBilevelPixels(const CZelDoc *doc)
{
    return HasPixels(doc) && doc->m_image.bitsPerSample == 1;
}

} // namespace

void CZelView::AfterImageReplaced(bool newPalette)
{
    AllocDisplayBuffer(TRUE);
    if (newPalette)
        BuildPalette();
    RefreshDisplayBitmap();
    Invalidate();
    RefreshBirdsEye();
}

void CZelView::AfterImageFiltered(BOOL first)
{
    if (BuildDisplayBuffer(first) && RefreshDisplayBitmap())
        Invalidate();
    RefreshBirdsEye();
}

void CZelView::OnConvertImage(int id)
{
    if (!m_doc)
        return;
    CRasterImage &image = m_doc->m_image;
    switch (id) {
    case ID_IMAGE_BILEVEL_TO_GREY:
        if (!m_doc->ConvertBilevelToGrey()) {
            Ui().Message("Image conversion error: out of memory.", MsgIcon::None);
            return;
        }
        AfterImageReplaced(true);
        return;
    case ID_IMAGE_GREY_TO_RGB: {
        // Grey value v takes the colour the display shows it with.
        BYTE red[256], green[256], blue[256];
        const PaletteEntry *palette = m_display.Palette();
        for (int i = 0; i < 256; i++) {
            red[i] = palette[i].red;
            green[i] = palette[i].green;
            blue[i] = palette[i].blue;
        }
        if (!m_doc->GreyToRGB(red, green, blue))
            return;
        Frequency24to8(&image);
        AfterImageReplaced(true);
        return;
    }
    case ID_IMAGE_PALETTE_TO_RGB:
        if (!m_doc->PaletteToRGB())
            return;
        Frequency24to8(&image);
        AfterImageReplaced(true);
        return;
    case ID_IMAGE_PALETTE_TO_GREY:
        if (m_doc->PaletteToGrey())
            AfterImageReplaced(true);
        return;
    case ID_IMAGE_RGB_TO_GREY:
        if (m_doc->RGBToGrey())
            AfterImageReplaced(true);
        return;
    case ID_IMAGE_GREY16_TO_GREY8:
        if (m_doc->Grey16ToGrey8())
            AfterImageReplaced(true);
        return;
    case ID_IMAGE_RGB_TO_PALETTE:
        // The palette is rebuilt too: the one the indices now point into may
        // be new.
        if (m_doc->RGBToPalette())
            AfterImageReplaced(true);
        return;
    default:
        return;
    }
}

void CZelView::OnClassToBilevel()
{
    if (!m_doc)
        return;
    const RECT selection = m_port.m_selection;
    if (IsRectEmpty(&selection)) {
        Ui().Message("Please use mouse to draw a selection rectangle within a class area first.",
                     MsgIcon::Information);
        return;
    }
    if (!m_doc->ClassToBilevel(selection)) {
        Ui().Message("Error converting to Bi-level.", MsgIcon::Error);
        return;
    }
    m_port.ClearSelection();
    AfterImageReplaced(true);
}

void CZelView::OnGreyToBilevel()
{
    if (!m_doc)
        return;
    RECT training = m_port.m_selection;
    if (!IsRectEmpty(&training) &&
        Ui().AskYesNo("Use the selected region as training area?", Answer::Yes) != Answer::Yes)
        SetRectEmpty(&training);
    CBusyCursor busy;
    if (!m_doc->GreyToBilevel(training)) {
        Ui().Message("Error converting to Bi-level.", MsgIcon::Error);
        return;
    }
    m_port.ClearSelection();
    AfterImageReplaced(true);
}

void CZelView::OnFilterImage(int id)
{
    if (!m_doc)
        return;
    CRasterImage &image = m_doc->m_image;
    CBusyCursor busy;
    switch (id) {
    case ID_IMAGE_DESPECKLE:
        if (image.IsGrey() || image.IsRGB()) {
            if (!m_doc->MedianFilter()) {
                Ui().Message("Error smoothing image.", MsgIcon::None);
                return;
            }
        } else if (image.IsBilevel()) {
            if (!image.Despeckle1()) {
                Ui().Message("Failed to do despeckling.", MsgIcon::None);
                return;
            }
            m_doc->ImagePixelsChanged();
        } else {
            Ui().Message("Unsupported image type.", MsgIcon::None);
            return;
        }
        RedrawDisplay();
        return;
    case ID_IMAGE_SOBEL:
    case ID_IMAGE_GRADIENT: {
        const int done = id == ID_IMAGE_SOBEL ? LaplacianEdge8(&image) : GradientEdge8(&image);
        if (!done)
            return;
        m_doc->ImagePixelsChanged();
        AfterImageFiltered(TRUE);
        return;
    }
    case ID_IMAGE_EDGE_PROPAGATE: {
        const int rows = MinFilterRows8(&image, 3);
        const int columns = MinFilterColumns8(&image, 3);
        if (rows || columns)
            m_doc->ImagePixelsChanged();
        if (rows && columns)
            AfterImageFiltered(TRUE);
        return;
    }
    case ID_IMAGE_NEGATE:
        m_doc->NegateImage();
        AfterImageFiltered(TRUE);
        return;
    case ID_IMAGE_SHARPEN:
        if (!SharpenImage8(&image, kSharpenKernel))
            return;
        m_doc->ImagePixelsChanged();
        if (image.IsRGB())
            Frequency24to8(&image);
        RefreshImageDisplay();
        return;
    case ID_IMAGE_AVERAGE: {
        const int done = image.IsBilevel() ? image.Dilate1() : AverageFilter8(&image);
        if (!done) {
            Ui().Message("Error smoothing image.", MsgIcon::None);
            return;
        }
        m_doc->ImagePixelsChanged();
        AfterImageFiltered(TRUE);
        return;
    }
    case ID_IMAGE_MEDIAN:
        m_doc->MedianFilter();
        AfterImageFiltered(FALSE);
        return;
    default:
        return;
    }
}

void CZelView::OnSegmentation()
{
    if (!m_doc)
        return;
    {
        CBusyCursor busy;
        if (!m_doc->SegmentationPrepass()) {
            Ui().Message("Error segmenting image. Process aborted.", MsgIcon::None);
            return;
        }
    }
    AfterImageFiltered(TRUE);
    RunThresholdDialog();
    BOOL done;
    {
        CBusyCursor busy;
        done = m_doc->VectorizeImage(RECT{0, 0, 0, 0}, TRUE, TRUE, FALSE, FALSE);
    }
    if (done == TRUE)
        Invalidate();
    else if (done == FALSE)
        Ui().Message("Error performing automatic conversion.", MsgIcon::Error);
}

void CZelView::OnSaveVectorAsImage()
{
    if (!m_doc)
        return;
    const std::string path = ChooseBmpSavePath("Save Vector As Image");
    if (path.empty())
        return;
    CBusyCursor busy;
    m_doc->SaveVectorAsImage(path.c_str(), 0);
}

void CZelView::RegisterImageCommands()
{
    InstallQtPixelCanvas();
    RegisterCombineCommands();
    RegisterFeatureCommands();
    auto greyImage = [this](CCmdUI &ui) { ui.Enable(IsGrey(m_doc)); };
    auto paletteImage = [this](CCmdUI &ui) { ui.Enable(m_doc && m_doc->IsPaletteImage()); };
    auto rgbImage = [this](CCmdUI &ui) { ui.Enable(m_doc && m_doc->IsRgbImage()); };
    auto greyOrRgb = [this](CCmdUI &ui) { ui.Enable(m_doc && (m_doc->IsGreyImage() || m_doc->IsRgbImage())); };
    auto smoothable = [this](CCmdUI &ui) {
        ui.Enable(m_doc && (m_doc->IsGreyImage() || m_doc->IsRgbImage() || IsBilevelPixels(m_doc)));
    };

    m_commands.On(
        ID_IMAGE_BILEVEL_TO_GREY, [this]() { OnConvertImage(ID_IMAGE_BILEVEL_TO_GREY); },
        [this](CCmdUI &ui) { ui.Enable(IsBilevelPixels(m_doc)); });
    m_commands.On(ID_IMAGE_GREY_TO_RGB, [this]() { OnConvertImage(ID_IMAGE_GREY_TO_RGB); }, greyImage);
    m_commands.On(ID_IMAGE_PALETTE_TO_RGB, [this]() { OnConvertImage(ID_IMAGE_PALETTE_TO_RGB); }, paletteImage);
    m_commands.On(ID_IMAGE_PALETTE_TO_GREY, [this]() { OnConvertImage(ID_IMAGE_PALETTE_TO_GREY); }, paletteImage);
    m_commands.On(ID_IMAGE_RGB_TO_GREY, [this]() { OnConvertImage(ID_IMAGE_RGB_TO_GREY); }, rgbImage);
    m_commands.On(
        ID_IMAGE_GREY16_TO_GREY8, [this]() { OnConvertImage(ID_IMAGE_GREY16_TO_GREY8); },
        [this](CCmdUI &ui) { ui.Enable(m_doc && IsGrey16(m_doc->m_image)); });
    m_commands.On(ID_IMAGE_RGB_TO_PALETTE, [this]() { OnConvertImage(ID_IMAGE_RGB_TO_PALETTE); }, rgbImage);
    m_commands.On(ID_IMAGE_GREY_TO_BILEVEL, [this]() { OnGreyToBilevel(); }, greyImage);
    m_commands.On(ID_IMAGE_PALETTE_TO_BILEVEL, [this]() { OnClassToBilevel(); }, paletteImage);
    m_commands.On(
        ID_IMAGE_CLASS_TO_BILEVEL, [this]() { OnClassToBilevel(); },
        [this](CCmdUI &ui) { ui.Enable(m_doc && (m_doc->IsPaletteImage() || m_doc->IsClassifiedImage())); });
    // The kind changes between palette and classified images keep the pixels
    // and the palette.
    m_commands.On(
        ID_IMAGE_CLASSIFIED_TO_PALETTE,
        [this]() {
            if (m_doc && m_doc->IsClassifiedImage()) {
                m_doc->m_image.kind = RI_KIND_PALETTE;
                m_doc->ImagePixelsChanged();
            }
        },
        [this](CCmdUI &ui) { ui.Enable(m_doc && m_doc->IsClassifiedImage()); });
    m_commands.On(
        ID_IMAGE_PALETTE_TO_CLASSIFIED,
        [this]() {
            if (m_doc && m_doc->IsPaletteImage()) {
                m_doc->m_image.kind = RI_KIND_CLASSIFIED;
                m_doc->ImagePixelsChanged();
            }
        },
        paletteImage);

    m_commands.On(
        ID_IMAGE_DESPECKLE, [this]() { OnFilterImage(ID_IMAGE_DESPECKLE); },
        [this](CCmdUI &ui) { ui.Enable(HasPixels(m_doc)); });
    m_commands.On(ID_IMAGE_SOBEL, [this]() { OnFilterImage(ID_IMAGE_SOBEL); }, greyImage);
    m_commands.On(ID_IMAGE_GRADIENT, [this]() { OnFilterImage(ID_IMAGE_GRADIENT); }, greyImage);
    m_commands.On(ID_IMAGE_EDGE_PROPAGATE, [this]() { OnFilterImage(ID_IMAGE_EDGE_PROPAGATE); }, greyImage);
    m_commands.On(
        ID_IMAGE_NEGATE, [this]() { OnFilterImage(ID_IMAGE_NEGATE); },
        [this](CCmdUI &ui) { ui.Enable(HasImage() && !m_doc->IsRgbImage()); });
    m_commands.On(ID_IMAGE_SHARPEN, [this]() { OnFilterImage(ID_IMAGE_SHARPEN); }, greyOrRgb);
    m_commands.On(ID_IMAGE_AVERAGE, [this]() { OnFilterImage(ID_IMAGE_AVERAGE); }, smoothable);
    m_commands.On(ID_IMAGE_MEDIAN, [this]() { OnFilterImage(ID_IMAGE_MEDIAN); }, smoothable);
    m_commands.On(ID_IMAGE_SEGMENTATION, [this]() { OnSegmentation(); }, greyImage);

    m_commands.On(
        ID_FILE_SAVE_VECTOR_IMAGE, [this]() { OnSaveVectorAsImage(); },
        [this](CCmdUI &ui) { ui.Enable(m_doc && (!m_doc->m_lines.IsEmpty() || !m_doc->m_points.IsEmpty())); });
}
