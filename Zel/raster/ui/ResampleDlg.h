// "Image Resampling": the current and new size, the factor on a scroll bar
// and the direction, bound to CResampleDlgModel.
#ifndef ZEL_RASTER_UI_RESAMPLEDLG_H
#define ZEL_RASTER_UI_RESAMPLEDLG_H

#include <QDialog>

#include "raster/ResampleDlgModel.h"

class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollBar;

class CResampleDlg : public QDialog {
    Q_OBJECT

public:
    CResampleDlg(CResampleDlgModel &model, QWidget *parent);

    QScrollBar *FactorBar() const { return m_bar; }
    QRadioButton *UpButton() const { return m_up; }

private:
    void ShowNewSize();
    void OnOk();

    CResampleDlgModel &m_model;
    QLabel *m_newCols, *m_newRows, *m_newSize;
    QLineEdit *m_factor;
    QScrollBar *m_bar;
    QRadioButton *m_down, *m_up;
};

#endif
