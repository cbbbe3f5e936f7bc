// The Qt dialogs of the point and text block editors: "Current ID Value",
// "Delete Lines In Text Blocks" and "OCR Training Dialog", installed for
// the tools through CFeatureToolDialogs.
#ifndef ZEL_VIEW_UI_FEATURETOOLDLGS_H
#define ZEL_VIEW_UI_FEATURETOOLDLGS_H

#include <QDialog>

#include "view/FeatureToolDialogs.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

class CChainIDDialog : public QDialog {
    Q_OBJECT

public:
    CChainIDDialog(CCurrentIdModel &model, QWidget *parent = nullptr);

private:
    void OnOk();

    CCurrentIdModel &m_model;
    QLineEdit *m_id;
    QCheckBox *m_increment;
    QLineEdit *m_step;
};

class CTextDeleteDlg : public QDialog {
    Q_OBJECT

public:
    CTextDeleteDlg(CTextDeleteModel &model, QWidget *parent = nullptr);

private:
    CTextDeleteModel &m_model;
    QRadioButton *m_within;
    QRadioButton *m_crossing;
};

class COCRChar : public QDialog {
    Q_OBJECT

public:
    COCRChar(COcrCharModel &model, QWidget *parent = nullptr);

private:
    COcrCharModel &m_model;
    QLineEdit *m_character;
};

void InstallFeatureToolDialogs();

#endif
