// The About box with its link to the user's manual. While the mouse is over
// the link the status bar shows the manual's file name; the link opens the
// manual beside the program.
#ifndef ZEL_APP_UI_ABOUTDLG_H
#define ZEL_APP_UI_ABOUTDLG_H

#include <QDialog>
#include <QLabel>

#include <functional>

class CWebLink : public QLabel {
    Q_OBJECT

public:
    // Activating the link runs open with the address.
    CWebLink(const QString &text, const QString &address, std::function<void(const QString &)> open,
             QWidget *parent = nullptr);
    const QString &Address() const { return m_address; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_address;
};

class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    // french: the French manual when there is one.
    explicit CAboutDlg(bool french, QWidget *parent = nullptr);
    CWebLink *Link() const { return m_link; }

private:
    CWebLink *m_link;
};

#endif
