// The image editor's windows: "Define Pixel Value To Draw" and "Map Pixel
// Values" over their models (view/PixelToolDlgModels.h), the value asked
// for a fill, and the desktop's CPixelToolDialogs.
#ifndef ZEL_VIEW_UI_PIXELTOOLDLGS_H
#define ZEL_VIEW_UI_PIXELTOOLDLGS_H

#include <QDialog>

#include "view/PixelToolDlgModels.h"

class QLabel;
class QLineEdit;
class QPushButton;

class CPixelDialog : public QDialog {
    Q_OBJECT

public:
    CPixelDialog(CPixelDlgModel &model, QWidget *parent);

    QLineEdit *PenEdit() const { return m_pen; }
    QLabel *ValueLabel() const { return m_valueText; }
    QPushButton *DefineButton() const { return m_define; }

private:
    void ShowValue();
    void Define();

    CPixelDlgModel &m_model;
    QLabel *m_typeText;
    QLabel *m_valueText;
    QLabel *m_swatch;
    QLineEdit *m_pen;
    QPushButton *m_define;
};

class CMapPixDlg : public QDialog {
    Q_OBJECT

public:
    CMapPixDlg(CMapPixDlgModel &model, QWidget *parent);

    QLineEdit *FieldEdit(CMapPixDlgModel::Field f) const { return m_fields[f]; }

private:
    CMapPixDlgModel &m_model;
    QLineEdit *m_fields[CMapPixDlgModel::kFieldCount];
};

// A value for the image: 0 to 255, or 0 and 1 for a bilevel image; false
// on Cancel.
bool AskPixelValueDialog(const CRasterImage &image, int *value, QWidget *parent);

void InstallPixelToolDialogs();

#endif
