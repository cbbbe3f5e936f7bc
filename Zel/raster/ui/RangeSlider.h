// A slider with two thumbs that select a range between a minimum and a
// maximum, painted in a selection colour; it reports every change while
// the person drags (the threshold and contrast dialogs preview live).
#ifndef ZEL_RASTER_UI_RANGESLIDER_H
#define ZEL_RASTER_UI_RANGESLIDER_H

#include <QColor>
#include <QWidget>

class CRangeSlider : public QWidget {
    Q_OBJECT

public:
    explicit CRangeSlider(QWidget *parent = nullptr);

    void SetRange(int minimum, int maximum);
    // Both values are kept inside the range and in order.
    void SetSelection(int left, int right);
    int Left() const { return m_left; }
    int Right() const { return m_right; }
    int Minimum() const { return m_min; }
    int Maximum() const { return m_max; }
    void SetSelectionColour(const QColor &colour);
    QColor SelectionColour() const { return m_colour; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void RangeChanged(int left, int right);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QRect Groove() const;
    int ValueAt(int x) const;
    int PositionOf(int value) const;
    void MoveThumb(int thumb, int value);

    int m_min = 0;
    int m_max = 255;
    int m_left = 0;
    int m_right = 255;
    QColor m_colour{255, 255, 100};
    int m_dragging = -1; // 0 left thumb, 1 right thumb
    int m_focusThumb = 0;
};

#endif
