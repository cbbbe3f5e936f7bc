// The two coordinate converters, "UTM - Latitude/Longitude Conversion" and
// "State Plane Coordinate Conversion", bound to their models. Every button
// takes the controls into the model first and shows its values afterwards.
#ifndef ZEL_GEOREF_UI_COORDDLGS_H
#define ZEL_GEOREF_UI_COORDDLGS_H

#include <functional>

#include <QDialog>
#include <QString>

#include "georef/StatePlaneDlgModel.h"
#include "georef/UtmLLDlgModel.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The four number fields both converters have.
struct CoordEdits {
    QLineEdit *edit[4] = {nullptr, nullptr, nullptr, nullptr}; // by CoordField
    QLineEdit *operator[](CoordField f) const { return edit[static_cast<int>(f)]; }
};

// What both converters do around their buttons.
class CCoordDlgBase : public QDialog {
public:
    QLineEdit *FieldEdit(CoordField f) const { return m_fields[f]; }
    // By its text ("UTM to LL", "Convert Control Points to UTM", ...).
    QPushButton *Button(const QString &text) const;

protected:
    explicit CCoordDlgBase(QWidget *parent) : QDialog(parent) {}
    // The controls into the model; false when a field is refused.
    virtual bool TakeControls() = 0;
    virtual void ShowValues() = 0;
    // The button takes the controls, runs action and shows the values when
    // it gives true.
    void OnButton(QPushButton *button, std::function<bool()> action);
    // OK takes the controls and keeps them for the run.
    QWidget *OkButtonBox(std::function<void()> keep);

    CoordEdits m_fields;
};

class CUtmLLDlg : public CCoordDlgBase {
    Q_OBJECT

public:
    CUtmLLDlg(CUtmLLDlgModel &model, QWidget *parent);

    QComboBox *DatumCombo() const { return m_datum; }
    QLineEdit *ZoneEdit() const { return m_zone; }
    // The hemisphere the typed zone is read in.
    QLabel *HemisphereLabel() const { return m_hemisphere; }

private:
    bool TakeControls() override;
    void ShowValues() override;
    void ShowHemisphere();

    CUtmLLDlgModel &m_model;
    QComboBox *m_datum;
    QLineEdit *m_zone;
    QLabel *m_hemisphere;
};

class CStatePlaneDlg : public CCoordDlgBase {
    Q_OBJECT

public:
    CStatePlaneDlg(CStatePlaneDlgModel &model, QWidget *parent);

    QComboBox *ZoneCombo() const { return m_zone; }
    QComboBox *UnitCombo() const { return m_unit; }
    QRadioButton *Nad27Button() const { return m_nad27; }
    QRadioButton *Nad83Button() const { return m_nad83; }

private:
    bool TakeControls() override;
    void ShowValues() override;

    CStatePlaneDlgModel &m_model;
    QComboBox *m_zone, *m_unit;
    QRadioButton *m_nad27, *m_nad83;
};

#endif
