// "Extract Image Color Features": the modeless window over the colour
// feature model (raster/FeatureDlgModel.h). The grid shows the model's rows
// (the header row as column titles, the number column painted in each
// feature's mean colour); the buttons call the model and, for Add, OK and
// Vectorize, reach the view's selection, image and Auto Vectorize.
#ifndef ZEL_VIEW_UI_FEATUREDLG_H
#define ZEL_VIEW_UI_FEATUREDLG_H

#include <QDialog>
#include <QPointer>

#include "raster/FeatureDlgModel.h"

class CZelView;
class QPushButton;
class QTableWidget;

class CFeatureDlg : public QDialog {
public:
    // view may be null: the buttons that need it then do nothing.
    CFeatureDlg(CZelView *view, QWidget *parent);

    CFeatureDlgModel &Model() { return m_model; }
    QTableWidget *Grid() const { return m_grid; }
    QPushButton *Button(const QString &text) const;

    void OnAdd();
    void OnDelete();
    void OnOpen();
    void OnSave();
    void OnVectorize();
    void accept() override;

private:
    // The grid from the model's rows (edits are not fed back meanwhile).
    void ShowRows();

    QPointer<CZelView> m_view;
    CFeatureDlgModel m_model;
    QTableWidget *m_grid;
    bool m_showing = false;
};

// Makes Image > Color Features open this window.
void InstallFeatureDialog();

#endif
