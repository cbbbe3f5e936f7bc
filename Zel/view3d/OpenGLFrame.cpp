/*
 * Opens an elevation file in a 3-D child window and lays part of an image document over its
 * surface. Install3DViewer connects both to the application through hooks, so it has to run before
 * image views are created for them to get the drape command. The frame owns the document while the
 * view only points to it, which fixes the order of their destruction. The drape code finds its
 * target through Current3DView at the moment of use.
 */
#include "view3d/OpenGLFrame.h"

#include <algorithm>

#include <QMdiArea>

#include "app/OpenGLDoc.h"
#include "app/ZelDoc.h"
#include "app/ui/Application.h"
#include "app/ui/MainFrame.h"
#include "platform/UiServices.h"
#include "res/Resource.h"
#include "view/window/View.h"
#include "view3d/OpenGLView.h"
#include "view3d/View3DDialogs.h"

COpenGLFrame::COpenGLFrame(std::unique_ptr<COpenGLDoc> doc, QWidget *parent)
    : CChildFrame(parent), m_doc(std::move(doc))
{
    // The parameter was moved from in the initializer list, so the view must get its pointer from
    // m_doc.
    m_view = new COpenGLView(m_doc.get(), this);
    setWidget(m_view);
    SetDocTitle("3D View");
    resize(640, 480);
}

COpenGLFrame::~COpenGLFrame()
{
    // The view draws the document: it goes first.
    delete m_view;
    m_view = nullptr;
}

int COpenGLFrame::MenuResourceId() const
{
    return IDR_OPENGLTYPE;
}

BOOL Open3DWindow(const char *path)
{
    CZelApp *app = GetZelApp();
    if (!path || !app || !app->MainFrame())
        return FALSE;
    auto doc = std::make_unique<COpenGLDoc>();
    if (!doc->OnOpenDocument(path))
        return FALSE;
    // The document is handed over only after a successful read; on the failure path above the
    // unique_ptr frees it.
    auto *frame = new COpenGLFrame(std::move(doc));
    app->MainFrame()->AddChild(frame);
    // The window area's cascade would put the new window below and right of
    // the others, partly outside the area and under the bird's-eye windows
    // that float in its bottom right corner: it opens at the top left,
    // wholly inside the area, and in front.
    if (QMdiArea *area = frame->mdiArea()) {
        const QSize room = area->viewport()->size();
        // Shrinks but never enlarges: in a 500 x 400 area the 640 x 480 frame becomes 500 x 400.
        frame->resize(std::min(frame->width(), room.width()), std::min(frame->height(), room.height()));
        frame->move(0, 0);
        frame->raise();
    }
    return TRUE;
}

void OnImageDrape(CZelView &view)
{
    COpenGLView *view3d = Current3DView();
    if (!view3d) {
        Ui().Message("No 3D view is available.", MsgIcon::Information, "");
        return;
    }
    CZelDoc *doc = view.GetDocument();
    if (!doc)
        return;
    const RECT &selection = view.GetSelectionRect();
    const RECT rect = IsRectEmpty(&selection) ? view.Port().m_window : selection;
    RECT drape = doc->Workspace();
    const RECT &ws = doc->Workspace();
    // Any edge that differs from the workspace brings up the question; a rectangle equal to it is
    // draped at once.
    if (rect.left != ws.left || rect.top != ws.top || rect.right != ws.right || rect.bottom != ws.bottom) {
        CDrapeRectModel model;
        model.left = rect.left;
        model.top = rect.top;
        model.right = rect.right;
        model.bottom = rect.bottom;
        if (!View3DDialogs().RunDrapeRect(model))
            return;
        drape = model.Result(doc->Workspace());
    }
    view3d->SetDrape(doc, drape);
}

void Install3DViewer()
{
    Open3DViewerHook() = &Open3DWindow;
    CZelDoc::Hooks().detachFrom3DView = [](CZelDoc *doc) {
        // Looks the view up on each call, as the 3-D window may have closed or been replaced since
        // installation.
        if (COpenGLView *view = Current3DView())
            view->DetachDrape(doc);
    };
    // Creation hooks add up, so a second installation would register the command twice on each new
    // view.
    static bool commandAdded = false;
    if (!commandAdded) {
        commandAdded = true;
        CZelView::AddCreationHook([](CZelView &view) {
            view.Commands().On(
                ID_FILE_IMAGE_DRAPE, [&view] { OnImageDrape(view); },
                [&view](CCmdUI &ui) {
                    const CZelDoc *doc = view.GetDocument();
                    ui.Enable(doc && doc->Raster().Image().pixels && Current3DView());
                });
        });
    }
}
