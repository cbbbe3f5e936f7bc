// CBirdEye: the bird's-eye window of an image view. A thumbnail of the whole
// image with a red outline of the part the view shows; dragging the outline
// pans the view once the button is released. It floats over the
// bottom-right corner of the main window's document area as a child of that
// area (so it stays with the main window wherever it goes) and belongs to
// its view, which deletes it.
#ifndef ZEL_VIEW_BIRDEYE_H
#define ZEL_VIEW_BIRDEYE_H

#include <QFrame>
#include <QImage>

#include "draw/Scalable.h"
#include "platform/WinTypes.h"

class CZelView;
class QLabel;

class CBirdEyePane;

class CBirdEye : public QFrame {
    Q_OBJECT

public:
    // size: the thumbnail area; area: the document area it floats over.
    CBirdEye(CZelView *view, SIZE size, QWidget *area);
    ~CBirdEye() override;

    // The view's visible window (image pixels) within the workspace, as
    // the outline drawn over the thumbnail.
    void SetViewRect(const RECT &workspace, const RECT &window);
    const RECT &ViewRect() const { return m_viewRect; }
    void SetThumbnail(const QImage &thumbnail);
    const QImage &Thumbnail() const { return m_thumbnail; }
    void SetTitle(const QString &title);
    // Width and height of the thumbnail area.
    SIZE ThumbSize() const { return m_size; }
    QWidget *Pane() const;
    // 2 pixels inside the bottom-right corner of the document area.
    void PlaceInCorner();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class CBirdEyePane;
    // The end of a drag by (dx, dy) thumbnail pixels: the outline moves and
    // the view is scrolled to the image point under its centre.
    void DropRect(int dx, int dy);

    CZelView *m_view;
    SIZE m_size;
    RECT m_viewRect{0, 0, 0, 0};
    QImage m_thumbnail;
    QLabel *m_caption = nullptr;
    CBirdEyePane *m_pane = nullptr;
};

#endif
