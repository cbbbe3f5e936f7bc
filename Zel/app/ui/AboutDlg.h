// The About box with its web link. While the mouse is over the link the
// status bar shows its address; the link opens in the user's browser.
#ifndef ZEL_APP_UI_ABOUTDLG_H
#define ZEL_APP_UI_ABOUTDLG_H

#include <QDialog>
#include <QLabel>

class CWebLink : public QLabel {
    Q_OBJECT

public:
    CWebLink(const QString &text, const QString &address, QWidget *parent = nullptr);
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
    // french: the French distributor's page instead of the maker's.
    explicit CAboutDlg(bool french, QWidget *parent = nullptr);
    CWebLink *Link() const { return m_link; }

    static const char *MakerAddress();
    static const char *FrenchAddress();

private:
    CWebLink *m_link;
};

#endif
