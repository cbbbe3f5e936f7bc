// The view's side of its bird's-eye window: making it over the document
// area, its thumbnail in the view's contrast and palette, the outline that
// follows every repaint and View > Birds Eye Window.
#include "view/window/View.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "app/ZelDoc.h"
#include "res/Resource.h"
#include "view/window/BirdEye.h"
#include "view/window/QtDrawContext.h"
#include "view/ViewRects.h"

QWidget *CZelView::DocumentArea() const
{
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
        if (QMdiArea *area = frame->mdiArea())
            return area;
    return nullptr;
}

void CZelView::OpenBirdsEye()
{
    QWidget *area = DocumentArea();
    if (!area || !m_doc)
        return;
    const SIZE size = BirdsEyeSize(m_doc->Workspace());
    delete m_birdEye.data();
    m_birdEye = new CBirdEye(this, size, area);
    m_birdEye->SetTitle(QStringLiteral("Birdseye: ") + DocumentTitle());
    // A document saved under a new name (Save As) retitles its window, and
    // the bird's eye with it.
    if (QWidget *window = parentWidget())
        connect(window, &QWidget::windowTitleChanged, m_birdEye,
                [this] { m_birdEye->SetTitle(QStringLiteral("Birdseye: ") + DocumentTitle()); });
    m_birdEye->SetViewRect(m_port.Workspace(), m_port.m_window);
    BuildBirdsEyeThumbnail();
    m_birdsEyeWanted = true;
    // All documents' windows share the corner of the document area: only
    // the active document's shows there.
    if (auto *mdi = qobject_cast<QMdiArea *>(area))
        connect(mdi, &QMdiArea::subWindowActivated, m_birdEye, [this](QMdiSubWindow *) { FollowActiveWindow(); });
    FollowActiveWindow();
}

void CZelView::FollowActiveWindow()
{
    if (!m_birdEye)
        return;
    auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget());
    QMdiArea *area = frame ? frame->mdiArea() : nullptr;
    // Without a current window (the area lost the focus to a dialog) the
    // last one's window stays as it is.
    QMdiSubWindow *current = area ? area->currentSubWindow() : nullptr;
    if (!current && area && area->subWindowList().size() > 1)
        return;
    const bool show = m_birdsEyeWanted && (!current || current == frame);
    if (show == m_birdEye->isVisible())
        return;
    if (!show) {
        m_birdEye->hide();
        return;
    }
    BuildBirdsEyeThumbnail();
    m_birdEye->SetViewRect(m_port.Workspace(), m_port.m_window);
    m_birdEye->show();
    m_birdEye->PlaceInCorner();
}

void CZelView::RefreshBirdsEye()
{
    if (m_birdEye && m_birdEye->isVisible())
        OpenBirdsEye();
}

void CZelView::UpdateBirdsEyeRect()
{
    if (m_birdEye && m_birdEye->isVisible())
        m_birdEye->SetViewRect(m_port.Workspace(), m_port.m_window);
}

BOOL CZelView::BuildBirdsEyeThumbnail()
{
    if (!m_birdEye || !HasImage())
        return FALSE;
    const SIZE thumb = m_birdEye->ThumbSize();
    // Rows of a multiple of 4 samples, as the device bitmaps take them.
    const SIZE size{thumb.cx / 4 * 4, thumb.cy};
    if (size.cx <= 0 || size.cy <= 0)
        return FALSE;
    const std::vector<BYTE> pixels = m_display.RenderWhole(&m_doc->Raster().Image(), size);
    if (pixels.empty())
        return FALSE;
    const std::unique_ptr<CDeviceBitmap> bitmap =
        CreateDisplayBitmap(pixels.data(), size.cx, size.cy, m_doc->Raster().Image());
    if (!bitmap)
        return FALSE;
    const QImage picture = DeviceBitmapToImage(*bitmap, m_display.Palette());
    if (picture.isNull())
        return FALSE;
    m_birdEye->SetThumbnail(picture);
    return TRUE;
}

CBirdEye *CZelView::BirdsEye() const
{
    return m_birdEye.data();
}

void CZelView::RegisterBirdsEyeCommands()
{
    m_commands.On(
        ID_VIEW_BIRDS_EYE,
        [this]() {
            if (!m_birdEye)
                return;
            if (m_birdEye->isVisible()) {
                m_birdsEyeWanted = false;
                m_birdEye->hide();
                return;
            }
            m_birdsEyeWanted = true;
            BuildBirdsEyeThumbnail();
            m_birdEye->SetViewRect(m_port.Workspace(), m_port.m_window);
            m_birdEye->show();
            m_birdEye->PlaceInCorner();
        },
        [this](CCmdUI &ui) {
            ui.Enable(!m_birdEye.isNull());
            ui.SetCheck(m_birdEye && m_birdEye->isVisible() ? 1 : 0);
        });
}
