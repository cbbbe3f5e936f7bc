// "Adjust Vector Data Orientation" over vector/FlipDlgModel.h: the three
// "Data Types" boxes and the buttons that act at once; OK closes.
#ifndef ZEL_VECTOR_UI_FLIPDLG_H
#define ZEL_VECTOR_UI_FLIPDLG_H

#include <QDialog>

#include "vector/FlipDlgModel.h"

class QCheckBox;
class QPushButton;

class CFlipDlg : public QDialog {
    Q_OBJECT

public:
    CFlipDlg(CFlipDlgModel &model, QWidget *parent = nullptr);

    QCheckBox *LinesBox() const { return m_lines; }
    QCheckBox *PointsBox() const { return m_points; }
    QCheckBox *NotesBox() const { return m_notes; }
    QPushButton *FlipVerticalButton() const { return m_flipVertical; }
    QPushButton *FlipHorizontalButton() const { return m_flipHorizontal; }
    QPushButton *RotateButton() const { return m_rotate; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The boxes into the model before a button acts.
    void TakeBoxes();

    CFlipDlgModel &m_model;
    QCheckBox *m_lines, *m_points, *m_notes;
    QPushButton *m_flipVertical, *m_flipHorizontal, *m_rotate;
    bool m_placed = false;
};

#endif
