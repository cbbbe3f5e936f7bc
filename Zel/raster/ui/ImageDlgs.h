// The Qt dialogs over the image dialog models: "Import Image Dialog",
// "Image Contrast", "Define Color Palette", "Color Classification", "Image
// Attributes", "Set Image Colors ", and the pixel value dialogs "Define
// Binary Value", "Define Pixel Value" and "Define Color Pixel Value". Each
// binds its controls to its model with layouts; the rules are the model's.
#ifndef ZEL_RASTER_UI_IMAGEDLGS_H
#define ZEL_RASTER_UI_IMAGEDLGS_H

#include <QDialog>
#include <QWidget>

#include "raster/ContrastDlgModel.h"
#include "raster/HeaderDlgModel.h"
#include "raster/ImageDlgModels.h"
#include "raster/PaletteDlgModel.h"
#include "raster/PixelValueDlgModel.h"

class CRangeSlider;
class CZelView;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;

class CHeaderDlg : public QDialog {
    Q_OBJECT

public:
    explicit CHeaderDlg(CHeaderDlgModel &model, QWidget *parent = nullptr);

    QLineEdit *HeaderEdit() const { return m_header; }
    QLineEdit *DataEdit() const { return m_data; }
    QLineEdit *ColumnsEdit() const { return m_columns; }
    QLineEdit *RowsEdit() const { return m_rows; }
    QLineEdit *PlanesEdit() const { return m_planes; }
    QLineEdit *SkipEdit() const { return m_skip; }
    int Photometric() const;

    // The controls' values into the model; false with the message of the
    // first field that is not a number.
    bool TakeControls();
    void ShowValues();
    void OnBrowseHeader();
    void OnBrowseData();
    void OnSaveHeader();
    void OnOK();

private:
    CHeaderDlgModel &m_model;
    QLineEdit *m_header, *m_data, *m_columns, *m_rows, *m_planes, *m_skip;
    QButtonGroup *m_photometric;
};

class CContrastDialog : public QDialog {
    Q_OBJECT

public:
    // view: where the range shows as the slider moves (may be null).
    CContrastDialog(CZelView *view, CContrastDlgModel &model, QWidget *parent = nullptr);

    CRangeSlider *Slider() const { return m_slider; }
    QLineEdit *LowEdit() const { return m_low; }
    QLineEdit *HighEdit() const { return m_high; }
    void OnRangeChanged();

private:
    CZelView *m_view;
    CContrastDlgModel &m_model;
    CRangeSlider *m_slider;
    QLineEdit *m_low, *m_high;
};

// The 16 x 16 cells of the palette and the selection dragged over them.
class CPaletteArea : public QWidget {
    Q_OBJECT

public:
    CPaletteArea(CPaletteDlgModel &model, QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(256, 256); }
    QSize minimumSizeHint() const override { return QSize(128, 128); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    POINT Clamped(const QPoint &p) const;
    CPaletteDlgModel &m_model;
    bool m_dragging = false;
    POINT m_start{0, 0};
};

class CPaletteDlg : public QDialog {
    Q_OBJECT

public:
    CPaletteDlg(CZelView *view, CPaletteDlgModel &model, QWidget *parent = nullptr);

    CPaletteArea *Area() const { return m_area; }
    QLabel *RangeLabel() const { return m_range; }
    void OnApply();
    void OnPickColor();
    void OnOpenPalette();
    void OnSavePalette();
    void OnReset();

private:
    CZelView *m_view;
    CPaletteDlgModel &m_model;
    CPaletteArea *m_area;
    QLabel *m_range;
};

class CClusterDlg : public QDialog {
    Q_OBJECT

public:
    explicit CClusterDlg(CClusterDlgModel &model, QWidget *parent = nullptr);
    QLineEdit *ColoursEdit() const { return m_colours; }
    QLineEdit *IterationsEdit() const { return m_iterations; }
    void OnOK();

private:
    CClusterDlgModel &m_model;
    QLineEdit *m_colours, *m_iterations;
};

class CImageInfoDlg : public QDialog {
    Q_OBJECT

public:
    explicit CImageInfoDlg(CImageInfoDlgModel &model, QWidget *parent = nullptr);
    QLineEdit *ResolutionEdit() const { return m_resolution; }
    QComboBox *UnitBox() const { return m_unit; }
    QCheckBox *ApplyBox() const { return m_apply; }
    QLineEdit *TypeEdit() const { return m_type; }
    void OnOK();

private:
    CImageInfoDlgModel &m_model;
    QLineEdit *m_resolution, *m_type;
    QComboBox *m_unit;
    QCheckBox *m_apply;
};

class CImageColorDlg : public QDialog {
    Q_OBJECT

public:
    explicit CImageColorDlg(CImageColorDlgModel &model, QWidget *parent = nullptr);
    QFrame *ForegroundSwatch() const { return m_swatch[0]; }
    QFrame *BackgroundSwatch() const { return m_swatch[1]; }
    void OnForeground();
    void OnBackground();

private:
    void PaintSwatches();
    CImageColorDlgModel &m_model;
    QFrame *m_swatch[2];
};

class CPixValueDialog : public QDialog {
    Q_OBJECT

public:
    explicit CPixValueDialog(CPixValueDlgModel &model, QWidget *parent = nullptr);
    QLabel *ValueLabel() const { return m_text; }
    void OnReverse();

private:
    CPixValueDlgModel &m_model;
    QLabel *m_text;
};

class CPix8Dialig : public QDialog {
    Q_OBJECT

public:
    explicit CPix8Dialig(CPix8DlgModel &model, QWidget *parent = nullptr);
    QLineEdit *ValueEdit() const { return m_value; }
    void OnOK();

private:
    CPix8DlgModel &m_model;
    QLineEdit *m_value;
};

class CPixRGBDialog : public QDialog {
    Q_OBJECT

public:
    explicit CPixRGBDialog(CPixRGBDlgModel &model, QWidget *parent = nullptr);
    QLineEdit *RedEdit() const { return m_red; }
    QLineEdit *GreenEdit() const { return m_green; }
    QLineEdit *BlueEdit() const { return m_blue; }
    void OnOK();

private:
    CPixRGBDlgModel &m_model;
    QLineEdit *m_red, *m_green, *m_blue;
};

// Installs these dialogs for the view's image commands, the pixel tools and
// File > Import Raw Image (called once by the desktop program).
void InstallImageDialogs();

#endif
