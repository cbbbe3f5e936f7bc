// "Grid Cell Size" and "DEM Setting" over the models of
// formats/GridDlgModel.h and formats/DemDlgModel.h: the cell-size slider
// with its node counts, the output file with Browse, and for the DEM the
// quadrangle name, unit codes and corner coordinates.
#ifndef ZEL_FORMATS_UI_GRIDDLGS_H
#define ZEL_FORMATS_UI_GRIDDLGS_H

#include <QDialog>

#include "formats/DemDlgModel.h"
#include "formats/GridDlgModel.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QVBoxLayout;

// The part both dialogs share: slider, its three texts, the file and Browse.
class CGridCellPanel : public QWidget {
    Q_OBJECT

public:
    CGridCellPanel(CGridCellModel &model, const char *fileLabel, const char *filter, QWidget *parent);

    QSlider *Slider() const { return m_slider; }
    QLabel *CellSizeLabel() const { return m_cellSize; }
    QLabel *ColumnsLabel() const { return m_columns; }
    QLabel *RowsLabel() const { return m_rows; }
    QLabel *PathLabel() const { return m_path; }
    QPushButton *Browse() const { return m_browse; }

private:
    static constexpr int kPathWidth = 320;
    void ShowCounts();
    void ShowPath();

    CGridCellModel &m_model;
    QSlider *m_slider;
    QLabel *m_cellSize;
    QLabel *m_columns;
    QLabel *m_rows;
    QLabel *m_path;
    QPushButton *m_browse;
};

class CGridDlg : public QDialog {
    Q_OBJECT

public:
    CGridDlg(CGridDlgModel &model, QWidget *parent = nullptr);
    CGridCellPanel *Panel() const { return m_panel; }

private:
    CGridCellPanel *m_panel;
};

class CDemDlg : public QDialog {
    Q_OBJECT

public:
    CDemDlg(CDemDlgModel &model, QWidget *parent = nullptr);
    CGridCellPanel *Panel() const { return m_panel; }
    QLineEdit *QuadNameEdit() const { return m_quadName; }
    QLineEdit *GroundUnitsEdit() const { return m_groundUnits; }
    QLineEdit *ElevationUnitsEdit() const { return m_elevationUnits; }
    // 0..7: x and y of the upper-left, upper-right, lower-left and
    // lower-right corners.
    QLineEdit *CornerEdit(int i) const { return m_corners[i]; }
    void accept() override;

private:
    CDemDlgModel &m_model;
    CGridCellPanel *m_panel;
    QLineEdit *m_quadName;
    QLineEdit *m_groundUnits;
    QLineEdit *m_elevationUnits;
    QLineEdit *m_corners[8];
};

// Installs the Qt dialogs as the grid commands' and exports' dialogs (once).
void InstallElevationGridDialogs();

#endif
