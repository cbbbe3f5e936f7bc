// The view's "Rotate Image" and "Define Image Region" dialogs, and the
// installation of the Qt dialogs of the geometric image commands.
#ifndef ZEL_VIEW_UI_IMAGEGEOMETRYDLGS_H
#define ZEL_VIEW_UI_IMAGEGEOMETRYDLGS_H

#include <QDialog>

#include "view/ImageGeometryDlgModels.h"

class QLineEdit;
class QRadioButton;

class CAngleDlg : public QDialog {
    Q_OBJECT

public:
    CAngleDlg(CAngleDlgModel &model, QWidget *parent);
    QLineEdit *AngleEdit() const { return m_angle; }
    QRadioButton *RightButton() const { return m_right; }

private:
    void OnOk();
    CAngleDlgModel &m_model;
    QRadioButton *m_left, *m_right;
    QLineEdit *m_angle;
};

class CRectDialog : public QDialog {
    Q_OBJECT

public:
    CRectDialog(CRectDlgModel &model, QWidget *parent);
    // Left, top, right, bottom.
    QLineEdit *Field(int i) const { return m_fields[i]; }

private:
    void OnOk();
    CRectDlgModel &m_model;
    QLineEdit *m_fields[4];
};

// Makes the geometric image commands ask through these dialogs (and the
// resampling and warp dialogs) unless other dialogs are installed.
void InstallImageGeometryDialogs();

#endif
