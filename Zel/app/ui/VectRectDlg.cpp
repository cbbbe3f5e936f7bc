/*
 * Edits the four integer edges of a model in text fields. The constructor builds the fields and
 * fills them through ShowModel; the Default button changes the model at once and shows it again.
 * On OK the texts go to the model, which decides whether the dialog may close. The model is held
 * by reference and must outlive the dialog.
 */
#include "app/ui/VectRectDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ui/Monitors.h"
#include "platform/UiServices.h"

CVectRectDlg::CVectRectDlg(CVectRectDlgModel &model, QWidget *parent)
    : QDialog(parent), m_model(model), m_default(new QPushButton(QStringLiteral("Default"), this))
{
    setWindowTitle(QStringLiteral("Define Vector Data Window"));
    const char *labels[CVectRectDlgModel::kFieldCount] = {"Left:", "Top:", "Right:", "Bottom:"};
    // Left and top on the first row, right and bottom on the second: the
    // two corners of the window.
    auto *grid = new QGridLayout;
    for (int i = 0; i < CVectRectDlgModel::kFieldCount; i++) {
        m_edits[i] = new QLineEdit(this);
        auto *label = new QLabel(QString::fromLatin1(labels[i]), this);
        label->setBuddy(m_edits[i]);
        // Two fields share a row, each taking a label column and an edit column: field 3 lands in
        // row 1, columns 2 and 3.
        grid->addWidget(label, i / 2, (i % 2) * 2);
        grid->addWidget(m_edits[i], i / 2, (i % 2) * 2 + 1);
    }
    ShowModel();

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->addButton(m_default, QDialogButtonBox::ResetRole);
    // Push buttons in a dialog are auto-default, so without this Enter could press Default instead
    // of OK.
    m_default->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &CVectRectDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_default, &QPushButton::clicked, this, [this]() {
        m_model.Default();
        ShowModel();
    });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Enter new location values:"), this));
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

void CVectRectDlg::ShowModel()
{
    // The order must match the labels and the field numbers that index m_edits.
    const int values[CVectRectDlgModel::kFieldCount] = {m_model.m_left, m_model.m_top, m_model.m_right,
                                                        m_model.m_bottom};
    for (int i = 0; i < CVectRectDlgModel::kFieldCount; i++)
        m_edits[i]->setText(QString::number(values[i]));
}

void CVectRectDlg::accept()
{
    std::string texts[CVectRectDlgModel::kFieldCount];
    for (int i = 0; i < CVectRectDlgModel::kFieldCount; i++)
        texts[i] = m_edits[i]->text().toStdString();
    std::string message;
    int bad = 0;
    // On refusal the model supplies the message and the index of the wrong field, whose text is
    // selected so that typing replaces it.
    if (!m_model.TakeFields(texts, &message, &bad)) {
        Ui().Message(message, MsgIcon::Warning);
        m_edits[bad]->setFocus();
        m_edits[bad]->selectAll();
        return;
    }
    QDialog::accept();
}

void CVectRectDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Show events can come again when the dialog is hidden and reshown; placing it only once keeps
    // a position the user has chosen.
    if (m_placed)
        return;
    m_placed = true;
    PlaceDialog(this);
}
