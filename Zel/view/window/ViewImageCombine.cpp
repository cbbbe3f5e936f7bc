// The view's commands that combine images: Image > Merge (Open Image,
// Paste, Fuse, Cancel) with the merge tool, Image > Colorize... and
// Image > Remove Background.
#include "view/window/View.h"

#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include "app/ZelDoc.h"
#include "platform/UiHelpers.h"
#include "platform/UiServices.h"
#include "raster/CombineDlgModels.h"
#include "res/Resource.h"
#include "view/MergeTool.h"
#include "view/window/QtDrawContext.h"

namespace {

// A picture of an image record of at most maxSide pixels a side (nearest
// sample), in the colours the image shows.
QImage PreviewOf(const CRasterImage &image, int maxSide)
{
    if (!image.pixels || image.width < 1 || image.height < 1)
        return QImage();
    // One preview pixel stands for step image pixels a side. The floor of 1.0 keeps small images
    // from being enlarged: with maxSide 1024, a 4096 x 2048 image gets step 4 and a 1024 x 512
    // picture, while a 300 x 200 image keeps its size.
    const double step = std::max(1.0, std::max(image.width, image.height) / static_cast<double>(maxSide));
    // A long thin image would round to nothing on its short side: 10000 x 3 gives step 9.77, and 3
    // / 9.77 truncates to 0, so each side is held at 1 or more.
    const int w = std::max(1, static_cast<int>(image.width / step));
    const int h = std::max(1, static_cast<int>(image.height / step));
    QImage picture(w, h, QImage::Format_RGB32);
    const bool whiteZero = image.kind == RI_KIND_WHITE_IS_ZERO;
    for (int y = 0; y < h; y++) {
        const int sy = std::min(image.height - 1, static_cast<int>(y * step));
        auto *row = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < w; x++) {
            const int sx = std::min(image.width - 1, static_cast<int>(x * step));
            int r = 0, g = 0, b = 0;
            if (image.bitsPerSample == 1) {
                // In a white-is-zero image a set bit is black; otherwise a clear bit is.
                const int black = whiteZero ? image.GetPixel1(sx, sy) : !image.GetPixel1(sx, sy);
                r = g = b = black ? 0 : 255;
            } else if (image.bitsPerSample == 8 && image.planes == 3) {
                r = image.GetPlanePixel8(sx, sy, 0);
                g = image.GetPlanePixel8(sx, sy, 1);
                b = image.GetPlanePixel8(sx, sy, 2);
            } else if (image.bitsPerSample == 8) {
                const int v = image.GetPixel8(sx, sy);
                // An image of these kinds without colour tables is drawn as plain grey instead of
                // reading through a null table.
                if ((image.kind == RI_KIND_PALETTE || image.kind == RI_KIND_CLASSIFIED) && image.red) {
                    r = image.red[v];
                    g = image.green[v];
                    b = image.blue[v];
                } else {
                    // White-is-zero samples are turned round for the screen: 200 is drawn as 55.
                    r = g = b = whiteZero ? 255 - v : v;
                }
            } else {
                // Any depth other than 1 or 8 bits is read as two bytes a sample, low byte first,
                // and only the high byte is drawn: bytes 0x34 0x12 make 0x1234 and show as 0x12.
                // The casts make the offset 64 bits wide, as an int product could overflow on a
                // large image.
                const unsigned char *p =
                    image.pixels + static_cast<int64_t>(sy) * image.GetRowBytes() + static_cast<int64_t>(sx) * 2;
                r = g = b = (p[0] | (p[1] << 8)) >> 8;
            }
            row[x] = qRgb(r, g, b);
        }
    }
    return picture;
}

// Returns null unless the merge tool is the current one. The type is tested before the
// static_cast, so the handlers and the update rules can both call this at any time.
CMergeTool *MergeToolOf(CZelView &view)
{
    CTool *tool = view.GetTool();
    return tool && tool->GetType() == kTypeMerge ? static_cast<CMergeTool *>(tool) : nullptr;
}

} // namespace

// The merge tool is made current before the file is chosen because it is the tool that loads and
// holds the second image. A cancelled choice and a failed load both leave loaded at 0 and go back
// to the region tool.
void CZelView::OnMergeOpen()
{
    if (!m_doc || !m_doc->Raster().Image().pixels)
        return;
    auto *tool = dynamic_cast<CMergeTool *>(SetTool(kToolMerge));
    if (!tool)
        return;
    const std::string path = Ui().ChooseOpenFile("Open Image", kImageFileFilter, std::string());
    int loaded = 0;
    if (!path.empty()) {
        CBusyCursor busy;
        loaded = tool->Load(path.c_str());
    }
    if (!loaded) {
        SetTool(kToolRegion);
        Invalidate();
        return;
    }
    // The picture is made once; drawing scales it over the placement.
    auto picture = std::make_shared<QImage>(PreviewOf(tool->Image(), 1024));
    // The closure shares ownership of the picture, so it lives as long as the tool keeps the
    // callback. Contexts without a Qt painter draw nothing here. At opacity 0.75 a quarter of the
    // image below shows through; save and restore keep that opacity from reaching later drawing.
    tool->m_drawPicture = [picture](DrawContext &dc, const RECT &client) {
        auto *qt = dynamic_cast<QtDrawContext *>(&dc);
        if (!qt || !qt->Painter() || picture->isNull())
            return;
        QPainter *painter = qt->Painter();
        painter->save();
        painter->setOpacity(0.75);
        painter->drawImage(QRect(client.left, client.top, client.right - client.left, client.bottom - client.top),
                           *picture);
        painter->restore();
    };
    // A key ends in a command that replaces the tool: it runs after the
    // key has left the tool.
    QPointer<CZelView> self(this);
    tool->m_requestCommand = [self](UINT id) {
        QTimer::singleShot(0, [self, id] {
            // The QPointer turns null if the view is destroyed before the queued call runs.
            if (self)
                self->OnCommand(static_cast<int>(id));
        });
    };
    Invalidate();
}

// Paste passes 1 and Fuse 0. When the operation returns 0, the merge tool stays current with its
// image and placement.
void CZelView::OnMergeImage(int paste)
{
    CMergeTool *tool = MergeToolOf(*this);
    if (!m_doc || !tool)
        return;
    if (!m_doc->Raster().Apply(CImageOp::MergeImage(tool->Image(), tool->Placement(), paste)))
        return;
    // The tool is replaced only after the operation has read its image and placement; the tool
    // pointer must not be used from here on.
    SetTool(kToolRegion);
    m_port.ClearSelection();
    OnUpdate();
    AfterImageReplaced(true);
    OnFullView();
}

void CZelView::OnColorize()
{
    if (!m_doc || !m_doc->Raster().Image().IsGrey())
        return;
    // The dialog fills the model with either one RGB file or three separate plane files, and
    // UsesRgbFile picks the operation. Without a registered dialog the command does nothing.
    CColorizeDlgModel m;
    CCombineDialogs *dialogs = Prompts<CCombineDialogs>::Get();
    if (!dialogs || !dialogs->RunColorize(m))
        return;
    int done;
    {
        CBusyCursor busy;
        done = m.UsesRgbFile() ? m_doc->Raster().Apply(CImageOp::ColorizeFromRGB(m.rgbPath.c_str()))
                               : m_doc->Raster().Apply(CImageOp::ColorizeFromPlanes(
                                     m.redPath.c_str(), m.greenPath.c_str(), m.bluePath.c_str()));
    }
    m_port.ClearSelection();
    if (done)
        AfterImageReplaced(true);
}

void CZelView::OnRemoveBackground()
{
    if (!m_doc || !m_doc->Raster().Image().IsGrey())
        return;
    CBackgroundDlgModel m;
    CCombineDialogs *dialogs = Prompts<CCombineDialogs>::Get();
    if (!dialogs || !dialogs->RunBackground(m))
        return;
    const int done = m_doc->Raster().Apply(CImageOp::RemoveBackground(m.thickness));
    // The negative result is tested first: it is not zero, so the check for failure below would
    // let it through as a success.
    if (done < 0) // stopped: the image as it was
        return;
    if (!done) {
        Ui().Message("Not enough memory to perform this function.", MsgIcon::Error);
        return;
    }
    AfterImageFiltered(FALSE);
}

void CZelView::RegisterCombineCommands()
{
    // The router's registration is shared by the views, while this runs for each view, so the
    // merge tool's maker is added only if it is not there yet.
    if (!CToolRouter::IsToolAvailable(kToolMerge))
        CToolRouter::RegisterTool(kToolMerge, [](ToolHost &host) { return std::make_unique<CMergeTool>(host); });
    // Paste, Fuse and Cancel are enabled only while the merge tool is current; Open Image is what
    // starts it.
    auto merging = [this](CCmdUI &ui) { ui.Enable(MergeToolOf(*this) != nullptr); };
    auto greyImage = [this](CCmdUI &ui) { ui.Enable(m_doc && m_doc->Raster().Image().IsGrey()); };
    m_commands.On(
        ID_MERGE_OPEN, [this] { OnMergeOpen(); },
        [this](CCmdUI &ui) { ui.Enable(m_doc && m_doc->Raster().Image().pixels); });
    m_commands.On(ID_MERGE_PASTE, [this] { OnMergeImage(1); }, merging);
    m_commands.On(ID_MERGE_FUSE, [this] { OnMergeImage(0); }, merging);
    m_commands.On(ID_MERGE_CANCEL, [this] { EndTool(); }, merging);
    m_commands.On(ID_IMAGE_COLORIZE, [this] { OnColorize(); }, greyImage);
    m_commands.On(ID_IMAGE_REMOVE_BACKGROUND, [this] { OnRemoveBackground(); }, greyImage);
}
