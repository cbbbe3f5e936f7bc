// The two coordinate converters, "UTM - Latitude/Longitude Conversion" and
// "State Plane Coordinate Conversion", bound to their models. Every button
// takes the controls into the model first and shows its values afterwards.
#ifndef ZEL_GEOREF_UI_COORDDLGS_H
#define ZEL_GEOREF_UI_COORDDLGS_H

#include <QDialog>
#include <QString>

#include "georef/StatePlaneDlgModel.h"
#include "georef/UtmLLDlgModel.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The four number fields both converters have.
struct CoordEdits {
    QLineEdit *edit[4] = {nullptr, nullptr, nullptr, nullptr}; // by CoordField
    QLineEdit *operator[](CoordField f) const { return edit[static_cast<int>(f)]; }
};

class CUtmLLDlg : public QDialog {
    Q_OBJECT

public:
    CUtmLLDlg(CUtmLLDlgModel &model, QWidget *parent);

    QComboBox *DatumCombo() const { return m_datum; }
    QLineEdit *ZoneEdit() const { return m_zone; }
    QLineEdit *FieldEdit(CoordField f) const { return m_fields[f]; }
    // By its text ("UTM to LL", "Convert Control Points to UTM", ...).
    QPushButton *Button(const QString &text) const;

private:
    bool TakeControls();
    void ShowValues();
    void Connect(QPushButton *button, bool (CUtmLLDlgModel::*action)());

    CUtmLLDlgModel &m_model;
    QComboBox *m_datum;
    QLineEdit *m_zone;
    CoordEdits m_fields;
};

class CStatePlaneDlg : public QDialog {
    Q_OBJECT

public:
    CStatePlaneDlg(CStatePlaneDlgModel &model, QWidget *parent);

    QComboBox *ZoneCombo() const { return m_zone; }
    QComboBox *UnitCombo() const { return m_unit; }
    QRadioButton *Nad27Button() const { return m_nad27; }
    QRadioButton *Nad83Button() const { return m_nad83; }
    QLineEdit *FieldEdit(CoordField f) const { return m_fields[f]; }
    QPushButton *Button(const QString &text) const;

private:
    bool TakeControls();
    void ShowValues();
    void Connect(QPushButton *button, bool (CStatePlaneDlgModel::*action)());

    CStatePlaneDlgModel &m_model;
    QComboBox *m_zone, *m_unit;
    QRadioButton *m_nad27, *m_nad83;
    CoordEdits m_fields;
};

#endif
