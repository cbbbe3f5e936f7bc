#include "app/ui/AboutDlg.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include "app/ui/MainFrame.h"
#include "app/ui/Resources.h"
#include "res/Resource.h"

CWebLink::CWebLink(const QString &text, const QString &address, QWidget *parent)
    : QLabel(parent), m_address(address)
{
    setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(address.toHtmlEscaped(), text.toHtmlEscaped()));
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    setOpenExternalLinks(false);
    connect(this, &QLabel::linkActivated, this, [](const QString &link) { QDesktopServices::openUrl(QUrl(link)); });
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

const char *CAboutDlg::MakerAddress()
{
    return "https://zel.example.org/";
}

const char *CAboutDlg::FrenchAddress()
{
    return "https://zel.example.org/fr/";
}

CAboutDlg::CAboutDlg(bool french, QWidget *parent) : QDialog(parent), m_link(nullptr)
{
    setWindowTitle(QStringLiteral("About Zel"));
    setObjectName(QStringLiteral("dialog%1").arg(IDD_ABOUTBOX));
    auto *icon = new QLabel(this);
    icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));
    auto *version = new QLabel(QStringLiteral("Zel for Windows, Version 0.1"), this);
    version->setObjectName(QStringLiteral("control108"));
    auto *copyright = new QLabel(QStringLiteral("Copyright (C) Tovi Software"), this);
    copyright->setObjectName(QStringLiteral("control107"));
    auto *legal = new QLabel(QStringLiteral("This program is protected by copyright law. Unauthorised copying or "
                                            "distribution of it, or of any part of it, is not permitted."),
                             this);
    legal->setWordWrap(true);
    const char *address = french ? FrenchAddress() : MakerAddress();
    m_link = new CWebLink(QString::fromLatin1(address), QString::fromLatin1(address), this);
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
        adjustSize();
        move(frame->geometry().center() - rect().center());
    }
}
