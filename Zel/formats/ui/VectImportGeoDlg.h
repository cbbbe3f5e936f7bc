// "Import Geo-Coded Vector File": the control-point or world file, the
// transform kind and the vector file, over the model of
// formats/VectImportGeo.h. OK keeps the dialog open with the model's
// message while a path is missing.
#ifndef ZEL_FORMATS_UI_VECTIMPORTGEODLG_H
#define ZEL_FORMATS_UI_VECTIMPORTGEODLG_H

#include <QDialog>

#include "formats/VectImportGeo.h"

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CVectImportGeoDlg : public QDialog {
    Q_OBJECT

public:
    CVectImportGeoDlg(CVectImportGeo &model, QWidget *parent = nullptr);

    QLineEdit *ControlPointEdit() const { return m_controlPoints; }
    QLineEdit *VectorEdit() const { return m_vector; }
    QPushButton *ControlPointBrowse() const { return m_browseControlPoints; }
    QPushButton *VectorBrowse() const { return m_browseVector; }
    QRadioButton *TransformButton(int transform) const;
    void accept() override;

private:
    CVectImportGeo &m_model;
    QLineEdit *m_controlPoints;
    QLineEdit *m_vector;
    QPushButton *m_browseControlPoints;
    QPushButton *m_browseVector;
    QButtonGroup *m_transforms;
};

// Installs the Qt dialog as the geo-coded import's prompt (once).
void InstallVectImportGeoDialog();

#endif
