/*
 * Builds the two converter dialogs and moves values between their widgets and models. A button
 * click runs TakeControls, then the model's action, then ShowValues, each step only if the one
 * before gave true; OK runs TakeControls, keeps the values and closes. The base class owns that
 * sequence, and the derived dialogs supply the two virtual steps and the actions. The four number
 * fields are handled by templates that work with either model, as long as it has Field and
 * TakeField. The models are held by reference and must outlive their dialogs.
 */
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

QLineEdit *NumberEdit(QWidget *parent, double value)
{
    auto *edit = new QLineEdit(QString::fromStdString(FormatCoordNumber(value)), parent);
    edit->setMinimumWidth(140);
    return edit;
}

// A group of number fields with its two buttons beside them.
QGroupBox *FieldGroup(QWidget *parent, const QString &title, QFormLayout *fields, QPushButton *convert,
                      QPushButton *help)
{
    // The group's layout reparents the buttons and edits placed in it, so they end up as children
    // of the group although they were created with the dialog as parent.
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
    // Fields before the refused one have already been written to the model when this stops: with a
    // bad Latitude, the new Northing and Easting are in the model and Longitude keeps its old
    // value.
    for (CoordField f : {CoordField::Northing, CoordField::Easting, CoordField::Latitude, CoordField::Longitude}) {
        if (!model.TakeField(f, fields[f]->text().toStdString())) {
            fields[f]->setFocus();
            fields[f]->selectAll();
            return false;
        }
    }
    return true;
}

// Creates the edits and stores them at their CoordField index. It must run before the form rows
// are built, since those read the pointers from fields.
template <typename Model>
void MakeFields(QWidget *parent, Model &model, CoordEdits &fields)
{
    for (CoordField f : {CoordField::Northing, CoordField::Easting, CoordField::Latitude, CoordField::Longitude})
        fields.edit[static_cast<int>(f)] = NumberEdit(parent, model.Field(f));
}

// Replaces the text of the four edits with the formatted model values, so typed text such as extra
// digits may come back in another form.
template <typename Model>
void ShowFields(Model &model, const CoordEdits &fields)
{
    for (CoordField f : {CoordField::Northing, CoordField::Easting, CoordField::Latitude, CoordField::Longitude})
        fields[f]->setText(QString::fromStdString(FormatCoordNumber(model.Field(f))));
}

} // namespace

QPushButton *CCoordDlgBase::Button(const QString &text) const
{
    // findChildren searches recursively, which is needed because the convert and help buttons sit
    // inside group boxes. The match is on the exact text, and null is returned when no button has
    // it.
    for (QPushButton *b : findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

void CCoordDlgBase::OnButton(QPushButton *button, std::function<bool()> action)
{
    // The lambda holds its own copy of action, so the caller's function object may go away. With
    // this as context, the connection ends when the dialog is destroyed.
    connect(button, &QPushButton::clicked, this, [this, action]() {
        // The short circuit keeps action from running on half-taken input. When action gives false
        // the edits are left exactly as typed.
        if (TakeControls() && action())
            ShowValues();
    });
}

QWidget *CCoordDlgBase::OkButtonBox(std::function<void()> keep)
{
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    // Only accepted is handled, and the dialog closes through the explicit accept below; a refused
    // field therefore leaves it open with that field focused.
    connect(box, &QDialogButtonBox::accepted, this, [this, keep]() {
        if (!TakeControls())
            return;
        // Keeping comes after TakeControls, so the values stored are the ones on screen and not
        // those of the last button press.
        keep();
        accept();
    });
    return box;
}

CUtmLLDlg::CUtmLLDlg(CUtmLLDlgModel &model, QWidget *parent) : CCoordDlgBase(parent), m_model(model)
{
    setWindowTitle(QStringLiteral("UTM - Latitude/Longitude Conversion"));

    m_datum = new QComboBox(this);
    m_datum->setEditable(true);
    for (const char *name : g_DatumChoices)
        m_datum->addItem(QString::fromLatin1(name));
    // Set after the items are added, because the first item added to an empty combo box becomes
    // current and puts its own text in the edit. The text need not be one of the listed choices.
    m_datum->setEditText(QString::fromStdString(model.m_datum));
    auto *datumRow = new QFormLayout;
    datumRow->addRow(QStringLiteral("Datum"), m_datum);

    m_zone = new QLineEdit(QString::fromStdString(model.m_zone), this);
    MakeFields(this, model, m_fields);

    auto *utmFields = new QFormLayout;
    utmFields->addRow(QStringLiteral("Northing"), m_fields[CoordField::Northing]);
    utmFields->addRow(QStringLiteral("Easting"), m_fields[CoordField::Easting]);
    utmFields->addRow(QStringLiteral("UTM Zone"), m_zone);
    // A zone without its band letter is read as northern: the label says
    // which hemisphere the conversion takes, as the zone is typed.
    m_hemisphere = new QLabel(this);
    utmFields->addRow(QString(), m_hemisphere);
    // The signal reports later edits only, not the text the zone edit was created with, so
    // ShowHemisphere is also called once directly.
    connect(m_zone, &QLineEdit::textChanged, this, [this]() { ShowHemisphere(); });
    ShowHemisphere();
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
    // Decided once, when the dialog is built; the buttons do not follow later changes to the
    // control points.
    for (QPushButton *button : {pointsToLL, pointsToUtm})
        button->setEnabled(model.HasControlPoints());

    OnButton(toLL, [this]() { return m_model.UtmToLL(); });
    OnButton(toUtm, [this]() { return m_model.LLToUtm(); });
    OnButton(pointsToUtm, [this]() { return m_model.ConvertControlPointsToUtm(); });
    OnButton(pointsToLL, [this]() { return m_model.ConvertControlPointsToLL(); });
    // Help changes no values, so the action gives false and the fields are not rewritten.
    OnButton(helpUtm, [this]() {
        m_model.HelpUtm();
        return false;
    });
    OnButton(helpLL, [this]() {
        m_model.HelpLL();
        return false;
    });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(datumRow);
    layout->addWidget(FieldGroup(this, QStringLiteral("UTM"), utmFields, toLL, helpUtm));
    layout->addWidget(FieldGroup(this, QStringLiteral("Latitude/Longitude"), llFields, toUtm, helpLL));
    layout->addLayout(pointRow);
    layout->addWidget(OkButtonBox([this]() { m_model.Keep(); }));
}

bool CUtmLLDlg::TakeControls()
{
    // Datum and zone are stored unchecked and before the numbers, so they reach the model even
    // when a number is refused. The zone is judged later, by the conversion that needs it.
    m_model.m_datum = m_datum->currentText().toStdString();
    m_model.m_zone = m_zone->text().toStdString();
    return TakeFields(m_model, m_fields);
}

void CUtmLLDlg::ShowValues()
{
    ShowFields(m_model, m_fields);
    // LLToUtm may have put a new zone into the model, so the zone edit is refreshed along with the
    // numbers.
    m_zone->setText(QString::fromStdString(m_model.m_zone));
    ShowHemisphere();
}

void CUtmLLDlg::ShowHemisphere()
{
    // Reads the edit and not the model, because while the user types the model still holds the
    // zone from the last TakeControls.
    m_hemisphere->setText(
        QString::fromStdString(CUtmLLDlgModel::HemisphereText(m_zone->text().toStdString())));
}

CStatePlaneDlg::CStatePlaneDlg(CStatePlaneDlgModel &model, QWidget *parent) : CCoordDlgBase(parent), m_model(model)
{
    setWindowTitle(QStringLiteral("State Plane Coordinate Conversion"));

    auto *zoneGroup = new QGroupBox(QStringLiteral("Select State Plane"), this);
    m_zone = new QComboBox(zoneGroup);
    m_zone->setEditable(true);
    // Pressing Enter on typed text must not add it to the list, which would then no longer match
    // the model's zone list.
    m_zone->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string &entry : model.m_zoneList)
        m_zone->addItem(QString::fromStdString(entry));
    // The index is set first because selecting an entry overwrites the edit text; the model's own
    // zone text then goes on top, whether or not it equals an entry.
    m_zone->setCurrentIndex(model.m_selected);
    m_zone->setEditText(QString::fromStdString(model.m_zone));
    // Radio buttons with the same parent exclude each other, so checking one is enough. Datum 0
    // selects NAD27 and other values NAD83.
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
    // Comes after the items for the same reason as the zone text: adding "Meters" to the empty box
    // would otherwise replace the model's unit.
    m_unit->setEditText(QString::fromStdString(model.m_unit));

    MakeFields(this, model, m_fields);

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
    for (QPushButton *button : {pointsToLL, pointsToSpl})
        button->setEnabled(model.HasControlPoints());

    OnButton(toLL, [this]() { return m_model.SplToLL(); });
    OnButton(toSpl, [this]() { return m_model.LLToSpl(); });
    OnButton(pointsToSpl, [this]() { return m_model.ConvertControlPointsToSpl(); });
    OnButton(pointsToLL, [this]() { return m_model.ConvertControlPointsToLL(); });
    OnButton(helpSpl, [this]() {
        m_model.HelpSpl();
        return false;
    });
    OnButton(helpLL, [this]() {
        m_model.HelpLL();
        return false;
    });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(zoneGroup);
    layout->addWidget(FieldGroup(this, QStringLiteral("State Plane"), splFields, toLL, helpSpl));
    layout->addWidget(FieldGroup(this, QStringLiteral("Latitude/Longitude"), llFields, toSpl, helpLL));
    layout->addLayout(pointRow);
    layout->addWidget(OkButtonBox([this]() { m_model.Keep(); }));
}

bool CStatePlaneDlg::TakeControls()
{
    m_model.m_zone = m_zone->currentText().toStdString();
    // Maps the buttons back to the coding the constructor reads: 0 for NAD27, 1 for NAD83.
    m_model.m_datum = m_nad27->isChecked() ? 0 : 1;
    m_model.m_unit = m_unit->currentText().toStdString();
    return TakeFields(m_model, m_fields);
}

void CStatePlaneDlg::ShowValues()
{
    // Only the number fields are rewritten; the zone, datum and unit controls stay as the user
    // left them.
    ShowFields(m_model, m_fields);
}
