/*
 * Builds a modal-style form over a warp model that the caller owns, and moves values between the
 * two. The constructor fills the controls from the model; Apply and OK both send them back through
 * TakeControls, which also has the model recompute its estimates. Apply then shows the new figures
 * and keeps the window open, while OK closes it. Cancel only closes, so values stored by an
 * earlier Apply stay in the model.
 */
#include "georef/ui/WarpDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/UiServices.h"

CDlgWarp::CDlgWarp(CWarpDlgModel &model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setWindowTitle(QStringLiteral("Image Warp Dialog"));
    auto *method = new QGroupBox(QStringLiteral("Transformation"), this);
    // Radio buttons with the same parent exclude each other, so TakeControls needs to read only
    // one of them. Any m_method other than 1 opens as bi-linear.
    m_bilinear = new QRadioButton(QStringLiteral("Use Bi-Linear Transform"), method);
    m_triangulation = new QRadioButton(QStringLiteral("Use Triangulation Transform"), method);
    auto *methodLayout = new QVBoxLayout(method);
    methodLayout->addWidget(m_bilinear);
    methodLayout->addWidget(m_triangulation);
    (model.m_method == 1 ? m_triangulation : m_bilinear)->setChecked(true);

    m_flip = new QCheckBox(QStringLiteral("Flip Image Vertically"), this);
    m_flip->setChecked(model.m_flip != 0);
    // The text has six significant digits, so 1.2345678 shows as 1.23457, and TakeControls parses
    // this text.
    m_scale = new QLineEdit(QString::number(static_cast<double>(model.m_scale)), this);

    auto *estimate = new QGroupBox(QStringLiteral("Estimated Output Dimension"), this);
    m_width = new QLineEdit(estimate);
    m_height = new QLineEdit(estimate);
    m_bytes = new QLineEdit(estimate);
    for (QLineEdit *e : {m_width, m_height, m_bytes})
        e->setReadOnly(true);
    auto *estimateLayout = new QFormLayout(estimate);
    estimateLayout->addRow(QStringLiteral("Width:"), m_width);
    estimateLayout->addRow(QStringLiteral("Height:"), m_height);
    estimateLayout->addRow(QStringLiteral("File Size:"), m_bytes);

    auto *note = new QLabel(
        QStringLiteral("Note: Use bi-Linear method if only a small number of control points available. "), this);
    note->setWordWrap(true);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // A button with the apply role does not emit accepted, so it needs its own connection.
    QPushButton *apply = buttons->addButton(QStringLiteral("Apply"), QDialogButtonBox::ApplyRole);
    connect(apply, &QPushButton::clicked, this, [this]() {
        if (TakeControls())
            ShowEstimates();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, [this]() {
        if (TakeControls())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Made without a parent; addLayout below hands it to the window's layout.
    auto *scaleRow = new QFormLayout;
    scaleRow->addRow(QStringLiteral("Scale Image:"), m_scale);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(method);
    layout->addWidget(m_flip);
    layout->addLayout(scaleRow);
    layout->addWidget(estimate);
    layout->addWidget(note);
    layout->addWidget(buttons);
    // Estimates first, since ShowEstimates only copies the model's fields.
    m_model.EstimateOutput();
    ShowEstimates();
}

bool CDlgWarp::TakeControls()
{
    std::string message;
    // The scale goes first: if it is refused, method, flip and estimates stay unchanged and the
    // window stays open.
    if (!m_model.TakeScale(m_scale->text().toStdString(), &message)) {
        Ui().Message(message, MsgIcon::Warning);
        m_scale->setFocus();
        return false;
    }
    m_model.m_method = m_triangulation->isChecked() ? 1 : 0;
    m_model.m_flip = m_flip->isChecked() ? 1 : 0;
    m_model.EstimateOutput();
    return true;
}

void CDlgWarp::ShowEstimates()
{
    m_width->setText(QString::number(m_model.m_estimatedWidth));
    m_height->setText(QString::number(m_model.m_estimatedHeight));
    m_bytes->setText(QString::number(m_model.m_estimatedBytes));
}
