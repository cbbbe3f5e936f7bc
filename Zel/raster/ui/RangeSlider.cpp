/*
 * Turns a pair of integers into two thumbs on a groove, and mouse or key input back into that
 * pair. PositionOf and ValueAt convert between values and pixels, both measuring from Groove, so
 * painting and hit testing agree. Mouse and key handlers pick a thumb and pass a wanted value to
 * MoveThumb, which limits it and emits RangeChanged. SetRange and SetSelection only store and
 * repaint, so a caller can set the slider from its own fields without a signal coming back.
 */
#include "raster/ui/RangeSlider.h"

#include <algorithm>
#include <cstdlib>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

namespace {
constexpr int kThumbWidth = 9;
constexpr int kThumbHeight = 18;
} // namespace

CRangeSlider::CRangeSlider(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CRangeSlider::SetRange(int minimum, int maximum)
{
    m_min = std::min(minimum, maximum);
    m_max = std::max(minimum, maximum);
    // Fits the old selection into the new range: 20 to 200 becomes 50 to 100 when the range is set
    // to 50..100.
    SetSelection(m_left, m_right);
}

void CRangeSlider::SetSelection(int left, int right)
{
    if (left > right)
        std::swap(left, right);
    m_left = std::clamp(left, m_min, m_max);
    m_right = std::clamp(right, m_min, m_max);
    update();
}

void CRangeSlider::SetSelectionColour(const QColor &colour)
{
    m_colour = colour;
    update();
}

QSize CRangeSlider::sizeHint() const
{
    // The 4 spare pixels leave room for the focus outline, which reaches 2 pixels beyond the thumb
    // above and below.
    return QSize(256 + 2 * kThumbWidth, kThumbHeight + 4);
}

QSize CRangeSlider::minimumSizeHint() const
{
    return QSize(64, kThumbHeight + 4);
}

QRect CRangeSlider::Groove() const
{
    const int h = 6;
    // The inset keeps a thumb centred on either end inside the widget. At width 274 the groove
    // covers x 5 to 267 and the thumbs reach from 1 to 271.
    return QRect(kThumbWidth / 2 + 1, (height() - h) / 2, std::max(1, width() - kThumbWidth - 2), h);
}

int CRangeSlider::PositionOf(int value) const
{
    const QRect g = Groove();
    // A range of one value would divide by zero below.
    if (m_max == m_min)
        return g.left();
    return g.left() + static_cast<int>(static_cast<long long>(value - m_min) * (g.width() - 1) / (m_max - m_min));
}

int CRangeSlider::ValueAt(int x) const
{
    const QRect g = Groove();
    if (g.width() <= 1)
        return m_min;
    const long long offset = std::clamp(x - g.left(), 0, g.width() - 1);
    // Adding half the divisor rounds to the nearest value. With range 0..255 and a groove 263
    // wide, offset 131 gives (33405 + 131) / 262 = 128.
    return m_min + static_cast<int>((offset * (m_max - m_min) + (g.width() - 1) / 2) / (g.width() - 1));
}

void CRangeSlider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect g = Groove();
    const bool enabled = isEnabled();
    const QPalette &pal = palette();
    p.fillRect(g, pal.color(QPalette::Base));
    p.setPen(pal.color(QPalette::Mid));
    p.drawRect(g.adjusted(0, 0, -1, -1));
    const int a = PositionOf(m_left), b = PositionOf(m_right);
    // Disabled, the selection takes the colour of a scroll bar.
    p.fillRect(QRect(QPoint(a, g.top() + 1), QPoint(b, g.bottom() - 1)),
               enabled ? m_colour : pal.color(QPalette::Disabled, QPalette::Button));
    for (int thumb = 0; thumb < 2; thumb++) {
        const int x = thumb == 0 ? a : b;
        QRect r(x - kThumbWidth / 2, (height() - kThumbHeight) / 2, kThumbWidth, kThumbHeight);
        p.fillRect(r, pal.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::Button));
        p.setPen(pal.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::Shadow));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        if (hasFocus() && thumb == m_focusThumb) {
            p.setPen(QPen(pal.color(QPalette::Highlight), 1, Qt::DotLine));
            p.drawRect(r.adjusted(-2, -2, 1, 1));
        }
    }
}

// The moving thumb stops at the other one and never pushes it: with 40 and 100 selected, moving
// thumb 0 to 120 gives 100 and 100. An unchanged pair returns early, without a signal.
void CRangeSlider::MoveThumb(int thumb, int value)
{
    value = std::clamp(value, m_min, m_max);
    int left = m_left, right = m_right;
    if (thumb == 0)
        left = std::min(value, m_right);
    else
        right = std::max(value, m_left);
    if (left == m_left && right == m_right)
        return;
    m_left = left;
    m_right = right;
    update();
    emit RangeChanged(m_left, m_right);
}

void CRangeSlider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int x = event->position().toPoint().x();
    // A press midway between separate thumbs is also a tie; it lies right of the left thumb, so
    // the right one moves.
    const int da = std::abs(x - PositionOf(m_left)), db = std::abs(x - PositionOf(m_right));
    // Thumbs that lie on each other: the one on the side pressed.
    if (da == db)
        m_dragging = x < PositionOf(m_left) ? 0 : 1;
    else
        m_dragging = da < db ? 0 : 1;
    m_focusThumb = m_dragging;
    MoveThumb(m_dragging, ValueAt(x));
}

void CRangeSlider::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging >= 0)
        MoveThumb(m_dragging, ValueAt(event->position().toPoint().x()));
}

void CRangeSlider::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = -1;
}

void CRangeSlider::keyPressEvent(QKeyEvent *event)
{
    // Steps may run past the ends here, since MoveThumb clamps them.
    const int value = m_focusThumb == 0 ? m_left : m_right;
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: QWidget::keyPressEvent(event); return;
    case Qt::Key_Space: m_focusThumb = 1 - m_focusThumb; update(); return;
    case Qt::Key_Left:
    case Qt::Key_Down: MoveThumb(m_focusThumb, value - 1); return;
    case Qt::Key_Right:
    case Qt::Key_Up: MoveThumb(m_focusThumb, value + 1); return;
    case Qt::Key_PageDown: MoveThumb(m_focusThumb, value - 16); return;
    case Qt::Key_PageUp: MoveThumb(m_focusThumb, value + 16); return;
    case Qt::Key_Home: MoveThumb(m_focusThumb, m_min); return;
    case Qt::Key_End: MoveThumb(m_focusThumb, m_max); return;
    // The base class ignores the key, so it can travel on to the parent, as Escape must to close a
    // dialog.
    default: QWidget::keyPressEvent(event);
    }
}
