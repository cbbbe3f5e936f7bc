// The view's Image menu commands that convert and filter the image, and
// File > Save Vector As Image. Each checks its image, runs one document or
// image operation and brings the display in line with the changed image:
// a new size, depth or kind reallocates the display buffer and rebuilds the
// palette, a change in place rebuilds the buffer.
#include "view/window/View.h"
#include "view/window/ViewPrint.h"

#include "app/CursorStatus.h"
#include "app/ImageCommands.h"
#include "app/ZelDoc.h"
#include "platform/FilePath.h"
#include "platform/UiHelpers.h"
#include "platform/UiServices.h"
#include "raster/ImageConvert.h"
#include "res/Resource.h"
#include "view/window/QtDrawContext.h"

namespace {

// A null document counts as not grey, so update rules can pass m_doc unchecked.
bool IsGrey(const CZelDoc *doc)
{
    return doc && doc->Raster().Image().IsGrey();
}

// The pixels are tested as well as the depth, so a document without an image never counts as
// bilevel.
bool IsBilevelPixels(const CZelDoc *doc)
{
    return doc && doc->Raster().Image().pixels && doc->Raster().Image().bitsPerSample == 1;
}

} // namespace

// For operations that may change the size, depth or kind. The buffer comes first, then the
// palette, then the bitmap, and only then the repaint, so that nothing is drawn from the old
// image's buffer. RefreshBirdsEye makes a visible bird's-eye window anew, which also gives it a
// new thumbnail size.
void CZelView::AfterImageReplaced(bool newPalette)
{
    AllocDisplayBuffer(TRUE);
    if (newPalette)
        BuildPalette();
    RefreshDisplayBitmap();
    Invalidate();
    RefreshBirdsEye();
    RefreshCursorStatus();
}

void CZelView::RefreshCursorStatus()
{
    CursorStatus &status = SharedCursorStatus();
    // The status record is shared between views. Only the view that wrote it last may refresh it;
    // another view would overwrite the value under the cursor with one from its own image.
    if (status.writer != this)
        return;
    // Without an image the status shows 0.
    int value = 0;
    if (m_doc && m_doc->Raster().HasImage())
        CThresholdSettings::GetPixelValue(m_doc->Raster().Image(), m_port.m_cursor.x, m_port.m_cursor.y, value);
    status.value = value;
    status.rgb = m_doc && m_doc->Raster().Image().IsRGB() ? TRUE : FALSE;
    PublishCursorStatus();
}

// For operations that change samples in place. The bitmap is refreshed only if the display buffer
// could be built, and the repaint needs both; the bird's eye and the cursor value are brought up
// to date either way, since the image itself has changed.
void CZelView::AfterImageFiltered(BOOL first)
{
    FollowRgbPalette();
    if (BuildDisplayBuffer(first) && RefreshDisplayBitmap())
        Invalidate();
    RefreshBirdsEye();
    RefreshCursorStatus();
}

// Runs the conversion that belongs to the command id. The kind of image is not tested here: the
// update rules in RegisterImageCommands offer each id only for images it suits. The display is
// touched only after a conversion that reports success.
void CZelView::OnConvertImage(int id)
{
    if (!m_doc)
        return;
    switch (id) {
    case ID_IMAGE_BILEVEL_TO_GREY:
        // Three outcomes are told apart: 1 is done, 0 is reported as lack of memory, and anything
        // else ends silently.
        switch (m_doc->Raster().Apply(CImageOp::ConvertBilevelToGrey())) {
        case 1:
            AfterImageReplaced(true);
            return;
        case 0:
            Ui().Message("Image conversion error: out of memory.", MsgIcon::None);
            return;
        default: // stopped: the image as it was
            return;
        }
    case ID_IMAGE_GREY_TO_RGB: {
        // Grey value v takes the colour the display shows it with.
        BYTE red[256], green[256], blue[256];
        const PaletteEntry *palette = m_display.Palette();
        // The tables are copied before the image changes. If the display shows grey 128 as (200,
        // 180, 0), every sample of 128 becomes that colour.
        for (int i = 0; i < 256; i++) {
            red[i] = palette[i].red;
            green[i] = palette[i].green;
            blue[i] = palette[i].blue;
        }
        if (!m_doc->Raster().Apply(CImageOp::GreyToRGB(red, green, blue)))
            return;
        AfterImageReplaced(true);
        return;
    }
    case ID_IMAGE_PALETTE_TO_RGB:
        if (!m_doc->Raster().Apply(CImageOp::PaletteToRGB()))
            return;
        AfterImageReplaced(true);
        return;
    case ID_IMAGE_PALETTE_TO_GREY:
        if (m_doc->Raster().Apply(CImageOp::PaletteToGrey()))
            AfterImageReplaced(true);
        return;
    case ID_IMAGE_RGB_TO_GREY:
        // Compared with 1 rather than tested for non-zero: a negative result would pass a plain
        // test and rebuild the display for a conversion that was not completed.
        if (m_doc->Raster().Apply(CImageOp::RGBToGrey()) == 1)
            AfterImageReplaced(true);
        return;
    case ID_IMAGE_GREY16_TO_GREY8:
        if (m_doc->Raster().Apply(CImageOp::Grey16ToGrey8()))
            AfterImageReplaced(true);
        return;
    case ID_IMAGE_RGB_TO_PALETTE:
        // The palette is rebuilt too: the one the indices now point into may
        // be new.
        if (m_doc->Raster().Apply(CImageOp::RGBToPalette()) == 1)
            AfterImageReplaced(true);
        return;
    default:
        return;
    }
}

// Serves both the palette and the classified command. The selection is the sample of the class to
// convert, so an empty one ends with a hint. After a failure the selection is kept and the user
// can try again with it.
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
    if (!m_doc->Raster().Apply(CImageOp::ClassToBilevel(selection))) {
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
    // An empty rectangle means no training area. It stays empty when nothing is selected, and is
    // emptied when the user declines; the question is asked only if there is a selection. The
    // port's own selection is untouched until the conversion succeeds.
    RECT training = m_port.m_selection;
    if (!IsRectEmpty(&training) &&
        Ui().AskYesNo("Use the selected region as training area?", Answer::Yes) != Answer::Yes)
        SetRectEmpty(&training);
    int done = 0;
    {
        CBusyCursor busy;
        done = m_doc->Raster().Apply(CImageOp::GreyToBilevel(training));
    }
    if (done < 0) // stopped: the image as it was
        return;
    if (!done) {
        Ui().Message("Error converting to Bi-level.", MsgIcon::Error);
        return;
    }
    m_port.ClearSelection();
    AfterImageReplaced(true);
}

// Shared by all entries of kFilters. RunImageCommand does the work and says how it ended; this
// method shows its message, if any, and picks the refresh that suits the command.
void CZelView::OnImageCommand(ImageCommand command)
{
    if (!m_doc)
        return;
    ImageCommandResult result;
    {
        CBusyCursor busy;
        result = RunImageCommand(*m_doc, command);
    }
    // The message comes before the test for a refusal, so a refused command can still say why. The
    // busy cursor's scope has ended by then.
    if (result.message)
        Ui().Message(result.message, MsgIcon::None);
    if (result.outcome == ImageCommandResult::Refused)
        return;
    // A command added to kFilters without a case of its own takes the default,
    // AfterImageFiltered(TRUE).
    switch (command) {
    case ImageCommand::Despeckle:
    case ImageCommand::MedianFilter:
        AfterImageFiltered(FALSE);
        return;
    case ImageCommand::Sharpen:
        RefreshImageDisplay();
        RefreshBirdsEye();
        RefreshCursorStatus();
        return;
    default:
        AfterImageFiltered(TRUE);
        return;
    }
}

// Works in three stages: the prepass changes the image, the threshold dialog runs over the
// refreshed display, and the result is vectorized. The display must be refreshed before the dialog
// opens, or the user would judge thresholds against the image from before the prepass.
void CZelView::OnSegmentation()
{
    if (!m_doc)
        return;
    {
        // This scope ends before the dialog opens, so the busy cursor does not stay on while the
        // user works in it.
        CBusyCursor busy;
        const int prepared = m_doc->Raster().Apply(CImageOp::SegmentationPrepass());
        if (prepared < 0) {
            AfterImageFiltered(TRUE); // the steps before the stopped one stay
            return;
        }
        if (!prepared) {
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
    // BOOL is an int, and a result that is neither TRUE nor FALSE gets no repaint and no error
    // message.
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
    // The busy cursor starts only once a path is chosen, so it does not cover the file dialog.
    CBusyCursor busy;
    m_doc->SaveVectorAsImage(path.c_str(), 0);
}

// Also registers the combine and colour feature commands, so one call puts the whole group on the
// view. Handlers and rules capture this and test m_doc each time they run, as the document may be
// null.
void CZelView::RegisterImageCommands()
{
    InstallQtPixelCanvas();
    RegisterCombineCommands();
    RegisterFeatureCommands();
    auto greyImage = [this](CCmdUI &ui) { ui.Enable(IsGrey(m_doc)); };
    auto paletteImage = [this](CCmdUI &ui) { ui.Enable(m_doc && m_doc->Raster().Image().IsPalette()); };
    auto rgbImage = [this](CCmdUI &ui) { ui.Enable(m_doc && m_doc->Raster().Image().IsRGB()); };

    m_commands.On(
        ID_IMAGE_BILEVEL_TO_GREY, [this]() { OnConvertImage(ID_IMAGE_BILEVEL_TO_GREY); },
        [this](CCmdUI &ui) { ui.Enable(IsBilevelPixels(m_doc)); });
    m_commands.On(ID_IMAGE_GREY_TO_RGB, [this]() { OnConvertImage(ID_IMAGE_GREY_TO_RGB); }, greyImage);
    m_commands.On(ID_IMAGE_PALETTE_TO_RGB, [this]() { OnConvertImage(ID_IMAGE_PALETTE_TO_RGB); }, paletteImage);
    m_commands.On(ID_IMAGE_PALETTE_TO_GREY, [this]() { OnConvertImage(ID_IMAGE_PALETTE_TO_GREY); }, paletteImage);
    m_commands.On(ID_IMAGE_RGB_TO_GREY, [this]() { OnConvertImage(ID_IMAGE_RGB_TO_GREY); }, rgbImage);
    m_commands.On(
        ID_IMAGE_GREY16_TO_GREY8, [this]() { OnConvertImage(ID_IMAGE_GREY16_TO_GREY8); },
        [this](CCmdUI &ui) { ui.Enable(m_doc && IsGrey16(m_doc->Raster().Image())); });
    m_commands.On(ID_IMAGE_RGB_TO_PALETTE, [this]() { OnConvertImage(ID_IMAGE_RGB_TO_PALETTE); }, rgbImage);
    m_commands.On(ID_IMAGE_GREY_TO_BILEVEL, [this]() { OnGreyToBilevel(); }, greyImage);
    m_commands.On(ID_IMAGE_PALETTE_TO_BILEVEL, [this]() { OnClassToBilevel(); }, paletteImage);
    m_commands.On(
        ID_IMAGE_CLASS_TO_BILEVEL, [this]() { OnClassToBilevel(); },
        [this](CCmdUI &ui) {
            ui.Enable(m_doc && (m_doc->Raster().Image().IsPalette() || m_doc->Raster().Image().IsClassified()));
        });
    // The kind changes between palette and classified images keep the pixels
    // and the palette.
    m_commands.On(
        ID_IMAGE_CLASSIFIED_TO_PALETTE,
        [this]() {
            // The handler repeats the test of its update rule, so running the command on another
            // kind of image changes nothing.
            if (m_doc && m_doc->Raster().Image().IsClassified()) {
                m_doc->Raster().Apply(CImageOp::SetPaletteKind(RI_KIND_PALETTE));
            }
        },
        [this](CCmdUI &ui) { ui.Enable(m_doc && m_doc->Raster().Image().IsClassified()); });
    m_commands.On(
        ID_IMAGE_PALETTE_TO_CLASSIFIED,
        [this]() {
            if (m_doc && m_doc->Raster().Image().IsPalette()) {
                m_doc->Raster().Apply(CImageOp::SetPaletteKind(RI_KIND_CLASSIFIED));
            }
        },
        paletteImage);

    // The filters: one document operation each, which also says which
    // images it works on.
    static constexpr struct {
        int id;
        ImageCommand command;
    } kFilters[] = {
        {ID_IMAGE_DESPECKLE, ImageCommand::Despeckle},
        {ID_IMAGE_MEDIAN, ImageCommand::MedianFilter},
        {ID_IMAGE_AVERAGE, ImageCommand::AverageFilter},
        {ID_IMAGE_SHARPEN, ImageCommand::Sharpen},
        {ID_IMAGE_SOBEL, ImageCommand::SobelEdge},
        {ID_IMAGE_GRADIENT, ImageCommand::GradientEdge},
        {ID_IMAGE_EDGE_PROPAGATE, ImageCommand::EdgePropagate},
        {ID_IMAGE_NEGATE, ImageCommand::Negate},
    };
    for (const auto &filter : kFilters) {
        // The closures copy this value and so do not depend on the loop variable after
        // registration.
        const ImageCommand command = filter.command;
        m_commands.On(
            filter.id, [this, command]() { OnImageCommand(command); },
            [this, command](CCmdUI &ui) { ui.Enable(m_doc && ImageCommandEnabled(command, m_doc->Raster().Image())); });
    }
    m_commands.On(ID_IMAGE_SEGMENTATION, [this]() { OnSegmentation(); }, greyImage);

    m_commands.On(
        ID_FILE_SAVE_VECTOR_IMAGE, [this]() { OnSaveVectorAsImage(); },
        [this](CCmdUI &ui) {
            // Lines or points are enough; no raster image is needed.
            ui.Enable(m_doc && (!m_doc->Vectors().Lines().IsEmpty() || !m_doc->Vectors().Points().IsEmpty()));
        });
}
