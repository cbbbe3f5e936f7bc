// "Set Image Thresholds": a range slider for the grey range (or red), and
// for RGB images two more for green and blue, each between read-only edits
// of its low and high value; "Show Image" and "Color" change how the view's
// live preview looks. The values live in a CThresholdDlgModel.
#ifndef ZEL_RASTER_UI_THRESHOLDDLG_H
#define ZEL_RASTER_UI_THRESHOLDDLG_H

#include <QDialog>

#include "raster/ThresholdDlgModel.h"

class CRangeSlider;
class CZelView;
class QCheckBox;
class QLineEdit;
class QPushButton;

class CThresholdDlg : public QDialog {
    Q_OBJECT

public:
    // view: where the preview shows (may be null).
    CThresholdDlg(CZelView *view, CThresholdDlgModel &model, QWidget *parent = nullptr);

    CRangeSlider *Slider(CThresholdDlgModel::Channel c) const { return m_sliders[c]; }
    QLineEdit *LowEdit(CThresholdDlgModel::Channel c) const { return m_low[c]; }
    QLineEdit *HighEdit(CThresholdDlgModel::Channel c) const { return m_high[c]; }
    QCheckBox *ShowImageBox() const { return m_show; }

    // The model's values into the controls.
    void UpdateControls();

private:
    void OnRangeChanged();
    void OnLevelTyped(int channel, bool high);
    void OnShowImage();
    void OnColor();
    void Preview();

    CZelView *m_view;
    CThresholdDlgModel &m_model;
    CRangeSlider *m_sliders[3];
    QLineEdit *m_low[3];
    QLineEdit *m_high[3];
    QCheckBox *m_show;
};

#endif
