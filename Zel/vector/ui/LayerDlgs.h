// The Qt windows of the layer dialogs over their models (vector/LayerDlgModel.h):
// "Layer Management" with its drawn layer rows, "Layer Manipulate" and
// "Set Vector Display Colors By Layer".
#ifndef ZEL_VECTOR_UI_LAYERDLGS_H
#define ZEL_VECTOR_UI_LAYERDLGS_H

#include <vector>

#include <QDialog>
#include <QStyledItemDelegate>

#include "vector/LayerDlgModel.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QRadioButton;

// Paints a layer row: name, hatch swatch, flags and a stroke of the
// layer's pen, on the highlight when selected.
class CLayerRowDelegate : public QStyledItemDelegate {
public:
    CLayerRowDelegate(const CLayerList &layers, QObject *parent) : QStyledItemDelegate(parent), m_layers(layers) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    const CLayerList &m_layers;
};

// The line style and fill hatch choosers the layer manager uses.
class CQtLayerStylePrompts : public CLayerStylePrompts {
public:
    explicit CQtLayerStylePrompts(QWidget *parent) : m_parent(parent) {}
    bool ChooseLineType(int &style, float &width, const std::string &unitName) override;
    bool ChooseFillHatch(int &hatch) override;

private:
    QWidget *m_parent;
};

class CLayerManDlg : public QDialog {
    Q_OBJECT

public:
    // paperSpace, resolution and unitName: the units the line type dialog shows.
    CLayerManDlg(CLayerManModel &model, CLayerStylePrompts &prompts, BOOL paperSpace, float resolution,
                 const std::string &unitName, QWidget *parent = nullptr);

    QListWidget *List() const { return m_list; }
    QLineEdit *NameEdit() const { return m_name; }
    // The selected rows in the order they were selected.
    std::vector<int> SelectedRows() const;
    // Presses the button of that text ("&Add Layer", "OK", ...).
    void Press(const QString &text);
    void done(int result) override;

private:
    void Refresh();
    void Run(BOOL (CLayerManModel::*op)(const std::vector<int> &));

    CLayerManModel &m_model;
    CLayerStylePrompts &m_prompts;
    BOOL m_paper;
    float m_resolution;
    std::string m_unit;
    QListWidget *m_list;
    QLineEdit *m_name;
};

class CLayerOpDlg : public QDialog {
    Q_OBJECT

public:
    explicit CLayerOpDlg(CLayerOpModel &model, QWidget *parent = nullptr);
    QListWidget *From() const { return m_from; }
    QListWidget *To() const { return m_to; }
    QCheckBox *LinesBox() const { return m_checks[0]; }
    QRadioButton *MoveRadio() const { return m_move; }
    void accept() override;

private:
    CLayerOpModel &m_model;
    QListWidget *m_from;
    QListWidget *m_to;
    QCheckBox *m_checks[3];
    QRadioButton *m_move;
};

class CLayerColorDlg : public QDialog {
    Q_OBJECT

public:
    explicit CLayerColorDlg(int choice, QWidget *parent = nullptr);
    int Choice() const;
    void SetChoice(int choice);

private:
    QRadioButton *m_radios[3];
};

#endif
