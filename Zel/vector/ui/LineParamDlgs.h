// The one Qt widget of the line dialogs (vector/LineParamDlgModels.h and
// the snap and line editing models): it lays out the model's fields with
// form layouts in their group boxes, and its Apply, OK, Cancel and Help
// buttons press the model's buttons with the texts of the controls.
#ifndef ZEL_VECTOR_UI_LINEPARAMDLGS_H
#define ZEL_VECTOR_UI_LINEPARAMDLGS_H

#include <string>
#include <vector>

#include <QDialog>

class CLineDlgModel;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CLineParamDlg : public QDialog {
    Q_OBJECT

public:
    CLineParamDlg(CLineDlgModel &model, QWidget *parent = nullptr);

    // The texts of the controls in the model's field order.
    std::vector<std::string> Texts() const;
    // Puts the model's values into the controls (no change is reported).
    void ShowModel();

    // The control of a field by its resource number (null when none).
    QLineEdit *Edit(int control) const;
    QCheckBox *Check(int control) const;
    QButtonGroup *Radios(int control) const;
    QPushButton *ApplyButton() const { return m_apply; }
    QPushButton *HelpButton() const { return m_help; }

    void OnApply();
    void OnOk();
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Control {
        QLineEdit *edit = nullptr;
        QCheckBox *check = nullptr;
        QButtonGroup *radios = nullptr;
        QLabel *label = nullptr;
    };
    void FocusRefused();

    CLineDlgModel &m_model;
    std::vector<Control> m_controls;
    QPushButton *m_apply = nullptr;
    QPushButton *m_help = nullptr;
    bool m_loading = false;
    bool m_placed = false;
};

// Makes the view's line dialog commands show this widget (CLineDialogs);
// the desktop program calls it once.
void InstallLineDialogs();

#endif
