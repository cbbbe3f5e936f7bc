#include "view/window/ImageGeometryCommands.h"

#include "app/ZelDoc.h"
#include "georef/WarpBounds.h"
#include "platform/UiHelpers.h"
#include "platform/UiServices.h"
#include "res/Resource.h"
#include "view/window/View.h"

namespace {

bool HasPixels(const CZelView &view)
{
    const CZelDoc *doc = view.GetDocument();
    return doc && doc->Raster().Image().pixels;
}

// The line and point editors hold pointers into the lists the geometric
// commands move.
bool EditingFeatures(const CZelView &view)
{
    const unsigned mode = view.GetToolMode();
    return mode == kToolLine || mode == kToolPoints;
}

// The display after the image took a new size: everything is shown again
// from a new buffer and palette.
void ShowNewGeometry(CZelView &view)
{
    view.Port().ClearSelection();
    view.OnFullView();
    view.AfterImageReplaced(true);
}

void OnCropRegion(CZelView &view)
{
    CZelDoc *doc = view.GetDocument();
    if (!doc)
        return;
    CRectDlgModel model;
    model.SetRect(CRectDlgModel::OfferedCropRect(view.Port().m_selection, view.Port().m_window, doc->Workspace()));
    if (Prompts<CImageGeometryDialogs>::Get() && !Prompts<CImageGeometryDialogs>::Get()->RunRegionDlg(view, model))
        return;
    CBusyCursor busy;
    if (doc->Raster().Apply(CImageOp::CropImage(model.NormalisedRect())))
        ShowNewGeometry(view);
}

void OnRotate(CZelView &view)
{
    CZelDoc *doc = view.GetDocument();
    if (!doc)
        return;
    CAngleDlgModel model;
    if (Prompts<CImageGeometryDialogs>::Get() && !Prompts<CImageGeometryDialogs>::Get()->RunAngleDlg(view, model))
        return;
    {
        // The document turns the vector data with the pixels.
        CBusyCursor busy;
        if (doc->Raster().Apply(CImageOp::RotateImage(model.RotationAngle())) != 1) // failed, or stopped: as it was
            return;
    }
    ShowNewGeometry(view);
}

void OnFlip(CZelView &view, int mode)
{
    CZelDoc *doc = view.GetDocument();
    if (!doc)
        return;
    // The document mirrors the vector data with the pixels.
    if (!doc->Raster().Apply(CImageOp::FlipImage(mode))) {
        Ui().Message("Error doing mirror.", MsgIcon::None);
        return;
    }
    view.AfterImageFiltered(FALSE);
}

// The georeference is transposed with the pixels (every pixel keeps its
// place on the ground): the question says so, rather than that it may be lost.
const char kTransposeGeoreferenced[] =
    "Image is geo-referenced; its control points and world file are transposed with it. Continue?";

void OnTranspose(CZelView &view)
{
    CZelDoc *doc = view.GetDocument();
    if (!doc)
        return;
    if ((!doc->Georef().ControlPoints().IsEmpty() || doc->Georef().WorldFile().IsPresent()) &&
        Ui().AskYesNo(kTransposeGeoreferenced) != Answer::Yes)
        return;
    {
        CBusyCursor busy;
        if (doc->Raster().Apply(CImageOp::TransposeImage()) != 1) // failed, or stopped: as it was
            return;
    }
    ShowNewGeometry(view);
}

void OnResize(CZelView &view)
{
    CZelDoc *doc = view.GetDocument();
    if (!doc)
        return;
    CResampleDlgModel model;
    model.SetImageSize(doc->Raster().Image().width, doc->Raster().Image().height, doc->Raster().Image().bitsPerSample,
                       doc->Raster().Image().planes);
    if (Prompts<CImageGeometryDialogs>::Get() && !Prompts<CImageGeometryDialogs>::Get()->RunResampleDlg(view, model))
        return;
    if (model.m_factor <= 1)
        return;
    CBusyCursor busy;
    if (doc->Raster().Apply(CImageOp::ResampleImage(model.Shrink(), model.m_factor)) == 1)
        ShowNewGeometry(view);
}

void OnWarp(CZelView &view)
{
    CZelDoc *doc = view.GetDocument();
    if (!doc)
        return;
    CWarpDlgModel model;
    RECT bounds;
    if (ComputeWarpBounds(doc->Raster().Image(), doc->Georef().ControlPoints(), &bounds)) {
        model.m_sourceWidth = static_cast<int64_t>(bounds.right) - bounds.left + 1;
        model.m_sourceHeight = static_cast<int64_t>(bounds.bottom) - bounds.top + 1;
    }
    model.m_bitsPerPixel = doc->Raster().Image().IsRGB() ? 24 : doc->Raster().Image().bitsPerSample;
    model.EstimateOutput();
    if (Prompts<CImageGeometryDialogs>::Get() && !Prompts<CImageGeometryDialogs>::Get()->RunWarpDlg(view, model))
        return;

    int done;
    {
        // The scale applies to this warp only.
        CBusyCursor busy;
        done = doc->Raster().Apply(CImageOp::WarpImage(model.m_method == 1, model.m_flip, model.m_scale));
    }
    if (done)
        ShowNewGeometry(view);
}

} // namespace

void RegisterImageGeometryCommands(CZelView &view)
{
    CCommandMap &commands = view.Commands();
    CZelView *v = &view;

    // The document moves everything on the sheet with the pixels, so lines
    // and points keep no command away; the line and point editors do, for
    // the picks they hold.
    const auto movable = [v](CCmdUI &ui) { ui.Enable(HasPixels(*v) && !EditingFeatures(*v)); };
    commands.On(ID_IMAGE_CROP_REGION, [v]() { OnCropRegion(*v); }, movable);
    commands.On(ID_IMAGE_ROTATE, [v]() { OnRotate(*v); }, movable);
    commands.On(ID_IMAGE_HFLIP, [v]() { OnFlip(*v, 0); }, movable);
    commands.On(ID_IMAGE_VFLIP, [v]() { OnFlip(*v, 1); }, movable);
    commands.On(ID_IMAGE_TRANSPOSE, [v]() { OnTranspose(*v); }, movable);
    commands.On(ID_IMAGE_RESIZE, [v]() { OnResize(*v); }, movable);
    commands.On(
        ID_IMAGE_WARP, [v]() { OnWarp(*v); },
        [v](CCmdUI &ui) { ui.Enable(HasPixels(*v) && v->GetDocument()->Georef().ControlPoints().GetCount() >= 3); });
}
