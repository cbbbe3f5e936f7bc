#include "georef/ui/CoordDlgs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <functional>

#include "georef/Ellipsoid.h"

namespace {

QString Q(const std::string &s)
{
    return QString::fromStdString(s);
}

QLineEdit *NumberEdit(QWidget *parent, double value)
{
    auto *edit = new QLineEdit(Q(FormatCoordNumber(value)), parent);
    edit->setMinimumWidth(140);
    return edit;
}

QPushButton *FindButton(const QDialog *dialog, const QString &text)
{
    for (QPushButton *b : dialog->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// A group of number fields with its two buttons beside them.
QGroupBox *FieldGroup(QWidget *parent, const QString &title, QFormLayout *fields, QPushButton *convert,
                      QPushButton *help)
{
    auto *group = new QGroupBox(title, parent);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(convert);
    buttons->addWidget(help);
    buttons->addStretch(1);
    auto *row = new QHBoxLayout(group);
    row->addLayout(fields, 1);
    row->addLayout(buttons);
    return group;
}

// Takes the four fields; stops at the first that is no number, with the
// model's message shown and the field focused.
template <typename Model>
bool TakeFields(Model &model, const CoordEdits &fields)
{
    for (CoordField f : {CoordField::Northing, CoordField::Easting, CoordField::Latitude, CoordField::Longitude}) {
        if (!model.TakeField(f, fields[f]->text().toStdString())) {
            fields[f]->setFocus();
            fields[f]->selectAll();
            return false;
        }
    }
    return true;
}

template <typename Model>
void ShowFields(Model &model, const CoordEdits &fields)
{
    for (CoordField f : {CoordField::Northing, CoordField::Easting, CoordField::Latitude, CoordField::Longitude})
        fields[f]->setText(Q(FormatCoordNumber(model.Field(f))));
}

QDialogButtonBox *OkBox(QDialog *dialog, const std::function<bool()> &take)
{
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok, dialog);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, [dialog, take]() {
        if (take())
            dialog->accept();
    });
    return box;
}

} // namespace

CUtmLLDlg::CUtmLLDlg(CUtmLLDlgModel &model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setWindowTitle(QStringLiteral("UTM - Latitude/Longitude Conversion"));

    m_datum = new QComboBox(this);
    m_datum->setEditable(true);
    for (const char *name : g_DatumChoices)
        m_datum->addItem(QString::fromLatin1(name));
    m_datum->setEditText(Q(model.m_datum));
    auto *datumRow = new QFormLayout;
    datumRow->addRow(QStringLiteral("Datum"), m_datum);

    m_zone = new QLineEdit(Q(model.m_zone), this);
    m_fields.edit[0] = NumberEdit(this, model.m_northing);
    m_fields.edit[1] = NumberEdit(this, model.m_easting);
    m_fields.edit[2] = NumberEdit(this, model.m_latitude);
    m_fields.edit[3] = NumberEdit(this, model.m_longitude);

    auto *utmFields = new QFormLayout;
    utmFields->addRow(QStringLiteral("Northing"), m_fields[CoordField::Northing]);
    utmFields->addRow(QStringLiteral("Easting"), m_fields[CoordField::Easting]);
    utmFields->addRow(QStringLiteral("UTM Zone"), m_zone);
    auto *toLL = new QPushButton(QStringLiteral("UTM to LL"), this);
    auto *helpUtm = new QPushButton(QStringLiteral("Help UTM"), this);

    auto *llFields = new QFormLayout;
    llFields->addRow(QStringLiteral("Latitude"), m_fields[CoordField::Latitude]);
    llFields->addRow(QStringLiteral("Longitude"), m_fields[CoordField::Longitude]);
    llFields->addRow(new QLabel(QStringLiteral("Latitude and Longitude are in decimal degrees"), this));
    auto *toUtm = new QPushButton(QStringLiteral("LL to UTM"), this);
    auto *helpLL = new QPushButton(QStringLiteral("Help LL"), this);

    auto *pointsToLL = new QPushButton(QStringLiteral("Convert Control Points to LL"), this);
    auto *pointsToUtm = new QPushButton(QStringLiteral("Convert Control Points to UTM"), this);
    auto *pointRow = new QHBoxLayout;
    pointRow->addWidget(pointsToLL);
    pointRow->addWidget(pointsToUtm);

    Connect(toLL, &CUtmLLDlgModel::UtmToLL);
    Connect(toUtm, &CUtmLLDlgModel::LLToUtm);
    Connect(pointsToUtm, &CUtmLLDlgModel::ConvertControlPointsToUtm);
    Connect(pointsToLL, &CUtmLLDlgModel::ConvertControlPointsToLL);
    connect(helpUtm, &QPushButton::clicked, this, [this]() {
        if (TakeControls())
            m_model.HelpUtm();
    });
    connect(helpLL, &QPushButton::clicked, this, [this]() {
        if (TakeControls())
            m_model.HelpLL();
    });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(datumRow);
    layout->addWidget(FieldGroup(this, QStringLiteral("UTM"), utmFields, toLL, helpUtm));
    layout->addWidget(FieldGroup(this, QStringLiteral("Latitude/Longitude"), llFields, toUtm, helpLL));
    layout->addLayout(pointRow);
    layout->addWidget(OkBox(this, [this]() {
        if (!TakeControls())
            return false;
        m_model.Keep();
        return true;
    }));
}

QPushButton *CUtmLLDlg::Button(const QString &text) const
{
    return FindButton(this, text);
}

bool CUtmLLDlg::TakeControls()
{
    m_model.m_datum = m_datum->currentText().toStdString();
    m_model.m_zone = m_zone->text().toStdString();
    return TakeFields(m_model, m_fields);
}

void CUtmLLDlg::ShowValues()
{
    ShowFields(m_model, m_fields);
    m_zone->setText(Q(m_model.m_zone));
}

void CUtmLLDlg::Connect(QPushButton *button, bool (CUtmLLDlgModel::*action)())
{
    connect(button, &QPushButton::clicked, this, [this, action]() {
        if (TakeControls() && (m_model.*action)())
            ShowValues();
    });
}

CStatePlaneDlg::CStatePlaneDlg(CStatePlaneDlgModel &model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setWindowTitle(QStringLiteral("State Plane Coordinate Conversion"));

    auto *zoneGroup = new QGroupBox(QStringLiteral("Select State Plane"), this);
    m_zone = new QComboBox(zoneGroup);
    m_zone->setEditable(true);
    m_zone->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string &entry : model.m_zoneList)
        m_zone->addItem(Q(entry));
    m_zone->setCurrentIndex(model.m_selected);
    m_zone->setEditText(Q(model.m_zone));
    m_nad27 = new QRadioButton(QStringLiteral("NAD27"), zoneGroup);
    m_nad83 = new QRadioButton(QStringLiteral("NAD83"), zoneGroup);
    (model.m_datum == 0 ? m_nad27 : m_nad83)->setChecked(true);
    auto *datums = new QHBoxLayout;
    datums->addWidget(m_nad27);
    datums->addWidget(m_nad83);
    datums->addStretch(1);
    auto *zoneLayout = new QVBoxLayout(zoneGroup);
    zoneLayout->addWidget(m_zone);
    zoneLayout->addLayout(datums);

    m_unit = new QComboBox(this);
    m_unit->setEditable(true);
    m_unit->setInsertPolicy(QComboBox::NoInsert);
    m_unit->addItem(QStringLiteral("Meters"));
    m_unit->addItem(QStringLiteral("Feet"));
    m_unit->setEditText(Q(model.m_unit));

    m_fields.edit[0] = NumberEdit(this, model.m_northing);
    m_fields.edit[1] = NumberEdit(this, model.m_easting);
    m_fields.edit[2] = NumberEdit(this, model.m_latitude);
    m_fields.edit[3] = NumberEdit(this, model.m_longitude);

    auto *splFields = new QFormLayout;
    splFields->addRow(QStringLiteral("Unit:"), m_unit);
    splFields->addRow(QStringLiteral("Northing"), m_fields[CoordField::Northing]);
    splFields->addRow(QStringLiteral("Easting"), m_fields[CoordField::Easting]);
    auto *toLL = new QPushButton(QStringLiteral("SPL to LL"), this);
    auto *helpSpl = new QPushButton(QStringLiteral("Help SPL"), this);

    auto *llFields = new QFormLayout;
    llFields->addRow(QStringLiteral("Latitude"), m_fields[CoordField::Latitude]);
    llFields->addRow(QStringLiteral("Longitude"), m_fields[CoordField::Longitude]);
    auto *toSpl = new QPushButton(QStringLiteral("LL to SPL"), this);
    auto *helpLL = new QPushButton(QStringLiteral("Help LL"), this);

    auto *pointsToLL = new QPushButton(QStringLiteral("Convert Control Points to LL"), this);
    auto *pointsToSpl = new QPushButton(QStringLiteral("Convert Control Points to SPL"), this);
    auto *pointRow = new QHBoxLayout;
    pointRow->addWidget(pointsToLL);
    pointRow->addWidget(pointsToSpl);

    Connect(toLL, &CStatePlaneDlgModel::SplToLL);
    Connect(toSpl, &CStatePlaneDlgModel::LLToSpl);
    Connect(pointsToSpl, &CStatePlaneDlgModel::ConvertControlPointsToSpl);
    Connect(pointsToLL, &CStatePlaneDlgModel::ConvertControlPointsToLL);
    connect(helpSpl, &QPushButton::clicked, this, [this]() {
        if (TakeControls())
            m_model.HelpSpl();
    });
    connect(helpLL, &QPushButton::clicked, this, [this]() {
        if (TakeControls())
            m_model.HelpLL();
    });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(zoneGroup);
    layout->addWidget(FieldGroup(this, QStringLiteral("State Plane"), splFields, toLL, helpSpl));
    layout->addWidget(FieldGroup(this, QStringLiteral("Latitude/Longitude"), llFields, toSpl, helpLL));
    layout->addLayout(pointRow);
    layout->addWidget(OkBox(this, [this]() {
        if (!TakeControls())
            return false;
        m_model.Keep();
        return true;
    }));
}

QPushButton *CStatePlaneDlg::Button(const QString &text) const
{
    return FindButton(this, text);
}

bool CStatePlaneDlg::TakeControls()
{
    m_model.m_zone = m_zone->currentText().toStdString();
    m_model.m_datum = m_nad27->isChecked() ? 0 : 1;
    m_model.m_unit = m_unit->currentText().toStdString();
    return TakeFields(m_model, m_fields);
}

void CStatePlaneDlg::ShowValues()
{
    ShowFields(m_model, m_fields);
}

void CStatePlaneDlg::Connect(QPushButton *button, bool (CStatePlaneDlgModel::*action)())
{
    connect(button, &QPushButton::clicked, this, [this, action]() {
        if (TakeControls() && (m_model.*action)())
            ShowValues();
    });
}
