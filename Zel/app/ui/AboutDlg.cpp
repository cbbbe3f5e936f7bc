/*
 * Builds the About dialog and the clickable label in it. The dialog's constructor does all the
 * work: it creates the texts, hands the label a file name to show and a callback to run, then lays
 * everything out. Entering the label writes that name to the main window's status bar, and leaving
 * it restores the idle text. A click passes through Qt's linkActivated signal to the callback,
 * which opens the manual.
 */
#include "app/ui/AboutDlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEnterEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

#include "app/ui/Application.h"
#include "app/ui/MainFrame.h"
#include "app/ui/Resources.h"
#include "res/Resource.h"

CWebLink::CWebLink(const QString &text, const QString &address, std::function<void(const QString &)> open,
                   QWidget *parent)
    : QLabel(parent), m_address(address)
{
    // Both parts are escaped, since a quote or an ampersand in them would otherwise be read as
    // markup.
    setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(address.toHtmlEscaped(), text.toHtmlEscaped()));
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // With external links on, QLabel would open the address itself and not emit linkActivated, so
    // the callback would not run.
    setOpenExternalLinks(false);
    connect(this, &QLabel::linkActivated, this, [open = std::move(open)](const QString &link) {
        if (open)
            open(link);
    });
}

void CWebLink::enterEvent(QEnterEvent *event)
{
    if (CMainFrame *frame = GetMainFrame())
        frame->SetMessageText(m_address);
    QLabel::enterEvent(event);
}

void CWebLink::leaveEvent(QEvent *event)
{
    if (CMainFrame *frame = GetMainFrame())
        frame->ShowIdleText();
    QLabel::leaveEvent(event);
}

CAboutDlg::CAboutDlg(bool french, QWidget *parent) : QDialog(parent), m_link(nullptr)
{
    setWindowTitle(QStringLiteral("About Zel"));
    setObjectName(QStringLiteral("dialog%1").arg(IDD_ABOUTBOX));
    auto *icon = new QLabel(this);
    icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));
    auto *version = new QLabel(QStringLiteral("Zel, Version 0.1"), this);
    version->setObjectName(QStringLiteral("control108"));
    auto *copyright = new QLabel(QStringLiteral("Copyright (C) Tovi Software"), this);
    copyright->setObjectName(QStringLiteral("control107"));
    auto *legal = new QLabel(QStringLiteral("This program is protected by copyright law. Unauthorised copying or "
                                            "distribution of it, or of any part of it, is not permitted."),
                             this);
    legal->setWordWrap(true);
    // The link names the manual by its file name: where the program lies
    // is found when the link is followed.
    const QString folder = QCoreApplication::applicationDirPath();
    // The callback ignores the link text it is given and works out the full path again from its
    // own copies of french and folder.
    m_link = new CWebLink(QStringLiteral("User's Manual"), QFileInfo(ManualPath(french, folder)).fileName(),
                          [french, folder](const QString &) { OpenManual(french, folder); }, this);
    m_link->setObjectName(QStringLiteral("control426"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *texts = new QVBoxLayout;
    texts->addWidget(version);
    texts->addWidget(copyright);
    texts->addWidget(legal);
    texts->addWidget(m_link);
    auto *top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    setMinimumWidth(380);
    // Centred on the main window.
    if (QWidget *frame = GetMainFrame()) {
        // The size must be settled before rect() is used: for a frame centred at (800, 500) and a
        // dialog of 380 by 200, rect().center() is (189, 99) and the dialog moves to (611, 401).
        adjustSize();
        move(frame->geometry().center() - rect().center());
    }
}
