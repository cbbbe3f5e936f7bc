// "Control Point Statistics" and "Control Point", bound to their models
// (georef/ControlPtStats.h), and the desktop's CControlPointDialogs.
#ifndef ZEL_GEOREF_UI_CTRLPTDLGS_H
#define ZEL_GEOREF_UI_CTRLPTDLGS_H

#include <QDialog>

#include "georef/ControlPtStats.h"

class QComboBox;
class QLineEdit;

class CCtrlPtStatDlg : public QDialog {
    Q_OBJECT

public:
    // Opens the model (the fit, the first point) once the window is made.
    CCtrlPtStatDlg(CCtrlPtStatModel &model, QWidget *parent);

    QComboBox *PointCombo() const { return m_points; }
    QLineEdit *FieldEdit(CCtrlPtStatModel::Field f) const { return m_fields[f]; }

private:
    void ShowFields();

    CCtrlPtStatModel &m_model;
    QComboBox *m_points;
    QLineEdit *m_fields[CCtrlPtStatModel::kFieldCount];
};

class CDialogCntrlPt : public QDialog {
    Q_OBJECT

public:
    CDialogCntrlPt(CCtrlPtDlgModel &model, QWidget *parent);

    QLineEdit *FieldEdit(CCtrlPtDlgModel::Field f) const { return m_fields[f]; }

private:
    CCtrlPtDlgModel &m_model;
    QLineEdit *m_fields[CCtrlPtDlgModel::kFieldCount];
};

// Installs the two windows as the program's control-point dialogs (once).
void InstallControlPointDialogs();

#endif
