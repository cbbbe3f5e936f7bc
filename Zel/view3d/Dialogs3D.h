// The Qt widgets over the 3-D window's dialog models (View3DMath.h):
// "3D Setting", "Drape Setting", "3D Scale Dialog", "Animation Pace", and
// the drape rectangle question of Image Drape.
#ifndef ZEL_VIEW3D_DIALOGS3D_H
#define ZEL_VIEW3D_DIALOGS3D_H

#include <QDialog>

#include "view/View3DMath.h"

// These names serve only as pointer types below, so code that uses the widgets has to include the
// Qt headers itself.
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

// Takes a settings target besides its model, so that it can act on the 3-D view while it is still
// open.
class C3dDialog : public QDialog {
    Q_OBJECT

public:
    C3dDialog(C3dDialogModel &model, C3dSettingsTarget &view, QWidget *parent = nullptr);

    QSlider *ZoomSlider() const { return m_zoom; }
    QSlider *AzimuthSlider() const { return m_azimuth; }
    QSlider *ApexSlider() const { return m_apex; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void TakeSliders();
    void ShowTexts();

    // Both are held by reference and not owned: model and view must outlive the dialog.
    C3dDialogModel &m_model;
    C3dSettingsTarget &m_view;
    QSlider *m_zoom;
    QSlider *m_azimuth;
    QSlider *m_apex;
    QLabel *m_zoomText;
    QLabel *m_azimuthText;
    QLabel *m_apexText;
};

class CDrapeSetDlg : public QDialog {
    Q_OBJECT

public:
    explicit CDrapeSetDlg(CDrapeSetModel &model, QWidget *parent = nullptr);

    QCheckBox *DrapeBox() const { return m_drape; }
    QCheckBox *MixtureBox() const { return m_mixture; }
    QRadioButton *ColorButton() const { return m_color; }
    QRadioButton *GreyButton() const { return m_grey; }

private:
    void TakeEntries();
    void Enable();

    CDrapeSetModel &m_model;
    QCheckBox *m_drape;
    QCheckBox *m_mixture;
    QRadioButton *m_color;
    QRadioButton *m_grey;
};

// COpenGLView::OnScale takes over either value only when it is above zero.
class CVertScaleDlg : public QDialog {
    Q_OBJECT

public:
    explicit CVertScaleDlg(CVertScaleModel &model, QWidget *parent = nullptr);

private:
    void OnApply();

    CVertScaleModel &m_model;
    QLineEdit *m_scale;
    QLineEdit *m_cellSize;
};

// After OK, COpenGLView::OnPace hands the model's pace to the animation and starts the timer if
// SetPace returns true.
class CTimerPace : public QDialog {
    Q_OBJECT

public:
    explicit CTimerPace(CTimerPaceModel &model, QWidget *parent = nullptr);

private:
    void OnOk();

    CTimerPaceModel &m_model;
    QLineEdit *m_pace;
};

class CDrapeRectDlg : public QDialog {
    Q_OBJECT

public:
    explicit CDrapeRectDlg(CDrapeRectModel &model, QWidget *parent = nullptr);

private:
    void OnOk();

    CDrapeRectModel &m_model;
    QRadioButton *m_entire;
    QRadioButton *m_region;
    // Indices 2 and 3 are bottom and right, the reverse of RECT's member order, so the fields
    // can't be filled by walking a RECT.
    QLineEdit *m_fields[4]; // left, top, bottom, right
};

#endif
