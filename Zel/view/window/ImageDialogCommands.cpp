/*
 * Runs the image dialogs and puts their results on the view or into the document. Contrast,
 * palette and colour change only the display, whereas information and classification go through
 * the document to the image. Each handler checks that the image suits it, fills a model, runs the
 * dialog and applies the model; with no dialogs installed it goes on as after OK.
 */
#include "view/window/ImageDialogCommands.h"

#include <algorithm>

#include "app/ZelDoc.h"
#include "platform/UiHelpers.h"
#include "platform/UiServices.h"
#include "res/Resource.h"
#include "view/window/View.h"

namespace {

// Null without a document or without pixels, so callers need one test for both.
const CRasterImage *ImageOf(const CZelView &view)
{
    const CZelDoc *doc = view.GetDocument();
    return doc && doc->Raster().Image().pixels ? &doc->Raster().Image() : nullptr;
}

void OnContrast(CZelView &view)
{
    const CRasterImage *image = ImageOf(view);
    if (!image || !image->IsGrey())
        return;
    const int range = view.Display().m_range;
    CContrastDlgModel model;
    // The range packs two bytes in one number: 0x20C8 gives 0x20 = 32 and 0xC8 = 200, in that
    // order.
    model.SetRange(range >> 8, range & 0xFF);
    if (!Prompts<CImageDialogs>::Get()) {
        view.SetDisplayRange(model.low, model.high);
        view.CommitDisplayRange();
        return;
    }
    // The dialog changes the view while it runs, so either ending must settle the range: commit
    // keeps it, cancel takes it back.
    if (Prompts<CImageDialogs>::Get()->RunContrastDlg(view, model))
        view.CommitDisplayRange();
    else
        view.CancelDisplayRange();
}

void OnImagePalette(CZelView &view)
{
    const CRasterImage *image = ImageOf(view);
    if (!image || image->IsRGB())
        return;
    // A copy, not a pointer into the display, because the dialog can change the display's palette
    // and Cancel must restore these entries.
    PaletteEntry before[256];
    std::copy(view.Display().Palette(), view.Display().Palette() + 256, before);
    CPaletteDlgModel model;
    model.SetEntries(before, 256);
    model.rangeText = CPaletteDlgModel::RangeText(*image);
    model.image = image;
    // Apply may have shown other entries while the dialog ran.
    const bool ok = !Prompts<CImageDialogs>::Get() || Prompts<CImageDialogs>::Get()->RunPaletteDlg(view, model);
    view.SetDisplayPalette(ok ? model.entries : before, 256);
}

void OnSetImageColor(CZelView &view)
{
    const CRasterImage *image = ImageOf(view);
    if (!image || image->bitsPerSample != 1)
        return;
    // Only one-bit images get here, so two colours describe the whole display.
    CImageColorDlgModel model(view.Display().Palette(), image->kind);
    if (Prompts<CImageDialogs>::Get() && !Prompts<CImageDialogs>::Get()->RunImageColorDlg(view, model))
        return;
    view.SetImageColors(model.foreground, model.background);
}

void OnInformation(CZelView &view)
{
    CZelDoc *doc = view.GetDocument();
    if (!doc || !view.HasImage())
        return;
    CImageInfoDlgModel model;
    model.SetImage(doc->Raster().Image());
    if (Prompts<CImageDialogs>::Get() && !Prompts<CImageDialogs>::Get()->RunImageInfoDlg(view, model))
        return;
    // The model writes to the image inside the document's edit call, which receives the result of
    // Apply.
    doc->EditPixels([&](CRasterImage &image) { return model.Apply(image); });
}

void OnClassification(CZelView &view)
{
    CZelDoc *doc = view.GetDocument();
    if (!doc || !(doc->Raster().Image().IsRGB() || doc->Raster().Image().IsPalette()))
        return;
    CClusterDlgModel model;
    if (Prompts<CImageDialogs>::Get() && !Prompts<CImageDialogs>::Get()->RunClusterDlg(view, model))
        return;
    int done = 0;
    {
        // The busy cursor ends with this block, before a message can appear.
        CBusyCursor busy;
        done = doc->Raster().Apply(CImageOp::ClassifyImage(model.colours, model.iterations));
    }
    if (done < 0) // stopped: the image as it was
        return;
    // Negative results have already returned, so zero here means failure and a positive value
    // success.
    if (!done) {
        Ui().Message("Error doing classification");
        return;
    }
    // An RGB image comes back with one plane: a new depth for the display.
    view.AfterImageReplaced(true);
}

} // namespace

// The update rules repeat the conditions at the start of the handlers; change both together, or a
// command may be enabled and then do nothing.
void RegisterImageDialogCommands(CZelView &view)
{
    CCommandMap &commands = view.Commands();
    CZelView *v = &view;
    commands.On(
        ID_VIEW_CONTRAST, [v]() { OnContrast(*v); },
        [v](CCmdUI &ui) { ui.Enable(ImageOf(*v) && ImageOf(*v)->IsGrey()); });
    commands.On(
        ID_VIEW_IMAGE_PALETTE, [v]() { OnImagePalette(*v); },
        [v](CCmdUI &ui) { ui.Enable(ImageOf(*v) && !ImageOf(*v)->IsRGB()); });
    commands.On(
        ID_VIEW_IMAGE_COLOR, [v]() { OnSetImageColor(*v); },
        [v](CCmdUI &ui) { ui.Enable(ImageOf(*v) && ImageOf(*v)->bitsPerSample == 1); });
    commands.On(
        ID_IMAGE_INFORMATION, [v]() { OnInformation(*v); }, [v](CCmdUI &ui) { ui.Enable(v->HasImage()); });
    commands.On(
        ID_IMAGE_CLASSIFICATION, [v]() { OnClassification(*v); },
        [v](CCmdUI &ui) {
            const CZelDoc *doc = v->GetDocument();
            ui.Enable(doc && (doc->Raster().Image().IsRGB() || doc->Raster().Image().IsPalette()));
        });
}
