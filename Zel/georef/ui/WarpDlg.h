// "Image Warp Dialog": the transform method, the vertical flip, the scale
// and the estimated output size, bound to CWarpDlgModel.
#ifndef ZEL_GEOREF_UI_WARPDLG_H
#define ZEL_GEOREF_UI_WARPDLG_H

#include <QDialog>

#include "georef/WarpDlgModel.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

class CDlgWarp : public QDialog {
    Q_OBJECT

public:
    CDlgWarp(CWarpDlgModel &model, QWidget *parent);

    QLineEdit *ScaleEdit() const { return m_scale; }
    QRadioButton *TriangulationButton() const { return m_triangulation; }

private:
    // Takes the controls into the model; false (with the message shown)
    // when the scale is refused.
    bool TakeControls();
    void ShowEstimates();

    CWarpDlgModel &m_model;
    QRadioButton *m_bilinear, *m_triangulation;
    QCheckBox *m_flip;
    QLineEdit *m_scale, *m_width, *m_height, *m_bytes;
};

#endif
