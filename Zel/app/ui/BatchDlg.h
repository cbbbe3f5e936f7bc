// "Batch Vectorization": the Qt dialog over a CBatchDlgModel, and the main
// window's command Vector > Batch Vectorize... that opens it.
#ifndef ZEL_APP_UI_BATCHDLG_H
#define ZEL_APP_UI_BATCHDLG_H

#include <QDialog>

class CBatchDlgModel;
class CCommandMap;
class CHorzListBox;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CBatchDlg : public QDialog {
    Q_OBJECT
public:
    CBatchDlg(CBatchDlgModel &model, QWidget *parent = nullptr);

    // The controls to and from the model.
    void UpdateData(bool toDialog);
    bool IsRunning() const { return m_running; }

    // For tests: the controls.
    CHorzListBox *ImageList() const { return m_list; }
    QLabel *ListLabel() const { return m_listLabel; }
    QButtonGroup *MethodGroup() const { return m_method; }
    QButtonGroup *OutputGroup() const { return m_output; }
    QCheckBox *RegionsBox() const { return m_regions; }
    QLineEdit *LogEdit() const { return m_logEdit; }
    QComboBox *SourceBox() const { return m_source; }
    QPushButton *StartButton() const { return m_start; }
    QPushButton *CancelButton() const { return m_cancel; }

    // Start: the run over the list; the dialog then ends with OK.
    void accept() override;
    // Cancel: closes the dialog, or during a run ends it after the image
    // in hand.
    void reject() override;

private:
    void ShowImages();
    void EditScript();
    void SetRunning(bool running);

    class Observer;

    CBatchDlgModel &m_model;
    CHorzListBox *m_list;
    QLabel *m_listLabel;
    QButtonGroup *m_method;
    QButtonGroup *m_output;
    QCheckBox *m_regions;
    QLineEdit *m_logEdit;
    QComboBox *m_source;
    QPushButton *m_start;
    QPushButton *m_cancel;
    bool m_running = false;
    bool m_stopAsked = false;
};

// Vector > Batch Vectorize... on the main window's table, always enabled;
// the dialog opens modally over `frame`.
void RegisterBatchCommands(CCommandMap &commands, QWidget *frame);

#endif
