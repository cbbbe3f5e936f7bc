// The windows inside the main frame. Each shows one document: an image
// window its CZelDoc through a view widget, the 3-D window its elevation
// grid. A window tells the frame which menu it brings and whether its view
// takes commands.
#ifndef ZEL_APP_UI_CHILDFRAME_H
#define ZEL_APP_UI_CHILDFRAME_H

#include <memory>
#include <string>

#include <QMdiSubWindow>

#include "platform/WinTypes.h"

class CCmdTarget;
class CZelDoc;

class CChildFrame : public QMdiSubWindow {
    Q_OBJECT

public:
    explicit CChildFrame(QWidget *parent = nullptr);

    // The menu resource shown while this window is active.
    virtual int MenuResourceId() const = 0;
    // The image document, null for other windows.
    virtual CZelDoc *ZelDoc() const { return nullptr; }
    // The view, when it takes commands: first on the command route.
    CCmdTarget *ViewTarget() const;
    QWidget *View() const { return widget(); }

    const std::string &DocTitle() const { return m_title; }
    void SetDocTitle(const std::string &title);

private:
    std::string m_title;
};

// Makes the widget an image window shows. The view is another part of the
// program; until it is installed a plain panel names the document.
using ImageViewFactory = QWidget *(*)(CZelDoc *doc, QWidget *parent);
ImageViewFactory &ImageViewFactoryHook();

class CImageFrame : public CChildFrame {
    Q_OBJECT

public:
    CImageFrame(std::unique_ptr<CZelDoc> doc, const std::string &title, QWidget *parent = nullptr);
    ~CImageFrame() override;

    int MenuResourceId() const override;
    CZelDoc *ZelDoc() const override { return m_doc.get(); }

    // The autosave timer's request: writes the document's copy into the
    // autosave folder (posted, so it runs between commands).
    BOOL OnAutosave();
    // The document's copy in the autosave folder ("" before the first autosave).
    std::string AutosavePath() const;
    // Closes the window whose document's questions were already answered.
    bool CloseAnswered();
    // The document's questions before it closes ("Save modified data?"),
    // with this window in front and its title in the questions' caption,
    // so that with several documents the person knows which one is meant.
    // FALSE when the person cancelled.
    BOOL AskSaveModified();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::unique_ptr<CZelDoc> m_doc;
    bool m_answered = false;
};

// The folder the image windows autosave into; set at start-up.
void SetAutosaveFolder(const std::string &folder);
const std::string &GetAutosaveFolder();

#endif
