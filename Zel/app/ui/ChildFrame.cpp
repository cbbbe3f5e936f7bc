/*
 * Keeps a document and the widget that shows it together in one MDI sub-window, from opening
 * through autosave to the questions at closing. CImageFrame owns the document and gets its view
 * from a replaceable factory. A close request runs through closeEvent, which asks about unsaved
 * changes unless CloseAnswered has marked them as settled. Closing destroys the window, and the
 * destructor removes the autosave copy, then ends the view and the document in that order.
 */
#include "app/ui/ChildFrame.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>

#include "app/ZelDoc.h"
#include "app/ui/Autosave.h"
#include "app/ui/QtUiServices.h"
#include "app/CommandRouter.h"
#include "app/ui/ToolbarIcons.h"
#include "res/Resource.h"

namespace {

std::string &AutosaveFolderSetting()
{
    static std::string folder;
    return folder;
}

QWidget *PlaceholderView(CZelDoc *doc, QWidget *parent)
{
    auto *panel = new QLabel(parent);
    panel->setAlignment(Qt::AlignCenter);
    panel->setAutoFillBackground(true);
    panel->setBackgroundRole(QPalette::Dark);
    panel->setForegroundRole(QPalette::BrightText);
    QString text;
    // An image with pixels is described by its format, otherwise the workspace by its size. The
    // workspace edges are inclusive, hence the + 1: left 0 and right 99 make 100. Without a
    // document the text stays empty.
    if (doc && doc->Raster().Image().pixels)
        text = QStringLiteral("%1 x %2 pixels, %3 bit%4, %5 plane%6")
                   .arg(doc->Raster().Image().width)
                   .arg(doc->Raster().Image().height)
                   .arg(doc->Raster().Image().bitsPerSample)
                   .arg(doc->Raster().Image().bitsPerSample == 1 ? "" : "s")
                   .arg(doc->Raster().Image().planes)
                   .arg(doc->Raster().Image().planes == 1 ? "" : "s");
    else if (doc)
        text = QStringLiteral("Workspace %1 x %2")
                   .arg(doc->Workspace().right - doc->Workspace().left + 1)
                   .arg(doc->Workspace().bottom - doc->Workspace().top + 1);
    panel->setText(text);
    return panel;
}

} // namespace

void SetAutosaveFolder(const std::string &folder)
{
    AutosaveFolderSetting() = folder;
}

const std::string &GetAutosaveFolder()
{
    return AutosaveFolderSetting();
}

ImageViewFactory &ImageViewFactoryHook()
{
    static ImageViewFactory factory = &PlaceholderView;
    return factory;
}

CChildFrame::CChildFrame(QWidget *parent) : QMdiSubWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(ProgramIcon());
}

CCmdTarget *CChildFrame::ViewTarget() const
{
    return dynamic_cast<CCmdTarget *>(widget());
}

void CChildFrame::SetDocTitle(const std::string &title)
{
    m_title = title;
    setWindowTitle(QString::fromStdString(title));
}

CImageFrame::CImageFrame(std::unique_ptr<CZelDoc> doc, const std::string &title, QWidget *parent)
    : CChildFrame(parent), m_doc(std::move(doc))
{
    setObjectName(QStringLiteral("imageWindow"));
    SetDocTitle(title);
    ImageViewFactory factory = ImageViewFactoryHook();
    setWidget(factory ? factory(m_doc.get(), this) : PlaceholderView(m_doc.get(), this));
}

// Left to the base class, the view would be deleted only after the member m_doc was gone, so both
// are ended here by hand.
CImageFrame::~CImageFrame()
{
    // A window that closes normally leaves no copy behind.
    RemoveAutosaveFile(this, GetAutosaveFolder());
    // The view goes before the document it shows.
    delete widget();
    m_doc.reset();
}

int CImageFrame::MenuResourceId() const
{
    return IDR_ZELTYPE;
}

BOOL CImageFrame::OnAutosave()
{
    return AutosaveDocument(m_doc.get(), this, GetAutosaveFolder(), DocTitle());
}

std::string CImageFrame::AutosavePath() const
{
    const std::string name = AutosaveNames().NameOf(this);
    if (name.empty())
        return std::string();
    return GetAutosaveFolder() + "/" + name;
}

bool CImageFrame::CloseAnswered()
{
    m_answered = true;
    const bool closed = close();
    // Reset even when the window did not close, so that a later close by the user asks again.
    m_answered = false;
    return closed;
}

BOOL CImageFrame::AskSaveModified()
{
    if (!m_doc)
        return TRUE;
    if (QMdiArea *area = mdiArea())
        area->setActiveSubWindow(this);
    // A named object lives until the function returns and so spans the SaveModified call; a
    // temporary would be gone before it.
    const CQuestionCaption caption(QString::fromStdString(DocTitle()));
    return m_doc->SaveModified();
}

void CImageFrame::closeEvent(QCloseEvent *event)
{
    if (m_doc && !m_answered && !AskSaveModified()) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
}
