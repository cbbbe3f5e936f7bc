// The dialogs of the image combinations and the background removal, each a
// thin widget over its model (raster/CombineDlgModels.h): "Remove
// Background", "Colorize Image Dialog", "Color Fusion Dialog" and "Image
// Mosaic Dialog". DoModal puts the model into the controls, runs the
// dialog and leaves the controls' values in the model after OK.
#ifndef ZEL_RASTER_UI_COMBINEDLGS_H
#define ZEL_RASTER_UI_COMBINEDLGS_H

#include <QDialog>

#include "raster/CombineDlgModels.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

class CBackgroundDlg : public QDialog {
    Q_OBJECT
public:
    explicit CBackgroundDlg(QWidget *parent = nullptr);
    CBackgroundDlgModel m_model;
    bool DoModal();
    void done(int result) override;
    // The controls' values into the model.
    void Take();

private:
    QSpinBox *m_thickness;
};

class CColorizeDlg : public QDialog {
    Q_OBJECT
public:
    explicit CColorizeDlg(QWidget *parent = nullptr);
    CColorizeDlgModel m_model;
    bool DoModal();
    void done(int result) override;
    // The controls' values into the model.
    void Take();

private:
    void Show();
    void Browse(QLineEdit *edit);
    QLineEdit *m_rgb, *m_red, *m_green, *m_blue;
    QPushButton *m_rgbButton, *m_redButton, *m_greenButton, *m_blueButton;
};

class CFusionDlg : public QDialog {
    Q_OBJECT
public:
    explicit CFusionDlg(QWidget *parent = nullptr);
    CFusionDlgModel m_model;
    bool DoModal();
    void done(int result) override;
    // The controls' values into the model.
    void Take();

private:
    QLineEdit *m_red, *m_green, *m_blue;
};

class CMosaicDlg : public QDialog {
    Q_OBJECT
public:
    explicit CMosaicDlg(QWidget *parent = nullptr);
    CMosaicDlgModel m_model;
    bool DoModal();
    void done(int result) override;
    // The controls' values into the model.
    void Take();

private:
    void Show();
    QSpinBox *m_columns, *m_rows;
    QCheckBox *m_geo, *m_overlap;
    QDoubleSpinBox *m_left, *m_top;
    QLabel *m_count;
    QListWidget *m_list;
};

// The dialogs above for the commands (CCombineDialogs), over the active
// window, unless other dialogs are installed already.
void InstallQtCombineDialogs();

#endif
