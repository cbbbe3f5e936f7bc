// The 3-D window: a frame of menu 167 that owns its COpenGLDoc and shows
// it through a COpenGLView. Install3DViewer makes the application open
// .dem and .grd files in it and puts File > 3D Data > Image Drape... on the
// image views.
#ifndef ZEL_VIEW3D_OPENGLFRAME_H
#define ZEL_VIEW3D_OPENGLFRAME_H

#include <memory>

#include "app/ui/ChildFrame.h"

class COpenGLDoc;
class COpenGLView;
class CZelView;

class COpenGLFrame : public CChildFrame {
    Q_OBJECT

public:
    explicit COpenGLFrame(std::unique_ptr<COpenGLDoc> doc, QWidget *parent = nullptr);
    ~COpenGLFrame() override;

    int MenuResourceId() const override;
    COpenGLDoc *Document() const { return m_doc.get(); }
    COpenGLView *View3D() const { return m_view; }

private:
    std::unique_ptr<COpenGLDoc> m_doc;
    COpenGLView *m_view;
};

// Opens the 3-D window for a path: the document is read first and the
// window made only when that worked. The application has already refused
// a second 3-D window.
BOOL Open3DWindow(const char *path);

// Image Drape on an image view: the view's selection (else its visible
// window) draped on the open 3-D view, after the drape rectangle question
// unless it is the whole workspace.
void OnImageDrape(CZelView &view);

// Sets the application's 3-D opener, the image documents' drape release
// and the image views' Image Drape command.
void Install3DViewer();

#endif
