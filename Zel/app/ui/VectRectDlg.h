// "Define Vector Data Window" over app/VectRectDlgModel.h: the four edges
// of the workspace, "Default" for the extent of the data, and an OK that
// keeps the dialog open with a message while an edge is wrong.
#ifndef ZEL_APP_UI_VECTRECTDLG_H
#define ZEL_APP_UI_VECTRECTDLG_H

#include <QDialog>

#include "app/VectRectDlgModel.h"

class QLineEdit;
class QPushButton;

class CVectRectDlg : public QDialog {
    Q_OBJECT

public:
    CVectRectDlg(CVectRectDlgModel &model, QWidget *parent = nullptr);

    // The edit of a field (CVectRectDlgModel::Field).
    QLineEdit *Edit(int field) const { return m_edits[field]; }
    QPushButton *DefaultButton() const { return m_default; }
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ShowModel();

    CVectRectDlgModel &m_model;
    QLineEdit *m_edits[CVectRectDlgModel::kFieldCount];
    QPushButton *m_default;
    bool m_placed = false;
};

#endif
