/*
 * Draws a thumbnail with an outline of the visible part and turns a drag of that outline into a
 * scroll of the view. The frame owns the state (size, thumbnail, outline), and the inner pane
 * paints it and follows the mouse. During a drag the pane keeps only a start and a current point;
 * the stored outline changes on release, when DropRect moves it and scrolls the view. SetViewRect
 * brings the outline back in line with the view.
 */
#include "view/window/BirdEye.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/ZelDoc.h"
#include "view/window/View.h"
#include "view/ViewRects.h"

// The thumbnail with the outline; the mouse drags the outline.
class CBirdEyePane : public QWidget {
public:
    explicit CBirdEyePane(CBirdEye *owner) : QWidget(owner), m_owner(owner)
    {
        setObjectName(QStringLiteral("birdsEyePane"));
        setFixedSize(owner->m_size.cx, owner->m_size.cy);
        // Qt then skips erasing the background, so paintEvent must cover the whole pane, with the
        // thumbnail or with the plain fill.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const int w = m_owner->m_size.cx, h = m_owner->m_size.cy;
        if (!m_owner->m_thumbnail.isNull())
            painter.drawImage(QRect(0, 0, w, h), m_owner->m_thumbnail);
        else
            painter.fillRect(QRect(0, 0, w, h), QColor(250, 250, 250));
        // A copy is shifted, so the stored outline stays at its place from before the drag until
        // the button is released.
        RECT r = m_owner->m_viewRect;
        if (m_dragging)
            OffsetRect(&r, m_current.x() - m_start.x(), m_current.y() - m_start.y());
        painter.setPen(QPen(QColor(250, 10, 10), 1));
        // Right and bottom lie just outside the rectangle, hence the - 1: left 10 and right 20
        // draw columns 10 to 19. The first corner is repeated to close the line.
        const QPoint corners[] = {QPoint(r.left, r.top), QPoint(r.right - 1, r.top), QPoint(r.right - 1, r.bottom - 1),
                                  QPoint(r.left, r.bottom - 1), QPoint(r.left, r.top)};
        painter.drawPolyline(corners, 5);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        const QPoint p = event->position().toPoint();
        const POINT pt{p.x(), p.y()};
        if (event->button() != Qt::LeftButton || !PtInRect(&m_owner->m_viewRect, pt))
            return;
        m_dragging = true;
        // Both points start equal, so a click without movement drops the outline with offset 0, 0.
        m_start = m_current = p;
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!m_dragging)
            return;
        // The cursor is held inside the thumbnail while the button is down.
        const QPoint p = event->position().toPoint();
        m_current = QPoint(qBound(0, p.x(), width() - 1), qBound(0, p.y(), height() - 1));
        update();
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (!m_dragging || event->button() != Qt::LeftButton)
            return;
        // Cleared before DropRect moves the stored outline; otherwise a repaint would add the
        // offset a second time.
        m_dragging = false;
        const QPoint d = m_current - m_start;
        m_owner->DropRect(d.x(), d.y());
    }

private:
    CBirdEye *m_owner;
    bool m_dragging = false;
    QPoint m_start, m_current;
};

// The size must be set before the pane is made, since the pane's constructor reads it from its
// owner.
CBirdEye::CBirdEye(CZelView *view, SIZE size, QWidget *area) : QFrame(area), m_view(view), m_size(size)
{
    setObjectName(QStringLiteral("birdsEye"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setLineWidth(2);
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(1);
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("birdsEyeCaption"));
    m_caption->setAutoFillBackground(true);
    m_caption->setBackgroundRole(QPalette::Highlight);
    m_caption->setForegroundRole(QPalette::HighlightedText);
    // Keeps a long title from making the frame wider than the thumbnail.
    m_caption->setMaximumWidth(size.cx);
    layout->addWidget(m_caption);
    m_pane = new CBirdEyePane(this);
    layout->addWidget(m_pane);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    if (area)
        area->installEventFilter(this);
}

CBirdEye::~CBirdEye() = default;

QWidget *CBirdEye::Pane() const
{
    return m_pane;
}

void CBirdEye::SetTitle(const QString &title)
{
    m_caption->setText(title);
}

void CBirdEye::SetThumbnail(const QImage &thumbnail)
{
    m_thumbnail = thumbnail;
    m_pane->update();
}

void CBirdEye::SetViewRect(const RECT &workspace, const RECT &window)
{
    if (BirdsEyeViewRect(workspace, window, m_size.cx, m_size.cy, &m_viewRect))
        m_pane->update();
}

void CBirdEye::PlaceInCorner()
{
    QWidget *area = parentWidget();
    if (!area)
        return;
    // The size must be current before the corner is worked out: a 150 x 130 frame in an 800 x 600
    // area goes to 648, 468.
    adjustSize();
    move(area->width() - width() - 2, area->height() - height() - 2);
    raise();
}

bool CBirdEye::eventFilter(QObject *watched, QEvent *event)
{
    // The area's resize is only observed; the event still goes on to the area.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        PlaceInCorner();
    return QFrame::eventFilter(watched, event);
}

void CBirdEye::DropRect(int dx, int dy)
{
    // Without a view or document the outline just stays where it was dropped.
    OffsetRect(&m_viewRect, dx, dy);
    m_pane->update();
    if (!m_view || !m_view->GetDocument())
        return;
    const POINT p = BirdsEyeRectToImage(m_viewRect, m_size.cx, m_size.cy, m_view->Port().Workspace());
    // The view's repaint puts the outline back on what it can show.
    m_view->ScrollToPoint(p, FALSE);
}
