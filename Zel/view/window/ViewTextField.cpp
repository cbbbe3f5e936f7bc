#include "view/window/ViewTextField.h"

#include <algorithm>
#include <functional>

#include <QLineEdit>
#include <QPointer>

namespace {

class CViewTextField : public CToolTextField {
public:
    CViewTextField(QWidget *parent, const RECT &clientRect, const std::string &text)
        : m_edit(new QLineEdit(parent))
    {
        m_edit->setObjectName(QStringLiteral("toolTextField"));
        m_edit->setFrame(true);
        m_edit->setText(QString::fromStdString(text));
        // The handler may delete this field; the line edit lives on until
        // its deferred deletion.
        m_enter = QObject::connect(m_edit, &QLineEdit::returnPressed, m_edit, [this]() {
            const std::function<void()> enter = onEnter;
            if (enter)
                enter();
        });
        Place(clientRect);
    }
    ~CViewTextField() override
    {
        QObject::disconnect(m_enter);
        // The field may be let go from inside its own key handling.
        if (m_edit) {
            m_edit->hide();
            m_edit->deleteLater();
        }
    }

    void Place(const RECT &r) override
    {
        if (!m_edit)
            return;
        // Never lower than one line of text, however small the note shows.
        const int height = std::max<int>(r.bottom - r.top, m_edit->sizeHint().height());
        const int width = std::max<int>(r.right - r.left, 20);
        const QRect where(r.left, r.top, width, height);
        if (m_edit->geometry() != where)
            m_edit->setGeometry(where);
        if (!m_edit->isVisible())
            m_edit->show();
        if (!m_edit->hasFocus())
            m_edit->setFocus();
    }
    std::string GetText() const override { return m_edit ? m_edit->text().toStdString() : std::string(); }
    void SetText(const std::string &text) override
    {
        if (m_edit)
            m_edit->setText(QString::fromStdString(text));
    }

private:
    QPointer<QLineEdit> m_edit;
    QMetaObject::Connection m_enter;
};

} // namespace

std::unique_ptr<CToolTextField> MakeViewTextField(QWidget *parent, const RECT &clientRect, const std::string &text)
{
    return std::make_unique<CViewTextField>(parent, clientRect, text);
}
