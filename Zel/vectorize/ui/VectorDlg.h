// "Vectorize": the image source ("Map" or "CAD Drawing", or any text), the
// lines to extract ("Center Line" or "Boundary Line"), the use of the
// stored threshold and of the region-of-interest polygons; "Set
// Thresholds" opens the threshold dialog on the view; "Start" ends the
// dialog unless its model refuses. The values live in a CVectorDlgModel.
#ifndef ZEL_VECTORIZE_UI_VECTORDLG_H
#define ZEL_VECTORIZE_UI_VECTORDLG_H

#include <QDialog>

#include "vectorize/VectorDlgModel.h"

class CZelView;
class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;

class CVectorDlg : public QDialog {
    Q_OBJECT

public:
    CVectorDlg(CZelView *view, CVectorDlgModel &model, QWidget *parent = nullptr);

    // Data exchange: toDialog puts the model's values into the controls,
    // otherwise the controls' values go into the model; both ways the
    // check boxes are enabled by the model's rules.
    void UpdateData(bool toDialog);

    QComboBox *SourceBox() const { return m_source; }
    QRadioButton *CenterLine() const { return m_center; }
    QRadioButton *BoundaryLine() const { return m_boundary; }
    QCheckBox *ThresholdBox() const { return m_threshold; }
    QCheckBox *RoiBox() const { return m_roi; }
    QPushButton *SetThresholdsButton() const { return m_setThresholds; }
    QPushButton *StartButton() const { return m_start; }

    void OnSetThresholds();
    void OnStart();

private:
    CZelView *m_view;
    CVectorDlgModel &m_model;
    QComboBox *m_source;
    QRadioButton *m_center;
    QRadioButton *m_boundary;
    QCheckBox *m_threshold;
    QCheckBox *m_roi;
    QPushButton *m_setThresholds;
    QPushButton *m_start;
};

// Makes the view's Auto Vectorize and Set Image Thresholds commands show
// these dialogs (CVectorizeDialogs); the desktop program calls it once.
void InstallVectorizeDialogs();

#endif
